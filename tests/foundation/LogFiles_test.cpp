#include "foundation/LogFilesUnit.h"

#include "SettingsEnv.h"
#include "foundation/CipherSettings.h"
#include "foundation/DateClock.h"
#include "foundation/HeldLocks.h"
#include "foundation/LogFileReads.h"
#include "foundation/LogLineCodec.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/Utf16.h"
#include "support/ReadFaults.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{

using testsupport::readFileBytes;
using testsupport::writeFileBytes;

std::vector<std::string> linesOf(const TStringList& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.count(); ++i)
        out.push_back(list.strings(i));
    return out;
}

// Counts the "cannot read the log file" reports instead of showing them.
int g_reports = 0;
void countReport(const std::string&)
{
    ++g_reports;
}

// A lock seam the test opens and closes.
bool g_lockFree = true;
int g_lockHeld = 0;
bool fakeStart(std::int32_t& ticket)
{
    ticket = 1;
    if (g_lockFree)
        ++g_lockHeld;
    return g_lockFree;
}
void fakeFinish(std::int32_t)
{
    --g_lockHeld;
}

class LogFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        g_reports = 0;
        g_lockFree = true;
        g_lockHeld = 0;
        setLogFileErrorReport(&countReport);
        setLogFilesAccessLock(&fakeStart, &fakeFinish);
        list.setLocation(folder(), "Log", ".cvl", false);
    }
    void TearDown() override
    {
        list.clearFiles();
        EXPECT_EQ(g_lockHeld, 0) << "every lock taken was given back";
        setLogFilesAccessLock(nullptr, nullptr);
        setLogFileErrorReport(nullptr);
        setLogCipherKey(defaultLogCipherKey());
    }
    std::string folder() const { return temp.path().string() + "/"; }
    std::string file(const std::string& key) const { return folder() + "Log" + key + ".cvl"; }

    testsupport::TempDir temp;
    TLogFilesList list;
};

TEST(LogLineCodec, PlainLinesWriteReferencesForControlAndNonAsciiCharacters)
{
    struct Case {
        const char* text;
        const char* line;
    };
    const Case cases[] = {
        {"\xC3\x84", "&#196;"},               // Ä
        {"a\tb\rc\nd\x1E", "a\tb\rc\nd\x1E"}, // TAB, CR, LF and 0x1E stay
        {"A & B &#65;", "A & B &#38;#65;"},   // only an ampersand that starts a reference is escaped
        {"&#46;&&#", "&#38;#46;&&#38;#"},     // as a scrambled stored value may hold
        {"\xC4\x8D", "&#269;"},               // č, missing from the ANSI code page
        {"\xE2\x82\xAC", "&#8364;"},          // €
        {"\x01\x7F", "&#1;\x7F"},
        {"\xF0\x9F\x98\x80", "&#55357;&#56832;"}, // outside the basic plane: two units
        {"\xC2\xA0", "&#160;"},
    };
    for (const Case& c : cases) {
        std::string line;
        encodeLogLine(line, c.text, false);
        EXPECT_EQ(line, c.line) << c.text;
        decodeLogLine(line);
        EXPECT_EQ(line, c.text) << "the line reads back as written";
        encodeLogLine(line, c.text, true);
        decodeLogLine(line);
        EXPECT_EQ(line, c.text) << "enciphered";
    }
    // Lines written before references in the text were escaped read as they always did.
    for (const auto& [old, text] : {std::pair{"&#x41;&#X42;", "AB"}, std::pair{"A & B &#65;", "A & B A"}}) {
        std::string line = old;
        decodeLogLine(line);
        EXPECT_EQ(line, text);
    }
}

TEST(LogLineCodec, EncipheredLinesRoundTripAndFailTheirCheckWhenAltered)
{
    const std::string text = "a=Trans1,o=\xC3\x84rger \xC4\x8D";
    std::string line;
    encodeLogLine(line, text, true);
    ASSERT_EQ(line.substr(0, 2), "z=");
    EXPECT_EQ(line.find_first_not_of("0123456789ABCDEF", 2), std::string::npos);
    std::string back = line;
    decodeLogLine(back);
    EXPECT_EQ(back, text);
    std::string withTail = line + ",ignored";
    decodeLogLine(withTail);
    EXPECT_EQ(withTail, text) << "the hex part ends at the first comma";

    for (std::size_t pos = 2; pos < line.size(); pos += 7) {
        std::string altered = line;
        altered[pos] = altered[pos] == '0' ? '1' : '0';
        decodeLogLine(altered);
        EXPECT_EQ(altered, "") << "hex digit " << pos << " changed";
    }
    for (std::string bad : {"z=", "z=,41", "z=ABC", "z=GG00"}) {
        decodeLogLine(bad);
        EXPECT_EQ(bad, "");
    }
}

TEST(LogLineCodec, KeyComesFromTheSettingWithTheBuiltInDefault)
{
    std::string line;
    encodeLogLine(line, "secret", true);
    setLogCipherKey({0x11111111, 0x22222222});
    std::string other = line;
    decodeLogLine(other);
    EXPECT_EQ(other, "") << "a line enciphered under other values reads as empty";
    setLogCipherKey(defaultLogCipherKey());
    decodeLogLine(line);
    EXPECT_EQ(line, "secret");
}

class LogCipherSetting : public SettingsEnv
{
protected:
    void TearDown() override
    {
        setLogCipherKey(defaultLogCipherKey());
        SettingsEnv::TearDown();
    }
};

TEST_F(LogCipherSetting, SettingReplacesTheValuesOnlyWhenWellFormed)
{
    EXPECT_TRUE(applyLogCipherKeySetting());
    EXPECT_EQ(logCipherKey().value1, defaultLogCipherKey().value1);
    EXPECT_EQ(logCipherKey().value2, defaultLogCipherKey().value2);

    PgmParams() = TPgmParams({"LogCipherKey=12ab,FFFFFFFF"});
    EXPECT_TRUE(applyLogCipherKeySetting());
    EXPECT_EQ(logCipherKey().value1, 0x12AB);
    EXPECT_EQ(logCipherKey().value2, -1);

    for (const char* bad : {"12ab", "12ab,", "xyz,1", "123456789,1"}) {
        setLogCipherKey(defaultLogCipherKey());
        PgmParams() = TPgmParams({std::string("LogCipherKey=") + bad});
        EXPECT_FALSE(applyLogCipherKeySetting()) << bad;
        EXPECT_EQ(logCipherKey().value1, defaultLogCipherKey().value1) << bad;
    }
}

TEST(LogTimeStamps, LocalStampsAndBase32UtcStamp)
{
    using namespace std::chrono;
    TFixedDateClock clock(sys_days(year{2024} / 2 / 29) + hours(22) + minutes(5) + seconds(9), -120);
    setDateClock(&clock);
    std::string text;
    nowStampNbsp(text);
    EXPECT_EQ(text, "2024-03-01\xC2\xA0"
                    "00:05:09");
    std::string line;
    encodeLogLine(line, text, false);
    EXPECT_EQ(line, "2024-03-01&#160;00:05:09");
    nowStampUnderscore(text);
    EXPECT_EQ(text, "2024-03-01_00:05:09");
    todayAsBase32(text);
    EXPECT_EQ(text.size(), 13u);
    setDateClock(nullptr);
}

TEST_F(LogFiles, NewFileStartsWithItsHeadAndReadsBack)
{
    ASSERT_TRUE(list.addLine("2024", "\xC3\x84nderung\tA&B", false));
    EXPECT_EQ(readFileBytes(file("2024")), "\x01\r\n&#196;nderung\tA&B\r\n");
    ASSERT_TRUE(list.addLine("2024", "second", true));

    TLogFilesList reader;
    reader.setLocation(folder(), "Log", ".cvl", false);
    EXPECT_EQ(linesOf(*reader.getLines("2024")), (std::vector<std::string>{"\x01", "\xC3\x84nderung\tA&B", "second"}));
    EXPECT_EQ(linesOf(*list.getLines("2024")), linesOf(*reader.getLines("2024")));
}

TEST_F(LogFiles, AlteredEncipheredLineReadsEmptyAndLeavesTheOthers)
{
    ASSERT_TRUE(list.addLine("2024", "one", true));
    ASSERT_TRUE(list.addLine("2024", "two", true));
    std::string bytes = readFileBytes(file("2024"));
    const std::size_t second = bytes.find("z=", bytes.find("z=") + 2);
    bytes[second + 5] = bytes[second + 5] == 'A' ? 'B' : 'A';
    writeFileBytes(file("2024"), bytes);
    EXPECT_EQ(linesOf(*list.getLines("2024")), (std::vector<std::string>{"\x01", "one", ""}));
}

