#include "frames/FrameBuildings2Unit.h"

#include "foundation/ItemListUnit.h"
#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "frames/MissingBuildingLinks.h"
#include "shell/FeatureServices.h"
#include "shell/MainCommands.h"
#include "shell/UnitCV100Win.h"
#include "shell/UserAuthUnit.h"
#include "store/ItemKinds.h"
#include "store/MiniDBGuards.h"
#include "store/KeySystems.h"
#include "store/MiniDBUnit.h"
#include "tables/ViewState.h"

#include <algorithm>

namespace
{

constexpr std::uint8_t kDaughters = 11;

TLngUnitTexts& buildingsTexts()
{
    static TLngUnitTexts table(
        "FrameBuildings",
        {{1, "Dieses Gebäude wurde zwischenzeitlich gelöscht#13#und kann nicht mehr bearbeitet werden."},
         {2, "Es gibt bereits ein Gebäude mit diesem Namen."},
         {3, "Es kann kein neues Gebäude angelegt werden."},
         {4, "Dieses Gebäude war bereits gelöscht."},
         {5, "Das Gebäude kann nicht gelöscht werden#13#solange Türen zugeordnet sind."},
         {6, "Gebäude \"%1\" wirklich löschen?"},
         {7, "keine Daten zum Drucken"},
         {8, "Türen des ausgewählten Gebäudes"},
         {10, "Türen am Gebäude %1"},
         {12, "Anschrift"},
         {14, "Bemerkung"},
         {15, "nur das angezeigte Gebäude"},
         {16, "Türen und Schlüssel zum Gebäude"},
         {17, "die in der Liste angezeigten Gebäude"},
         {18, "eigene Anlage"},
         {19, "Bezeichnung eines neuen Stockwerks"}});
    return table;
}

TPageSpec buildingsSpec()
{
    TPageSpec spec;
    spec.page = pgBuildings;
    spec.itemKind = kKindBuilding;
    spec.rightsArea = UserCanEditSystems;
    spec.fields = {{kBuildingName, TInputRole::Text},
                   {kBuildingName2, TInputRole::Text},
                   {kBuildingKeySystem, TInputRole::KeySystem},
                   {kBuildingAddress, TInputRole::Text},
                   {kBuildingRemark, TInputRole::Memo}};
    spec.secondNameField = kBuildingName2;
    spec.nameScope = TNameScope::DisplayName;
    spec.text = [](int n) { return FrameBuildingsText(n); };
    spec.deletedMeanwhileText = 1;
    spec.duplicateNameText = 2;
    spec.cannotCreateText = 3;
    spec.alreadyDeletedText = 4;
    spec.saveLogLine = "User clicked SAVE Building";
    spec.historyOnSave = true;
    return spec;
}

// Whether the building holds an active door, as the database says (not the filtered list the doors tab shows).
bool hasActiveDoors(TMiniDB& db, std::int32_t building)
{
    TItemList doors;
    db.getLinks(building, kKindDoor, doors);
    for (const TItemValue door : doors)
        if (db.isActive(static_cast<std::int32_t>(door)))
            return true;
    return false;
}

} // namespace

std::string FrameBuildingsText(int n)
{
    return PageTableText(buildingsTexts(), n);
}

std::string FrameBuildingsText1(int n, std::string_view s)
{
    return PageTableText1(buildingsTexts(), n, s);
}

TFrameBuildings2::TFrameBuildings2() : TFrameMother(buildingsSpec())
{
    DoorsLinkingFrame.LinkKind = kKindDoor;
    DoorsLinkingFrame.MarkTab = false;
    PersLinkingFrame.LinkKind = kKindPerson;
    PersLinkingFrame.MarkTab = false;
    LinkFrames = {&DoorsLinkingFrame, &PersLinkingFrame};
    ParentEntries = {{"-", 0}};
}

// Shown while no building is shown and the list has lines; a shown building hides it.
bool TFrameBuildings2::PrintVisible() const
{
    return CurrentId == 0 && ListedCount() > 0;
}

void TFrameBuildings2::EnterViewMode()
{
    TFrameMother::EnterViewMode();
}

void TFrameBuildings2::EnterEditMode()
{
    TFrameMother::EnterEditMode();
    fillParentChoicesForEdit();
    valuesChanged();
}

