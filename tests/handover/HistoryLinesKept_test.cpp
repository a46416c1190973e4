// History lines their year log does not take wait beside the data file, not in memory: only once their change is
// saved, and also when they fail while a handover's journal is open; the next opening writes each once.
#include "TransferFixture.h"

#include "foundation/LogLineCodec.h"
#include "store/AccessProtectUnit.h"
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

// A login's line belongs to no change: whether the database's update bracket is open or not, a log bracket's failed
// line is kept beside the data file at once (none in memory), and the next opening adds it.
TEST_F(HistoryLinesKeptTest, ABracketsFailedLinesOfNoChangeAreKeptAtOnce)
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
            EXPECT_TRUE(fs::exists(journal()));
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

// Keeping a failed line may wait for the write access, and the pump of that wait may add lines: the journal takes
// the lines counted before the wait, and a later one stays in memory for its own turn instead of being dropped.
TEST_F(HistoryLinesKeptTest, ALineAddedWhileKeepingWaitsIsNeitherTakenNorLost)
{
    closeLog();
    TAccessProtection other(dataFile() + ".wpf");
    std::int32_t otherTicket = 0;
    ASSERT_TRUE(other.Start(nullptr, otherTicket));
    // The line's own write and the keeping's silent retry each give up after nine waits for the lock; the next wait
    // is the keeping's, for the write access, with the lines counted.
    int waits = 0;
    ui.onWait = [&] {
        if (otherTicket == 0 || ++waits <= 2 * 9)
            return;
        other.Finish(otherTicket);
        otherTicket = 0;
        // Inside a bracket of the log, so that the line waits in its buffer.
        gHistoryLog->beginUpdate();
        HistoryLogLogin(1, U, "later");
        gHistoryLog->endUpdate();
    };
    HistoryLogLogin(1, U, "first");
    ui.onWait = nullptr;
    EXPECT_TRUE(fs::exists(journal()));
    EXPECT_TRUE(HistoryLinesBuffered()) << "the line added during the wait";
    EXPECT_FALSE(KeepUnwrittenHistoryLines(false)) << "kept beside the first";
    EXPECT_FALSE(HistoryLinesBuffered());
    openLog();
    reopenAsNextRun();
    std::vector<std::string> names;
    for (const std::string& line : historyLines(2025))
        if (itemsOf(line)["a"] == "Login") {
            THistoryDataTermRec head;
            ParseHistoryHead(itemsOf(line)["o"], head);
            names.push_back(head.name);
        }
    EXPECT_EQ(names, (std::vector<std::string>{"first", "later"}));
    EXPECT_FALSE(fs::exists(journal()));
}

// A session that ends (a logout, the program's close) drops what the log holds in memory, also while a bracket of the
// log is still open on the stack (a suspend's forced logout, a terminating close): its lines go beside the data file
// first. Any other check leaves a bracket's lines to the bracket.
TEST_F(HistoryLinesKeptTest, AnEndingSessionKeepsTheLinesOfABracketStillOpen)
{
    for (const bool ending : {false, true}) {
        SCOPED_TRACE(ending ? "ending" : "a check on the way");
        closeLog();
        gHistoryLog->beginUpdate();
        HistoryLogLogin(1, U, ending ? "E" : "C");
        EXPECT_EQ(KeepUnwrittenHistoryLines(false, ending), !ending);
        EXPECT_EQ(fs::exists(journal()), ending);
        EXPECT_EQ(HistoryLinesBuffered(), !ending);
        gHistoryLog->endUpdate();
        EXPECT_FALSE(KeepUnwrittenHistoryLines(false));
        openLog();
        reopenAsNextRun();
    }
    EXPECT_EQ(linesOf("Login"), 2);
}

// A line kept beside the data file is told of once: an opening of the same run (the next login) that still cannot
// write it tells nothing new.
TEST_F(HistoryLinesKeptTest, AKeptLineIsToldOnceAlsoWhenTheNextOpeningCannotWriteIt)
{
    closeLog();
    HistoryLogLogin(1, U, "L");
    ASSERT_TRUE(fs::exists(journal()));
    EXPECT_EQ(ui.boxes(TMsgDlgType::Warning).size(), 1u) << "told when kept";
    const std::string file = dataFile();
    db.closeDB();
    resetAccessProtectionsForTesting();
    OpenHistoryLog(folder());
    ASSERT_TRUE(db.openFile(file, "Clavora"));
    EXPECT_FALSE(completeHistoryJournal(db));
    EXPECT_EQ(ui.boxes(TMsgDlgType::Warning).size(), 1u) << "not told again";
    openLog();
    reopenAsNextRun();
    EXPECT_EQ(linesOf("Login"), 1);
}

// A login's append fails after its bytes landed (a sync or a close of a file share that fails): the silent retry
// writes the line once. Where the log refuses the cut back of the failed append and the retry fails as well, the
// lines kept beside the data file are looked for from where that append began: the next opening writes only the one
// the log lacks.
TEST_F(HistoryLinesKeptTest, ALoginWhoseAppendFailsAfterItsBytesStandsOnce)
{
    for (const TLogAppendFault fault : {TLogAppendFault::SyncFails, TLogAppendFault::CloseFails}) {
        SCOPED_TRACE(fault == TLogAppendFault::SyncFails ? "the sync fails" : "the close fails");
        int appends = 0;
        setLogAppendFaultForTesting(
            [&](const std::string&, std::size_t&) { return appends++ == 0 ? fault : TLogAppendFault::None; });
        HistoryLogLogin(1, U, fault == TLogAppendFault::SyncFails ? "S" : "C");
        setLogAppendFaultForTesting({});
        EXPECT_EQ(appends, 2) << "the append and its retry";
        EXPECT_FALSE(HistoryLinesBuffered());
        EXPECT_FALSE(fs::exists(journal()));
    }
    EXPECT_EQ(linesOf("Login"), 2);

    // Two lines in one append, the disk full inside the second; the retry writes the second, whose sync fails. The
    // log refuses every cut.
    gHistoryLog->beginUpdate();
    HistoryLogLogin(1, U, "first");
    HistoryLogLogin(1, U, "second");
    std::string first;
    encodeLogLine(first, gHistoryLog->findOrAdd("2025", false)->bufferedLines().front(), true);
    setLogPieceCutRefusedForTesting(true);
    int appends = 0;
    setLogAppendFaultForTesting([&](const std::string&, std::size_t& room) {
        room = first.size() + 2 + 20;
        return ++appends == 1 ? TLogAppendFault::DiskFull : TLogAppendFault::SyncFails;
    });
    gHistoryLog->endUpdate();
    EXPECT_FALSE(KeepUnwrittenHistoryLines(false)) << "kept beside the data file";
    setLogAppendFaultForTesting({});
    setLogPieceCutRefusedForTesting(false);
    EXPECT_EQ(appends, 2);
    EXPECT_TRUE(fs::exists(journal()));
    reopenAsNextRun();
    EXPECT_EQ(linesOf("Login"), 4);
    EXPECT_FALSE(fs::exists(journal()));
}

} // namespace
