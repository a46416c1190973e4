// The login chain on the real main window, offscreen: the client choice, opening a client (read-only cases), the
// name and password check, what the after-login step shows, and logout.
#include "tests/foundation/SettingsEnv.h"

#include "foundation/MandantUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/Registry.h"
#include "foundation/ui/QtMessagePump.h"
#include "shell/LoginLogic.h"
#include "shell/ShellPages.h"
#include "shell/StartModes.h"
#include "shell/UnitCV100Win.h"
#include "shell/UserAuthUnit.h"
#include "shell/UsersLogic.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/LoginChain.h"
#include "shell/ui/LoginView.h"
#include "shell/ui/PageFrames.h"
#include "tables/ui/StringGrid.h"
#include "store/AccessProtectUnit.h"
#include "store/CoreGlobals.h"
#include "store/CoreLogs.h"
#include "store/HistoryUnit.h"
#include "foundation/LogFilesUnit.h"
#include "store/ItemLockUnit.h"
#include "store/MiniDBTexts.h"
#include "store/MiniDBUnit.h"
#include "store/Passwords.h"
#include "store/StoreWait.h"
#include "store/TimeBackUnit.h"
#include "store/ChangeEntries.h"
#include "store/ItemKinds.h"
#include "foundation/DateClock.h"
#include "foundation/StringList.h"
#include "shell/MainCommands.h"
#include "support/LanguageTables.h"
#include "support/FakeServices.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// Shared by makeClient, the scripted first-password question and typeLogin, so a user who starts
// with a password and one who sets it during the test both log in with the same text.
constexpr const char* kPassword = "Wald-Weg-2026!";

// A page that records what the chain hands to it.
class RecordingPage : public QFrame, public IPageView
{
public:
    // The number given here is what fillGrid reports back. The deadlines test uses 0 and 2 to see
    // whether the chain opens the page after the login.
    RecordingPage(QWidget* owner, int due) : QFrame(owner), m_due(due) {}
    int fillGrid() override { return m_due; }
    bool showItem(std::int32_t id) override
    {
        shown.push_back(id);
        return true;
    }
    // Ids in the order they were handed over. The chain may hand over more than one, so the tests
    // compare the last entry, and they clear the list between two logins on the same page.
    std::vector<std::int32_t> shown;

private:
    int m_due;
};

// A user record for makeClient. An empty name leaves out both the name and the password, whatever
// the flag says, and an empty rights value writes no rights field at all, which is not the same as
// rights filled with UaNo.
struct TTestUser {
    std::int32_t id;
    std::string name;
    std::optional<TRightsLevels> rights;
    bool password = true;
};

// Runs the real form and login chain against a scripted dialog host and a database of its own.
// Much of the state involved is global (MainDB, DataReadOnly, the run flags, the register, the
// sessions), so what SetUp changes there has to be put back in TearDown, or the next test starts
// with it.
class LoginChainTest : public SettingsEnv
{
protected:
    void SetUp() override
    {
        SettingsEnv::SetUp();
        // The logins check passwords, not the digest's cost: at the interactive one each made or checked cost a
        // tenth of a second of CPU.
        setLeastPasswordDigestCostForTesting(true);
        installQtMessagePump();
        resetAccessProtectionsForTesting();
        setWorkstationNames("anna", "pc1");
        // Waiting for a lock returns at once instead of sleeping, so the tests that meet a held
        // write access do not take real time.
        setStoreWait([](int) {});
        m_savedErrorLog = ErrorLogFile;
        ErrorLogFile = path("errors.log");
        // Ends with a slash because the tests build client paths by plain joining, as in base +
        // "nord/".
        base = dir("data") + "/";
        resetClientRegister();
        gBaseDataFolder = base;
        db = std::make_unique<TMiniDB>();
        // The chain opens its client through MainDB, while the tests look at db. Both have to be
        // the same object, or db->isOpen() would say nothing about what the chain did.
        m_savedMainDB = MainDB;
        MainDB = db.get();
        DataReadOnly = false;
        runFlags() = {};
        resetSession();
        // The end of the program is recorded instead of carried out. An empty list means that the
        // run goes on, and one entry is the exit code the program would have ended with.
        loginChainServices().endApplication = [this](int code) { endCodes.push_back(code); };
        // A folder is refused when its path contains "locked" and lockedFolderReadOnly is set:
        // base + "locked/" is refused and base + "nord/" is accepted. The real permissions of the
        // folder play no part.
        loginChainServices().folderWritable = [this](const std::string& folder) {
            return folder.find("locked") == std::string::npos || !lockedFolderReadOnly;
        };
        // The member is read when the chain asks, not when this is installed, so a test can still
        // set networkProgram after SetUp.
        loginChainServices().localDataOfNetworkProgram = [this](const std::string&, const std::string&) {
            return networkProgram;
        };
        // Stands in for the first-password box: it fills in the same password twice and accepts.
        // The counter lets a test prove that the question came once, or that an unattended run did
        // not ask it.
        setFirstPasswordAsk([this](std::string& password, std::string& repeated) {
            ++firstPasswordAsks;
            password = repeated = kPassword;
            return true;
        });
        // The form comes last, after the services, the database and the global flags it works with
        // are in place. InstallLoginChain then ties the chain to this form, so a test that makes a
        // new form has to call it again.
        form = std::make_unique<TClavoraForm>();
        InstallLoginChain(*form);
        form->resize(1000, 700);
        form->show();
    }

    void TearDown() override
    {
        // The database is closed while the form, the services and MainDB are still there. A test
        // may have closed it already, or may never have opened a client, so its state is asked
        // first.
        if (db && db->isOpen())
            db->closeDB();
        form.reset();
        // Page makers are registered globally, and some tests register lambdas that refer to their
        // own local variables. Left in place, they would be called by a later test's form after
        // those variables are gone.
        for (int page = 0; page < kPageCount; ++page)
            registerPageFrameMaker(page, nullptr);
        setFirstPasswordAsk(nullptr);
        resetLoginChainServices();
        ClientChosenCallback = nullptr;
        // MainDB gets its old value back before db is destroyed, so the global pointer does not
        // refer to a deleted object in between.
        MainDB = m_savedMainDB;
        db.reset();
        FlushHistoryLogs();
        resetClientRegister();
        ErrorLogFile = m_savedErrorLog;
        DataReadOnly = false;
        runFlags() = {};
        resetSession();
        setStoreWait({});
        resetAccessProtectionsForTesting();
        setLeastPasswordDigestCostForTesting(false);
        SettingsEnv::TearDown();
    }

