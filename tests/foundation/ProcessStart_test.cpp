/*
 * Checks how command lines are split into arguments and built from them, and how the program
 * starts other programs and itself. The splitting and building tests are pure string work and
 * share the table fixtures. The launch tests swap a recorder into the process-wide launcher slot,
 * call the start functions and then inspect the captured requests, so no process runs there. The
 * recorder has to be installed before a start function is called and removed after it, which the
 * launch fixture does. Tests at the end use the real launcher with a helper program, or with a
 * path that doesn't exist.
 */
#include "foundation/ProcessStart.h"
#include "support/TestPaths.h"

#include "foundation/PgmParams.h"
#include "foundation/StatusMsgList.h"
#include "platform/ProcessLauncher.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

namespace
{

using StartArgs = std::vector<std::string>;

struct SplitCase {
    const char* commandLine;
    StartArgs arguments;
};

// googletest picks up this overload by argument-dependent lookup, so a failing case shows its
// command line instead of a raw byte dump.
void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << '"' << c.commandLine << '"';
}

class SplitTest : public testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitTest, Splits)
{
    EXPECT_EQ(SplitCmdLineArgs(GetParam().commandLine), GetParam().arguments);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, SplitTest,
    testing::Values(SplitCase{"", {}}, SplitCase{"   ", {}}, SplitCase{" a  b\tc ", {"a", "b", "c"}},
                    SplitCase{"\"datapath=/home/u/My Keys/\" x", {"datapath=/home/u/My Keys/", "x"}},
                    SplitCase{"\"/ShowMsg=SGFsbG8=\"", {"/ShowMsg=SGFsbG8="}},
                    SplitCase{"pre\"fix mid\"post", {"prefix midpost"}}, SplitCase{"a \"\" b", {"a", "", "b"}},
                    SplitCase{"\"C:\\Keys\\\" next", {"C:\\Keys\\", "next"}},
                    SplitCase{"$(rm x);echo `id` |cat", {"$(rm", "x);echo", "`id`", "|cat"}},
                    SplitCase{"\"open", {"open"}}));

// Each built command line splits back into the arguments it was made of.
TEST(SplitCmdLineArgs, ReversesAddCmdLineArg)
{
    // Blanks inside paths, a tab and semicolons are here because a plain join with blanks would
    // break some of these arguments apart.
    const StartArgs arguments{"window=small", "timetravel=0123456789ABCDE", "datafile=/home/u/Keys 2/Data.cvd",
                              "datapath=/home/u/Keys 2/", "autoLogin=12;;x\ty"};
    std::string commandLine;
    for (const std::string& argument : arguments)
        AddCmdLineArg(commandLine, argument);
    EXPECT_EQ(SplitCmdLineArgs(commandLine), arguments);
}

// Every value comes back as one argument, whatever quotes, blanks or backslashes it holds.
class RoundTripTest : public testing::TestWithParam<std::string>
{
};

// The value is tried between two neighbours, where a badly closed quote would swallow "last" or
// split off an extra argument, and then alone, where it's also the start of the command line.
TEST_P(RoundTripTest, ValueComesBackAsItsOwnArgument)
{
    // No trailing blank here: the separator before the next argument has to come from
    // AddCmdLineArg.
    std::string commandLine = "first";
    AddCmdLineArg(commandLine, "datapath=" + GetParam());
    AddCmdLineArg(commandLine, "last");
    EXPECT_EQ(SplitCmdLineArgs(commandLine), (StartArgs{"first", "datapath=" + GetParam(), "last"})) << commandLine;
    std::string alone;
    AddCmdLineArg(alone, GetParam());
    EXPECT_EQ(SplitCmdLineArgs(alone), StartArgs{GetParam()}) << alone;
}

// The first value holds a quote, a blank and text that looks like another switch; it must stay
// inside datapath and not turn up as a datafile argument. Others put quotes and backslashes at the
// end or side by side, where the closing quote is easiest to misread.
INSTANTIATE_TEST_SUITE_P(Values, RoundTripTest,
                         testing::Values("data/a\" datafile=evil.cvd", "\"", "\"\"", "\"quoted\"", "a\"b", "end\"",
                                         "two  blanks", " lead", "trail ", "a=b=c", "=", "x=\"y z\"", "C:\\Keys\\",
                                         "back\\\"slash", "\\\\server\\share", "tab\there", "line\r\nbreak",
                                         "caf\xC3\xA9 \"s\"", "\"\" \"\""));

