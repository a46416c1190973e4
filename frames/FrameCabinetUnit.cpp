/*
 * Runs the page for key cabinets on top of TFrameMother: the cabinet's own fields, a grid with the
 * keys and key rings in it, and a check list of the users linked to it. Showing a cabinet fills
 * the check list first and then the grid, and saving turns the checked lines back into links. The
 * grid's functions take the cabinet from KeysGrid.Record, so that has to be set before a refill.
 * Editing the users needs a right of its own, which is asked both on entering edit mode and on
 * writing.
 */
#include "frames/FrameCabinetUnit.h"

#include "foundation/DateUnit.h"
#include "foundation/ItemListUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/StringCuts.h"
#include "foundation/StringList.h"
#include "tables/GridHelpers.h"
#include "shell/ShellPages.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/ItemKinds.h"
#include "store/MiniDBTexts.h"
#include "store/MiniDBUnit.h"
#include "store/StockUnit.h"
#include "store/StoreSession.h"

#include <memory>

namespace
{

// Built once at the first call. The numbers are the keys used by CabinetPageSpec and the callers
// of FrameCabinetText, so a text can be added at any free number but not renumbered alone.
TLngUnitTexts& cabinetFrameTexts()
{
    static TLngUnitTexts table(
        "FrameCabinet",
        {{1, "Dieser Schlüsselschrank wurde zwischenzeitlich gelöscht#13#und kann nicht mehr bearbeitet werden."},
         {2, "Es gibt bereits einen Schlüsselschrank mit diesem Namen."},
         {3, "Bitte den Namen ändern!"},
         {4, "Dieser Schrank ist noch mit Schlüsseln verknüpft."},
         {5, "Anzahl aktuell / max."},
         {6, "Schlüsselschränke"},
         {7, "Schlüssel in diesem Schrank"},
         {8, "Benutzer mit Zugriffserlaubnis"},
         {9, "Schrank:"},
         {10, "Fächer-Anz.:"},
         {11, "Spalten:"},
         {12, "Reihen:"},
         {13, "Bemerkung:"},
         {14, "Bezeichnung"},
         {15, "Fächer-Anzahl"},
         {16, "Es kann kein neuer Schlüsselschrank angelegt werden."},
         {34, "Bitte zuerst einen Schlüsselschrank auswählen."}});
    return table;
}

// Leaves leading blanks alone, because the grid cells are given one on purpose.
std::string trimRight(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    return text;
}

// Links to inactive records do not count, so a cabinet whose linked keys are all inactive can
// still be deleted.
bool anyActiveLink(TMiniDB& db, std::int32_t id, std::uint8_t kind)
{
    TItemList ids;
    db.getLinks(id, kind, ids);
    for (TItemValue v : ids)
        if (db.isActive(static_cast<std::int32_t>(v)))
            return true;
    return false;
}

} // namespace

std::string FrameCabinetText(int n)
{
    return PageTableText(cabinetFrameTexts(), n);
}

// The page as a whole goes by the right for systems, while the user links ask for the right for
// users in MayChangeCabinetUsers.
TPageSpec CabinetPageSpec()
{
    TPageSpec spec;
    spec.page = pgCabinets;
    spec.itemKind = kKindCabinet;
    spec.rightsArea = UserCanEditSystems;
    spec.fields = {{"n", TInputRole::Text},
                   {"pan", TInputRole::Text},
                   {"col", TInputRole::Text},
                   {"row", TInputRole::Text},
                   {"r", TInputRole::Memo}};
    spec.text = &FrameCabinetText;
    spec.deletedMeanwhileText = 1;
    spec.duplicateNameText = 2;
    spec.cannotCreateText = 16;
    return spec;
}

