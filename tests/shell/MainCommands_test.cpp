/*
 * Drives the handlers of the main menu and the keyboard and checks which service, page or window
 * action each one triggers, and when it refuses. The fixture places fakes behind the interfaces
 * the commands use: the window host and the services write their calls into lists, the pages keep
 * simple state, and message boxes are answered from a script. Tests set rights, session and modes,
 * call a handler and compare the lists. Because session, callbacks and mode flags are
 * process-wide, SetUp fills them and TearDown clears them again. The deadline autostart is tested
 * as well, down to the desktop entry written to disk.
 */
#include "shell/MainCommands.h"

#include "foundation/MandantUnit.h"
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmParams.h"
#include "foundation/PgmSet.h"
#include "foundation/ProgramModes.h"
#include "shell/DeadlineAutostart.h"
#include "shell/FeatureServices.h"
#include "shell/Install.h"
#include "shell/PagePrints.h"
#include "shell/ShellPages.h"
#include "shell/UnitCV100Win.h"
#include "store/ListSorting.h"
#include "store/CoreModelTestSupport.h"
#include "store/MiniDBUnit.h"
#include "support/TestSupport.h"
#include "tables/ViewState.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

namespace
{

// A page reduced to its state: tests set the public fields directly and read from them what a
// command did to the page.
class FakeView : public IPageView
{
public:
    bool editing() const override { return m_editing; }
    std::int32_t currentId() const override { return m_current; }
    // Also ends the editing state, so a second Escape finds no input to cancel and takes the other
    // path.
    void cancelInput() override
    {
        m_cancelled = true;
        m_editing = false;
    }
    bool showItem(std::int32_t id) override
    {
        m_current = id;
        return true;
    }
    bool m_editing = false;
    bool m_cancelled = false;
    std::int32_t m_current = 0;
};

// Records the window actions in one list, so that their order can be compared too. The questions
// asked of the host are answered from the flags below and leave no trace in the list.
class FakeHost : public IMainCommandHost
{
public:
    void hideMainWindow() override { calls.push_back("hide"); }
    void showMainWindow() override { calls.push_back("show"); }
    void closeMainWindow() override { calls.push_back("close"); }
    // Really ends the session's login, as the commands look at LoggedIn. A test that goes on with
    // a logged-in user must set it again.
    void logout(bool force) override
    {
        calls.push_back(force ? "logout force" : "logout");
        shellSession().LoggedIn = false;
    }
    bool clientListShown() const override { return clientList; }
    bool clientRegisterHasEntries() const override { return registerEntries; }
    void detachMainMenu() override { calls.push_back("detach"); }
    void attachMainMenu() override { calls.push_back("attach"); }
    void beep() override { calls.push_back("beep"); }
    bool windowFrameModal() const override { return modal; }
    bool backdropVisible() const override { return backdrop; }

    std::vector<std::string> calls;
    // By default the client list is shown and the register is empty, a state in which nothing
    // leads back to a client choice.
    bool clientList = true;
    bool registerEntries = false;
    bool modal = false;
    bool backdrop = false;
};

// The services the commands call, as one fake that records each call as "Name page/kind/key/flag" and answers
// with `ok` (true: done, the page takes the key, a record was picked).
class FakeServices : public IImportViews, public IAdminViews, public IShellWindows, public IMasterDataPages
{
public:
    std::vector<std::string> calls;
    bool ok = true;

    // Arguments that are not given appear as 0, so note("ExecuteImportForm", 5, 4) becomes
    // "ExecuteImportForm 5/4/0/0". The expected texts in the tests rely on this form.
    void note(const char* name, int page = 0, int kind = 0, int key = 0, bool flag = false)
    {
        calls.push_back(std::string(name) + " " + std::to_string(page) + "/" + std::to_string(kind) + "/" +
                        std::to_string(key) + "/" + (flag ? "1" : "0"));
    }
    std::int32_t record() const { return ok ? 1 : 0; }

    void ImportLockingPlanSheet() override { note("ImportLockingPlanSheet"); }
    void ImportKwdFile() override { note("ImportKwdFile"); }
    void ImportXmlFile() override { note("ImportXmlFile"); }
    void ExecuteImportForm(int page, int kind) override { note("ExecuteImportForm", page, kind); }
    void ImportInventorySheet() override { note("ImportInventorySheet"); }
    void RunImportJournalDialog() override { note("RunImportJournalDialog"); }
    // Reports success whatever ok says, unlike the services that answer with it.
    bool RunAutoImport() override
    {
        note("RunAutoImport");
        return true;
    }

    void ChooseDataFolder() override { note("ChooseDataFolder"); }
    void ShowDBExport() override { note("ShowDBExport"); }
    void ExportInventorySheet() override { note("ExportInventorySheet"); }
    void ShowRelationsForm() override { note("ShowRelationsForm"); }
    void ShowKeySystemsForm() override { note("ShowKeySystemsForm"); }
    void ShowSettingsFrame(int settingsPage) override { note("ShowSettingsFrame", settingsPage); }
    std::int32_t ShowPlanForm() override
    {
        note("ShowPlanForm");
        return 0;
    }
    void ShowDemoDataForm() override { note("ShowDemoDataForm"); }
    bool ShowRenameForm() override
    {
        note("ShowRenameForm");
        return ok;
    }
    void ShowSpecialFunctions() override { note("ShowSpecialFunctions"); }
    void ShowChangeLogAll() override { note("ShowChangeLogAll"); }
    TRecordJump ShowKeysAndHolders() override
    {
        note("ShowKeysAndHolders");
        return {};
    }
    void ShowOnlyThisHouse(std::int32_t, bool alwaysAsk) override { note("ShowOnlyThisHouse", 0, 0, 0, alwaysAsk); }
    void OnlyThisHouseDefaults() override { note("OnlyThisHouseDefaults"); }