TEST_F(LogFiles, FileNamesWithAndWithoutYearSubfolder)
{
    EXPECT_EQ(list.buildFileName("2024"), folder() + "Log2024.cvl");
    list.setLocation(folder(), "Log-B ", ".cvl", true);
    EXPECT_EQ(list.buildFileName("202405"), folder() + "2024/Log-B 202405.cvl");
    EXPECT_EQ(list.buildFileName(""), "");
    list.setLocation(folder(), "Log", "", false);
    EXPECT_EQ(list.buildFileName("2024"), "");
    EXPECT_EQ(list.findOrAdd("2024", true), nullptr);
    list.setLocation("", "Log", ".cvl", false);
    EXPECT_EQ(list.buildFileName("2024"), "");
    // A year subfolder that does not exist yet is made by the first append.
    list.setLocation(folder(), "Log", ".cvl", true);
    EXPECT_TRUE(list.addLine("202405", "x", false));
    EXPECT_TRUE(std::filesystem::exists(folder() + "2024/Log202405.cvl"));
}

TEST_F(LogFiles, UpdateBracketBuffersUntilTheOutermostEnd)
{
    list.beginUpdate();
    list.beginUpdate();
    EXPECT_TRUE(list.addLine("2024", "a", false));
    list.endUpdate();
    EXPECT_FALSE(std::filesystem::exists(file("2024")));
    list.endUpdate();
    EXPECT_EQ(readFileBytes(file("2024")), "\x01\r\na\r\n");

    // An end without a begin keeps the count at 0 and writes.
    list.findOrAdd("2025", true)->addLineText("b", false);
    list.endUpdate();
    EXPECT_EQ(list.updateCount(), 0);
    EXPECT_EQ(readFileBytes(file("2025")), "\x01\r\nb\r\n");

    // A large buffer waits for the bracket's end too, its lines may belong to a change not saved yet; it is then
    // written in one append. Outside a bracket it is written once it passes 80000 bytes.
    list.beginUpdate();
    const std::string block(1000, 'x');
    TLogFile* f = list.findOrAdd("2026", true);
    for (int i = 0; i < 90; ++i)
        f->addLineText(block, false);
    EXPECT_EQ(f->bufferedBytes(), 90 * 1002);
    EXPECT_FALSE(std::filesystem::exists(file("2026")));
    list.endUpdate();
    EXPECT_EQ(std::filesystem::file_size(file("2026")), 3u + 90u * 1002u);
    for (int i = 0; i < 80; ++i)
        f->addLineText(block, false);
    EXPECT_EQ(f->bufferedBytes(), 0) << "80 lines of 1002 bytes pass 80000 bytes";
    EXPECT_EQ(std::filesystem::file_size(file("2026")), 3u + 170u * 1002u);
}

TEST_F(LogFiles, SameLocationKeepsFilesOtherExtensionDropsThemAfterWriting)
{
    list.beginUpdate();
    TLogFile* f = list.findOrAdd("2024", true);
    f->addLineText("kept", false);
    list.setLocation(folder(), "Log", ".cvl", false);
    EXPECT_EQ(list.findOrAdd("2024", false), f);
    list.setLocation(folder(), "Log", ".cvx", false);
    EXPECT_EQ(list.findOrAdd("2024", false), nullptr);
    EXPECT_EQ(readFileBytes(file("2024")), "\x01\r\nkept\r\n") << "dropping a file writes its buffer";
    list.endUpdate();
}

TEST_F(LogFiles, LockNotObtainedKeepsTheBufferForTheNextFlush)
{
    g_lockFree = false;
    EXPECT_FALSE(list.addLine("2024", "waiting", false));
    EXPECT_FALSE(std::filesystem::exists(file("2024")));
    g_lockFree = true;
    list.flushAll(false, false);
    EXPECT_EQ(readFileBytes(file("2024")), "\x01\r\nwaiting\r\n");
    EXPECT_EQ(g_reports, 0);
}

TEST_F(LogFiles, DisabledListWritesNothingUntilEnabled)
{
    list.setEnabled(false);
    EXPECT_FALSE(list.addLine("2024", "later", false));
    EXPECT_FALSE(std::filesystem::exists(file("2024")));
    list.setEnabled(true);
    list.flushAll(false, false);
    EXPECT_EQ(readFileBytes(file("2024")), "\x01\r\nlater\r\n");
}

// Writing never reads the file; a file a reader found unreadable takes no more lines until it reads again.
TEST_F(LogFiles, UnreadableFileKeepsNewLinesAndWritesThemOnceReadable)
{
    const std::string damaged("\x01\r\nold\0\r\n", 9);
    writeFileBytes(file("2024"), damaged);
    (void)list.getLines("2024");
    EXPECT_EQ(g_reports, 1);
    EXPECT_TRUE(list.findOrAdd("2024", false)->bad());
    EXPECT_FALSE(list.addLine("2024", "first", false));
    EXPECT_FALSE(list.addLine("2024", "second", false));
    EXPECT_EQ(g_reports, 3) << "every refused write is reported";
    EXPECT_EQ(readFileBytes(file("2024")), damaged);

    writeFileBytes(file("2024"), "\x01\r\nold\r\n");
    EXPECT_TRUE(list.addLine("2024", "third", false));
    EXPECT_EQ(readFileBytes(file("2024")), "\x01\r\nold\r\nfirst\r\nsecond\r\nthird\r\n");
    EXPECT_EQ(linesOf(*list.getLines("2024")), (std::vector<std::string>{"\x01", "old", "first", "second", "third"}));
    EXPECT_EQ(g_reports, 3);
}

std::int64_t g_bytesRead = 0;
void countRead(const std::string&, std::int64_t bytes)
{
    g_bytesRead += bytes;
}

// A save appends whatever the size of the log: a large file written before (one a reader would find damaged) is
// neither read for its lines nor kept in memory, also when another writer changed it since a reader had the lines.
TEST_F(LogFiles, WritingNeverReadsTheFile)
{
    std::string before = "\x01\r\n";
    for (int i = 0; i < 5000; ++i)
        before += "earlier line " + std::to_string(i) + "\r\n";
    before += std::string("damaged\0\r\n", 10);
    writeFileBytes(file("2024"), before);
    g_bytesRead = 0;
    setLogReadObserver(&countRead);

    EXPECT_TRUE(list.addLine("2024", "one", false));
    list.beginUpdate();
    EXPECT_TRUE(list.addLine("2024", "two", true));
    EXPECT_TRUE(list.addLine("2024", "three", false));
    list.endUpdate();
    const TLogFile* f = list.findOrAdd("2024", false);
    EXPECT_EQ(g_bytesRead, 0);
    EXPECT_FALSE(f->loaded());
    const std::string after = readFileBytes(file("2024"));
    ASSERT_EQ(after.substr(0, before.size()), before);
    EXPECT_EQ(after.substr(before.size(), 5), "one\r\n");
    EXPECT_EQ(after.substr(after.size() - 7), "three\r\n");
    EXPECT_EQ(g_reports, 0);

    // Lines a reader holds take the new line; once another writer appended, the reader's next use reads again.
    writeFileBytes(file("2025"), "\x01\r\nold\r\n");
    EXPECT_EQ(linesOf(*list.getLines("2025")), (std::vector<std::string>{"\x01", "old"}));
    TLogFilesList other;
    other.setLocation(folder(), "Log", ".cvl", false);
    ASSERT_TRUE(other.addLine("2025", "theirs", false));
    g_bytesRead = 0;
    EXPECT_TRUE(list.addLine("2025", "mine", false));
    EXPECT_EQ(g_bytesRead, 0);
    EXPECT_EQ(linesOf(*list.getLines("2025")), (std::vector<std::string>{"\x01", "old", "theirs", "mine"}));
    setLogReadObserver(nullptr);
}

