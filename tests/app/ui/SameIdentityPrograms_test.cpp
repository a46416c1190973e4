// Two programs of one workstation identity on one data folder (cloned machines with the same host and user name):
// the first runs as another process, the second is started here. The second is told at its login and gets no
// rights, whether the first edits or sits idle, and its opening leaves the first's record locks alone; only once
// the first has ended without cleaning up does the next login take over its locks without a word. Programs that
// lock per instance are no shared identity.
#include "tests/app/ui/RunningProgram.h"

#include "support/TestPaths.h"
#include "support/TestSupport.h"

#include "shell/ShellPages.h"
#include "shell/ShellSession.h"
#include "shell/UserAuthUnit.h"
#include "store/ItemLockUnit.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace
{

const char* const kInUseHere = "Die Datenbank zeigt an, dass sie bereits an diesem Arbeitsplatz in Benutzung ist.\r"
                               "Bitte klären Sie mit dem Hersteller oder Ihrem Administrator, ob eine "
                               "Konfigurationsänderung nötig ist.\r"
                               "Ihre Änderungsbefugnisse wurden vorsichtshalber vorübergehend deaktiviert.";

constexpr std::int32_t kKey = 5;

struct FirstProgram {
    const char* name;
    bool edits;       // it holds the key's record lock
    bool crashed;     // it was killed before the second starts
    bool perInstance; // "Sonderbehandlung Datensatzzugriff": each program locks under an identity of its own
};

void PrintTo(const FirstProgram& c, std::ostream* out)
{
    *out << c.name;
}

class SameIdentityPrograms : public RunningProgram, public testing::WithParamInterface<FirstProgram>
{
protected:
    void SetUp() override
    {
        RunningProgram::SetUp();
        // A client without users, with one key.
        write("data/Data.cvd", "\x01\r\nLastID=20\r\nFileTitle=\r\nAppName=Clavora\r\nAppOptions=\r\n"
                               "i=1,c=12\r\ni=5,c=4\r\n");
    }
    void TearDown() override
    {
        SetLockIdentity(false); // as it was before a client asked for locking per instance
        RunningProgram::TearDown();
    }
    std::string recordLocks() const { return read("data/Data.cvd.wpi"); }
};

TEST_P(SameIdentityPrograms, TheSecondIsToldAndLeavesTheFirstsLocks)
{
    const FirstProgram& c = GetParam();
    if (c.perInstance)
        write("data/Clavora.ini", "AltBlocking=1\r\n");
    testsupport::LineChild first(std::string(TEST_PROGS_DIR) + "/app_station", {"datapath=" + base});
    ASSERT_TRUE(first.ready());
    ASSERT_EQ(first.send("login"), "login 1 0");
    if (c.edits) {
        ASSERT_EQ(first.send("lock " + std::to_string(kKey)), "lock 1");
    }
    const std::string firstsLocks = recordLocks();
    ASSERT_EQ(firstsLocks.empty(), !c.edits);
    if (c.crashed)
        first.kill();
    const bool told = !c.crashed && !c.perInstance;
    const std::string locksKept = c.crashed ? "" : firstsLocks;

    runProgram([&](TClavoraForm& form) {
        EXPECT_EQ(recordLocks(), locksKept) << "after the opening";
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        EXPECT_EQ(errors(), told ? std::vector<std::string>{kInUseHere} : std::vector<std::string>{});
        EXPECT_EQ(DataReadOnly, told);
        EXPECT_EQ(form.tabVisible(pgTransfer), !told);
        EXPECT_EQ(RightDenied(gUserAuth, UserCanKeyIssue), told) << "refused with its message when told";
        if (told) {
            EXPECT_EQ(errors().back(), UserAuthText(67)) << "the refusal names the program in use here";
        }
    });
    EXPECT_EQ(recordLocks(), locksKept) << "after the second program's end";

    if (c.crashed)
        return;
    // The first goes on as before and gives its locks back itself.
    if (c.edits) {
        EXPECT_EQ(first.send("unlock " + std::to_string(kKey)), "unlock");
    }
    EXPECT_EQ(recordLocks(), "");
    EXPECT_EQ(first.send("quit"), "bye");
}

INSTANTIATE_TEST_SUITE_P(Cases, SameIdentityPrograms,
                         testing::Values(FirstProgram{"FirstIdle", false, false, false},
                                         FirstProgram{"FirstEditing", true, false, false},
                                         FirstProgram{"FirstCrashedWhileEditing", true, true, false},
                                         FirstProgram{"SeparateLockingPerInstance", true, false, true}),
                         [](const testing::TestParamInfo<FirstProgram>& info) { return info.param.name; });

} // namespace
