/*
 * Pins down how the number parsers treat bad, partial and oversized input. The whole-text parsers
 * reject any stray character, while the checked one reads leading digits and reports failure
 * through a flag. Hex and range parsing follow, each with its own failure values.
 */
#include "foundation/NumberParse.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

TEST(NumberParse, WholeTextParsers)
{
    struct Case {
        const char* text;
        std::int64_t m1;
        int byte0;
    };
    // 256 and -3 are valid numbers but do not fit a byte, so the byte parser gives 0. The last row
    // is one past the 64-bit maximum and fails with -1, the same value that the text -1 would
    // give.
    const Case cases[] = {
        {"0", 0, 0},
        {"255", 255, 255},
        {"256", 256, 0},
        {"-3", -3, 0},
        {"+7", 7, 7},
        {"", -1, 0},
        {" 5", -1, 0}, // no blanks on either side
        {"5 ", -1, 0},
        {"12ab", -1, 0},
        {"-", -1, 0},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max(), 0},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min(), 0},
        {"9223372036854775808", -1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(strToInt64M1(c.text), c.m1) << '"' << c.text << '"';
        EXPECT_EQ(strToByte0(c.text), c.byte0) << '"' << c.text << '"';
    }
    EXPECT_EQ(strToIntW0(u"-2147483648"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(strToIntW0(u"2147483648"), 0);
    EXPECT_EQ(strToIntW0(u"x"), 0);
    EXPECT_EQ(strToIntW0(u"\u0661"), 0); // only ASCII digits count
}

TEST(NumberParse, CheckedParserReadsLeadingDigits)
{
    struct Case {
        const char* text;
        std::int64_t value;
        bool error;
    };
    // The digit count is limited as well as the value: twenty digits fail even though they spell
    // 1. A sign does not count as a digit.
    const Case cases[] = {
        {"12ab", 12, false},
        {"-", 0, true},
        {"abc", 0, true},
        {"9999999999999999999", 0, true},  // 19 digits beyond 64 bits
        {"00000000000000000001", 0, true}, // 20 digits
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max(), false},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min(), false},
        {"-42 ", -42, false},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected flag, so the parser must write it on success and
        // on failure.
        bool error = !c.error;
        EXPECT_EQ(strToInt64Checked(c.text, static_cast<int>(std::strlen(c.text)), error), c.value) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    bool error = false;
    EXPECT_EQ(strToInt64Checked("123", 2, error), 12); // stops at the given length
    EXPECT_FALSE(error);
    EXPECT_EQ(strToInt64Checked(nullptr, 3, error), 0);
    EXPECT_TRUE(error);
    EXPECT_EQ(strToInt64Checked("1", 0, error), 0);
    EXPECT_TRUE(error);
}

TEST(NumberParse, HexDigits)
{
    EXPECT_EQ(hexToInt("1F", 2), 31u);
    EXPECT_EQ(hexToInt("1F ", 3), 0xFFFFFFFFu);
    // The largest value equals the failure value, so a caller cannot tell the two apart.
    EXPECT_EQ(hexToInt("ffffffff", 8), 0xFFFFFFFFu);
    EXPECT_EQ(hexToInt("123456789", 9), 0xFFFFFFFFu);
    // Length zero is not a failure here and gives 0.
    EXPECT_EQ(hexToInt("12", 0), 0u);
    EXPECT_EQ(hexToInt(nullptr, 2), 0xFFFFFFFFu);
    EXPECT_EQ(hexToInt("35E10962", 8), 0x35E10962u);
    EXPECT_EQ(hexByte("a0"), 0xA0);
    EXPECT_EQ(hexByte("0g"), -1);
    EXPECT_EQ(hexByte(nullptr), -1);
}

TEST(NumberParse, NumberRanges)
{
    struct Case {
        const char* text;
        bool ok;
        std::int32_t first, last, width;
    };
    // A leading minus is a sign and a later one separates the parts, so -3-5 runs from -3 to 5.
    // The width counts the first part's characters, sign and leading zeros included. An empty end
    // or a number too large for 32 bits becomes -1, yet the parse succeeds.
    const Case cases[] = {
        {"12-15", true, 12, 15, 2},
        {"007", true, 7, 7, 3},
        {" 3 ", true, 3, 3, 1},
        {"-5", true, -5, -5, 2},
        {"-3-5", true, -3, 5, 2},
        {"5-", true, 5, -1, 1},
        {"1-2-3", false, 0, 0, 0},
        {"-", false, 0, 0, 0},
        {"", false, 0, 0, 0},
        {"1a", false, 0, 0, 0},
        {"99999999999", true, -1, -1, 11},
    };
    for (const auto& c : cases) {
        // Starting from 9 shows that a failed parse resets all three outputs to 0.
        std::int32_t first = 9, last = 9, width = 9;
        EXPECT_EQ(parseNumberRange(c.text, first, last, width), c.ok) << c.text;
        EXPECT_EQ(first, c.first) << c.text;
        EXPECT_EQ(last, c.last) << c.text;
        EXPECT_EQ(width, c.width) << c.text;
    }
}
