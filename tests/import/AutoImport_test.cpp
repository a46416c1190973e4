// The unattended import over a scripted form: where the profile is looked for, the rights it needs, its log lines,
// the window it leaves as it was, and that no box reaches the dialog host.
#include "support/TestSupport.h"

#include "foundation/MsgDlgUnit.h"
#include "import/AutoImport.h"
#include "shell/MainSettings.h"
#include "shell/ShellSession.h"
#include "shell/UserAuthUnit.h"
#include "store/CoreGlobals.h"
#include "store/CoreLogs.h"
#include "store/StoreSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace
{

// Stands in for the import window. It notes the calls that matter as text in their order, with
// "quiet" and "shown" appended where they apply, so that a test can compare the whole sequence.
// The defaults describe a run that succeeds.
class TScriptedForm : public IAutoImportForm
{
public:
    bool prepare(bool quiet) override
    {
        calls.push_back(std::string("prepare") + (quiet ? " quiet" : ""));
        return catalogue;
    }
    bool visible() const override { return shown; }
    void setVisible(bool visible) override
    {
        shown = visible;
        calls.push_back(visible ? "show" : "hide");
    }
    bool loadProfile(const std::string& profileFile, bool quiet, std::string& unread) override
    {
        calls.push_back("load " + profileFile + (quiet ? " quiet" : ""));
        // A failed load tells the caller which file was at fault: an empty name means the profile
        // itself, a name means the data file the profile refers to. A successful load clears it.
        unread = loads ? std::string() : unreadFile;
        return loads;
    }
    int profileKind() const override { return kind; }
    bool removesUnlistedPersons() const override { return removeUnlisted; }
    bool runImportPass(bool quiet) override
    {
        // The visibility at the moment of the pass goes into the entry, because setVisible may
        // change it again before the test looks.
        calls.push_back(std::string("pass") + (quiet ? " quiet" : "") + (shown ? " shown" : ""));
        // The box is raised in the middle of the pass, as a failing row would do, so that the test
        // can see where the import sends it.
        if (boxDuringPass)
            (void)showError("Zeile 3: Schlüssel nicht gefunden.");
        return passes;
    }
    std::vector<std::string> passFailures() const override { return failures; }
    void clearData() override { calls.push_back("clear"); }

    bool catalogue = true, loads = true, passes = true, shown = false, removeUnlisted = false, boxDuringPass = false;
    int kind = 15;
    std::string unreadFile; // the file the profile's load could not read
    std::vector<std::string> failures;
    std::vector<std::string> calls;
};

class AutoImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The session is global, so it is reset before the login and the rights are set; a reset
        // after them would undo the login.
        resetSession();
        shellSession().LoggedIn = true;
        storeSession().LoggedInUserId = 7;
        gUserAuth->SetAllLevels(UaYesAll);
        ErrorLogFile = dir.file("logs/errors.log");
        SuccessLogFile = dir.file("logs/success.log");
        ImportPathSetting = dir.file("imports");
    }
    void TearDown() override
    {
        // The log and path settings are global and point into this test's temporary folder, which
        // goes away with the fixture. Clearing them keeps later tests from writing there.
        ErrorLogFile.clear();
        SuccessLogFile.clear();
        ImportPathSetting.clear();
        resetSession();
    }
    std::string errorLog() const { return testsupport::readFileBytes(ErrorLogFile); }
    std::string successLog() const { return testsupport::readFileBytes(SuccessLogFile); }
    // The profile name is relative, so it is looked up below ImportPathSetting, here the "imports"
    // folder of the temporary directory.
    bool run() { return AutoImport(form, "handovers.ipo", true); }

    testsupport::TempDir dir;
    TScriptedDialogHost dialogs;
    // Declared after the dialogs whose address it takes. Members are destroyed in reverse order,
    // so the host is gone before the object it points to.
    TScopedDialogHost host{&dialogs};
    TScriptedForm form;
};

TEST_F(AutoImportTest, TheProfileIsFoundInTheImportPathAndImportedQuietly)
{
    form.boxDuringPass = true;
    EXPECT_TRUE(run());
    const std::string profile = dir.file("imports/handovers.ipo");
    // The order matters as much as the calls: the window is shown before the profile is loaded and
    // hidden again before the data is cleared.
    EXPECT_EQ(form.calls, (std::vector<std::string>{"prepare quiet", "show", "load " + profile + " quiet",
                                                    "pass quiet shown", "hide", "clear"}));
    EXPECT_NE(successLog().find("Import successful\t" + profile), std::string::npos);
    EXPECT_TRUE(dialogs.requests().empty()); // the row's box went to the error log
    EXPECT_NE(errorLog().find("Zeile 3: Schlüssel nicht gefunden."), std::string::npos);
    EXPECT_FALSE(form.shown);
}

