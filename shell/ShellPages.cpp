/*
 * Keeps one view pointer per page and routes record display, refreshes, input checks and tab
 * settings to these views, reaching the window and the database only through the callbacks in
 * pageCallbacks(). A record's class number picks its page, the page number picks the view, and
 * keys and users take their current record and edit state from session or view state instead of
 * the view. Refreshes run in one fixed order; an open batch postpones them, and a login may mark
 * hidden pages stale, to be filled on first use. Database reloads and refreshes are tied together
 * by the reload counter remembered in the shell session.
 */
#include "shell/ShellPages.h"

#include "foundation/MsgDlgUnit.h"
#include "shell/UnitCV100Win.h"
#include "shell/ViewRefreshClock.h"
#include "foundation/WaitPanelUnit.h"
#include "store/CoreTexts.h"
#include "store/ListSorting.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"
#include "tables/ViewState.h"

#include <array>
#include <chrono>
#include <charconv>
#include <cstdio>
#include <memory>
#include <utility>

namespace
{

// Indexed by page number; null means the page has not been made. The pointers are observed,
// nothing here deletes a view.
std::array<IPageView*, kPageCount> gPageFrames{};
// Pages the login left unfilled: they fill themselves when they are next shown or handed a record.
std::array<bool, kPageCount> gStalePages{};

// The order in which pending inputs are looked for and cancelled.
constexpr int kInputPages[] = {pgBuildings, pgDoors, pgKeys, pgUsers, pgPersons, pgCylinders, pgGroups, pgCabinets};

// Null both when no callback is installed and when the callback has no database to give, so
// callers test the pointer before use.
TMiniDB* pageDatabase()
{
    const auto& source = pageCallbacks().database;
    return source ? source() : nullptr;
}

// -1 stands for no page shown or no callback installed; callers test for a negative value rather
// than for a certain page.
int currentPage()
{
    const auto& source = pageCallbacks().currentPage;
    return source ? source() : -1;
}

void createFrame(int page)
{
    if (const auto& create = pageCallbacks().createPageFrame)
        create(page);
}

void callShowPage(int page, bool force)
{
    if (const auto& show = pageCallbacks().showPage)
        show(page, force);
}

void pump()
{
    if (const auto& p = pageCallbacks().pumpMessages)
        p();
}

// Settings of the logged-in user's own record. Nobody logged in: nothing is written, as id 0 would address the
// database-wide settings record instead.
void storeUserSetting(std::string_view name, std::string_view value)
{
    TMiniDB* db = pageDatabase();
    if (db && db->isOpen() && storeSession().LoggedInUserId != 0)
        (void)db->setIniValueLocked(storeSession().LoggedInUserId, name, value);
}

// The 1-based place of a page's digit in ViewTabDigits, -1 for pages without one. CollectViewTabs
// writes the digits in this same order, so a change here must be made there too, and saved
// settings would then be read differently.
int viewTabPosition(int page)
{
    switch (page) {
    case pgBuildings:
        return 1;
    case pgDoors:
        return 2;
    case pgLimits:
        return 3;
    case pgHistory:
        return 4;
    case pgCylinders:
        return 5;
    case pgCabinets:
        return 6;
    default:
        return -1;
    }
}

} // namespace

// A page that has not been made counts as not editing, even when the key or user edit flag is set.
// Callers may therefore use PageFrame(page) without a null test once this answers true.
bool PageEditing(int page)
{
    if (page == pgKeys)
        return PageFrame(page) && viewState().KeyEditing();
    if (page == pgUsers)
        return PageFrame(page) && shellSession().UserEditing;
    const IPageView* view = PageFrame(page);
    return view && view->editing();
}

TPageCallbacks& pageCallbacks()
{
    static TPageCallbacks callbacks;
    return callbacks;
}

// Any number is accepted: one outside the table gives null, just like a page not yet made.
IPageView* PageFrame(int page)
{
    return page >= 0 && page < kPageCount ? gPageFrames[static_cast<std::size_t>(page)] : nullptr;
}

// Registering a view, or null to withdraw it, also drops the stale mark, which belonged to the
// view held before.
void SetPageFrame(int page, IPageView* view)
{
    if (page >= 0 && page < kPageCount) {
        gPageFrames[static_cast<std::size_t>(page)] = view;
        gStalePages[static_cast<std::size_t>(page)] = false;
    }
}

