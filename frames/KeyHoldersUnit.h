#pragma once
// The holders grid of the keys page without widgets: who holds the current key (one row per holding of its holder
// list), the seek box and view options narrowing it, and the handover actions started from a selected holding
// (return, lost, found, revoking a damage, issuing the key), the holding's details and receipts. The handovers
// themselves run on the handover page; this unit decides what it is handed. Other views select a holding here
// through SelectKeyHolding and SelectHoldingByGuid.
#include "shell/HandoverPageServices.h"

#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TOwnerInfo;
class TOwnersInfoList;
class TMiniDB;

// Text n of the holders grid's table ("KeyHolders"), translated, with CR line breaks.
std::string KeyHoldersText(int n);
// Gives a holding its GUID in the client database. The holding's list goes stale by that, so holding is cleared
// and guid names the holding to find again. False when no client is open (its error shown) or the assignment failed.
bool AssignGuidToHolding(TOwnerInfo*& holding, std::string& guid);

// The letter in the "SomeViews" setting that shows issue times in the grid.
inline constexpr int kShowIssueTimeView = 'A';

// One data row of the grid: its holding (null for the empty row) and, once asked for (TKeyHolders::Cells), its texts.
struct TKeyHolderRow {
    TOwnerInfo* holding = nullptr; // owned by TKeyHolders::Holders
    mutable std::optional<std::array<std::string, 6>> cells;
};

// Which footer buttons and popup items the selected holding enables.
struct THoldingActionsLook {
    bool gotoBtn = false;      // KeyGotoMaBtn "Person zeigen"
    bool gotoMenu = false;     // KeyGotoMa1
    bool details = false;      // Frist1
    bool returnBtn = false;    // KeyReturnBtn
    bool returnMenu = false;   // KeyRetraction1
    bool lostBtn = false;      // KeyLostBtn
    bool lostMenu = false;     // KeyLost1
    bool foundBtn = false;     // KeyFoundBtn
    bool foundMenu = false;    // KeyFound1
    bool printReceipt = false; // PrintReceipt1
    bool lendControl = false;  // PrintLendControl1
    bool printOwners = false;  // KeyPrintOwners1
    bool operator==(const THoldingActionsLook&) const = default;
};

// The states KeyOwnersPopup takes when it opens.
struct TKeyOwnersPopupLook {
    bool showAllChecked = false;
    bool showAllEnabled = true;
    bool showClockChecked = false;
    bool notDamagedEnabled = false;
    bool showReceiptEnabled = false;
};

// What the grid needs of the keys page; the page's parts give it when they make the grid. Without a page (null) no
// key is shown again, the grid reads its own data again and no cabinet or stock is preset.
class IKeyHoldersPage
{
public:
    virtual ~IKeyHoldersPage() = default;
    // ShowKey; true when the key is current afterwards.
    virtual bool showKey(std::int32_t key) = 0;
    // The page's Refresh (reload and show the key again).
    virtual void refresh() = 0;
    // Brings the keys page forward.
    virtual void showPage() = 0;
    // The text of KeyInventoryEd.
    virtual std::string availableText() = 0;
    // The cabinet of the current cabinet row, 0 for none.
    virtual std::int32_t currentCabinet() = 0;
};

// What the grid's widget takes from the model. Hooks, because they change at run time: the widget binds them while
// it exists and goes before the model (the parts free their views first).
struct TKeyHoldersViewHooks {
    std::function<void()> focusGrid; // the grid takes the focus
    std::function<void()> changed;   // the rows, selection or actions changed
};

class TKeyHolders
{
public:
    TKeyHolders();
    ~TKeyHolders();
    TKeyHolders(const TKeyHolders&) = delete;
    TKeyHolders& operator=(const TKeyHolders&) = delete;

    IKeyHoldersPage* Page = nullptr;
    TKeyHoldersViewHooks View;