    // A client folder below the base folder with its data file; users with a password unless told otherwise.
    void makeClient(const std::string& shortName, const std::string& folder, const std::vector<TTestUser>& users,
                    const std::string& extraRecords = {})
    {
        // An empty folder name gives the base data folder itself, the place of a client that is
        // opened without a register line.
        const std::string clientDir = dir("data/" + folder);
        // The bare file is written by hand: a header, then one line per record with id and class,
        // where class 1 is a user. LastID=20 lies above the ids used in this file, including the
        // extra records 10 and 11.
        std::string file = "\x01\r\nLastID=20\r\nFileTitle=\r\nAppName=Clavora\r\nAppOptions=\r\ni=1,c=12\r\n";
        for (const TTestUser& user : users)
            file += "i=" + std::to_string(user.id) + ",c=1\r\n";
        file += extraRecords;
        // The file name follows the client's short name: "Nord" gives Data-Nord.cvd and an empty
        // short name gives Data.cvd. The chain looks for the same names, so a different one here
        // would make it start a new file.
        const std::string name = shortName.empty() ? "Data" : "Data-" + shortName;
        testsupport::writeFileBytes(clientDir + "/" + name + ".cvd", file);
        // Names, rights and passwords go in through a real database object, so they are stored in
        // the form the login later reads. This second object has to be closed again before the
        // chain opens the same file.
        TMiniDB writer;
        ASSERT_TRUE(writer.openDB(clientDir + "/", name, "Clavora"));
        for (const TTestUser& user : users) {
            // A user without a name stays a bare record. A client that has just such users counts
            // as one without user management, which the NoName test relies on.
            if (!user.name.empty())
                writer.setField(user.id, "n", user.name);
            if (user.rights)
                writer.setField(user.id, "rg", BuildRightsString(user.id, *user.rights));
            if (user.password && !user.name.empty()) {
                ASSERT_TRUE(SetUserPassword(writer, user.id, kPassword));
            }
        }
        writer.flushCacheAndSaveDB();
        writer.closeDB();
    }

    // The register: a heading line, then one line per client (short name, title, data path).
    void writeRegister(const std::vector<std::array<std::string, 3>>& clients)
    {
        // Tab-separated, with the short name in the first column, the title in the second and the
        // data path in the fifth; the sixth stays empty. With no clients only the heading is left,
        // and the tests then name the data folder through gPgmSet.dataPath.
        std::string text = "\xEF\xBB\xBF\r\nKurz\tName\t\t\t\t\r\n";
        for (const auto& c : clients)
            text += c[0] + "\t" + c[1] + "\t\t\t" + c[2] + "\t\r\n";
        write("data/automaticRegister.csv", text);
    }

    // Looked up at each call and not kept, because a test may replace the form and a stored
    // pointer would then belong to the old one.
    TFrameLogin* login() { return LoginFrameOf(*form); }

    void chooseRow(int row)
    {
        // Row 0 is the heading, so the first client of the register is row 1. The double-click
        // handler is called directly, and the opening has finished or failed when this returns.
        login()->MandantGrid->cells().setRow(row);
        login()->MandantGridDblClick();
    }

    void typeLogin(const std::string& name, const std::string& password)
    {
        // The name is typed into the combo box instead of picked from its list, so names that the
        // client does not have can be tried as well.
        login()->LoginNameCombo->setEditText(QString::fromStdString(name));
        login()->LoginPWEd->setText(QString::fromStdString(password));
        login()->LoginOkBtnClick();
    }

    std::vector<std::string> errors() const
    {
        // Only dialogs of the error kind count; warnings, questions and information are left out.
        // The host keeps its requests for the whole test, so tests with several rounds compare the
        // number before and after a step.
        std::vector<std::string> texts;
        for (const auto& r : dialogs.requests())
            if (r.kind == TMsgDlgType::Error)
                texts.push_back(r.text);
        return texts;
    }

    // One client "Nord" in data/nord and the base folder itself; opens "Nord".
    void openNord(const std::vector<TTestUser>& users, const std::string& extra = {})
    {
        // The file and the register have to exist before gotoLogin, which fills the grid from
        // them. Afterwards the client is open and the login box waits for typeLogin, but nobody is
        // logged in yet.
        makeClient("Nord", "nord", users, extra);
        writeRegister({{"Nord", "Werk Nord", base + "nord/"}});
        form->hooks().gotoLogin(true);
        chooseRow(1);
        ASSERT_TRUE(db->isOpen());
    }

    TScriptedDialogHost dialogs;
    // Declared after dialogs because it takes its address. Members are destroyed in reverse order,
    // so the scope ends before the host it points to.
    TScopedDialogHost dialogScope{&dialogs};
    std::unique_ptr<TMiniDB> db;
    std::unique_ptr<TClavoraForm> form;
    std::string base;
    std::vector<int> endCodes;
    int firstPasswordAsks = 0;
    bool lockedFolderReadOnly = true;
    bool networkProgram = false;

private:
    TMiniDB* m_savedMainDB = nullptr;
    std::string m_savedErrorLog;
};

// The usual user with full rights. Her id 2 is what the tests expect in LoggedInUserId and what
// "autoLogin=2" on the command line refers to.
const TTestUser kAnna{2, "anna", RightsLevelsFilled(UaYesAll)};