// Count "3" and total "12" give a tab and "3 / 12 "; a missing number shows as "?", and only when
// both are missing is the cell empty. A total of one character gets two blanks in front, which
// also applies to the "?".
std::string CabinetCountCell(const std::string& ct, const std::string& tl)
{
    if (ct.empty() && tl.empty())
        return std::string();
    const std::string count = ct.empty() ? "?" : ct;
    std::string total = tl.empty() ? "?" : tl;
    if (total.size() == 1)
        total = "  " + total;
    return "\t" + count + " / " + total + " ";
}

// Key rings are fetched into a list of their own and then added behind the keys. Without a
// database or a cabinet the caller's list is left as it was.
void CollectCabinetKeys(std::int32_t cabinet, TItemList& ids)
{
    if (!MainDB || cabinet == 0)
        return;
    MainDB->getLinks(cabinet, kKindKey, ids);
    TItemList rings;
    MainDB->getLinks(cabinet, kKindKeyRing, rings);
    (void)ids.addList(&rings);
}

void FillCabinetKeysGrid(TListingGridFill& fill)
{
    if (!fill.grid || !MainDB)
        return;
    TGridCells& grid = *fill.grid;
    const std::string phrase = fill.seekText ? *fill.seekText : std::string();
    // The search runs before the grid is touched, so a refill that has been overtaken leaves the
    // grid as it is and never opens an update it would not close.
    const std::unique_ptr<TStringList> found = FilterItemsBySearch(
        fill.itemKind, fill.ids, phrase, false, fill.wholeText, false, fill.keySystem, fill.refreshCounter, nullptr);
    if (!found)
        return; // a newer refill started
    TMiniDB& db = *MainDB;
    grid.beginUpdate();
    ClearGrid(grid);
    // One row more than there are items, because row 0 is the heading.
    if (found->count() > 0)
        grid.setRowCount(found->count() + 1);
    for (int i = 0; i < found->count(); ++i) {
        const int row = i + 1;
        const auto id = static_cast<std::int32_t>(found->objectInt(i));
        // The id behind the row, which KeysGridDblClick reads back from column 0.
        grid.setObject(0, row, id);
        grid.setCell(0, row, trimRight(" " + CabinetPosition(id, fill.record)));
        grid.setCell(1, row, trimRight(" " + found->strings(i)));
        // The counts belong to the link between item and cabinet, so the same key can show
        // different numbers in different cabinets.
        std::string ct = db.getLinkAttr(id, fill.record, "ct");
        std::string tl = db.getLinkAttr(id, fill.record, "tl");
        // Without counts on the link, the item's own numbers are used, but only if it lies in
        // exactly one cabinet. With "cnt" 4 and "total" 10 the cell shows 4 / 10; linked to two
        // cabinets it stays empty, as the numbers could not be assigned to either.
        if (ct.empty() && tl.empty() && db.countLinks(id, kKindCabinet) == 1) {
            ct = db.getField(id, "cnt");
            tl = db.getField(id, "total");
        }
        grid.setCell(2, row, CabinetCountCell(ct, tl));
    }
    // Filled only when a search phrase was passed, and in the order of the search result, not in
    // that of the sorted grid.
    if (fill.seekText)
        for (int i = 0; i < found->count(); ++i)
            fill.seekItems.push_back(found->strings(i));
    GridSortByColumn(grid, 0, false);
    grid.endUpdate();
}

// Needs the full level and no denial. The null test comes first, so without user rights data the
// answer is no.
bool MayChangeCabinetUsers()
{
    return gUserAuth && gUserAuth->Levels[UserCanEditUsers] == UaYesAll && !RightDenied(gUserAuth, UserCanEditUsers);
}

TFrameCabinet::TFrameCabinet() : TFrameMother(CabinetPageSpec())
{
    KeysGrid.ItemKind = 4;
    KeysGrid.Grid->setColCount(4);
    // Reads the record at the time of the call, not now. The lambda holds this frame's address, so
    // the frame must stay where it was constructed.
    KeysGrid.CollectIds = [this](TItemList& ids) { CollectCabinetKeys(KeysGrid.Record, ids); };
    KeysGrid.FillGrid = &FillCabinetKeysGrid;
}

