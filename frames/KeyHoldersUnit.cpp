/*
 * Lists who holds the current key, narrows and sorts that list, and starts the actions allowed for
 * the selected entry. FillHoldersGrid loads Holders, showRows builds Rows from it, and
 * UpdateHoldingActions sets the buttons and reports the change to the view. The action methods
 * check rights, fetch the selected holding and pass it to the handover page, a service or the
 * receipt functions. Rows holds plain pointers into Holders, so after a reload an entry has to be
 * looked up again, which EnsureHoldingGuid does by GUID. Calls from other pages enter through
 * SelectKeyHolding and SelectHoldingByGuid, which first make the key current.
 */
#include "frames/KeyHoldersUnit.h"

#include "foundation/DateUnit.h"
#include "foundation/ItemListUnit.h"
#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/StringCuts.h"
#include "foundation/TextChars.h"
#include "frames/PrintService.h"
#include "shell/MainCommands.h"
#include "shell/Services.h"
#include "shell/ProgramFiles.h"
#include "shell/ShellPages.h"
#include "shell/UnitCV100Win.h"
#include "shell/UserAuthUnit.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/CoreWords.h"
#include "store/HolderLists.h"
#include "store/ItemKinds.h"
#include "store/MiniDBUnit.h"
#include "store/StockUnit.h"
#include "store/ViewSettings.h"
#include "tables/ViewState.h"

#include <algorithm>
#include <charconv>

namespace
{

TLngUnitTexts& keyHoldersTexts()
{
    static TLngUnitTexts table("KeyHolders",
                               {{1, "Bitte wählen Sie erst einen Schlüssel"},
                                {55, "Bitte markieren Sie zuerst einen Eintrag in der Besitzerliste."},
                                {90, "Zu diesem Eintrag gibt es bereits eine Quittung."},
                                {91, "Der Eintrag wurde nicht mehr gefunden. Bitte wählen Sie ihn erneut."},
                                {97, "Zu diesem Eintrag wurde keine Quittung gefunden."}});
    return table;
}

TMiniDB* holdersDb()
{
    return MainDB && MainDB->isOpen() ? MainDB : nullptr;
}

// Used for the seek word as well as the texts it is compared with, so that the search ignores
// case.
std::string lowered(std::string_view text)
{
    return lowerCaseQuick(std::string(text));
}

std::string trimmedText(std::string_view text)
{
    return std::string(trimBlanks(text));
}

// The integer of a text; 0 when it is none.
std::int64_t integerOr0(const std::string& text)
{
    const std::string_view t = trimBlanks(std::string_view(text));
    std::int64_t value = 0;
    // The whole trimmed text must be a number: "12" gives 12, "12 St" stops at the blank and gives
    // 0, and an overflow gives 0 too.
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    return ec == std::errc() && end == t.data() + t.size() ? value : 0;
}

// The order of the cells must match Headings, and the remark must stay at index 5, where
// HintForRow reads it.
std::array<std::string, 6> rowCells(const TOwnerInfo& holding, bool withTime)
{
    std::string issued = isoDateToDisplayText(holding.date);
    // Only the first five characters are added, so a time "08:30:15" shows as "08:30".
    if (withTime && !holding.time.empty())
        issued += " " + holding.time.substr(0, 5);
    return {HolderDisplayText(THolderRef{holding.holderType, holding.holderId}),
            holding.quantity,
            holding.copyId,
            issued,
            isoDateToDisplayText(holding.deadline),
            holding.remark};
}

} // namespace

std::string KeyHoldersText(int n)
{
    std::string text = keyHoldersTexts().text(n);
    replaceLngLineBreaks(text, "\r");
    return text;
}

// The grid starts with one row without a holding, the same placeholder showRows leaves for an
// empty list. Code that reads Rows must therefore test holding for null.
TKeyHolders::TKeyHolders()
{
    Rows.resize(1);
}

TKeyHolders::~TKeyHolders() = default;

void TKeyHolders::changed()
{
    if (View.changed)
        View.changed();
}

void TKeyHolders::showPage()
{
    if (Page)
        Page->showPage();
}

