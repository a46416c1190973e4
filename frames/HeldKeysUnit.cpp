/*
 * Fills, sorts and works on the table of keys that one person holds. Table.rows and Table.holdings
 * run in parallel with the headings in row 0, so SelectedRow indexes both, and a row without a
 * holding of its own has a null entry. The click methods take the selected holding, check rights
 * and the edit state, and pass it on to a service, the handover page or the receipt functions. A
 * refill replaces the whole table, so a holding pointer taken before FillKeyGrid or refresh has to
 * be looked up again, as repairGuid does.
 */
#include "frames/HeldKeysUnit.h"
#include "tables/ListSearch.h"

#include "foundation/ItemListUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/TextChars.h"
#include "foundation/MsgDlgUnit.h"
#include "frames/KeyHoldersUnit.h"
#include "frames/LinkedFilesUnit.h"
#include "frames/PrintService.h"
#include "shell/DataFileActions.h"
#include "shell/FeatureServices.h"
#include "tables/GridHelpers.h"
#include "shell/MainCommands.h"
#include "shell/Services.h"
#include "shell/ProgramFiles.h"
#include "shell/ShellPages.h"
#include "shell/UnitCV100Win.h"
#include "shell/UserAuthUnit.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/HolderLists.h"
#include "store/MiniDBUnit.h"
#include "tables/ViewState.h"

#include <QString>

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

namespace
{

TLngUnitTexts& heldKeysTexts()
{
    static TLngUnitTexts table("FramePersons",
                               {{2, "Ausgeben des Schlüssels: %1"},
                                {90, "Zu diesem Eintrag gibt es bereits eine Quittung."},
                                {91, "Der Eintrag wurde nicht mehr gefunden. Bitte wählen Sie ihn erneut."},
                                {97, "Zu diesem Eintrag wurde keine Quittung gefunden."},
                                {187, "Bitte markieren Sie zuerst einen Schlüssel in der Liste."}});
    return table;
}

// Texts the page shares with other views.
TLngUnitTexts& heldKeysOwnTexts()
{
    static TLngUnitTexts table("HeldKeys",
                               {{1, "Möchten Sie eine neue Quittung erzeugen?"}, {2, "keine Einträge gefunden"}});
    return table;
}

// Line breaks become "\r", the same separator the receipt questions use to join two texts.
std::string heldKeysText(int n)
{
    std::string result = heldKeysTexts().text(n);
    replaceLngLineBreaks(result, "\r");
    return result;
}

// Null unless the database is open, so callers test this one pointer instead of two conditions.
TMiniDB* heldKeysDb()
{
    return MainDB && MainDB->isOpen() ? MainDB : nullptr;
}

// Narrows to the 32-bit record number that the page and database calls take; the id must fit into
// it.
std::int32_t recordOf(std::int64_t id)
{
    return static_cast<std::int32_t>(id);
}

// Passed on to startTransfer as they are; TKeyHolders passes the same 3 and 5 for return and loss,
// so the values must stay equal in both places.
constexpr int kReturnKind = 3;
constexpr int kLostKind = 5;

} // namespace

// Replaces whole cells only: "Anzahl" becomes the translation of "Anz", while a longer heading
// that merely contains the word stays as it is.
void ShortenHeldKeysHeadings(std::vector<std::string>& heading)
{
    static const std::array<std::pair<const char*, const char*>, 4> shortened{
        {{"Kennung", "Kenn"}, {"Schließanlage", "Anlage"}, {"Anzahl", "Anz"}, {"Rückgabefrist", "Frist"}}};
    // The table's headings are in the shown language: the long form and its translation give the short one's.
    for (const auto& [longText, shortText] : shortened) {
        const std::string translated = TranslateFromGerman(longText).Text;
        const std::string replacement = TranslateFromGerman(shortText).Text;
        for (std::string& cell : heading)
            if (cell == longText || cell == translated)
                cell = replacement;
    }
}

// The number must fill the whole trimmed text. " 12 " gives 12, but "12 St" gives 0 because
// parsing stops before the end; an empty text and a number too large for 32 bits give 0 as well.
std::int32_t QuantityOrZero(const std::string& text)
{
    const std::string_view t = trimBlanks(std::string_view(text));
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    return ec == std::errc() && end == t.data() + t.size() ? value : 0;
}

