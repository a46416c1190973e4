// A key holder's link to another client database, from the running program: the window's button starts the second
// instance (the launcher is a fake that records the command line), and that instance, started here with the same
// command line on the other data folder, logs in by itself only as the same user with the same password; otherwise
// it shows the login page as usual. The one-time file is gone after either start.
#include "tests/app/ui/RunningProgram.h"

#include "support/TestSupport.h"

#include "foundation/MandantUnit.h"
#include "foundation/PgmParams.h"
#include "foundation/PgmSet.h"
#include "frames/ui/ExtraDbLinkForm.h"
#include "platform/ProcessLauncher.h"
#include "shell/LoginLogic.h"
#include "shell/ShellPages.h"
#include "shell/ShellSession.h"
#include "shell/UserAuthUnit.h"
#include "shell/UsersLogic.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/LoginView.h"
#include "shell/ui/PageFrames.h"
#include "store/CoreGlobals.h"
#include "store/CoreLogs.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"
#include "store/Passwords.h"
#include "support/RecordingLauncher.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

constexpr const char* kSamePassword = "Wald-Weg-2026!";
constexpr std::int32_t kAnnaId = 2;

class OtherDatabaseLoginTest : public RunningProgram
{
protected:
    void SetUp() override
    {
        RunningProgram::SetUp();
        m_errorLog = ErrorLogFile;
        setProcessLauncher(&launcher);
    }
    void TearDown() override
    {
        setProcessLauncher(nullptr);
        releaseExtraDbLinkForm();
        ErrorLogFile = m_errorLog;
        RunningProgram::TearDown();
    }

    // The program with its error log in the test's folder (the end of each run clears the log's name), started
    // afresh as a new process would be: without the login, base data folder and data path of the run before.
    void run(std::vector<std::string> switches, const std::function<void(TClavoraForm&)>& body)
    {
        resetSession();
        resetClientRegister();
        gPgmSet.dataPath.clear();
        ErrorLogFile = path("logs/errors.log");
        runProgram(std::move(switches), body);
    }
    std::string errorLog() const { return exists("logs/errors.log") ? read("logs/errors.log") : std::string(); }

    // A client in folder (with trailing "/") whose user of id 2 has that name and password, and a key holder.
    std::int32_t makeClient(const std::string& folder, const std::string& name, const std::string& password)
    {
        fs::create_directories(folder);
        testsupport::writeFileBytes(folder + "Data.cvd",
                                    "\x01\r\nLastID=20\r\nFileTitle=\r\nAppName=Clavora\r\nAppOptions=\r\n"
                                    "i=1,c=12\r\ni=2,c=1\r\n");
        TMiniDB db;
        EXPECT_TRUE(db.openDB(folder, "Data", "Clavora"));
        TWriteAccess access(db);
        EXPECT_TRUE(access.held());
        std::int32_t holder = 0;
        {
            TUpdateBracket update(db);
            db.setField(kAnnaId, "n", name);
            db.setField(kAnnaId, "rg", BuildRightsString(kAnnaId, RightsLevelsFilled(UaYesAll)));
            EXPECT_TRUE(SetUserPassword(db, kAnnaId, password));
            holder = db.newNamedRecord(5, "Hans Meier", "");
        }
        access.end();
        db.closeDB();
        return holder;
    }

    // Logs in as anna on the client in base and presses "Datenbank aufrufen" for the other folder; the command line
    // the second instance was started with.
    std::vector<std::string> startOtherInstance(std::int32_t holder, const std::string& otherFolder)
    {
        std::vector<std::string> arguments;
        run({"datapath=" + base}, [&](TClavoraForm& form) {
            logIn(form, "anna", kSamePassword);
            ASSERT_TRUE(shellSession().LoggedIn);
            ASSERT_TRUE(ShowItemInItsPage(holder, true));
            ASSERT_EQ(pageCallbacks().currentPage(), pgPersons);
            whenShown<TExtraDbLinkForm>([&otherFolder](TExtraDbLinkForm& window) {
                window.PathEd->setText(QString::fromStdString(otherFolder));
                window.OkBtn->click();
            });
            // The edit menu opened (which sets its items' states), then its item.
            QAction* item = form.menus()->item("LinkToExtraDB1");
            ASSERT_NE(item, nullptr);
            for (QObject* owner : item->associatedObjects())
                if (auto* menu = qobject_cast<QMenu*>(owner))
                    emit menu->aboutToShow();
            ASSERT_TRUE(item->isEnabled()) << "a key holder is shown";
            item->trigger();
            ASSERT_EQ(launcher.requests.size(), 1u);
            arguments = launcher.requests.front().arguments;
            EXPECT_EQ(MainDB->getField(holder, "otherDB"), otherFolder) << "the link is kept for the holder";
            EXPECT_TRUE(errors().empty()) << errors().front();
        });
        return arguments;
    }