bool TKeyHolders::ShowIssueTimes()
{
    return SetSomeView(kShowIssueTimeView, -1);
}

// One heading for each cell of rowCells, in the same order.
std::array<std::string, 6> TKeyHolders::Headings()
{
    return {TextHolder().Text, CoreText(114), CoreText(115), TextIssuedOn().Text, CoreText(49), CoreText(10)};
}

// Loads the holdings anew for the current key. Without a key or an open database Holders stays
// empty and just the placeholder row is shown.
void TKeyHolders::FillHoldersGrid()
{
    Holders.reset();
    // The seek texts belong to the holdings by position, so they must go together with the old
    // list.
    m_seekTexts.clear();
    const std::int32_t key = viewState().CurrentKeyId();
    if (TMiniDB* db = key != 0 ? holdersDb() : nullptr) {
        Holders = LoadHoldersOf(key, 0, ShowDefectAndLost);
        // Records what this load was based on; holdersCurrent compares it before the list is used
        // again.
        m_loaded = {db, db->recordsChangedAt(), key, ShowDefectAndLost};
    }
    showRows();
}

// True only if database, change stamp, key and the defect-and-lost switch are all as they were at
// the load. One difference is enough to make SetSeekText load again.
bool TKeyHolders::holdersCurrent() const
{
    const TMiniDB* db = holdersDb();
    return Holders && db && db == m_loaded.db && db->recordsChangedAt() == m_loaded.recordsChangedAt &&
           viewState().CurrentKeyId() == m_loaded.key && ShowDefectAndLost == m_loaded.defectAndLost;
}

// Rebuilds the rows from the loaded holdings without touching the database list, applying the seek
// word and the last sort order. The selection is lost.
void TKeyHolders::showRows()
{
    // No row has this index, so no hover from the old rows carries over to the new ones.
    HoverRow = INT_MAX;
    ++RowsVersion;
    Rows.clear();
    SelectedRow = -1;
    // Read once for each build, because the cells are made later, one row at a time, and must all
    // have the same form.
    m_withTime = ShowIssueTimes();
    if (Holders) {
        const std::string seek = lowered(trimBlanks(std::string_view(SeekText)));
        // The lower-case texts are made at the first search and kept until the next load, so
        // further letters typed cost only the comparison.
        if (!seek.empty() && m_seekTexts.empty()) {
            m_seekTexts.reserve(static_cast<std::size_t>(Holders->count()));
            for (const auto& holding : *Holders)
                m_seekTexts.emplace_back(lowered(HolderDisplayText(THolderRef{holding->holderType, holding->holderId})),
                                         lowered(holding->copyId));
        }
        Rows.reserve(static_cast<std::size_t>(Holders->count()));
        std::size_t at = 0;
        for (const auto& holding : *Holders) {
            if (!seek.empty()) {
                // The counter advances for skipped holdings too, otherwise texts and holdings
                // would no longer belong together. A row stays if the word occurs in the holder's
                // text or in the marking.
                const auto& [holder, marking] = m_seekTexts[at++];
                if (holder.find(seek) == std::string::npos && marking.find(seek) == std::string::npos)
                    continue;
            }
            TKeyHolderRow row;
            row.holding = holding.get();
            Rows.push_back(std::move(row));
        }
    }
    if (m_sortColumn >= 0)
        sortRows();
    // Comes after the sort, so the placeholder row is present whenever nothing matched.
    if (Rows.empty())
        Rows.resize(1);
    UpdateHoldingActions();
}

// The texts of a row are made at the first request and kept in the row, so a long list costs only
// what is displayed. The reference is valid until Rows is rebuilt or sorted. A bad index and the
// placeholder row give six empty texts.
const std::array<std::string, 6>& TKeyHolders::Cells(int row) const
{
    static const std::array<std::string, 6> none;
    if (row < 0 || row >= static_cast<int>(Rows.size()))
        return none;
    const TKeyHolderRow& data = Rows[static_cast<std::size_t>(row)];
    if (!data.holding)
        return none;
    if (!data.cells)
        data.cells = rowCells(*data.holding, m_withTime);
    return *data.cells;
}

