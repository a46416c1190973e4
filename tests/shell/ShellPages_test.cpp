/*
 * Checks the shell's page functions against fake page views, a scripted dialog host and a logging
 * basket, with a real database in a temporary folder. The fixture installs callbacks that stand
 * for the main window; they, the views and the basket append short strings to one shared log. A
 * test creates the views it needs, calls a shell function and compares the log, which proves the
 * order of the calls as well as the calls themselves. Callbacks, page frames, view state and
 * session data are shared by the whole process, so the fixture or the test itself puts back what
 * it changed.
 */
#include "shell/ShellPages.h"

#include "foundation/MsgDlgUnit.h"
#include "shell/UnitCV100Win.h"
#include "shell/ViewRefreshClock.h"
#include "foundation/WaitPanelUnit.h"
#include "store/CoreWords.h"
#include "store/HolderLists.h"
#include "store/ListSorting.h"
#include "store/MiniDBUnit.h"
#include "support/FakeServices.h"
#include "support/TestSupport.h"
#include "tables/ViewState.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <memory>
#include <vector>

namespace
{

// A page that records what the shell asked of it. Like the real views it refuses to show a record while editing.
class FakePageView : public IPageView
{
public:
    FakePageView(int page, std::vector<std::string>& log) : m_page(page), m_log(log) {}
    bool editing() const override { return m_editing; }
    std::int32_t currentId() const override { return m_current; }
    void refresh() override { m_log.push_back("refresh " + std::to_string(m_page)); }
    void cancelInput() override
    {
        m_log.push_back("cancel " + std::to_string(m_page));
        m_editing = false;
    }
    void clear() override { m_log.push_back("clear " + std::to_string(m_page)); }
    // Counts the call even when it is refused. The answer says whether the record is on show
    // afterwards, so an editing view still answers true for the record it already has: with 5
    // current, 5 gives true, while 6 gives false and leaves 5 in place.
    bool showItem(std::int32_t id) override
    {
        ++m_shown;
        if (!m_editing)
            m_current = id;
        return m_current == id;
    }
    int fillGrid() override
    {
        m_log.push_back("deadlines");
        return 0;
    }
    // The log holds only whether a search text was passed, not its content; without one the entry
    // ends after the text.
    void filterRecord(std::uint8_t mode, std::int32_t id, const std::string& text, const std::string* search) override
    {
        m_log.push_back("history " + std::to_string(mode) + " " + std::to_string(id) + " " + text +
                        (search ? " search" : ""));
    }
    bool startTransfer(int kind, std::int32_t holder, std::int32_t cabinet, const std::string& date,
                       const std::string& doc, const std::string& copy, std::int32_t quantity, const TItemList* keys,
                       const std::string& remark, const std::string& guid) override
    {
        m_log.push_back("transfer " + std::to_string(kind) + " " + std::to_string(holder) + " " +
                        std::to_string(cabinet) + " " + date + " " + doc + " " + copy + " " + std::to_string(quantity) +
                        (keys ? " keys" : "") + " " + remark + " " + guid);
        return true;
    }
    // The fixed 2 differs from both 0 and 1, so a test can tell this answer from a converted
    // result of the GUID search.
    std::uint8_t selectKeyHolding(std::int32_t key, std::int32_t holder, const std::string& date,
                                  const std::string& doc, int mode) override
    {
        m_log.push_back("holding " + std::to_string(key) + " " + std::to_string(holder) + " " + date + " " + doc + " " +
                        std::to_string(mode));
        return 2;
    }
    bool selectHoldingByGuid(std::int32_t key, const std::string& guid, int mode) override
    {
        m_log.push_back("guid " + std::to_string(key) + " " + guid + " " + std::to_string(mode));
        return guid == "{known}";
    }
    bool holdingsGridFocused() const override { return m_gridFocused; }
    TOwnerInfo* selectedHolding() const override { return m_holding; }
    void applyPersonTerms() override { m_log.push_back("terms " + std::to_string(m_page)); }
    void endPickMode() override { m_log.push_back("pick end " + std::to_string(m_page)); }