    static std::string loginFileOf(const std::vector<std::string>& arguments)
    {
        for (const std::string& argument : arguments)
            if (argument.rfind("autoLoginFile=", 0) == 0)
                return argument.substr(std::string("autoLoginFile=").size());
        return {};
    }

    RecordingLauncher launcher;

private:
    std::string m_errorLog;
};

struct OtherClientCase {
    const char* name;
    const char* userName; // of id 2 in the other client
    bool copyOfTheFirst;  // the other client's file is a copy of the first one's (the same user record)
    bool logsInByItself;
};

class OtherDatabaseLoginCases : public OtherDatabaseLoginTest, public testing::WithParamInterface<OtherClientCase>
{
};

TEST_P(OtherDatabaseLoginCases, TheSecondInstanceLogsInOnlyAsTheSameUser)
{
    const OtherClientCase& c = GetParam();
    const std::int32_t holder = makeClient(base, "anna", kSamePassword);
    const std::string other = dir("andere Daten") + "/";
    if (c.copyOfTheFirst)
        fs::copy_file(base + "Data.cvd", other + "Data.cvd");
    else
        (void)makeClient(other, c.userName, kSamePassword); // a digest of its own, even for the same password

    const std::vector<std::string> arguments = startOtherInstance(holder, other);
    const std::string loginFile = loginFileOf(arguments);
    ASSERT_FALSE(loginFile.empty());
    // The user id, the random token and the keyed fingerprint of the user: no record line, no password digest.
    const std::string content = testsupport::readFileBytes(loginFile);
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(content, parts, std::regex("token;2;([0-9a-f]{64});[0-9a-f]{64}"))) << content;
    const std::string token = parts[1];
    for (const std::string& argument : arguments)
        EXPECT_EQ(argument.find(token), std::string::npos) << argument;

    // The second instance, with that command line (its "multistart" is added again by the start).
    std::vector<std::string> switches(arguments.begin(), arguments.end() - 1);
    ASSERT_EQ(arguments.back(), "multistart");
    run(switches, [&](TClavoraForm& form) {
        EXPECT_FALSE(fs::exists(loginFile)) << "the file is read once and removed";
        QApplication::processEvents(); // the queued click of the login button
        EXPECT_EQ(shellSession().LoggedIn, c.logsInByItself);
        EXPECT_TRUE(errors().empty()) << errors().front();
        if (c.logsInByItself) {
            EXPECT_EQ(storeSession().LoggedInUserId, kAnnaId);
            EXPECT_EQ(MainDB->fileName(), other + "Data.cvd");
            EXPECT_EQ(MainDB->loadState(), TMiniDB::kLoadOk) << "the other client is worked on as usual";
            // A logout ends the token's use: the next login asks again.
            menu(form, "Logout1");
            QApplication::processEvents();
            EXPECT_FALSE(shellSession().LoggedIn);
        } else {
            EXPECT_EQ(pageCallbacks().currentPage(), 0) << "the login page";
        }
        EXPECT_FALSE(shellSession().LoggedIn);
        // Typing still works on the login page.
        logIn(form, c.userName, kSamePassword);
        EXPECT_TRUE(shellSession().LoggedIn);
    });
    EXPECT_EQ(errorLog().find(token), std::string::npos) << "the token never goes into a log";
    EXPECT_EQ(errorLog().find("the user is not the same") == std::string::npos, c.logsInByItself) << errorLog();
}

INSTANTIATE_TEST_SUITE_P(Clients, OtherDatabaseLoginCases,
                         testing::Values(OtherClientCase{"SameUserRecord", "anna", true, true},
                                         OtherClientCase{"SameNameOtherDigest", "anna", false, false},
                                         OtherClientCase{"OtherUserWithThatId", "bernd", false, false}),
                         [](const testing::TestParamInfo<OtherClientCase>& info) { return info.param.name; });

// A token file planted by somebody else or readable by others is refused; the login page asks as usual.
TEST_F(OtherDatabaseLoginTest, AFileOthersMayReadIsRefusedAndRemoved)
{
    const std::int32_t holder = makeClient(base, "anna", kSamePassword);
    const std::string other = dir("andere Daten") + "/";
    fs::copy_file(base + "Data.cvd", other + "Data.cvd");
    const std::vector<std::string> arguments = startOtherInstance(holder, other);
    const std::string loginFile = loginFileOf(arguments);
    ASSERT_FALSE(loginFile.empty());
    fs::permissions(loginFile, fs::perms::group_read, fs::perm_options::add);
    run(std::vector<std::string>(arguments.begin(), arguments.end() - 1), [&](TClavoraForm&) {
        QApplication::processEvents();
        EXPECT_FALSE(shellSession().LoggedIn);
        EXPECT_FALSE(fs::exists(loginFile));
    });
    EXPECT_NE(errorLog().find("login file may be read by others"), std::string::npos) << errorLog();
}

} // namespace