// pgLogin serves as the answer "no page shows this class"; callers compare with it. Classes 4 and
// 14 share the keys page, so ItemKindOfPage, which answers 4 for that page, does not turn 14 back
// into itself.
int PageOfItemClass(std::uint8_t kind)
{
    switch (kind) {
    case 1:
        return pgUsers;
    case 2:
        return pgBuildings;
    case 3:
        return pgDoors;
    case 4:
    case 14:
        return pgKeys;
    case 5:
        return pgPersons;
    case 6:
        return pgCylinders;
    case 7:
        return pgGroups;
    case 8:
        return pgCabinets;
    default:
        return pgLogin;
    }
}

std::uint8_t ItemKindOfPage(int page)
{
    switch (page) {
    case pgBuildings:
        return 2;
    case pgDoors:
        return 3;
    case pgCylinders:
        return 6;
    case pgGroups:
        return 7;
    case pgKeys:
        return 4;
    case pgCabinets:
        return 8;
    case pgPersons:
        return 5;
    case pgUsers:
        return 1;
    default:
        return 0;
    }
}

IPageView* FrameOfItemKind(std::uint8_t kind)
{
    const int page = PageOfItemClass(kind);
    return page == pgLogin ? nullptr : PageFrame(page);
}

std::uint8_t CurrentPageItemClass()
{
    const int page = currentPage();
    return page < 0 ? 0 : ItemKindOfPage(page);
}

// The page asked need not be the one shown: with the doors page in front, kind 5 still gives the
// record selected on the persons page. 0 means no record, no such page, or no current page at all.
std::int32_t CurrentItemIdOfClass(std::uint8_t kind)
{
    if (currentPage() < 0)
        return 0;
    const int page = PageOfItemClass(kind);
    if (page == pgLogin || !PageFrame(page))
        return 0;
    if (page == pgKeys)
        return viewState().CurrentKeyId();
    if (page == pgUsers)
        return shellSession().CurrentUserId;
    return PageFrame(page)->currentId();
}

std::int32_t CurrentPageItemId()
{
    const std::uint8_t kind = CurrentPageItemClass();
    return kind == 0 ? 0 : CurrentItemIdOfClass(kind);
}

IPageView* CurrentMotherFrame()
{
    switch (const int page = currentPage()) {
    case pgBuildings:
    case pgDoors:
    case pgCylinders:
    case pgGroups:
    case pgCabinets:
    case pgPersons:
        return PageFrame(page);
    default:
        return nullptr;
    }
}

// The page is made and filled before the record is looked up. With switchPage the page comes to
// the front before the edit check, so the user sees it even when an open input prevents the
// change. While a user record is being edited, the answer is true only if that very record is
// already the one asked for.
bool ShowItemInItsPage(std::int32_t id, bool switchPage)
{
    TMiniDB* db = pageDatabase();
    if (id == 0 || !db)
        return false;
    const std::uint8_t kind = db->getClass(id);
    const int page = PageOfItemClass(kind);
    if (page == pgLogin)
        return false;
    createFrame(page);
    IPageView* view = PageFrame(page);
    if (!view)
        return false;
    // A page the login left unfilled would look for the record in an empty list.
    RefreshStaleView(page);
    if (switchPage)
        callShowPage(page, true);
    // The view refuses while it is editing; keys and users keep their edit state outside the view.
    if ((page == pgKeys && viewState().KeyEditing()) || (page == pgUsers && shellSession().UserEditing))
        return page == pgKeys ? false : shellSession().CurrentUserId == id;
    return view->showItem(id);
}

// Record ids separated by semicolons, each shown in its page; only the last one switches pages.
// "12;34" shows 12 behind the scenes, then 34 with its page in front. A trailing semicolon changes
// nothing, as the rest is then empty when 34 is handled.
void ShowItemsOfList(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t sep = text.find(';');
        const std::string_view item = text.substr(0, sep);
        text = sep == std::string_view::npos ? std::string_view() : text.substr(sep + 1);
        std::int32_t id = 0;
        const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), id);
        // from_chars stops at the first foreign character without an error, so "12x" is caught
        // only by the end comparison. Such text, an empty item or a number too large becomes 0,
        // which ShowItemInItsPage refuses.
        if (ec != std::errc() || end != item.data() + item.size())
            id = 0;
        ShowItemInItsPage(id, text.empty());
    }
}

// page is the one being left. False, with nothing switched, when no earlier page is remembered, it
// is the same page, or its tab is hidden.
bool ReturnToPreviousPage(int page)
{
    const auto& visible = pageCallbacks().tabVisible;
    const int previous = shellSession().PreviousPage;
    if (currentPage() < 0 || previous < 0 || previous == page || !visible || !visible(previous))
        return false;
    callShowPage(previous, true);
    return true;
}