    bool StartSandbox() override
    {
        note("StartSandbox");
        return ok;
    }
    bool ShowInstallForm() override
    {
        note("ShowInstallForm");
        return ok;
    }
    void ShowContactForm() override { note("ShowContactForm"); }
    // The key is recorded as its character code, because note() takes numbers only.
    bool HandleShortcutKey(int page, char key) override
    {
        note("HandleShortcutKey", page, 0, key);
        return ok;
    }
    void StartDemoTour() override { note("StartDemoTour"); }
    void EndDemoTour() override { note("EndDemoTour"); }

    // A mere question, so it is answered from ok but not recorded; a list of calls stays empty
    // when a command only asks.
    bool KeysCanDuplicate() const override { return ok; }
    void NewKeyRing() override { note("NewKeyRing"); }
    void SetNameDisplay(int page) override { note("SetNameDisplay", page); }
    bool DoorsPageKey(int key, bool keyDown) override
    {
        note("DoorsPageKey", 0, 0, key, keyDown);
        return ok;
    }
    TRecordJump ShowFindForm() override
    {
        note("ShowFindForm");
        return {};
    }
    void ShowKeyHolding(std::int32_t, std::int32_t) override { note("ShowKeyHolding"); }
    void LinkToExtraDB() override { note("LinkToExtraDB"); }
    bool AddLinkedFile(int kind, std::int32_t) override
    {
        note("AddLinkedFile", 0, kind);
        return ok;
    }
    void UpdateLinkedFilesLine(int kind, std::int32_t) override { note("UpdateLinkedFilesLine", 0, kind); }
};

// A logged-in user with every right over an open test database, the pages as fake views, and services that record
// their calls.
class MainCommands : public ::testing::Test
{
protected:
    // Starts from a clean session and empty callback tables, so that nothing set by an earlier
    // test is still in effect, then fills in just what the commands need.
    void SetUp() override
    {
        resetSession();
        ASSERT_TRUE(m_db.openDB(m_dir.path().string(), "Daten", "Clavora"));
        TShellContext& s = shellContext();
        s = {};
        s.database = [this] { return &m_db; };
        // Returns the number of the text instead of the text, so a test can expect "core 75"
        // without depending on a language.
        s.coreText = [](int n) { return "core " + std::to_string(n); };
        s.showPage = [this](int page, bool force) { showPage(page, force); };
        TPageCallbacks& c = pageCallbacks();
        c = {};
        c.database = [this] { return &m_db; };
        c.currentPage = [this] { return m_page; };
        c.showPage = [this](int page, bool force) { showPage(page, force); };
        // Goes into the host's list, although it is a page callback, so that its place among the
        // window actions can be seen.
        c.showMainContent = [this](bool on) { m_host.calls.push_back(on ? "content on" : "content off"); };
        c.tabVisible = [this](int page) { return m_tabs[static_cast<std::size_t>(page)]; };
        c.setTabVisible = [this](int page, bool on) { m_tabs[static_cast<std::size_t>(page)] = on; };
        m_tabs.fill(true);
        // The views belong to the fixture and the page table receives only plain pointers, which
        // TearDown must take out again before the views are destroyed.
        for (int page = 0; page < kPageCount; ++page) {
            m_views[static_cast<std::size_t>(page)] = std::make_unique<FakeView>();
            SetPageFrame(page, m_views[static_cast<std::size_t>(page)].get());
        }
        m_auth.SetAllLevels(UaYesAll);
        // The rights are reached through a global pointer. It points into the fixture during the
        // test, so the previous value is kept for TearDown.
        m_savedAuth = gUserAuth;
        gUserAuth = &m_auth;
        shellSession().LoggedIn = true;
        SandboxMode = false;
        TimeTravelActive = false;
        // The print functions capture the fixture and record the page and whether a list export
        // was asked for: printing the doors gives "PrintPage 2/0/0/0", exporting them "PrintPage
        // 2/0/0/1".
        for (int page = 0; page < kPageCount; ++page)
            registerPagePrint(page, [this, page](bool exportList) {
                m_services.note("PrintPage", page, 0, 0, exportList);
                return true;
            });
    }
    // Removes whatever refers to the fixture, namely print functions, page frames, callbacks and
    // rights, before its members are destroyed. A callback left behind would reach into a dead
    // object in the next test.
    void TearDown() override
    {
        for (int page = 0; page < kPageCount; ++page)
            registerPagePrint(page, nullptr);
        for (int page = 0; page < kPageCount; ++page)
            SetPageFrame(page, nullptr);
        pageCallbacks() = {};
        shellContext() = {};
        gUserAuth = m_savedAuth;
        resetSession();
        SandboxMode = TimeTravelActive = false;
        m_db.closeDB();
    }
    void showPage(int page, bool force)
    {
        m_host.calls.push_back("page " + std::to_string(page) + (force ? " forced" : ""));
        if (force) // like the main window: a forced page shows its tab
            m_tabs[static_cast<std::size_t>(page)] = true;
        m_page = page;
    }
    FakeView& view(int page) { return *m_views[static_cast<std::size_t>(page)]; }
    // Collects the texts of the message boxes shown so far in their order. The list is built anew
    // with each call, so a result kept earlier does not grow.
    std::vector<std::string> boxTexts() const
    {
        std::vector<std::string> texts;
        for (const TDialogRequest& r : m_dialogs.requests())
            texts.push_back(r.text);
        return texts;
    }
    // Compares only the beginning, so an expected text may leave out arguments that do not matter.
    bool entryCalled(std::string_view prefix) const
    {
        for (const std::string& e : m_entries)
            if (e.rfind(prefix, 0) == 0)
                return true;
        return false;
    }