// Whether a log holds lines is read past an offset in one pass, each line answering the next text in their order; a
// line before it counts only for a size an earlier version noted, as one of the first texts standing in their order
// right before it (where that version's append began), each line of the file answering one of equal texts. An offset
// past the end (a file rewritten shorter) reads the file whole.
TEST_F(LogFiles, FindLinesReadsPastTheOffsetOnce)
{
    ASSERT_TRUE(list.addLine("2024", "a", true));
    const std::int64_t offset = logFileSize(file("2024"));
    ASSERT_TRUE(list.addLine("2024", "b", true));
    ASSERT_TRUE(list.addLine("2024", "c\xC3\x84", false));
    const std::int64_t size = logFileSize(file("2024"));
    TLogFile* f = list.findOrAdd("2024", false);
    g_bytesRead = 0;
    setLogReadObserver(&countRead);

    EXPECT_EQ(f->findLines(offset, {"b", "c\xC3\x84", "a", "b", "d"}),
              (std::vector<bool>{true, true, false, false, false}));
    EXPECT_EQ(g_bytesRead, size - offset);
    EXPECT_EQ(f->findLines(offset, {"a", "b", "c\xC3\x84"}), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(f->findLinesSinceEarlierSize(offset, {"a", "b", "c\xC3\x84"}), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(f->findLines(size + 100, {"a"}), std::vector<bool>{true});
    EXPECT_EQ(list.findOrAdd("2099", true)->findLines(0, {"a"}), std::vector<bool>{false});
    setLogReadObserver(nullptr);
    EXPECT_EQ(g_lockHeld, 0);
}

// The lock of the disk access as the program's is: the database's write access.
bool noteHeldStart(std::int32_t& ticket)
{
    noteWriteAccessHeld(&g_lockHeld, true);
    return fakeStart(ticket);
}
void noteHeldFinish(std::int32_t ticket)
{
    fakeFinish(ticket);
    noteWriteAccessHeld(&g_lockHeld, false);
}

// The report of an unreadable file comes once the write access is given back, the disk access's own as well as
// that of a save writing its line: the box held every other workstation out until it was answered.
TEST_F(LogFiles, AnUnreadableFileIsReportedWithTheWriteAccessGivenBack)
{
    setLogFileErrorReport(nullptr);
    setLogFilesAccessLock(&noteHeldStart, &noteHeldFinish);
    TScriptedDialogHost dialogs;
    const TScopedDialogHost scoped(&dialogs);
    writeFileBytes(file("2024"), std::string("\x01\r\nold\0\r\n", 9));

    (void)list.getLines("2024");
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.last().kind, TMsgDlgType::Error);
    EXPECT_NE(dialogs.last().text.find(file("2024")), std::string::npos) << dialogs.last().text;

    const int save = 0;
    noteWriteAccessHeld(&save, true);
    EXPECT_FALSE(list.addLine("2024", "line", false));
    EXPECT_EQ(dialogs.requests().size(), 1u);
    noteWriteAccessHeld(&save, false);
    EXPECT_EQ(dialogs.requests().size(), 2u);
}

TEST_F(LogFiles, AppendFailureKeepsTheBuffer)
{
    std::filesystem::create_directories(file("2024")); // a folder where the file should be
    EXPECT_FALSE(list.addLine("2024", "kept", false));
    std::filesystem::remove(file("2024"));
    list.flushAll(false, false);
    EXPECT_EQ(readFileBytes(file("2024")), "\x01\r\nkept\r\n");
}

// An append of the buffer fails after its bytes began to land: a sync or a close that fails (a file share), a full
// disk that cuts it inside its first, second or third line. The buffer stays, and its retry writes each line once:
// the failed append was cut back, or, where the file refuses the cut (it takes appends only), the retry finds the
// lines it left and writes only the others.
TEST_F(LogFiles, ABufferedLineWhoseAppendFailsAfterItsBytesIsWrittenOnce)
{
    const std::vector<std::string> texts = {"a=Login,u=first", "a=New,o=second " + std::string(40, 's'),
                                            "a=Del,o=third"};
    std::vector<std::size_t> lineStarts{0}; // in the append's bytes
    std::string encoded;
    for (const std::string& text : texts) {
        encodeLogLine(encoded, text, true);
        lineStarts.push_back(lineStarts.back() + encoded.size() + 2);
    }
    const auto inside = [&](int line) { return lineStarts[line - 1] + (lineStarts[line] - lineStarts[line - 1]) / 2; };
    const struct {
        const char* name;
        TLogAppendFault fault;
        int cutInLine; // DiskFull: the line the disk's room ends in
    } faults[] = {
        {"the sync fails", TLogAppendFault::SyncFails, 0},
        {"the close fails", TLogAppendFault::CloseFails, 0},
        {"the disk is full inside the first line", TLogAppendFault::DiskFull, 1},
        {"the disk is full inside the second line", TLogAppendFault::DiskFull, 2},
        {"the disk is full inside the third line", TLogAppendFault::DiskFull, 3},
    };
    for (const bool cutRefused : {false, true})
        for (const auto& c : faults) {
            SCOPED_TRACE(std::string(c.name) + (cutRefused ? ", the file refuses the cut" : ""));
            std::filesystem::remove(file("2024"));
            list.clearFiles();
            TLogFile* f = list.findOrAdd("2024", true);
            ASSERT_TRUE(f->appendLinesNow({"a=Login,u=earlier"}, true));
            int failed = 0;
            setLogAppendFaultForTesting([&](const std::string&, std::size_t& room) {
                if (failed++ > 0)
                    return TLogAppendFault::None;
                room = c.cutInLine > 0 ? inside(c.cutInLine) : SIZE_MAX;
                return c.fault;
            });
            setLogPieceCutRefusedForTesting(cutRefused);
            list.beginUpdate();
            for (const std::string& text : texts)
                EXPECT_TRUE(list.addLine("2024", text, true));
            list.endUpdate();
            EXPECT_EQ(failed, 1);
            EXPECT_GT(f->bufferedBytes(), 0) << "the failed append's lines stay buffered";
            list.flushAll(false, false); // the retry
            setLogAppendFaultForTesting({});
            setLogPieceCutRefusedForTesting(false);
            EXPECT_EQ(f->bufferedBytes(), 0);
            TLogFilesList reader;
            reader.setLocation(folder(), "Log", ".cvl", false);
            EXPECT_EQ(linesOf(*reader.getLines("2024")),
                      (std::vector<std::string>{"\x01", "a=Login,u=earlier", texts[0], texts[1], texts[2]}));
        }
}

// Random rounds of failed appends of equal texts and their retry, each on a log of a few lines: the round's first
// append fails (a full disk, a failing sync or close, where asked a failing sync of the cut back), the file refuses
// the cut in the rounds asked, and in every other round a second station appends equal lines before the retry. Each
// line must stand in the log as often as it was written, and no piece of a line be read as one.
class FailedAppendRounds : public LogFiles
{
protected:
    struct Kinds {
        unsigned seed;
        bool plainToo;     // the change log's plain lines besides the history's enciphered ones
        bool cutSyncFails; // among the faults; the cut is then refused only in some rounds, else in all
    };
    void expectEachLineOnce(const Kinds& kinds)
    {
        const std::vector<std::string> alphabet = {"a=Login,u=A", "a=Login,u=B", "a=Login,u=C " + std::string(40, 'c')};
        std::mt19937 random(kinds.seed);
        const auto upTo = [&random](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n)(random); };
        std::string encoded;
        int lost = 0, doubled = 0, pieces = 0;
        std::string first;
        for (int round = 0; round < 400; ++round) {
            const bool twoStations = round % 2 == 1;
            const bool encipher = !kinds.plainToo || upTo(1) == 0;
            const auto encode = [&](const std::string& text) {
                encodeLogLine(encoded, text, encipher);
                return encoded + "\r\n";
            };
            std::map<std::string, int> expected;
            std::string log = "\x01\r\n";
            for (std::size_t i = 0, n = 1 + upTo(3); i < n; ++i) {
                const std::string& text = alphabet[upTo(alphabet.size() - 1)];
                log += encode(text);
                ++expected[text];
            }
            writeFileBytes(file("2024"), log);
            list.clearFiles();
            std::vector<std::string> texts;
            std::size_t bytes = 0;
            for (std::size_t i = 0, n = 1 + upTo(3); i < n; ++i) {
                texts.push_back(alphabet[upTo(alphabet.size() - 1)]);
                bytes += encode(texts.back()).size();
                ++expected[texts.back()];
            }
            const TLogAppendFault fault =
                std::array{TLogAppendFault::DiskFull, TLogAppendFault::SyncFails, TLogAppendFault::CloseFails,
                           TLogAppendFault::CutSyncFails}[upTo(kinds.cutSyncFails ? 3 : 2)];
            // A cut that is refused has no sync to fail.
            const bool cutRefused = !kinds.cutSyncFails || (fault != TLogAppendFault::CutSyncFails && upTo(1) == 0);
            const std::size_t room = upTo(bytes);
            int failed = 0;
            setLogAppendFaultForTesting([&](const std::string&, std::size_t& fits) {
                if (failed++ > 0)
                    return TLogAppendFault::None;
                fits = room;
                return fault;
            });
            setLogPieceCutRefusedForTesting(cutRefused);
            list.beginUpdate();
            for (const std::string& text : texts)
                (void)list.addLine("2024", text, encipher);
            list.endUpdate();
            if (twoStations)
                for (std::size_t i = 0, n = 1 + upTo(1); i < n; ++i) {
                    const std::string& text = alphabet[upTo(alphabet.size() - 1)];
                    ASSERT_TRUE(appendToLogFile(file("2024"), encode(text)));
                    ++expected[text];
                }
            setLogPieceCutRefusedForTesting(false);
            list.flushAll(false, false); // the retry
            setLogAppendFaultForTesting({});
            ASSERT_EQ(list.findOrAdd("2024", true)->bufferedBytes(), 0);
            TLogFilesList reader;
            reader.setLocation(folder(), "Log", ".cvl", false);
            std::map<std::string, int> counted;
            bool roundPiece = false;
            for (const std::string& line : linesOf(*reader.getLines("2024")))
                if (line != "\x01") {
                    ++counted[line];
                    roundPiece = roundPiece || std::find(alphabet.begin(), alphabet.end(), line) == alphabet.end();
                }
            bool roundLost = false, roundDoubled = false;
            for (const std::string& text : alphabet) {
                roundLost = roundLost || counted[text] < expected[text];
                roundDoubled = roundDoubled || counted[text] > expected[text];
            }
            if ((roundLost || roundDoubled || roundPiece) && first.empty())
                first = "round " + std::to_string(round) + (twoStations ? ", two stations" : "") + ", fault " +
                        std::to_string(static_cast<int>(fault)) + (cutRefused ? ", cut refused" : "") +
                        (encipher ? ", enciphered" : ", plain");
            lost += roundLost;
            doubled += roundDoubled;
            pieces += roundPiece;
        }
        EXPECT_EQ(lost, 0) << "rounds that lost a line of 400; first: " << first;
        EXPECT_EQ(doubled, 0) << "rounds that wrote a line twice of 400; first: " << first;
        EXPECT_EQ(pieces, 0) << "rounds that read a piece as a line of 400; first: " << first;
    }
};

