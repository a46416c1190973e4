// The start mode "DeadlineCheck" as the program runs it: the same start-up as app/main.cpp (all subsystems), no
// main window, over client databases made through the store in a temporary data folder. The question is answered
// by a script and a restart is recorded by the process launcher instead of starting anything.
#include "tests/app/ui/ProgramEnv.h"

#include "app/Subsystems.h"
#include "foundation/DateUnit.h"
#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"
#include "foundation/MandantUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/SettingsFiles.h"
#include "platform/ProcessLauncher.h"
#include "shell/FileSections.h"
#include "shell/DataFileActions.h"
#include "shell/DeadlineCheck.h"
#include "shell/ui/ClavoraMain.h"
#include "store/CoreGlobals.h"
#include "store/HistoryUnit.h"
#include "store/HolderLists.h"
#include "store/MiniDBUnit.h"
#include "support/RecordingLauncher.h"
#include "foundation/StatusMsgList.h"
#include "platform/FileLock.h"
#include "store/StoreWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <optional>

namespace
{

namespace fs = std::filesystem;

struct FileState {
    std::string bytes;
    fs::file_time_type written;
    bool operator==(const FileState&) const = default;
};

class DeadlineCheckRun : public ProgramEnv
{
protected:
    void SetUp() override
    {
        ProgramEnv::SetUp();
        setProcessLauncher(&launcher);
        // Right after an opening the database must already refuse to be saved.
        deadlineCheckServices().databaseOpened = [this](const std::string& file) {
            opened.push_back(file);
            EXPECT_EQ(MainDB ? MainDB->loadState() : -1, kLoadStateNotToBeSaved) << file;
        };
    }

    void TearDown() override
    {
        deadlineCheckServices().databaseOpened = nullptr;
        setProcessLauncher(nullptr);
        setDialogHost(nullptr);
        ProgramEnv::TearDown();
    }

    // A client database folder/baseName.cvd with one key and one person, and due holdings of that many issues
    // with a deadline long past; made through the store as the handover would leave it.
    void makeDatabase(const std::string& folder, const std::string& baseName, int due)
    {
        TMiniDB* const saved = MainDB;
        TMiniDB db;
        InstallKindFormatters(db);
        ASSERT_TRUE(db.openDB(folder, baseName, "Clavora"));
        MainDB = &db;
        const std::int32_t key = db.newNamedRecord(4, "Schlüssel 1", {});
        const std::int32_t person = db.newNamedRecord(5, "Muster", "Anna");
        for (int i = 0; i < due; ++i) {
            std::string guid;
            EXPECT_TRUE(ChangeHolding(guid, key, false, {kHolderPerson, person}, 1, packDate(2020, 1, 1),
                                      packDate(2020, 2, 1 + i), "", "", "", "", "", 0, ""));
        }
        db.flushCacheAndSaveDB();
        db.closeDB();
        MainDB = saved;
    }

    // Runs the program with these switches; the question gets answer. The services the run started go with it, as
    // they go with the process.
    int runCheck(std::vector<std::string> switches, int answer)
    {
        switches.insert(switches.begin(), "DeadlineCheck");
        switches.push_back("multistart");
        PgmParams() = TPgmParams(switches);
        dialogs = std::make_unique<TScriptedDialogHost>();
        dialogs->answer(answer);
        const int code = RunClavora(PgmParams(), [this](TMainProgramHooks& hooks) {
            hooks.createMainWindow = [] { ADD_FAILURE() << "the deadline check makes no main window"; };
            // The program's start installed its own boxes; from the mode on the script answers.
            hooks.onModeDecided = [this](TStartMode) { setDialogHost(dialogs.get()); };
        });
        setDialogHost(nullptr);
        setMainDatabase(nullptr);
        UnitCV100Shutdown();
        HistoryUnitShutdown();
        resetClientRegister();
        return code;
    }

    // Every file of the data folder but the lock files, which an opening may touch.
    std::map<std::string, FileState> dataFiles() const
    {
        std::map<std::string, FileState> files;
        for (const auto& e : fs::recursive_directory_iterator(base)) {
            const std::string ext = e.path().extension().string();
            if (e.is_regular_file() && ext != ".wpf" && ext != ".wpi")
                files[e.path().string()] = {testsupport::readFileBytes(e.path().string()), e.last_write_time()};
        }
        return files;
    }

    static std::string due(int n) { return lngNumberedTextInt(16, n); }

