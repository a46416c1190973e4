// The main program's steps in one process, with the toolkit replaced by recording hooks.
#include "foundation/Base32.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmParams.h"
#include "foundation/PgmSet.h"
#include "foundation/ProgramModes.h"
#include "shell/LanguageFile.h"
#include "shell/MainProgram.h"
#include "shell/SingleInstance.h"
#include "store/CoreTexts.h"
#include "support/TestSupport.h"

#include "foundation/LngEnvironment.h"
#include "foundation/LngFile.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace
{

// Runs RunMainProgram inside the test process. The hooks and the start mode entries append their
// names to m_steps, so a test compares that list to see which steps ran and in what order. The
// single-instance name, the environment variable, the run flags and TimeTravelActive are real
// process-wide state, which is why SetUp and TearDown put them in order around each test.
class MainProgramSteps : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_dir.path() / "run");
        // The XDG rules want a runtime folder that its owner alone can enter. Replacing the
        // permissions drops the group and other bits that the umask may have left.
        std::filesystem::permissions(m_dir.path() / "run", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        // The value is copied because setenv may invalidate the pointer that getenv returned.
        // Unset and empty both become an empty string, and TearDown then unsets the variable.
        m_oldRuntime = old ? old : "";
        setenv("XDG_RUNTIME_DIR", m_dir.file("run").c_str(), 1);
        runFlags() = {};

        // No time passes here: the requested steps are only added up, so a test can check a long
        // wait at once.
        m_hooks.wait.sleep = [this](std::chrono::milliseconds step) { m_waited += step; };
        m_hooks.wait.pump = [] {};
        m_hooks.closeLoaderWindow = [this] { m_steps.push_back("closeLoader"); };
        m_hooks.ensureLanguageFile = [this] {
            m_steps.push_back("language");
            return m_languageFound;
        };
        m_hooks.setApplicationTitle = [this](std::string_view title) {
            m_steps.push_back("title " + std::string(title));
        };
        m_hooks.createMainWindow = [this] { m_steps.push_back("create"); };
        m_hooks.afterFormCreate1 = [this] { m_steps.push_back("show"); };
        m_hooks.afterFormCreate2 = [this] { m_steps.push_back("login"); };
        // An empty m_loop stands for a loop that ends at once with 0. A test that must act while
        // the program is running puts its code there.
        m_hooks.runMessageLoop = [this] {
            m_steps.push_back("loop");
            return m_loop ? m_loop() : 0;
        };
        m_hooks.tearDown = [this] { m_steps.push_back("tearDown"); };
        // The decided mode goes into the same list, which is why the expected lists begin with a
        // mode name.
        m_hooks.onModeDecided = [this](TStartMode mode) { m_steps.push_back(startModeName(mode)); };
        m_hooks.handOverTime = std::chrono::milliseconds(500);

        m_entries.makeSetup = [this] { return job("makeSetup", 0); };
        m_entries.uninstall = [this] { return job("uninstall", 0); };
        m_entries.deadlineCheck = [this] { return job("deadlineCheck", 0); };
        // The code 3 differs from the 0 of the other jobs, so the test can see that a job's result
        // becomes the exit code.
        m_entries.postInstall = [this](const TPgmParams&) { return job("postInstall", 3); };
    }

    void TearDown() override
    {
        if (m_oldRuntime.empty())
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", m_oldRuntime.c_str(), 1);
        runFlags() = {};
        // This flag is a global of its own beside runFlags(), and without the reset a time travel
        // test would leak into the tests after it.
        TimeTravelActive = false;
    }

    int job(const std::string& name, int code)
    {
        m_steps.push_back(name);
        // A job that ends at once never keeps the single-instance name.
        TSingleInstance probe;
        // The probe becomes Owner only if the running program does not hold the name. It is a
        // local object, so its own claim ends when the job returns.
        m_nameFreeDuringJob = probe.claim(true, std::chrono::milliseconds(200)) == TInstanceClaim::Owner;
        return code;
    }

    int run(std::vector<std::string> args) { return RunMainProgram(TPgmParams(std::move(args)), m_hooks, m_entries); }

    testsupport::TempDir m_dir;
    std::string m_oldRuntime;
    TMainProgramHooks m_hooks;
    TStartModeEntries m_entries;
    std::vector<std::string> m_steps;
    std::chrono::milliseconds m_waited{0};
    bool m_languageFound = true;
    bool m_nameFreeDuringJob = false;
    std::function<int()> m_loop;
};

