#include "frames/FrameDoors2Unit.h"

#include "foundation/BoxesAfterAccess.h"

#include "tables/ListSearch.h"
#include "tables/ListSearch.h"
#include "store/ItemKinds.h"

#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/StatusMsgList.h"
#include "foundation/StringCuts.h"
#include "foundation/TextChars.h"
#include "shell/FeatureServices.h"
#include "shell/MainCommands.h"
#include "shell/UnitCV100Win.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/KeySystems.h"
#include "store/KindWords.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBTexts.h"
#include "store/MiniDBUnit.h"
#include "store/RecordLockSet.h"
#include "store/RecordLookups.h"
#include "store/StockUnit.h"
#include "tables/ViewState.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace
{

TLngUnitTexts& doorsTexts()
{
    static TLngUnitTexts table(
        "FrameDoors", {{1, "passende Schlüssel"},
                       {2, "zutrittsberechtigte Personen"},
                       {3, "Diese Tür wurde zwischenzeitlich gelöscht#13#und kann nicht mehr bearbeitet werden."},
                       {4, "nur die angezeigte Tür"},
                       {5, "die in der Liste angezeigten Türen"},
                       {6, "Es gibt bereits eine Tür mit diesem Namen."},
                       {7, "Es kann keine neue Tür angelegt werden."},
                       {8, "Diese Tür war bereits gelöscht."},
                       {9, "Tür \"%1\" wirklich löschen?"},
                       {10, "Bitte schließen Sie zuvor die Änderungen am zugehörigen Zylinder ab."},
                       {11, "Der neue Zylinder ist keiner Schließanlage zugeordnet."}});
    return table;
}

std::int32_t toInt(const std::string& text)
{
    return static_cast<std::int32_t>(std::atol(text.c_str()));
}

// Whether the building carries a locking system of its own ("ks" 1001).
bool hasOwnSystem(TMiniDB& db, std::int32_t building)
{
    return building != 0 && trimStr(db.getField(building, "ks")) == "1001";
}

} // namespace

std::string FrameDoorsText(int n)
{
    return PageTableText(doorsTexts(), n);
}

TPageSpec DoorsPageSpec()
{
    TPageSpec spec;
    spec.page = pgDoors;
    spec.itemKind = kKindDoor;
    spec.rightsArea = UserCanEditDoors;
    spec.fields = {{"n", TInputRole::Text},   {"flr", TInputRole::Text}, {"romn", TInputRole::Text},
                   {"rom", TInputRole::Text}, {"pos", TInputRole::Text}, {"r", TInputRole::Memo}};
    spec.nameScope = TNameScope::None;
    spec.text = &FrameDoorsText;
    spec.deletedMeanwhileText = 3;
    spec.duplicateNameText = 6;
    spec.cannotCreateText = 7;
    spec.saveLogLine = "User clicked SAVE Door";
    return spec;
}

TFrameDoors2::TFrameDoors2() : TFrameMother(DoorsPageSpec())
{
    FloorPlanCaption = CoreText(96);
    KeyRows.assign(1, {});
    KeyRowIds.assign(1, 0);
}

bool TFrameDoors2::PrintVisible() const
{
    return CurrentId != 0 || ListedCount() > 0;
}

void TFrameDoors2::EnterViewMode()
{
    TFrameMother::EnterViewMode();
    Look.buttons[PrintBtn].visible = PrintVisible();
    KeySystemReadOnly = true;
    lookChanged();
}

void TFrameDoors2::EnterEditMode()
{
    TFrameMother::EnterEditMode();
    KeySystemReadOnly = false;
    lookChanged();
}

void TFrameDoors2::ClearItem()
{
    HouseChoice = 0;
    KeySystemChoice = 0;
    CylText.clear();
    CylLockText.clear();
    CylInputsFromRecord = false;
    CylLenText.clear();
    CylPosText.clear();
    CylEntries.clear();
    MultiCylsVisible = false;
    MultiCylRows.clear();
    MultiCylIds.clear();
    KeyRows.assign(1, {});
    KeyRowIds.assign(1, 0);
    FloorPlanCaption = CoreText(96);
    TFrameMother::ClearItem();
}

void TFrameDoors2::fillMultiCylsGrid(const std::vector<std::int32_t>& cylinders)
{
    TMiniDB* base = db();
    MultiCylRows.clear();
    MultiCylIds.clear();
    for (std::int32_t cylinder : cylinders) {
        MultiCylRows.push_back({base->getDisplayName(cylinder), KeySystemName(base->getKeySystemInt(cylinder))});
        MultiCylIds.push_back(cylinder);
    }
}