// A client without users logs in without a name (no user record): that login is the one its import runs under.
TEST_F(AutoImportTest, TheNamelessLoginOfAClientWithoutUsersImports)
{
    // LoggedIn stays true from the setup and only the user number is 0. The refused login further
    // down clears both.
    storeSession().LoggedInUserId = 0;
    EXPECT_TRUE(run());
    EXPECT_NE(successLog().find("Import successful"), std::string::npos);
    EXPECT_EQ(errorLog().find("Login missing"), std::string::npos);
}

TEST_F(AutoImportTest, ProfileNames)
{
    EXPECT_EQ(AutoImportProfilePath("handovers.ipo"), dir.file("imports/handovers.ipo"));
    // The path is normalised after joining, so "sub/.." drops out. An absolute path, as in the
    // next line, is not placed below the import folder.
    EXPECT_EQ(AutoImportProfilePath("sub/../a.ipo"), dir.file("imports/a.ipo"));
    EXPECT_EQ(AutoImportProfilePath("/srv/feed/a.ipo"), "/srv/feed/a.ipo");
}

TEST_F(AutoImportTest, AWindowShownBeforeStaysShown)
{
    form.shown = true;
    EXPECT_TRUE(run());
    EXPECT_TRUE(form.shown);
    // The last call is "clear" and the window is still shown, so no "hide" came at the end of the
    // run.
    EXPECT_EQ(form.calls.back(), "clear");
}

