// A handover's history and change-log lines survive a crash at any step of its save and a failed append: the next
// opening or handover of any workstation completes them, each once, so that the data file, the change log and the
// history agree.
#include "StationTestSupport.h"
#include "TransferFixture.h"

#include "store/HistoryJournal.h"
#include "store/SaveSteps.h"
#include "support/LanguageTables.h"
#include "store/TimeBackUnit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <set>

#include <sys/wait.h>
#include <unistd.h>

namespace
{

using namespace handovertest;
namespace fs = std::filesystem;

constexpr int kKilledExit = 42;

struct KillCase {
    const char* name;
    TSaveStep step;
    int reached; // the how-manieth time the step is reached
    bool saved;  // the handover is in the data file
};

std::string caseName(const ::testing::TestParamInfo<KillCase>& info)
{
    return info.param.name;
}

class HistoryJournalTest : public TransferFixture
{
protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        m_changeLog = startTimeback(db, timeTravel());
    }
    void TearDown() override
    {
        setSaveStepHook(nullptr);
        TransferFixture::TearDown();
    }
    std::string journal() const { return dataFile() + ".wph"; }
    std::string timeTravel() const { return folder() + "TimeTravel/"; }
    // The issue of one piece of K to P, saved with one history line.
    bool issueOne()
    {
        auto one = order(tmIssue, K, {kEndpointStock, C}, {kEndpointPerson, P});
        return ExecuteTransferOrder(one.get());
    }
    // The issue of one piece of K to P and one to P2, saved once with two history lines.
    bool issueToBoth()
    {
        TTransferOrderList orders;
        orders.addOrder(order(tmIssue, K, {kEndpointStock, C}, {kEndpointPerson, P}));
        orders.addOrder(order(tmIssue, K, {kEndpointStock, C}, {kEndpointPerson, P2}));
        int failed = -1;
        return ExecuteTransferOrderList(&orders, failed, nullptr);
    }
    // The issue lines of every year log (a helper station dates its handovers by its own clock); a line found
    // twice fails.
    int issueLines()
    {
        int n = 0;
        for (const auto& entry : fs::directory_iterator(folder())) {
            const std::string name = entry.path().filename().string();
            if (!entry.is_regular_file() || !name.starts_with("Log") || !name.ends_with(".cvl"))
                continue;
            const std::vector<std::string> lines = historyLines(std::stoi(name.substr(3, 4)));
            EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), lines.size()) << name;
            for (const std::string& line : lines)
                n += itemsOf(line)["a"] == "Trans2";
        }
        return n;
    }
    // The workstation's next run: the client opened again, its journal settled as the login does.
    void reopenAsNextRun()
    {
        reopenClient();
        EXPECT_TRUE(completeHistoryJournal(db));
    }
    void reopenClient()
    {
        const std::string file = dataFile();
        db.closeDB();
        resetAccessProtectionsForTesting();
        OpenHistoryLog(folder());
        ASSERT_TRUE(db.openFile(file, "Clavora"));
        m_changeLog = startTimeback(db, timeTravel());
    }
    // The record lines of a data file by id.
    static std::map<std::string, std::string> recordsIn(const std::string& path)
    {
        std::map<std::string, std::string> records;
        std::ifstream in(path, std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.starts_with("i="))
                records[line.substr(2, line.find(',') - 2)] = line;
        }
        return records;
    }
    // Every change is logged once, and the month's snapshot with its change log replayed is the data file.
    void expectChangeLogAgrees()
    {
        std::string logPath;
        m_changeLog->buildFileName(logPath, timebackMonthKey(nowUtc()));
        std::string snapshot;
        m_changeLog->snapshotFileOfMonth(snapshot, nowUtc());
        std::map<std::string, std::string> replayed = recordsIn(snapshot);
        ASSERT_FALSE(replayed.empty());
        std::vector<std::string> lines;
        std::ifstream in(logPath, std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            const std::size_t tab = line.find('\t');
            if (tab == std::string::npos)
                continue;
            lines.push_back(line);
            const std::string record = line.substr(tab + 1);
            replayed[record.substr(2, record.find(',') - 2)] = record;
        }
        EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), lines.size()) << "each change once";
        EXPECT_EQ(replayed, recordsIn(dataFile()));
    }

    // Runs prepare and handover in a child process that ends, as a kill would, when the case's step is reached
    // the case's number of times; onStep sees every step first.
    void killedAt(const KillCase& c, const std::function<void()>& prepare, const std::function<void(TSaveStep)>& onStep,
                  const std::function<bool()>& handover)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            prepare();
            int reached = 0;
            setSaveStepHook([&](TSaveStep step) {
                onStep(step);
                if (step == c.step && ++reached == c.reached)
                    ::_exit(kKilledExit);
            });
            (void)handover();
            ::_exit(0);
        }
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), kKilledExit) << "the step was reached";
    }

    TTimebackLog* m_changeLog = nullptr;
};