// Another run of this workstation in a child process: it holds the presence mark of the identity on the record-lock
// file until it is killed, as a program that crashed or was ended drops it.
class OtherRunHere
{
public:
    OtherRunHere(const std::string& lockFile, const std::string& identity)
    {
        // The pipe makes the constructor wait until the child has tried to take the mark. Without
        // it the test could open the client before the other run is there, and the result would
        // depend on timing.
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        // The child never leaves this branch. It sleeps in the endless loop until it is killed, so
        // it neither goes on with the test nor runs the destructors of the objects it inherited.
        if (m_pid == 0) {
            ::close(ready[0]);
            TPresenceMark mark(lockFile, identity);
            const char held = mark.held() ? '1' : '0';
            (void)!::write(ready[1], &held, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        // The parent has closed its own writing end by now, so a child that dies early shows up as
        // end of file. The read then does not return 1, and held() stays false instead of the test
        // hanging.
        char held = '0';
        m_held = ::read(ready[0], &held, 1) == 1 && held == '1';
        ::close(ready[0]);
    }
    ~OtherRunHere() { kill(); }
    // A copy would hold the same process id and kill or wait for that process a second time.
    OtherRunHere(const OtherRunHere&) = delete;
    OtherRunHere& operator=(const OtherRunHere&) = delete;
    bool held() const { return m_held; }
    void kill()
    {
        // The check matters because a failed fork leaves -1, and kill with -1 would signal every
        // process the user may reach. Waiting for the child means it is really gone on return,
        // with the mark it held. The id is then reset, so the destructor does nothing after an
        // earlier call.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    bool m_held = false;
};

TEST_F(LoginChainTest, ListsTheRegisterPreselectsTheLastClientAndOpensTheChosenOne)
{
    makeClient("Nord", "nord", {kAnna});
    makeClient("Sued", "sued", {kAnna, {3, "bernd", RightsLevelsFilled(UaNo)}});
    writeRegister({{"Nord", "Werk Nord", base + "nord/"}, {"Sued", "Werk Süd", base + "sued/"}});
    // The register is loaded ahead of gotoLogin because the key of its second client is needed for
    // the registry. Entries and grid rows share their numbers here: entry 2 is "Sued" and so is
    // row 2.
    reloadClientRegister();
    std::string key;
    registerEntryKey(key, &gClientRegister[2]);
    ASSERT_TRUE(regWriteString(false, kRegLastSubscriber, key));

    form->hooks().gotoLogin(true);
    EXPECT_TRUE(endCodes.empty());
    EXPECT_EQ(form->currentPage(), pgLogin);
    EXPECT_FALSE(login()->MandantPanel->isHidden());
    EXPECT_TRUE(login()->LoginGroupBox->isHidden());
    const TGridCells& cells = login()->MandantGrid->cells();
    EXPECT_EQ(cells.cell(1, 1), "Werk Nord");
    EXPECT_EQ(cells.cell(1, 2), "Werk Süd");
    EXPECT_EQ(cells.row(), 2);
    // Before the login none of the working pages may show, from the buildings page up to, but not
    // including, the help page.
    for (int page = pgBuildings; page < pgHelp; ++page)
        EXPECT_FALSE(form->tabVisible(page)) << page;

    chooseRow(1); // the user picks the other one
    ASSERT_TRUE(db->isOpen());
    EXPECT_NE(db->fileName().find("nord/Data-Nord"), std::string::npos);
    std::string nordKey;
    registerEntryKey(nordKey, &gClientRegister[1]);
    // The choice is remembered as soon as the client is opened, before anyone has logged in, and
    // it replaces the key of "Sued" written above.
    EXPECT_EQ(regReadString(false, kRegLastSubscriber), nordKey);
    EXPECT_TRUE(login()->MandantPanel->isHidden());
    EXPECT_FALSE(login()->LoginGroupBox->isHidden());
    // "Nord" has one user and "Sued" has two, so the count also shows that the names come from the
    // client just opened and not from the one that was preselected.
    EXPECT_EQ(login()->LoginNameCombo->count(), 1);
    EXPECT_FALSE(DataReadOnly);

    chooseRow(0); // the heading row chooses nothing
    EXPECT_NE(db->fileName().find("Data-Nord"), std::string::npos);
}

TEST_F(LoginChainTest, AnUnwritableDataFolderOpensNothingAndIsReadOnly)
{
    // The folder's name is what makes it unwritable: the replaced folderWritable service refuses a
    // path with "locked" in it. The data file itself is complete, so the refusal has no other
    // cause.
    makeClient("Nord", "locked", {kAnna});
    writeRegister({{"Nord", "Werk Nord", base + "locked/"}});
    form->hooks().gotoLogin(true);
    chooseRow(1);
    EXPECT_FALSE(db->isOpen());
    EXPECT_TRUE(DataReadOnly);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0], "Keine Schreib-/Lösch-Zugriffsrechte im Datenordner\r" + base + "locked/");
    EXPECT_TRUE(login()->LoginGroupBox->isHidden());
}

// The opening of a new client waits for the write access while another workstation saves, and its question is
// cancelled: by the user, or left by the system's end. Before, the opening ended the program saying that write rights
// for the data folder were missing; now it says that the write access was not waited for, and by whom.
TEST_F(LoginChainTest, AnOpeningKeptOutAtTheWriteAccessSaysSoNotThatRightsAreMissing)
{
    // This client is reached through gPgmSet.dataPath with an empty register, so
    // OpenClientDatabase goes straight to the folder. No data file is put there, which makes it
    // the opening of a new client.
    const std::string folder = dir("data/busy") + "/";
    gPgmSet.dataPath = folder;
    writeRegister({});
    TAccessProtection other(folder + "Data.cvd.wpf");
    std::int32_t ticket = 0;
    // The write access stays taken through both rounds and is given back only after the loop, so
    // each opening meets it held.
    ASSERT_TRUE(other.Start(nullptr, ticket));
    for (const bool bySystem : {false, true}) {
        SCOPED_TRACE(bySystem ? "left by the system's end" : "cancelled");
        std::vector<std::string> logged;
        // Lives only during the round that plays the system's end, and it collects the texts that
        // would otherwise be put to a user. It ends right after the opening, before the checks.
        std::optional<TNobodyAnswers> ended;
        if (bySystem)
            ended.emplace([&logged](std::string_view text) { logged.emplace_back(text); }, [](const TToldText&) {});
        dialogs.answer(mrCancel);
        endCodes.clear();
        const std::size_t before = dialogs.requests().size();
        OpenClientDatabase(*form);
        ended.reset();
        ForgetWriteAccessWaitGivenUp();
        EXPECT_FALSE(db->isOpen());
        EXPECT_EQ(endCodes, std::vector<int>{1});
        // Depending on the round, a text arrives through the collected log or as a dialog, so both
        // are joined. Only dialogs from this round are added, counted from the number before the
        // opening.
        std::vector<std::string> said = logged;
        for (std::size_t i = before; i < dialogs.requests().size(); ++i)
            said.push_back(dialogs.requests()[i].text);
        ASSERT_FALSE(said.empty());
        // The last text has to name the right cause, text 20 for the system's end and text 19 for
        // the user's cancel. The loop below then makes sure that no text of the round speaks of
        // missing write rights.
        EXPECT_EQ(said.back(), MiniDBText(bySystem ? 20 : 19));
        for (const std::string& text : said)
            EXPECT_EQ(text.find("Schreibrechte"), std::string::npos) << text;
    }
    other.Finish(ticket);
}

// Another running program of this workstation makes the opening read-only, whether it edits a record (its line)
// or sits idle (no line); its line stays. The next opening, after that program has ended, decides anew and is
// writable again.
TEST_F(LoginChainTest, InUseAtThisWorkstationIsReadOnlyForThatOpeningOnly)
{
    // The first round has a lock line of this workstation's identity for record 2, the second an
    // empty lock file. In both the held presence mark, not the line, has to make the opening
    // read-only.
    for (const std::string& otherLine : {currentLockIdentity() + "=2\r\n", std::string()}) {
        SCOPED_TRACE(otherLine);
        makeClient("Nord", "nord", {kAnna});
        write("data/nord/Data-Nord.cvd.wpi", otherLine);
        OtherRunHere running(path("data/nord/Data-Nord.cvd.wpi"), currentLockIdentity());
        ASSERT_TRUE(running.held());
        writeRegister({{"Nord", "Werk Nord", base + "nord/"}});
        // The dialogs of the first round are still in the list during the second, so exactly one
        // more error is expected, not one in all.
        const std::size_t before = errors().size();
        form->hooks().gotoLogin(true);
        chooseRow(1);
        ASSERT_TRUE(db->isOpen());
        EXPECT_TRUE(DataReadOnly);
        ASSERT_EQ(errors().size(), before + 1);
        EXPECT_EQ(errors().back(), "Die Datenbank zeigt an, dass sie bereits an diesem Arbeitsplatz in Benutzung ist.\r"
                                   "Bitte klären Sie mit dem Hersteller oder Ihrem Administrator, ob eine "
                                   "Konfigurationsänderung nötig ist.\r"
                                   "Ihre Änderungsbefugnisse wurden vorsichtshalber vorübergehend deaktiviert.");
        EXPECT_EQ(read("data/nord/Data-Nord.cvd.wpi"), otherLine) << "the other program's record locks stay";
        // The login itself still works on a read-only opening. Anna has every right, so the hidden
        // handover tab and the refused right can only come from the read-only state.
        typeLogin("anna", kPassword);
        ASSERT_TRUE(shellSession().LoggedIn);
        EXPECT_FALSE(form->tabVisible(pgTransfer));           // read-only: no handover
        EXPECT_TRUE(RightDenied(gUserAuth, UserCanKeyIssue)); // shows its refusal
        // Neither the View menu nor the handover's help brings the hidden page up, nor does a page that asks for it.
        for (const char* item : {"ViewTransfer1", "TransferHelp1"}) {
            auto* action = form->findChild<QAction*>(QString::fromLatin1(item));
            ASSERT_NE(action, nullptr) << item;
            action->trigger();
        }
        form->ShowPage(pgTransfer, true);
        EXPECT_FALSE(form->tabVisible(pgTransfer));
        EXPECT_NE(form->currentPage(), pgTransfer);
        // Taken after the refusals above, which may have shown errors of their own. The writable
        // opening further down must add none to this number.
        const std::size_t shown = errors().size();

        ASSERT_TRUE(Logout(*form, false));
        EXPECT_EQ(read("data/nord/Data-Nord.cvd.wpi"), otherLine);
        EXPECT_EQ(form->currentPage(), pgLogin);
        // The other run has to be gone before the client is chosen again, because the opening
        // decides anew whether the workstation is in use.
        running.kill();
        chooseRow(1);
        ASSERT_TRUE(db->isOpen());
        EXPECT_FALSE(DataReadOnly);
        EXPECT_EQ(errors().size(), shown);
        // With no other run left, the line under this workstation's identity is removed. In the
        // first round that empties the file; in the second it was empty already.
        EXPECT_EQ(read("data/nord/Data-Nord.cvd.wpi"), "");
        typeLogin("anna", kPassword);
        EXPECT_TRUE(form->tabVisible(pgTransfer));
        ASSERT_TRUE(Logout(*form, false));
    }
}

// A run of this workstation killed while it edited a record leaves its line; once its presence mark is gone the
// restart opens without a word, writable, and the line is cleared.
TEST_F(LoginChainTest, ALineLeftByACrashedRunHereIsDroppedQuietly)
{
    makeClient("Nord", "nord", {kAnna});
    // Two lines, one of another workstation and one of this one. Only the own line may go: the
    // other belongs to a program whose state cannot be judged from here, so it has to be there
    // after the opening.
    write("data/nord/Data-Nord.cvd.wpi", "bernd@pc2=5\r\n" + currentLockIdentity() + "=2\r\n");
    OtherRunHere crashed(path("data/nord/Data-Nord.cvd.wpi"), currentLockIdentity());
    ASSERT_TRUE(crashed.held());
    // Checking that the mark was held first proves there was one to lose. After the kill just the
    // line is left, which is the state a crash leaves behind.
    crashed.kill();
    writeRegister({{"Nord", "Werk Nord", base + "nord/"}});
    form->hooks().gotoLogin(true);
    chooseRow(1);
    ASSERT_TRUE(db->isOpen());
    EXPECT_FALSE(DataReadOnly);
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(read("data/nord/Data-Nord.cvd.wpi"), "bernd@pc2=5\r\n");
    typeLogin("anna", kPassword);
    ASSERT_TRUE(shellSession().LoggedIn);
    EXPECT_TRUE(form->tabVisible(pgTransfer));
    EXPECT_FALSE(RightDenied(gUserAuth, UserCanKeyIssue));
}

// A handover saved just before a crash left its history line due in the journal beside the data file: the
// client's opening appends it, once, and removes the journal.
TEST_F(LoginChainTest, TheOpeningCompletesTheHistoryLinesASavedHandoverLeftDue)
{
    const std::string line = "a=Trans2,d=2024-05-02";
    std::string hex;
    // The journal carries the line as two upper-case hex digits per byte, so "a=T" becomes 613D54.
    // The unsigned type keeps bytes above 7F from being widened to a negative number and printed
    // with more digits; the third char of the buffer is for the closing zero.
    for (const unsigned char c : line) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", c);
        hex += digits;
    }
    makeClient("Nord", "nord", {kAnna});
    // Added after makeClient has saved and closed the file. The value 1A2B is also the first line
    // of the journal, which ties the journal to this saved state of the data file.
    std::ofstream(path("data/nord/Data-Nord.cvd"), std::ios::binary | std::ios::app) << "HistoryJournal=1A2B\r\n";
    // After the mark, each line names the log it belongs to, a tab, and the line in hex. "2024" is
    // the log that getLines reads below.
    write("data/nord/Data-Nord.cvd.wph", "1A2B\n2024\t" + hex + "\n");
    writeRegister({{"Nord", "Werk Nord", base + "nord/"}});
    // The second opening proves the "once": the line must still be found a single time and no
    // journal may have come back.
    for (int opening = 1; opening <= 2; ++opening) {
        form->hooks().gotoLogin(true);
        chooseRow(1);
        ASSERT_TRUE(db->isOpen());
        // History lines can still wait in memory, and the list below reads the files, so they have
        // to be written out first.
        FlushHistoryLogs();
        TLogFilesList logs;
        logs.setLocation(base + "nord/", "Log-Nord ", ".cvl", false);
        const TStringList* lines = logs.getLines("2024");
        ASSERT_NE(lines, nullptr);
        int found = 0;
        for (int i = 0; i < lines->count(); ++i)
            found += lines->strings(i) == line;
        EXPECT_EQ(found, 1) << opening;
        EXPECT_FALSE(std::filesystem::exists(path("data/nord/Data-Nord.cvd.wph")));
        db->closeDB();
    }
    EXPECT_TRUE(errors().empty());
}