    bool m_editing = false;
    std::int32_t m_current = 0;
    // Number of showItem calls, refused ones included; zero proves that the shell did not even ask
    // the view.
    int m_shown = 0;
    bool m_gridFocused = false;
    TOwnerInfo* m_holding = nullptr;

private:
    int m_page;
    std::vector<std::string>& m_log;
};

// Fills the fields the hand-over tests read with fixed values; cabinet, document, copy and remark
// stay at their defaults until a test sets them.
TOwnerInfo holdingOf(std::int64_t key, std::int64_t holder, const std::string& guid)
{
    TOwnerInfo h;
    h.item = key;
    h.holderId = holder;
    h.quantity = "1";
    h.date = "2024-03-05";
    h.guid = guid;
    return h;
}

// Gives each test an open database, a fresh session and an empty set of views. A page has no view
// until the test calls make or the shell asks for one through createPageFrame.
class ShellPages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_db.openDB(m_dir.path().string(), "Daten", "Clavora"));
        TPageCallbacks& c = pageCallbacks();
        // Starts from empty callbacks so that nothing set by an earlier test stays in force.
        c = {};
        c.database = [this] { return &m_db; };
        c.createPageFrame = [this](int page) { make(page); };
        // Stands for the page switch: it makes the tab visible as well as current. A forced switch
        // is logged with an exclamation mark, so "show 2!" is page 2 with force.
        c.showPage = [this](int page, bool force) {
            m_log.push_back("show " + std::to_string(page) + (force ? "!" : ""));
            m_current = page;
            m_visible[page] = true;
        };
        c.currentPage = [this] { return m_current; };
        // Looking up a page the map does not know inserts false, so a tab is hidden until a test
        // or a page switch makes it visible.
        c.tabVisible = [this](int page) { return m_visible[page]; };
        c.setTabVisible = [this](int page, bool visible) { m_visible[page] = visible; };
        c.pumpMessages = [this] { m_log.push_back("pump"); };
        c.busyCursor = [this](bool busy) { m_log.push_back(busy ? "wait" : "done"); };
        c.refreshFilters = [this] { m_log.push_back("filters"); };
        c.setTabCaption = [this](int page, const std::string& caption) {
            m_log.push_back("caption " + std::to_string(page) + " " + caption);
        };
        c.beep = [this] { m_log.push_back("beep"); };
        resetSession();
    }
    void TearDown() override
    {
        // The shell keeps plain pointers to the views and the callbacks capture this fixture, so
        // both are taken back before the members are destroyed; otherwise the next test would find
        // dangling pointers.
        for (int page = 0; page < kPageCount; ++page)
            SetPageFrame(page, nullptr);
        pageCallbacks() = {};
        resetSession();
        m_db.closeDB();
    }
    // Creates and registers the view on the first call and returns the same one afterwards, so
    // tests also use it to look up a view that the shell had created.
    FakePageView* make(int page)
    {
        if (!m_views[page]) {
            m_views[page] = std::make_unique<FakePageView>(page, m_log);
            SetPageFrame(page, m_views[page].get());
        }
        return m_views[page].get();
    }

    // Declared before the database, so it is destroyed after it and the folder object outlives the
    // database that works in it.
    testsupport::TempDir m_dir;
    TMiniDB m_db;
    std::map<int, std::unique_ptr<FakePageView>> m_views;
    std::map<int, bool> m_visible;
    std::vector<std::string> m_log;
    int m_current = pgLogin;
    TScriptedDialogHost m_host;
    // Declared after the host it points to, so the host is uninstalled before it is destroyed. The
    // basket and its installer below rely on the same order.
    TScopedDialogHost m_scope{&m_host};
    // The basket logs what it is given; it takes only holdings with a GUID.
    struct TLoggingBasket : testsupport::TIdleBasketWindows {
        explicit TLoggingBasket(std::vector<std::string>& log) : m_log(log) {}
        bool AddHoldingToBasket(const TOwnerInfo& h, bool show) override
        {
            // Logged before the GUID is checked, so a refused holding leaves an entry too, ending
            // in a blank because its GUID is empty.
            m_log.push_back("basket holding " + h.guid + (show ? " shown" : ""));
            return !h.guid.empty();
        }
        bool AddRecordToBasket(std::int32_t id, bool show) override
        {
            m_log.push_back("basket item " + std::to_string(id) + (show ? " shown" : ""));
            return true;
        }
        void ShowBasketForm() override { m_log.push_back("basket shown"); }
        std::vector<std::string>& m_log;
    } m_basket{m_log};
    TScopedService<IBasketWindows> m_basketInstalled{&m_basket};
};