void TFrameCabinet::SetupCabinetFrame()
{
    KeysGrid.Grid->setColCount(4);
    KeysGrid.ClearContents();
    EnterViewMode();
}

void TFrameCabinet::usersChanged()
{
    if (OnUsersChanged)
        OnUsersChanged();
}

// Does nothing while no cabinet is set. If Refill returns no value, the listener is not called and
// keeps what it had.
void TFrameCabinet::RefillKeys()
{
    if (KeysGrid.Record == 0)
        return;
    const std::optional<std::vector<std::string>> items = KeysGrid.Refill();
    if (items && OnKeysFilled)
        OnKeysFilled(*items);
}

// The flag changes before the base switches and the notice goes out last, so the listener finds
// the page already in its new mode.
void TFrameCabinet::EnterViewMode()
{
    UsersEnabled = false;
    TFrameMother::EnterViewMode();
    usersChanged();
}

void TFrameCabinet::EnterEditMode()
{
    UsersEnabled = MayChangeCabinetUsers();
    // An empty list is composed without any links, as a new cabinet needs it. A list already
    // filled by ShowItem is kept with its check marks.
    if (Users.empty())
        Users = ComposeCheckList(kKindUser, nullptr, "", true, false, 0, 0, 0).lines;
    TFrameMother::EnterEditMode();
    usersChanged();
}

void TFrameCabinet::ClearItem()
{
    Users.clear();
    TFrameMother::ClearItem();
    KeysGrid.ClearContents();
    usersChanged();
}

// A record without a name is not shown, and without a database nothing is.
bool TFrameCabinet::MayShow(std::int32_t id)
{
    TMiniDB* base = db();
    return base && !base->getField(id, "n").empty();
}

// Passes the stored links to ComposeCheckList. WriteFields later saves from this same list, so it
// has to belong to the cabinet on show before editing starts.
void TFrameCabinet::fillUsers(std::int32_t cabinet)
{
    TItemList linked;
    if (TMiniDB* base = db())
        base->getLinks(cabinet, kKindUser, linked);
    Users = ComposeCheckList(kKindUser, &linked, "", true, false, 0, 0, 0).lines;
}

// Id 0 skips the name test and goes to the base alone. A refused id returns before anything
// changes, so the previous cabinet stays on show.
void TFrameCabinet::ShowItem(std::int32_t id)
{
    if (id != 0 && !MayShow(id))
        return;
    TFrameMother::ShowItem(id);
    if (id == 0)
        return;
    fillUsers(id);
    usersChanged();
    // A user restricted to his own cabinets sees the keys only of those.
    bool keysVisible = true;
    const std::int32_t user = storeSession().LoggedInUserId;
    // The keys are withheld only if all of this holds: someone is logged in, he is not linked to
    // this cabinet, and his "saco" field is filled. The cabinet's fields and users are shown
    // either way.
    if (TMiniDB* base = db();
        base && user != 0 && !base->isLinked(id, kKindUser, user) && !base->getField(user, "saco").empty())
        keysVisible = false;
    if (keysVisible) {
        // Set before the refill, which gives up on record 0 and collects the keys by this id.
        KeysGrid.Record = id;
        RefillKeys();
    } else {
        KeysGrid.ClearContents();
    }
}

void TFrameCabinet::NewBtnClick()
{
    // Emptied first, so that EnterEditMode composes a fresh list. Otherwise the check marks of the
    // cabinet shown before would be saved with the new one.
    Users.clear();
    TFrameMother::NewBtnClick();
}

// Refuses silently without a database or a current cabinet, and with a message while an active key
// or key ring is linked.
bool TFrameCabinet::MayDelete()
{
    TMiniDB* base = db();
    if (!base || CurrentId == 0)
        return false;
    if (anyActiveLink(*base, CurrentId, kKindKey) || anyActiveLink(*base, CurrentId, kKindKeyRing)) {
        (void)showError(FrameCabinetText(4));
        return false;
    }
    return true;
}