TEST_F(LoginChainTest, RightAndWrongPasswords)
{
    openNord({kAnna, {3, "bernd", RightsLevelsFilled(UaNo)}});
    // The accepted login stands last because it ends the login page for this session. An unknown
    // name with a valid password gets the same message as a wrong password, so the answer does not
    // tell which of the two was wrong.
    struct Case {
        const char* name;
        const char* password;
        bool accepted;
    } cases[] = {
        {"anna", "falsch", false}, {"nobody", kPassword, false}, {"anna", "", false}, {"  ANNA ", kPassword, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string("/") + c.password);
        const std::size_t errorsBefore = errors().size();
        typeLogin(c.name, c.password);
        EXPECT_EQ(shellSession().LoggedIn, c.accepted);
        if (!c.accepted) {
            ASSERT_EQ(errors().size(), errorsBefore + 1);
            // Only the refusal: the names of the administrators are not shown before a login.
            EXPECT_EQ(errors().back(), "Benutzername oder Passwort falsch.");
            EXPECT_TRUE(login()->LoginPWEd->isEnabled());
        }
    }
    EXPECT_EQ(storeSession().LoggedInUserId, 2);
    // "  ANNA " was typed for the user "anna": spaces around the name and its case do not matter
    // for the login, but the registry keeps the name as typed, without the spaces.
    EXPECT_EQ(regReadString(false, kRegLastUser), "ANNA");
    EXPECT_FALSE(form->tabVisible(pgLogin));
    EXPECT_FALSE(login()->LoginPWEd->isEnabled());
}