void TFrameDoors2::ShowItem(std::int32_t id)
{
    KeyToLink = 0;
    if (id == 0) {
        ClearItem();
        return;
    }
    TMiniDB* base = db();
    if (!base)
        return;
    TFrameMother::ShowItem(id); // list line, CurrentId, view mode, the fields
    HouseChoice = base->firstLink(id, kKindBuilding);

    TItemList links;
    base->getLinks(id, kKindCylinder, links);
    std::vector<std::int32_t> cylinders;
    for (TItemValue link : links)
        cylinders.push_back(static_cast<std::int32_t>(link));
    CylEntries.clear();
    MultiCylsVisible = cylinders.size() > 1;
    if (MultiCylsVisible)
        fillMultiCylsGrid(cylinders);
    else {
        MultiCylRows.clear();
        MultiCylIds.clear();
    }
    std::int32_t source = id;
    std::int32_t system = 0;
    if (!cylinders.empty()) {
        const std::int32_t cylinder = cylinders.front();
        system = base->getKeySystemInt(cylinder);
        CylText = base->getDisplayName(cylinder);
        CylLockText = base->getField(cylinder, "k603");
        source = cylinder;
    } else {
        system = base->getKeySystemInt(id);
        CylText = base->getField(id, "cyl");
        CylLockText.clear();
    }
    CylInputsFromRecord = source != id;
    KeySystemChoice = system > kBuildingOwnSystem ? kBuildingOwnSystem : system;
    CylLenText = base->getField(source, "len");
    CylPosText = base->getField(source, "pos");
    FillKeysGrid();

    setFloorPlanCaption(*base, id);
    lookChanged();
    valuesChanged();
}

void TFrameDoors2::Refresh()
{
    TFrameMother::Refresh();
    // Like the floor-plan button's mark, the open plan follows a picture added meanwhile.
    if (IFloorplanView* plan = service<IFloorplanView>())
        plan->FollowPlanPicture();
}

void TFrameDoors2::setFloorPlanCaption(TMiniDB& base, std::int32_t id)
{
    FloorPlanCaption = CoreText(96);
    const IFloorplanView* plan = service<IFloorplanView>();
    if (plan && plan->HasFloorplanPicture(HouseChoice, Values["flr"])) {
        FloorPlanCaption += " \u2022";
        if (base.firstLink(id, kKindDoorSymbol) != 0)
            FloorPlanCaption += "\u2022";
    }
}

void TFrameDoors2::FloorPlanChanged()
{
    TMiniDB* base = db();
    if (CurrentId == 0 || !base)
        return;
    setFloorPlanCaption(*base, CurrentId);
    lookChanged();
}

bool TFrameDoors2::MayEdit()
{
    TMiniDB* base = db();
    if (CurrentId == 0 || !base || RightDenied(gUserAuth, RightsArea))
        return false;
    const std::int32_t cylinder = base->firstLink(CurrentId, kKindCylinder);
    if (cylinder != 0 && PageEditing(pgCylinders))
        if (IPageView* cylinders = PageFrame(pgCylinders); cylinders && cylinders->currentId() == cylinder) {
            (void)showInfo(FrameDoorsText(10));
            return false;
        }
    return true;
}

bool TFrameDoors2::BeginEdit()
{
    if (!TFrameMother::BeginEdit())
        return false;
    TMiniDB* base = db();
    // The cylinder record gives the locking system.
    KeySystemReadOnly = base && base->firstLink(CurrentId, kKindCylinder) != 0;
    lookChanged();
    return true;
}

void TFrameDoors2::NewBtnClick()
{
    if (CheckUnsavedChanges())
        return;
    (void)StartNewDoor();
}