// The retry of a failed append that could not be cut back finds the lines it left by where they stand, not by their
// text alone: a line right before the append equal to its first, or another station appending equal lines after its
// bytes, neither drops nor doubles one.
TEST_F(FailedAppendRounds, TheRetryNeverDropsALineBecauseAnEqualOneStandsBefore)
{
    expectEachLineOnce({.seed = 130, .plainToo = false, .cutSyncFails = false});
}

// As the history (enciphered) and the change log (plain) write them, with the cut back's own sync failing too, and
// the file refusing the cut in some rounds only.
TEST_F(FailedAppendRounds, RandomFailedAppendsBesideASecondStationLeaveEachLineOnce)
{
    expectEachLineOnce({.seed = 138, .plainToo = true, .cutSyncFails = true});
}

// Lines written past the buffer (their owner keeps them elsewhere until they are on disk): a failed write keeps
// nothing here, and the lines in memory stay in the order of the disk, also beside buffered lines, whose
// positions the history's line references count.
TEST_F(LogFiles, LinesWrittenPastTheBufferKeepTheDiskOrderAndNothingOnFailure)
{
    std::filesystem::create_directories(file("2024"));
    TLogFile* f = list.findOrAdd("2024", true);
    EXPECT_FALSE(f->appendLinesNow({"refused"}, false));
    EXPECT_EQ(f->bufferedBytes(), 0);
    std::filesystem::remove(file("2024"));

    EXPECT_TRUE(f->appendLinesNow({"a", "b"}, false));
    EXPECT_EQ(readFileBytes(file("2024")), "\x01\r\na\r\nb\r\n");
    EXPECT_EQ(linesOf(f->getLines()), (std::vector<std::string>{"\x01", "a", "b"}));

    list.beginUpdate();
    EXPECT_TRUE(list.addLine("2024", "buffered", false));
    EXPECT_TRUE(f->appendLinesNow({"past"}, false));
    list.endUpdate();
    EXPECT_EQ(readFileBytes(file("2024")), "\x01\r\na\r\nb\r\npast\r\nbuffered\r\n");
    EXPECT_EQ(linesOf(f->getLines()), (std::vector<std::string>{"\x01", "a", "b", "past", "buffered"}));

    // Handed-over buffered lines are the handover's to write: the file's lines are what the disk holds.
    list.beginUpdate();
    EXPECT_TRUE(list.addLine("2024", "taken", false));
    EXPECT_EQ(f->takeBufferedLines(), std::vector<std::string>{"taken"});
    list.endUpdate();
    EXPECT_EQ(f->bufferedBytes(), 0);
    EXPECT_EQ(linesOf(f->getLines()), (std::vector<std::string>{"\x01", "a", "b", "past", "buffered"}));
}

