// The handover import in the program as it starts (the real start-up of app/main.cpp, offscreen): the unattended
// import named by "autoImport" after a one-time login file, its log lines and the exit code the login chain ends
// the program with; a failed one ends it with a non-zero code. Only message boxes are scripted, and the end of the
// application is recorded instead of leaving a message loop the test does not run.
#include "tests/app/ui/RunningProgram.h"

#include "foundation/MsgDlgUnit.h"
#include "frames/KeyHoldersUnit.h"
#include "frames/ui/FrameKeysView.h"
#include "frames/ui/KeyPartsSetup.h"
#include "import/ui/ImportForm.h"
#include "foundation/PgmParams.h"
#include "foundation/ProtectedString.h"
#include "shell/FeatureServices.h"
#include "shell/ImportTransfers.h"
#include "shell/LoginLogic.h"
#include "shell/MainSettings.h"
#include "shell/ShellPages.h"
#include "shell/ShellSession.h"
#include "shell/UserAuthUnit.h"
#include "shell/UsersLogic.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ClavoraMain.h"
#include "shell/ui/LoginChain.h"
#include "shell/ui/LoginView.h"
#include "shell/ui/MainMenus.h"
#include "shell/ui/PageFrames.h"
#include "store/CoreGlobals.h"
#include "store/HolderLists.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"
#include "store/Passwords.h"
#include "store/StoreWait.h"
#include "platform/FileLock.h"
#include "foundation/StatusMsgList.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{

constexpr const char* kPassword = "Wald-Weg-2026!";
constexpr std::int32_t kAnna = 2;

constexpr const char* kHandoversCsv = "Schlüssel;Person;Ausgabe;Rückgabe;Art;Anzahl\r\n"
                                      "K1;Meier, Hans;03.05.2021;;Ausgabe;1\r\n"
                                      "K1;Schulz, Eva;10.05.2021;01.05.2021;;2\r\n"
                                      "K1;Meier, Hans;;am 3.5.2022 zurück;Rückgabe;1\r\n";

std::string handoversIpo(const std::string& dataFile)
{
    return "DataFileName=" + dataFile +
           "\r\nContainsColumnHeader=1\r\nDateFormat=DD.MM.YYYY\r\nPrimaryContentClass=15\r\n"
           "KeySystemID=1\r\nBuildingID=0\r\nFields=191;195;181;182;184;188;\r\n";
}

class HandoverImportWiringTest : public RunningProgram
{
protected:
    void SetUp() override
    {
        RunningProgram::SetUp();
        m_errorLog = ErrorLogFile;
        m_successLog = SuccessLogFile;
        m_importPath = ImportPathSetting;
    }
    void TearDown() override
    {
        resetImportFileDialogs();
        ErrorLogFile = m_errorLog;
        SuccessLogFile = m_successLog;
        ImportPathSetting = m_importPath;
        RunningProgram::TearDown();
    }

    // The client: user anna with every right, key K1 in locking system 1 with 3 in stock, and the two persons.
    void makeClient(bool withUser)
    {
        // The settings record 1 and, with a user, anna's record 2 as a client file holds them.
        write("data/Data.cvd", std::string("\x01\r\nLastID=20\r\nFileTitle=\r\nAppName=Clavora\r\nAppOptions=\r\n") +
                                   "i=1,c=12\r\n" + (withUser ? "i=2,c=1\r\n" : ""));
        TMiniDB db;
        ASSERT_TRUE(db.openDB(base, "Data", "Clavora"));
        TWriteAccess access(db);
        ASSERT_TRUE(access.held());
        {
            TUpdateBracket update(db);
            if (withUser) {
                db.setField(kAnna, "n", "anna");
                db.setField(kAnna, "rg", BuildRightsString(kAnna, RightsLevelsFilled(UaYesAll)));
                ASSERT_TRUE(SetUserPassword(db, kAnna, kPassword));
            }
            K1 = db.newNamedRecord(4, "K1", "");
            db.setKeySystem(K1, 1);
            db.setField(K1, "total", "3");
            db.setField(K1, "cnt", "3");
            meier = db.newNamedRecord(5, "Hans Meier", "");
            schulz = db.newNamedRecord(5, "Schulz, Eva", "");
        }
        access.end();
        db.closeDB();
    }
    // The one-time login file of anna, readable by this user alone.
    std::string loginFile()
    {
        const std::string file = dir("secret") + "/login.token";
        write("secret/login.token", std::to_string(kAnna) + ";" + protectString(kAnna, kPassword, true) + ";");
        ::chmod(file.c_str(), 0600);
        return file;
    }
    void writeImport(const std::string& csv)
    {
        write("imports/handovers.csv", csv);
        write("imports/handovers.ipo", handoversIpo("handovers.csv"));
    }