// OK is the default button: Enter logs in from the user field as from the password field.
TEST_F(LoginChainTest, EnterInTheUserOrPasswordFieldLogsIn)
{
    openNord({kAnna});
    for (const bool inUserField : {true, false}) {
        SCOPED_TRACE(inUserField ? "user field" : "password field");
        login()->LoginNameCombo->setEditText(QStringLiteral("anna"));
        login()->LoginPWEd->setText(QString::fromStdString(kPassword));
        // Keys typed into a combo box go to its inner line edit, so that is the widget to send
        // them to. The cast gives both branches of the choice the same pointer type.
        QWidget* field = inUserField ? static_cast<QWidget*>(login()->LoginNameCombo->lineEdit()) : login()->LoginPWEd;
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_TRUE(shellSession().LoggedIn);
        EXPECT_EQ(storeSession().LoggedInUserId, 2);
        EXPECT_TRUE(errors().empty());
        // The second round needs the login box again, so the first one logs out and opens the
        // client anew. After the last round TearDown closes what is still open.
        if (inUserField) {
            ASSERT_TRUE(Logout(*form, false));
            chooseRow(1);
        }
    }
}

TEST_F(LoginChainTest, AClientWithoutNamedUsersLogsInAsNoName)
{
    // The only user has no name, so makeClient gives it neither a name nor a password. Any typed
    // name then gets in with an empty password, under the user id 0.
    openNord({{2, "", std::nullopt, false}});
    typeLogin("irgendwer", "");
    EXPECT_TRUE(shellSession().LoggedIn);
    EXPECT_EQ(storeSession().LoggedInUserId, 0);
    EXPECT_TRUE(errors().empty());
    // Without user management the login may do everything, so that the first user can be made.
    for (int right = UserCanEditPersons; right <= UserCanPrint; ++right)
        EXPECT_EQ(gUserAuth->Levels[static_cast<std::size_t>(right)], UaYesAll) << right;
    // This one level stays refused even when everything else is allowed, so code that asks for it
    // gets a refusal in this state too.
    EXPECT_EQ(gUserAuth->Levels[UserCan_Last_AllesVerboten], UaNo);
    FlushHistoryLogs();
    std::string lines;
    // The first four characters of the stamp are the year, which picks the history file. The file
    // has to hold something because the login writes to it, but just after the flush above.
    const std::string stamp = HistoryNowStamp().substr(0, 4);
    std::ifstream in(HistoryFileName(stamp), std::ios::binary);
    lines.assign(std::istreambuf_iterator<char>(in), {});
    EXPECT_FALSE(lines.empty());
}

// A new client's first login makes its main building and cabinet, which the change log listed as made by the user at
// that login. They belong to the month's starting state: the month's log shows no change of them.
TEST_F(LoginChainTest, TheRecordsTheFirstLoginMakesAreNoChangeOfTheUser)
{
    // Only an empty folder and a register line, no data file. The opening therefore starts a new
    // one, and as it has no named users, any name logs in.
    dir("data/neu");
    writeRegister({{"Neu", "Neue Filiale", base + "neu/"}});
    form->hooks().gotoLogin(true);
    chooseRow(1);
    ASSERT_TRUE(db->isOpen());
    ASSERT_TRUE(db->isNewFile());
    typeLogin("irgendwer", "");
    ASSERT_TRUE(shellSession().LoggedIn);
    const std::int32_t building = db->firstActiveIdOfClass(kKindBuilding);
    const std::int32_t cabinet = db->firstActiveIdOfClass(kKindCabinet);
    // An id of 0 or less would mean that the login made no such record, and the checks on the
    // change list below would then pass without having looked at anything.
    ASSERT_GT(building, 0);
    ASSERT_GT(cabinet, 0);
    // The records have to reach the file and its change log before the snapshot is asked for and
    // replayed.
    db->flushCacheAndSaveDB();

    const auto* log = dynamic_cast<const TTimebackLog*>(db->changeLog());
    ASSERT_NE(log, nullptr);
    std::string snapshot;
    ASSERT_EQ(TimebackSnapshotFor(log, nowUtc(), snapshot), 0);
    // A second database takes the snapshot and replays the month on it. It does not save at once,
    // has no change log attached and logs no ids, so the replay leaves the client's own files and
    // log alone.
    TMiniDB past;
    past.setSaveAtOnce(false);
    ASSERT_TRUE(past.openPastFile(snapshot, "Clavora"));
    past.attachChangeLog(nullptr);
    past.setPastState();
    past.setIdNotLogged(TMiniDB::kLogNone);
    TStringList changes;
    // The end of the replay lies one step after now, so changes made at this very moment are
    // included as well.
    ASSERT_TRUE(replayTimebackFile(past, nowUtc() + 1, true, nullptr, &changes));
    for (int i = 0; i < changes.count(); ++i) {
        // Each listed text has its entry as the object beside it. For the building and the cabinet
        // the text has to be empty, meaning nothing to show, while entries of other records may
        // have one.
        const auto* entry = static_cast<const TChangeEntry*>(changes.objects(i));
        if (entry->recordId == building || entry->recordId == cabinet) {
            EXPECT_EQ(changes[i], "") << entry->recordId;
        }
    }
    ClearChangeEntries(changes);
    // Without this the test would also pass if the two records were missing from the log
    // altogether. They have to exist in the replayed state, just not as changes.
    EXPECT_TRUE(past.isActive(building));
    EXPECT_TRUE(past.isActive(cabinet));
}