bool TFrameDoors2::StartNewDoor(const std::string& name, std::int32_t keySystem, std::int32_t key)
{
    if (EditState != esView || !CheckLoggedInAndSaved() || RightDenied(gUserAuth, RightsArea))
        return false;
    if (IFloorplanView* plan = service<IFloorplanView>())
        plan->CloseFloorplan();
    ClearItem();
    if (view()) {
        view()->selectListId(0);
        view()->pumpMessages();
    }
    ReloadDatabase();
    EnterEditMode();
    EditState = esNew;
    if (LastBuilding != 0)
        HouseChoice = LastBuilding;
    const std::int32_t system = keySystem != 0 ? keySystem : LastKeySystem;
    if (system != 0) {
        KeySystemChoice = system > kBuildingOwnSystem ? kBuildingOwnSystem : system;
        if (system > kBuildingOwnSystem)
            HouseChoice = system - kBuildingOwnSystem;
    }
    Values["n"] = name;
    KeyToLink = key;
    if (key != 0) {
        FillKeysGrid();
    }
    lookChanged();
    valuesChanged();
    if (view())
        view()->focusFirstInput();
    return true;
}

TCylinderInputs TFrameDoors2::ReadCylinderInputs()
{
    TCylinderInputs in;
    TMiniDB* base = db();
    in.building = HouseChoice;
    in.keySystem = KeySystemChoice == kBuildingOwnSystem ? in.building + kBuildingOwnSystem : KeySystemChoice;
    in.name = trimStr(CylText);
    if (in.name == "-")
        in.name.clear();
    in.lockNumber = trimStr(CylLockText);
    if (in.name.empty() || !base)
        return in;
    std::int32_t system = in.keySystem;
    if (system == 0 && hasOwnSystem(*base, in.building))
        system = in.building + kBuildingOwnSystem;
    in.record = FindCylinderByNameAndLength(in.name, system, trimStr(CylLenText));
    return in;
}

void TFrameDoors2::CylComboEnter()
{
    TMiniDB* base = db();
    if (!base || EditState == esView)
        return;
    const TCylinderInputs in = ReadCylinderInputs();
    std::int32_t system = in.keySystem;
    if (system == 0 && hasOwnSystem(*base, in.building))
        system = in.building + kBuildingOwnSystem;
    TItemList ids;
    IdsInKeySystem2(kKindCylinder, system, ids);
    std::vector<std::pair<std::string, std::int32_t>> names;
    for (TItemValue id : ids)
        names.emplace_back(base->getDisplayName(static_cast<std::int32_t>(id)), static_cast<std::int32_t>(id));
    SortByNames(names, [](const auto& entry) { return std::string_view(entry.first); });
    CylEntries.assign(1, {"-", 0});
    CylEntries.insert(CylEntries.end(), names.begin(), names.end());
    valuesChanged();
}

void TFrameDoors2::CylComboChange()
{
    TMiniDB* base = db();
    const std::string text = trimStr(CylText);
    std::int32_t cylinder = 0;
    for (const auto& [name, id] : CylEntries)
        if (id != 0 && name == text)
            cylinder = id;
    if (cylinder != 0 && base) {
        KeySystemReadOnly = true;
        CylPosText = base->getField(cylinder, "pos");
        CylLenText = base->getField(cylinder, "len");
        CylLockText = base->getField(cylinder, "k603");
        CylInputsFromRecord = true;
    } else {
        KeySystemReadOnly = false;
        // The values of the cylinder named before go; what the user typed for the new one stays.
        if (CylInputsFromRecord) {
            CylPosText.clear();
            CylLenText.clear();
        }
        CylLockText.clear();
        CylInputsFromRecord = false;
    }
    lookChanged();
    valuesChanged();
}

void TFrameDoors2::CylLabelClick()
{
    const TCylinderInputs in = ReadCylinderInputs();
    if (in.record != 0)
        (void)ShowItemInItsPage(in.record, true);
    else if (in.name.empty() && pageCallbacks().showPage)
        pageCallbacks().showPage(pgCylinders, false);
}

void TFrameDoors2::LockLabelClick()
{
    const TCylinderInputs in = ReadCylinderInputs();
    if (IHandoverWindows* handover = serviceOrNotice<IHandoverWindows>())
        (void)handover->ShowKeyBoxForm(
            TKeyBoxPreset{.category = kKindCylinder, .keySystem = in.keySystem, .lockCode = in.lockNumber});
}

void TFrameDoors2::FloorPlanBtnClick()
{
    if (IFloorplanView* plan = serviceOrNotice<IFloorplanView>())
        plan->ShowFloorplan(true, CurrentId);
}

void TFrameDoors2::ShowInFloorplan1Click()
{
    if (IFloorplanView* plan = serviceOrNotice<IFloorplanView>())
        plan->ShowFloorplan(false, CurrentId);
}