    // Starts the program with these switches and runs body where the message loop would run.
    void runProgram(std::vector<std::string> switches, const std::function<void(TClavoraForm&)>& body)
    {
        // What the program settings "ErrorLogFile", "SuccessLogFile" and "ImportPath" give; the end of each run
        // clears the logs' names.
        ErrorLogFile = path("logs/errors.log");
        SuccessLogFile = path("logs/success.log");
        ImportPathSetting = dir("imports");
        RunningProgram::runProgram(std::move(switches), body);
    }

    std::string errorLog() const { return logText("logs/errors.log"); }
    std::string successLog() const { return logText("logs/success.log"); }
    std::string logText(const std::string& name) const { return exists(name) ? read(name) : std::string(); }

    std::int32_t K1 = 0, meier = 0, schulz = 0;

private:
    std::string m_errorLog, m_successLog, m_importPath;
};

// File > "Übergaben importieren ...": the window opens for handovers, a profile is loaded, checked and imported,
// and the keys page shows who holds K1 now.
TEST_F(HandoverImportWiringTest, HandoversImportedFromTheFileMenuShowInTheKeysHoldersGrid)
{
    makeClient(false);
    writeImport("Schlüssel;Person;Ausgabe;Rückgabe;Art;Anzahl\r\n"
                "K1;Meier, Hans;03.05.2021;;Ausgabe;1\r\n"
                "K1;Schulz, Eva;10.05.2021;01.05.2021;;2\r\n");
    const std::string profile = dir("imports") + "/handovers.ipo";
    importFileDialogs().open = [profile](const std::string&, const std::string&, const std::string&) {
        return std::optional<std::string>(profile);
    };
    runProgram({"datapath=" + base}, [this](TClavoraForm& form) {
        TFrameLogin* login = LoginFrameOf(form);
        login->LoginOkBtn->click();
        ASSERT_TRUE(shellSession().LoggedIn);

        // Acts once the window stands in its modal loop, as a user would.
        std::vector<std::string> steps;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, qApp, [this, &steps, &poll] {
            TImportForm* window = importForm();
            if (!window->isVisible())
                return;
            poll.stop();
            steps.push_back(std::to_string(window->TableContentCombo->currentData().toInt()));
            dialogs.answer(mrYes); // "Daten laden?"
            window->OpenBtn->click();
            window->CheckBtn->click();
            steps.push_back(window->ImportBtn->isEnabled() ? "checked" : "check failed");
            window->ImportBtn->click();
            if (window->isVisible()) {
                steps.push_back("still open");
                window->reject();
            }
        });
        poll.start(5);
        QAction* item = form.menus()->item("ImportTransfer1");
        ASSERT_NE(item, nullptr);
        item->trigger();
        poll.stop();
        EXPECT_EQ(steps, (std::vector<std::string>{"15", "checked"}));
        for (const TDialogRequest& r : dialogs.requests())
            EXPECT_NE(r.kind, TMsgDlgType::Error) << r.text;

        pageCallbacks().showPage(pgKeys, true);
        auto* keysPage = qobject_cast<TFrameKeysView*>(form.pageWidget(pgKeys));
        ASSERT_NE(keysPage, nullptr);
        ASSERT_TRUE(keysPage->keys().SelectItem(K1));
        TKeyPageParts* parts = keyPageParts();
        ASSERT_NE(parts, nullptr);
        std::vector<std::string> holders;
        for (const TKeyHolderRow& row : parts->Holders.Rows)
            if (row.holding)
                holders.push_back(std::to_string(row.holding->holderId) + " x" + row.holding->quantity);
        EXPECT_EQ(holders, std::vector<std::string>{std::to_string(meier) + " x1"});
        EXPECT_EQ(MainDB->getField(K1, "cnt"), "2");
    });
}

TEST_F(HandoverImportWiringTest, TheEngineOfTheImportIsWired)
{
    runProgram({"datapath=" + base}, [](TClavoraForm&) {
        EXPECT_NE(service<IImportTransfers>(), nullptr);
        EXPECT_NE(service<IImportViews>(), nullptr);
    });
}