void TKeyHolders::sortRows()
{
    ++RowsVersion;
    // The comparison below only reads cells that exist, so all of them must be made first.
    for (int row = 0; row < static_cast<int>(Rows.size()); ++row)
        (void)Cells(row);
    const auto column = static_cast<std::size_t>(m_sortColumn);
    const bool descending = m_sortDescending;
    const auto text = [column](const TKeyHolderRow& row) -> const std::string& {
        // Static because the lambda returns a reference, which must outlive the call.
        static const std::string empty;
        return row.cells ? (*row.cells)[column] : empty;
    };
    std::stable_sort(Rows.begin(), Rows.end(), [&text, descending](const auto& a, const auto& b) {
        // Descending swaps the operands instead of reversing the result, so rows with equal texts
        // keep their previous order in both directions.
        return descending ? text(b) < text(a) : text(a) < text(b);
    });
}

// Clearing a seek word already rebuilds the rows through SetSeekText; refill matters only when the
// word was empty before.
void TKeyHolders::ResetHolderSeek(bool refill)
{
    if (!SeekText.empty())
        SetSeekText({});
    else if (refill)
        FillHoldersGrid();
}

void TKeyHolders::SetSeekText(const std::string& text)
{
    SeekText = text;
    // A word typed key by key narrows the holdings as loaded for the first key, while they are what a load would give.
    if (holdersCurrent())
        showRows();
    else
        FillHoldersGrid();
}

bool TKeyHolders::SeekHighlighted() const
{
    return hasVisibleChar(SeekText);
}

// An index outside the rows becomes -1, and the buttons are worked out again in either case.
void TKeyHolders::SelectRow(int row)
{
    SelectedRow = row >= 0 && row < static_cast<int>(Rows.size()) ? row : -1;
    UpdateHoldingActions();
}

void TKeyHolders::SortByColumn(int column)
{
    if (column < 0 || column >= 6)
        return;
    // A repeated click on the same column turns the order around; a new column starts ascending.
    m_sortDescending = column == m_sortColumn && !m_sortDescending;
    m_sortColumn = column;
    // The holding is remembered by address, since its row index changes with the sort.
    const TOwnerInfo* selected = SelectedRow >= 0 ? Rows[static_cast<std::size_t>(SelectedRow)].holding : nullptr;
    sortRows();
    SelectedRow = -1;
    for (std::size_t i = 0; selected && i < Rows.size(); ++i)
        if (Rows[i].holding == selected)
            SelectedRow = static_cast<int>(i);
    UpdateHoldingActions();
}

std::string TKeyHolders::HintForRow(int row) const
{
    if (row < 0 || row >= static_cast<int>(Rows.size()))
        return {};
    return trimmedText(Cells(row)[5]);
}

// Gives the rows as they are filtered and sorted at the moment, below the headings. The
// placeholder row is left out, so an empty list gives the headings alone.
std::vector<std::vector<std::string>> TKeyHolders::TableRows() const
{
    std::vector<std::vector<std::string>> table;
    const auto headings = Headings();
    table.emplace_back(headings.begin(), headings.end());
    for (int row = 0; row < static_cast<int>(Rows.size()); ++row)
        if (Rows[static_cast<std::size_t>(row)].holding)
            table.emplace_back(Cells(row).begin(), Cells(row).end());
    return table;
}

// Starts with everything off and switches on what the holder type allows. Selecting, filling and
// sorting all end here, so the view is told of each of those changes by the call at the end.
void TKeyHolders::UpdateHoldingActions()
{
    THoldingActionsLook look;
    const TOwnerInfo* holding =
        SelectedRow >= 0 && SelectedRow < static_cast<int>(Rows.size()) ? Rows[SelectedRow].holding : nullptr;
    // While the key is being edited no action is offered, whatever row is selected.
    if (holding && viewState().KeyEditMode() == kKeyViewMode) {
        look.details = true;
        look.printOwners = true;
        switch (holding->holderType) {
        case kHolderPerson:
        case kHolderKeyRing:
            // A key ring can be returned or lost like a person's holding, but has no jump to the
            // holder.
            look.gotoBtn = holding->holderType == kHolderPerson;
            look.gotoMenu = look.gotoBtn;
            look.returnBtn = look.returnMenu = true;
            look.lostBtn = look.lostMenu = true;
            look.printReceipt = look.lendControl = true;
            break;
        case kHolderLost:
            look.gotoBtn = look.gotoMenu = true;
            look.foundBtn = look.foundMenu = true;
            look.printReceipt = look.lendControl = true;
            break;
        case kHolderRetired:
            look.printReceipt = true;
            break;
        // Other holder types keep just the details and the printed list of owners.
        default:
            break;
        }
    }
    Actions = look;
    changed();
}

