// A handover's history lines survive a crash at any step of its save and a failed append: the next opening
// completes them, each once, so that the data file and the history agree.
#include "TransferFixture.h"

#include "store/HistoryJournal.h"
#include "store/SaveSteps.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/wait.h>
#include <unistd.h>

namespace
{

using namespace handovertest;
namespace fs = std::filesystem;

constexpr int kKilledExit = 42;

class HistoryJournalTest : public TransferFixture
{
protected:
    void TearDown() override
    {
        setSaveStepHook(nullptr);
        TransferFixture::TearDown();
    }
    std::string journal() const { return dataFile() + ".wph"; }
    // The issue of one piece of K to P and one to P2, saved once with two history lines.
    bool issueToBoth()
    {
        TTransferOrderList orders;
        orders.addOrder(order(tmIssue, K, {kEndpointStock, C}, {kEndpointPerson, P}));
        orders.addOrder(order(tmIssue, K, {kEndpointStock, C}, {kEndpointPerson, P2}));
        int failed = -1;
        return ExecuteTransferOrderList(&orders, failed, nullptr);
    }
    int issueLines()
    {
        int n = 0;
        for (const std::string& line : historyLines(2025))
            n += itemsOf(line)["a"] == "Trans2";
        return n;
    }
    // The workstation's next run: the client opened again, its journal settled as the login does.
    void reopenAsNextRun()
    {
        const std::string file = dataFile();
        db.closeDB();
        resetAccessProtectionsForTesting();
        OpenHistoryLog(folder());
        ASSERT_TRUE(db.openFile(file, "Clavora"));
        EXPECT_TRUE(completeHistoryJournal(db));
    }
};

struct KillCase {
    const char* name;
    TSaveStep step;
    int reached; // the how-manieth time the step is reached
    bool saved;  // the handover is in the data file
};

class HistoryJournalKillTest : public HistoryJournalTest, public ::testing::WithParamInterface<KillCase>
{
};

TEST_P(HistoryJournalKillTest, TheNextOpeningLeavesDataFileAndHistoryAgreeing)
{
    const KillCase& c = GetParam();
    const pid_t child = ::fork();
    if (child == 0) {
        int reached = 0;
        setSaveStepHook([&](TSaveStep step) {
            if (step == c.step && ++reached == c.reached)
                ::_exit(kKilledExit);
        });
        (void)issueToBoth();
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kKilledExit) << "the step was reached";
    if (c.step != TSaveStep::JournalRemoved) {
        EXPECT_TRUE(fs::exists(journal())) << "written before the data file, removed last";
    }

    reopenAsNextRun();
    EXPECT_EQ(db.getField(K, "cnt"), c.saved ? "1" : "3");
    EXPECT_EQ(issueLines(), c.saved ? 2 : 0) << "each line once, and only for a saved handover";
    EXPECT_FALSE(fs::exists(journal()));
    EXPECT_TRUE(errors().empty());

    // A later handover finds nothing left to settle and writes its own lines once.
    auto more = order(tmIssue, K, {kEndpointStock, C}, {kEndpointPerson, P});
    ASSERT_TRUE(ExecuteTransferOrder(more.get()));
    EXPECT_EQ(issueLines(), c.saved ? 3 : 1);
    EXPECT_FALSE(fs::exists(journal()));
}

INSTANTIATE_TEST_SUITE_P(Steps, HistoryJournalKillTest,
                         ::testing::Values(KillCase{"BeforeTheDataFile", TSaveStep::DataFileBefore, 1, false},
                                           KillCase{"AfterTheDataFile", TSaveStep::DataFileWritten, 1, true},
                                           KillCase{"AfterTheChangeLog", TSaveStep::ChangeLogWritten, 1, true},
                                           KillCase{"BetweenTheHistoryLines", TSaveStep::HistoryLineWritten, 1, true},
                                           KillCase{"AfterTheHistoryLines", TSaveStep::HistoryLineWritten, 2, true},
                                           KillCase{"AfterTheJournal", TSaveStep::JournalRemoved, 1, true}),
                         [](const ::testing::TestParamInfo<KillCase>& info) { return std::string(info.param.name); });

// A year log that takes no line: the handover is saved, the user is told, and the next opening adds the lines once.
TEST_F(HistoryJournalTest, AFailedAppendIsReportedAndCompletedByTheNextOpening)
{
    fs::remove(logFile(2025));
    fs::create_directory(logFile(2025)); // no file can be appended there
    ASSERT_TRUE(issueToBoth());
    EXPECT_EQ(reopened()->getField(K, "cnt"), "1");
    EXPECT_EQ(ui.boxes(TMsgDlgType::Warning).size(), 1u);
    EXPECT_TRUE(fs::exists(journal()));

    fs::remove(logFile(2025));
    reopenAsNextRun();
    EXPECT_EQ(issueLines(), 2);
    EXPECT_FALSE(fs::exists(journal()));
    reopenAsNextRun();
    EXPECT_EQ(issueLines(), 2);
}

} // namespace
