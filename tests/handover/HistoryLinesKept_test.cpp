// History lines their year log does not take wait beside the data file, not in memory: only once their change is
// saved, and also when they fail while a handover's journal is open; the next opening writes each once.
#include "TransferFixture.h"

#include "store/HistoryBracket.h"
#include "store/HistoryJournal.h"
#include "store/MiniDBGuards.h"
#include "store/SaveSteps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace
{

using namespace handovertest;
namespace fs = std::filesystem;

class HistoryLinesKeptTest : public TransferFixture
{
protected:
    void TearDown() override
    {
        setSaveStepHook(nullptr);
        TransferFixture::TearDown();
    }
    std::string journal() const { return dataFile() + ".wph"; }
    // Every append to the year log fails until openLog(): in its place a link into a folder that does not exist,
    // the file itself aside.
    void closeLog()
    {
        const std::string log = logFile(2025);
        if (fs::exists(log))
            fs::rename(log, log + ".aside");
        fs::create_symlink(fs::path(folder()) / "gone" / "log", log);
    }
    void openLog()
    {
        const std::string log = logFile(2025);
        fs::remove(log);
        if (fs::exists(log + ".aside"))
            fs::rename(log + ".aside", log);
    }
    // The next run of this workstation: the client opened again and its journal settled.
    void reopenAsNextRun()
    {
        const std::string file = dataFile();
        db.closeDB();
        resetAccessProtectionsForTesting();
        OpenHistoryLog(folder());
        ASSERT_TRUE(db.openFile(file, "Clavora"));
        EXPECT_TRUE(completeHistoryJournal(db));
    }
    int linesOf(std::string_view action)
    {
        int n = 0;
        for (const std::string& line : historyLines(2025))
            n += itemsOf(line)["a"] == action;
        return n;
    }
};

// A bracket's lines written while the database's update bracket is still open belong to a change not saved yet: they
// wait in that save's journal until it ends (none in memory); a bracket of its own keeps them at once.
TEST_F(HistoryLinesKeptTest, ABracketsFailedLinesAreKeptOnceTheirChangeIsSaved)
{
    for (const bool insideUpdate : {true, false}) {
        SCOPED_TRACE(insideUpdate ? "inside an update bracket" : "alone");
        closeLog();
        {
            std::optional<TUpdateBracket> update;
            if (insideUpdate)
                update.emplace(db);
            {
                const THistoryBracket history;
                HistoryLogLogin(1, U, insideUpdate ? "U1" : "U2");
            }
            EXPECT_EQ(fs::exists(journal()), !insideUpdate);
            EXPECT_FALSE(HistoryLinesBuffered());
        }
        EXPECT_FALSE(KeepUnwrittenHistoryLines(false)) << "as the check before any change asks";
        EXPECT_TRUE(fs::exists(journal()));
        EXPECT_FALSE(HistoryLinesBuffered());
        openLog();
    }
    reopenAsNextRun();
    EXPECT_EQ(linesOf("Login"), 2);
    EXPECT_FALSE(fs::exists(journal()));
}

// A line that fails after a handover's data file was written, before its journal's lines are appended, joins that
// journal: the append that follows writes it with the handover's own line, or, failing, leaves it on disk.
TEST_F(HistoryLinesKeptTest, ALineThatFailsWhileAHandoverIsSavedJoinsItsJournal)
{
    for (const bool logStaysClosed : {false, true}) {
        SCOPED_TRACE(logStaysClosed ? "the log stays closed" : "the log takes the journal's lines");
        setSaveStepHook([this, logStaysClosed](TSaveStep step) {
            if (step != TSaveStep::DataFileWritten)
                return;
            closeLog();
            HistoryLogLogin(1, 0, logStaysClosed ? "B" : "A");
            if (!logStaysClosed)
                openLog();
        });
        auto one = order(tmIssue, K, {kEndpointStock, C}, {kEndpointPerson, P});
        ASSERT_TRUE(ExecuteTransferOrder(one.get()));
        setSaveStepHook(nullptr);
        EXPECT_FALSE(HistoryLinesBuffered());
        EXPECT_EQ(fs::exists(journal()), logStaysClosed);
    }
    openLog();
    reopenAsNextRun();
    EXPECT_EQ(linesOf("Login"), 2);
    EXPECT_EQ(linesOf("Trans2"), 2);
    EXPECT_FALSE(fs::exists(journal()));
}

} // namespace