TKeyOwnersPopupLook TKeyHolders::KeyOwnersPopupPopup() const
{
    TKeyOwnersPopupLook look;
    // With nothing loaded the list counts as complete; otherwise the status of the load must not
    // report incomplete data.
    const bool complete = !Holders || Holders->status != Status::IncompleteData;
    // "Show all" is checked when neither a seek word nor an incomplete load hides entries, and it
    // can be chosen only when it is not checked.
    look.showAllChecked = SeekText.empty() && complete;
    look.showAllEnabled = !look.showAllChecked;
    look.showClockChecked = ShowIssueTimes();
    const TOwnerInfo* holding =
        SelectedRow >= 0 && SelectedRow < static_cast<int>(Rows.size()) ? Rows[SelectedRow].holding : nullptr;
    look.notDamagedEnabled = holding && holding->holderType == kHolderRetired;
    look.showReceiptEnabled = holding && !holding->receiptGuid.empty();
    return look;
}

void TKeyHolders::ShowAllOwners1Click()
{
    // Must be set before the reset: holdersCurrent sees the changed switch and forces a new load
    // instead of reusing the shorter list.
    ShowDefectAndLost = true;
    ResetHolderSeek(true);
}

void TKeyHolders::ShowDefectAndLostKeysClick(bool checked)
{
    ShowDefectAndLost = checked;
    FillHoldersGrid();
}

void TKeyHolders::ShowClock1Click()
{
    (void)ToggleSomeView(kShowIssueTimeView);
    FillHoldersGrid();
}

// With withGuid a missing GUID is assigned first, which can reload the list; the pointer returned
// then belongs to the new rows.
TOwnerInfo* TKeyHolders::SelectedHolding(bool withGuid)
{
    if (SelectedRow < 0 || SelectedRow >= static_cast<int>(Rows.size()))
        return nullptr;
    TOwnerInfo* holding = Rows[static_cast<std::size_t>(SelectedRow)].holding;
    if (holding && withGuid && !EnsureHoldingGuid(holding))
        return nullptr;
    return holding;
}

// Shared with THeldKeys::repairGuid. The caller's pointer is null afterwards, on success too, so
// the caller has to refill its list and find the entry by guid.
bool AssignGuidToHolding(TOwnerInfo*& holding, std::string& guid)
{
    TMiniDB* db = holdersDb();
    if (!db || db->loadError()) {
        (void)showError(getLoadErrorText(db));
        holding = nullptr;
        return false;
    }
    // Both values are copied out first, since the holding is not touched again once the write
    // begins.
    const std::int64_t item = holding->item;
    const std::string text = holding->text;
    holding = nullptr;
    return AssignHoldingGuid(item, text, guid);
}

// On success holding points to a usable entry, possibly a different object than before. If it
// can't be found after the refill, the result is false and holding is null.
bool TKeyHolders::EnsureHoldingGuid(TOwnerInfo*& holding)
{
    if (!holding)
        return false;
    if (!holding->guid.empty())
        return true;
    std::string guid;
    if (!AssignGuidToHolding(holding, guid))
        return false;
    if (Page)
        Page->refresh();
    else
        FillHoldersGrid();
    // The new GUID is the only link between the old entry and the reloaded rows, as their order
    // and addresses may have changed.
    for (std::size_t i = 0; !guid.empty() && i < Rows.size(); ++i)
        if (Rows[i].holding && Rows[i].holding->guid == guid) {
            holding = Rows[i].holding;
            SelectRow(static_cast<int>(i));
            return true;
        }
    (void)showInfo(KeyHoldersText(91));
    return false;
}