// Stands in for the real launcher: it keeps a copy of each request and answers with the preset
// result and exit code, without starting anything.
class RecordingLauncher final : public ProcessLauncher
{
public:
    bool start(const ProcessRequest& request) override
    {
        requests.push_back(request);
        // The pointer is null when the caller didn't ask for an exit code. The code is written
        // even if result is false, so a test can tell whether the caller checks the result first.
        if (request.exitCode)
            *request.exitCode = exitCode;
        return result;
    }
    // With pkexecPath left empty, the answer for pkexec is the same as for an unknown program,
    // which is how tests play a computer without it.
    std::string findExecutable(std::string_view name) override { return name == "pkexec" ? pkexecPath : std::string(); }

    std::vector<ProcessRequest> requests;
    std::string pkexecPath;
    bool result = true;
    int exitCode = 0;
};

class LaunchTest : public testing::Test
{
protected:
    // The launcher slot is global and holds a bare pointer to the member, so TearDown must take it
    // back before the fixture is destroyed. The real-program tests further down also depend on no
    // recorder being left in place.
    void SetUp() override { setProcessLauncher(&m_launcher); }
    void TearDown() override { setProcessLauncher(nullptr); }

    RecordingLauncher m_launcher;
};

TEST_F(LaunchTest, RunProcessStartsFromTheProgramFolderWithAnArgumentVector)
{
    EXPECT_TRUE(RunProcess("/opt/clavora/clavora", "/multistart \"/ShowMsg=a b\"", 5, true));
    ASSERT_EQ(m_launcher.requests.size(), 1u);
    const ProcessRequest& request = m_launcher.requests[0];
    EXPECT_EQ(request.program, "/opt/clavora/clavora");
    EXPECT_EQ(request.arguments, (StartArgs{"/multistart", "/ShowMsg=a b"}));
    // The working folder is the program's path up to and including its last slash.
    EXPECT_EQ(request.workingFolder, "/opt/clavora/");
    EXPECT_TRUE(request.wait);

    // A failed start is passed on to the caller. The recorder still notes the request, so this one
    // is found at index 1.
    m_launcher.result = false;
    EXPECT_FALSE(RunProcess("/opt/clavora/clavora", "", 5, false));
    EXPECT_TRUE(m_launcher.requests[1].arguments.empty());
    EXPECT_FALSE(m_launcher.requests[1].wait);
}

TEST_F(LaunchTest, RunProcessWithoutProgramStartsNothing)
{
    // An empty program name is turned down before the launcher is asked.
    EXPECT_FALSE(RunProcess("", "a", 5, false));
    EXPECT_TRUE(m_launcher.requests.empty());
}

TEST_F(LaunchTest, RunElevatedGoesThroughPkexec)
{
    m_launcher.pkexecPath = "/usr/bin/pkexec";
    EXPECT_TRUE(RunElevated("/opt/clavora/clavora",
                            "/elevated=runas /multistart /action=install.cs \"/install.cs=QUJD RA==\""));
    ASSERT_EQ(m_launcher.requests.size(), 1u);
    EXPECT_EQ(m_launcher.requests[0].program, "/usr/bin/pkexec");
    // The program to elevate moves to the front of the argument list, because pkexec itself is now
    // the program being started. The quoted switch with a blank arrives as one argument without
    // its quotes.
    EXPECT_EQ(m_launcher.requests[0].arguments, (StartArgs{"/opt/clavora/clavora", "/elevated=runas", "/multistart",
                                                           "/action=install.cs", "/install.cs=QUJD RA=="}));
    EXPECT_FALSE(m_launcher.requests[0].wait);
}