namespace
{

// Shared by all nested batches: depth counts the open ones, due notes that a refresh was asked for
// meanwhile, and withDeadlines stays set once one of those requests wanted the deadlines.
struct TRefreshBatchState {
    int depth = 0;
    bool due = false;
    bool withDeadlines = false;
};

TRefreshBatchState& refreshBatch()
{
    static TRefreshBatchState state;
    return state;
}

} // namespace

TViewRefreshBatch::TViewRefreshBatch()
{
    ++refreshBatch().depth;
}

// Only the outermost batch refreshes, and only if something asked for it: requests without and
// then with deadlines end in one refresh with them. The depth is already 0 here, otherwise
// refreshViews would postpone the work again. The postponed refresh covers every page made,
// whatever selection the request carried.
TViewRefreshBatch::~TViewRefreshBatch()
{
    TRefreshBatchState& batch = refreshBatch();
    if (--batch.depth > 0 || !batch.due)
        return;
    batch.due = false;
    RefreshAllViews(std::exchange(batch.withDeadlines, false));
}

namespace
{

// Keys first: other pages show key counts that the keys page may have changed.
constexpr int kRefreshOrder[] = {pgKeys, pgBuildings, pgCylinders, pgGroups, pgDoors, pgCabinets, pgPersons, pgUsers};

bool pumpsAfterRefresh(int page)
{
    return page == pgCylinders || page == pgGroups || page == pgDoors || page == pgPersons;
}

std::function<double()>& viewRefreshClock()
{
    static std::function<double()> clock;
    return clock;
}

// Seconds from an arbitrary start, good only for differences. The steady clock is used unless
// setViewRefreshClock installed another.
double refreshClockNow()
{
    if (const auto& clock = viewRefreshClock())
        return clock();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A refresh of every view on a large client takes seconds: once it has taken kPanelAfter, "Bitte warten" stands over
// the window and its bar moves with each page done, so that the window is painted whole meanwhile.
class TRefreshPanel
{
public:
    explicit TRefreshPanel(int steps) : m_steps(steps), m_start(refreshClockNow()) {}
    void done(int step)
    {
        // The time is looked at only when a step ends, so one slow page delays the panel until it
        // is done. With steps ending at 0.2, 0.4 and 0.7 seconds the panel opens at the third and
        // its bar starts at 3.
        if (!m_panel) {
            if (refreshClockNow() - m_start < kPanelAfter)
                return;
            m_panel = openWaitPanel(ShellCoreText(kPleaseWaitText));
            m_bar = panelProgress(m_panel.get());
        }
        if (m_bar)
            m_bar(step, m_steps);
    }

private:
    static constexpr double kPanelAfter = 0.5;
    static constexpr int kPleaseWaitText = 45;
    int m_steps;
    double m_start;
    std::unique_ptr<IWaitPanel> m_panel;
    // Declared after m_panel so that it is destroyed before the panel it was obtained from.
    TWorkProgress m_bar;
};

// Refreshes the pages for which fill answers true; the others are left as they are.
template <class Fill> void refreshViews(bool withDeadlines, Fill fill)
{
    // Tested before anything else: inside a batch neither the database nor the remembered reload
    // counter is touched.
    if (TRefreshBatchState& batch = refreshBatch(); batch.depth > 0) {
        batch.due = true;
        batch.withDeadlines = batch.withDeadlines || withDeadlines;
        return;
    }
    TMiniDB* db = pageDatabase();
    if (!db || !db->isOpen())
        return;
    // Taken before the pages are filled, so a reload that happens during the refresh still differs
    // from it and RefreshIfReloaded catches it later.
    shellSession().RememberedReloadCount = db->reloadCounter();
    const auto& busy = pageCallbacks().busyCursor;
    if (busy)
        busy(true);
    // The pages, the deadlines and the filters.
    TRefreshPanel panel(static_cast<int>(std::size(kRefreshOrder)) + 2);
    int step = 0;
    for (const int page : kRefreshOrder) {
        if (IPageView* view = PageFrame(page); view && fill(page)) {
            gStalePages[static_cast<std::size_t>(page)] = false;
            view->refresh();
            if (pumpsAfterRefresh(page))
                pump();
        }
        // Counted for missing and skipped pages too, so that the bar reaches its total: eight
        // pages plus deadlines and filters make 10.
        panel.done(++step);
    }
    if (withDeadlines)
        if (IPageView* limits = PageFrame(pgLimits))
            limits->fillGrid();
    panel.done(++step);
    if (const auto& filters = pageCallbacks().refreshFilters)
        filters();
    panel.done(++step);
    if (busy)
        busy(false);
}

} // namespace

// An empty function brings the steady clock back.
void setViewRefreshClock(std::function<double()> clock)
{
    viewRefreshClock() = std::move(clock);
}

void RefreshAllViews(bool withDeadlines)
{
    refreshViews(withDeadlines, [](int) { return true; });
}

void RefreshViewsAfterLogin(int filledPage)
{
    // At the program's start the pages other than the one shown do not exist yet and the login fills none of them;
    // after a logout they do, and filling every hidden list (100,000 keys) made a new login twice as slow.
    // The login lists the due deadlines itself right after this; listed here as well, a login after a logout (the
    // deadlines page made) read every holding of the client twice.
    const int shown = currentPage();
    // The page shown is filled unless the login has already done so. The others are marked stale,
    // but only those already made, since refreshViews asks this function for existing views alone.
    refreshViews(false, [shown, filledPage](int page) {
        if (page == shown)
            return page != filledPage;
        gStalePages[static_cast<std::size_t>(page)] = true;
        return false;
    });
}

void RefreshStaleView(int page)
{
    if (page < 0 || page >= kPageCount || !gStalePages[static_cast<std::size_t>(page)])
        return;
    // Cleared before the refresh, so a call that comes back here during it returns at once.
    gStalePages[static_cast<std::size_t>(page)] = false;
    IPageView* view = PageFrame(page);
    TMiniDB* db = pageDatabase();
    if (!view || !db || !db->isOpen())
        return;
    const auto& busy = pageCallbacks().busyCursor;
    if (busy)
        busy(true);
    view->refresh();
    if (busy)
        busy(false);
}

// The counter is stored by refreshViews, not here; inside a batch it stays different until the
// batch ends. The deadlines list is not refilled.
void RefreshIfReloaded()
{
    const TMiniDB* db = pageDatabase();
    if (db && db->reloadCounter() != shellSession().RememberedReloadCount)
        RefreshAllViews(false);
}

void ReloadDatabase()
{
    if (TMiniDB* db = pageDatabase()) {
        db->reloadDB();
        RefreshIfReloaded();
    }
}

// On true the caller's access still holds the write access, and it lasts until the caller resets
// or destroys it. When access is refused it is left empty and the user has been told. The views
// are not refreshed here.
bool beginWriteAndReload(TMiniDB& db, std::optional<TWriteAccess>& access, QWidget* waitParent)
{
    if (!db.isOpen()) {
        (void)showError(CoreText(152));
        return false;
    }
    access.emplace(db, waitParent);
    if (!access->held()) {
        access.reset();
        ShowFileAccessBlockedMsg();
        return false;
    }
    db.releaseCurrent();
    (void)db.reloadDB();
    return true;
}

bool reloadAndLockForEditing(TMiniDB& db, std::int32_t id, QWidget* waitParent, const std::function<bool()>& reloaded)
{
    {
        // Held for the reload only: the block ends before reloaded runs, so the callback works
        // without this write access and the record lock below has to obtain its own.
        TWriteAccess access(db, waitParent);
        if (!access.held()) {
            ShowFileAccessBlockedMsg();
            return false;
        }
        ReloadDatabase();
    }
    // The caller's chance to give up after the reload, for instance when the record has changed;
    // an empty function means go on.
    if (reloaded && !reloaded())
        return false;
    TWriteAccess access(db, waitParent);
    if (!access.held()) {
        ShowFileAccessBlockedMsg();
        return false;
    }
    TRecordLock lock(db, id, true, access);
    if (!lock.locked())
        return false;
    // Reached only with the lock gained; it has to outlast this local object, as the editing
    // begins after the return.
    lock.keep();
    return true;
}

void ClearAllViews()
{
    // Emptied, not stale: the next login decides which of them it fills.
    gStalePages.fill(false);
    for (const int page : kRefreshOrder)
        if (IPageView* view = PageFrame(page))
            view->clear();
}

// Shows the current person, key and cylinder anew from the database. A page being edited is passed
// over, so its input is not overwritten.
void RedisplayCurrentItems()
{
    if (!pageDatabase())
        return;
    auto again = [](int page) {
        if (IPageView* view = PageFrame(page); view && !view->editing())
            view->showItem(view->currentId());
    };
    again(pgPersons);
    if (IPageView* keys = PageFrame(pgKeys); keys && !viewState().KeyEditing())
        keys->showItem(viewState().CurrentKeyId());
    again(pgCylinders);
}

// The page shown wins; otherwise the last editing page in kInputPages order is given. With keys
// and persons both being edited while doors are shown, that is persons. -1 means no input is open.
int PageWithActiveInput()
{
    const int current = currentPage();
    int found = -1;
    for (int page : kInputPages)
        if (PageEditing(page)) {
            if (page == current)
                return page;
            found = page;
        }
    return found;
}

// True tells the caller to stop: the page with the open input has been brought to the front before
// the warning appears.
bool ActiveInputPending()
{
    const int page = PageWithActiveInput();
    if (page < 0)
        return false;
    callShowPage(page, true);
    showWarning(ShellText(4));
    return true;
}

void CancelActiveInputs(int page)
{
    for (int p : kInputPages)
        if ((page == kAllPages || page == p) && PageEditing(p))
            PageFrame(p)->cancelInput();
}

// A value of 0 or 1 sets the digit, any other value only reads it. Digits missing from a short
// setting are added as '0' even when reading: with "11", asking for the history page (position 4)
// makes it "1100" and returns 0. Pages without a digit give -1.
int ViewTabFlag(int page, int value)
{
    const int position = viewTabPosition(page);
    if (position < 0)
        return -1;
    if (shellSession().ViewTabDigits.size() < static_cast<std::size_t>(position))
        shellSession().ViewTabDigits.resize(static_cast<std::size_t>(position), '0');
    char& digit = shellSession().ViewTabDigits[static_cast<std::size_t>(position - 1)];
    if (value == 0 || value == 1)
        digit = value == 1 ? '1' : '0';
    return digit >= '0' && digit <= '9' ? digit - '0' : 0;
}

void ApplyViewTabs()
{
    const auto& setVisible = pageCallbacks().setTabVisible;
    if (!setVisible)
        return;
    // Pages without a digit answer -1 and keep their visibility.
    for (int page = 1; page < kPageCount; ++page)
        if (const int flag = ViewTabFlag(page, -1); flag >= 0)
            setVisible(page, flag > 0);
}

// One digit per tab in viewTabPosition order: with only buildings and history visible the text is
// "100100". Without the callback the session's digits are returned unchanged.
std::string CollectViewTabs()
{
    const auto& visible = pageCallbacks().tabVisible;
    if (!visible)
        return shellSession().ViewTabDigits;
    std::string digits;
    for (int page : {pgBuildings, pgDoors, pgLimits, pgHistory, pgCylinders, pgCabinets})
        digits += visible(page) ? '1' : '0';
    shellSession().ViewTabDigits = digits;
    return digits;
}

void SaveViewTabs()
{
    if (currentPage() < 0)
        return;
    storeUserSetting("ViewTab", CollectViewTabs());
}

void ToggleViewTab(int page, bool save)
{
    const auto& visible = pageCallbacks().tabVisible;
    const auto& setVisible = pageCallbacks().setTabVisible;
    if (!visible || !setVisible || page < 0 || page >= kPageCount)
        return;
    if (visible(page)) {
        // The page is left before its tab is hidden. If there is no page to return to, the tab is
        // hidden all the same.
        if (currentPage() == page)
            ReturnToPreviousPage(page);
        setVisible(page, false);
    } else {
        callShowPage(page, true);
    }
    if (save) {
        // Pending messages are handled first, then SaveViewTabs reads which tabs are visible.
        pump();
        SaveViewTabs();
    }
}

// One entry per kind that differs from "00": the kind in hexadecimal, "=", the natural-sort digit,
// the mode digit and a tab. Kind 10 with natural sorting and mode 2 gives "A=12" and the tab. The
// mode takes a single character, so it must stay within 0 to 9 to be a digit.
std::string ViewSortText(const bool naturalSort[256], const std::uint8_t sortMode[256])
{
    std::string text;
    for (int kind = 0; kind < 256; ++kind) {
        const char first = naturalSort[kind] ? '1' : '0';
        const char second = static_cast<char>('0' + sortMode[kind]);
        if (first == '0' && second == '0')
            continue;
        char hex[8];
        std::snprintf(hex, sizeof hex, "%X", kind);
        text += hex;
        text += '=';
        text += first;
        text += second;
        text += '\t';
    }
    return text;
}

// With every kind at its default the text is empty, and it is stored even so, replacing an earlier
// setting.
void SaveViewSort()
{
    bool natural[256];
    std::uint8_t mode[256];
    for (std::size_t kind = 0; kind < 256; ++kind) {
        natural[kind] = NaturalSortKinds[kind];
        mode[kind] = static_cast<std::uint8_t>(KindSortMode[kind]);
    }
    storeUserSetting("ViewSort", ViewSortText(natural, mode));
}
