#include "shell/ShellPages.h"

#include "foundation/MsgDlgUnit.h"
#include "shell/UnitCV100Win.h"
#include "store/MiniDBUnit.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace {

// A page that records what the shell asked of it. Like the real views it refuses to show a record while editing.
class FakeView : public IPageView
{
public:
    FakeView(int page, std::vector<std::string>& log) : m_page(page), m_log(log) {}
    bool editing() const override { return m_editing; }
    std::int32_t currentId() const override { return m_current; }
    void refresh() override { m_log.push_back("refresh " + std::to_string(m_page)); }
    void cancelInput() override
    {
        m_log.push_back("cancel " + std::to_string(m_page));
        m_editing = false;
    }
    void clear() override { m_log.push_back("clear " + std::to_string(m_page)); }
    bool showItem(std::int32_t id) override
    {
        if (!m_editing)
            m_current = id;
        return m_current == id;
    }
    int fillGrid() override
    {
        m_log.push_back("deadlines");
        return 0;
    }

    bool m_editing = false;
    std::int32_t m_current = 0;

private:
    int m_page;
    std::vector<std::string>& m_log;
};

class ShellPages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_db.openDB(m_dir.path().string(), "Daten", "Clavora"));
        TPageCallbacks& c = pageCallbacks();
        c = {};
        c.database = [this] { return &m_db; };
        c.createPageFrame = [this](int page) { make(page); };
        c.showPage = [this](int page, bool force) {
            m_log.push_back("show " + std::to_string(page) + (force ? "!" : ""));
            m_current = page;
            m_visible[page] = true;
        };
        c.currentPage = [this] { return m_current; };
        c.tabVisible = [this](int page) { return m_visible[page]; };
        c.setTabVisible = [this](int page, bool visible) { m_visible[page] = visible; };
        c.pumpMessages = [this] { m_log.push_back("pump"); };
        c.busyCursor = [this](bool busy) { m_log.push_back(busy ? "wait" : "done"); };
        c.refreshFilters = [this] { m_log.push_back("filters"); };
        KeyEditing = UserEditing = false;
        CurrentKeyId = CurrentUserId = 0;
        ViewTabDigits.clear();
        PreviousPage = -1;
        RememberedReloadCount = -1;
    }
    void TearDown() override
    {
        for (int page = 0; page < kPageCount; ++page)
            SetPageFrame(page, nullptr);
        pageCallbacks() = {};
        m_db.closeDB();
    }
    FakeView* make(int page)
    {
        if (!m_views[page]) {
            m_views[page] = std::make_unique<FakeView>(page, m_log);
            SetPageFrame(page, m_views[page].get());
        }
        return m_views[page].get();
    }

    testsupport::TempDir m_dir;
    TMiniDB m_db;
    std::map<int, std::unique_ptr<FakeView>> m_views;
    std::map<int, bool> m_visible;
    std::vector<std::string> m_log;
    int m_current = pgLogin;
    TScriptedDialogHost m_host;
    TScopedDialogHost m_scope{&m_host};
};

TEST(ShellPageTables, KindsAndPagesMapBothWays)
{
    const std::pair<std::uint8_t, int> kinds[] = {{1, pgUsers},   {2, pgBuildings}, {3, pgDoors},
                                                  {4, pgKeys},    {5, pgPersons},   {6, pgCylinders},
                                                  {7, pgGroups},  {8, pgCabinets}};
    for (const auto& [kind, page] : kinds) {
        EXPECT_EQ(PageOfItemClass(kind), page) << int(kind);
        EXPECT_EQ(ItemKindOfPage(page), kind) << page;
    }
    EXPECT_EQ(PageOfItemClass(14), pgKeys);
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

    make(pgDoors)->m_editing = true;
    make(pgKeys);
    m_current = pgKeys;
    EXPECT_TRUE(ActiveInputPending());
    EXPECT_EQ(m_current, pgDoors);
    ASSERT_EQ(m_host.requests().size(), 1u);
    EXPECT_EQ(m_host.last().kind, TMsgDlgType::Warning);
    EXPECT_EQ(m_host.last().text, ShellText(4));

    make(pgGroups)->m_editing = true; // last found in the test order when the current page is not editing
    m_current = pgKeys;
    EXPECT_EQ(PageWithActiveInput(), pgGroups);
    KeyEditing = true; // the keys page keeps its edit state here
    EXPECT_EQ(PageWithActiveInput(), pgKeys);

    KeyEditing = false;
    CancelActiveInputs(pgGroups);
    EXPECT_EQ(PageWithActiveInput(), pgDoors);
    CancelActiveInputs(kAllPages);
    EXPECT_EQ(PageWithActiveInput(), -1);
}