TEST(ShellPageTables, KindsAndPagesMapBothWays)
{
    const std::pair<std::uint8_t, int> kinds[] = {{1, pgUsers},   {2, pgBuildings}, {3, pgDoors},  {4, pgKeys},
                                                  {5, pgPersons}, {6, pgCylinders}, {7, pgGroups}, {8, pgCabinets}};
    for (const auto& [kind, page] : kinds) {
        EXPECT_EQ(PageOfItemClass(kind), page) << int(kind);
        EXPECT_EQ(ItemKindOfPage(page), kind) << page;
    }
    // Kind 14 shares the keys page, but the way back is not symmetrical: the keys page answers 4.
    EXPECT_EQ(PageOfItemClass(14), pgKeys);
    // A kind without a page of its own falls back to the login page, and a page without a record
    // kind answers 0.
    for (std::uint8_t kind : {0, 9, 12, 16, 99})
        EXPECT_EQ(PageOfItemClass(kind), pgLogin) << int(kind);
    for (int page : {0, 8, 9, 10, 12, 13, -1})
        EXPECT_EQ(ItemKindOfPage(page), 0) << page;
    EXPECT_EQ(PageFrame(-1), nullptr);
    EXPECT_EQ(PageFrame(13), nullptr);
}

TEST_F(ShellPages, ActiveInputShowsTheEditingPageAndPrefersTheCurrentOne)
{
    EXPECT_EQ(PageWithActiveInput(), -1);
    EXPECT_FALSE(ActiveInputPending());
    EXPECT_TRUE(m_host.requests().empty());

    // The doors page edits while the keys page is current, so the pending input can only be found
    // by looking beyond the current page.
    make(pgDoors)->m_editing = true;
    make(pgKeys);
    m_current = pgKeys;
    // Asking has side effects when an input is pending: the shell switches to the editing page and
    // shows one warning. The call above, with nothing pending, showed no dialog.
    EXPECT_TRUE(ActiveInputPending());
    EXPECT_EQ(m_current, pgDoors);
    ASSERT_EQ(m_host.requests().size(), 1u);
    EXPECT_EQ(m_host.last().kind, TMsgDlgType::Warning);
    EXPECT_EQ(m_host.last().text, ShellText(4));

    make(pgGroups)->m_editing = true; // last found in the test order when the current page is not editing
    m_current = pgKeys;
    EXPECT_EQ(PageWithActiveInput(), pgGroups);
    viewState().setKeyEditMode(kKeyEditing); // the keys page keeps its edit state here
    EXPECT_EQ(PageWithActiveInput(), pgKeys);

    // The keys page is still current and would win again, so its edit mode is ended before the
    // cancelling is checked. Cancelling one page leaves the others alone: with groups cancelled,
    // doors is still found, and kAllPages then ends that one too.
    viewState().setKeyEditMode(kKeyViewMode);
    CancelActiveInputs(pgGroups);
    EXPECT_EQ(PageWithActiveInput(), pgDoors);
    CancelActiveInputs(kAllPages);
    EXPECT_EQ(PageWithActiveInput(), -1);
}

TEST_F(ShellPages, RefreshRunsOverExistingViewsInOrder)
{
    RefreshAllViews(true); // no views yet: only the bracket and the filters
    EXPECT_EQ(m_log, (std::vector<std::string>{"wait", "filters", "done"}));
    // The refresh remembers the database's reload counter; RefreshIfReloaded compares with it,
    // which is why the later call does nothing.
    EXPECT_EQ(shellSession().RememberedReloadCount, m_db.reloadCounter());

    for (int page : {pgUsers, pgPersons, pgDoors, pgKeys, pgBuildings, pgLimits})
        make(page);
    m_log.clear();
    // The views were created in a different order, so the log shows the shell's own order: keys,
    // buildings, doors, persons, users. The limits page has a view as well but adds no entry,
    // neither a refresh nor a filled grid.
    RefreshAllViews(false);
    EXPECT_EQ(m_log, (std::vector<std::string>{"wait", "refresh 5", "refresh 1", "refresh 2", "pump", "refresh 7",
                                               "pump", "refresh 11", "filters", "done"}));
    m_log.clear();
    RefreshIfReloaded(); // nothing was reloaded
    EXPECT_TRUE(m_log.empty());
    // With a closed database the refresh returns before the wait cursor is set, so not even the
    // bracket is logged.
    m_db.closeDB();
    RefreshAllViews(true);
    EXPECT_TRUE(m_log.empty());
}