// The waiting form keeps every argument whole (no command line is split) and answers the run's exit code.
TEST_F(LaunchTest, RunElevatedAndWaitAnswersTheExitCodeOfTheRun)
{
    m_launcher.pkexecPath = "/usr/bin/pkexec";
    const StartArgs arguments{"multistart", "install.cs=a \"b\" c", ""};
    // Zero and non-zero codes alike come back unchanged; none of them is turned into a plain
    // success or failure.
    for (const int code : {0, 1, 126}) {
        m_launcher.exitCode = code;
        EXPECT_EQ(RunElevatedAndWait("/opt/clavora/clavora", arguments), code);
    }
    ASSERT_EQ(m_launcher.requests.size(), 3u);
    EXPECT_EQ(m_launcher.requests[0].program, "/usr/bin/pkexec");
    EXPECT_EQ(m_launcher.requests[0].arguments,
              (StartArgs{"/opt/clavora/clavora", "multistart", "install.cs=a \"b\" c", ""}));
    EXPECT_TRUE(m_launcher.requests[0].wait);

    // The recorder still hands out 126 from the loop's last round, so -1 shows that a failed start
    // wins over whatever the exit code holds.
    m_launcher.result = false;
    EXPECT_EQ(RunElevatedAndWait("/opt/clavora/clavora", arguments), -1);
    // No pkexec on this computer is told apart from a run that failed to start.
    m_launcher.pkexecPath.clear();
    EXPECT_EQ(RunElevatedAndWait("/opt/clavora/clavora", arguments), kElevationUnavailable);
    // Three runs from the loop plus the failed start make four; the call without pkexec added
    // none.
    EXPECT_EQ(m_launcher.requests.size(), 4u);
}

TEST_F(LaunchTest, RunElevatedWithoutPkexecIsRefusedAndLogged)
{
    // The status log is shared by the whole test program, so the test compares with the count
    // beforehand rather than with a fixed number.
    const int before = gStatusLog->count();
    EXPECT_FALSE(RunElevated("/opt/clavora/clavora", "/multistart"));
    EXPECT_TRUE(m_launcher.requests.empty());
    ASSERT_EQ(gStatusLog->count(), before + 1);
    EXPECT_EQ(gStatusLog->last()->functionName, "PgmSet.RunElevated()");
    EXPECT_NE(gStatusLog->last()->detail.find("pkexec"), std::string::npos);
}

struct RestartCase {
    const char* arguments;
    bool addMultistart;
    StartArgs started;
};

void PrintTo(const RestartCase& c, std::ostream* os)
{
    *os << '"' << c.arguments << "\" " << c.addMultistart;
}

// LaunchTest is a plain fixture, so the parameter support is mixed in through WithParamInterface
// instead of TestWithParam.
class RestartTest : public LaunchTest, public testing::WithParamInterface<RestartCase>
{
};

TEST_P(RestartTest, AddsMultistartOnce)
{
    TPgmSet record;
    record.programFile = "/opt/clavora/clavora";
    EXPECT_TRUE(RestartProgram(record, GetParam().arguments, GetParam().addMultistart));
    ASSERT_EQ(m_launcher.requests.size(), 1u);
    EXPECT_EQ(m_launcher.requests[0].program, "/opt/clavora/clavora");
    EXPECT_EQ(m_launcher.requests[0].arguments, GetParam().started);
    EXPECT_FALSE(m_launcher.requests[0].wait);
}

// The switch counts as present whatever its case, with a leading slash or a value after a colon,
// so /MultiStart:x gets no second one. The same word inside another switch's value, or as the tail
// of nomultistart, doesn't count, and multistart is then appended at the end.
INSTANTIATE_TEST_SUITE_P(Flags, RestartTest,
                         testing::Values(RestartCase{"window=small", true, {"window=small", "multistart"}},
                                         RestartCase{"", true, {"multistart"}},
                                         RestartCase{"/MultiStart:x", true, {"/MultiStart:x"}},
                                         RestartCase{"DataPath=/multistart/ nomultistart",
                                                     true,
                                                     {"DataPath=/multistart/", "nomultistart", "multistart"}},
                                         RestartCase{"window=small", false, {"window=small"}}));

TEST_F(LaunchTest, RestartKeepsEachArgumentWhole)
{
    TPgmSet record;
    record.programFile = "/opt/clavora/clavora";
    // Passed as a list, the arguments skip the command line splitting, so inner quotes, the UTF-8
    // bytes and the final backslash must arrive untouched.
    const StartArgs arguments{"datapath=/home/a b/\"x\"/Schl\xC3\xBCssel\\", "window=small"};
    EXPECT_TRUE(RestartProgram(record, arguments, true));
    ASSERT_EQ(m_launcher.requests.size(), 1u);
    StartArgs expected = arguments;
    expected.push_back("multistart");
    EXPECT_EQ(m_launcher.requests[0].arguments, expected);
}