// A new door, or one renamed or moved to another building, must not take the name of a door of that building; the
// building's own locking system cannot be chosen as it stands.
std::optional<TSaveResult> TFrameDoors2::refuseDoorInputs(TMiniDB& base, TWriteAccess& access, const std::string& name,
                                                          const TCylinderInputs& in)
{
    if (CurrentId == 0 || name != base.getField(CurrentId, "n") ||
        in.building != base.firstLink(CurrentId, kKindBuilding))
        if (FindDoorByName(name, in.building, CurrentId) != 0) {
            access.end();
            (void)showError(FrameDoorsText(6) + "\r" + CoreText(119));
            if (view())
                view()->focusFirstInput();
            return TSaveResult::Duplicate;
        }
    if (in.keySystem == kBuildingOwnSystem) {
        access.end();
        (void)showError(CoreText(37));
        return TSaveResult::Refused;
    }
    return std::nullopt;
}

// The door's locking system: the building's own one when the user takes it for a door without one; a building's
// own system the building no longer has falls back to the building's locking system, which the user is told.
std::int32_t TFrameDoors2::chooseDoorKeySystem(TMiniDB& base, const TCylinderInputs& in, bool ownSystem,
                                               bool takeOwnSystem)
{
    std::int32_t system = in.keySystem;
    if (ownSystem && system == 0 && takeOwnSystem)
        system = in.building + kBuildingOwnSystem;
    if (system >= kBuildingOwnSystem && !ownSystem) {
        system = in.building != 0 ? toInt(trimStr(base.getField(in.building, "ks"))) : 0;
        (void)showInfo(CoreText(41) + "\r" +
                       (system == 0 ? CoreText(39) : CoreTextParam(40, KeySystemNameIn(base, system))));
    }
    return system;
}

void TFrameDoors2::storeDoorFields(TMiniDB& base, std::int32_t id, const std::string& name, std::int32_t system)
{
    base.setField(id, "n", name);
    base.setField(id, "flr", trimStr(Values["flr"]));
    base.setField(id, "romn", trimStr(Values["romn"]));
    base.setField(id, "rom", trimStr(Values["rom"]));
    base.setField(id, "pos", trimStr(Values["pos"]));
    base.setField(id, "r", Values["r"]);
    base.setKeySystem(id, system);
}

// The door's one cylinder (without the grid of several): the chosen one, or a new one of the typed name, linked and
// given the length and position; a typed name without a cylinder record stays on the door. False when the link was
// refused (the ticket is returned then).
bool TFrameDoors2::linkSingleCylinder(TMiniDB& base, TWriteAccess& access, std::int32_t id, TCylinderInputs& in,
                                      std::int32_t system)
{
    std::int32_t cylinder = in.record;
    if (cylinder == 0 && !in.name.empty()) {
        cylinder = base.newRecord(kKindCylinder);
        if (cylinder != 0) {
            base.setField(cylinder, "n", in.name);
            // With its length at once: the cylinder is found by name and length from now on.
            base.setField(cylinder, "len", trimStr(CylLenText));
            if (system == 0)
                (void)showInfo(FrameDoorsText(11));
            else
                base.setKeySystem(cylinder, system);
            in.record = cylinder;
        }
    }
    if (!base.setSingleLink(id, cylinder, kKindDoor, kKindCylinder, access.ticket()))
        return false;
    if (cylinder == 0) {
        base.setField(id, "cyl", in.name);
        base.setField(id, "len", trimStr(CylLenText));
    } else {
        // Both edits are editable in edit mode; the cylinder now carries system, name and length.
        base.setField(cylinder, "len", trimStr(CylLenText));
        base.setField(cylinder, "pos", trimStr(CylPosText));
        base.setKeySystem(id, 0);
        base.setField(id, "cyl", "");
        base.setField(id, "len", "");
    }
    return true;
}

// The key the door was made for (from the keys page) is linked under a ticket of its own: a refused key lock
// returns only this one.
void TFrameDoors2::linkKeyToLink(TMiniDB& base, std::int32_t id)
{
    if (KeyToLink == 0)
        return;
    TWriteAccess keyAccess(base);
    TRecordLock keyLock(base, KeyToLink, true, keyAccess);
    if (keyLock.locked()) {
        base.link(id, KeyToLink, kKindDoor, kKindKey);
        keyLock.unlock();
    }
    KeyToLink = 0;
}