// A one-time login file and "autoImport=handovers.ipo": the profile is found in the import folder, the table beside
// it, the rows are carried out without a box, the success log says so, and the program ends with 0.
TEST_F(HandoverImportWiringTest, TheUnattendedImportRunsAfterTheLoginAndEndsTheProgramWithZero)
{
    makeClient(true);
    writeImport(kHandoversCsv);
    runProgram({"datapath=" + base, "autoLoginFile=" + loginFile(), "autoImport=handovers.ipo"}, [this](TClavoraForm&) {
        QApplication::processEvents(); // the queued click of the login
        EXPECT_TRUE(shellSession().LoggedIn);
        EXPECT_EQ(endCodes, std::vector<int>{0}) << errorLog();
        EXPECT_TRUE(dialogs.requests().empty()) << dialogs.last().text;
        EXPECT_NE(successLog().find("Import successful\t" + dir("imports") + "/handovers.ipo"), std::string::npos)
            << successLog();
        EXPECT_EQ(errorLog(), "");
        EXPECT_EQ(MainDB->getField(K1, "cnt"), "3");
        EXPECT_EQ(MainDB->getField(K1, "own"), "");
        EXPECT_EQ(PgmParams().findParam("autoImport"), 0) << "the switch is spent";
        EXPECT_FALSE(importForm()->isVisible()) << "the window is not left open";
        EXPECT_TRUE(importForm()->model().fileName().empty());

        // A second login of the same run does not import again.
        ASSERT_TRUE(Logout(*ClavoraMainWindow(), true));
        TFrameLogin* login = LoginFrameOf(*ClavoraMainWindow());
        login->LoginNameCombo->setEditText("anna");
        login->LoginPWEd->setText(kPassword);
        login->LoginOkBtn->click();
        EXPECT_TRUE(shellSession().LoggedIn);
        EXPECT_EQ(endCodes, std::vector<int>{0});
        const std::string lines = successLog();
        EXPECT_EQ(lines.find("Import successful"), lines.rfind("Import successful")) << "imported once";
    });
}

// A client without users logs in without a name, whether the login is confirmed by a click or by the unattended
// login: the import runs under that login, as the interactive login of the client would, and ends the program with 0.
TEST_F(HandoverImportWiringTest, OnAClientWithoutUsersTheNamelessLoginImports)
{
    for (const bool unattended : {false, true}) {
        SCOPED_TRACE(unattended ? "autoLogin" : "OK clicked");
        std::filesystem::remove_all(base);
        std::filesystem::remove_all(dir("logs"));
        dir("data");
        makeClient(false);
        writeImport(kHandoversCsv);
        endCodes.clear();
        std::vector<std::string> switches{"datapath=" + base, "autoImport=handovers.ipo"};
        if (unattended)
            switches.push_back("autoLogin=2"); // no such record: the client has no user to name
        runProgram(switches, [&](TClavoraForm& form) {
            QApplication::processEvents(); // the queued click of the unattended login
            if (!unattended)
                LoginFrameOf(form)->LoginOkBtn->click();
            EXPECT_TRUE(shellSession().LoggedIn);
            EXPECT_EQ(storeSession().LoggedInUserId, 0);
            EXPECT_EQ(endCodes, std::vector<int>{0}) << errorLog();
            EXPECT_EQ(errorLog().find("Login missing"), std::string::npos) << errorLog();
            EXPECT_NE(successLog().find("Import successful"), std::string::npos) << successLog();
            EXPECT_EQ(PgmParams().findParam("autoImport"), 0) << "the switch is spent";
        });
    }
}