using Steps = std::vector<std::string>;

TEST_F(MainProgramSteps, InteractiveStartRunsTheStepsInOrderAndHoldsTheName)
{
    // It starts with the value the test does not expect, so a loop that never ran makes the check
    // below fail.
    TInstanceClaim duringLoop = TInstanceClaim::Owner;
    m_loop = [&] {
        TSingleInstance second;
        duringLoop = second.claim(true, std::chrono::milliseconds(500));
        return 0;
    };
    EXPECT_EQ(run({"wait:25"}), 0);
    // The parameter asks for 25, yet the steps handed to sleep add up to 10 seconds.
    EXPECT_EQ(m_waited, std::chrono::seconds(10));
    // The window is created and shown before the language file is looked for, and the login comes
    // after it. The next test relies on this order.
    EXPECT_EQ(m_steps,
              (Steps{"Interactive", "title Clavora", "create", "show", "language", "login", "loop", "tearDown"}));
    EXPECT_EQ(duringLoop, TInstanceClaim::HandedOver);
    EXPECT_FALSE(runFlags().dataReadOnly);

    // Ended, the instance gives its name up.
    TSingleInstance later;
    // The first instance lived inside run(), so its end there must have released the name for this
    // claim to succeed.
    EXPECT_EQ(later.claim(true, std::chrono::milliseconds(500)), TInstanceClaim::Owner);
}

TEST_F(MainProgramSteps, TheLoopsExitCodeIsTheProgramsExitCode)
{
    m_loop = [] { return 5; };
    EXPECT_EQ(run({}), 5);
}

TEST_F(MainProgramSteps, MissingLanguageFileEndsWithAFailureBeforeTheLogin)
{
    m_languageFound = false;
    EXPECT_NE(run({}), 0);
    // The list stops at "language": login, loop and tearDown are all left out when the file is
    // missing.
    EXPECT_EQ(m_steps, (Steps{"Interactive", "title Clavora", "create", "show", "language"}));
}

TEST_F(MainProgramSteps, StartsThatEndAtOnceRunOnlyTheirJob)
{
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        Steps steps;
    };
    // The first case gives two modes, and only the makeSetup job runs. Uninstall closes the loader
    // window first, and DeadlineCheck is the one mode here that needs the language file before its
    // job.
    const std::vector<Case> cases = {
        {{"MakeSetup", "DeadlineCheck"}, 0, {"MakeSetup", "makeSetup"}},
        {{"action=Uninstall"}, 0, {"Uninstall", "closeLoader", "uninstall"}},
        {{"DeadlineCheck"}, 0, {"DeadlineCheck", "language", "deadlineCheck"}},
        {{"action=install.cs", "install.cs=QUJD"}, 3, {"PostInstall", "postInstall"}},
        {{"remind"}, 0, {"Remind"}},
    };
    for (const Case& c : cases) {
        m_steps.clear();
        // Reset for each case, or the true of an earlier job would hide a later one that found the
        // name taken.
        m_nameFreeDuringJob = false;
        EXPECT_EQ(run(c.args), c.exitCode) << c.args[0];
        EXPECT_EQ(m_steps, c.steps) << c.args[0];
        // Remind has a single step, its mode name, so no job ran that could have probed the name.
        if (c.steps.size() > 1) {
            EXPECT_TRUE(m_nameFreeDuringJob) << c.args[0];
        }
    }

    // The deadline check without a language file does not start.
    m_steps.clear();
    m_languageFound = false;
    EXPECT_NE(run({"DeadlineCheck"}), 0);
    EXPECT_EQ(m_steps, (Steps{"DeadlineCheck", "language"}));
}