// Key 0 never counts as edited, not even when no key is current. The message appears only together
// with the result true, so callers just return without a message of their own.
bool KeyBeingEdited(std::int64_t key)
{
    if (key == 0 || key != viewState().CurrentKeyId() || viewState().KeyEditMode() == kKeyViewMode)
        return false;
    (void)showError(CoreText(100));
    return true;
}

THeldKeys::THeldKeys() = default;
THeldKeys::~THeldKeys() = default;

void THeldKeys::changed()
{
    if (Page)
        Page->changed();
}

// Either way the table may be rebuilt, so callers must not go on using a holding pointer from
// before.
void THeldKeys::refresh()
{
    if (Page)
        Page->refresh();
    else
        FillKeyGrid(Person);
}

// Neither the heading nor the rows listed inside a key ring count. Heading, ring, two keys inside
// it and one single key are five rows but give 2.
int THeldKeys::DataRowCount() const
{
    int count = 0;
    for (const auto& holding : Table.holdings)
        count += holding ? 1 : 0;
    return count;
}

// Rebuilds everything for the person and drops the selection. Without an open database the service
// is asked for person 0, and without the service the table stays empty.
void THeldKeys::FillKeyGrid(std::int32_t person)
{
    Person = person;
    Table = {};
    SelectedRow = -1;
    if (IHeldKeysServices* services = service<IHeldKeysServices>())
        Table = services->fillTable(heldKeysDb() ? person : 0, viewState().ListBunchContent, ListLostKeys);
    // Gives each row an entry in holdings, null where the service supplied none; the other methods
    // index both vectors with the same number.
    Table.holdings.resize(Table.rows.size());
    if (!Table.rows.empty())
        ShortenHeldKeysHeadings(Table.rows.front());
    // Remembered so that startHandover can tell whether the data was reloaded after this fill.
    if (TMiniDB* db = heldKeysDb())
        FilledChangeCount = db->reloadCounter();
    Foot = {};
    // Goes through SelectRow so that the foot buttons are switched off and the page hears of the
    // new rows by the same call.
    SelectRow(-1);
}

// An index outside the rows becomes -1. A row without its own holding can be selected, but the
// foot buttons are then off.
void THeldKeys::SelectRow(int row)
{
    SelectedRow = row >= 0 && row < static_cast<int>(Table.rows.size()) ? row : -1;
    const bool found = SelectedHolding(false) != nullptr;
    Foot = {found, found, found};
    changed();
}

// With withGuid the call can write a GUID and refill the table; the pointer returned is then the
// entry found again, and null means that this was refused or failed.
TOwnerInfo* THeldKeys::SelectedHolding(bool withGuid)
{
    if (SelectedRow < 0 || SelectedRow >= static_cast<int>(Table.holdings.size()))
        return nullptr;
    TOwnerInfo* holding = Table.holdings[static_cast<std::size_t>(SelectedRow)].get();
    if (holding && withGuid && !EnsureHoldingGuid(holding))
        return nullptr;
    return holding;
}

TOwnerInfo* THeldKeys::FindHoldingByGuid(const std::string& guid)
{
    if (guid.empty())
        return nullptr;
    for (const auto& holding : Table.holdings)
        if (holding && holding->guid == guid)
            return holding.get();
    return nullptr;
}

// Replaces the caller's pointer: on success it is the entry in the refilled table, on failure it
// is null.
bool THeldKeys::repairGuid(TOwnerInfo*& holding)
{
    // AssignHoldingGuid takes the key's record lock; record locks do not nest, so a key the keys page edits
    // would silently lose its edit lock.
    if (KeyBeingEdited(holding->item)) {
        holding = nullptr;
        return false;
    }
    std::string guid;
    // Sets holding to null in any case, so from here on only the new GUID identifies the entry.
    if (!AssignGuidToHolding(holding, guid))
        return false;
    refresh();
    holding = FindHoldingByGuid(guid);
    if (!holding) {
        (void)showInfo(heldKeysText(91));
        return false;
    }
    // The refill reset the selection, so the row is selected again at its possibly new index.
    for (std::size_t i = 0; i < Table.holdings.size(); ++i)
        if (Table.holdings[i].get() == holding && i > 0)
            SelectRow(static_cast<int>(i));
    return true;
}