// A wait panel that writes what is done to it into the log.
class LoggedPanel : public IWaitPanel
{
public:
    explicit LoggedPanel(std::vector<std::string>& log) : m_log(log) { m_log.push_back("panel"); }
    // Logging the destruction shows when the shell lets go of the panel: after the cursor has been
    // reset.
    ~LoggedPanel() override { m_log.push_back("panel gone"); }
    void setText(const std::string&) override {}
    void addCancelButton(const std::string&) override {}
    void setProgressMax(int) override {}
    void setProgressPos(int n) override { m_log.push_back("bar " + std::to_string(n)); }
    bool cancelled() const override { return false; }

private:
    std::vector<std::string>& m_log;
};

// A refresh of every view that takes a while (each page 0.3 s here) shows "Bitte warten" from its second half-second
// on, and its bar moves with every page done up to its end; a quick one shows none.
TEST_F(ShellPages, ALongRefreshMovesTheBarOfAWaitPanelThroughThePages)
{
    for (int page : {pgPersons, pgDoors, pgKeys})
        make(page);
    setWaitPanelFactory([this](const std::string&, const std::string&) {
        return std::unique_ptr<IWaitPanel>(std::make_unique<LoggedPanel>(m_log));
    });
    for (const double pageSeconds : {0.0, 0.3}) {
        double now = 0;
        // Each reading returns the present time and then moves it on, so the readings are 0, 0.3,
        // 0.6 and so on, without any real waiting. At 0.6 the first half-second is over, so the
        // panel opens and its first position is 20, not 10. With a step of 0.0 time stands still
        // and no panel appears. The bar also advances for pages without a view, as with 30 and 40
        // before the doors page.
        setViewRefreshClock([&now, pageSeconds] { return std::exchange(now, now + pageSeconds); });
        m_log.clear();
        RefreshAllViews(false);
        if (pageSeconds == 0)
            EXPECT_EQ(m_log, (std::vector<std::string>{"wait", "refresh 5", "refresh 2", "pump", "refresh 7", "pump",
                                                       "filters", "done"}));
        else
            EXPECT_EQ(m_log,
                      (std::vector<std::string>{"wait", "refresh 5", "panel", "bar 20", "bar 30", "bar 40", "refresh 2",
                                                "pump", "bar 50", "bar 60", "refresh 7", "pump", "bar 70", "bar 80",
                                                "bar 90", "filters", "bar 100", "done", "panel gone"}));
    }
    // Clock and factory outlive the test, while the clock refers to a variable of the finished
    // loop and the factory to this fixture, so both are reset here.
    setViewRefreshClock({});
    setWaitPanelFactory({});
}

TEST_F(ShellPages, ItemsOfAListAreShownAndOnlyTheLastSwitchesThePage)
{
    const std::int32_t building = m_db.newNamedRecord(2, "Haus A", "");
    const std::int32_t door = m_db.newNamedRecord(3, "T\xC3\xBCr 1", "");
    // The middle entry is not a number and is skipped. The building is shown in its own view
    // without a page switch; only the door, being last, brings its page to the front.
    ShowItemsOfList(std::to_string(building) + ";x;" + std::to_string(door));
    EXPECT_EQ(make(pgBuildings)->m_current, building);
    EXPECT_EQ(make(pgDoors)->m_current, door);
    EXPECT_EQ(m_log, (std::vector<std::string>{"show 2!"}));
    EXPECT_EQ(CurrentPageItemId(), door);

    const std::int32_t other = m_db.newNamedRecord(2, "Haus B", "");
    make(pgBuildings)->m_editing = true;
    EXPECT_FALSE(ShowItemInItsPage(other, false)); // the edit stays untouched
    EXPECT_EQ(make(pgBuildings)->m_current, building);
    // Neither 0 nor 999 is a record created here; such ids are answered with false.
    EXPECT_FALSE(ShowItemInItsPage(0, true));
    EXPECT_FALSE(ShowItemInItsPage(999, true));
}