// Only persons and lost entries can be shown; for the rest, and without a selection, the button is
// switched off.
bool TKeyHolders::GotoSelectedHolder()
{
    const TOwnerInfo* holding = SelectedHolding(false);
    if (holding && (holding->holderType == kHolderPerson || holding->holderType == kHolderLost))
        return ShowItemInItsPage(static_cast<std::int32_t>(holding->holderId), true);
    Actions.gotoBtn = false;
    changed();
    return false;
}

namespace
{

// The holder is shown in its own page without switching to it, unless it is a key or key ring.
void showHolderBeside(const TOwnerInfo& holding)
{
    TMiniDB* db = holdersDb();
    const auto holder = static_cast<std::int32_t>(holding.holderId);
    if (!db || holder == 0)
        return;
    const std::uint8_t kind = db->getClass(holder);
    if (kind != kKindKey && kind != kKindKeyRing)
        (void)ShowItemInItsPage(holder, false);
}

} // namespace

// The right is checked before SelectedHolding(true), because that call can already write a GUID. A
// holding that can't be fetched switches the button off.
bool TKeyHolders::TakeBackSelectedHolding()
{
    if (RightDenied(gUserAuth, UserCanKeyReturn))
        return false;
    TOwnerInfo* holding = SelectedHolding(true);
    if (!holding) {
        Actions.returnBtn = false;
        changed();
        return false;
    }
    showHolderBeside(*holding);
    // The 3 is the kind for a return, the same value as kReturnKind in THeldKeys.
    return StartTransferAction(3, holding);
}

// Works like the take-back, with the right for losses and kind 5.
bool TKeyHolders::LoseSelectedHolding()
{
    if (RightDenied(gUserAuth, UserCanKeyLost))
        return false;
    TOwnerInfo* holding = SelectedHolding(true);
    if (!holding) {
        Actions.lostBtn = false;
        changed();
        return false;
    }
    showHolderBeside(*holding);
    return StartTransferAction(5, holding);
}

// Uses the right for losses too. The holder is not shown beside it, unlike for return and loss.
bool TKeyHolders::FindSelectedHolding()
{
    if (RightDenied(gUserAuth, UserCanKeyLost))
        return false;
    TOwnerInfo* holding = SelectedHolding(true);
    if (!holding) {
        Actions.foundBtn = false;
        changed();
        return false;
    }
    return StartTransferAction(6, holding);
}

bool TKeyHolders::NotDamaged1Click()
{
    if (RightDenied(gUserAuth, UserCanKeyReturn))
        return false;
    TOwnerInfo* holding = SelectedHolding(false);
    // The menu state may be older than the selection, so the type is tested again here.
    if (!holding || holding->holderType != kHolderRetired)
        return false;
    // Showing the key again afterwards would throw away what the page's editor holds.
    if (viewState().KeyEditMode() != kKeyViewMode) {
        ShowFinishInputFirstMsg();
        return false;
    }
    if (askYesCancel(CoreText(146)) != mrYes)
        return false;
    IKeyHoldingServices* services = serviceOrNotice<IKeyHoldingServices>();
    if (!services)
        return false;
    const bool done = services->notDamaged(*holding);
    // The key is shown again whether or not the service succeeded, and holding must not be used
    // after it.
    if (Page)
        (void)Page->showKey(viewState().CurrentKeyId());
    return done;
}