// Any id found under the name refuses it, with both texts joined by a line break. Without a
// database the name is not refused here.
std::optional<std::string> TFrameCabinet::NameRefusal(const std::string& name, const std::string& /*fullName*/)
{
    TMiniDB* base = db();
    if (!base || base->findByName(name, kKindCabinet, CurrentId) == 0)
        return std::nullopt;
    return FrameCabinetText(2) + "\r" + FrameCabinetText(3);
}

void TFrameCabinet::WriteFields(std::int32_t id)
{
    TFrameMother::WriteFields(id);
    // The right is checked here, not only by the users box's enabled state: without it the links stay as stored.
    if (!MayChangeCabinetUsers())
        return;
    // Lines with id 0 stand for no user and are left out, even when checked.
    TItemList checked;
    for (const TCheckLine& line : Users)
        if (line.checked && line.id != 0)
            (void)checked.add(line.id);
    std::string conflict;
    db()->setLinks(conflict, id, kKindCabinet, kKindUser, &checked, false);
    if (!conflict.empty())
        ShowDbAccessRefused(conflict, true);
}

// The heading row and rows without an id do nothing and give false.
bool TFrameCabinet::KeysGridDblClick()
{
    const TGridCells& grid = *KeysGrid.Grid;
    if (!grid.isDataRow(grid.row()))
        return false;
    const auto id = static_cast<std::int32_t>(grid.object(0, grid.row()));
    return id != 0 && ShowItemInItsPage(id, true);
}

// Checks the right first and refuses without a message, then the open database and the current
// cabinet, each with one. True only if the print job was carried out.
bool TFrameCabinet::Print(bool exportToSheet)
{
    if (RightDenied(gUserAuth, UserCanPrint))
        return false;
    TMiniDB* base = db();
    if (!base || !base->isOpen()) {
        (void)showError(CoreText(152));
        return false;
    }
    if (CurrentId == 0) {
        (void)showInfo(FrameCabinetText(34));
        return false;
    }
    const std::string word = CoreText(60); // "Schlüsselschrank"
    TPrintJob job;
    job.recordKind = 70;
    job.documentKind = 10;
    job.choices = {TPrintChoice{word, 0, true, true}};
    job.showFields = false;
    job.listName = word;
    job.preselectSpreadsheet = exportToSheet;
    job.lastTemplate = LastTemplate;
    // Copied, so that the title and the record stay with the cabinet that was current when
    // printing began.
    const std::int32_t cabinet = CurrentId;
    job.content = [this, base, cabinet, word](const TPrintPick& pick) -> std::optional<TPrintContent> {
        // The job offers a single choice with tag 0, so any other tag has no content.
        if (pick.choiceTag != 0)
            return std::nullopt;
        // Remembered in the frame, so the next print job starts with the template picked here.
        LastTemplate = pick.templateName;
        TPrintContent content;
        const TPackedDate today = todayPacked();
        // Uses the installed date formatter if there is one, else day, month, year.
        content.title = word + " " + (gPackedDateToText ? gPackedDateToText(today) : packedDateToTextDMY(today));
        const std::string name = base->getField(cabinet, "n");
        content.placeholderTitle = name.empty() ? word : name;
        content.record = cabinet;
        // The keys grid as shown, heading included.
        const TGridCells& grid = *KeysGrid.Grid;
        for (int row = 0; row < grid.rowCount(); ++row) {
            std::vector<std::string> cells;
            // Trimmed because FillCabinetKeysGrid puts padding in front of the cell texts.
            for (int col = 0; col < grid.colCount(); ++col)
                cells.push_back(trimStr(grid.cell(col, row)));
            content.tableRows.push_back(std::move(cells));
        }
        return content;
    };
    return RunPrintJob(job).outcome == TPrintOutcome::Done;
}