TEST_F(ShellPages, OptionalTabDigits)
{
    // Each optional tab has a fixed place in the digit string, the limits page being third.
    // Setting it in a shorter string fills the places before it with zeros, giving "001".
    EXPECT_EQ(ViewTabFlag(pgLimits, 1), 1);
    EXPECT_EQ(shellSession().ViewTabDigits, "001");
    // The keys page is not optional and has no digit: the answer is -1 and the string stays as it
    // was.
    EXPECT_EQ(ViewTabFlag(pgKeys, 1), -1);
    // Passing -1 only reads the flag, yet the string is still lengthened up to the sixth place,
    // the one of the cabinets page.
    EXPECT_EQ(ViewTabFlag(pgCabinets, -1), 0);
    EXPECT_EQ(shellSession().ViewTabDigits, "001000");

    shellSession().ViewTabDigits.clear();
    for (int page : {pgBuildings, pgDoors, pgLimits, pgHistory, pgCylinders, pgCabinets, pgKeys})
        m_visible[page] = true;
    ApplyViewTabs(); // missing digits read as "0": every optional tab hidden
    for (int page : {pgBuildings, pgDoors, pgLimits, pgHistory, pgCylinders, pgCabinets})
        EXPECT_FALSE(m_visible[page]) << page;
    EXPECT_TRUE(m_visible[pgKeys]);

    // Doors and cylinders hold the second and fifth places, so collecting from the visible tabs
    // gives "010010".
    m_visible[pgDoors] = m_visible[pgCylinders] = true;
    EXPECT_EQ(CollectViewTabs(), "010010");
    EXPECT_EQ(shellSession().ViewTabDigits, "010010");
}

TEST(ShellViewSort, PairsOfChangedKindsInHex)
{
    bool natural[256] = {};
    std::uint8_t mode[256] = {};
    EXPECT_EQ(ViewSortText(natural, mode), "");
    natural[17] = true;
    mode[17] = 2;
    mode[4] = 1;
    natural[255] = true;
    // A kind is listed only if its natural flag or its mode differs from zero, in rising order.
    // The key is the kind in hex without a leading zero, followed by the flag and the mode: kind
    // 17 with flag 1 and mode 2 becomes "11=12". A tab ends every pair, the last one included.
    EXPECT_EQ(ViewSortText(natural, mode), "4=01\t11=12\tFF=10\t");
}

TEST_F(ShellPages, TabsAndSortSettingsAreStoredInTheLoggedInUsersRecord)
{
    const std::int32_t user = m_db.newNamedRecord(1, "Anna", "");
    m_visible[pgDoors] = m_visible[pgCylinders] = true;
    SaveViewTabs(); // nobody logged in: the database-wide settings stay untouched
    EXPECT_EQ(m_db.getIniValue(0, "ViewTab"), "");

    storeSession().LoggedInUserId = user;
    SaveViewTabs();
    EXPECT_EQ(m_db.getIniValue(user, "ViewTab"), "010010");

    pageCallbacks().currentPage = [] { return -1; }; // no page control: nothing is collected or stored
    // Would change the collected string if the tabs were read, so the unchanged setting below
    // proves that the call stopped early.
    m_visible[pgHistory] = true;
    SaveViewTabs();
    EXPECT_EQ(m_db.getIniValue(user, "ViewTab"), "010010");

    // The sort settings are global arrays; they are cleared first so that only kind 17 is stored,
    // and again at the end so that later tests do not see it.
    ResetViewSort();
    NaturalSortKinds[17] = true;
    KindSortMode[17] = 2;
    SaveViewSort();
    EXPECT_EQ(m_db.getIniValue(user, "ViewSort"), "11=12\t");
    ResetViewSort();
}