// An instance of the program shows the language of the one that starts it: the language set for the instances, else
// this run's "Lng" switch; arguments that name a language keep theirs.
TEST_F(LaunchTest, RestartCarriesTheLanguage)
{
    TPgmSet record;
    record.programFile = "/opt/clavora/clavora";
    // The parameters and the instance language are global state; both are set per case and put
    // back at the end so that later tests don't inherit them.
    const TPgmParams before = PgmParams();
    // Each row gives the language set for instances, this run's switches, the arguments passed in
    // and those expected. With DE set and lng=EN as a switch, DE wins; /LNG:FR in the arguments
    // beats DE and nothing is added. The language goes in before multistart.
    const struct {
        const char* set;
        std::vector<std::string> switches; // of this run
        StartArgs arguments;
        StartArgs started;
    } cases[] = {
        {"", {}, {"window=small"}, {"window=small", "multistart"}},
        {"", {"lng=EN"}, {"window=small"}, {"window=small", "Lng=EN", "multistart"}},
        {"DE", {"lng=EN"}, {"window=small"}, {"window=small", "Lng=DE", "multistart"}},
        {"DE", {}, {"/LNG:FR"}, {"/LNG:FR", "multistart"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        // Requests pile up across rows, so they are dropped here to keep index 0 the current row's
        // start.
        m_launcher.requests.clear();
        SetInstanceLanguage(c.set);
        PgmParams() = TPgmParams(c.switches);
        EXPECT_TRUE(RestartProgram(record, c.arguments, true));
        ASSERT_EQ(m_launcher.requests.size(), 1u);
        EXPECT_EQ(m_launcher.requests[0].arguments, c.started);
    }
    SetInstanceLanguage({});
    PgmParams() = before;
}

TEST_F(LaunchTest, RestartFillsAnEmptyRecordFirst)
{
    TPgmSet record;
    // The record is changed in place: with no program file in it, it's filled from gPgmSet before
    // the start.
    EXPECT_TRUE(RestartProgram(record, "", false));
    EXPECT_EQ(record.programFile, gPgmSet.programFile);
    ASSERT_EQ(m_launcher.requests.size(), 1u);
    EXPECT_EQ(m_launcher.requests[0].program, gPgmSet.programFile);
}

// The real launcher: waits for the program, starts it in its own folder and passes every argument unchanged,
// shell characters and empty arguments included.
TEST(RunProcess, StartsAndWaitsForARealProgram)
{
    testsupport::TempDir dir;
    const std::string out = dir.file("args.txt");
    const std::string peer = std::string(TEST_PROGS_DIR) + "/foundation_copydata_peer";
    std::string arguments = "args";
    AddCmdLineArg(arguments, out);
    // These are quoted by hand, with a leading blank to part them from the path. They should split
    // into the touch text, an empty argument, "a b" and ;x.
    arguments += " \"$(touch " + dir.file("pwned") + ")\" \"\" \"a b\" ;x";
    ASSERT_TRUE(RunProcess(peer, arguments, 5, true));
    // The helper writes its working folder on the first line and then each argument in brackets,
    // which makes the empty one visible as [].
    EXPECT_EQ(testsupport::readFileBytes(out), std::string(TEST_PROGS_DIR) + "\n[args]\n[" + out + "]\n[$(touch " +
                                                   dir.file("pwned") + ")]\n[]\n[a b]\n[;x]\n");
    // Had a shell expanded the $(...) text, the touch command would have created this file.
    EXPECT_FALSE(std::filesystem::exists(dir.file("pwned")));
}

TEST(RunProcess, MissingProgramIsAFailure)
{
    EXPECT_FALSE(RunProcess("/nonexistent/clavora-test-program", "", 5, true));
    // Not waiting must not hide the failure: a program that can't be started is reported in both
    // modes.
    EXPECT_FALSE(RunProcess("/nonexistent/clavora-test-program", "", 5, false));
}

} // namespace
