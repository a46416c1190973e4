#pragma once
// The fixture of the journal tests: the handover fixture with a change log, a count of the issue lines of every year
// log, the next run of the workstation, a check that the change log replays to the data file, and a child process
// killed at a save step.
#include "StationTestSupport.h"
#include "support/TestSupport.h"
#include "TransferFixture.h"

#include "foundation/LogFileReads.h"
#include "foundation/LogLineCodec.h"
#include "store/HistoryJournal.h"
#include "store/SaveSteps.h"
#include "store/TimeBackUnit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace journaltest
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

inline void PrintTo(const KillCase& c, std::ostream* out)
{
    *out << c.name;
}

inline std::string caseName(const ::testing::TestParamInfo<KillCase>& info)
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
    int issueLines() { return transferLines("Trans2"); }
    // The handover lines of that action ("Trans2" an issue, "Trans3" a return) in every year log.
    int transferLines(const std::string& action)
    {
        int n = 0;
        for (const auto& entry : fs::directory_iterator(folder())) {
            const std::string name = entry.path().filename().string();
            if (!entry.is_regular_file() || !name.starts_with("Log") || !name.ends_with(".cvl"))
                continue;
            const std::vector<std::string> lines = historyLines(std::stoi(name.substr(3, 4)));
            EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), lines.size()) << name;
            for (const std::string& line : lines)
                n += itemsOf(line)["a"] == action;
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
        ASSERT_TRUE(db.openFile(file, "Clavora")) << db.getLoadErrorText();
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
        // Read as the replay reads it: a log in the earlier program's UTF-16 form converted in memory.
        std::string bytes;
        ASSERT_NE(readLogFile(logPath, bytes), TLogRead::Unread);
        std::istringstream in(bytes);
        for (std::string line; std::getline(in, line);) {
            if (isLogLinePiece(line, in.eof()))
                continue; // as the replay passes over it
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.starts_with("z="))
                decodeLogLine(line); // a line of a converted log
            const std::size_t tab = line.find('\t');
            if (tab == std::string::npos)
                continue;
            lines.push_back(line);
            const std::string record = line.substr(tab + 1);
            // Header values (the locking systems' names) are logged too; only record lines make records.
            if (record.starts_with("i="))
                replayed[record.substr(2, record.find(',') - 2)] = record;
        }
        EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), lines.size()) << "each change once";
        EXPECT_EQ(replayed, recordsIn(dataFile()));
    }

    // Runs prepare and handover in a child process that ends, as a kill would, when the case's step is reached
    // the case's number of times, counted from the ofSave-th save of the data file on (a caller that saves more than
    // once); onStep sees every step first.
    void killedAt(const KillCase& c, const std::function<void()>& prepare, const std::function<void(TSaveStep)>& onStep,
                  const std::function<bool()>& handover, int ofSave = 1)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            prepare();
            int reached = 0;
            int saves = 0;
            setSaveStepHook([&](TSaveStep step) {
                onStep(step);
                if (step == TSaveStep::DataFileBefore)
                    ++saves;
                const bool counted = ofSave <= 1 || saves >= ofSave;
                if (step == c.step && counted && ++reached == c.reached)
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

} // namespace journaltest