TEST_F(ShellPages, ToggleLeavesTheCurrentTabForThePreviousPageBeforeHidingIt)
{
    const std::int32_t user = m_db.newNamedRecord(1, "Anna", "");
    storeSession().LoggedInUserId = user;
    m_visible[pgKeys] = m_visible[pgDoors] = true;
    m_current = pgDoors;
    shellSession().PreviousPage = pgKeys;
    // With true the tab is hidden. Since it is the current one, the shell first goes to the
    // previous page and pumps messages, then hides the tab and stores the digits. The keys tab
    // stays visible but has no digit, hence "000000".
    ToggleViewTab(pgDoors, true);
    EXPECT_EQ(m_log, (std::vector<std::string>{"show 5!", "pump"}));
    EXPECT_FALSE(m_visible[pgDoors]);
    EXPECT_EQ(m_db.getIniValue(user, "ViewTab"), "000000");

    m_log.clear();
    // With false the tab is shown and made current through a forced page switch; the stored digits
    // keep their earlier value.
    ToggleViewTab(pgDoors, false);
    EXPECT_EQ(m_log, (std::vector<std::string>{"show 2!"}));
    EXPECT_TRUE(m_visible[pgDoors]);
    EXPECT_EQ(m_db.getIniValue(user, "ViewTab"), "000000");
}

TEST_F(ShellPages, HandOversReachTheirViewsThroughThePageFrames)
{
    // No view was created beforehand: the shell has createPageFrame build the history page and
    // then passes the filter on to it.
    ShowHistoryOf(3, 42, "Haus A");
    EXPECT_EQ(m_log, (std::vector<std::string>{"history 3 42 Haus A"}));
    EXPECT_EQ(m_current, pgLogin); // the history page is not switched to

    EXPECT_FALSE(StartTransferAction(3, nullptr));
    TOwnerInfo holding = holdingOf(77, 12, "{g}");
    holding.cabinetId = 30;
    holding.documentNumber = "Q-7";
    holding.copyId = "K1";
    holding.remark = "eilig";
    struct Case {
        int kind;
        std::string quantity;
        std::string expected;
    };
    // Only kind 3 passes the holding's cabinet on; kind 5 sends 0 instead of 30. The quantity is
    // kept as text in the holding, and text that is no number, such as "zwei", arrives as 0.
    const Case cases[] = {
        {3, "2", "transfer 3 12 30 2024-03-05 Q-7 K1 2 eilig {g}"}, // a return goes back to its cabinet
        {5, "2", "transfer 5 12 0 2024-03-05 Q-7 K1 2 eilig {g}"},
        {3, "zwei", "transfer 3 12 30 2024-03-05 Q-7 K1 0 eilig {g}"},
    };
    for (const Case& c : cases) {
        m_log.clear();
        holding.quantity = c.quantity;
        EXPECT_TRUE(StartTransferAction(c.kind, &holding));
        EXPECT_EQ(m_log, (std::vector<std::string>{c.expected})) << c.kind << " " << c.quantity;
    }

    m_log.clear();
    // Without a holding the answer is 0 and no view is called. With a GUID, the GUID alone
    // decides: found gives 1, not found gives 0, with no second search by the other fields. Only
    // an empty GUID leads to the search by key, holder, date and document, whose result is passed
    // on unchanged, here 2.
    EXPECT_EQ(ShowKeyHoldingOfLine(nullptr, 1), 0);
    holding.guid = "{known}";
    EXPECT_EQ(ShowKeyHoldingOfLine(&holding, 1), 1);
    holding.guid = "{gone}";
    EXPECT_EQ(ShowKeyHoldingOfLine(&holding, 1), 0);
    holding.guid.clear();
    EXPECT_EQ(ShowKeyHoldingOfLine(&holding, 1), 2);
    EXPECT_EQ(ShowKeyHolding(5, 6, "2024-01-02", "D", 0), 2);
    EXPECT_EQ(m_log, (std::vector<std::string>{"guid 77 {known} 1", "guid 77 {gone} 1",
                                               "holding 77 12 2024-03-05 Q-7 1", "holding 5 6 2024-01-02 D 0"}));
}