class HistoryJournalKillTest : public HistoryJournalTest, public ::testing::WithParamInterface<KillCase>
{
};

TEST_P(HistoryJournalKillTest, TheNextOpeningLeavesDataFileChangeLogAndHistoryAgreeing)
{
    const KillCase& c = GetParam();
    killedAt(
        c, [] {}, [](TSaveStep) {}, [this] { return issueToBoth(); });
    if (c.step != TSaveStep::JournalRemoved) {
        EXPECT_TRUE(fs::exists(journal())) << "written before the data file, removed last";
    }

    reopenAsNextRun();
    EXPECT_EQ(db.getField(K, "cnt"), c.saved ? "1" : "3");
    EXPECT_EQ(issueLines(), c.saved ? 2 : 0) << "each line once, and only for a saved handover";
    EXPECT_FALSE(fs::exists(journal()));
    EXPECT_TRUE(errors().empty());
    expectChangeLogAgrees();

    // A later handover finds nothing left to settle and writes its own lines once.
    ASSERT_TRUE(issueOne());
    EXPECT_EQ(issueLines(), c.saved ? 3 : 1);
    EXPECT_FALSE(fs::exists(journal()));
    expectChangeLogAgrees();
}

INSTANTIATE_TEST_SUITE_P(Steps, HistoryJournalKillTest,
                         ::testing::Values(KillCase{"BeforeTheDataFile", TSaveStep::DataFileBefore, 1, false},
                                           KillCase{"AfterTheDataFile", TSaveStep::DataFileWritten, 1, true},
                                           KillCase{"AfterTheChangeLog", TSaveStep::ChangeLogWritten, 1, true},
                                           KillCase{"BetweenTheHistoryLines", TSaveStep::HistoryLineWritten, 1, true},
                                           KillCase{"AfterTheHistoryLines", TSaveStep::HistoryLineWritten, 2, true},
                                           KillCase{"AfterTheJournal", TSaveStep::JournalRemoved, 1, true}),
                         caseName);

// Lines whose append failed are carried into the next handover's journal: a kill at any step of that handover's
// save loses none of them, and the next opening writes each once, the next handover's own lines only when it was
// saved.
class HistoryJournalCarryTest : public HistoryJournalTest, public ::testing::WithParamInterface<KillCase>
{
};

TEST_P(HistoryJournalCarryTest, CarriedLinesSurviveAKillAtEveryStepOfTheNextSave)
{
    const KillCase& c = GetParam();
    killedAt(
        c,
        [this] {
            fs::remove(logFile(2025));
            fs::create_directory(logFile(2025)); // no file can be appended there
            if (!issueToBoth() || !fs::exists(journal()))
                ::_exit(1);
        },
        [this](TSaveStep step) {
            if (step == TSaveStep::DataFileBefore)
                fs::remove(logFile(2025)); // writable again, once the carried lines are in the new journal
        },
        [this] { return issueOne(); });

    if (fs::is_directory(logFile(2025)))
        fs::remove(logFile(2025));
    reopenAsNextRun();
    EXPECT_EQ(db.getField(K, "cnt"), c.saved ? "0" : "1");
    EXPECT_EQ(issueLines(), c.saved ? 3 : 2) << "the carried lines once, the new one only when saved";
    EXPECT_FALSE(fs::exists(journal()));
    EXPECT_TRUE(errors().empty());
    expectChangeLogAgrees();
}