TEST_F(ShellPages, RefreshRunsOverExistingViewsInOrder)
{
    RefreshAllViews(true); // no views yet: only the bracket and the filters
    EXPECT_EQ(m_log, (std::vector<std::string>{"wait", "filters", "done"}));
    EXPECT_EQ(RememberedReloadCount, m_db.reloadCounter());

    for (int page : {pgUsers, pgPersons, pgDoors, pgKeys, pgBuildings, pgLimits})
        make(page);
    m_log.clear();
    RefreshAllViews(false);
    EXPECT_EQ(m_log, (std::vector<std::string>{"wait", "refresh 5", "refresh 1", "refresh 2", "pump", "refresh 7",
                                               "pump", "refresh 11", "filters", "done"}));
    m_log.clear();
    RefreshIfReloaded(); // nothing was reloaded
    EXPECT_TRUE(m_log.empty());
    m_db.closeDB();
    RefreshAllViews(true);
    EXPECT_TRUE(m_log.empty());
}

TEST_F(ShellPages, ItemsOfAListAreShownAndOnlyTheLastSwitchesThePage)
{
    const std::int32_t building = m_db.newNamedRecord(2, "Haus A", "");
    const std::int32_t door = m_db.newNamedRecord(3, "T\xC3\xBCr 1", "");
    ShowItemsOfList(std::to_string(building) + ";x;" + std::to_string(door));
    EXPECT_EQ(make(pgBuildings)->m_current, building);
    EXPECT_EQ(make(pgDoors)->m_current, door);
    EXPECT_EQ(m_log, (std::vector<std::string>{"show 2!"}));
    EXPECT_EQ(CurrentPageItemId(), door);

    const std::int32_t other = m_db.newNamedRecord(2, "Haus B", "");
    make(pgBuildings)->m_editing = true;
    EXPECT_FALSE(ShowItemInItsPage(other, false)); // the edit stays untouched
    EXPECT_EQ(make(pgBuildings)->m_current, building);
    EXPECT_FALSE(ShowItemInItsPage(0, true));
    EXPECT_FALSE(ShowItemInItsPage(999, true));
}

TEST_F(ShellPages, OptionalTabDigits)
{
    EXPECT_EQ(ViewTabFlag(pgLimits, 1), 1);
    EXPECT_EQ(ViewTabDigits, "001");
    EXPECT_EQ(ViewTabFlag(pgKeys, 1), -1);
    EXPECT_EQ(ViewTabFlag(pgCabinets, -1), 0);
    EXPECT_EQ(ViewTabDigits, "001000");

    ViewTabDigits.clear();
    for (int page : {pgBuildings, pgDoors, pgLimits, pgHistory, pgCylinders, pgCabinets, pgKeys})
        m_visible[page] = true;
    ApplyViewTabs(); // missing digits read as "0": every optional tab hidden
    for (int page : {pgBuildings, pgDoors, pgLimits, pgHistory, pgCylinders, pgCabinets})
        EXPECT_FALSE(m_visible[page]) << page;
    EXPECT_TRUE(m_visible[pgKeys]);

    m_visible[pgDoors] = m_visible[pgCylinders] = true;
    EXPECT_EQ(CollectViewTabs(), "010010");
    EXPECT_EQ(ViewTabDigits, "010010");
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
    EXPECT_EQ(ViewSortText(natural, mode), "4=01\t11=12\tFF=10\t");
}

} // namespace