TEST_F(LoginChainTest, AUserWithoutPasswordSetsOneFirst)
{
    // The login is tried with an empty password. The scripted question then supplies the new one,
    // which has to be stored in the database and not merely accepted for this session.
    openNord({{2, "anna", RightsLevelsFilled(UaYesAll), false}});
    typeLogin("anna", "");
    EXPECT_EQ(firstPasswordAsks, 1);
    EXPECT_TRUE(shellSession().LoggedIn);
    EXPECT_TRUE(CheckUserPassword(*db, 2, kPassword, false));
}

// The program's own first-password box stands in front of the login, speaks German, and gives the login the keys back.
TEST_F(LoginChainTest, TheFirstPasswordBoxBelongsToTheLoginAndSpeaksItsLanguage)
{
    openNord({{2, "anna", RightsLevelsFilled(UaYesAll), false}});
    // Takes away the scripted question from SetUp, so that the chain shows its real dialog.
    setFirstPasswordAsk(nullptr);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QWidget* parent = nullptr;
    QStringList buttons;
    // typeLogin does not return while the modal box is open, so the box has to be examined from a
    // timer that runs in its event loop. The timer is started beforehand and deletes itself once
    // it has found the box.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [&parent, &buttons, poll] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Stopped before anything else, so that no further tick looks at a box that is already
        // closing. Parent and button texts are read before reject, while the dialog is still
        // there.
        poll->stop();
        poll->deleteLater();
        parent = box->parentWidget();
        for (const QPushButton* b : box->findChildren<QPushButton*>())
            buttons << b->text();
        // Sorted so that the comparison does not depend on the order in which the buttons were
        // created or laid out.
        buttons.sort();
        box->reject();
    });
    poll->start(5);
    typeLogin("anna", "");
    EXPECT_FALSE(shellSession().LoggedIn);
    EXPECT_EQ(parent, form.get());
    EXPECT_EQ(buttons, (QStringList{"Abbrechen", "OK"}));
    EXPECT_EQ(QApplication::activeWindow(), form.get());
}

// Issuing (5) and taking back (6) both refused hide the handover tab; either one granted shows it.
TEST_F(LoginChainTest, HandoverTabFollowsTheIssueAndTakeBackRights)
{
    struct Case {
        std::uint8_t issue, takeBack;
        bool visible;
    } cases[] = {{UaNo, UaNo, false}, {UaYesAll, UaNo, true}, {UaNo, UaYesAll, true}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        TRightsLevels levels = RightsLevelsFilled(UaYesAll);
        levels[UserCanKeyIssue] = c.issue;
        levels[UserCanKeyReturn] = c.takeBack;
        // Each case gets a folder of its own, c0, c1 and c2, so the rights written for one cannot
        // be met by the next. The client is opened by its path, without a choice.
        const std::string folder = "c" + std::to_string(n++);
        makeClient("", folder, {{2, "anna", levels}});
        gPgmSet.dataPath = base + folder + "/";
        writeRegister({});
        OpenClientDatabase(*form);
        ASSERT_TRUE(db->isOpen());
        typeLogin("anna", kPassword);
        ASSERT_TRUE(shellSession().LoggedIn);
        EXPECT_EQ(form->tabVisible(pgTransfer), c.visible);
        // The keys and persons pages have to stay visible in all cases, which shows that the two
        // handover rights act on that one tab.
        EXPECT_TRUE(form->tabVisible(pgKeys));
        EXPECT_TRUE(form->tabVisible(pgPersons));
        ASSERT_TRUE(Logout(*form, true));
    }
}

TEST_F(LoginChainTest, DueDeadlinesOpenTheDeadlinesPage)
{
    for (int due : {0, 2}) {
        SCOPED_TRACE(due);
        // A page keeps the number it was made with, so each round registers its maker and then
        // builds a new form. With the old form the second round could still get the page that
        // reports 0.
        registerPageFrameMaker(pgLimits, [due](QWidget* owner) { return new RecordingPage(owner, due); });
        form = std::make_unique<TClavoraForm>();
        InstallLoginChain(*form);
        form->show();
        openNord({kAnna});
        typeLogin("anna", kPassword);
        ASSERT_TRUE(shellSession().LoggedIn);
        // Checked in both directions: with nothing due the login must not end on the deadlines
        // page, and with 2 due it must.
        EXPECT_EQ(form->currentPage() == pgLimits, due > 0);
        ASSERT_TRUE(Logout(*form, true));
    }
}

TEST_F(LoginChainTest, CurrentItemsOfTheCommandLineWinOverLastItems)
{
    // Filled in by the maker when the form builds the keys page. It stays valid through both
    // rounds because the form is kept, and only the list of shown ids is cleared in between.
    RecordingPage* keys = nullptr;
    registerPageFrameMaker(pgKeys, [&keys](QWidget* owner) { return keys = new RecordingPage(owner, 0); });
    const std::string twoKeys = "i=10,c=4,n=K10\r\ni=11,c=4,n=K11\r\n";
    struct Case {
        const char* currentItems;
        std::int32_t expected;
    } cases[] = {{"", 10}, {"11", 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.currentItems);
        // The empty case passes no parameter at all, not one with an empty value.
        PgmParams() =
            TPgmParams(c.currentItems[0] ? std::vector<std::string>{std::string("currentItems=") + c.currentItems}
                                         : std::vector<std::string>{});
        openNord({kAnna}, twoKeys);
        // Written after the opening and before the login, as if an earlier run had left record 10
        // behind. Without a parameter 10 has to be shown last; with currentItems=11 it is 11.
        db->setField(2, "LastItems", "10");
        typeLogin("anna", kPassword);
        ASSERT_TRUE(shellSession().LoggedIn);
        ASSERT_NE(keys, nullptr);
        ASSERT_FALSE(keys->shown.empty());
        EXPECT_EQ(keys->shown.back(), c.expected);
        keys->shown.clear();
        ASSERT_TRUE(Logout(*form, false));
        // A normal logout forgets the records of this login.
        TMiniDB reader;
        // Reads the file with a separate object after the logout has closed it, so the check
        // covers what was saved and not what is in memory.
        ASSERT_TRUE(reader.openDB(base + "nord/", "Data-Nord", "Clavora"));
        EXPECT_EQ(reader.getField(2, "LastItems"), "");
        reader.closeDB();
    }
}