    // The order of the members matters. The database is declared after its folder and so is
    // destroyed before it; m_commands receives m_host, and the references and scopes further down
    // bind to m_services, so those must come first.
    testsupport::TempDir m_dir;
    TMiniDB m_db;
    FakeHost m_host;
    TMainCommands m_commands{m_host};
    TUserAuth m_auth;
    TUserAuth* m_savedAuth = nullptr;
    int m_page = pgBuildings;
    std::array<bool, kPageCount> m_tabs{};
    std::array<std::unique_ptr<FakeView>, kPageCount> m_views;
    FakeServices m_services;
    // Short names for the two parts of the fake services that tests use most: the list of calls
    // and the answer. Changing m_answer changes what the services reply.
    std::vector<std::string>& m_entries = m_services.calls;
    bool& m_answer = m_services.ok;
    TScopedService<IImportViews> m_import{&m_services};
    TScopedService<IAdminViews> m_admin{&m_services};
    TScopedService<IShellWindows> m_shell{&m_services};
    TScopedService<IMasterDataPages> m_pages{&m_services};
    TScriptedDialogHost m_dialogs;
    TScopedDialogHost m_scope{&m_dialogs};
};

using Handler = void (TMainCommands::*)();

// One menu command with the service call that proves it ran and the rights it asks for.
struct GuardedCase {
    const char* name;
    Handler handler;
    const char* entry;                  // the service call the command makes when allowed
    std::vector<TUserAuthIndex> rights; // each of them alone refuses
    bool needsLogin;
};

// The two numbers behind ExecuteImportForm are the page and the record kind, so keys are 5/4 and
// persons 7/5. "ShowSettingsFrame 0/" ends with the slash so that the comparison covers the whole
// page number. MassRename has no right of its own and is tested only for the login.
const GuardedCase kGuarded[] = {
    {"ImportPlan",
     &TMainCommands::ImportPlan1Click,
     "ImportLockingPlanSheet",
     {UserCanEditSystems, UserCanEditKeys},
     true},
    {"ImportKeys", &TMainCommands::ImportKeys1Click, "ExecuteImportForm 5/4", {UserCanEditKeys}, true},
    {"ImportPersons", &TMainCommands::ImportPersons1Click, "ExecuteImportForm 7/5", {UserCanEditPersons}, true},
    {"ImportDoors", &TMainCommands::ImportDoors1Click, "ExecuteImportForm 2/3", {UserCanEditDoors}, true},
    {"ImportTransfer",
     &TMainCommands::ImportTransfer1Click,
     "ExecuteImportForm 7/15",
     {UserCanEditPersons, UserCanEditKeys},
     true},
    {"ImportNew", &TMainCommands::ImportNew1Click, "ExecuteImportForm 0/0", {UserCanEditSystems}, true},
    {"DBExport", &TMainCommands::DBExport1Click, "ShowDBExport", {UserCanPrint}, true},
    {"ExportDoors", &TMainCommands::ExportDoors1Click, "PrintPage 2/0/0/1", {UserCanPrint}, true},
    {"ExportKeys", &TMainCommands::ExportKeys1Click, "PrintPage 5/0/0/1", {UserCanPrint}, true},
    {"RandomData",
     &TMainCommands::RandomData1Click,
     "ShowDemoDataForm",
     {UserCanEditSystems, UserCanEditPersons, UserCanEditKeys, UserCanEditDoors},
     true},
    {"ChangeLog", &TMainCommands::ChangeLog1Click, "ShowChangeLogAll", {UserCanPrint}, true},
    {"Settings", &TMainCommands::Settings1Click, "ShowSettingsFrame 0/", {UserCanTextSettings}, true},
    {"PrintTemplates",
     &TMainCommands::SettingsPrintTemplates1Click,
     "ShowSettingsFrame 1/",
     {UserCanTextSettings},
     true},
    {"MassRename", &TMainCommands::MassRename1Click, "ShowRenameForm", {}, true},
    {"KeysAndHolders", &TMainCommands::ExportKeysAndHoldersExcelClick, "ShowKeysAndHolders", {UserCanPrint}, true},
};

TEST_F(MainCommands, EachCommandRunsOnlyPastItsGuards)
{
    for (const GuardedCase& c : kGuarded) {
        SCOPED_TRACE(c.name);
        // The first run, with full rights and a login, shows that the command works at all.
        // Without it the empty lists below would prove nothing.
        m_entries.clear();
        (m_commands.*c.handler)();
        EXPECT_TRUE(entryCalled(c.entry)) << (m_entries.empty() ? "nothing" : m_entries.front());

        // Takes away one right at a time and gives it back before the next, so a command that
        // needs four rights must refuse for each of them and not only when all four are missing.
        for (TUserAuthIndex right : c.rights) {
            m_auth.Levels[static_cast<std::size_t>(right)] = UaNo;
            m_entries.clear();
            (m_commands.*c.handler)();
            EXPECT_TRUE(m_entries.empty()) << "right " << right;
            m_auth.Levels[static_cast<std::size_t>(right)] = UaYesAll;
        }

        shellSession().LoggedIn = false;
        m_entries.clear();
        (m_commands.*c.handler)();
        EXPECT_TRUE(m_entries.empty()) << "without login";
        shellSession().LoggedIn = true;
    }
}

// A command that arrives while another command lets messages run does nothing.
Handler gInsidePump = nullptr;
// The message pump is a plain function without captured state, so the commands and the handler to
// call reach it through these globals.
TMainCommands* gPumpCommands = nullptr;

TEST_F(MainCommands, CommandsInsideAMessagePumpDoNothing)
{
    // A mix of commands with and without a service behind them, so that the guard is seen to cover
    // window actions and message boxes too.
    const Handler handlers[] = {&TMainCommands::SelDBFile1Click,     &TMainCommands::Settings1Click,
                                &TMainCommands::InstallPgmMenuClick, &TMainCommands::Logout1Click,
                                &TMainCommands::FileClosePgmClick,   &TMainCommands::DemoTourStart1Click,
                                &TMainCommands::ImportPlan1Click,    &TMainCommands::Kontakt1Click};
    const TMessagePumpFn saved = messagePump();
    gPumpCommands = &m_commands;
    // Stands for a click that arrives while another command lets messages run: the pump itself
    // calls the handler.
    setMessagePump([] { (gPumpCommands->*gInsidePump)(); });
    for (Handler handler : handlers) {
        gInsidePump = handler;
        // Runs the pump in the counted way, which is how the commands can tell that they are being
        // called from inside it.
        ProcessMessagesCounted();
    }
    setMessagePump(saved);
    EXPECT_TRUE(m_entries.empty());
    // Not even a beep or a message is allowed: a second command must leave no sign while the first
    // is still at work.
    EXPECT_TRUE(m_host.calls.empty());
    EXPECT_TRUE(boxTexts().empty());
}

TEST_F(MainCommands, ActiveInputOrEditingPageStopsImports)
{
    view(pgDoors).m_editing = true;
    m_commands.ImportPlan1Click();  // any active input stops it
    m_commands.ImportDoors1Click(); // the doors page itself is editing: its message
    // For the keys page the editing state comes from the view state, not from the flag of the fake
    // view.
    viewState().setKeyEditMode(kKeyEditing);
    m_commands.ImportTransfer1Click(); // keys page editing: shown, with the message
    EXPECT_TRUE(m_entries.empty());
    EXPECT_EQ(m_host.calls.back(), "page 5");
    // One message for each of the three refused imports, so none of them failed silently.
    EXPECT_EQ(boxTexts().size(), 3u);
}

TEST_F(MainCommands, MissingServiceSaysNotAvailable)
{
    // An inner scope with a null service hides the fake registered by the fixture until the end of
    // this test.
    const TScopedService<IAdminViews> none(nullptr);
    m_commands.DBExport1Click();
    ASSERT_FALSE(boxTexts().empty());
    EXPECT_EQ(boxTexts().back(), notAvailableText());
    // The window comes back even so.
    EXPECT_EQ(m_host.calls.back(), "content on");
}

TEST_F(MainCommands, SpecialModesRefuseWritingCommands)
{
    // sandbox chooses between the two modes: true stands for the sandbox, false for time travel.
    struct Case {
        const char* name;
        Handler handler;
        bool sandbox;
    };
    // The sandbox command in sandbox mode is left out on purpose of the list, since there it ends
    // the sandbox and is not refused.
    const Case cases[] = {
        {"data folder in time travel", &TMainCommands::SelDBFile1Click, false},
        {"data folder in sandbox", &TMainCommands::SelDBFile1Click, true},
        {"sandbox in time travel", &TMainCommands::Sandbox1Click, false},
        {"install in time travel", &TMainCommands::InstallPgmMenuClick, false},
        {"install in sandbox", &TMainCommands::InstallPgmMenuClick, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Exactly one of the two modes is on in a round, so the refusal can be put down to that
        // mode.
        SandboxMode = c.sandbox;
        TimeTravelActive = !c.sandbox;
        const std::size_t before = boxTexts().size();
        (m_commands.*c.handler)();
        // Counts from the number before the call, because the boxes of the earlier rounds stay in
        // the list.
        ASSERT_EQ(boxTexts().size(), before + 1);
        EXPECT_EQ(boxTexts().back(), "core 75");
    }
    EXPECT_TRUE(m_entries.empty());
    EXPECT_TRUE(m_host.calls.empty());
}

TEST_F(MainCommands, SandboxStartsEndsOrReportsFailure)
{
    // The answer has to be in the script before the command runs, as the question is asked and
    // answered within the call.
    m_dialogs.answer(mrYes);
    m_commands.Sandbox1Click();
    EXPECT_TRUE(entryCalled("StartSandbox"));
    // A started sandbox takes effect through a new login, so the user is logged out, but without
    // force.
    EXPECT_EQ(m_host.calls, std::vector<std::string>{"logout"});

    // The fake logout has ended the session's login, so it is restored before the next start.
    shellSession().LoggedIn = true;
    m_host.calls.clear();
    // Makes StartSandbox report failure. The user must then stay logged in and be told so with
    // text 35.
    m_answer = false;
    m_dialogs.answer(mrYes);
    m_commands.Sandbox1Click();
    EXPECT_TRUE(m_host.calls.empty());
    EXPECT_EQ(boxTexts().back(), MainFormText(35));

    // In sandbox mode the same command leads out again: it asks with text 32, logs out, and calls
    // no service.
    SandboxMode = true;
    m_entries.clear();
    m_dialogs.answer(mrYes);
    m_commands.Sandbox1Click();
    EXPECT_EQ(m_dialogs.last().text, MainFormText(32));
    EXPECT_EQ(m_host.calls, std::vector<std::string>{"logout"});
    EXPECT_TRUE(m_entries.empty());
}

TEST_F(MainCommands, LogoutReturnsToClientsOrCloses)
{
    // registerEntries and clientList matter only without a login. A logged-in user is logged out
    // whatever they say.
    struct Case {
        bool loggedIn;
        bool registerEntries;
        bool clientList;
        const char* expected;
    };
    const Case cases[] = {
        {true, false, true, "logout"},
        {false, true, false, "logout"}, // a client is open: back to the client choice
        {false, true, true, "close"},   // the client list is shown
        {false, false, false, "close"},
    };
    for (const Case& c : cases) {
        // Set in each round, since the fake logout of the round before may have cleared it.
        shellSession().LoggedIn = c.loggedIn;
        m_host.registerEntries = c.registerEntries;
        m_host.clientList = c.clientList;
        m_host.calls.clear();
        m_commands.Logout1Click();
        EXPECT_EQ(m_host.calls, std::vector<std::string>{c.expected})
            << c.loggedIn << c.registerEntries << c.clientList;
    }
}

// Before, File > Exit while history lines waited that no file takes showed "Unsaved work" with an OK only and stayed.
// Now the window's close is asked, which says what is pending and offers to end with the lines in the error log.
TEST_F(MainCommands, ExitLeavesPendingHistoryLinesToTheClose)
{
    // Pretends that history lines are still waiting to be written.
    shellContext().historyBuffered = [] { return true; };
    m_host.calls.clear();
    m_commands.FileClosePgmClick();
    EXPECT_EQ(m_host.calls, std::vector<std::string>{"close"});
    EXPECT_TRUE(boxTexts().empty());
}

TEST_F(MainCommands, PrintAndEditKeysFollowThePage)
{
    // printed holds the whole recorded call, so the page number and the missing export flag are
    // checked along with the name.
    struct Case {
        int page;
        const char* printed; // the page's print, or nullptr for the "no print function" message
        bool duplicates;
    };
    const Case cases[] = {
        {pgBuildings, "PrintPage 1/0/0/0", false}, {pgDoors, "PrintPage 2/0/0/0", true},
        {pgCylinders, "PrintPage 3/0/0/0", true},  {pgGroups, nullptr, false},
        {pgKeys, "PrintPage 5/0/0/0", true},       {pgCabinets, nullptr, false},
        {pgPersons, "PrintPage 7/0/0/0", false},   {pgLimits, "PrintPage 9/0/0/0", false},
        {pgHistory, "PrintPage 10/0/0/0", false},  {pgUsers, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        m_page = c.page;
        m_entries.clear();
        m_host.calls.clear();
        // Counted before printing, so a page without a print function must add exactly one
        // message.
        const std::size_t boxes = boxTexts().size();
        m_commands.Print1Click();
        if (c.printed)
            EXPECT_EQ(m_entries, std::vector<std::string>{c.printed});
        else
            EXPECT_EQ(boxTexts().size(), boxes + 1);

        // Only the service calls are cleared, not the host's: on a page that can duplicate,
        // neither printing nor duplicating may have touched the window.
        m_entries.clear();
        m_commands.Dup1Click();
        EXPECT_EQ(entryCalled("HandleShortcutKey"), c.duplicates);
        EXPECT_EQ(m_host.calls.empty(), c.duplicates); // refused: a beep
    }
    // The keys page decides itself.
    m_page = pgKeys;
    // Now the services answer no, and the keys page, which duplicated in the loop above, must beep
    // instead.
    m_answer = false;
    m_host.calls.clear();
    m_commands.Dup1Click();
    EXPECT_EQ(m_host.calls, std::vector<std::string>{"beep"});
    // A frame that does not take the key beeps as well; pages without frame shortcuts always beep.
    m_page = pgHelp;
    m_host.calls.clear();
    m_commands.New1Click();
    EXPECT_EQ(m_host.calls, std::vector<std::string>{"beep"});
}

TEST_F(MainCommands, SortMenuFollowsTheKindOfThePage)
{
    // Asks for the menu again with each call, so it shows the state after the last click. An
    // unknown name gives a default item.
    auto state = [this](const std::string& name) {
        for (const TMenuItemState& s : m_commands.Sort1Click())
            if (s.name == name)
                return s;
        return TMenuItemState{};
    };
    // The sort settings are global tables indexed by record kind. They are reset here and once
    // more at the end, so that no other test inherits them.
    ResetViewSort();
    m_page = pgDoors;
    // Sorting by lock is not offered for doors, while sorting by position is, under a caption of
    // its own instead of text 22.
    EXPECT_FALSE(state("SortLock1").enabled);
    EXPECT_TRUE(state("SortPos1").enabled);
    EXPECT_TRUE(state("SortName1").checked);
    EXPECT_NE(state("SortPos1").caption, MainFormText(22)); // names the cylinder and the door
    // This page has no kind that could be sorted, so its items are disabled and the current choice
    // is not ticked either.
    m_page = pgTransfer;
    EXPECT_FALSE(state("SortName1").enabled);
    EXPECT_FALSE(state("SortAdjust1").enabled);
    EXPECT_FALSE(state("SortNotAdjust1").checked);

    m_page = pgKeys;
    m_commands.SortLock1Click();
    // Keys are kind 4, and sorting by lock is mode 2. The same item clicked again goes back to
    // mode 0, sorting by name.
    EXPECT_EQ(KindSortMode[4], 2);
    EXPECT_TRUE(state("SortLock1").checked);
    // After a change the page is told to build its names anew; 5 is the keys page.
    EXPECT_TRUE(entryCalled("SetNameDisplay 5"));
    m_commands.SortLock1Click();
    EXPECT_EQ(KindSortMode[4], 0);

    // Unlike the sort order, these are two separate items: one switches natural sorting on for the
    // kind, the other off, and neither toggles.
    m_commands.SortAdjust1Click();
    EXPECT_TRUE(NaturalSortKinds[4]);
    EXPECT_TRUE(state("SortAdjust1").checked);
    m_commands.SortNotAdjust1Click();
    EXPECT_FALSE(NaturalSortKinds[4]);

    m_page = pgDoors;
    // The same toggle for doors, kind 3, where sorting by position is mode 1.
    m_commands.SortPos1Click();
    EXPECT_EQ(KindSortMode[3], 1);
    m_commands.SortPos1Click();
    EXPECT_EQ(KindSortMode[3], 0);
    ResetViewSort();
}

TEST_F(MainCommands, EditMenuShowsPageSpecificItems)
{
    // Searches a menu state taken earlier, so after a change of page or mode the caller must fetch
    // the states again.
    auto find = [](const std::vector<TMenuItemState>& states, const std::string& name) {
        for (const TMenuItemState& s : states)
            if (s.name == name)
                return s;
        return menuItemState("missing", false);
    };
    m_page = pgCylinders;
    // The cylinder page shows the item for defects because of its kind, but enables it only when a
    // record is shown. Visible and enabled are thus decided separately.
    auto states = m_commands.Edit1Click();
    EXPECT_TRUE(find(states, "defectCyl1").visible);
    EXPECT_FALSE(find(states, "defectCyl1").enabled); // no record shown
    EXPECT_FALSE(find(states, "LinkToExtraDB1").visible);
    EXPECT_TRUE(find(states, "N_SpecialRecord").visible);
    EXPECT_FALSE(find(states, "NewBunch1").visible);

    // Any id other than 0 makes the fake page show a record, and this enables the items that work
    // on the current person.
    view(pgPersons).m_current = 12;
    m_page = pgPersons;
    states = m_commands.Edit1Click();
    EXPECT_TRUE(find(states, "LinkToExtraDB1").enabled);
    EXPECT_TRUE(find(states, "AddLinkedFile1").enabled);

    m_page = pgHelp;
    // Time travel shows old data that must not be written to, so renaming and settings are
    // disabled even for a user with full rights.
    TimeTravelActive = true;
    states = m_commands.Edit1Click();
    EXPECT_FALSE(find(states, "N_SpecialRecord").visible);
    EXPECT_FALSE(find(states, "MassRename1").enabled);
    EXPECT_FALSE(find(states, "Settings1").enabled);
    EXPECT_FALSE(find(states, "AddLinkedFile1").enabled);
}

TEST_F(MainCommands, EscapeCancelsTheInputOrGoesBack)
{
    view(pgDoors).m_editing = true;
    m_page = pgDoors;
    // 27 is the code of the Escape key. The return value says that the key was dealt with, so the
    // page does not get it as well.
    EXPECT_TRUE(m_commands.FormKeyPress(27));
    EXPECT_TRUE(view(pgDoors).m_cancelled);

    // The first Escape ended the input through cancelInput(), so this one finds nothing to cancel
    // and goes to the previous page.
    shellSession().PreviousPage = pgKeys;
    EXPECT_TRUE(m_commands.FormKeyPress(27));
    EXPECT_EQ(m_page, pgKeys);

    // Keys are not for the page while a window frame runs or its backdrop is up.
    m_host.backdrop = true;
    // The keys page would now have input to cancel, both in its view and in the view state, so
    // only the backdrop can hold Escape back. The key still counts as dealt with.
    view(pgKeys).m_editing = true;
    viewState().setKeyEditMode(kKeyEditing);
    EXPECT_TRUE(m_commands.FormKeyPress(27));
    EXPECT_FALSE(view(pgKeys).m_cancelled);
}

TEST_F(MainCommands, ViewItemsToggleOptionalTabs)
{
    // Each digit stands for one optional tab. The limits tab owns the third, so switching it off
    // turns "111111" into "110111" and leaves the others alone.
    shellSession().ViewTabDigits = "111111";
    m_commands.ToggleViewTabCommand(pgLimits);
    EXPECT_FALSE(m_tabs[pgLimits]);
    EXPECT_EQ(shellSession().ViewTabDigits, "110111");
    m_commands.ToggleViewTabCommand(pgLimits);
    EXPECT_TRUE(m_tabs[pgLimits]);
    // Switching a tab on also goes to its page, and the call is forced because the tab was hidden
    // until then.
    EXPECT_EQ(m_host.calls.back(), "page 9 forced");
    for (const TMenuItemState& s : m_commands.View1Click()) {
        if (s.name == "ViewLimits1") {
            EXPECT_TRUE(s.checked);
        }
    }
}

TEST_F(MainCommands, UsersItemShowsTheLoggedInUserOnlyOnAnEmptyPage)
{
    // An id of -1 marks a page that shows no user yet. Only then does the command choose a record,
    // the one of the logged-in user.
    view(pgUsers).m_current = -1;
    m_commands.Users1Click();
    EXPECT_EQ(m_host.calls.back(), "page 11 forced");
    EXPECT_EQ(view(pgUsers).m_current, m_auth.userId());
    shellSession().CurrentUserId = 7;
    view(pgUsers).m_current = 7;
    m_commands.Users1Click();
    EXPECT_EQ(view(pgUsers).m_current, 7);
}

TEST_F(MainCommands, SwappingDepartmentAndNumberTwiceRestoresThem)
{
    // Kind 5 holds the persons, with the department in "Abt" and the number in "Nr".
    const std::int32_t first = m_db.newRecord(5);
    const std::int32_t second = m_db.newRecord(5);
    m_db.setField(first, "Abt", "Einkauf");
    m_db.setField(first, "Nr", "17");
    m_db.setField(second, "Nr", "4711"); // no department: the number moves alone
    m_db.deleteRecord(second);           // inactive key holders are swapped as well

    m_dialogs.answer(mrYes);
    m_commands.SpecialSwapDeptNr1Click();
    EXPECT_EQ(m_db.getField(first, "Abt"), "17");
    EXPECT_EQ(m_db.getField(first, "Nr"), "Einkauf");
    // An empty field is swapped like a filled one: the number moves into the department and "Nr"
    // is left empty, not with its old value.
    EXPECT_EQ(m_db.getField(second, "Abt"), "4711");
    EXPECT_EQ(m_db.getField(second, "Nr"), "");
    // The command takes write access for the change and must give it back, or the database would
    // stay locked for others.
    EXPECT_FALSE(m_db.hasWriteAccess());
    EXPECT_EQ(m_dialogs.last().text, MainCommandText(3));

    // Swapping is its own inverse, so a second run must bring back both records, the deleted one
    // included.
    m_dialogs.answer(mrYes);
    m_commands.SpecialSwapDeptNr1Click();
    EXPECT_EQ(m_db.getField(first, "Abt"), "Einkauf");
    EXPECT_EQ(m_db.getField(second, "Nr"), "4711");

    // Cancel or a missing right changes nothing.
    m_dialogs.answer(mrCancel);
    m_commands.SpecialSwapDeptNr1Click();
    // The change is guarded by UserCanSettings, a right of its own beside those for editing
    // persons.
    m_auth.Levels[UserCanSettings] = UaNo;
    m_commands.SpecialSwapDeptNr1Click();
    EXPECT_EQ(m_db.getField(first, "Abt"), "Einkauf");
}

TEST(DeadlineAutostart, EntryNamesAndCommandLines)
{
    struct NameCase {
        const char* name;
        const char* file;
    };
    // Slashes, backslashes and control characters each become one underscore, so a name cannot
    // lead out of the folder or break a line. A name that is empty or begins with a dot gets
    // "Clavora" in front: ".." becomes "Clavora" + ".." + ".desktop". An ending that is already
    // there is not added twice, and letters such as "ü" are kept.
    for (const NameCase& c : std::initializer_list<NameCase>{{"Fristenprüfung", "Fristenprüfung.desktop"},
                                                             {"check.desktop", "check.desktop"},
                                                             {"a/../b", "a_.._b.desktop"},
                                                             {"..", "Clavora...desktop"},
                                                             {"", "Clavora.desktop"},
                                                             {".desktop", "Clavora.desktop"},
                                                             {"...desktop", "Clavora...desktop"},
                                                             {"a\\b", "a_b.desktop"},
                                                             {"Frist\nPr\tüfung\r", "Frist_Pr_üfung_.desktop"}})
        EXPECT_EQ(AutostartFileName(c.name), c.file) << c.name;

    // The program path is always put in quotes, even without blanks, and the argument follows
    // outside them.
    EXPECT_EQ(AutostartExecLine("/opt/clavora/clavora"), "\"/opt/clavora/clavora\" DeadlineCheck");
    // Two layers of escaping meet in an Exec line. Inside quotes "$" and the quote mark need a
    // backslash, and the desktop file format doubles each backslash once more, so the file holds
    // two before them. A percent sign would start a field code and is written twice.
    EXPECT_EQ(AutostartExecLine("/opt/a b/$x\"%"), "\"/opt/a b/\\\\$x\\\\\"%%\" DeadlineCheck");
    // By the same two layers a single backslash in the path becomes two and then four in the file;
    // the eight in this literal are those four as C++ writes them.
    EXPECT_EQ(AutostartExecLine("/a\\b"), "\"/a\\\\\\\\b\" DeadlineCheck");
}

TEST(DeadlineAutostart, WritesADesktopEntry)
{
    testsupport::TempDir dir;
    // The folder is passed with a slash at its end, as the function puts the file name directly
    // behind it.
    ASSERT_TRUE(CreateDeadlineCheckAutostart(dir.path().string() + "/", "Fristen", "/usr/bin/clavora"));
    // The file name is made from both the entry name and the program path, so the test asks the
    // same function instead of spelling it out.
    std::ifstream in(dir.path() / deadlineCheckLauncherName("Fristen", "/usr/bin/clavora"));
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("Exec=\"/usr/bin/clavora\" DeadlineCheck\n"), std::string::npos);
    EXPECT_NE(text.str().find("Name=Fristen\n"), std::string::npos);
    // A missing folder is reported as failure and not created by this function.
    EXPECT_FALSE(CreateDeadlineCheckAutostart((dir.path() / "missing/").string(), "x", "/usr/bin/clavora"));
}

// The menu command writes the entry named with language text 17 into $XDG_CONFIG_HOME/autostart and says so; a
// second run writes the same file again; without an autostart folder nothing happens.
TEST_F(MainCommands, DeadlineCheckToAutostartWritesOneEntry)
{
    // The entry name and the message come from the language texts, so the language is fixed for
    // the comparison with German words.
    const LanguageScope german(lngGerman, true);
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // Copied at once, because the setenv below may invalidate the text that getenv returned.
    // Afterwards the pointer only tells whether the variable was set at all.
    const std::string savedConfig = saved ? saved : "";
    const std::string savedProgram = gPgmSet.programFile;
    ::setenv("XDG_CONFIG_HOME", (m_dir.path() / "config").string().c_str(), 1);
    gPgmSet.programFile = "/opt/Olvar/Clavora/clavora";

    // Neither folder exists yet, so the command itself has to create them below the configuration
    // folder.
    const std::filesystem::path folder = m_dir.path() / "config" / "autostart";
    // The literal is split after \xBC because a hex escape takes in all hex digits that follow,
    // and the "f" of "fung" would become part of it.
    const std::filesystem::path entry = folder / deadlineCheckLauncherName("Clavora Fristenpr\xC3\xBC"
                                                                           "fung",
                                                                           gPgmSet.programFile);
    auto text = [&entry] {
        std::ifstream in(entry);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    };
    m_commands.DeadlineCheckToAutostart1Click();
    ASSERT_TRUE(std::filesystem::exists(entry));
    EXPECT_NE(text().find("\nExec=\"/opt/Olvar/Clavora/clavora\" DeadlineCheck\n"), std::string::npos) << text();
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Die Funktion wurde aktiviert."});

    // Spoils the content first, so finding the command line afterwards proves that the file was
    // really written again and not just left alone.
    std::ofstream(entry, std::ios::trunc) << "old";
    m_commands.DeadlineCheckToAutostart1Click();
    EXPECT_NE(text().find("DeadlineCheck"), std::string::npos) << "written again";
    // The folder still holds one file, so the second run replaced the entry instead of adding
    // another beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
    EXPECT_EQ(boxTexts().size(), 2u);

    // A configuration folder that is a file leaves no place for the entry.
    std::ofstream(m_dir.path() / "plain") << "x";
    ::setenv("XDG_CONFIG_HOME", (m_dir.path() / "plain").string().c_str(), 1);
    // The autostart folder would have to lie below a regular file, which cannot be created. The
    // command then stays silent, so the number of messages remains two.
    m_commands.DeadlineCheckToAutostart1Click();
    EXPECT_EQ(boxTexts().size(), 2u);

    // A variable that was not set is removed again and not set to an empty text, as programs can
    // tell the two apart.
    if (saved)
        ::setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    gPgmSet.programFile = savedProgram;
}

// A client kept under "datapath=": the entry carries the data folder, each argument quoted whole, so that the check
// at the next login looks where the program does; without the switch the entry stays as it was.
TEST_F(MainCommands, TheAutostartEntryCarriesTheDataFolderGivenAtStart)
{
    const LanguageScope german(lngGerman, true);
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    const std::string savedConfig = saved ? saved : "";
    const std::string savedProgram = gPgmSet.programFile;
    const std::string savedBase = gBaseDataFolder;
    ::setenv("XDG_CONFIG_HOME", (m_dir.path() / "config").string().c_str(), 1);
    gPgmSet.programFile = "/opt/Olvar/Clavora/clavora";
    // The blank and the "ü" show that the folder passes through the quoting unharmed.
    gBaseDataFolder = "/srv/Schl\xC3\xBCssel Nord/";
    const std::filesystem::path entry = m_dir.path() / "config" / "autostart" /
                                        deadlineCheckLauncherName("Clavora Fristenpr\xC3\xBC"
                                                                  "fung",
                                                                  gPgmSet.programFile);
    // Returns the whole Exec line with its key, or an empty text when the file or the line is
    // missing, so that a failed comparison shows what was written.
    auto execLine = [&entry] {
        std::ifstream in(entry);
        std::string line;
        while (std::getline(in, line))
            if (line.starts_with("Exec="))
                return line;
        return std::string();
    };

    // The switch is given without a slash at the end, but the entry carries it with one: the
    // folder is taken from gBaseDataFolder, and the switch only decides whether it is added.
    PgmParams() = TPgmParams({"datapath=/srv/Schl\xC3\xBCssel Nord"});
    m_commands.DeadlineCheckToAutostart1Click();
    EXPECT_EQ(execLine(), "Exec=\"/opt/Olvar/Clavora/clavora\" DeadlineCheck \"datapath=/srv/Schl\xC3\xBCssel Nord/\"");
    // gBaseDataFolder keeps its value here, so the shorter line below follows from the missing
    // switch alone. It also shows that a rewritten entry loses an argument it had before.
    PgmParams() = TPgmParams();
    m_commands.DeadlineCheckToAutostart1Click();
    EXPECT_EQ(execLine(), "Exec=\"/opt/Olvar/Clavora/clavora\" DeadlineCheck");

    if (saved)
        ::setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    // Both globals outlive the test, so later tests must find the program path and the data folder
    // as they were.
    gPgmSet.programFile = savedProgram;
    gBaseDataFolder = savedBase;
}

} // namespace
