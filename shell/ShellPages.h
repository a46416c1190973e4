#pragma once
// The shell-wide state every view uses to reach a page without knowing the main window: the view of each page,
// the page callbacks, the current record and edit state of each page, the optional tabs, and the operations built
// on them (show a record in its page, refresh every view after a change, find and cancel pending inputs).
#include "shell/ShellSession.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;
class TItemList;
class TMiniDB;
class TOwnerInfo;
class TWriteAccess;

inline constexpr int kPageCount = 13;
inline constexpr int kAllPages = 255;
enum TPage : int {
    pgLogin = 0,
    pgBuildings = 1,
    pgDoors = 2,
    pgCylinders = 3,
    pgGroups = 4,
    pgKeys = 5,
    pgCabinets = 6,
    pgPersons = 7,
    pgTransfer = 8,
    pgLimits = 9,
    pgHistory = 10,
    pgUsers = 11,
    pgHelp = 12
};

// What the shell needs of a page's frame; the frames implement it. Pages without records keep the defaults, and
// each page overrides only what it offers, so a hand-over to a view that does not offer it does nothing.
class IPageView
{
public:
    virtual ~IPageView() = default;
    virtual bool editing() const { return false; }       // an input is in progress (yellow fields)
    virtual std::int32_t currentId() const { return 0; } // the record shown
    virtual void refresh() {}
    virtual void cancelInput() {}
    virtual void clear() {}
    // Shows the record unless the page is editing; true when it is now the current record.
    virtual bool showItem(std::int32_t) { return false; }
    // The deadlines page: fills its grid again.
    virtual int fillGrid() { return 0; }
    // The record pages: the records their list shows, in list order.
    virtual std::vector<std::int32_t> listedIds() const { return {}; }

    // The history page: filters the history by mode, record and text; search null leaves the search edit empty.
    virtual void filterRecord(std::uint8_t /*mode*/, std::int32_t /*id*/, const std::string& /*text*/,
                              const std::string* /*search*/)
    {
    }
    // The handover page: prepares a handover of the kind; keys may be null.
    virtual bool startTransfer(int /*kind*/, std::int32_t /*holderId*/, std::int32_t /*cabinetId*/,
                               const std::string& /*date*/, const std::string& /*documentNumber*/,
                               const std::string& /*copyId*/, std::int32_t /*quantity*/, const TItemList* /*keys*/,
                               const std::string& /*remark*/, const std::string& /*guid*/)
    {
        return false;
    }
    // The keys page: selects the holder's rows of the key; 0 no row, 1 one row, 2 several.
    virtual std::uint8_t selectKeyHolding(std::int32_t /*key*/, std::int32_t /*holder*/, const std::string& /*date*/,
                                          const std::string& /*documentNumber*/, int /*mode*/)
    {
        return 0;
    }
    // The keys page: shows the key and selects the row of the holding with the GUID; true when found.
    virtual bool selectHoldingByGuid(std::int32_t /*key*/, const std::string& /*guid*/, int /*mode*/) { return false; }
    // The keys and key-holder pages: whether their holdings grid has the focus, and its selected holding (owned by
    // the page; null when no row is selected).
    virtual bool holdingsGridFocused() const { return false; }
    virtual TOwnerInfo* selectedHolding() const { return nullptr; }
    // The history and key-holder pages label themselves with PersonTerm and DepartmentTerm again.
    virtual void applyPersonTerms() {}
    // After a language switch: the texts the page sets itself (the translation of its captions is done already).
    virtual void applyLanguage() {}
    // The key-holder and users pages: hide the pick panel and lay out the button row again.
    virtual void endPickMode() {}
    // The record pages: the letter of Ctrl+N, Ctrl+E, Ctrl+D or Ctrl+S; true when the page acted on it.
    virtual bool handleShortcutKey(char /*key*/) { return false; }
};

// The main window registers its page routines here; other units reach it only through them.
struct TPageCallbacks {
    std::function<void(int page)> createPageFrame;
    std::function<void(int page, bool forceTab)> showPage;
    std::function<void(bool visible)> showMainContent;
    std::function<int()> currentPage; // -1 without a page control
    std::function<bool(int page)> tabVisible;
    std::function<void(int page, bool visible)> setTabVisible;
    std::function<TMiniDB*()> database;
    std::function<void()> pumpMessages;        // ProcessMessagesCounted
    std::function<void(bool busy)> busyCursor; // hourglass and wait panel while all views refresh
    std::function<void()> refreshFilters;      // RefreshBuildingFilters and BuildKeySystemList
    std::function<void(int page, const std::string& caption)> setTabCaption;
    std::function<void()> beep;
};
TPageCallbacks& pageCallbacks();