TEST_F(LoginChainTest, LogoutReturnsToTheLoginPageButEndsTheProgramInAPastState)
{
    openNord({kAnna});
    typeLogin("anna", kPassword);
    ASSERT_TRUE(shellSession().LoggedIn);
    EXPECT_NE(form->currentPage(), pgLogin);
    ASSERT_TRUE(Logout(*form, false));
    EXPECT_FALSE(shellSession().LoggedIn);
    EXPECT_EQ(storeSession().LoggedInUserId, 0);
    EXPECT_EQ(form->currentPage(), pgLogin);
    EXPECT_FALSE(db->isOpen());
    EXPECT_TRUE(endCodes.empty());
    EXPECT_FALSE(login()->MandantPanel->isHidden());

    chooseRow(1);
    typeLogin("anna", kPassword);
    ASSERT_TRUE(shellSession().LoggedIn);
    // The past state is set on a session already logged in, so this logout differs from the one
    // above in nothing else. It has to end the program with code 0.
    db->setPastState();
    ASSERT_TRUE(Logout(*form, false));
    EXPECT_EQ(endCodes, std::vector<int>{0});
    EXPECT_FALSE(form->tabVisible(pgLogin)); // no way back to the login page
}

TEST_F(LoginChainTest, UnattendedImportThatWouldNeedAClientChoiceEnds)
{
    makeClient("Nord", "nord", {kAnna});
    writeRegister({{"Nord", "Werk Nord", base + "nord/"}});
    // The register holds a client, so someone would have to choose, and in an unattended run
    // nobody can. The run therefore ends with 1, opens nothing, and names the reason both on
    // standard error and in the error log.
    PgmParams() = TPgmParams({"autoLogin=2", "autoImport=/tmp/none.csv"});
    testing::internal::CaptureStderr();
    form->hooks().gotoLogin(true);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Login incomplete: database selection required\n");
    EXPECT_EQ(endCodes, std::vector<int>{1});
    EXPECT_FALSE(db->isOpen());
    EXPECT_NE(read("errors.log").find("Login incomplete: database selection required"), std::string::npos);
}

} // namespace

namespace
{

// The time-travel instance's way in: a one-time login file, the unattended import, then the end of the run.
TEST_F(LoginChainTest, UnattendedLoginThroughALoginFileImportsOnceAndEnds)
{
    // A client in the base folder itself and no register, so the chain can open it without a
    // choice, as an unattended run needs.
    makeClient("", "", {kAnna});
    std::string items;
    {
        TMiniDB writer;
        ASSERT_TRUE(writer.openDB(base, "Data", "Clavora"));
        // The login items are made from the open database for user 2. The writer is closed before
        // the chain opens the same file.
        items = MakeAutoLoginItems(writer, 2);
        writer.closeDB();
    }
    const std::string loginFile = path("login.token");
    ASSERT_TRUE(writeLoginTokenFile(loginFile, items));
    PgmParams() = TPgmParams({"timetravel=1", "autoLoginFile=" + loginFile, "autoImport=/imports/keys.csv"});
    struct TAutoImport : testsupport::TIdleImportViews {
        bool RunAutoImport() override
        {
            // Marks the entry if the parameter is still there while the import runs. The
            // comparison with the plain file name below therefore also proves that the parameter
            // was used up first and cannot start a second import.
            const std::string again = PgmParams().findParam("autoImport") > 0 ? " again" : "";
            imported.push_back(shellSession().AutoImportFileName + again);
            return true;
        }
        std::vector<std::string> imported;
    } import;
    // Declared after the import object, so it is taken out of service before that object is
    // destroyed.
    const TScopedService<IImportViews> installed(&import);
    const std::vector<std::string>& imported = import.imported;

    form->hooks().gotoLogin(true);
    ASSERT_TRUE(db->isOpen());
    // The login file has to be gone once the client is open, before the login itself has run, so
    // it serves for one login.
    EXPECT_FALSE(exists("login.token"));
    QApplication::processEvents(); // the queued click of the OK button
    EXPECT_TRUE(shellSession().LoggedIn);
    EXPECT_EQ(storeSession().LoggedInUserId, 2);
    EXPECT_EQ(imported, std::vector<std::string>{"/imports/keys.csv"});
    EXPECT_EQ(endCodes, std::vector<int>{0});
    EXPECT_NE(db->loadState(), TMiniDB::kLoadOk); // nothing of this run is saved
}

TEST_F(LoginChainTest, ASandboxIsAnnouncedAndItsDeletionAskedOnlyAtANormalLogout)
{
    makeClient("Box", "box", {kAnna});
    // Written by hand because writeRegister leaves the sixth column empty. The 1 in that column is
    // what makes this client a sandbox.
    write("data/automaticRegister.csv",
          "\xEF\xBB\xBF\r\nKurz\tName\t\t\t\t\r\nBox\tSandkasten\t\t\t" + base + "box/\t1\r\n");
    form->hooks().gotoLogin(true);
    chooseRow(1);
    ASSERT_TRUE(db->isOpen());
    EXPECT_TRUE(SandboxMode);
    typeLogin("anna", kPassword);
    ASSERT_TRUE(shellSession().LoggedIn);
    ASSERT_FALSE(dialogs.requests().empty());
    EXPECT_EQ(dialogs.last().text.substr(0, 46), "Das Programm befindet sich im Sandkasten-Modus");
    EXPECT_NE(dialogs.last().text.find("Original-Datenbank aus.\r\rSie können"), std::string::npos);

    // The normal logout comes first and is followed by a new login, so the forced one starts from
    // the same state. The answer No is laid ready in both rounds, but only the first may ask the
    // question.
    for (bool force : {false, true}) {
        SCOPED_TRACE(force);
        const std::size_t before = dialogs.requests().size();
        dialogs.answer(mrNo);
        ASSERT_TRUE(Logout(*form, force));
        // The number is compared first, because without a new dialog there is no request at that
        // index to read.
        const bool asked = dialogs.requests().size() > before &&
                           dialogs.requests()[before].text == "Möchten Sie den Sandkasten löschen?";
        EXPECT_EQ(asked, !force);
        // After the answer No, and after the forced logout that does not ask, the sandbox's data
        // file must still be there.
        EXPECT_TRUE(exists("data/box/Data-Box.cvd"));
        EXPECT_FALSE(SandboxMode);
        if (!force) {
            chooseRow(1);
            typeLogin("anna", kPassword);
            ASSERT_TRUE(shellSession().LoggedIn);
        }
    }
}

TEST_F(LoginChainTest, AFailedUnattendedLoginWithImportEndsWithoutAMessage)
{
    makeClient("", "", {kAnna});
    PgmParams() = TPgmParams({"autoLogin=2", "autoImport=/imports/keys.csv"});
    testing::internal::CaptureStderr();
    form->hooks().gotoLogin(true);
    // Kept in a variable and checked after the capture has ended, because a failed assertion
    // leaves the test at once and would leave standard error redirected.
    const bool open = db->isOpen();
    QApplication::processEvents();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Login failed: the unattended import does not run\n");
    ASSERT_TRUE(open);
    EXPECT_FALSE(shellSession().LoggedIn);
    EXPECT_EQ(endCodes, std::vector<int>{1});
    EXPECT_TRUE(errors().empty());
    EXPECT_NE(read("errors.log").find("Login failed"), std::string::npos);
}

// Before, an unattended import whose login could not go on (the data folder refused, the unattended login naming
// no user, a user who has no password yet) stayed on the login page for ever. Now the run ends with 1 and says why
// in the error log and on standard error, as its other failures do.
struct UnattendedStopCase {
    // Becomes the last part of the test's name, which gtest allows to hold only letters, digits
    // and underscores.
    const char* name;
    const char* folder;
    const char* autoLogin;
    // A text that ends with a space is completed with the data folder by the test, because that
    // path is known only at run time. Texts without the space are compared as they stand.
    const char* said; // on standard error
    const char* logged;
};

// Joins the fixture above with a parameter, as TEST_P needs. SetUp, TearDown and the helpers are
// inherited unchanged.
class UnattendedLoginTest : public LoginChainTest, public ::testing::WithParamInterface<UnattendedStopCase>
{
};

TEST_P(UnattendedLoginTest, AnUnattendedRunNeverWaitsOnTheLoginPage)
{
    const UnattendedStopCase& c = GetParam();
    // Two users serve all cases: anna has a password, and bert with id 3 has none and is named by
    // "autoLogin=3".
    makeClient("", c.folder, {kAnna, {3, "bert", RightsLevelsFilled(UaYesAll), false}});
    // The slash is added only for a named folder, since base already ends with one: "locked" gives
    // base + "locked/" and the empty name gives base.
    gBaseDataFolder = base + c.folder + (*c.folder ? "/" : "");
    PgmParams() = TPgmParams({c.autoLogin, "autoImport=/imports/keys.csv"});
    testing::internal::CaptureStderr();
    form->hooks().gotoLogin(true);
    QApplication::processEvents(); // the queued click of the OK button
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, std::string(c.said) + (std::string(c.said).ends_with(' ') ? gBaseDataFolder : "") + "\n");
    EXPECT_EQ(endCodes, std::vector<int>{1});
    EXPECT_FALSE(shellSession().LoggedIn);
    // Nobody is there to answer, so even the user without a password must not lead to the
    // first-password question.
    EXPECT_EQ(firstPasswordAsks, 0);
    EXPECT_NE(read("errors.log").find(c.logged), std::string::npos) << read("errors.log");
}

