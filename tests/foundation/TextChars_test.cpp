/*
 * Checks the character helpers that know ASCII only, and the two readers of a single UTF-8
 * sequence. Case folding, trimming and digit values leave bytes above 0x7F alone, so UTF-8 text
 * passes through them whole. The sequence readers run over one shared table: utf8ShapeAt looks at
 * lead and continuation bytes only, wellFormedUtf8At also refuses values that UTF-8 does not
 * allow.
 */
#include "foundation/TextChars.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(TextChars, HexAndDecimalDigits)
{
    EXPECT_EQ(hexDigitValue('0'), 0);
    EXPECT_EQ(hexDigitValue('9'), 9);
    EXPECT_EQ(hexDigitValue('a'), 10);
    EXPECT_EQ(hexDigitValue('F'), 15);
    EXPECT_EQ(hexDigitValue('g'), -1);
    EXPECT_EQ(hexDigitValue('\xC6'), -1); // a negative char is no digit
    EXPECT_EQ(hexDigitValue(u'B'), 11);
    EXPECT_EQ(hexDigitValue(static_cast<char16_t>(0xFF10)), -1); // full-width digit zero
    EXPECT_EQ(digitValue('7', 10), 7);
    // The base limits the digits: 'a' has the value 10, which is too large for base 10 but fits
    // base 16.
    EXPECT_EQ(digitValue('a', 10), -1);
    EXPECT_EQ(digitValue('a', 16), 10);
}

TEST(TextChars, AsciiCaseFoldingLeavesOtherBytes)
{
    // '[' and '_' lie between 'Z' and 'a' in ASCII, so they show whether the letter range is cut
    // exactly. Folding C3 A4 as a letter would give C3 84.
    EXPECT_EQ(asciiUpperCopy("abz\xC3\xA4[_"), "ABZ\xC3\xA4[_");
    EXPECT_EQ(asciiLowerCopy("AZ\xC3\x84"), "az\xC3\x84");
    EXPECT_TRUE(equalsIgnoringAsciiCase("Clavora", "cLAVORA"));
    EXPECT_FALSE(equalsIgnoringAsciiCase("\xC3\xA4", "\xC3\x84")); // no folding beyond ASCII
    EXPECT_FALSE(equalsIgnoringAsciiCase("abc", "abcd"));
    EXPECT_TRUE(equalsIgnoringAsciiCase(u"Name", u"NAME"));
    EXPECT_TRUE(startsWithIgnoringAsciiCase("HTTPS://x", "https://"));
    EXPECT_FALSE(startsWithIgnoringAsciiCase("http", "https://"));
    EXPECT_TRUE(endsWithIgnoringAsciiCase("Plan.PDF", ".pdf"));
    // A text shorter than the suffix is no match.
    EXPECT_FALSE(endsWithIgnoringAsciiCase("pdf", ".pdf"));
}

TEST(TextChars, CompareFoldsToUpperCase)
{
    EXPECT_EQ(compareIgnoringAsciiCase("abc", "ABC"), 0);
    EXPECT_EQ(compareIgnoringAsciiCase("abc", "ABD"), -1);
    // When one text is the start of the other, the shorter sorts first, even if only a blank
    // follows.
    EXPECT_EQ(compareIgnoringAsciiCase("ab", "AB "), -1);
    // Folded to upper case, '_' (0x5F) sorts after every letter; folded to lower case it would sort before.
    EXPECT_EQ(compareIgnoringAsciiCase("_", "a"), 1);
    // As a signed char 0xE4 would be negative and sort before 'A' (0x41).
    EXPECT_EQ(compareIgnoringAsciiCase("\xE4", "a"), 1); // bytes compare unsigned
}

TEST(TextChars, TrimBlanksCutsSpacesAndControls)
{
    EXPECT_EQ(trimBlanks(std::string_view(" \t\r\n a b \x01 ")), "a b");
    EXPECT_EQ(trimBlanks(std::string_view(" \t ")), "");
    EXPECT_EQ(trimBlanks(std::string_view("\xC2\xA0x\xC2\xA0")), "\xC2\xA0x\xC2\xA0"); // bytes above 0x7F stay
    EXPECT_EQ(trimBlanks(std::u16string_view(u"\u0009 x\u00A0 ")), u"x\u00A0");
    EXPECT_TRUE(isBlankChar(' '));
    EXPECT_FALSE(isBlankChar('\x7F'));
}

// A length of 0 means that the reader finds no sequence; codePoint is then not compared for that
// reader.
struct Utf8Case {
    const char* name;
    std::string_view bytes;
    std::size_t shapeLength, wellFormedLength;
    char32_t codePoint;
};

class Utf8Step : public ::testing::TestWithParam<Utf8Case>
{
};

TEST_P(Utf8Step, ReadsOneSequence)
{
    const Utf8Case& c = GetParam();
    const Utf8Sequence shape = utf8ShapeAt(c.bytes, 0);
    EXPECT_EQ(shape.length, c.shapeLength);
    if (c.shapeLength > 0) {
        EXPECT_EQ(shape.codePoint, c.codePoint);
    }
    const Utf8Sequence strict = wellFormedUtf8At(c.bytes, 0);
    EXPECT_EQ(strict.length, c.wellFormedLength);
    if (c.wellFormedLength > 0) {
        EXPECT_EQ(strict.codePoint, c.codePoint);
    }
    // Each row holds at most one sequence, so the whole text has the shape exactly when that
    // sequence covers all its bytes.
    EXPECT_EQ(hasUtf8Shape(c.bytes), c.shapeLength == c.bytes.size());
}

// Three rows have the shape but are not well formed. ED A0 80 gives 0xD000 + 0x800 = 0xD800, a
// surrogate, and F4 90 80 80 gives 0x100000 + 0x10000 = 0x110000, one past the last code point.
// The row names become part of the test names, so they must be unique and hold no blanks.
INSTANTIATE_TEST_SUITE_P(TextChars, Utf8Step,
                         ::testing::ValuesIn(std::vector<Utf8Case>{
                             {"Ascii", "A", 1, 1, U'A'},
                             {"TwoBytes", "\xC3\xA4", 2, 2, U'\u00E4'},
                             {"ThreeBytes", "\xE2\x82\xAC", 3, 3, U'\u20AC'},
                             {"FourBytes", "\xF0\x9F\x98\x80", 4, 4, U'\U0001F600'},
                             {"Overlong", "\xC0\x80", 2, 0, 0},
                             {"Surrogate", "\xED\xA0\x80", 3, 0, 0xD800},
                             {"PastUnicode", "\xF4\x90\x80\x80", 4, 0, 0x110000},
                             {"CutOff", "\xE2\x82", 0, 0, 0},
                             {"LoneContinuation", "\x80", 0, 0, 0},
                             {"BadContinuation", "\xC3(", 0, 0, 0},
                             {"BadLead", "\xF8\x80\x80\x80\x80", 0, 0, 0},
                         }),
                         [](const ::testing::TestParamInfo<Utf8Case>& info) { return std::string(info.param.name); });