    RecordingLauncher launcher;
    std::unique_ptr<TScriptedDialogHost> dialogs;
    std::vector<std::string> opened;
};

// Twelve clients and a sandbox copy, all with due holdings: ten named lines, "...", and the twelfth client is never
// opened; nothing on disk changes; No ends the run, Yes starts the program again on the data folder checked.
TEST_F(DeadlineCheckRun, ReportsTenClientsThenStopsAndLeavesTheFilesAlone)
{
    std::string reg = "\xEF\xBB\xBF\r\nKurz\tName\t\t\t\t\r\n";
    for (int i = 1; i <= 12; ++i) {
        const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
        makeDatabase(base + "c" + n, "Data-C" + n, i);
        reg += "C" + n + "\tWerk " + n + "\t\t\tc" + n + "\t\r\n";
        if (i == 2) { // a sandbox copy is never checked
            makeDatabase(base + "sand", "Data-S", 1);
            reg += "S\tWerk 02 SANDKASTEN\t\t\tsand\t1\r\n";
        }
    }
    write("data/automaticRegister.csv", reg);
    const auto before = dataFiles();

    ASSERT_EQ(runCheck({"datapath=" + base}, mrNo), 0);
    ASSERT_EQ(dialogs->requests().size(), 1u);
    const TDialogRequest& question = dialogs->last();
    EXPECT_EQ(question.kind, TMsgDlgType::Confirmation);
    ASSERT_FALSE(lngNumberedText(17).empty());
    std::string expected = lngNumberedTextRec(17).Text + "\r\r";
    for (int i = 1; i <= 10; ++i)
        expected += "Werk " + std::string(i < 10 ? "0" : "") + std::to_string(i) + ": " + due(i) + "\r";
    expected += "...\r" + lngNumberedTextRec(14).Text;
    EXPECT_EQ(question.text, expected);
    EXPECT_EQ(due(3), "3 \xC3\xBC"
                      "berschrittene R\xC3\xBC"
                      "ckgabefrist(en)");
    ASSERT_EQ(opened.size(), 11u) << "the eleventh client is opened to find it has due holdings";
    for (std::size_t i = 0; i < opened.size(); ++i) {
        const std::string n = (i < 9 ? "0" : "") + std::to_string(i + 1);
        EXPECT_EQ(opened[i], base + "c" + n + "/Data-C" + n + ".cvd");
    }
    EXPECT_TRUE(launcher.requests.empty());
    EXPECT_EQ(dataFiles(), before) << "no data file, history or change log was written";

    opened.clear();
    ASSERT_EQ(runCheck({"datapath=" + base}, mrYes), 0);
    EXPECT_EQ(opened.size(), 11u);
    ASSERT_EQ(launcher.requests.size(), 1u);
    EXPECT_EQ(launcher.requests[0].program, gPgmSet.programFile);
    // The program opens the data folder the check looked at.
    EXPECT_EQ(launcher.requests[0].arguments, std::vector<std::string>{"datapath=" + base});
    EXPECT_EQ(dataFiles(), before);
}

struct DefaultDatabaseCase {
    const char* name;
    const char* registerFile; // null: none
    bool checked;             // the data folder's own "Data" is counted
};

class DeadlineCheckDefault : public DeadlineCheckRun, public testing::WithParamInterface<DefaultDatabaseCase>
{
};

// The data folder's own database counts only when there is no register at all; a register with its heading alone
// names no client and keeps that database out too.
TEST_P(DeadlineCheckDefault, TheDataFoldersDatabaseIsCheckedOnlyWithoutARegister)
{
    makeDatabase(base, "Data", 3);
    if (GetParam().registerFile)
        write("data/automaticRegister.csv", GetParam().registerFile);
    const auto before = dataFiles();

    ASSERT_EQ(runCheck({"datapath=" + base}, mrNo), 0);
    if (GetParam().checked) {
        ASSERT_EQ(dialogs->requests().size(), 1u);
        EXPECT_EQ(dialogs->last().text,
                  lngNumberedTextRec(17).Text + "\r\r" + due(3) + "\r" + lngNumberedTextRec(14).Text);
        EXPECT_EQ(opened, std::vector<std::string>{base + "Data.cvd"});
    } else {
        EXPECT_TRUE(dialogs->requests().empty());
        EXPECT_TRUE(opened.empty());
    }
    EXPECT_EQ(dataFiles(), before);
}

INSTANTIATE_TEST_SUITE_P(Registers, DeadlineCheckDefault,
                         testing::Values(DefaultDatabaseCase{"NoRegister", nullptr, true},
                                         DefaultDatabaseCase{"HeadingOnly", "\r\nKurz\tName\t\t\t\t\r\n", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A client with nothing due asks nothing; a register entry whose folder holds no database is left out without a
// message and without making that folder.
TEST_F(DeadlineCheckRun, NothingDueOrNoDatabaseAsksNothing)
{
    makeDatabase(base + "a", "Data-A", 0);
    write("data/automaticRegister.csv", "\r\nKurz\tName\t\t\t\t\r\nA\tWerk A\t\t\ta\t\r\nB\tWerk B\t\t\tb\t\r\n");
    ASSERT_EQ(runCheck({"datapath=" + base}, mrYes), 0);
    EXPECT_TRUE(dialogs->requests().empty());
    EXPECT_EQ(opened, std::vector<std::string>{base + "a/Data-A.cvd"});
    EXPECT_FALSE(fs::exists(base + "b"));
    EXPECT_TRUE(launcher.requests.empty());
}

// A register entry whose data file is a letter under the client's name is no database: the check does not open it
// (no lock files beside it), says it could not be checked, and leaves it as it was.
TEST_F(DeadlineCheckRun, AClientFileThatIsNoDatabaseIsNamedAndLeftAsItWas)
{
    makeDatabase(base + "a", "Data-A", 1);
    write("data/b/Data-B.cvd", "Sehr geehrte Damen und Herren,\r\n");
    write("data/automaticRegister.csv", "\r\nKurz\tName\t\t\t\t\r\nA\tWerk A\t\t\ta\t\r\nB\tWerk B\t\t\tb\t\r\n");
    testing::internal::CaptureStderr();
    const int code = runCheck({"datapath=" + base}, mrNo);
    (void)testing::internal::GetCapturedStderr();

    EXPECT_NE(code, 0);
    ASSERT_EQ(dialogs->requests().size(), 1u);
    EXPECT_EQ(dialogs->last().text, lngNumberedTextRec(17).Text + "\r\rWerk A: " + due(1) + "\rWerk B: " +
                                        lngNumberedTextRec(478).Text + "\r" + lngNumberedTextRec(14).Text);
    EXPECT_EQ(opened, std::vector<std::string>{base + "a/Data-A.cvd"});
    EXPECT_EQ(read("data/b/Data-B.cvd"), "Sehr geehrte Damen und Herren,\r\n");
    for (const char* lock : {"data/b/Data-B.cvd.wpf", "data/b/Data-B.cvd.wpi"})
        EXPECT_FALSE(exists(lock)) << lock;
}

// The check asks in the station's language, not the desktop's: the switch "lng" (which the autostart entry carries)
// first, else the language stored for the station; the program it starts on Yes shows the same language.
TEST_F(DeadlineCheckRun, TheQuestionSpeaksTheStationsLanguage)
{
    const std::string german = "Clavora Fristenpr\xC3\xBC"
                               "fung\r\r1 \xC3\xBC"
                               "berschrittene R\xC3\xBC"
                               "ckgabefrist(en)\rM\xC3\xB6"
                               "chten Sie das Programm jetzt starten?";
    const std::string english =
        "Clavora deadline check\r\r1 return deadline(s) passed\rDo you want to start the program now?";
    const struct {
        const char* name;
        const char* desktop;  // the locale at the login
        const char* language; // the switch, empty for none
        const char* stored;   // the language stored for the station, empty for none
        const std::string& question;
    } cases[] = {
        {"German switch on an English desktop", "en_US.UTF-8", "lng=de", "", german},
        {"English switch on a German desktop", "de_DE.UTF-8", "lng=EN", "", english},
        {"English stored on a German desktop", "de_DE.UTF-8", "", "EN", english},
        {"German stored on an English desktop", "en_GB.UTF-8", "", "DE", german},
        {"the switch before the stored language", "de_DE.UTF-8", "Lng=en", "DE", english},
    };
    makeDatabase(base, "Data", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::setenv("LC_ALL", c.desktop, 1);
        readUserLanguage();
        setRegistrySetting("Lng", c.stored);
        launcher.requests.clear();
        std::vector<std::string> switches{"datapath=" + base};
        if (*c.language)
            switches.emplace_back(c.language);
        ASSERT_EQ(runCheck(switches, mrYes), 0);
        ASSERT_EQ(dialogs->requests().size(), 1u);
        EXPECT_EQ(dialogs->last().text, c.question);
        ASSERT_EQ(launcher.requests.size(), 1u);
        std::vector<std::string> started{"datapath=" + base};
        if (*c.language)
            started.emplace_back("Lng=" + std::string(c.language).substr(4));
        EXPECT_EQ(launcher.requests[0].arguments, started);
    }
    setRegistrySetting("Lng", "");
}

// Without any data folder the check cannot start: it says why and fails.
TEST_F(DeadlineCheckRun, FailsWithoutABaseDataFolder)
{
    testing::internal::CaptureStderr();
    const int code = runCheck({}, mrYes);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(code, 0);
    EXPECT_NE(err.find("no data folder"), std::string::npos) << err;
    EXPECT_TRUE(dialogs->requests().empty());
    EXPECT_TRUE(opened.empty());
}

// A client whose data file another workstation is saving (its write-access file held longer than the wait): before,
// the walk stopped at the question whether to wait on, a box at the desktop's login that nobody answers. Now the
// client is left after the attempts with the reason in the status log, the other clients are reported, the question
// says which client was not checked and why, and the run ends non-zero.
TEST_F(DeadlineCheckRun, AClientKeptOutOfTheWriteAccessIsLoggedAndLeftWithoutAQuestion)
{
    makeDatabase(base + "a", "Data-A", 1);
    makeDatabase(base + "b", "Data-B", 2);
    write("data/automaticRegister.csv", "\r\nKurz\tName\t\t\t\t\r\nA\tWerk A\t\t\ta\t\r\nB\tWerk B\t\t\tb\t\r\n");
    const std::string held = base + "b/Data-B.cvd.wpf";
    FileLock otherSaves;
    ASSERT_EQ(otherSaves.acquire(held), LockOutcome::Acquired);
    setStoreWait([](int) {});
    const int logged = gStatusLog->count();
    testing::internal::CaptureStderr();
    const int code = runCheck({"datapath=" + base}, mrNo);
    const std::string err = testing::internal::GetCapturedStderr();
    setStoreWait({});

    EXPECT_NE(code, 0);
    EXPECT_NE(err.find("could not be checked"), std::string::npos) << err;
    ASSERT_EQ(dialogs->requests().size(), 1u) << dialogs->requests().front().text;
    EXPECT_EQ(dialogs->last().text, lngNumberedTextRec(17).Text + "\r\rWerk A: " + due(1) + "\rWerk B: " +
                                        lngNumberedTextRec(477).Text + "\r" + lngNumberedTextRec(14).Text);
    EXPECT_NE(lngNumberedTextRec(477).Text.find("Arbeitsplatz"), std::string::npos);
    EXPECT_EQ(opened, std::vector<std::string>{base + "a/Data-A.cvd"});
    int reasons = 0;
    for (int i = std::max(logged, gStatusLog->firstIndex()); i < gStatusLog->count(); ++i)
        reasons += gStatusLog->entry(i).functionName == "TAccessProtection.Start()" &&
                   gStatusLog->entry(i).detail.find(held) != std::string::npos;
    EXPECT_GT(reasons, 0) << "the refusal's reason is in the status log";
}

// With nothing due elsewhere the check still says that a client was kept out by another workstation's save.
TEST_F(DeadlineCheckRun, AClientKeptOutIsNamedEvenWhenNothingElseIsDue)
{
    makeDatabase(base + "a", "Data-A", 0);
    makeDatabase(base + "b", "Data-B", 0);
    write("data/automaticRegister.csv", "\r\nKurz\tName\t\t\t\t\r\nA\tWerk A\t\t\ta\t\r\nB\tWerk B\t\t\tb\t\r\n");
    FileLock otherSaves;
    ASSERT_EQ(otherSaves.acquire(base + "b/Data-B.cvd.wpf"), LockOutcome::Acquired);
    setStoreWait([](int) {});
    testing::internal::CaptureStderr();
    const int code = runCheck({"datapath=" + base, "lng=EN"}, mrNo);
    (void)testing::internal::GetCapturedStderr();
    setStoreWait({});

    EXPECT_NE(code, 0);
    ASSERT_EQ(dialogs->requests().size(), 1u);
    EXPECT_EQ(dialogs->last().text, lngNumberedTextRec(17).Text + "\r\rWerk B: " + lngNumberedTextRec(477).Text + "\r" +
                                        lngNumberedTextRec(14).Text);
}

} // namespace