// One row per reason to stop. Standard error and the error log may word it differently, so each
// has its own text; the one for the log need only occur somewhere in it.
const UnattendedStopCase kUnattendedStops[] = {
    {"DataFolderRefused", "locked", "autoLogin=2", "Login incomplete: no write access in the data folder ",
     "Login incomplete: no write access in the data folder"},
    {"NoUserNamed", "", "autoLogin=x", "Login incomplete: the unattended login names no user",
     "Login incomplete: the unattended login names no user"},
    {"LoginDataOnTheCommandLine", "", "autoLogin=2;geheim",
     "Login incomplete: autoLogin carries login data on the "
     "command line",
     "autoLogin refused"},
    {"UserWithoutPassword", "", "autoLogin=3", "Login failed: the unattended import does not run",
     "Login failed: the user has no password yet"},
};

INSTANTIATE_TEST_SUITE_P(Stops, UnattendedLoginTest, ::testing::ValuesIn(kUnattendedStops),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoginChainTest, AProgramOnTheNetworkWithLocalDataWarnsAndGoesOn)
{
    // Both values have to be set before openNord, because the warning is given while the client is
    // opened.
    networkProgram = true;
    gPgmSet.programFolder = "/net/share/clavora/";
    openNord({kAnna});
    ASSERT_FALSE(dialogs.requests().empty());
    const std::string& text = dialogs.requests().front().text;
    EXPECT_EQ(text.substr(0, 40), "Warnung: Sie rufen das Programm im Netzw");
    EXPECT_NE(text.find("Programm-Pfad: /net/share/clavora/\rDaten-Pfad: " + base + "nord/"), std::string::npos);
    // The warning does not stop the opening: the login box is shown as for any other client.
    EXPECT_FALSE(login()->LoginGroupBox->isHidden());
}

TEST_F(LoginChainTest, WithoutAnyAdministratorTheLoggedInUserAdministersUsersAndSettings)
{
    // The only user has every right refused, so nobody in this client could manage users. The
    // login raises just the rights for users and settings, tells the user so, and leaves issuing
    // keys refused.
    openNord({{2, "anna", RightsLevelsFilled(UaNo)}});
    typeLogin("anna", kPassword);
    ASSERT_TRUE(shellSession().LoggedIn);
    EXPECT_EQ(gUserAuth->Levels[UserCanEditUsers], UaYesAll);
    EXPECT_EQ(gUserAuth->Levels[UserCanSettings], UaYesAll);
    EXPECT_EQ(gUserAuth->Levels[UserCanKeyIssue], UaNo);
    ASSERT_FALSE(dialogs.requests().empty());
    EXPECT_EQ(dialogs.last().kind, TMsgDlgType::Information);
}

TEST(LoginPage, FollowsTheLanguageOfTheProgram)
{
    TLngEnvironment env;
    ASSERT_TRUE(testsupport::loadShippedLanguageFile(env));
    // This test has no fixture to restore the global language environment, so the old pointer is
    // kept here and put back at the end.
    TLngEnvironment* const saved = gLngEnv;
    gLngEnv = &env;
    env.switchLanguage(lngGerman, lngEnglish);
    {
        // The inner block destroys the page while env still exists and is still the global
        // environment. The one page is kept through all switches, so its labels have to change on
        // their own and not by being built again.
        TFrameLogin page(nullptr);
        EXPECT_EQ(page.PwLabel->text(), QStringLiteral("Passwort:"));
        env.switchLanguage(lngEnglish, lngEnglish);
        EXPECT_EQ(page.PwLabel->text(), QStringLiteral("Password:"));
        EXPECT_EQ(page.UsernameLabel->text(), QStringLiteral("User:"));
        EXPECT_EQ(page.MandantSelectBtn->text(), QStringLiteral("Select"));
        env.switchLanguage(lngGerman, lngEnglish);
        EXPECT_EQ(page.PwLabel->text(), QStringLiteral("Passwort:"));
    }
    gLngEnv = saved;
}

} // namespace