TEST_F(MainProgramSteps, EntriesNotBuiltYetSayWhyAndFail)
{
    // The run below takes startModeEntries() instead of the fixture's m_entries, so the reset
    // entries answer and not the recording jobs.
    resetStartModeEntries();
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"MakeSetup"}, {"action=uninstall"}, {"DeadlineCheck"}, {"action=install.cs", "install.cs=x"}}) {
        ::testing::internal::CaptureStderr();
        const int code = RunMainProgram(TPgmParams(args), m_hooks, startModeEntries());
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, kExitNotAvailable) << args[0];
        EXPECT_NE(err.find("not available in this build"), std::string::npos) << args[0] << ": " << err;
    }
}

TEST_F(MainProgramSteps, TimeTravelMakesTheRunReadOnly)
{
    // A quarter has an exact binary form. The double travels as base 32 text in the parameter and
    // must come back as the same date and time in runFlags().
    const TDateTime past = 45000.25;
    EXPECT_EQ(run({"timetravel=" + doubleToBase32(past)}), 0);
    EXPECT_EQ(m_steps.front(), "TimeTravel");
    EXPECT_EQ(m_steps.back(), "tearDown");
    EXPECT_TRUE(runFlags().timeTravelActive);
    EXPECT_TRUE(TimeTravelActive);
    EXPECT_TRUE(runFlags().dataReadOnly);
    EXPECT_DOUBLE_EQ(runFlags().timeTravelDate, past);
}

TEST_F(MainProgramSteps, AnActivationDuringTheStartUpIsAnsweredOnceTheWindowExists)
{
    int fronts = 0;
    m_hooks.bringToFront = [&fronts] { ++fronts; };
    // This replaces the recording hook of SetUp, so it has to log "show" itself. m_loop is empty
    // and delivers nothing, hence the program must look at the queue on its own after this point
    // for fronts to reach 1.
    m_hooks.afterFormCreate1 = [this] {
        m_steps.push_back("show");
        // A second start arrives while this instance is still starting: its message waits in the queue.
        TReceiveForm* form = findReceiveForm(kCommFormCaption);
        // A failed ASSERT leaves only this lambda. The run would go on, and fronts would stay 0.
        ASSERT_NE(form, nullptr);
        form->handleCopyData(kCopyDataActivate, {});
    };
    EXPECT_EQ(run({}), 0);
    EXPECT_EQ(fronts, 1);
}

TEST(CommFormReceive, OnlyAnActivationBringsTheWindowToTheFront)
{
    TReceiveForm form;
    int fronts = 0;
    const auto front = [&fronts] { ++fronts; };
    form.handleCopyData(kCopyDataCloseLoader, {});
    // Without an activation in the queue the call returns false and takes nothing out, so the
    // close-loader message is still there for another reader.
    EXPECT_FALSE(OnCommFormReceive(form, front));
    EXPECT_EQ(form.queueCount(), 1); // left as it was
    form.handleCopyData(kCopyDataActivate, {});
    form.handleCopyData(7, "x");
    // With an activation present the same call leaves the queue empty, so the close-loader message
    // from before goes too. The front callback still runs just once.
    EXPECT_TRUE(OnCommFormReceive(form, front));
    EXPECT_EQ(form.queueCount(), 0);
    EXPECT_EQ(fronts, 1);
}

// Tests the search in two folders of m_record: programFileFolder, the one beside the program,
// comes first, and programFolder is the fallback. A test writes language files into one or both
// and then checks which file, if any, ended up in the environment.
class LanguageFileLoading : public ::testing::Test
{
protected:
    // An existing file is replaced, which lets a test damage and restore the same file. The
    // default text is the smallest one that still counts as a language file.
    void writeLanguageFile(const std::filesystem::path& folder,
                           const std::string& text = testsupport::smallestProgramLanguageFile())
    {
        std::filesystem::create_directories(folder / "System/Languages");
        testsupport::writeFileBytes((folder / kLanguageFileRelative).string(), text);
    }

    testsupport::TempDir m_dir;
    TPgmSet m_record;
    TLngEnvironment m_environment;
};