// A building that has parts cannot become a part, and a part cannot get parts: without a mother the choice offers
// the active buildings that are no part themselves (the building itself left out), with parts only "-". A building
// that is a part keeps the entries ShowItem set.
void TFrameBuildings2::fillParentChoicesForEdit()
{
    TMiniDB* base = db();
    if (!base || (CurrentId != 0 && base->motherOf(CurrentId) != 0))
        return;
    ParentEntries = {{"-", 0}};
    ParentChoice = 0;
    if (CurrentId != 0 && base->hasLinks(CurrentId, kDaughters))
        return;
    TItemList buildings;
    (void)base->listActiveIdsOfClass(kKindBuilding, buildings);
    std::vector<std::pair<std::string, std::int32_t>> choices;
    for (const TItemValue value : buildings) {
        const auto id = static_cast<std::int32_t>(value);
        if (id == CurrentId || base->motherOf(id) != 0)
            continue;
        choices.emplace_back(base->getDisplayName(id), id);
    }
    std::sort(choices.begin(), choices.end());
    ParentEntries.insert(ParentEntries.end(), choices.begin(), choices.end());
}

void TFrameBuildings2::ClearItem()
{
    ParentEntries.clear();
    ParentChoice = 0;
    TFrameMother::ClearItem();
}

void TFrameBuildings2::ReadValues(std::int32_t id)
{
    TFrameMother::ReadValues(id);
    ParentEntries = {{"-", 0}};
    ParentChoice = 0;
    TMiniDB* base = db();
    if (!base)
        return;
    if (const std::int32_t mother = base->motherOf(id); mother != 0) {
        ParentEntries.emplace_back(base->getDisplayName(mother), mother);
        ParentChoice = mother;
    }
}

void TFrameBuildings2::WriteFields(std::int32_t id)
{
    TFrameMother::WriteFields(id);
    if (TMiniDB* base = db(); base && base->motherOf(id) != ParentChoice)
        base->moveDaughter(id, ParentChoice);
}

// A new or renamed building changes the list texts of its doors and the buildings' own locking systems.
TSaveResult TFrameBuildings2::SaveBtnClick()
{
    const TSaveResult result = TFrameMother::SaveBtnClick();
    if (result != TSaveResult::Saved)
        return result;
    if (TMiniDB* base = db())
        base->rebuildListTexts();
    FillKeySystemFilterList();
    RefreshAllViews(false);
    return result;
}

void TFrameBuildings2::KillBtnClick()
{
    if (CheckLoggedInAndSaved())
        DeleteCurrent();
}

// The doors are counted in the database, not in the doors tab, whose list leaves out what the user may not see.
bool TFrameBuildings2::MayDelete()
{
    TMiniDB* base = db();
    if (base && hasActiveDoors(*base, CurrentId)) {
        (void)showError(FrameBuildingsText(5));
        return false;
    }
    return !ActiveInputPending();
}

std::string TFrameBuildings2::DeleteQuestion(const std::string& name)
{
    return FrameBuildingsText1(6, name);
}

// Key holders and doors may still point to buildings that are gone, this one or one deleted elsewhere.
void TFrameBuildings2::AfterDelete()
{
    TMiniDB* base = db();
    if (!base)
        return;
    (void)RemoveLinksToMissingBuildings(*base, kKindPerson);
    (void)RemoveLinksToMissingBuildings(*base, kKindDoor);
    RefreshAllViews(false);
    if (PageFrame(pgBuildings) != this)
        Refresh();
}

void TFrameBuildings2::MarkHouseForExportMenuClick(bool checked)
{
    if (CurrentId == 0)
        return;
    SetExportMark(CurrentId, checked);
}

TBuildingsMenuLook TFrameBuildings2::BuildingsPopupLook()
{
    TBuildingsMenuLook look;
    look.base = ListPopupPopup();
    look.exportMarkEnabled = CurrentId != 0;
    look.exportMarkChecked = CurrentId != 0 && ExportMarked(CurrentId);
    return look;
}

void TFrameBuildings2::ViewOnlyThisHouse1Click()
{
    if (IAdminViews* admin = serviceOrNotice<IAdminViews>())
        admin->ShowOnlyThisHouse(CurrentId, true);
}

// Restricting by double click happens only when the user chose not to be asked again; that choice belongs to the
// one-building view, so nothing is said while it is missing.
void TFrameBuildings2::ListingFrameListBoxDblClick()
{
    if (IAdminViews* admin = service<IAdminViews>(); admin && CurrentId != 0)
        admin->ShowOnlyThisHouse(CurrentId, false);
}

void TFrameBuildings2::ResetOnLogout()
{
    if (IAdminViews* admin = service<IAdminViews>())
        admin->OnlyThisHouseDefaults();
}
