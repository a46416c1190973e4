// What a save costs its logs: each log takes a group's lines in one append (one sync), however many lines the group
// holds; settling a journal left behind reads only what the logs took since the journal was written; and a save
// beside a large log never reads it.
#include "HistoryJournalTestSupport.h"

#include "foundation/TextChars.h"
#include "store/HistoryBracket.h"
#include "store/MiniDBGuards.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace
{

using namespace journaltest;

std::map<std::string, int> g_appends;
std::map<std::string, std::int64_t> g_bytesRead;

void countAppend(const std::string& fileName)
{
    ++g_appends[fileName];
}

void countRead(const std::string& fileName, std::int64_t bytes)
{
    g_bytesRead[fileName] += bytes;
}

class JournalAppendsTest : public HistoryJournalTest
{
protected:
    void SetUp() override
    {
        HistoryJournalTest::SetUp();
        g_appends.clear();
        g_bytesRead.clear();
        setLogAppendObserver(&countAppend);
        setLogReadObserver(&countRead);
    }
    void TearDown() override
    {
        setLogAppendObserver(nullptr);
        setLogReadObserver(nullptr);
        HistoryJournalTest::TearDown();
    }
    std::string monthLog() const
    {
        std::string path;
        m_changeLog->buildFileName(path, timebackMonthKey(nowUtc()));
        return path;
    }
    // The history lines of the journal beside the data file (hex after the year and a tab).
    std::vector<std::string> journalHistoryLines() const
    {
        std::vector<std::string> lines;
        std::ifstream in(journal(), std::ios::binary);
        for (std::string text; std::getline(in, text);) {
            if (!text.starts_with("2025\t"))
                continue;
            std::string line;
            for (std::size_t i = 5; i + 1 < text.size(); i += 2)
                line += static_cast<char>(hexDigitValue(text[i]) * 16 + hexDigitValue(text[i + 1]));
            lines.push_back(line);
        }
        return lines;
    }
};

struct GroupCase {
    const char* name;
    int handovers; // issues of one piece of K to P inside one bracket
};

void PrintTo(const GroupCase& c, std::ostream* out)
{
    *out << c.name;
}

class JournalGroupAppendTest : public JournalAppendsTest, public ::testing::WithParamInterface<GroupCase>
{
};

// Every station waits while a save holds the write access, and on a file share each sync is a round trip: a save's
// appends must not grow with its lines.
TEST_P(JournalGroupAppendTest, EachLogTakesTheGroupInOneAppend)
{
    const GroupCase& c = GetParam();
    {
        TUpdateBracket update(db);
        THistoryBracket history;
        for (int i = 0; i < c.handovers; ++i)
            ASSERT_TRUE(issueOne());
    }
    EXPECT_EQ(issueLines(), c.handovers);
    EXPECT_EQ(g_appends[logFile(2025)], 1);
    EXPECT_EQ(g_appends[monthLog()], 1);
    EXPECT_FALSE(fs::exists(journal()));
    expectChangeLogAgrees();
}

INSTANTIATE_TEST_SUITE_P(Groups, JournalGroupAppendTest,
                         ::testing::Values(GroupCase{"OneHandover", 1}, GroupCase{"ThreeHandovers", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// A save broken off after the change log leaves its journal; meanwhile the year log took one of the two lines (as an
// append cut short would). The next opening writes the other line once and reads only what the log took since the
// journal was written, not the thousands of lines before it.
TEST_F(JournalAppendsTest, SettlingWritesEachMissingLineOnceAndReadsOnlyTheLogsTail)
{
    gHistoryLog->beginUpdate();
    for (int i = 0; i < 3000; ++i)
        ASSERT_TRUE(AddHistoryLineOfNoChange("2025", "a=Note,r=earlier line " + std::to_string(i), true));
    gHistoryLog->endUpdate();
    const std::int64_t before = static_cast<std::int64_t>(fs::file_size(logFile(2025)));
    killedAt(
        {"AfterTheChangeLog", TSaveStep::ChangeLogWritten, 1, true}, [] {}, [](TSaveStep) {},
        [this] { return issueToBoth(); });
    const std::vector<std::string> due = journalHistoryLines();
    ASSERT_EQ(due.size(), 2u);
    {
        TLogFilesList other;
        other.setLocation(folder(), "Log", ".cvl", false);
        ASSERT_TRUE(other.addLine("2025", due[0], true));
    }
    const std::int64_t tail = static_cast<std::int64_t>(fs::file_size(logFile(2025))) - before;

    g_bytesRead.clear();
    reopenAsNextRun();
    EXPECT_LE(g_bytesRead[logFile(2025)], tail);
    EXPECT_EQ(issueLines(), 2) << "each line once";
    EXPECT_FALSE(fs::exists(journal()));
    EXPECT_TRUE(errors().empty());
    expectChangeLogAgrees();
}

// A kill inside an append left the year log ending in a piece of a line longer than the first lines (one, two, three)
// of the next save. That save cuts the piece back and writes its lines from where the piece began; killed before its
// journal is gone, it is settled by the next opening, which looks for its lines from where they began and writes
// none of them twice. So too for a journal of an earlier version, which noted the log's size with the piece: also
// where that size falls right on the start of one of the save's lines, or on the end of the last.
struct PieceCase {
    int outlasted;       // the save's lines the piece is longer than
    bool earlierJournal; // the journal notes the log's size as an earlier version did: with the piece
    bool exact = false;  // the piece ends where the outlasted lines end (else half way into the next line)
};

void PrintTo(const PieceCase& c, std::ostream* out)
{
    *out << c.outlasted << (c.exact ? " lines exactly" : " lines")
         << (c.earlierJournal ? ", noted by an earlier version" : "");
}

class JournalPieceTest : public JournalAppendsTest, public ::testing::WithParamInterface<PieceCase>
{
protected:
    // The lengths (without CR LF) of the log's last count lines.
    std::vector<std::size_t> lastLineLengths(std::size_t count) const
    {
        std::vector<std::size_t> lengths;
        std::ifstream in(logFile(2025), std::ios::binary);
        for (std::string line; std::getline(in, line);)
            lengths.push_back(line.size() - 1);
        lengths.erase(lengths.begin(), lengths.end() - static_cast<std::ptrdiff_t>(count));
        return lengths;
    }
    // The journal's size of the year log replaced by size, as an earlier version noted it: without the mark of sizes
    // taken where a line starts.
    void noteYearLogSize(std::int64_t size) const
    {
        std::ifstream in(journal(), std::ios::binary);
        std::string text, changed;
        int replaced = 0;
        while (std::getline(in, text)) {
            if (text.starts_with("@!\t"))
                continue;
            if (text.starts_with("@2025\t#")) {
                text = "@2025\t#" + std::to_string(size);
                ++replaced;
            }
            changed += text + "\n";
        }
        in.close();
        ASSERT_EQ(replaced, 1);
        std::ofstream(journal(), std::ios::binary | std::ios::trunc) << changed;
    }
};

TEST_P(JournalPieceTest, ASaveAfterALongPieceIsSettledWithoutALineTwice)
{
    const int outlasted = GetParam().outlasted;
    db.setField(K, "cnt", "9");
    db.setField(K, "total", "11");
    ASSERT_TRUE(db.setLinkAttr(K, C, "ct", "9"));
    ASSERT_TRUE(db.setLinkAttr(K, C, "tl", "11"));
    db.flushCacheAndSaveDB();
    const auto saveOfFour = [this] {
        TUpdateBracket update(db);
        THistoryBracket history;
        for (int i = 0; i < 4; ++i)
            if (!issueOne())
                return false;
        return true;
    };
    ASSERT_TRUE(saveOfFour());
    ASSERT_EQ(issueLines(), 4);
    // Half way into the line after those it outlasts, or right at its start, the lines measured on a save like the
    // next.
    const std::vector<std::size_t> lengths = lastLineLengths(4);
    std::size_t piece = GetParam().exact ? 0 : lengths[static_cast<std::size_t>(outlasted)] / 2;
    for (int i = 0; i < outlasted; ++i)
        piece += lengths[static_cast<std::size_t>(i)] + 2;
    {
        std::ofstream out(logFile(2025), std::ios::binary | std::ios::app);
        out << "z=" << std::string(piece - 2, 'A');
    }
    const auto withPiece = static_cast<std::int64_t>(fs::file_size(logFile(2025)));

    killedAt(
        {"AfterTheHistoryLines", TSaveStep::HistoryLineWritten, 1, true}, [] {}, [](TSaveStep) {}, saveOfFour);
    ASSERT_TRUE(fs::exists(journal()));
    if (GetParam().earlierJournal)
        noteYearLogSize(withPiece);
    reopenAsNextRun();
    EXPECT_EQ(issueLines(), 8) << "each line once";
    EXPECT_FALSE(fs::exists(journal()));
    EXPECT_TRUE(errors().empty());
    expectChangeLogAgrees();
}

INSTANTIATE_TEST_SUITE_P(PieceLongerThan, JournalPieceTest,
                         ::testing::Values(PieceCase{1, false}, PieceCase{2, false}, PieceCase{3, false},
                                           PieceCase{1, true}, PieceCase{2, true}, PieceCase{3, true},
                                           PieceCase{1, true, true}, PieceCase{2, true, true}, PieceCase{4, true, true},
                                           PieceCase{4, false, true}),
                         [](const auto& info) {
                             return std::to_string(info.param.outlasted) + "Lines" +
                                    (info.param.exact ? "Exactly" : "") +
                                    (info.param.earlierJournal ? "NotedByAnEarlierVersion" : "");
                         });

// A save killed once its lines were in the logs leaves its journal; the next opening's search for them does not read
// (a file share's passing fault). A line not known to be there is not written again: the journal stays, and the
// opening after that finds every line once.
TEST_F(JournalAppendsTest, ASettleWhoseSearchDoesNotReadWritesNoLineTwice)
{
    killedAt(
        {"AfterTheHistoryLines", TSaveStep::HistoryLineWritten, 1, true}, [] {}, [](TSaveStep) {},
        [this] { return issueToBoth(); });
    ASSERT_TRUE(fs::exists(journal()));

    // Only the searches fail: a look at a log's ends asks for two bytes at most.
    setLogReadFaultForTesting([](std::size_t bytes) { return bytes > 2; });
    reopenClient();
    EXPECT_FALSE(completeHistoryJournal(db));
    setLogReadFaultForTesting({});
    EXPECT_TRUE(fs::exists(journal()));
    EXPECT_EQ(issueLines(), 2) << "each line once";
    expectChangeLogAgrees();

    reopenAsNextRun();
    EXPECT_FALSE(fs::exists(journal()));
    EXPECT_EQ(issueLines(), 2) << "each line once";
    expectChangeLogAgrees();
}

// A record saved beside a large month log written before this run, one a reader could not even read (a NUL byte in
// it): the save appends its line without reading a byte of the log or keeping any of it.
TEST_F(JournalAppendsTest, ASaveBesideALargeLogNeverReadsIt)
{
    {
        std::ofstream out(monthLog(), std::ios::binary | std::ios::app);
        for (int i = 0; i < 2000; ++i)
            out << "1JQ3KD7ABCDEF;" << i << ";0\ti=" << i << ",c=5,n=earlier\r\n";
        out << std::string("damaged\0line\r\n", 14);
    }
    m_changeLog->clearFiles(); // as at a new start: nothing of the log in memory

    db.setField(P, "Abt", "Technik");
    db.flushCacheAndSaveDB();

    EXPECT_EQ(g_bytesRead[monthLog()], 0);
    const TLogFile* file = m_changeLog->findOrAdd(timebackMonthKey(nowUtc()), false);
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->loaded());
    std::ifstream in(monthLog(), std::ios::binary);
    std::string last;
    for (std::string line; std::getline(in, line);)
        last = line;
    EXPECT_NE(last.find("\ti=" + std::to_string(P) + ","), std::string::npos) << last;
    EXPECT_TRUE(errors().empty());
}

} // namespace