// A holding that already has a GUID passes untouched, without a refill; otherwise the pointer may
// change.
bool THeldKeys::EnsureHoldingGuid(TOwnerInfo*& holding)
{
    if (!holding)
        return false;
    if (!holding->guid.empty())
        return true;
    return repairGuid(holding);
}

void THeldKeys::ListBunchContent1Click(bool checked)
{
    viewState().ListBunchContent = checked;
    FillKeyGrid(Person);
}

// Sorting needs the heading and at least two data rows, otherwise there is nothing to reorder and
// the sort state stays too.
void THeldKeys::SortByColumn(int column)
{
    if (column < 0 || Table.rows.size() < 3)
        return;
    // The first click on column 2 sorts ascending, the second descending, the third ascending
    // again; a click on another column starts ascending.
    m_sortDescending = column == m_sortColumn && !m_sortDescending;
    m_sortColumn = column;
    // A block is a holding's row with the rows listed inside it (no holding of their own) below it.
    // Each cell's collation key is made once: converting and comparing the texts at every comparison made a sort
    // of a large holder's keys slow.
    struct TBlock {
        QCollatorSortKey key;
        bool empty = false;
        // Half-open range of row indexes: end is the row after the last one in the block.
        std::size_t first = 0, end = 0;
    };
    std::vector<TBlock> blocks;
    for (std::size_t i = 1; i < Table.rows.size(); ++i) {
        // With a ring in row 1, its keys in rows 2 and 3 and a single key in row 4, the blocks are
        // 1 to 4 and 4 to 5, ends excluded.
        if (!blocks.empty() && !Table.holdings[i] && Table.holdings[blocks.back().first]) {
            blocks.back().end = i + 1;
            continue;
        }
        const auto& cells = Table.rows[i];
        // A row with fewer cells than the column needs counts as empty.
        const std::string text = static_cast<std::size_t>(column) < cells.size() ? cells[column] : std::string();
        const std::string_view trimmed = trimBlanks(std::string_view(text));
        blocks.push_back({NameSortKey(gridSortKey(trimmed)), trimmed.empty(), i, i + 1});
    }
    const bool descending = m_sortDescending;
    // Stable, so blocks with equal keys keep the order of an earlier sort by another column.
    std::stable_sort(blocks.begin(), blocks.end(), [descending](const TBlock& a, const TBlock& b) {
        if (a.empty || b.empty)
            return !a.empty && b.empty; // empty cells last either way
        const int order = a.key.compare(b.key);
        return descending ? order > 0 : order < 0;
    });
    // Read before the rows move, because SelectedRow still refers to the old order. Moving the
    // smart pointers leaves the holdings at their addresses, so the comparison below still finds
    // the entry.
    const TOwnerInfo* selected = SelectedHolding(false);
    THeldKeysTable sorted;
    // The headings are no block and stay in row 0.
    sorted.rows.push_back(std::move(Table.rows[0]));
    sorted.holdings.push_back(std::move(Table.holdings[0]));
    for (const TBlock& block : blocks)
        for (std::size_t i = block.first; i < block.end; ++i) {
            sorted.rows.push_back(std::move(Table.rows[i]));
            sorted.holdings.push_back(std::move(Table.holdings[i]));
        }
    Table = std::move(sorted);
    int row = -1;
    for (std::size_t i = 0; selected && i < Table.holdings.size(); ++i)
        if (Table.holdings[i].get() == selected)
            row = static_cast<int>(i);
    SelectRow(row);
}

bool THeldKeys::KeysView1Click()
{
    if (RightDenied(gUserAuth, UserCanTextSettings))
        return false;
    IHeldKeysServices* services = service<IHeldKeysServices>();
    if (!services) {
        (void)showInfo(notAvailableText());
        return false;
    }
    services->chooseColumns();
    return true;
}

// False without a selected holding or when the keys page reports 0 for it.
bool THeldKeys::GotoKey()
{
    const TOwnerInfo* holding = SelectedHolding(false);
    return holding && ShowKeyHoldingOfLine(holding, 0) != 0;
}