    // The holdings of the current key as last loaded, and the rows the grid shows (at least one, possibly empty).
    std::unique_ptr<TOwnersInfoList> Holders;
    std::vector<TKeyHolderRow> Rows;
    // Counts the fills and sorts of Rows: a view shows the rows anew only when it changed, not for a selection.
    int RowsVersion = 0;
    // The selected data row as an index into Rows; -1 for none.
    int SelectedRow = -1;
    std::string SeekText; // OwnerSeekEd
    bool ShowDefectAndLost = true;
    int HoverRow = INT_MAX;
    THoldingActionsLook Actions;

    // ---- grid ----
    void FillHoldersGrid();
    // With text in the seek box: empties it (which refills); otherwise refills only when asked.
    void ResetHolderSeek(bool refill);
    // OwnerSeekEdChange.
    void SetSeekText(const std::string& text);
    // The seek box is highlighted while it holds a visible character.
    bool SeekHighlighted() const;
    // The issue times are shown (the letter "A" in "SomeViews").
    static bool ShowIssueTimes();
    // The row becomes the selection (-1 none) and the actions follow it (OwnersGridClick).
    void SelectRow(int row);
    // A heading click: rows sorted by the column's text, again: the other direction.
    void SortByColumn(int column);
    // The texts of a row: holder, quantity, marking, issued, deadline, remark (empty for the empty row and outside the
    // rows). A key held by thousands shows a few of its rows at a time: each row's texts are made when first asked.
    const std::array<std::string, 6>& Cells(int row) const;
    // The trimmed remark of the row under the mouse; empty outside the data rows.
    std::string HintForRow(int row) const;
    // The grid as a table: the heading row, then the shown rows in their order (the holder list print).
    std::vector<std::vector<std::string>> TableRows() const;
    static std::array<std::string, 6> Headings();

    // ---- actions state ----
    void UpdateHoldingActions();
    TKeyOwnersPopupLook KeyOwnersPopupPopup() const;
    void ShowAllOwners1Click();
    void ShowDefectAndLostKeysClick(bool checked);
    void ShowClock1Click();

    // The selected holding, none without one; withGuid gives it a GUID first (none when that fails).
    TOwnerInfo* SelectedHolding(bool withGuid);
    // The holding keeps or gets a GUID; afterwards holding points into the fresh list with its row selected.
    bool EnsureHoldingGuid(TOwnerInfo*& holding);

    // ---- actions ----
    bool GotoSelectedHolder();
    bool TakeBackSelectedHolding();
    bool LoseSelectedHolding();
    bool FindSelectedHolding();
    bool NotDamaged1Click();
    // "Ausgeben": the issue of the current key on the handover page.
    bool KeyTransferBtnClick();
    // "Details bearbeiten ...": true when the holding's properties were saved.
    bool Frist1Click();
    bool ShowReceipt1Click();
    bool PrintReceipt1Click();
    bool PrintEinzelquittungsMenuClick();
    bool PrintLendControl1Click();

    // ---- selection from other views ----
    // 0 no row, 1 one row, 2 several rows or holder 0. Mode 3 takes a single match back.
    std::uint8_t SelectKeyHolding(std::int32_t key, std::int32_t holder, const std::string& dateText,
                                  const std::string& documentNumber, int mode);
    bool SelectHoldingByGuid(std::int32_t key, const std::string& guid, int mode);

private:
    void changed();
    bool makeKeyCurrent(std::int32_t key);
    bool printReceipt(TOwnerInfo* holding);
    void showPage();
    void sortRows();
    // Rows for the holdings of Holders that the seek text finds.
    void showRows();
    // Holders is what loading them now would give: the same client with no record changed since, the same key and
    // the same holder types.
    bool holdersCurrent() const;
    int m_sortColumn = -1;
    bool m_sortDescending = false;
    bool m_withTime = false; // the issue times as the rows were filled
    // What Holders was loaded from.
    struct TLoaded {
        const TMiniDB* db = nullptr;
        std::uint64_t recordsChangedAt = 0;
        std::int32_t key = 0;
        bool defectAndLost = true;
    };
    TLoaded m_loaded;
    // Per holding of Holders, what the seek text is looked for in: its holder's display text and its marking, lower
    // case; made by the first seek of a load, so that a word typed key by key makes them once.
    std::vector<std::pair<std::string, std::string>> m_seekTexts;
};
