#pragma once
// The held-keys grid of the key-holders page without widgets: the keys and key rings the current person holds (one
// row per holding, the rows of the lending overview), the foot buttons and popup states, and the actions started
// from a holding: going to the key, return and loss on the handover page, details, receipts, linked files and the
// take-back of everything. The table itself is built by the document output (it is the lending overview's table),
// reached through IHeldKeysServices.
#include "shell/HeldKeysServices.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TOwnerInfo;

// What the key-holders page gives the grid; without a page (null) the grid fills itself again where the page would
// show the person again, and the keys page's commands do nothing.
class IHeldKeysPage
{
public:
    virtual ~IHeldKeysPage() = default;
    // Rows, selection or button states changed.
    virtual void changed() = 0;
    // The page's Refresh (the grid is filled again).
    virtual void refresh() = 0;
    // The keys page's issue of its current key.
    virtual bool issueCurrentKey() = 0;
    // The keys page forward (to choose another key).
    virtual void showKeysPage() = 0;
    // The page shows the person again.
    virtual void showItem(std::int32_t id) = 0;
};

struct THeldKeysFootLook {
    bool gotoBtn = false;
    bool returnBtn = false;
    bool lostBtn = false;
    bool operator==(const THeldKeysFootLook&) const = default;
};

struct THeldKeysPopupLook {
    bool gotoKey = false;
    bool details = false;
    bool takeBackAll = false;
    bool addLinkedFile = false;
    bool showLinkedFiles = false;
    bool lendControl = false;
    bool printReceipt = false;
    bool showReceipt = false;
};

struct TIssuePopupLook {
    std::string caption;
    bool enabled = false;
};

// The headings the narrow grid shortens ("Kennung" -> "Kenn", ...).
void ShortenHeldKeysHeadings(std::vector<std::string>& heading);

// The quantity text as a number; 0 when it is none.
std::int32_t QuantityOrZero(const std::string& text);

// Core text 100 (and true) while the keys page edits the key: handovers and record locks of it must wait.
bool KeyBeingEdited(std::int64_t key);

class THeldKeys
{
public:
    THeldKeys();
    ~THeldKeys();
    THeldKeys(const THeldKeys&) = delete;
    THeldKeys& operator=(const THeldKeys&) = delete;

    IHeldKeysPage* Page = nullptr;
    std::int32_t Person = 0;
    bool ListLostKeys = false; // ListLostKeys1, hidden and unchecked
    THeldKeysTable Table;
    int SelectedRow = -1; // index into Table.rows, -1 none
    THeldKeysFootLook Foot;
    // The database's reload counter at the last fill; a handover is refused when the data changed since.
    std::int32_t FilledChangeCount = 0;

    void FillKeyGrid(std::int32_t person);
    // KeyGridClick: the row becomes the selection and the foot buttons follow it.
    void SelectRow(int row);
    TOwnerInfo* SelectedHolding(bool withGuid);
    bool EnsureHoldingGuid(TOwnerInfo*& holding);
    TOwnerInfo* FindHoldingByGuid(const std::string& guid);
    int DataRowCount() const;

    // ListBunchContent1Click: the program-wide switch, then the grid again.
    void ListBunchContent1Click(bool checked);
    // A click on a heading: the data rows sorted by the column's texts, a second click on it reverses the order.
    // The keys listed inside a key ring stay below the ring's row; the selected holding stays selected.
    void SortByColumn(int column);
    // KeysView1Click: the column choice of the lending overview (text settings right).
    bool KeysView1Click();

    bool GotoKey();
    bool ReturnBtnClick();
    bool LostBtnClick();

    TIssuePopupLook IssuePopupPopup() const;
    bool IssueKey1Click();
    void SelectOtherKey1Click();

    THeldKeysPopupLook MaMatchingKeysPopupPopup();
    bool EdKeyDetails1Click();
    bool TakeBackAllMenu1Click();
    bool PrintReceipt1Click();
    bool ShowReceipt1Click();
    bool LendControl1Click();
    bool AddLinkedFile1Click();
    bool ShowLinkedFiles1Click();

private:
    void changed();
    void refresh();
    bool startHandover(int kind);
    // The holding gets a GUID and is found again; false (after the message) when that fails.
    bool repairGuid(TOwnerInfo*& holding);
    int m_sortColumn = -1;
    bool m_sortDescending = false;
};