// Starts the issue of the current key, independent of the selected row. It needs a key, an open
// database and the issue right.
bool TKeyHolders::KeyTransferBtnClick()
{
    const std::int32_t key = viewState().CurrentKeyId();
    TMiniDB* db = holdersDb();
    if (key == 0 || !db || RightDenied(gUserAuth, UserCanKeyIssue))
        return false;
    // A text "3" passes 2 to StockBelowZeroAccepted, "0" passes -1, and a refusal ends the issue.
    // An empty text, or no page, skips the check.
    const std::string available = Page ? Page->availableText() : std::string();
    // An issue of one piece takes a count below 1 below zero.
    if (!trimBlanks(std::string_view(available)).empty() &&
        !StockBelowZeroAccepted(key, std::int64_t{integerOr0(available)} - 1))
        return false;
    std::int32_t cabinet = Page ? Page->currentCabinet() : 0;
    // Without a chosen cabinet the key's links are consulted. Exactly one link is taken over; with
    // none or several the cabinet stays 0, as no choice would be certain.
    if (cabinet == 0) {
        TItemList cabinets;
        db->getLinks(key, 8, cabinets);
        if (cabinets.count() == 1)
            cabinet = static_cast<std::int32_t>(cabinets.get(0));
    }
    const auto& callbacks = pageCallbacks();
    // Creation has to come first, otherwise PageFrame may have no page to return.
    if (callbacks.createPageFrame)
        callbacks.createPageFrame(pgTransfer);
    IPageView* transfer = PageFrame(pgTransfer);
    if (!transfer) {
        (void)showInfo(notAvailableText());
        return false;
    }
    if (callbacks.showPage)
        callbacks.showPage(pgTransfer, true);
    TItemList keys;
    (void)keys.add(key);
    // Holder, date, document number, marking and GUID stay empty, because an issue does not follow
    // up an existing holding.
    return transfer->startTransfer(2, 0, cabinet, {}, {}, {}, 0, &keys, {}, {});
}

bool TKeyHolders::Frist1Click()
{
    TOwnerInfo* holding = SelectedHolding(true);
    if (!holding || RightDenied(gUserAuth, UserCanKeyIssue))
        return false;
    // Refused while the key is edited, since the refill afterwards belongs to a finished state of
    // the key.
    if (viewState().KeyEditMode() != kKeyViewMode) {
        ShowFinishInputFirstMsg();
        return false;
    }
    IKeyHoldingServices* services = serviceOrNotice<IKeyHoldingServices>();
    if (!services || !services->editDetails(holding))
        return false;
    // The changed details also appear on the persons and limits pages, so these are refreshed if
    // they exist. The refill replaces the rows, so holding is not used after it.
    FillHoldersGrid();
    if (IPageView* persons = PageFrame(pgPersons))
        persons->refresh();
    if (IPageView* limits = PageFrame(pgLimits))
        (void)limits->fillGrid();
    return true;
}

bool TKeyHolders::ShowReceipt1Click()
{
    const TOwnerInfo* holding = SelectedHolding(false);
    if (!holding)
        return false;
    if (OpenItemFile(holding, false))
        return true;
    if (askYesCancel(KeyHoldersText(97) + "\r" + CoreText(153)) == mrYes)
        return PrintReceipt1Click();
    return false;
}

// The database is checked before a GUID is assigned, so a failed load ends with its message and
// without a write. EnsureHoldingGuid may replace the local pointer.
bool TKeyHolders::printReceipt(TOwnerInfo* holding)
{
    TMiniDB* db = holdersDb();
    if (!db || db->loadError()) {
        (void)showError(getLoadErrorText(db));
        return false;
    }
    if (!EnsureHoldingGuid(holding))
        return false;
    // The receipt is requested with the key's number, where THeldKeys passes the person.
    return PrintHoldingReceipt(static_cast<std::int32_t>(holding->item), *holding);
}

bool TKeyHolders::PrintReceipt1Click()
{
    // Fetched without a GUID on purpose of order: printReceipt assigns it only after the question
    // about an existing receipt was answered with yes.
    TOwnerInfo* holding = SelectedHolding(false);
    if (!holding)
        return false;
    if (!FindItemFile(holding, true, false).empty() && askYesNo(KeyHoldersText(90) + "\r" + CoreText(153)) != mrYes)
        return false;
    return printReceipt(holding);
}

// Prints without asking about an existing receipt, but tells the user whether the key or the entry
// is missing.
bool TKeyHolders::PrintEinzelquittungsMenuClick()
{
    if (viewState().CurrentKeyId() == 0) {
        (void)showInfo(KeyHoldersText(1));
        return false;
    }
    TOwnerInfo* holding = SelectedHolding(true);
    if (!holding) {
        (void)showInfo(KeyHoldersText(55));
        return false;
    }
    return printReceipt(holding);
}

