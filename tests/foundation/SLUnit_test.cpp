/*
 * Exercises loading text files into string lists, saving lists as ANSI or marked UTF-8 text, and
 * name=value lookups in the lists. Load tests take bytes from fixtures or a temporary folder, run
 * them through loadFileToStringlist and compare the result as UTF-8 lines. Save tests go the other
 * way and compare raw file bytes, once for the direct save and once for the detour that replaces
 * the target by a rename. Failure cases also look at what is left in the folder and at entries in
 * the shared gStatusLog. The code page tests change the global gAnsiCodePage, which has to be put
 * back before later code relies on it.
 */
#include "foundation/SLUnit.h"

#include "foundation/StatusMsgList.h"
#include "platform/CodePage.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <unistd.h>
#include <vector>

using testsupport::TempDir;

namespace
{

// Copies the texts out so that a whole list is compared in one expectation and a mismatch prints
// both sides; attached objects are left out.
std::vector<std::string> lines(const TStringList& list)
{
    std::vector<std::string> out;
    for (const auto& item : list.items())
        out.push_back(item.text);
    return out;
}

// Taking unsigned char lets callers write values such as 0xC4 in braces without a narrowing error,
// and the iterator range keeps zero bytes that a C string would end at.
std::string byteString(std::initializer_list<unsigned char> b)
{
    return std::string(b.begin(), b.end());
}

// Keeps a conflicting lock on a file, as another process holding it open would.
class ForeignLock
{
public:
    // A write lock needs a descriptor open for writing and a read lock one open for reading, so
    // the open mode follows the lock type. The file must already exist, as no O_CREAT is given.
    ForeignLock(const std::string& path, short type)
    {
        m_fd = ::open(path.c_str(), type == F_WRLCK ? O_RDWR : O_RDONLY);
        // The empty braces zero the remaining fields: start and length 0 cover the whole file
        // however long it grows, and open file description locks require l_pid to be 0.
        struct flock lock {
        };
        lock.l_type = type;
        lock.l_whence = SEEK_SET;
        // F_OFD_SETLK ties the lock to this open file description, so it conflicts with locks
        // taken through another open in the same process. Classic F_SETLK locks belong to the
        // process and would not conflict here. The call does not wait; a failure shows in
        // locked(), which tests assert before relying on the lock.
        m_locked = m_fd >= 0 && ::fcntl(m_fd, F_OFD_SETLK, &lock) == 0;
    }
    // Closing the descriptor also releases the lock, so the object has to outlive the call that is
    // meant to be refused.
    ~ForeignLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool locked() const { return m_locked; }

private:
    int m_fd = -1;
    bool m_locked = false;
};

// Searches from the newest entry back to firstIndex(), which need not be 0. A match says that such
// an entry is in the log, not which call wrote it, since the log is shared between tests.
bool hasLogEntry(Status code, const std::string& routine)
{
    for (int i = gStatusLog->count() - 1; i >= gStatusLog->firstIndex(); --i)
        if (gStatusLog->entry(i).code == code && gStatusLog->entry(i).functionName == routine)
            return true;
    return false;
}

std::vector<std::string> folderEntries(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted to make comparison with a
    // fixed list possible.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Reading fixtures

struct LoadCase {
    // Becomes the suffix of the test name, so it must be unique within the suite and made of
    // letters and digits.
    const char* name;
    const char* fixture;
    bool detectBOM;
    // Used when no mark decides the encoding. With 0, the cases with bytes above 127 and no
    // detected mark expect Windows-1252 text.
    std::uint16_t codePage;
    std::vector<std::string> expected;
    Status status;
    // Has to stay last with its default, so that cases testing the CR rule can leave it out of
    // their braces.
    LineEnds lineEnds = LineEnds::Cr;
};

class LoadFixture : public ::testing::TestWithParam<LoadCase>
{
};

TEST_P(LoadFixture, GivesTheLinesAndStatus)
{
    const LoadCase& c = GetParam();
    TQStringList list;
    const Status status =
        loadFileToStringlist(testsupport::fixturePath(std::string("foundation/textfiles/") + c.fixture), &list, true,
                             c.detectBOM, c.codePage, c.lineEnds);
    // Status and lines are checked independently, because a status other than Ok can still come
    // with lines: the zero byte case expects DataContainsZeros together with its complete text.
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(lines(list), c.expected);
}

// The same fixture is often listed under both line end rules to show the difference. In
// utf16le-bom.txt an extra LF follows a CR LF: under Cr it opens the third line, "\nz", while
// under CrOrLf it ends an empty line and "z" stands alone. The zero byte text is built with an
// explicit length of 3, as the literal would otherwise stop at "a".
INSTANTIATE_TEST_SUITE_P(
    TextFiles, LoadFixture,
    ::testing::Values(
        LoadCase{"CrLf", "crlf.txt", true, 0, {"first", "second"}, Status::Ok},
        // An LF alone does not end a line.
        LoadCase{"LfOnly", "lf-only.txt", true, 0, {"first\nsecond\n"}, Status::Ok},
        LoadCase{"LoneCr", "lone-cr.txt", true, 0, {"first", "second"}, Status::Ok},
        // Only an LF right behind the CR is skipped; one after further text belongs to the line.
        LoadCase{"LfLaterThanCr", "cr-then-lf.txt", true, 0, {"a", "b\nc"}, Status::Ok},
        // Settings and other text files: LF alone ends a line too, CR LF still one.
        LoadCase{"LfOnlyText", "lf-only.txt", true, 0, {"first", "second"}, Status::Ok, LineEnds::CrOrLf},
        LoadCase{"LfLaterThanCrText", "cr-then-lf.txt", true, 0, {"a", "b", "c"}, Status::Ok, LineEnds::CrOrLf},
        LoadCase{"CrLfText", "crlf.txt", true, 0, {"first", "second"}, Status::Ok, LineEnds::CrOrLf},
        LoadCase{"Utf16LEMarkText", "utf16le-bom.txt", true, 0, {"Ä", "😀x", "", "z"}, Status::Ok, LineEnds::CrOrLf},
        LoadCase{"ZeroByte", "zero-byte.txt", true, 0, {std::string("a\0b", 3), "c"}, Status::DataContainsZeros},
        LoadCase{"Utf8Mark", "utf8-bom.txt", true, 0, {"Ärger", "ß€"}, Status::Ok},
        // Without detection the mark stays and the bytes count as Windows-1252.
        LoadCase{"Utf8MarkNotDetected", "utf8-bom.txt", false, 0, {"ï»¿Ã„rger", "ÃŸâ‚¬"}, Status::Ok},
        LoadCase{"Utf16LEMark", "utf16le-bom.txt", true, 0, {"Ä", "😀x", "\nz"}, Status::Ok},
        LoadCase{"AnsiWithoutMark", "ansi-umlaut.txt", true, 0, {"Ä", "€ Ÿ"}, Status::Ok},
        // A UTF-8 mark wins over the code page asked for.
        LoadCase{"Utf8MarkBeatsCodePage", "utf8-bom.txt", true, kCodePageUtf16LE, {"Ärger", "ß€"}, Status::Ok}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST(LoadFileToStringlist, CrLfSplitAcrossReadBlocksGivesNoEmptyLine)
{
    TempDir dir;
    // 8-bit: CR as the last byte of the first block, LF as the first byte of the next; then a line longer than
    // a block. UTF-16: the same at the unit block boundary.
    const std::string first(kTextReadBlockBytes - 1, 'a');
    // At 100 bytes more than a block, this line cannot end in the block it starts in, so its
    // pieces have to be joined across reads.
    const std::string longLine(kTextReadBlockBytes + 100, 'b');
    testsupport::writeFileBytes(dir.file("ansi.txt"), first + "\r\n" + longLine + "\r\ntail");

    const std::u16string firstUnits(kTextReadBlockUnits - 1, u'x');
    std::string utf16 = "\xFF\xFE";
    // Writes the low byte before the high one, matching the FF FE mark in front.
    for (char16_t u : firstUnits + u"\r\nend")
        utf16 += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
    testsupport::writeFileBytes(dir.file("utf16.txt"), utf16);

    TQStringList list;
    ASSERT_EQ(loadFileToStringlist(dir.file("ansi.txt"), &list), Status::Ok);
    EXPECT_EQ(lines(list), (std::vector<std::string>{first, longLine, "tail"}));

    // Blocks count from behind the mark; without a mark, code page 1200 reads the same units.
    std::string shifted = utf16.substr(2);
    testsupport::writeFileBytes(dir.file("utf16-nomark.txt"), shifted);
    // Detection is off and there is no mark, so the code page argument alone selects UTF-16. The
    // CR is then the last unit of the first block and the LF the first of the next.
    ASSERT_EQ(loadFileToStringlist(dir.file("utf16-nomark.txt"), &list, true, false, kCodePageUtf16LE), Status::Ok);
    EXPECT_EQ(lines(list), (std::vector<std::string>{std::string(kTextReadBlockUnits - 1, 'x'), "end"}));
    ASSERT_EQ(loadFileToStringlist(dir.file("utf16.txt"), &list), Status::Ok);
    EXPECT_EQ(lines(list), (std::vector<std::string>{std::string(kTextReadBlockUnits - 1, 'x'), "end"}));
}

// Large files whose line lengths change along the file: the room the list gets for them is estimated, and every
// line must arrive whatever the estimate says, with no more than a sixteenth of the list's slots left unused.
struct LengthProfileCase {
    const char* name;
    // Gets the line's number and the byte offset it starts at, and returns the wanted length
    // without CR LF. The result is a minimum, as the test keeps a longer number prefix whole.
    std::function<std::size_t(std::size_t lineNumber, std::size_t offset)> lineLength;
    // When set, the list holds one line before loading and is not cleared, so the room needed is
    // the file's lines plus that one.
    bool keepOldLines;
};

class LoadLengthProfile : public ::testing::TestWithParam<LengthProfileCase>
{
};

TEST_P(LoadLengthProfile, EveryLineReadWithLittleUnusedRoom)
{
    const LengthProfileCase& c = GetParam();
    TempDir dir;
    constexpr std::size_t kFileBytes = 12 * kTextReadBlockBytes;
    std::vector<std::string> expected;
    std::string file;
    for (std::size_t n = 0; file.size() < kFileBytes; ++n) {
        // The number makes lines distinct, so a lost, doubled or swapped line shows up in the
        // comparison.
        std::string line = "i=" + std::to_string(n) + ",";
        const std::size_t length = c.lineLength(n, file.size());
        // Taking the larger length keeps resize from cutting the prefix. For n = 1000 and a wanted
        // length of 8, "i=1000," has 7 characters and gets one 'm' (1000 % 26 = 12); a 9-character
        // prefix would stay at 9.
        line.resize(std::max(length, line.size()), static_cast<char>('a' + n % 26));
        file += line + "\r\n";
        expected.push_back(line);
    }
    testsupport::writeFileBytes(dir.file("profile.txt"), file);

    TQStringList list;
    // The old line goes to the end of the expected lines because loading without clearing puts the
    // file's lines in front of it.
    if (c.keepOldLines)
        expected.push_back(list.strings(list.add("old")));
    ASSERT_EQ(loadFileToStringlist(dir.file("profile.txt"), &list, !c.keepOldLines), Status::Ok);
    EXPECT_EQ(lines(list), expected);
    // The fixed 64 gives short lists some slack beside the proportional part: 16000 lines may
    // leave 1000 + 64 = 1064 slots unused.
    EXPECT_LE(list.capacity() - list.count(), list.count() / 16 + 64);
}

// The profiles differ in where a guess from sampled lines goes wrong. The growing one starts at 20
// characters and reaches 120 at offset 200000, so early lines suggest too many; the last one
// cycles through lengths 30 to 119.
INSTANTIATE_TEST_SUITE_P(
    Profiles, LoadLengthProfile,
    ::testing::Values(LengthProfileCase{"Even", [](std::size_t, std::size_t) { return std::size_t{120}; }, false},
                      LengthProfileCase{"GrowingTowardsTheEnd",
                                        [](std::size_t, std::size_t offset) { return 20 + offset / 2000; }, false},
                      LengthProfileCase{"ShrinkingTowardsTheEnd",
                                        [](std::size_t, std::size_t offset) {
                                            // Half of the twelve blocks hold 400-character lines,
                                            // then the lines shrink to 10, so the second half
                                            // holds far more lines than the first suggests.
                                            return offset < 6 * kTextReadBlockBytes ? 400 : std::size_t{10};
                                        },
                                        false},
                      // Long lines wherever the estimate samples, short ones between: the estimate falls far short.
                      LengthProfileCase{"ShortLinesWhereNotSampled",
                                        [](std::size_t, std::size_t offset) {
                                            return offset > kTextReadBlockBytes && offset < 5 * kTextReadBlockBytes
                                                       ? std::size_t{8}
                                                       : std::size_t{300};
                                        },
                                        false},
                      LengthProfileCase{"OnTopOfOldLines", [](std::size_t n, std::size_t) { return 30 + n % 90; },
                                        true}),
    [](const ::testing::TestParamInfo<LengthProfileCase>& info) { return std::string(info.param.name); });

TEST(LoadFileToStringlist, EmptyMissingAndBadArguments)
{
    TempDir dir;
    testsupport::writeFileBytes(dir.file("empty.txt"), "");
    TQStringList list;
    // This line shows whether a call cleared the list: it must survive the failing loads below and
    // disappear only with the last one.
    list.add("kept");

    EXPECT_EQ(loadFileToStringlist(dir.file("missing.txt"), &list), Status::FileNotFound);
    EXPECT_EQ(lines(list), std::vector<std::string>{"kept"});
    EXPECT_TRUE(hasLogEntry(Status::FileNotFound, "SLUnit.loadFileToStringlist()"));
    EXPECT_EQ(loadFileToStringlist(dir.path().string(), &list), Status::FileNotFound); // a folder is no text file
    EXPECT_EQ(loadFileToStringlist("", &list), Status::ParameterError);
    EXPECT_EQ(loadFileToStringlist(dir.file("empty.txt"), nullptr), Status::ParameterError);

    // An empty file is a success, not an error. Without clearing the list stays as it is; with
    // clearing it ends up empty.
    EXPECT_EQ(loadFileToStringlist(dir.file("empty.txt"), &list, false), Status::Ok);
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(loadFileToStringlist(dir.file("empty.txt"), &list, true), Status::Ok);
    EXPECT_EQ(list.count(), 0);
}

TEST(LoadFileToStringlist, WithoutClearingTheFileLinesGoOnTop)
{
    TQStringList list;
    list.add("old");
    int changes = 0;
    // Counts notifications: two lines are inserted but one change is expected, so listeners are
    // told once per load and not per line.
    list.onChange = [&](TStringList&) { ++changes; };
    ASSERT_EQ(loadFileToStringlist(testsupport::fixturePath("foundation/textfiles/crlf.txt"), &list, false),
              Status::Ok);
    EXPECT_EQ(lines(list), (std::vector<std::string>{"first", "second", "old"}));
    EXPECT_EQ(changes, 1);
}

TEST(LoadFileToStringlist, RefusedWhileAnotherHolderWritesTheFile)
{
    TempDir dir;
    const std::string path = dir.file("held.txt");
    testsupport::writeFileBytes(path, "x\r\n");
    // Such locks are advisory and do not stop a plain open or read, so the refusal depends on the
    // loader checking for locks itself.
    ForeignLock writer(path, F_WRLCK);
    ASSERT_TRUE(writer.locked());
    TQStringList list;
    EXPECT_EQ(loadFileToStringlist(path, &list), Status::CannotOpenFile);
}

TEST(LoadFileToStringlist, UnsupportedCodePageIsAParameterError)
{
    TQStringList list;
    // Detection is off, so no mark in the file could replace the code page 1 passed here.
    EXPECT_EQ(loadFileToStringlist(testsupport::fixturePath("foundation/textfiles/crlf.txt"), &list, true, false, 1),
              Status::ParameterError);
}

// ---------------------------------------------------------------------------------------------------------------
// Writing

TEST(SaveToFileAsAnsi, WritesAnsiBytesWithCrLf)
{
    TempDir dir;
    TQStringList list;
    list.add("Ä");
    ASSERT_TRUE(saveToFile_asAnsi(&list, dir.file("a.txt")));
    // The list holds UTF-8, where Ä takes two bytes; in the file it is the single byte C4,
    // followed by CR LF even though it is the last line.
    EXPECT_EQ(testsupport::readFileBytes(dir.file("a.txt")), byteString({0xC4, 0x0D, 0x0A}));
    EXPECT_TRUE(hasLogEntry(Status::Ok, "SLUnit.saveToFile_asAnsi()"));

    list.clear();
    list.add("€ Ÿ");
    list.add("");
    list.add("x");
    ASSERT_TRUE(saveToFile_asAnsi(&list, dir.file("a.txt")));
    // The empty entry appears as a bare CR LF between the two texts, so it is still a line of its
    // own when read back.
    EXPECT_EQ(testsupport::readFileBytes(dir.file("a.txt")), "\x80 \x9F\r\n\r\nx\r\n");

    // An empty list gives a file of 0 bytes without a line end, and the earlier content of a.txt
    // must be gone.
    TQStringList empty;
    ASSERT_TRUE(saveToFile_asAnsi(&empty, dir.file("a.txt")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("a.txt")));
    EXPECT_EQ(std::filesystem::file_size(dir.file("a.txt")), 0u);

    EXPECT_FALSE(saveToFile_asAnsi(nullptr, dir.file("a.txt")));
    EXPECT_FALSE(saveToFile_asAnsi(&list, ""));
    EXPECT_FALSE(saveToFile_asAnsi(&list, dir.file("no/such/folder.txt")));
    EXPECT_TRUE(hasLogEntry(Status::CannotCreateFile, "SLUnit.saveToFile_asAnsi()"));
}

TEST(SaveToFileAsAnsi, LargeListRoundTripsThroughSeveralBufferWrites)
{
    TempDir dir;
    TQStringList list;
    std::string expected;
    for (int i = 0; i < 20000; ++i) {
        list.add("line " + std::to_string(i) + " Ä");
        expected += "line " + std::to_string(i) + " \xC4\r\n";
    }
    const int fd = ::open(dir.file("big.txt").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // The return value counts bytes in the file, not in the list. A line takes 9 bytes plus its
    // digits, as Ä shrinks to one byte, which makes 180000 + 88890 = 268890 for the 20000 lines.
    EXPECT_EQ(writeLinesAnsi(fd, &list), static_cast<std::int64_t>(expected.size()));
    ::close(fd);
    EXPECT_EQ(testsupport::readFileBytes(dir.file("big.txt")), expected);

    TQStringList back;
    ASSERT_EQ(loadFileToStringlist(dir.file("big.txt"), &back), Status::Ok);
    EXPECT_EQ(lines(back), lines(list));
    // A descriptor that cannot be written to gives -1, which stays distinct from the 0 bytes of an
    // empty list.
    EXPECT_EQ(writeLinesAnsi(-1, &list), -1);
}

TEST(SaveToFileAsAnsi, RefusedWhileAnotherHolderReadsTheFile)
{
    TempDir dir;
    const std::string path = dir.file("held.txt");
    testsupport::writeFileBytes(path, "keep\r\n");
    // A read lock does not conflict with other read locks, so this one stops the save only if the
    // save wants the file exclusively. The refusal has to come before the content is touched,
    // which the byte comparison below checks.
    ForeignLock reader(path, F_RDLCK);
    ASSERT_TRUE(reader.locked());
    TQStringList list;
    list.add("new");
    EXPECT_FALSE(saveToFile_asAnsi(&list, path));
    EXPECT_EQ(testsupport::readFileBytes(path), "keep\r\n");
}

TEST(SaveToFileAsAnsi, ReadOnlyTargetIsMadeWritable)
{
    TempDir dir;
    const std::string path = dir.file("ro.txt");
    testsupport::writeFileBytes(path, "old\r\n");
    // Leaves the owner read permission alone, so the save has to deal with the mode before it can
    // replace the content.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    TQStringList list;
    list.add("new");
    ASSERT_TRUE(saveToFile_asAnsi(&list, path));
    EXPECT_EQ(testsupport::readFileBytes(path), "new\r\n");
}

TEST(SaveToFileAsAnsi, FailedWriteKeepsTheOldFile)
{
    TempDir dir;
    const std::string path = dir.file("full.txt");
    testsupport::writeFileBytes(path, "old\r\n");
    TQStringList list;
    // 10000 lines of 40 characters plus CR LF make 420000 bytes, far beyond the 4096 allowed
    // below, so the write fails part way.
    for (int i = 0; i < 10000; ++i)
        list.add("0123456789012345678901234567890123456789");
    bool saved = true;
    bool savedNew = true;
    {
        // The limit is confined to this block, and the results are kept in outer variables, so
        // that the checks and their output run after it has ended.
        testsupport::FileSizeLimit limit(4096);
        saved = saveToFile_asAnsi(&list, path);
        savedNew = saveToFile_asAnsi(&list, dir.file("new.txt"));
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(testsupport::readFileBytes(path), "old\r\n");
    EXPECT_FALSE(savedNew);
    // Covers both saves: new.txt did not exist before, so its failed write must leave no entry,
    // and the save over full.txt must leave no helper file.
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"full.txt"}) << "no partial or temporary file";
    EXPECT_TRUE(hasLogEntry(Status::FileWriteError, "SLUnit.saveToFile_asAnsi()"));
}

TEST(SaveToFileAsAnsi, KeepsPermissionsAndWritesThroughLinks)
{
    TempDir dir;
    const std::string path = dir.file("private.ini");
    testsupport::writeFileBytes(path, "old\r\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // A plain rename onto the link would replace the link itself and leave private.ini with the
    // old text, so the save has to work on the file the link points to.
    std::filesystem::create_symlink(path, dir.file("link.ini"));
    TQStringList list;
    list.add("new");
    ASSERT_TRUE(saveToFile_asAnsi(&list, dir.file("link.ini")));
    // A replacing file brings its own mode along, so the detour has to carry over the target's
    // owner-only permissions; otherwise a private file could become readable for others.
    ASSERT_TRUE(saveToFile_asAnsi_detourTMP(&list, path));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.ini")));
    EXPECT_EQ(testsupport::readFileBytes(path), "new\r\n");
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// Characters the ANSI code page lacks would turn into '?': the file is written as UTF-8 with a mark instead, and
// reads back unchanged.
TEST(SaveToFileAsAnsi, TextOutsideTheCodePageIsWrittenAsUtf8WithMark)
{
    // One character outside the code page switches the whole file: with 1252, "č" is missing, so
    // "Ä" too is written as C3 84 instead of C4, behind the mark EF BB BF.
    struct Case {
        std::uint16_t codePage;
        std::vector<std::string> lines;
        std::string bytes;
    } cases[] = {
        {1252, {"Ä", "x"}, "\xC4\r\nx\r\n"},
        {1252, {"Ä", "č"}, "\xEF\xBB\xBF\xC3\x84\r\n\xC4\x8D\r\n"},
        {1252, {"😀"}, "\xEF\xBB\xBF\xF0\x9F\x98\x80\r\n"},
        {1250, {"č"}, "\xE8\r\n"}, // in its own code page no mark is needed
        {kCodePageUtf8, {"č"}, "\xC4\x8D\r\n"},
    };
    TempDir dir;
    // The setting is global and the append check at the end needs the former value back, under
    // which "č" is expected to have no byte.
    const std::uint16_t saved = gAnsiCodePage;
    for (const Case& c : cases) {
        // Must stay set during the reload as well, because unmarked bytes are decoded with it: E8
        // is "č" in 1250 but "è" in 1252.
        gAnsiCodePage = c.codePage;
        TQStringList list;
        for (const std::string& line : c.lines)
            list.add(line);
        // Both ways of saving have to make the same choice of encoding and give the same bytes.
        for (const bool detour : {false, true}) {
            const std::string path = dir.file(detour ? "detour.ini" : "direct.ini");
            ASSERT_TRUE(detour ? saveToFile_asAnsi_detourTMP(&list, path) : saveToFile_asAnsi(&list, path));
            EXPECT_EQ(testsupport::readFileBytes(path), c.bytes) << c.codePage << " " << c.lines.back();
            TQStringList back;
            ASSERT_EQ(loadFileToStringlist(path, &back), Status::Ok);
            EXPECT_EQ(lines(back), c.lines) << c.codePage;
        }
    }
    gAnsiCodePage = saved;

    // Behind other content a mark has no place: there the replacement character stays.
    const int fd = ::open(dir.file("appended.txt").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // Moves the descriptor to offset 6, so the lines are written behind existing content and not
    // at the start of the file.
    ASSERT_EQ(::write(fd, "head\r\n", 6), 6);
    TQStringList list;
    list.add("č");
    // Counts what this call wrote, '?' and CR LF, without the 6 bytes of the head.
    EXPECT_EQ(writeLinesAnsi(fd, &list), 3);
    ::close(fd);
    EXPECT_EQ(testsupport::readFileBytes(dir.file("appended.txt")), "head\r\n?\r\n");
}

TEST(SaveToFileAsAnsiDetour, ReplacesTheTargetWithoutTouchingTheOldFile)
{
    TempDir dir;
    const std::string target = dir.file("data.cvd");
    testsupport::writeFileBytes(target, "old content\r\n");
    // A reader that opened the old file keeps reading the complete old version: the new file is a new inode.
    const int oldFd = ::open(target.c_str(), O_RDONLY);
    // The open descriptor keeps the old inode alive after the rename has taken its name away, so
    // the old text can still be read below. Truncating and rewriting the target in place would
    // show here as changed content.
    ASSERT_GE(oldFd, 0);

    TQStringList list;
    list.add("Ä");
    TFileSizeAndTime stamp;
    ASSERT_TRUE(saveToFile_asAnsi_detourTMP(&list, target, false, &stamp));
    EXPECT_EQ(testsupport::readFileBytes(target), byteString({0xC4, 0x0D, 0x0A}));
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"data.cvd"});

    char buffer[64] = {};
    // The 13 bytes are 11 characters and CR LF. The buffer is larger and zeroed, so the text is
    // terminated for the string comparison that follows.
    EXPECT_EQ(::pread(oldFd, buffer, sizeof buffer, 0), 13);
    EXPECT_EQ(std::string(buffer), "old content\r\n");
    ::close(oldFd);

    TFileSizeAndTime now;
    ASSERT_TRUE(getFileSizeAndTime(target, now));
    // The stamp handed out by the save must describe the file under its final name, so that a
    // later comparison does not take the own save for a foreign change. Time and size are checked
    // separately too, whatever the equality operator compares.
    EXPECT_EQ(stamp, now);
    EXPECT_EQ(stamp.time, now.time);
    EXPECT_EQ(stamp.size, 3);
}

TEST(SaveToFileAsAnsiDetour, KeepsTheFormerTargetAsBackup)
{
    TempDir dir;
    const std::string target = dir.file("data.cvd");
    testsupport::writeFileBytes(target, "v1\r\n");
    // An older backup is in the way on purpose: it must be replaced by v1, so one former version
    // is kept and v0 is dropped.
    testsupport::writeFileBytes(target + ".bak", "v0\r\n");
    TQStringList list;
    list.add("v2");
    ASSERT_TRUE(saveToFile_asAnsi_detourTMP(&list, target, true));
    EXPECT_EQ(testsupport::readFileBytes(target), "v2\r\n");
    EXPECT_EQ(testsupport::readFileBytes(target + ".bak"), "v1\r\n");

    // No target yet: nothing to back up, the file is simply written.
    ASSERT_TRUE(saveToFile_asAnsi_detourTMP(&list, dir.file("new.cvd"), true));
    EXPECT_EQ(testsupport::readFileBytes(dir.file("new.cvd")), "v2\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("new.cvd.bak")));
}

TEST(SaveToFileAsAnsiDetour, FailedWriteLeavesTargetAndFolderAsTheyWere)
{
    TempDir dir;
    const std::string target = dir.file("data.cvd");
    testsupport::writeFileBytes(target, "old\r\n");
    TQStringList list;
    for (int i = 0; i < 10000; ++i)
        list.add("0123456789012345678901234567890123456789");
    bool saved = true;
    {
        testsupport::FileSizeLimit limit(4096);
        // A backup is requested, yet no .bak may remain: the failed write must not have moved the
        // target away.
        saved = saveToFile_asAnsi_detourTMP(&list, target, true);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(testsupport::readFileBytes(target), "old\r\n");
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"data.cvd"});

    // A target that cannot be replaced (a folder holding files): the rename fails, the written copy goes.
    std::filesystem::create_directory(dir.file("folder.cvd"));
    testsupport::writeFileBytes(dir.file("folder.cvd/inside"), "x");
    TQStringList small;
    small.add("v");
    // The capture has to be ended by GetCapturedStderr, which also returns the text, before
    // another one can start.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(saveToFile_asAnsi_detourTMP(&small, dir.file("folder.cvd")));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Cannot rename file"), std::string::npos);
    // The entry carries the name of the renaming routine, not that of the save that called it.
    EXPECT_TRUE(hasLogEntry(Status::CannotRenameFile, "FileCtrl2.forcedRenameFile()"));
    EXPECT_EQ(folderEntries(dir.path()), (std::vector<std::string>{"data.cvd", "folder.cvd"}));

    EXPECT_FALSE(saveToFile_asAnsi_detourTMP(&list, dir.file("missing/data.cvd")));
    EXPECT_FALSE(saveToFile_asAnsi_detourTMP(nullptr, target));
    EXPECT_FALSE(saveToFile_asAnsi_detourTMP(&list, ""));
}

// ---------------------------------------------------------------------------------------------------------------
// Name=value lookups

TEST(TQStringList, GetValueByShortName)
{
    TQStringList list;
    // The order sets traps: "ab=wrong" comes before "A=first", so a lookup of "a" must compare the
    // whole name and not a prefix, and the bare "c" must be passed over to reach "C=second".
    list.setText("ab=wrong\r\nA=first\r\nn=x\r\nName=long\r\nc\r\nC=second\r\nx=");
    struct Case {
        std::string name;
        std::string expected;
    } cases[] = {
        {"a", "first"}, {"A", "first"},  {"AB", "wrong"}, {"nAmE", "long"}, {"c", "second"},
        {"x", ""},      {"missing", ""}, {"", ""},        {"n", "x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(list.getValue(c.name), c.expected) << c.name;

    // 30 characters is the longest name looked up. The name with 31 is in the list, yet its lookup
    // gives an empty text and a message on stderr.
    const std::string name30(30, 'q');
    list.add(name30 + "=thirty");
    list.add(name30 + "r=thirty-one");
    EXPECT_EQ(list.getValue(name30), "thirty");
    testing::internal::CaptureStderr();
    EXPECT_EQ(list.getValue(name30 + "r"), "");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Name too long: " + name30 + "r"), std::string::npos);
}

TEST(TQStringList, GetValueByLetter)
{
    TQStringList list;
    // The name ends at the first '=', so the value keeps the second one: "yes=really". "ab=no"
    // must match neither 'a' nor 'b'.
    list.setText("c\r\nab=no\r\nb=yes=really\r\nC=");
    EXPECT_EQ(list.getValue('b'), "yes=really");
    EXPECT_EQ(list.getValue('B'), "yes=really");
    EXPECT_EQ(list.getValue('a'), "");
    EXPECT_EQ(list.getValue('c'), ""); // "c" alone does not match; "C=" matches with an empty value
    EXPECT_EQ(list.getValue('z'), "");
}

TEST(TQStringList, SetValueXAndDeleteValue)
{
    TQStringList list;
    // The result tells whether the list changed: an empty value for a missing name adds nothing
    // and gives false.
    EXPECT_FALSE(list.setValueX("n", ""));
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(list.setValueX("n", "Meier"));
    // Names match in either case, so "N" finds the line "n=Meier"; with an equal value nothing is
    // rewritten.
    EXPECT_FALSE(list.setValueX("N", "Meier"));
    EXPECT_TRUE(list.setValueX("N", "meier")); // the value is compared exactly
    // A changed value rewrites the whole line, so the name takes the case of the latest call.
    EXPECT_EQ(list.strings(0), "N=meier");
    EXPECT_TRUE(list.setValueX("n", ""));
    // An empty value for an existing name leaves "n=" in place; removing the line is left to
    // deleteValue.
    EXPECT_EQ(lines(list), std::vector<std::string>{"n="});
    EXPECT_FALSE(list.setValueX("", "x"));
    EXPECT_FALSE(list.setValueX("n", ""));

    EXPECT_TRUE(list.deleteValue("N"));
    EXPECT_FALSE(list.deleteValue("N"));
    EXPECT_FALSE(list.deleteValue(""));
    EXPECT_EQ(getCount_safe(nullptr), 0);
    EXPECT_EQ(list.getCount_safe(), 0);
}

TEST(TQStringList, AddStringsKeepsObjectsAndOrderAndNotifiesOnce)
{
    TQStringList a;
    TQStringList b;
    int tag1 = 1;
    int tag2 = 2;
    a.add("x");
    b.addObject("y", &tag1);
    b.addObject("z", &tag2);
    int changes = 0;
    a.onChange = [&](TStringList&) { ++changes; };
    a.addStrings(b);
    EXPECT_EQ(lines(a), (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(a.objects(1), &tag1);
    EXPECT_EQ(a.objects(2), &tag2);
    EXPECT_EQ(changes, 1);
    // Adding an empty list changes nothing, so no notification is expected.
    a.addStrings(TQStringList());
    EXPECT_EQ(changes, 1);
    // The source grows while it is being added, so its end has to be fixed beforehand: 3 lines
    // become 6.
    a.addStrings(a);
    EXPECT_EQ(a.count(), 6);
}

// The list is sized from the first block's line length: a large file leaves few slots unused, lines much shorter
// than usual do not make it reserve far beyond the file's size, and lines of the list from before are kept.
TEST(SLUnitLoad, ListRoomFollowsTheFile)
{
    testsupport::TempDir dir;
    std::string even;
    // The lines are 102 to 106 bytes long with their CR LF, so the first block is a fair sample of
    // the file.
    for (int i = 0; i < 20000; ++i)
        even += "i=" + std::to_string(i) + ",c=5,n=" + std::string(90, 'k') + "\r\n";
    testsupport::writeFileBytes(dir.file("even.txt"), even);
    TQStringList list;
    ASSERT_EQ(loadFileToStringlist(dir.file("even.txt"), &list), Status::Ok);
    ASSERT_EQ(list.count(), 20000);
    // Allows 1500 slots beyond the 20000 lines, which rules out growth by doubling.
    EXPECT_LE(list.items().capacity(), 21500u);

    // A first block of empty lines, then one line ten blocks long: the first block's rate would ask for room for
    // more than ten times the lines there are.
    const std::string skewed = std::string(kTextReadBlockBytes, '\r') + std::string(10 * kTextReadBlockBytes, 'z');
    testsupport::writeFileBytes(dir.file("skewed.txt"), skewed);
    TQStringList kept;
    kept.add("before");
    ASSERT_EQ(loadFileToStringlist(dir.file("skewed.txt"), &kept, false), Status::Ok);
    // With N bytes in a block, the N CRs give N empty lines, the unterminated "z" text is one
    // more, and "before" makes N + 2.
    EXPECT_EQ(kept.count(), static_cast<int>(kTextReadBlockBytes) + 2);
    EXPECT_EQ(kept[kept.count() - 1], "before");
    // The file has 11 N bytes, so the limit is 2.75 N slots, while one line per byte as in the
    // first block would ask for 11 N.
    EXPECT_LE(kept.items().capacity(), skewed.size() / 4);
}