TEST_F(LanguageFileLoading, FindsTheFileBesideTheProgramOrBelowTheProgramFolder)
{
    // Folders in the record end with a slash, because the file name is formed by appending
    // kLanguageFileRelative directly.
    m_record.programFileFolder = m_dir.file("bin") + "/";
    m_record.programFolder = m_dir.file("unpacked") + "/";
    writeLanguageFile(m_dir.path() / "unpacked");
    EXPECT_TRUE(LoadLanguageFile(m_record, m_environment));
    EXPECT_FALSE(m_record.languageFileBesideProgram);
    EXPECT_EQ(m_environment.fileCount(), 1);

    // A new environment makes file(0) the result of this load. Both files exist now, so the test
    // shows that the one beside the program wins, and languageFileBesideProgram changes from false
    // to true.
    TLngEnvironment beside;
    writeLanguageFile(m_dir.path() / "bin");
    EXPECT_TRUE(LoadLanguageFile(m_record, beside));
    EXPECT_TRUE(m_record.languageFileBesideProgram);
    EXPECT_EQ(beside.file(0)->fileName(), m_dir.file("bin") + "/" + kLanguageFileRelative);
}

TEST_F(LanguageFileLoading, WithoutAnyFileTheUserIsToldAndTheStartFails)
{
    m_record.programFileFolder = m_dir.file("bin") + "/";
    // With both folders the same there is no second place to find a file.
    m_record.programFolder = m_record.programFileFolder;
    TScriptedDialogHost dialogs;
    // Declared after dialogs, so it is destroyed first and the scripted host outlives its use.
    TScopedDialogHost scoped(&dialogs);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(EnsureLanguageFile(m_record, m_environment));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("no language file"), std::string::npos);
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.last().kind, TMsgDlgType::Error);
    const std::string& text = dialogs.last().text;
    // The test does not set gUserLangId, so it accepts the English or the German wording.
    EXPECT_TRUE(text.find("program files") != std::string::npos || text.find("Programmdateien") != std::string::npos)
        << text;
}