INSTANTIATE_TEST_SUITE_P(Steps, HistoryJournalCarryTest,
                         ::testing::Values(KillCase{"BeforeTheDataFile", TSaveStep::DataFileBefore, 1, false},
                                           KillCase{"AfterTheDataFile", TSaveStep::DataFileWritten, 1, true},
                                           KillCase{"WhileSettlingBeforeTheSave", TSaveStep::ChangeLogWritten, 1,
                                                    false},
                                           KillCase{"AfterTheCarriedChangeLog", TSaveStep::ChangeLogWritten, 2, true},
                                           KillCase{"AfterTheChangeLog", TSaveStep::ChangeLogWritten, 3, true},
                                           KillCase{"BetweenTheCarriedLines", TSaveStep::HistoryLineWritten, 1, true},
                                           KillCase{"AfterTheCarriedLines", TSaveStep::HistoryLineWritten, 2, true},
                                           KillCase{"AfterTheHistoryLines", TSaveStep::HistoryLineWritten, 3, true},
                                           KillCase{"AfterTheJournal", TSaveStep::JournalRemoved, 1, true}),
                         caseName);

// A journal that cannot be written refuses the handover before the data file is touched, with a message that says
// so: nothing would be left to add a line from that the log then refused.
TEST_F(HistoryJournalTest, AJournalThatCannotBeWrittenRefusesTheHandover)
{
    TLngEnvironment language;
    ASSERT_TRUE(testsupport::loadShippedLanguageFile(language));
    TLngEnvironment* const savedLanguage = std::exchange(gLngEnv, &language);
    const TLngId savedUserLanguage = std::exchange(gUserLangId, lngEnglish);
    const auto before = recordsIn(dataFile());
    fs::create_directory(journal()); // no journal can be put there
    EXPECT_FALSE(issueToBoth());
    gLngEnv = savedLanguage;
    gUserLangId = savedUserLanguage;
    EXPECT_EQ(recordsIn(dataFile()), before);
    EXPECT_EQ(db.getField(K, "cnt"), "3");
    EXPECT_EQ(issueLines(), 0);
    EXPECT_EQ(errors(), std::vector<std::string>{"The handover was not saved: the file that keeps its history and "
                                                 "change-log lines until they are written cannot be written:\r" +
                                                 journal()});
    expectChangeLogAgrees();

    fs::remove(journal());
    ASSERT_TRUE(issueToBoth());
    EXPECT_EQ(issueLines(), 2);
    expectChangeLogAgrees();
}

// Station A's append fails; the journal alone holds the lines, so nothing of them is pending work of A's run. Station
// B's next handover completes them; A's later handover and the end of its run (which writes whatever the history
// log still holds) write none of them again.
TEST_F(HistoryJournalTest, ALineFailedAtOneStationIsWrittenOnceByWhicheverSettlesFirst)
{
    db.setField(K, "cnt", "5");
    db.flushCacheAndSaveDB();
    fs::remove(logFile(2025));
    fs::create_directory(logFile(2025));
    ASSERT_TRUE(issueToBoth());
    EXPECT_EQ(ui.boxes(TMsgDlgType::Warning).size(), 1u);
    EXPECT_TRUE(fs::exists(journal()));
    EXPECT_FALSE(HistoryLinesBuffered()) << "the journal is the one copy of the due lines";
    fs::remove(logFile(2025));

    handovertest::Station bert(dataFile(), "bert", "pc2");
    ASSERT_EQ(bert.send("open"), "open 1");
    EXPECT_EQ(bert.send("issue " + std::to_string(K) + " " + std::to_string(P2)), "issue 1");
    EXPECT_FALSE(fs::exists(journal()));
    EXPECT_EQ(issueLines(), 3);

    ASSERT_TRUE(issueOne());
    EXPECT_FALSE(HistoryLinesBuffered());
    FlushHistoryLogs();
    EXPECT_EQ(bert.send("quit"), "bye");
    EXPECT_EQ(issueLines(), 4);
    EXPECT_EQ(reopened()->getField(K, "cnt"), "1");
}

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

// An opening that still finds the year log closed keeps the lines and tells the user, with the write access it
// settles under given back: the box held every other workstation out until it was answered.
TEST_F(HistoryJournalTest, AnOpeningThatStillCannotAddTheLinesTellsWithTheAccessGivenBack)
{
    fs::remove(logFile(2025));
    fs::create_directory(logFile(2025));
    ASSERT_TRUE(issueToBoth());
    const std::size_t warned = ui.boxes(TMsgDlgType::Warning).size();

    reopenClient();
    EXPECT_FALSE(completeHistoryJournal(db));
    EXPECT_EQ(ui.boxes(TMsgDlgType::Warning).size(), warned + 1);
    EXPECT_TRUE(fs::exists(journal()));

    fs::remove(logFile(2025));
    reopenAsNextRun();
    EXPECT_EQ(issueLines(), 2);
    EXPECT_FALSE(fs::exists(journal()));
}

} // namespace