// A kill inside an append leaves the log ending in a piece of a line: the next append makes the file end in a line
// end first, so that its first line is not glued to the piece (a line of a save is still in the save's journal).
TEST_F(LogFiles, AnAppendFirstEndsTheLogInALineEnd)
{
    const std::string head = "\x01\r\n";
    const struct {
        const char* name;
        std::string before;
        bool cutRefused;
        std::string after;
    } cases[] = {
        {"whole", head + "a\r\n", false, head + "a\r\nnew\r\n"},
        {"a piece of a line is cut back", head + "a\r\nz=3F1", false, head + "a\r\nnew\r\n"},
        {"a line that lacks only its LF gets it", head + "a\r\nb\r", false, head + "a\r\nb\r\nnew\r\n"},
        // An LF alone or a CR alone ends a line, as for every reader: only the piece after it goes.
        {"a piece after lines ended by LF alone", head + "a\r\nb\nc\nz=3F1", false, head + "a\r\nb\nc\nnew\r\n"},
        {"a piece after a line ended by CR alone", head + "a\r\nb\rz=3F1", false, head + "a\r\nb\rnew\r\n"},
        // The line end found across the blocks read backwards.
        {"a long piece", head + "a\r\nz=" + std::string(200000, 'x'), false, head + "a\r\nnew\r\n"},
        {"a piece right after a block", head + "a\r\nz=" + std::string(65533, 'x'), false, head + "a\r\nnew\r\n"},
        {"a piece that fills a block", head + "a\r\nz=" + std::string(65534, 'x'), false, head + "a\r\nnew\r\n"},
        {"a torn head", "\x01", false, head + "new\r\n"},
        {"a file made but not written", "", false, head + "new\r\n"},
        {"a piece that cannot be cut is ended", head + "a\r\nz=3F1", true, head + "a\r\nz=3F1\x18\r\nnew\r\n"},
        // No line end before the piece: where its line starts is not known, and nothing is cut.
        {"a log of one unended line", "z=3F1", false, "z=3F1\x18\r\nnew\r\n"},
        {"a log of one long unended line", "z=" + std::string(70000, 'x'), false,
         "z=" + std::string(70000, 'x') + "\x18\r\nnew\r\n"},
        {"a log of one line without its LF", "a=Login\r", false, "a=Login\r\nnew\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFileBytes(file("2024"), c.before);
        // A search for the append's lines from where it was noted to start finds them.
        const std::int64_t searchStart = logSearchStart(file("2024"));
        setLogPieceCutRefusedForTesting(c.cutRefused);
        EXPECT_TRUE(appendToLogFile(file("2024"), "new\r\n"));
        setLogPieceCutRefusedForTesting(false);
        EXPECT_EQ(readFileBytes(file("2024")), c.after);
        EXPECT_EQ(list.findOrAdd("2024", true)->findLines(searchStart, {"new"}), std::vector<bool>{true});
    }
}

// A log's last line that lacks its line end (a log restored from a backup, a copy another tool wrote) is kept when it
// is a whole line, and its line end is written before the next append's lines; only what cannot be a line is cut
// back: a "z=" line cut short, one an append ended as a piece, and a plain line that began where an append of the
// caller's began (the size its journal noted), which a kill cut short.
TEST_F(LogFiles, AWholeLastLineWithoutItsLineEndIsKept)
{
    std::string whole, plain;
    encodeLogLine(whole, "a=Import,r=Haupteingang", true);
    encodeLogLine(plain, "i=5,c=4,n=Haupteingang", false);
    const std::string head = "\x01\r\n";
    std::string earlier;
    encodeLogLine(earlier, "a=Login,u=earlier", true);
    earlier = head + earlier + "\r\n";
    const struct {
        const char* name;
        std::string last;
        std::int64_t ownFrom; // -1: no size noted
        bool kept;
    } cases[] = {
        {"a whole z= line", whole, -1, true},
        {"a plain line", plain, -1, true},
        {"a z= line cut short", whole.substr(0, whole.size() - 3), -1, false},
        {"a piece mark", whole.substr(0, 9) + "\x18", -1, false},
        {"a whole z= line past the noted size", whole, static_cast<std::int64_t>(earlier.size()), true},
        {"a plain line past the noted size", plain, static_cast<std::int64_t>(earlier.size()), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFileBytes(file("2024"), earlier + c.last);
        std::string lastText = c.last;
        decodeLogLine(lastText);
        const std::int64_t searchStart = logSearchStart(file("2024"));
        EXPECT_TRUE(appendToLogFile(file("2024"), "new\r\n", nullptr, c.ownFrom));
        EXPECT_EQ(readFileBytes(file("2024")), earlier + (c.kept ? c.last + "\r\n" : "") + "new\r\n");
        TLogFilesList reader;
        reader.setLocation(folder(), "Log", ".cvl", false);
        std::vector<std::string> expected = {"\x01", "a=Login,u=earlier"};
        if (c.kept)
            expected.push_back(lastText);
        expected.push_back("new");
        EXPECT_EQ(linesOf(*reader.getLines("2024")), expected);
        EXPECT_EQ(reader.findOrAdd("2024", false)->findLines(searchStart, {"new"}), std::vector<bool>{true});
    }
    // A reader takes a whole "z=" line before the append ended it too.
    writeFileBytes(file("2025"), earlier + whole);
    EXPECT_EQ(linesOf(*list.getLines("2025")),
              (std::vector<std::string>{"\x01", "a=Login,u=earlier", "a=Import,r=Haupteingang"}));
}

// A failed append cuts back only its own bytes: not once another writer's line follows them, nor in a log that was
// replaced meanwhile (a rename). Where it does not cut, it says where its bytes are; a cut whose own sync fails took
// them out of the file as every reader sees it, and names no span.
TEST_F(LogFiles, AFailedAppendCutsBackOnlyItsOwnBytes)
{
    std::string mine, theirs, replaced;
    encodeLogLine(mine, "a=New,o=mine", true);
    encodeLogLine(theirs, "a=New,o=theirs", true);
    encodeLogLine(replaced, "a=Login,u=replaced", true);
    const std::string head = "\x01\r\n";
    const struct {
        const char* name;
        TLogAppendFault fault;
        bool otherWriter; // another writer appends its line right after this append's bytes
        bool renamed;     // the log is replaced by a rename during the append
        std::string after;
        bool left;
    } cases[] = {
        {"nothing else happens", TLogAppendFault::SyncFails, false, false, head, false},
        {"another writer appends", TLogAppendFault::SyncFails, true, false, head + mine + "\r\n" + theirs + "\r\n",
         true},
        {"another writer appends before the close fails", TLogAppendFault::CloseFails, true, false,
         head + mine + "\r\n" + theirs + "\r\n", true},
        {"the log is replaced before the close fails", TLogAppendFault::CloseFails, false, true,
         head + replaced + "\r\n", true},
        // The bytes are out of the file all the same: their span may take another writer's lines next.
        {"the cut's sync fails", TLogAppendFault::CutSyncFails, false, false, head, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFileBytes(file("2024"), head);
        setLogAppendFaultForTesting([&c](const std::string&, std::size_t&) { return c.fault; });
        TLogAppendLeft left;
        EXPECT_FALSE(appendToLogFileInPieces(
            file("2024"),
            [&](TPieceWriter& out) {
                if (!out.add(mine + "\r\n") || !out.flush())
                    return false;
                if (c.otherWriter)
                    std::ofstream(file("2024"), std::ios::binary | std::ios::app) << theirs << "\r\n";
                if (c.renamed) {
                    writeFileBytes(file("2024") + ".new", head + replaced + "\r\n");
                    std::filesystem::rename(file("2024") + ".new", file("2024"));
                }
                return true;
            },
            &left));
        setLogAppendFaultForTesting({});
        EXPECT_EQ(readFileBytes(file("2024")), c.after);
        if (c.left) {
            EXPECT_EQ(left.from, static_cast<std::int64_t>(head.size()));
            EXPECT_EQ(left.to, static_cast<std::int64_t>(head.size() + mine.size() + 2));
        } else {
            EXPECT_EQ(left.from, -1);
        }
    }
}

// A failed append cut back whose cut's sync fails names no span: the retry writes its line again and never takes an
// equal line another station appended where its bytes stood for its own.
TEST_F(LogFiles, TheRetryAfterACutWhoseSyncFailedTakesNoOtherStationsLineForItsOwn)
{
    for (const bool encipher : {true, false}) {
        SCOPED_TRACE(encipher ? "enciphered" : "plain");
        writeFileBytes(file("2024"), "\x01\r\n");
        list.clearFiles();
        int appends = 0;
        setLogAppendFaultForTesting([&](const std::string&, std::size_t&) {
            return appends++ == 0 ? TLogAppendFault::CutSyncFails : TLogAppendFault::None;
        });
        list.beginUpdate();
        EXPECT_TRUE(list.addLine("2024", "a=Login,u=A", encipher));
        list.endUpdate();
        ASSERT_GT(list.findOrAdd("2024", false)->bufferedBytes(), 0);
        std::string other;
        encodeLogLine(other, "a=Login,u=A", encipher);
        EXPECT_TRUE(appendToLogFile(file("2024"), other + "\r\n")); // another station, same text
        list.flushAll(false, false);
        setLogAppendFaultForTesting({});
        EXPECT_EQ(list.findOrAdd("2024", false)->bufferedBytes(), 0);
        TLogFilesList reader;
        reader.setLocation(folder(), "Log", ".cvl", false);
        EXPECT_EQ(linesOf(*reader.getLines("2024")), (std::vector<std::string>{"\x01", "a=Login,u=A", "a=Login,u=A"}));
    }
}

// A failed append that could not cut its bytes back (the file refuses the cut) ends the piece of a line it leaves, so
// that another station's append never takes it for a whole line: a plain piece of one, two or more bytes, in its
// first or a later line, ended by an appended mark, or where the disk is full by the mark over its own last bytes.
TEST_F(LogFiles, APieceAFailedAppendLeavesIsNeverTakenForALine)
{
    const std::vector<std::string> texts = {"i=5,c=4,n=Haupteingang", "i=6,c=4,n=Nebeneingang"};
    const std::size_t second = texts[0].size() + 2; // where the second line begins in the append's bytes
    const struct {
        const char* name;
        TLogAppendFault fault;
        std::size_t room; // how many of the append's bytes land
    } cases[] = {
        {"one byte, the disk full", TLogAppendFault::DiskFull, 1},
        {"two bytes, the disk full", TLogAppendFault::DiskFull, 2},
        {"ten bytes, the disk full", TLogAppendFault::DiskFull, 10},
        {"a line and a piece, the disk full", TLogAppendFault::DiskFull, second + 7},
        {"a line and one byte, the disk full", TLogAppendFault::DiskFull, second + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFileBytes(file("2024"), "\x01\r\nearlier\r\n");
        list.clearFiles();
        int appends = 0;
        setLogAppendFaultForTesting([&](const std::string&, std::size_t& room) {
            room = c.room;
            return appends++ == 0 ? c.fault : TLogAppendFault::None;
        });
        setLogPieceCutRefusedForTesting(true);
        list.beginUpdate();
        for (const std::string& text : texts)
            EXPECT_TRUE(list.addLine("2024", text, false));
        list.endUpdate();
        EXPECT_TRUE(appendToLogFile(file("2024"), "other\r\n")); // another station
        setLogPieceCutRefusedForTesting(false);
        list.flushAll(false, false);
        setLogAppendFaultForTesting({});
        EXPECT_EQ(list.findOrAdd("2024", false)->bufferedBytes(), 0);
        TLogFilesList reader;
        reader.setLocation(folder(), "Log", ".cvl", false);
        std::vector<std::string> expected = {"\x01", "earlier"};
        if (c.room >= second)
            expected.push_back(texts[0]);
        expected.push_back("other");
        expected.insert(expected.end(), texts.begin() + (c.room >= second ? 1 : 0), texts.end());
        EXPECT_EQ(linesOf(*reader.getLines("2024")), expected);
    }
    // An append that stops inside a line with room left (a write error) appends the mark.
    writeFileBytes(file("2024"), "\x01\r\n");
    setLogPieceCutRefusedForTesting(true);
    TLogAppendLeft left;
    EXPECT_FALSE(appendToLogFileInPieces(
        file("2024"), [](TPieceWriter& out) { return out.add("i=7,c=4,n=Ke") && out.flush() && false; }, &left));
    setLogPieceCutRefusedForTesting(false);
    EXPECT_EQ(readFileBytes(file("2024")), "\x01\r\ni=7,c=4,n=Ke\x18\r\n");
    EXPECT_EQ(left.from, 3);
    EXPECT_EQ(left.to, 3 + 12);
}

// A client of the earlier program keeps its logs in UTF-16 with a byte-order mark, in which no single-byte line end
// stands: the forms such a log comes in, and its lines as a reader reads them.
struct OlderForm {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

std::vector<OlderForm> olderForms()
{
    const std::string bom("\xFF\xFE", 2);
    const std::u16string l1 = u"a=Login,u=H\u00e4ndler", l2 = u"a=New,o=c=4;i=7", l3 = u"a=Del,o=c=4;i=8";
    std::string later;
    encodeLogLine(later, "a=Login,u=later", true);
    const std::vector<std::string> old = {"a=Login,u=H\xC3\xA4ndler", "a=New,o=c=4;i=7", "a=Del,o=c=4;i=8"};
    return {
        {"last line ended", bom + unitsToUtf16LEBytes(l1 + u"\r\n" + l2 + u"\r\n" + l3 + u"\r\n"), old},
        {"last line not ended", bom + unitsToUtf16LEBytes(l1 + u"\r\n" + l2 + u"\r\n" + l3), old},
        {"single-byte lines after the UTF-16 ones",
         bom + unitsToUtf16LEBytes(l1 + u"\r\n" + l2 + u"\r\n") + later + "\r\na=Note\r\n",
         {old[0], old[1], "a=Login,u=later", "a=Note"}},
        {"one unended line", bom + unitsToUtf16LEBytes(l1), {old[0]}},
    };
}

// Its first append converts the log (keeping the ".bak") and then appends: every old line stays and the new one
// follows.
TEST_F(LogFiles, AnAppendToALogInTheOlderFormKeepsEveryLine)
{
    for (const OlderForm& c : olderForms()) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(file("2026") + ".bak");
        writeFileBytes(file("2026"), c.bytes);
        TLogFilesList writer;
        writer.setLocation(folder(), "Log", ".cvl", false);
        EXPECT_TRUE(writer.addLine("2026", "a=Login,u=U", true));

        EXPECT_EQ(readFileBytes(file("2026") + ".bak"), c.bytes);
        std::vector<std::string> expected = c.lines;
        expected.push_back("a=Login,u=U");
        TLogFilesList reader;
        reader.setLocation(folder(), "Log", ".cvl", false);
        EXPECT_EQ(linesOf(*reader.getLines("2026")), expected);
    }
}

// Every read of a log in the older form fails once in turn (an append's, its conversion's, a reader's, a search's),
// at the system call and in the read hook: none costs a line. An append that meets it is refused and its line stays
// buffered for the next; a reader has all the lines or reports the log unreadable; a search knows all or nothing.
// No reader rewrites the log.
TEST_F(LogFiles, AReadThatFailsOnceCostsNoLineOfALogInTheOlderForm)
{
    const std::string added = "a=Login,u=U";
    const auto reader = [this] {
        auto list = std::make_unique<TLogFilesList>();
        list->setLocation(folder(), "Log", ".cvl", false);
        return list;
    };
    const struct {
        const char* name;
        // Runs the way while the faults do and checks what came of it.
        std::function<void(const OlderForm&, TOneReadFails&)> run;
    } ways[] = {
        {"append",
         [&](const OlderForm& c, TOneReadFails& faults) {
             TLogFilesList writer;
             writer.setLocation(folder(), "Log", ".cvl", false);
             if (!writer.addLine("2026", added, true)) {
                 EXPECT_EQ(writer.findOrAdd("2026", false)->bufferedLineCount(), 1) << "the line waits";
             }
             // The next append, with none failing, writes it.
             faults.stop();
             writer.flushAll(false, false);
             std::vector<std::string> expected = c.lines;
             expected.push_back(added);
             EXPECT_EQ(linesOf(*reader()->getLines("2026")), expected);
             EXPECT_EQ(readFileBytes(file("2026") + ".bak"), c.bytes);
         }},
        {"reader",
         [&](const OlderForm& c, TOneReadFails&) {
             const int reportsBefore = g_reports;
             auto list = reader();
             const std::vector<std::string> lines = linesOf(*list->getLines("2026"));
             if (list->findOrAdd("2026", false)->bad()) {
                 EXPECT_EQ(g_reports, reportsBefore + 1) << "reported";
             } else {
                 EXPECT_EQ(lines, c.lines);
             }
         }},
        {"search",
         [&](const OlderForm& c, TOneReadFails&) {
             const std::vector<bool> found = reader()->findOrAdd("2026", true)->findLines(0, c.lines);
             if (!found.empty()) {
                 EXPECT_EQ(found, std::vector<bool>(c.lines.size(), true));
             }
         }},
    };
    for (const OlderForm& c : olderForms()) {
        for (const bool atSystemCall : {true, false}) {
            for (const auto& way : ways) {
                SCOPED_TRACE(std::string(c.name) + ", " + way.name + (atSystemCall ? ", system call" : ", read hook"));
                const auto start = [&] {
                    std::filesystem::remove(file("2026") + ".bak");
                    writeFileBytes(file("2026"), c.bytes);
                };
                start();
                int reads = 0;
                {
                    TOneReadFails none(atSystemCall, file("2026"), -1);
                    way.run(c, none);
                    reads = none.reads();
                }
                ASSERT_GT(reads, 0);
                for (int failAt = 0; failAt < reads; ++failAt) {
                    SCOPED_TRACE("read " + std::to_string(failAt) + " of " + std::to_string(reads) + " fails");
                    start();
                    {
                        TOneReadFails one(atSystemCall, file("2026"), failAt);
                        way.run(c, one);
                    }
                    if (std::string(way.name) != "append") {
                        EXPECT_EQ(readFileBytes(file("2026")), c.bytes) << "a reader leaves the log as it is";
                        EXPECT_FALSE(std::filesystem::exists(file("2026") + ".bak"));
                    }
                }
            }
        }
    }
}

// A read that fails (a file share's passing fault) never costs a line: where not even the log's first or last bytes
// read, the append is refused and the file left as it is, its lines kept for the next; where only the start of the
// piece it ends in does not read, the piece is ended.
TEST_F(LogFiles, AReadThatFailsNeverCutsALog)
{
    const std::string head = "\x01\r\n";
    const std::string utf16 = std::string("\xFF\xFE", 2) + unitsToUtf16LEBytes(u"a=Login\r\na=Note");
    const std::string longPiece = head + "a\r\n" + std::string(200000, 'x');
    const struct {
        const char* name;
        std::string before;
        int readsBeforeFault;
        bool appended;
        std::string after;
    } cases[] = {
        {"the log's start", head + "a\r\nz=3F1", 0, false, head + "a\r\nz=3F1"},
        {"the log's end", head + "a\r\nz=3F1", 1, false, head + "a\r\nz=3F1"},
        {"the start of the piece", head + "a\r\nz=3F1", 2, true, head + "a\r\nz=3F1\x18\r\nnew\r\n"},
        {"a block before the piece", longPiece, 4, true, longPiece + "\x18\r\nnew\r\n"},
        {"a log in the older form", utf16, 0, false, utf16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFileBytes(file("2024"), c.before);
        int reads = 0;
        setLogReadFaultForTesting([&reads, &c](std::size_t) { return reads++ >= c.readsBeforeFault; });
        EXPECT_EQ(appendToLogFile(file("2024"), "new\r\n"), c.appended);
        setLogReadFaultForTesting({});
        EXPECT_EQ(readFileBytes(file("2024")), c.after);
        EXPECT_FALSE(std::filesystem::exists(file("2024") + ".bak"));
    }

    // The lines of a refused append stay buffered and follow the old ones once the log reads again.
    writeFileBytes(file("2025"), head + "a\r\nz=3F1");
    setLogReadFaultForTesting([](std::size_t) { return true; });
    EXPECT_FALSE(list.addLine("2025", "kept", false));
    // A search that does not read knows nothing: no line is taken as missing.
    EXPECT_EQ(list.findOrAdd("2025", false)->findLines(0, {"a"}), std::vector<bool>{});
    setLogReadFaultForTesting({});
    list.flushAll(false, false);
    EXPECT_EQ(readFileBytes(file("2025")), head + "a\r\nkept\r\n");
    EXPECT_EQ(list.findOrAdd("2025", false)->findLines(0, {"a", "kept", "b"}), (std::vector<bool>{true, true, false}));
}

// Every reader passes over a piece: one an append ended, and one a kill left at the end of the file.
TEST_F(LogFiles, ReadersPassOverPiecesOfLines)
{
    std::string a, b, c;
    const std::string bText = "b " + std::string(20, 'b');
    encodeLogLine(a, "a", true);
    encodeLogLine(b, bText, true);
    encodeLogLine(c, "c", false);
    writeFileBytes(file("2024"), "\x01\r\n" + a + "\r\n" + b.substr(0, 9) + "\x18\r\n" + c + "\r\n" + b.substr(0, 11));
    EXPECT_EQ(linesOf(*list.getLines("2024")), (std::vector<std::string>{"\x01", "a", "c"}));
    TLogFile* f = list.findOrAdd("2024", false);
    EXPECT_EQ(f->findLines(0, {"a", bText}), (std::vector<bool>{true, false}));
    EXPECT_EQ(f->findLines(0, {"a", "c"}), (std::vector<bool>{true, true}));
    // A plain line torn in its value is no line either.
    writeFileBytes(file("2025"), "\x01\r\nc\r\nc-and-more");
    EXPECT_EQ(linesOf(*list.getLines("2025")), (std::vector<std::string>{"\x01", "c"}));
    EXPECT_EQ(list.findOrAdd("2025", false)->findLines(0, {"c", "c-and-more", "c-and"}),
              (std::vector<bool>{true, false, false}));
}

// An append stopped part way (a kill) leaves a piece that no reader takes; the lines appended again by whoever settles
// the journal follow the lines before the piece, once each. A search from the size noted before the stopped append
// starts at the line that holds it, also when the piece was cut back below it.
TEST_F(LogFiles, AnAppendStoppedPartWayIsCompletedByTheNextAppend)
{
    TLogFile* f = list.findOrAdd("2024", true);
    ASSERT_TRUE(f->appendLinesNow({"a"}, true));
    const std::int64_t sizeBefore = logFileSize(file("2024"));
    int stopped = 0;
    setLogAppendStopForTesting([](const std::string&) { return std::size_t{8}; }, [&stopped] { ++stopped; });
    EXPECT_FALSE(f->appendLinesNow({"first", "second"}, true));
    setLogAppendStopForTesting({}, {});
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(logFileSize(file("2024")), sizeBefore + 8);

    TLogFilesList reader;
    reader.setLocation(folder(), "Log", ".cvl", false);
    EXPECT_EQ(linesOf(*reader.getLines("2024")), (std::vector<std::string>{"\x01", "a"}));
    EXPECT_EQ(f->findLines(sizeBefore + 5, {"first", "second"}), (std::vector<bool>{false, false}));

    ASSERT_TRUE(f->appendLinesNow({"first", "second"}, true));
    EXPECT_EQ(linesOf(*reader.getLines("2024")), (std::vector<std::string>{"\x01", "a", "first", "second"}));
    EXPECT_EQ(f->findLines(sizeBefore + 5, {"first", "second"}), (std::vector<bool>{true, true}));
}

// A journal of an earlier version noted a log's size with the piece of a line the log ended in (a kill inside an
// append). The save's append cut the piece back and wrote its lines from where the piece began, so that size lies
// inside its lines, or past them, or (killed before) at the piece's end. A search from it finds each line the
// append wrote, whatever the piece's length and however far the append got, and none where nothing was appended.
TEST_F(LogFiles, ASizeNotedWithAPieceFindsTheLinesWrittenFromThePiecesStart)
{
    std::mt19937 random(114);
    const auto upTo = [&random](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n)(random); };
    std::string encoded;
    int cases = 0, wrong = 0;
    std::string firstWrong;
    for (int round = 0; cases < 400; ++round) {
        std::string earlier = "\x01\r\n";
        for (int i = 0; i < 3; ++i) {
            encodeLogLine(encoded, "a=Note,r=earlier " + std::to_string(i) + std::string(upTo(150), 'e'), true);
            earlier += encoded + "\r\n";
        }
        encodeLogLine(encoded, "a=Note,r=torn" + std::string(upTo(600), 't'), true);
        const std::string piece = encoded.substr(0, 1 + upTo(encoded.size() - 2));
        std::vector<std::string> texts;
        std::vector<std::size_t> through; // the append's bytes up to each line's CR
        std::size_t bytes = 0;
        for (std::size_t i = 0, n = 1 + upTo(3); i < n; ++i) {
            texts.push_back("a=Note,r=round " + std::to_string(round) + "." + std::to_string(i) +
                            std::string(upTo(300), 'n'));
            encodeLogLine(encoded, texts.back(), true);
            through.push_back(bytes + encoded.size() + 1);
            bytes += encoded.size() + 2;
        }
        // Appended whole, cut short at a random byte (a kill), or not at all.
        const int how = round % 3;
        const std::size_t stopAt = how == 1 ? 1 + upTo(bytes - 2) : SIZE_MAX;
        const std::size_t noted = earlier.size() + piece.size();
        ++cases;
        writeFileBytes(file("2024"), earlier + piece);
        std::vector<bool> expected(texts.size(), false);
        if (how != 2) {
            setLogAppendStopForTesting([stopAt](const std::string&) { return stopAt; }, [] {});
            (void)list.findOrAdd("2024", true)->appendLinesNow(texts, true);
            setLogAppendStopForTesting({}, {});
            // A line whose text landed whole is one, its line end missing or not.
            for (std::size_t i = 0; i < texts.size(); ++i)
                expected[i] = through[i] - 1 <= stopAt;
        }
        const std::vector<bool> answer =
            list.findOrAdd("2024", true)->findLinesSinceEarlierSize(static_cast<std::int64_t>(noted), texts);
        if (answer != expected && ++wrong == 1)
            firstWrong = "round " + std::to_string(round) + ": piece of " + std::to_string(piece.size()) + " bytes, " +
                         std::to_string(texts.size()) + " lines, " +
                         (how == 0   ? "appended"
                          : how == 1 ? "cut short"
                                     : "not appended");
    }
    EXPECT_EQ(wrong, 0) << "first: " << firstWrong;
}

// The same where the size noted with the piece falls right on the start of a line the append wrote after the
// piece's start, or on the end of its last line written: the lines before it are the append's first ones.
TEST_F(LogFiles, ASizeNotedWithAPieceOnALineStartOfTheAppendFindsItsFirstLines)
{
    const std::vector<std::string> texts = {"a=Note,r=one", "a=Note,r=two " + std::string(30, 't'), "a=Note,r=three"};
    std::vector<std::size_t> ends{0}; // the append's bytes through each line's LF
    std::string encoded;
    for (const std::string& text : texts) {
        encodeLogLine(encoded, text, true);
        ends.push_back(ends.back() + encoded.size() + 2);
    }
    const std::string earlier = "\x01\r\na=Note,r=earlier\r\n";
    const struct {
        const char* name;
        std::size_t piece;  // where the noted size falls in the append's bytes
        std::size_t stopAt; // the append's bytes that reached the file (a kill), SIZE_MAX: all
        std::vector<bool> found;
    } cases[] = {
        {"the second line's start", ends[1], SIZE_MAX, {true, true, true}},
        {"the third line's start", ends[2], SIZE_MAX, {true, true, true}},
        {"the end of the append", ends[3], SIZE_MAX, {true, true, true}},
        {"the end of an append killed after its first line", ends[1], ends[1], {true, false, false}},
        {"the end of an append killed after its second line", ends[2], ends[2], {true, true, false}},
        {"the second line's start, the append killed inside the third", ends[1], ends[2] + 5, {true, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFileBytes(file("2024"), earlier + "z=" + std::string(c.piece - 2, 'A'));
        const auto noted = static_cast<std::int64_t>(earlier.size() + c.piece);
        setLogAppendStopForTesting([&c](const std::string&) { return c.stopAt; }, [] {});
        (void)list.findOrAdd("2024", true)->appendLinesNow(texts, true);
        setLogAppendStopForTesting({}, {});
        EXPECT_EQ(list.findOrAdd("2024", true)->findLinesSinceEarlierSize(noted, texts), c.found);
    }
    // Lines before the size count only as the first ones, in their order: a later one alone is not the append's.
    writeFileBytes(file("2024"), earlier);
    ASSERT_TRUE(list.findOrAdd("2024", true)->appendLinesNow({texts[1]}, true));
    EXPECT_EQ(list.findOrAdd("2024", true)->findLinesSinceEarlierSize(logSearchStart(file("2024")), texts),
              (std::vector<bool>{false, false, false}));
}

// A read that fails once in turn in a search from a size noted with a piece, the look at the lines before its start
// included, at the system call and in the read hook: the search knows all the lines or none, never one taken for
// missing (which the settle would append a second time).
TEST_F(LogFiles, AReadThatFailsOnceInASearchFromAPiecesSizeKnowsAllOrNone)
{
    std::string encoded;
    std::string earlier = "\x01\r\n";
    encodeLogLine(encoded, "a=Note,r=earlier", true);
    earlier += encoded + "\r\n";
    encodeLogLine(encoded, "a=Note,r=torn" + std::string(300, 't'), true);
    const std::string piece = encoded.substr(0, encoded.size() - 1);
    const std::vector<std::string> texts = {"a=Note,r=first", "a=Note,r=second",
                                            "a=Note,r=third" + std::string(400, 'n')};
    writeFileBytes(file("2024"), earlier + piece);
    ASSERT_TRUE(list.findOrAdd("2024", true)->appendLinesNow(texts, true));
    const auto noted = static_cast<std::int64_t>(earlier.size() + piece.size());
    // The size lies inside the last line: the first two stand before the search's start.
    std::size_t firstTwo = 0;
    for (std::size_t i = 0; i < 2; ++i) {
        encodeLogLine(encoded, texts[i], true);
        firstTwo += encoded.size() + 2;
    }
    ASSERT_LT(static_cast<std::int64_t>(earlier.size() + firstTwo), noted);
    const std::vector<bool> all(texts.size(), true);
    for (const bool atSystemCall : {true, false}) {
        SCOPED_TRACE(atSystemCall ? "system call" : "read hook");
        int reads = 0;
        {
            TOneReadFails none(atSystemCall, file("2024"), -1);
            ASSERT_EQ(list.findOrAdd("2024", true)->findLinesSinceEarlierSize(noted, texts), all);
            reads = none.reads();
        }
        for (int failAt = 0; failAt < reads; ++failAt) {
            SCOPED_TRACE("read " + std::to_string(failAt) + " of " + std::to_string(reads) + " fails");
            TOneReadFails one(atSystemCall, file("2024"), failAt);
            const std::vector<bool> found = list.findOrAdd("2024", true)->findLinesSinceEarlierSize(noted, texts);
            if (!found.empty()) {
                EXPECT_EQ(found, all);
            }
        }
    }
}

// A log whose line ends a copy changed (LF alone, a CR alone beside CR LF) reads as the same lines for the reader and
// for the search of the settle: each line is found, and a reader holds each of them.
TEST_F(LogFiles, EveryReaderSplitsALogAtTheSameLineEnds)
{
    std::vector<std::string> encoded(4);
    const std::vector<std::string> texts = {"a=Login,u=crlf", "a=Login,u=lf", "a=Login,u=cr", "a=Login,u=last"};
    for (std::size_t i = 0; i < texts.size(); ++i)
        encodeLogLine(encoded[i], texts[i], true);
    writeFileBytes(file("2024"),
                   "\x01\n" + encoded[0] + "\r\n" + encoded[1] + "\n" + encoded[2] + "\r" + encoded[3] + "\n");
    std::vector<std::string> expected = {"\x01"};
    expected.insert(expected.end(), texts.begin(), texts.end());
    EXPECT_EQ(linesOf(*list.getLines("2024")), expected);
    EXPECT_EQ(list.findOrAdd("2024", false)->findLines(0, texts), std::vector<bool>(texts.size(), true));
    // An append follows the last line, and a search from where it was noted to start finds its line alone.
    const std::int64_t searchStart = logSearchStart(file("2024"));
    ASSERT_TRUE(list.findOrAdd("2024", false)->appendLinesNow({"a=Login,u=new"}, true));
    expected.push_back("a=Login,u=new");
    EXPECT_EQ(linesOf(*list.getLines("2024")), expected);
    EXPECT_EQ(list.findOrAdd("2024", false)->findLines(searchStart, {texts[3]}), std::vector<bool>{false});
    EXPECT_EQ(list.findOrAdd("2024", false)->findLines(searchStart, {"a=Login,u=new"}), std::vector<bool>{true});
}

// Lines of every length around the stretches a search for a line end looks at, each ended every way, split alike
// whether the bytes come whole or in blocks that cut lines and CR LF pairs in two.
TEST(LogLineSplitter, FindsEveryLineEndWhateverTheLineLengthAndTheBlocks)
{
    std::vector<std::string> texts;
    std::string bytes;
    char letter = 'a';
    for (const int length : {0, 1, 254, 255, 256, 257, 511, 512, 513, 70000})
        for (const std::string_view end : {"\r\n", "\n", "\r"}) {
            std::string text(static_cast<std::size_t>(length), letter);
            letter = letter == 'z' ? 'a' : static_cast<char>(letter + 1);
            bytes += text;
            bytes += end;
            texts.push_back(std::move(text));
        }
    for (const std::size_t block :
         {bytes.size(), std::size_t{65536}, std::size_t{256}, std::size_t{255}, std::size_t{7}}) {
        TLogLineSplitter splitter;
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < bytes.size(); at += block)
            (void)splitter.scan(std::string_view(bytes).substr(at, block), [&lines](std::string_view line) {
                lines.emplace_back(line);
                return true;
            });
        EXPECT_EQ(lines, texts) << "blocks of " << block;
        EXPECT_TRUE(splitter.rest().empty()) << "blocks of " << block;
    }
}

TEST_F(LogFiles, RewriteKeepsCharactersMissingFromTheAnsiCodePage)
{
    ASSERT_TRUE(list.addLine("2024", "Dvo\xC5\x99\xC3\xA1k \xC4\x8D", true));
    ASSERT_TRUE(list.addLine("2024", "M\xC3\xBCller", false));
    TLogFile* f = list.findOrAdd("2024", false);
    ASSERT_EQ(f->getLines().count(), 3);
    const TLogWriteAccess access;
    EXPECT_TRUE(f->rewriteFile(access, false));
    EXPECT_EQ(readFileBytes(file("2024")), "&#1;\r\nDvo&#345;&#225;k &#269;\r\nM&#252;ller\r\n");

    TLogFilesList reader;
    reader.setLocation(folder(), "Log", ".cvl", false);
    EXPECT_EQ(linesOf(*reader.getLines("2024")),
              (std::vector<std::string>{"\x01", "Dvo\xC5\x99\xC3\xA1k \xC4\x8D", "M\xC3\xBCller"}));
    EXPECT_TRUE(reader.findOrAdd("2024", false)->rewriteFile(access, true));
    TLogFilesList again;
    again.setLocation(folder(), "Log", ".cvl", false);
    EXPECT_EQ(linesOf(*again.getLines("2024")), linesOf(*reader.getLines("2024")));
    EXPECT_EQ(readFileBytes(file("2024")).substr(0, 2), "z=");

    TLogFile empty(&list, file("2099"), "2099", false);
    EXPECT_FALSE(empty.rewriteFile(access, false));
}

TEST_F(LogFiles, ChangeByAnotherWriterIsReadBeforeTheNextLine)
{
    ASSERT_TRUE(list.addLine("2024", "mine", false));
    TLogFilesList other;
    other.setLocation(folder(), "Log", ".cvl", false);
    ASSERT_TRUE(other.addLine("2024", "theirs", false));

    list.beginUpdate();
    ASSERT_TRUE(list.addLine("2024", "mine again", false));
    EXPECT_EQ(linesOf(*list.getLines("2024")), (std::vector<std::string>{"\x01", "mine", "theirs", "mine again"}));
    ASSERT_TRUE(other.addLine("2024", "theirs again", false));
    ASSERT_TRUE(list.addLine("2024", "buffered", false));
    list.endUpdate();
    // The buffered lines were written after the other writer's; reading gives the file's order.
    EXPECT_EQ(linesOf(*list.getLines("2024")),
              (std::vector<std::string>{"\x01", "mine", "theirs", "theirs again", "mine again", "buffered"}));
}

// A reader takes a log of the earlier program converted in memory and leaves the file as it is; only the holder of
// the write access converts it on disk, keeping the old file as the ".bak", and once.
TEST_F(LogFiles, LegacyUtf16LogIsConvertedOnDiskOnlyUnderTheWriteAccess)
{
    const std::string original = std::string("\xFF\xFE", 2) + unitsToUtf16LEBytes(u"H\u00e4ndler \u010d\r\n") +
                                 unitsToUtf16LEBytes(u"x\r\n") + "z=ABCD\r\n" + unitsToUtf16LEBytes(u"last");
    const std::vector<std::string> lines = {"H\xC3\xA4ndler \xC4\x8D", "x", "", "last"};
    writeFileBytes(file("2023"), original);
    EXPECT_EQ(linesOf(*list.getLines("2023")), lines);
    EXPECT_EQ(readFileBytes(file("2023")), original);
    EXPECT_FALSE(std::filesystem::exists(file("2023") + ".bak"));

    // Refused where the lock is, and in a process that may not write the shared folder (a past state).
    g_lockFree = false;
    {
        const TLogWriteAccess access;
        EXPECT_FALSE(access.held());
        EXPECT_FALSE(convertUtf16LogFile(access, file("2023")));
    }
    g_lockFree = true;
    setLogFilesAccessLock(&fakeStart, &fakeFinish, [] { return false; });
    {
        const TLogWriteAccess access;
        EXPECT_FALSE(convertUtf16LogFile(access, file("2023")));
        EXPECT_EQ(g_lockHeld, 0) << "nothing taken";
    }
    setLogFilesAccessLock(&fakeStart, &fakeFinish);
    EXPECT_EQ(readFileBytes(file("2023")), original);

    {
        const TLogWriteAccess access;
        EXPECT_EQ(g_lockHeld, 1);
        ASSERT_TRUE(convertUtf16LogFile(access, file("2023")));
    }
    EXPECT_EQ(readFileBytes(file("2023") + ".bak"), original);
    const std::string converted = readFileBytes(file("2023"));
    EXPECT_EQ(converted.substr(0, 2), "z=");
    EXPECT_NE(converted.find("\r\nx\r\nz=ABCD\r\nz="), std::string::npos) << converted;
    std::string read;
    EXPECT_EQ(readLogFile(file("2023"), read), TLogRead::Read);
    EXPECT_EQ(read, converted) << "a reader's conversion is the same";

    // A converted file is not converted again.
    const TLogWriteAccess access;
    ASSERT_TRUE(convertUtf16LogFile(access, file("2023")));
    EXPECT_EQ(readFileBytes(file("2023")), converted);
    EXPECT_EQ(readFileBytes(file("2023") + ".bak"), original);
    TLogFilesList again;
    again.setLocation(folder(), "Log", ".cvl", false);
    EXPECT_EQ(linesOf(*again.getLines("2023")), lines);
}

// A line of the earlier program that held only U+0000 is converted into a line that reads back as it: the year's
// other lines read with it, and the log takes new lines.
TEST_F(LogFiles, AConvertedLineOfOnlyU0000ReadsWithItsYear)
{
    writeFileBytes(file("2023"), std::string("\xFF\xFE", 2) +
                                     unitsToUtf16LEBytes(std::u16string(u"a=Login\r\n") + u'\0' + u"\r\na=Note"));
    EXPECT_EQ(linesOf(*list.getLines("2023")), (std::vector<std::string>{"a=Login", std::string(1, '\0'), "a=Note"}));
    EXPECT_TRUE(list.addLine("2023", "a=Login,u=later", true));
    TLogFilesList reader;
    reader.setLocation(folder(), "Log", ".cvl", false);
    EXPECT_EQ(linesOf(*reader.getLines("2023")),
              (std::vector<std::string>{"a=Login", std::string(1, '\0'), "a=Note", "a=Login,u=later"}));
    EXPECT_EQ(g_reports, 0);
}

} // namespace