// Runs the checks in order: saved state, unchanged data, right, selection, edit lock. The holding
// is fetched only after the reload check, so no pointer is kept across a possible reload.
bool THeldKeys::startHandover(int kind)
{
    if (!CheckLoggedInAndSaved())
        return false;
    if (!ReloadAndCheckCount(FilledChangeCount))
        return false;
    if (RightDenied(gUserAuth, kind == kReturnKind ? UserCanKeyReturn : UserCanKeyLost))
        return false;
    const TOwnerInfo* holding = SelectedHolding(false);
    // Only the button of the requested kind is switched off; the other keeps its state.
    if (!holding || holding->item == 0) {
        (kind == kReturnKind ? Foot.returnBtn : Foot.lostBtn) = false;
        changed();
        return false;
    }
    if (KeyBeingEdited(holding->item))
        return false;
    // The page must be created before PageFrame is asked for it.
    if (const auto& create = pageCallbacks().createPageFrame)
        create(pgTransfer);
    IPageView* transfer = PageFrame(pgTransfer);
    if (!transfer)
        return false;
    // The handover follows up this holding: its own fields, the one key, no remark; a loss goes to no cabinet.
    TItemList keys;
    keys.add(holding->item);
    const std::int32_t cabinet = kind == kReturnKind ? recordOf(holding->cabinetId) : 0;
    // The result is that of the handover page, so true means it accepted the start.
    return transfer->startTransfer(kind, recordOf(holding->holderId), cabinet, holding->date, holding->documentNumber,
                                   holding->copyId, QuantityOrZero(holding->quantity), &keys, std::string(),
                                   holding->guid);
}

bool THeldKeys::ReturnBtnClick()
{
    return startHandover(kReturnKind);
}

bool THeldKeys::LostBtnClick()
{
    return startHandover(kLostKind);
}

// Describes the current key of the keys page, not the selected holding. Without a key or database
// the placeholder is filled with an empty name.
TIssuePopupLook THeldKeys::IssuePopupPopup() const
{
    const std::int32_t key = viewState().CurrentKeyId();
    TMiniDB* db = heldKeysDb();
    return {heldKeysTexts().text1(2, key != 0 && db ? db->getDisplayName(key) : std::string()), key != 0};
}

bool THeldKeys::IssueKey1Click()
{
    return viewState().CurrentKeyId() != 0 && Page && Page->issueCurrentKey();
}

void THeldKeys::SelectOtherKey1Click()
{
    if (Page)
        Page->showKeysPage();
}

// Entries about one holding follow the selection, the printed ones follow the person, and showing
// a receipt also needs a receipt GUID in the holding.
THeldKeysPopupLook THeldKeys::MaMatchingKeysPopupPopup()
{
    THeldKeysPopupLook look;
    const TOwnerInfo* holding = SelectedHolding(false);
    look.gotoKey = look.details = look.takeBackAll = look.addLinkedFile = look.showLinkedFiles = holding != nullptr;
    look.lendControl = look.printReceipt = Person != 0;
    look.showReceipt = holding && !holding->receiptGuid.empty();
    return look;
}

// The holding must have a GUID before the window opens; repairGuid may refill the table, so
// holding is its refreshed pointer from then on.
bool THeldKeys::EdKeyDetails1Click()
{
    TOwnerInfo* holding = SelectedHolding(false);
    if (!holding || RightDenied(gUserAuth, UserCanKeyIssue))
        return false;
    // The properties window saves under the key's record lock as well.
    if (KeyBeingEdited(holding->item))
        return false;
    IKeyHoldingServices* services = serviceOrNotice<IKeyHoldingServices>();
    if (!services)
        return false;
    if (holding->guid.empty() && !repairGuid(holding))
        return false;
    if (!services->editDetails(holding))
        return false;
    // The edited values reach the table only through a new fill, which also ends the use of
    // holding.
    if (Page)
        Page->showItem(Person);
    else
        FillKeyGrid(Person);
    RefreshAllViews(true);
    return true;
}