// After the write access ended: the list text, the filters and the views follow.
void TFrameDoors2::afterDoorSave(TMiniDB& base, std::int32_t id)
{
    viewState().rememberSessionItem(id);
    base.updateListText(id);
    if (pageCallbacks().refreshFilters)
        pageCallbacks().refreshFilters();
    RefreshAllViews(false);
    if (PageFrame(pgDoors) == nullptr)
        Refresh();
    (void)CheckDatabaseMode5();
    if (view())
        view()->focusList();
}

// The save keeps to the shared rules for stopped saves: the fields (the name first) are written before any link,
// so a new door is never left nameless; a save stopped at a refused link keeps the door's lock while the page
// stays in edit mode, and a door it created is from then on the door being edited.
TSaveResult TFrameDoors2::SaveBtnClick()
{
    if (CheckUnsavedChanges())
        return TSaveResult::Refused;
    TMiniDB* base = db();
    const std::string name = trimStr(Values["n"]);
    if (name.empty() || !base)
        return AskForName();
    logStatus(1, Status::Ok, "FrameDoors2.SaveBtnClick()", "User clicked SAVE Door");
    // Asked before the access, so that the other workstations go on while the clerk decides.
    const TCylinderInputs asked = ReadCylinderInputs();
    // The chosen cylinder takes one of its pieces into this door.
    if (!MultiCylsVisible && asked.record != 0) {
        TItemList cylinder;
        (void)cylinder.add(asked.record);
        TCylinderStockChange stock;
        stock.setLinks(CurrentId, kKindDoor, kKindCylinder, cylinder);
        if (!stock.accepted())
            return TSaveResult::Refused;
    }
    const bool takeOwnSystem =
        asked.keySystem == 0 && hasOwnSystem(*base, asked.building) && askYesNo(CoreText(38)) == mrYes;
    // The notices of the save show once the access and the locks are given back.
    const TBoxesAfterAccess boxes;
    std::optional<TWriteAccess> access;
    if (!beginWriteAndReload(*base, access, view() ? view()->waitParent() : nullptr))
        return TSaveResult::WriteRefused;

    TCylinderInputs in = ReadCylinderInputs();
    const bool ownSystem = hasOwnSystem(*base, in.building);
    const bool isNew = CurrentId == 0;
    if (const auto refused = refuseDoorInputs(*base, *access, name, in))
        return *refused;

    const TEnteredInput input = takeEnteredInput();
    TUpdateBracket update(*base);
    if (isNew) {
        const std::int32_t id = base->newRecord(kKindDoor);
        if (id == 0) {
            update.end();
            access->end();
            (void)showError(FrameDoorsText(7));
            return TSaveResult::NotCreated;
        }
        // From here on the new door is the one being edited: a retry saves into it.
        CurrentId = id;
        EditState = esEditing;
    }
    const std::int32_t id = CurrentId;
    TRecordLock lock(*base, id, true, *access, &update);
    if (!lock.locked())
        return TSaveResult::LockRefused;

    const std::int32_t system = chooseDoorKeySystem(*base, in, ownSystem, takeOwnSystem);
    // The fields first: a door stopped at a link below keeps its name.
    storeDoorFields(*base, id, name, system);
    // The cylinder linked so far is locked before a new one is made: a link refused after the new cylinder exists
    // would leave it behind, unlinked, and the retry would make a second one.
    TRecordLockSet oldCylinder(*base);
    if (!MultiCylsVisible && in.record == 0 && !in.name.empty())
        if (const std::int32_t old = base->firstLink(id, kKindCylinder); old != 0)
            if (const std::string conflict = oldCylinder.lockRecords({old}); !conflict.empty()) {
                access->end();
                ShowDbAccessRefused(conflict, false);
                lock.keep();
                return TSaveResult::LinksRefused;
            }
    // A refused link returns the ticket it was given (and shows the refusal): the save's access ends there, once.
    if (!base->setSingleLink(id, in.building, kKindDoor, kKindBuilding, access->ticket()) ||
        (!MultiCylsVisible && !linkSingleCylinder(*base, *access, id, in, system))) {
        access->markReturned();
        lock.keep();
        return TSaveResult::LinksRefused;
    }

    EnterViewMode();
    if (isNew) {
        LastBuilding = in.building;
        LastKeySystem = system;
    }
    linkKeyToLink(*base, id);
    if (resumeEditingAfterRefusal(update.end(), input, lock)) {
        access->end();
        return TSaveResult::SaveRefused;
    }
    lock.unlock();
    access->end();
    afterDoorSave(*base, id);
    return TSaveResult::Saved;
}
