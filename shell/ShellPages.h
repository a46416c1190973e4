#pragma once
// The shell-wide state every view uses to reach a page without knowing the main window: the view of each page,
// the page callbacks, the current record and edit state of each page, the optional tabs, and the operations built
// on them (show a record in its page, refresh every view after a change, find and cancel pending inputs).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class TMiniDB;

inline constexpr int kPageCount = 13;
inline constexpr int kAllPages = 255;
enum TPage : int {
    pgLogin = 0, pgBuildings = 1, pgDoors = 2, pgCylinders = 3, pgGroups = 4, pgKeys = 5, pgCabinets = 6,
    pgPersons = 7, pgTransfer = 8, pgLimits = 9, pgHistory = 10, pgUsers = 11, pgHelp = 12
};

// What the shell needs of a page's frame; the frames implement it. Pages without records keep the defaults.
class IPageView
{
public:
    virtual ~IPageView() = default;
    virtual bool editing() const { return false; }         // an input is in progress (yellow fields)
    virtual std::int32_t currentId() const { return 0; }    // the record shown
    virtual void refresh() {}
    virtual void cancelInput() {}
    virtual void clear() {}
    // Shows the record unless the page is editing; true when it is now the current record.
    virtual bool showItem(std::int32_t) { return false; }
    // The deadlines page: fills its grid again.
    virtual int fillGrid() { return 0; }
};

// Globals of the keys and users pages, which keep their state here.
extern std::int32_t CurrentKeyId;
extern bool KeyEditing;
extern std::int32_t CurrentUserId;
extern bool UserEditing;
extern int PreviousPage;
extern std::int32_t RememberedReloadCount;
extern std::string ViewTabDigits;

// The main window registers its page routines here; other units reach it only through them.
struct TPageCallbacks {
    std::function<void(int page)> createPageFrame;
    std::function<void(int page, bool forceTab)> showPage;
    std::function<void(bool visible)> showMainContent;
    std::function<int()> currentPage;                 // -1 without a page control
    std::function<bool(int page)> tabVisible;
    std::function<void(int page, bool visible)> setTabVisible;
    std::function<TMiniDB*()> database;
    std::function<void()> pumpMessages;               // ProcessMessagesCounted
    std::function<void(bool busy)> busyCursor;        // hourglass and wait panel while all views refresh
    std::function<void()> refreshFilters;             // RefreshBuildingFilters and BuildKeySystemList
};
TPageCallbacks& pageCallbacks();

// The view of page 0-12 (null before the main window made it, and for any other number).
IPageView* PageFrame(int page);
void SetPageFrame(int page, IPageView* view);

int PageOfItemClass(std::uint8_t kind);
std::uint8_t ItemKindOfPage(int page);
IPageView* FrameOfItemKind(std::uint8_t kind);
std::uint8_t CurrentPageItemClass();
std::int32_t CurrentPageItemId();
std::int32_t CurrentItemIdOfClass(std::uint8_t kind);

// False for id 0, unknown records and kinds without a page; only switchPage makes the page current.
bool ShowItemInItsPage(std::int32_t id, bool switchPage);
// Ids separated by ";"; only the last switches the page. A non-number counts as 0 and shows nothing.
void ShowItemsOfList(std::string_view text);
bool ReturnToPreviousPage(int page);

void RefreshAllViews(bool withDeadlines);
void RefreshIfReloaded();
void ReloadDatabase();
void ClearAllViews();

int PageWithActiveInput();
// Shows the page with the active input and its message; true then (the caller stops).
[[nodiscard]] bool ActiveInputPending();
void CancelActiveInputs(int page);

// The digit of the page's optional tab (-1 for a page without one); value 0 or 1 sets it first.
int ViewTabFlag(int page, int value);
void ApplyViewTabs();
// The six digits of the visible optional tabs, kept in ViewTabDigits.
std::string CollectViewTabs();
// The text of the "ViewSort" setting from the per-kind sort settings.
std::string ViewSortText(const bool naturalSort[256], const std::uint8_t sortMode[256]);