// Takes one of two routes: the held-keys service handles the whole person at once, or, without it,
// each holding is put into the basket.
bool THeldKeys::TakeBackAllMenu1Click()
{
    if (!CheckLoggedInAndSaved())
        return false;
    if (Person == 0) {
        (void)showInfo(heldKeysText(187));
        return false;
    }
    bool done = false;
    if (IHeldKeysServices* services = service<IHeldKeysServices>()) {
        done = services->takeBackAll(Person);
    } else if (IBasketWindows* basket = service<IBasketWindows>()) {
        // Entries without a holding are skipped. The basket window opens only if at least one
        // holding was accepted.
        for (const auto& holding : Table.holdings)
            if (holding && basket->AddHoldingToBasket(*holding, false))
                done = true;
        if (done)
            basket->ShowBasketForm();
    } else {
        (void)showInfo(notAvailableText());
        return false;
    }
    // Runs even when nothing was taken back; only the return value tells the difference.
    RedisplayCurrentItems();
    return done;
}

bool THeldKeys::PrintReceipt1Click()
{
    TOwnerInfo* holding = SelectedHolding(true);
    if (!holding)
        return false;
    // The question and the printing work on a copy, which stays valid even if the table is
    // refilled meanwhile.
    std::unique_ptr<TOwnerInfo> copy = holding->Clone();
    if (!FindItemFile(copy.get(), true, false).empty() &&
        askYesCancel(heldKeysText(90) + "\r" + heldKeysOwnTexts().text(1)) != mrYes)
        return false;
    TMiniDB* db = heldKeysDb();
    if (!db || db->loadError()) {
        (void)showError(getLoadErrorText(db));
        return false;
    }
    return PrintHoldingReceipt(Person, *copy);
}

// A missing receipt leads to the offer to print one; PrintReceipt1Click then reads the selection
// itself.
bool THeldKeys::ShowReceipt1Click()
{
    const TOwnerInfo* holding = SelectedHolding(false);
    if (!holding)
        return false;
    if (OpenItemFile(holding, false))
        return true;
    if (askYesCancel(heldKeysText(97) + "\r" + heldKeysOwnTexts().text(1)) == mrYes)
        return PrintReceipt1Click();
    return false;
}

bool THeldKeys::LendControl1Click()
{
    if (Person == 0)
        return false;
    IKeyHoldingServices* services = serviceOrNotice<IKeyHoldingServices>();
    if (!services)
        return false;
    services->printLendControl(Person);
    return true;
}

bool THeldKeys::AddLinkedFile1Click()
{
    if (!CheckLoggedInAndSaved())
        return false;
    TOwnerInfo* holding = SelectedHolding(false);
    if (Person == 0 || !holding) {
        (void)showInfo(heldKeysText(187));
        return false;
    }
    if (RightDenied(gUserAuth, UserCanKeyIssue))
        return false;
    if (holding->guid.empty() && !repairGuid(holding))
        return false;
    TMiniDB* db = heldKeysDb();
    // A display name "Haupt" with copyId "07" gives "Haupt  07"; without a copyId the name stands
    // alone.
    std::string description = db ? db->getDisplayName(recordOf(holding->item)) : std::string();
    if (!holding->copyId.empty())
        description += "  " + holding->copyId;
    // 0 means no file was linked, so the list below is not opened.
    if (AddLinkedFileForHolding(Person, holding->date, holding->guid, description) == 0)
        return false;
    // The empty GUID asks for the person's files in general, while ShowLinkedFiles1Click passes
    // the GUID of one holding.
    if (IHeldKeysServices* services = service<IHeldKeysServices>())
        services->showLinkedFiles(Person, {});
    return true;
}

bool THeldKeys::ShowLinkedFiles1Click()
{
    if (!CheckLoggedInAndSaved())
        return false;
    const TOwnerInfo* holding = SelectedHolding(false);
    if (Person == 0 || !holding) {
        (void)showInfo(heldKeysText(187));
        return false;
    }
    // Files are linked by the holding's GUID, so without one there can be nothing to show. None is
    // created just for looking.
    if (holding->guid.empty()) {
        (void)showInfo(heldKeysOwnTexts().text(2));
        return false;
    }
    IHeldKeysServices* services = service<IHeldKeysServices>();
    if (!services)
        return false;
    services->showLinkedFiles(Person, holding->guid);
    return true;
}