// Failures end the program with a non-zero code, say their reason on standard error and name the error log, which
// holds the reason's line.
TEST_F(HandoverImportWiringTest, AFailedUnattendedImportEndsTheProgramWithNonZero)
{
    const std::string profile = dir("imports") + "/handovers.ipo";
    const std::string missing = dir("imports") + "/missing.csv";
    const struct {
        const char* what;
        std::function<void()> arrange;
        std::vector<std::string> reasons; // on standard error in this order, and in the error log
    } cases[] = {
        {"a missing data file",
         [this] { write("imports/handovers.ipo", handoversIpo("missing.csv")); },
         {"Import failed: Data file not found (" + missing + "): " + profile}},
        {"a data file that cannot be read",
         [this] {
             write("imports/handovers.ipo", handoversIpo("handovers.csv"));
             std::filesystem::create_directories(path("imports/handovers.csv"));
         },
         {"Import failed: Data file could not be read (" + dir("imports") + "/handovers.csv): " + profile}},
        {"a missing profile", [] {}, {"Import failed: Profile not found: " + profile}},
        {"a profile that cannot be read",
         [this] { std::filesystem::create_directories(path("imports/handovers.ipo")); },
         {"Import failed: Profile could not be read: " + profile}},
        {"failing rows",
         [this] {
             writeImport("Schlüssel;Person;Ausgabe;Rückgabe;Art;Anzahl\r\nK1;Meier, Hans;03.05.2021;;verschenkt;1\r\n");
         },
         {"Import failed: " + profile, "unknown Transfer Type"}},
        {"a person's name in the key column",
         [this] { writeImport("Schlüssel;Person;Ausgabe;Rückgabe;Art;Anzahl\r\nMeier, Hans;;03.05.2021;;;1\r\n"); },
         {"Import failed: " + profile, "Person nicht gefunden."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(base);
        std::filesystem::remove_all(dir("logs"));
        std::filesystem::remove_all(dir("imports"));
        dir("data");
        dir("imports");
        makeClient(true);
        c.arrange();
        endCodes.clear();
        const std::vector<std::string> switches{"datapath=" + base, "autoImport=handovers.ipo",
                                                "autoLoginFile=" + loginFile()};
        testing::internal::CaptureStderr();
        runProgram(switches, [&](TClavoraForm&) {
            QApplication::processEvents();
            ASSERT_EQ(endCodes.size(), 1U);
            EXPECT_NE(endCodes[0], 0);
            EXPECT_EQ(successLog().find("Import successful"), std::string::npos);
            EXPECT_EQ(MainDB->getField(K1, "cnt"), "3");
        });
        const std::string said = testing::internal::GetCapturedStderr();
        const std::string log = errorLog();
        std::size_t atSaid = 0;
        for (const std::string& reason : c.reasons) {
            atSaid = said.find(reason, atSaid);
            EXPECT_NE(atSaid, std::string::npos) << reason << "\n" << said;
            // The log's line has the word and the text tab-separated: "Import failed<TAB>reason: profile".
            std::string line = reason;
            if (line.rfind("Import failed: ", 0) == 0)
                line.replace(13, 2, "\t");
            EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
        }
        EXPECT_NE(said.find("Error log: " + path("logs/errors.log") + "\n"), std::string::npos) << said;
    }
}

// Another workstation saving the client (its write-access file held) longer than the wait: before, the unattended
// run stopped at the question whether to wait on, and the box waited for a click nobody gives. Now nothing is
// asked: after the attempts the reason goes to the status and error logs, no box waits, and the run ends non-zero.
TEST_F(HandoverImportWiringTest, AnUnattendedRunKeptOutOfTheWriteAccessLogsWhyAndEndsWithoutAQuestion)
{
    makeClient(true);
    writeImport(kHandoversCsv);
    FileLock otherSaves;
    ASSERT_EQ(otherSaves.acquire(base + "Data.cvd.wpf"), LockOutcome::Acquired);
    setStoreWait([](int) {});
    const int logged = gStatusLog->count();
    testing::internal::CaptureStderr();
    runProgram({"datapath=" + base, "autoLoginFile=" + loginFile(), "autoImport=handovers.ipo"}, [this](TClavoraForm&) {
        QApplication::processEvents();
        EXPECT_FALSE(shellSession().LoggedIn);
        EXPECT_EQ(endCodes, std::vector<int>{1});
    });
    (void)testing::internal::GetCapturedStderr();
    setStoreWait({});
    for (const TDialogRequest& asked : dialogs.requests())
        ADD_FAILURE() << "a box waits for nobody: " << asked.text;
    int reasons = 0;
    for (int i = std::max(logged, gStatusLog->firstIndex()); i < gStatusLog->count(); ++i)
        reasons += gStatusLog->entry(i).functionName == "TAccessProtection.Start()" &&
                   gStatusLog->entry(i).detail.find(base + "Data.cvd.wpf") != std::string::npos;
    EXPECT_GT(reasons, 0) << "the refusal's reason is in the status log";
    EXPECT_NE(errorLog().find(base + "Data.cvd.wpf"), std::string::npos) << errorLog();
    EXPECT_EQ(successLog().find("Import successful"), std::string::npos);
}

} // namespace