TEST_F(ShellPages, RememberedItemIsTheFocusedHoldingElseTheCurrentRecord)
{
    struct Case {
        const char* what;
        int page;
        bool gridFocused;
        TOwnerInfo* holding;
        std::vector<std::string> log;
    };
    TOwnerInfo held = holdingOf(77, 12, "{g}");
    TOwnerInfo refused = holdingOf(77, 12, ""); // the basket takes only holdings with a GUID here
    // Focus decides, not the selection: the fifth case has a selected holding but takes record 40,
    // because the grid is not focused. A focused grid never falls back to the record; without a
    // row, or when the basket refuses, it only beeps. The help page beeps although its view
    // reports record 40.
    const Case cases[] = {
        {"keys grid", pgKeys, true, &held, {"basket holding {g}", "basket shown"}},
        {"holders grid", pgPersons, true, &held, {"basket holding {g}", "basket shown"}},
        {"no row selected", pgKeys, true, nullptr, {"beep"}},
        {"basket refuses", pgPersons, true, &refused, {"basket holding ", "beep"}},
        {"record of the page", pgPersons, false, &held, {"basket item 40"}},
        {"page without records", pgHelp, false, nullptr, {"beep"}},
    };
    for (const Case& c : cases) {
        // Cases on the same page share one view, so every field is set anew each round.
        FakePageView* view = make(c.page);
        view->m_gridFocused = c.gridFocused;
        view->m_holding = c.holding;
        view->m_current = 40;
        m_current = c.page;
        m_log.clear();
        RememberCurrentItem();
        EXPECT_EQ(m_log, c.log) << c.what;
    }
}

TEST_F(ShellPages, PickModesEndOnceAndTermsRelabelTheViews)
{
    make(pgPersons);
    make(pgUsers);
    viewState().setPersonPickMode(true);
    shellSession().UserPickMode = true;
    // The second call finds the mode already off and does not reach the view again, so the log
    // holds one entry for the persons page.
    EndPersonPickMode();
    EndPersonPickMode();
    EndUserPickMode();
    EXPECT_FALSE(viewState().PersonPickMode());
    EXPECT_FALSE(shellSession().UserPickMode);
    EXPECT_EQ(m_log, (std::vector<std::string>{"pick end 7", "pick end 11"}));

    // The terms are global, so they are saved here and put back at the end. The checks between are
    // all EXPECT, which carries on after a failure, so the restoring lines are still reached.
    const TLngStrRec savedPerson = PersonTerm;
    const TLngStrRec savedDepartment = DepartmentTerm;
    const std::string savedSetting = PersonsTermSetting;
    DepartmentTerm = {"Abteilung", lngGerman};
    make(pgHistory);
    m_log.clear();
    // The tab caption changes first, then the history and persons views take over the new terms.
    // The users page has a view too but is not told.
    SetPersonsTerms("Mitarbeiter", "");
    EXPECT_EQ(PersonsTermSetting, "Mitarbeiter");
    EXPECT_EQ(PersonTerm.Text, "Mitarbeiter");
    EXPECT_EQ(DepartmentTerm.Text, "Abteilung"); // an empty term leaves its word unchanged
    EXPECT_EQ(m_log, (std::vector<std::string>{"caption 7 Mitarbeiter", "terms 10", "terms 7"}));
    PersonTerm = savedPerson;
    DepartmentTerm = savedDepartment;
    PersonsTermSetting = savedSetting;
}

TEST_F(ShellPages, CurrentItemsAreShownAgainUnlessTheirPageEdits)
{
    FakePageView* persons = make(pgPersons);
    FakePageView* cylinders = make(pgCylinders);
    FakePageView* keys = make(pgKeys);
    cylinders->m_editing = true;
    // For the keys page the record to show comes from the view state, not from the view's own
    // current id.
    viewState().setCurrentKeyId(9);
    RedisplayCurrentItems();
    EXPECT_EQ(persons->m_shown, 1);
    // The editing page is left out altogether rather than asked and refused.
    EXPECT_EQ(cylinders->m_shown, 0);
    EXPECT_EQ(keys->m_current, 9);
    // The fake keys view is not editing itself and would accept record 10, so its staying at 9
    // shows that the shell checks the edit mode kept in the view state.
    viewState().setKeyEditMode(kKeyEditing);
    viewState().setCurrentKeyId(10);
    RedisplayCurrentItems();
    EXPECT_EQ(keys->m_current, 9);

    m_current = pgCylinders;
    EXPECT_EQ(CurrentMotherFrame(), cylinders);
    // The keys page has a view as well, but it does not count as a mother frame, so the answer is
    // null.
    m_current = pgKeys;
    EXPECT_EQ(CurrentMotherFrame(), nullptr);
}

} // namespace