bool TKeyHolders::PrintLendControl1Click()
{
    const TOwnerInfo* holding = SelectedHolding(false);
    TMiniDB* db = holdersDb();
    // Decided by the holder's class in the database, not by holderType, so that the number passed
    // on below is a person's.
    if (!holding || !db || db->getClass(static_cast<std::int32_t>(holding->holderId)) != kKindPerson)
        return false;
    IKeyHoldingServices* services = serviceOrNotice<IKeyHoldingServices>();
    if (!services)
        return false;
    services->printLendControl(holding->holderId);
    return true;
}

// Precondition of both selection methods: the key is current, no seek word hides a holding, and no
// row is selected. Fails for key 0 and during editing.
bool TKeyHolders::makeKeyCurrent(std::int32_t key)
{
    if (viewState().KeyEditMode() != kKeyViewMode || key == 0)
        return false;
    if (viewState().CurrentKeyId() != key) {
        if (!Page || !Page->showKey(key))
            return false;
        // Checked again after showKey, so that the search never runs on the rows of another key.
        if (viewState().CurrentKeyId() != key)
            return false;
    }
    ResetHolderSeek(false);
    SelectRow(-1);
    return true;
}

// Returns 0 for no match, 1 for exactly one and 2 for several. Holder 0 names nobody in particular
// and therefore gives 2, even without a match.
std::uint8_t TKeyHolders::SelectKeyHolding(std::int32_t key, std::int32_t holder, const std::string& dateText,
                                           const std::string& documentNumber, int mode)
{
    if (!makeKeyCurrent(key))
        return 0;
    // The holder must be equal; an empty date or document number matches everything, so leaving
    // them out widens the search.
    const auto counts = [&](const TKeyHolderRow& row) {
        return row.holding && row.holding->holderId == holder &&
               (documentNumber.empty() || row.holding->documentNumber == documentNumber) &&
               (dateText.empty() || row.holding->date == dateText);
    };
    const auto selectFirst = [&] {
        for (std::size_t i = 0; i < Rows.size(); ++i)
            if (counts(Rows[i])) {
                SelectRow(static_cast<int>(i));
                if (View.focusGrid)
                    View.focusGrid();
                return;
            }
    };
    selectFirst();
    const auto found = std::count_if(Rows.begin(), Rows.end(), counts);
    // Three matching rows give 2, one gives 1, none gives 0.
    std::uint8_t answer = found > 1 ? 2 : static_cast<std::uint8_t>(found);
    if (found > 1 && holder != 0) {
        // Narrows the grid to that holder; the selection follows the refill.
        TOwnerInfo* first = Rows[static_cast<std::size_t>(SelectedRow)].holding;
        // More than one match means selectFirst has set SelectedRow, so the index is valid. The
        // new seek text rebuilds the rows and clears the selection, hence the second selectFirst.
        SetSeekText(HolderDisplayText(THolderRef{first->holderType, first->holderId}));
        selectFirst();
    }
    if (holder == 0)
        answer = 2;
    // Mode 3 goes straight on to the return, but only for a single match; with several the page
    // comes forward so the user can choose.
    if (answer == 1 && mode == 3)
        (void)TakeBackSelectedHolding();
    else
        showPage();
    return answer;
}

// Like SelectKeyHolding, but a GUID names one entry, so the search stops at the first match. An
// empty GUID finds nothing, and the page still comes forward.
bool TKeyHolders::SelectHoldingByGuid(std::int32_t key, const std::string& guid, int mode)
{
    if (!makeKeyCurrent(key))
        return false;
    bool found = false;
    for (std::size_t i = 0; !guid.empty() && i < Rows.size(); ++i)
        if (Rows[i].holding && Rows[i].holding->guid == guid) {
            SelectRow(static_cast<int>(i));
            if (View.focusGrid)
                View.focusGrid();
            found = true;
            break;
        }
    if (found && mode == 3)
        (void)TakeBackSelectedHolding();
    else
        showPage();
    return found;
}