// The view of page 0-12 (null before the main window made it, and for any other number).
IPageView* PageFrame(int page);
// The page has an input in progress (the keys and users pages keep theirs in KeyEditing and UserEditing).
bool PageEditing(int page);
void SetPageFrame(int page, IPageView* view);

int PageOfItemClass(std::uint8_t kind);
std::uint8_t ItemKindOfPage(int page);
IPageView* FrameOfItemKind(std::uint8_t kind);
std::uint8_t CurrentPageItemClass();
std::int32_t CurrentPageItemId();
std::int32_t CurrentItemIdOfClass(std::uint8_t kind);
// The view of the current page when it is one of the six record pages with their own current record and edit
// state (buildings, doors, cylinders, groups, cabinets, key holders), else null.
IPageView* CurrentMotherFrame();

// False for id 0, unknown records and kinds without a page; only switchPage makes the page current.
bool ShowItemInItsPage(std::int32_t id, bool switchPage);
// Ids separated by ";"; only the last switches the page. A non-number counts as 0 and shows nothing.
void ShowItemsOfList(std::string_view text);
bool ReturnToPreviousPage(int page);

void RefreshAllViews(bool withDeadlines);
// The login's refresh: fills the page shown (unless it is filledPage, made and so filled just now; -1 none) and marks
// the other pages stale, as they are when the program has just started. The deadlines are left to the login, which
// lists them next.
void RefreshViewsAfterLogin(int filledPage);
// Fills the page when the login left it stale; the main window calls it before it shows a page.
void RefreshStaleView(int page);

// While one lives, RefreshAllViews only notes that the views are due; the outermost one refreshes them once as it
// ends. A save asks for a refresh in several of its steps (the record, the list texts it changed, the filters), and
// on a large client each refresh refills every list for a second or more.
class TViewRefreshBatch
{
public:
    TViewRefreshBatch();
    ~TViewRefreshBatch();
    TViewRefreshBatch(const TViewRefreshBatch&) = delete;
    TViewRefreshBatch& operator=(const TViewRefreshBatch&) = delete;
};
void RefreshIfReloaded();
void ReloadDatabase();

// A page's writes wait for the write access over the page (waitParent, its control): from the second attempt the
// wait panel shows there, so the user sees why the page sits still. Every page that edits records starts its edits
// and saves through these two.
// Write access and a reload, the start of a page's save; false (the refusal shown, access empty) when the database
// is closed or the access is refused.
bool beginWriteAndReload(TMiniDB& db, std::optional<TWriteAccess>& access, QWidget* waitParent);
// The start of editing a record: a reload and the record's lock, each under the write access waited for over the
// page, as a save waits. reloaded runs after the reload, with the access given back (it may show boxes); false from
// it stops. False (the refusal shown) when the access or the lock was refused.
bool reloadAndLockForEditing(TMiniDB& db, std::int32_t id, QWidget* waitParent, const std::function<bool()>& reloaded);

void ClearAllViews();
// The key holder, key and cylinder shown again (each unless its page is editing).
void RedisplayCurrentItems();

int PageWithActiveInput();
// Shows the page with the active input and its message; true then (the caller stops).
[[nodiscard]] bool ActiveInputPending();
void CancelActiveInputs(int page);

// The digit of the page's optional tab (-1 for a page without one); value 0 or 1 sets it first.
int ViewTabFlag(int page, int value);
void ApplyViewTabs();
// The six digits of the visible optional tabs, kept in ViewTabDigits.
std::string CollectViewTabs();
// Stores the visible optional tabs as the logged-in user's "ViewTab" (nothing without a page control).
void SaveViewTabs();
// Hides a visible tab (leaving it for the previous page first when it is current) or shows a hidden one.
void ToggleViewTab(int page, bool save);

// The text of the "ViewSort" setting from the per-kind sort settings.
std::string ViewSortText(const bool naturalSort[256], const std::uint8_t sortMode[256]);
// Stores NaturalSortKinds and KindSortMode as the logged-in user's "ViewSort".
void SaveViewSort();

// Hand-overs to the history, handover, keys and basket views.
void ShowHistoryOf(std::uint8_t mode, std::int32_t id, const std::string& text);
bool StartTransferAction(int kind, const TOwnerInfo* holding);
std::uint8_t ShowKeyHolding(std::int32_t key, std::int32_t holder, const std::string& date,
                            const std::string& documentNumber, int mode);
std::uint8_t ShowKeyHoldingOfLine(const TOwnerInfo* holding, int mode);
// Puts the selected holding, else the current page's record, into the basket; a beep when there is nothing.
void RememberCurrentItem();
void EndPersonPickMode();
void EndUserPickMode();
// Non-empty terms (German) become the raw persons terms and, translated, PersonTerm and DepartmentTerm; the
// key-holder tab and the views that show them are labelled again.
void SetPersonsTerms(const std::string& term, const std::string& departmentTerm);