// Each failure says its reason on standard error and in the error log, and names the error log.
TEST_F(AutoImportTest, FailuresAndTheirLogLines)
{
    const std::string profile = dir.file("imports/handovers.ipo");
    const std::string table = dir.file("imports/handovers.csv");
    // Each case changes a good state in one way through arrange. passRuns tells whether the import
    // gets as far as the pass or stops before it.
    const struct {
        const char* what;
        std::function<void(TScriptedForm&)> arrange;
        std::string reason; // on standard error and in the error log
        bool passRuns;
    } cases[] = {
        {"no field catalogue", [](TScriptedForm& f) { f.catalogue = false; },
         "Import failed: Field catalogue could not be loaded: " + profile, false},
        {"not logged in",
         [](TScriptedForm&) {
             // Both values are cleared, because a user number of 0 alone is a valid nameless
             // login.
             shellSession().LoggedIn = false;
             storeSession().LoggedInUserId = 0;
         },
         "Login missing", false},
        {"profile missing", [&](TScriptedForm& f) { f.loads = false; }, "Import failed: Profile not found: " + profile,
         false},
        {"profile not readable",
         [&](TScriptedForm& f) {
             f.loads = false;
             // The file now exists while the load still fails, which turns "not found" into "could
             // not be read". The two data file cases below differ in the same way.
             testsupport::writeFileBytes(profile, "");
         },
         "Import failed: Profile could not be read: " + profile, false},
        {"data file missing",
         [&](TScriptedForm& f) {
             f.loads = false;
             f.unreadFile = table;
         },
         "Import failed: Data file not found (" + table + "): " + profile, false},
        {"data file not readable",
         [&](TScriptedForm& f) {
             f.loads = false;
             f.unreadFile = table;
             testsupport::writeFileBytes(table, "");
         },
         "Import failed: Data file could not be read (" + table + "): " + profile, false},
        {"rows failed",
         [](TScriptedForm& f) {
             f.passes = false;
             // A failure separates its heading from its detail with a carriage return. The
             // expected text has a blank there, so each failure stays on one line.
             f.failures = {"Fehler in Zeile 2\rPerson nicht gefunden."};
         },
         "Import failed: " + profile + "\nFehler in Zeile 2 Person nicht gefunden.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        form = TScriptedForm();
        shellSession().LoggedIn = true;
        storeSession().LoggedInUserId = 7;
        // The folder is emptied for each case, because files written by an earlier one would turn
        // a missing file into an unreadable one.
        std::filesystem::remove_all(dir.file("imports"));
        std::filesystem::create_directories(dir.file("imports"));
        // The error log is emptied too, so that the line looked for below can only come from this
        // case.
        testsupport::writeFileBytes(ErrorLogFile, "");
        c.arrange(form);
        // Only one capture of standard error may be active at a time, so each one is started just
        // before the run and read right after it.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(run());
        const std::string said = testing::internal::GetCapturedStderr();
        // rfind with position 0 tests for a beginning: the output must start with the reason and
        // the name of the log, and more may follow.
        EXPECT_EQ(said.rfind(c.reason + "\nError log: " + ErrorLogFile + "\n", 0), 0U) << said;
        // Only the first line of the reason is looked for in the log; the lines of the failed rows
        // are checked on standard error.
        std::string line = c.reason.substr(0, c.reason.find('\n'));
        if (line.rfind("Import failed: ", 0) == 0)
            line.replace(13, 2, "\t"); // word and text are tab-separated in the log
        EXPECT_NE(errorLog().find(line), std::string::npos) << errorLog();
        EXPECT_EQ(std::find(form.calls.begin(), form.calls.end(), "pass quiet shown") != form.calls.end(), c.passRuns);
        EXPECT_FALSE(form.shown);
        EXPECT_TRUE(successLog().empty());
    }
    EXPECT_TRUE(dialogs.requests().empty());
}

// With the default settings the error log of the user's data folder takes the failure, and standard error names it
// after the reason.
TEST_F(AutoImportTest, WithoutAnErrorLogSetTheDefaultOneIsNamed)
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // The value is copied because the pointer from getenv may become invalid once the environment
    // changes. An unset variable is kept apart from an empty one, so that the end of the test can
    // restore either.
    const std::optional<std::string> savedDataHome = dataHome ? std::optional<std::string>(dataHome) : std::nullopt;
    ::setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
    // An empty name makes the import fall back to the default log, which now lies below the
    // temporary data folder.
    ErrorLogFile.clear();
    form.loads = false;
    form.unreadFile = dir.file("imports/handovers.csv");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(run());
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string reason = "Data file not found (" + form.unreadFile + "): " + dir.file("imports/handovers.ipo");
    // The reason is searched for after a line break and not at the start, so other output may come
    // before it.
    EXPECT_NE(said.find("\nImport failed: " + reason + "\nError log: " + DefaultErrorLogFile() + "\n"),
              std::string::npos)
        << said;
    EXPECT_NE(testsupport::readFileBytes(DefaultErrorLogFile()).find("\tError\tImport failed\t" + reason),
              std::string::npos);
    // The log file named in the setup must not appear, which shows that the cleared setting was
    // respected.
    EXPECT_FALSE(std::filesystem::exists(dir.file("logs/errors.log")));
    if (savedDataHome)
        ::setenv("XDG_DATA_HOME", savedDataHome->c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

// Whoever started the unattended import learns on standard error why it failed: the profile, then each failing row
// on a line of its own.
TEST_F(AutoImportTest, AFailedPassSaysItsRowsOnStandardError)
{
    form.passes = false;
    form.failures = {"Fehler in Zeile 2\rPerson nicht gefunden.", "Fehler in Zeile 4\rZu viele Angaben"};
    testing::internal::CaptureStderr();
    EXPECT_FALSE(run());
    // The whole output is compared, so no further line may appear: first the profile, then the two
    // rows in their order, and the name of the log last.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Import failed: " + dir.file("imports/handovers.ipo") +
                  "\nFehler in Zeile 2 Person nicht gefunden.\nFehler in Zeile 4 Zu viele Angaben\nError log: " +
                  ErrorLogFile + "\n");
    EXPECT_NE(errorLog().find("Import failed"), std::string::npos);
}

// What the menu entry of the profile's kind requires; removing unlisted persons needs the persons right.
TEST_F(AutoImportTest, TheRightsOfTheProfilesKind)
{
    // Each case grants every right except one. Kind 15 is refused without the persons right and
    // also without the keys right, so it needs both. Kind 4 runs without the persons right until
    // removeUnlisted is set, as the last case shows.
    const struct {
        int kind;
        bool removeUnlisted;
        TUserAuthIndex denied;
        bool imports;
    } cases[] = {
        {4, false, UserCanEditKeys, false},    {4, false, UserCanEditPersons, true},
        {5, false, UserCanEditPersons, false}, {5, false, UserCanEditKeys, true},
        {3, false, UserCanEditDoors, false},   {15, false, UserCanEditPersons, false},
        {15, false, UserCanEditKeys, false},   {15, false, UserCanKeyIssue, true}, // each order asks its own right
        {1, false, UserCanEditUsers, false},   {1, false, UserCanEditSystems, true},
        {2, false, UserCanEditSystems, false}, {65, false, UserCanEditSystems, false},
        {4, true, UserCanEditPersons, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " without right " + std::to_string(c.denied));
        form = TScriptedForm();
        form.kind = c.kind;
        form.removeUnlisted = c.removeUnlisted;
        // All rights are granted again first, or the one denied in the previous case would still
        // be missing and could refuse this run.
        gUserAuth->SetAllLevels(UaYesAll);
        gUserAuth->Levels[static_cast<std::size_t>(c.denied)] = UaNo;
        testsupport::writeFileBytes(ErrorLogFile, "");
        EXPECT_EQ(run(), c.imports);
        // A missing right must stop the import before the pass, so the pass entry appears exactly
        // when the import succeeds.
        EXPECT_EQ(std::find(form.calls.begin(), form.calls.end(), "pass quiet shown") != form.calls.end(), c.imports);
        if (!c.imports) {
            // The log holds the refusal after a tab. The box check after the loop shows that it
            // was not put to the dialog host as well.
            EXPECT_NE(errorLog().find("Import failed\tSie haben keine Befugnis"), std::string::npos) << errorLog();
        }
    }
    EXPECT_TRUE(dialogs.requests().empty());
}

} // namespace
