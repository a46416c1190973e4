/*
 * Checks the helpers that cut, trim, search, pad and change the case of strings, mostly at the
 * edges where an index or a count could run out of range. Positions count from 1 and a search
 * answers 0 when nothing is found. Counts outside the string are clamped instead of failing.
 * Several helpers come as a returning, an in-place and a UTF-16 variant. The returning ones hand
 * back the buffer of a moved-in string when its length need not change.
 */
#include "foundation/StringCuts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

TEST(StringCuts, CountsAtTheEdges)
{
    const std::string s = "abcdef";
    struct Case {
        std::int64_t n;
        const char* left;
        const char* from;
        const char* cut;
    };
    // For copyLeft and cutLeft n is a number of characters, for copyFrom the first position to
    // keep. With n = 6 that gives the whole text, nothing, and "f"; copyFrom takes anything below
    // 1 as 1.
    const Case cases[] = {
        {-1, "", "abcdef", "abcdef"}, {0, "", "abcdef", "abcdef"}, {1, "a", "abcdef", "bcdef"},
        {6, "abcdef", "f", ""},       {7, "abcdef", "", ""},       {11, "abcdef", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(copyLeft(s, c.n), c.left) << c.n;
        EXPECT_EQ(copyFrom(s, c.n), c.from) << c.n;
        EXPECT_EQ(cutLeft(s, c.n), c.cut) << c.n;
        std::string inPlace = s;
        cutLeftInPlace(inPlace, c.n);
        EXPECT_EQ(inPlace, c.cut) << c.n;
        // Copying bytes one to one into UTF-16 units is right only because the cases are ASCII.
        EXPECT_EQ(copyLeftW(u"abcdef", c.n), std::u16string(c.left, c.left + std::strlen(c.left))) << c.n;
        EXPECT_EQ(cutLeftW(u"abcdef", c.n), std::u16string(c.cut, c.cut + std::strlen(c.cut))) << c.n;
    }
    // Turning the position into an offset by subtracting 1 would overflow here, so the clamping
    // has to come first.
    EXPECT_EQ(copyFrom(s, std::numeric_limits<std::int64_t>::min()), "abcdef");
    EXPECT_EQ(cutLeft(s, std::numeric_limits<std::int64_t>::max()), "");
    EXPECT_EQ(leftStr4("abcdef"), "abcd");
    EXPECT_EQ(leftStr4("ab"), "ab");
    EXPECT_EQ(cutFirstChar("a"), "");
    EXPECT_EQ(cutFirstChar(""), "");
    EXPECT_EQ(cutFirstCharW(u"ab"), u"b");
}

TEST(StringCuts, UnchangedStringsKeepTheirBuffer)
{
    // Long enough to live on the heap, where a move passes the buffer on; a short string's
    // characters may sit inside the object, and its address would change.
    std::string big(1000, 'x');
    const char* data = big.data();
    std::string trimmed = trimStr(std::move(big));
    EXPECT_EQ(trimmed.data(), data);
    std::string upper = upperCaseQuick(std::move(trimmed));
    EXPECT_EQ(upper.data(), data);
    EXPECT_EQ(upper, std::string(1000, 'X'));
    std::string left = copyLeft(std::move(upper), 2000);
    EXPECT_EQ(left.data(), data);
}

// Every byte up to 32 is a blank, control characters included. The byte A0 is negative as a signed
// char, so the comparison must be unsigned to keep it.
TEST(StringCuts, TrimsBlanksBelow33)
{
    EXPECT_EQ(trimStr(" \t\x01 ab c\r\n"), "ab c");
    EXPECT_EQ(trimStr("   "), "");
    EXPECT_EQ(trimStr("\xA0x\xA0"), "\xA0x\xA0"); // a no-break space is not a blank
    std::string v = "\tx ";
    trimInPlace(v);
    EXPECT_EQ(v, "x");
    EXPECT_EQ(trimRightW(u" a \t"), u" a");
    EXPECT_FALSE(hasVisibleChar(" \t\r"));
    EXPECT_TRUE(hasVisibleChar(" !"));
    EXPECT_EQ(blankPlusTrimRight("ab  "), " ab");
    // The blank in front is added only when something is left after trimming.
    EXPECT_EQ(blankPlusTrimRight("  "), "");
    EXPECT_EQ(surroundWithBlanks(""), "  ");
    EXPECT_EQ(surroundWithBlanks("a"), " a ");
}

TEST(StringCuts, CaseMapping)
{
    // The characters next to the letter ranges ([ after Z, ` before a, { after z) catch a range
    // that is off by one.
    EXPECT_EQ(upperCaseQuick("abz[`{AZ09"), "ABZ[`{AZ09");
    EXPECT_EQ(lowerCaseQuick("ABZ@[az"), "abz@[az");
    // Text beyond ASCII goes through the full case mapping.
    EXPECT_EQ(upperCaseQuick("stra\xC3\x9F"
                             "e \xC3\xA4\xC3\xB6\xC3\xBC"),
              "STRASSE \xC3\x84\xC3\x96\xC3\x9C");
    EXPECT_EQ(lowerCaseQuick("\xC3\x84rger"), "\xC3\xA4rger");
    // Bytes that are not UTF-8 keep everything but the ASCII letters.
    EXPECT_EQ(upperCaseQuick("a\xE4z"), "A\xE4Z");
    // Unlike upperCaseQuick, the in-place variants change ASCII letters only and leave "ä" as it
    // is.
    std::string inPlace = "a\xC3\xA4z";
    upperCaseInPlace(inPlace);
    EXPECT_EQ(inPlace, "A\xC3\xA4Z");
    lowerCaseInPlace(inPlace);
    EXPECT_EQ(inPlace, "a\xC3\xA4z");
}

TEST(StringCuts, Searching)
{
    EXPECT_TRUE(isPrefixOf("ab", "abc"));
    // An empty prefix does not count as one, unlike with starts_with.
    EXPECT_FALSE(isPrefixOf("", "abc"));
    EXPECT_FALSE(isPrefixOf("abcd", "abc"));
    EXPECT_FALSE(isPrefixOf("AB", "abc"));

    EXPECT_EQ(lastPosChar('a', "abca", 99), 4);
    EXPECT_EQ(lastPosChar('a', "abca", 3), 1);
    EXPECT_EQ(lastPosChar('a', "abca", 0), 0);
    EXPECT_EQ(lastPosChar('x', "abca", 4), 0);
    EXPECT_EQ(lastPosCharW(u'\u00E4', u"\u00E4b\u00E4", 2), 1);

    EXPECT_EQ(lastPosStr("ab", "abcab", 5), 4);
    // The last argument limits the search: the match at 4 lies behind position 3, so the one at 1
    // is found.
    EXPECT_EQ(lastPosStr("ab", "abcab", 3), 1);
    EXPECT_EQ(lastPosStr("ab", "abcab", 0), 0);
    EXPECT_EQ(lastPosStr("", "abcab", 5), 0);
    EXPECT_EQ(lastPosStr("abcabc", "abcab", 5), 0);
}

TEST(StringCuts, PadNumbersForSort)
{
    // Runs of digits are filled with zeros to seven places: 12 becomes 0000012, while 3456789
    // already has seven.
    EXPECT_EQ(padNumbersForSort("K12a3456789"), "K0000012a3456789");
    EXPECT_EQ(padNumbersForSort("Room 5"), "Room 0000005");
    EXPECT_EQ(padNumbersForSort("1234567"), "1234567");
    EXPECT_EQ(padNumbersForSort(""), "");
    EXPECT_LT(padNumbersForSort("Room 5"), padNumbersForSort("Room 12"));
}

TEST(StringCuts, LengthsAndWiping)
{
    std::string s = "abc";
    EXPECT_FALSE(trySetLength(s, -1));
    EXPECT_EQ(s, "abc");
    // An impossible length is reported by the result, not by an exception, and the text stays.
    EXPECT_FALSE(trySetLength(s, std::numeric_limits<std::int64_t>::max()));
    EXPECT_EQ(s, "abc");
    EXPECT_TRUE(trySetLength(s, 2));
    EXPECT_EQ(s, "ab");
    EXPECT_TRUE(trySetLengthUtf8(s, 4));
    // Growing fills with zero bytes; the explicit 4 keeps the expected string from ending at the
    // first of them.
    EXPECT_EQ(s, std::string("ab\0\0", 4));

    std::string secret(64, 's');
    wipeString(secret);
    EXPECT_TRUE(secret.empty());
}

// A line longer than the most shown is cut in its middle at a character's edge; short lines and the line ends stay.
TEST(StringCuts, LongLinesAreCutInTheMiddleAtACharactersEdge)
{
    // The limit holds for each line by itself: 4 and 9 characters pass, though the text has 15
    // with its line end.
    EXPECT_EQ(withLongLinesCut("kurz\r\nauch kurz", 10), "kurz\r\nauch kurz");
    EXPECT_EQ(withLongLinesCut("abcdefghijklmnopqrst\rxy", 10), "abcde \u2026 pqrst\rxy");
    // "ü" is two bytes: the cut never splits it.
    const std::string cut = withLongLinesCut("üüüüüüüüüü", 9);
    // The limit counts bytes: 9 leaves 4 for each side, which is two "ü".
    EXPECT_EQ(cut, "üü \u2026 üü");
}
