/*
 * Checks how the encoding of a text is found and how its bytes become UTF-8. Detection looks for a
 * byte order mark first, and the content is judged only when the caller asks for it. The tests go
 * from the mark and content checks on their own, through the combined detection and decoding in
 * place, to skipping a mark in an open file. Byte strings with embedded zeros use the s suffix,
 * because a plain literal would end at the first zero.
 */
#include "foundation/EncodingDetect.h"

#include "support/TestSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace
{

using namespace std::string_literals;

// markLength is the number of bytes the mark takes at the start, 0 when there is none.
struct BomCase {
    std::string bytes;
    BOMType type;
    int markLength;
};

class DetectBom : public ::testing::TestWithParam<BomCase>
{
};

TEST_P(DetectBom, MarksInTheirOrder)
{
    // The start value -1 shows that the length is written even when no mark is found.
    int length = -1;
    EXPECT_EQ(detectBOM(GetParam().bytes, length), GetParam().type);
    EXPECT_EQ(length, GetParam().markLength);
}

// The UTF-32LE mark begins with the two bytes of the UTF-16LE mark, so the longer one has to be
// tried first. With only one zero after FF FE the four-byte mark is incomplete and UTF-16LE is the
// answer.
INSTANTIATE_TEST_SUITE_P(Marks, DetectBom,
                         ::testing::Values(BomCase{"\xFF\xFE\x00\x00x"s, BOMType::bomUTF32LE, 4},
                                           BomCase{"\x00\x00\xFE\xFF"s, BOMType::bomUTF32BE, 4},
                                           BomCase{"\xEF\xBB\xBFhi"s, BOMType::bomUTF8, 3},
                                           BomCase{"\xFF\xFEh\x00"s, BOMType::bomUTF16LE, 2},
                                           BomCase{"\xFF\xFE\x00"s, BOMType::bomUTF16LE, 2},
                                           BomCase{"\xFE\xFF\x00h"s, BOMType::bomUTF16BE, 2},
                                           BomCase{"\xEF\xBB"s, BOMType::bomNoBOM, 0},
                                           BomCase{"\xFF"s, BOMType::bomNoBOM, 0},
                                           BomCase{"plain"s, BOMType::bomNoBOM, 0}));

TEST(EncodingDetect, ContentTest)
{
    struct Case {
        std::string bytes;
        BOMType type;
    };
    // Pure ASCII counts as UTF-8, and a sequence cut off at the end makes the whole text codepage.
    // The literals are split before "e" because a hex escape would otherwise take that letter as
    // another digit.
    const Case cases[] = {
        {"", BOMType::bomNoBOM},
        {"plain ASCII", BOMType::bomNoBOM_useUtf8},
        {"Gr\xC3\xBC\xC3\x9F"
         "e",
         BOMType::bomNoBOM_useUtf8},
        {"Gr\xFC\xDF"
         "e",
         BOMType::bomNoBOM_useCodepage},
        {"cut \xE2\x82", BOMType::bomNoBOM_useCodepage},
        {"stray \x80", BOMType::bomNoBOM_useCodepage},
        {"H\0a\0l\0l\0o\0"s, BOMType::bomUTF16LE},
        {"\0H\0a\0l\0l\0o"s, BOMType::bomNoBOM_useUtf8}, // big-endian zeros do not count as UTF-16LE
    };
    for (const Case& c : cases)
        EXPECT_EQ(detectEncodingWithoutBOM(c.bytes), c.type) << c.bytes;
}

TEST(EncodingDetect, Utf16ShareIsRoundedHalfToEven)
{
    // 20 pairs: 14 with a zero second byte is exactly 70 % (not above 70), 15 is 75 %.
    auto make = [](int zeroSecond, int zeroFirst) {
        // Zero first bytes fill pairs from the front and zero second bytes from the back. make(15,
        // 3) has them in pairs 0 to 2 and 5 to 19, so no pair is zero in both bytes.
        std::string s;
        for (int i = 0; i < 20; ++i) {
            s += i < zeroFirst ? '\0' : 'a';
            s += i >= 20 - zeroSecond ? '\0' : 'b';
        }
        return s;
    };
    EXPECT_FALSE(looksLikeUtf16LE(make(14, 0)));
    EXPECT_TRUE(looksLikeUtf16LE(make(15, 0)));
    EXPECT_TRUE(looksLikeUtf16LE(make(15, 3)));  // 15 % zero first bytes
    EXPECT_FALSE(looksLikeUtf16LE(make(15, 4))); // 20 % is not below 20
    // 200 pairs, 39 zero first bytes: 19.5 % rounds to 20, which is not below 20.
    std::string half;
    // All 200 second bytes are zero, so that share is 100 % and only the share of zero first bytes
    // can decide.
    for (int i = 0; i < 200; ++i)
        half += std::string(1, i < 39 ? '\0' : 'x') + '\0';
    EXPECT_FALSE(looksLikeUtf16LE(half));
    // A single byte forms no pair, so there is no share to measure.
    EXPECT_FALSE(looksLikeUtf16LE("a"));
}

TEST(EncodingDetect, DetectTextEncodingTestsContentOnlyWhenAsked)
{
    int length = -1;
    // The same bytes are tried twice: without the content test the answer is only that no mark
    // exists.
    EXPECT_EQ(detectTextEncoding("Gr\xC3\xBC", false, length), BOMType::bomNoBOM);
    EXPECT_EQ(detectTextEncoding("Gr\xC3\xBC", true, length), BOMType::bomNoBOM_useUtf8);
    EXPECT_EQ(detectTextEncoding("\xEF\xBB\xBFx", true, length), BOMType::bomUTF8);
    EXPECT_EQ(length, 3);
    // One byte is not judged by content even when asked, and the length goes from the 3 of the
    // previous call back to 0.
    EXPECT_EQ(detectTextEncoding("x", true, length), BOMType::bomNoBOM);
    EXPECT_EQ(length, 0);
}

TEST(EncodingDetect, DecodeTextByBom)
{
    struct Case {
        std::string bytes;
        BOMType type;
        std::string text;
    };
    // Without a mark, C3 BC is read as two ANSI characters and each becomes two UTF-8 bytes; 80
    // becomes the euro sign. The UTF-16LE units D83D and DD11 form the single character U+1F511,
    // the same one the UTF-32LE row spells out as 0001F511. A lone surrogate turns into the
    // replacement character U+FFFD, while an odd byte count is an error that empties the text.
    const Case cases[] = {
        {"\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F"
         "e",
         BOMType::bomUTF8,
         "Gr\xC3\xBC\xC3\x9F"
         "e"},
        // Without a mark the bytes are ANSI even when they happen to be UTF-8.
        {"Gr\xC3\xBC", BOMType::bomNoBOM, "Gr\xC3\x83\xC2\xBC"},
        {"\x80 \x9F\xFC", BOMType::bomNoBOM, "\xE2\x82\xAC \xC5\xB8\xC3\xBC"},
        {"\xFF\xFE\xAC\x20"
         "a\0"s,
         BOMType::bomUTF16LE,
         "\xE2\x82\xAC"
         "a"},
        {"\xFF\xFE\x3D\xD8\x11\xDD"s, BOMType::bomUTF16LE, "\xF0\x9F\x94\x91"},
        {"\xFF\xFE\x3D\xD8"s, BOMType::bomUTF16LE, "\xEF\xBF\xBD"}, // a lone surrogate
        {"\xFF\xFE"
         "abc"s,
         BOMType::bomFileErr, ""}, // odd count
        {"\xFE\xFF\x20\xAC"s, BOMType::bomUTF16BE, "\xE2\x82\xAC"},
        {"\xFF\xFE\x00\x00\x11\xF5\x01\x00"s, BOMType::bomUTF32LE, "\xF0\x9F\x94\x91"},
        {"\x00\x00\xFE\xFF\x00\x00\x00\x41"s, BOMType::bomUTF32BE, "A"},
        {"", BOMType::bomNoBOM, ""},
    };
    for (const Case& c : cases) {
        // Decoding replaces the text in place, so each row works on a copy and keeps its bytes for
        // the message.
        std::string text = c.bytes;
        EXPECT_EQ(decodeTextByBOM(text), c.type) << c.bytes;
        EXPECT_EQ(text, c.text) << c.bytes;
    }
}

TEST(EncodingDetect, TextsOfTheTypes)
{
    EXPECT_EQ(bomTypeText(BOMType::bomNotTested), "not tested");
    EXPECT_EQ(bomTypeText(BOMType::bomNoBOM), "no BOM found");
    EXPECT_EQ(bomTypeText(BOMType::bomNoBOM_useCodepage), "Codepage");
    EXPECT_EQ(bomTypeText(BOMType::bomUTF32BE), "UTF-32BE");
    // A value without a name gives an empty text.
    EXPECT_EQ(bomTypeText(static_cast<BOMType>(10)), "");
}

TEST(EncodingDetect, SkipFileBomLeavesThePositionBehindTheMark)
{
    testsupport::TempDir dir;
    struct Case {
        std::string bytes;
        BOMType type;
        off_t position;
    };
    const Case cases[] = {{"\xEF\xBB\xBFline", BOMType::bomUTF8, 3},
                          {"\xFF\xFEx\0"s, BOMType::bomUTF16LE, 2},
                          {"abc", BOMType::bomNoBOM, 0},
                          {"a", BOMType::bomNoBOM, 0}};
    for (const Case& c : cases) {
        const std::string path = dir.file("f.txt");
        testsupport::writeFileBytes(path, c.bytes);
        const int fd = ::open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ::lseek(fd, 1, SEEK_SET);
        int length = -1;
        // The descriptor was moved to offset 1 beforehand, so a correct type shows that the mark
        // is looked for at the start of the file wherever the position was.
        EXPECT_EQ(skipFileBOM(fd, static_cast<std::int64_t>(c.bytes.size()), length), c.type);
        if (c.bytes.size() >= 2) {
            EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), c.position);
        }
        ::close(fd);
    }
    int length = -1;
    // An invalid descriptor is reported as a file error, not as a file without a mark.
    EXPECT_EQ(skipFileBOM(-1, 10, length), BOMType::bomFileErr);
    // A size larger than the file: the short read is a file error and the position goes back to 0.
    const std::string path = dir.file("short.txt");
    testsupport::writeFileBytes(path, "ab");
    const int fd = ::open(path.c_str(), O_RDONLY);
    // The caller promises 4 bytes but only 2 can be read. The expected error keeps such a file
    // from passing as one without a mark.
    EXPECT_EQ(skipFileBOM(fd, 4, length), BOMType::bomFileErr);
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 0);
    ::close(fd);
}

} // namespace