// Before, an empty, BOM-only, cut-off, remarks-only or random language file was loaded without a word: the window
// stayed German whatever the language asked for, and the first page's hint was missing. Now such a file counts as
// missing: the start fails with the box of missing program files, which names the file, and the reason is logged.
TEST_F(LanguageFileLoading, ADamagedFileCountsAsMissingAndIsNamed)
{
    m_record.programFileFolder = m_dir.file("bin") + "/";
    m_record.programFolder = m_record.programFileFolder;
    const std::string shipped =
        testsupport::readFileBytes(std::string(CLAVORA_SOURCE_DIR) + "/data/" + kLanguageFileRelative);
    const auto randomBytes = [](std::size_t count) {
        // The fixed seed gives the same bytes on every run, as the standard defines the output of
        // mt19937 exactly.
        std::mt19937 generator(131);
        std::string bytes;
        while (bytes.size() < count)
            bytes += static_cast<char>(generator() & 0xFF);
        return bytes;
    };
    // Finds the last line that starts with "DE=". The search includes CR LF, so the shipped file
    // must have such line ends, and the ASSERT guards the substr calls that use this position.
    const std::size_t lastGerman = shipped.rfind("\r\nDE=");
    ASSERT_NE(lastGerman, std::string::npos);
    struct Case {
        const char* name;
        std::string text;
        const char* damage;
    };
    // The reason tells two kinds of damage apart: too little text to be of use, or a good start
    // with its end missing. In the last case lastGerman + 2 skips the line break before "DE=", so
    // find returns the end of that line, and the second + 2 keeps its CR LF. The file then ends
    // with a complete line and must still be recognised as cut off.
    const Case cases[] = {
        {"empty", "", "without the program's texts"},
        {"byte-order mark only", "\xEF\xBB\xBF", "without the program's texts"},
        {"remarks only", "// Clavora\r\n\r\n// ID=120\r\n", "without the program's texts"},
        {"random", randomBytes(8192), "without the program's texts"},
        {"cut early", shipped.substr(0, shipped.size() / 10), "without the program's texts"},
        {"cut inside a line", shipped.substr(0, shipped.size() - 7), "cut off"},
        {"cut after a German line", shipped.substr(0, shipped.find("\r\n", lastGerman + 2) + 2), "cut off"},
    };
    const std::string file = m_record.programFileFolder + kLanguageFileRelative;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeLanguageFile(m_dir.path() / "bin", c.text);
        TLngEnvironment environment;
        TScriptedDialogHost dialogs;
        TScopedDialogHost scoped(&dialogs);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(EnsureLanguageFile(m_record, environment));
        // Both folders name the same file, so the exact comparison also shows that the damage is
        // logged once and not once per folder.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "Clavora: damaged language file " + file + " (" + c.damage + ")\n");
        // A rejected file must leave nothing behind in the environment.
        EXPECT_EQ(environment.fileCount(), 0);
        ASSERT_EQ(dialogs.requests().size(), 1u);
        EXPECT_EQ(dialogs.last().kind, TMsgDlgType::Error);
        EXPECT_EQ(dialogs.last().text, ProgramFilesMissingText(0) + "\r\r" + file);
    }

    // The whole file is taken, also with its lines ended by LF alone; a damaged one beside the program gives way to a
    // sound one below the program folder.
    std::string withLineFeedsAlone = shipped;
    // Removes every CR, turning CR LF into LF.
    std::erase(withLineFeedsAlone, '\r');
    for (const std::string& text : {shipped, withLineFeedsAlone}) {
        writeLanguageFile(m_dir.path() / "bin", text);
        TLngEnvironment whole;
        EXPECT_TRUE(EnsureLanguageFile(m_record, whole));
    }
    m_record.programFolder = m_dir.file("unpacked") + "/";
    // The folders differ from here on. The empty file beside the program is rejected, and the
    // count of 1 below shows that just the fallback was added.
    writeLanguageFile(m_dir.path() / "bin", "");
    writeLanguageFile(m_dir.path() / "unpacked");
    TLngEnvironment fallback;
    EXPECT_TRUE(EnsureLanguageFile(m_record, fallback));
    ASSERT_EQ(fallback.fileCount(), 1);
    EXPECT_EQ(fallback.file(0)->fileName(), m_record.programFolder + kLanguageFileRelative);
}

// The box speaks the user's language, in the seven languages the program knows without its language file.
TEST_F(LanguageFileLoading, MissingProgramFilesAreToldInTheUsersLanguage)
{
    m_record.programFileFolder = m_dir.file("bin") + "/";
    m_record.programFolder = m_record.programFileFolder;
    // gUserLangId is global, so the value is kept and put back after the loop for the tests that
    // follow.
    const TLngId saved = gUserLangId;
    struct Case {
        TLngId language;
        const char* phrase;
    };
    // The numbers are the primary language identifiers of Windows: 7 German, 16 Italian, 25
    // Russian, 12 French and 9 English. The Russian phrase is given as UTF-8 bytes, so it does not
    // depend on the source file's encoding.
    for (const Case& c : {Case{7, "Einige Programmdateien"}, Case{16, "Alcuni file di programma"},
                          Case{25, "\xD0\x9D\xD0\xB5\xD0\xBA\xD0\xBE\xD1\x82\xD0\xBE\xD1\x80\xD1\x8B\xD0\xB5"},
                          Case{12, "Certains fichiers"}, Case{9, "Some program files"}}) {
        gUserLangId = c.language;
        TScriptedDialogHost dialogs;
        TScopedDialogHost scoped(&dialogs);
        TLngEnvironment environment;
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(EnsureLanguageFile(m_record, environment));
        (void)::testing::internal::GetCapturedStderr();
        ASSERT_EQ(dialogs.requests().size(), 1u);
        EXPECT_EQ(dialogs.last().kind, TMsgDlgType::Error);
        // No file exists in this test, so the box holds the bare text. The file name is appended
        // only for a damaged file, as in the test before.
        EXPECT_EQ(dialogs.last().text, ProgramFilesMissingText(c.language));
        EXPECT_TRUE(dialogs.last().text.starts_with(c.phrase)) << dialogs.last().text;
    }
    gUserLangId = saved;
}

} // namespace
