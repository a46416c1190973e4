/*
 * Checks two append buffers, one for bytes with an optional code page and one for UTF-16 text.
 * When an append does not fit, both grow by the request plus a step, so many small appends seldom
 * reallocate. Taking the text out trims the buffer to its content but keeps that content for
 * further appends. The tests pin exact buffer lengths, so a change to the growth rule shows up
 * here.
 */
#include "foundation/CacheUnit.h"
#include "foundation/LongUnicodeString.h"

#include <gtest/gtest.h>
#include <string>

TEST(GrowingMem, SmallAppendsGrowOncePerStep)
{
    TGrowingMem byChar(1000);
    TGrowingMem byBytes(1000);
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(byChar.appendChar('a'));
        ASSERT_TRUE(byBytes.appendBytes("b", 1));
    }
    // The first appendChar grows by 4 + 1000 bytes, appendBytes by 1 + 1000; the nine further
    // appends fit. Ten used bytes of 1004 leave 994 free.
    EXPECT_EQ(byChar.bufferLength(), 1004);
    EXPECT_EQ(byBytes.bufferLength(), 1001);
    EXPECT_EQ(byChar.content(), std::string(10, 'a'));
    EXPECT_EQ(byChar.free(), 994);

    TGrowingMem defaulted(0);
    // A step of 0 is replaced by the default.
    EXPECT_EQ(defaulted.growStep(), 1000);
    EXPECT_EQ(defaulted.codePage(), kCodePageNone);
}

TEST(GrowingMem, AppendRefusesBadArgumentsAndGroupsParts)
{
    TGrowingMem mem(10);
    EXPECT_FALSE(mem.appendBytes(nullptr, 3));
    EXPECT_FALSE(mem.appendBytes("x", -1));
    // A null pointer is accepted when the length is 0, and nothing is allocated for it.
    EXPECT_TRUE(mem.appendBytes(nullptr, 0));
    EXPECT_EQ(mem.bufferLength(), 0);

    EXPECT_TRUE(mem.append3("ab", "cd", "e"));
    EXPECT_EQ(mem.bufferLength(), 15); // one growth for the total plus the step
    EXPECT_TRUE(mem.append2("fg", "h"));
    EXPECT_TRUE(mem.appendStr("\xE4"));
    EXPECT_EQ(mem.content(), "abcdefgh\xE4");
    // Growing by zero or less succeeds and leaves the length alone.
    EXPECT_TRUE(mem.grow(0));
    EXPECT_TRUE(mem.grow(-5));
    EXPECT_EQ(mem.bufferLength(), 15);
}

TEST(GrowingMem, TakeStringKeepsTheContentForFurtherAppends)
{
    TGrowingMem mem(100);
    EXPECT_EQ(mem.takeString(), "");
    mem.appendStr("first");
    EXPECT_EQ(mem.takeString(), "first");
    // The spare 100 bytes are given up, so the next append has to grow the buffer again, behind
    // the five bytes kept.
    EXPECT_EQ(mem.bufferLength(), 5);
    EXPECT_EQ(mem.free(), 0);
    EXPECT_EQ(mem.used(), 5);
    mem.appendStr(" second");
    EXPECT_EQ(mem.takeString(), "first second");
}

TEST(GrowingMem, ResetKeepsTheAllocationAndSetTextReusesIt)
{
    TGrowingMem mem(100);
    mem.appendStr("line one");
    mem.reset();
    EXPECT_EQ(mem.used(), 0);
    // Eight bytes of text plus the step of 100 make 108, all of which are free after the reset.
    EXPECT_EQ(mem.free(), 108);

    mem.setText("short");
    EXPECT_EQ(mem.bufferLength(), 108);
    EXPECT_EQ(mem.content(), "short");
    mem.setText(std::string(200, 'x'));
    // 200 bytes don't fit into 108, so the new length is 200 + 100.
    EXPECT_EQ(mem.bufferLength(), 300);
    EXPECT_EQ(mem.used(), 200);
    mem.appendChar('y'); // appends behind the new content, not behind stale bytes
    EXPECT_EQ(mem.content(), std::string(200, 'x') + "y");

    mem.setText("");
    EXPECT_EQ(mem.used(), 0);
    // An empty text empties the content but keeps the memory; releaseBuffer is what gives it back.
    EXPECT_EQ(mem.bufferLength(), 300);
    mem.releaseBuffer();
    EXPECT_EQ(mem.bufferLength(), 0);
    // Without a buffer, data still returns an empty string and not null.
    EXPECT_STREQ(mem.data(), "");
}

TEST(GrowingMem, ReserveAndByteAt)
{
    TGrowingMem mem(10);
    ASSERT_TRUE(mem.reserve(4));
    // reserve allocates exactly what is asked, without the step, and a smaller request never
    // shrinks it.
    EXPECT_EQ(mem.bufferLength(), 4);
    ASSERT_TRUE(mem.reserve(2));
    EXPECT_EQ(mem.bufferLength(), 4);
    mem.appendStr("wxyz");
    EXPECT_EQ(mem.bufferLength(), 4); // fitted exactly: no growth
    // Positions count from 1: with four bytes used, 1 to 4 are valid, while 0 and 5 give null.
    EXPECT_EQ(mem.byteAt(0), nullptr);
    EXPECT_EQ(mem.byteAt(5), nullptr);
    ASSERT_NE(mem.byteAt(4), nullptr);
    EXPECT_EQ(*mem.byteAt(4), 'z');
    EXPECT_EQ(*mem.byteAt(1), 'w');
}

// One conversion: text in textCodePage is appended to a buffer in bufferCodePage. The name becomes
// part of the test's name, so it must be unique and made of letters, digits or underscores.
struct ConvCase {
    const char* name;
    std::uint16_t bufferCodePage;
    std::string text;
    std::uint16_t textCodePage;
    std::string expected;
};

class GrowingStringConv : public testing::TestWithParam<ConvCase>
{
};

TEST_P(GrowingStringConv, AppendConv)
{
    const ConvCase& c = GetParam();
    TGrowingString s(1000, c.bufferCodePage);
    ASSERT_TRUE(s.appendConv(c.text, c.textCodePage));
    EXPECT_EQ(s.content(), c.expected);
}

// A character the target lacks becomes one "?", however many bytes it had, and so does a broken
// sequence. With no code page on either side, or an unknown one, the bytes pass unchanged. Byte
// 0x81 has no character in 1252 and maps to U+0081, hence C2 81. Byte 0x80 is the euro sign in
// 1252 but a control character in Latin-1, so it turns into "?".
INSTANTIATE_TEST_SUITE_P(
    CodePages, GrowingStringConv,
    testing::Values(ConvCase{"Utf8To1252", 1252,
                             "Gr\xC3\xB6\xC3\x9F"
                             "e \xE2\x82\xAC",
                             kCodePageUtf8,
                             "Gr\xF6\xDF"
                             "e \x80"},
                    ConvCase{"Utf8IntoUtf8", kCodePageUtf8, "\xC3\xB6", kCodePageUtf8, "\xC3\xB6"},
                    ConvCase{"Utf8NoCodePage", kCodePageNone, "\xC3\xB6", kCodePageUtf8, "\xC3\xB6"},
                    ConvCase{"RawBytesStayRaw", 1252, "\xC3\xB6", kCodePageNone, "\xC3\xB6"},
                    ConvCase{"AnsiToUtf8", kCodePageUtf8, "\xF6\x80\x81", 1252, "\xC3\xB6\xE2\x82\xAC\xC2\x81"},
                    ConvCase{"DefaultAnsiToUtf8", kCodePageUtf8, "\x9C", 0, "\xC5\x93"},
                    ConvCase{"Latin1To1252", 1252, "\xA4\x80", 28591, "\xA4?"},
                    ConvCase{"MissingIn1252", 1252, "\xE4\xB8\xAD!", kCodePageUtf8, "?!"},
                    ConvCase{"BrokenUtf8", 1252, "a\xC3", kCodePageUtf8, "a?"},
                    ConvCase{"UnknownSourceKeepsBytes", 1252, "\xC3\xB6", 42, "\xC3\xB6"},
                    ConvCase{"UnknownTargetKeepsBytes", 42, "\xC3\xB6", kCodePageUtf8, "\xC3\xB6"},
                    ConvCase{"Empty", 1252, "", kCodePageUtf8, ""}),
    [](const testing::TestParamInfo<ConvCase>& info) { return info.param.name; });

TEST(GrowingString, ConstructorAndUnicodeAppend)
{
    TGrowingString ansi(0, 0);
    EXPECT_EQ(ansi.codePage(), 1252); // the system's default code page
    EXPECT_EQ(ansi.growStep(), 1000);
    ansi.appendUnicode(u"\u00E9\U0001F600");
    // The emoji is two UTF-16 units but gives a single "?".
    EXPECT_EQ(ansi.content(), "\xE9?");

    TGrowingString raw(10, kCodePageNone);
    raw.appendUnicode(u"\u00E9\U0001F600");
    // Without a code page, Unicode text is stored as UTF-8.
    EXPECT_EQ(raw.content(), "\xC3\xA9\xF0\x9F\x98\x80");

    TGrowingString sub(10, 1252);
    // Start and length count bytes, starting from 1: bytes 3 to 5 are "c" and the two bytes of the
    // umlaut. A start behind the end adds nothing, and a length of 99 is cut to what is there.
    sub.appendSubstr("abc\xC3\xA4xyz", 3, 3);
    sub.appendSubstr("abc", 9, 1);
    sub.appendSubstr("abc", 2, 99);
    EXPECT_EQ(sub.content(), "c\xE4"
                             "bc");
}

TEST(LongUnicodeString, AppendGrowsByRequestPlusStep)
{
    TLongUnicodeString s;
    s.append(u"");
    EXPECT_EQ(s.capacity(), 0);
    s.append(u"ab");
    // Two units requested plus a step of 30000; the third unit then fits without growth.
    EXPECT_EQ(s.capacity(), 30002);
    s.append(u"c");
    EXPECT_EQ(s.capacity(), 30002);
    EXPECT_EQ(s.getText(), u"abc");
    // getText trims the buffer to the three units in use.
    EXPECT_EQ(s.capacity(), 3);
    s.append(u"d"); // after getText the buffer grows again behind the content
    EXPECT_EQ(s.getText(), u"abcd");
    s.clear();
    EXPECT_EQ(s.used(), 0);
    EXPECT_EQ(s.capacity(), 0);
}

TEST(LongUnicodeString, AppendBytesTakesWholeUnitsOnly)
{
    TLongUnicodeString s;
    // Little-endian pairs: 48 00 is "H" and AC 20 is U+20AC. The fifth byte has no partner and is
    // dropped.
    const unsigned char bytes[] = {'H', 0, 0xAC, 0x20, 'x'};
    s.appendBytes(bytes, 5);
    EXPECT_EQ(s.used(), 2);
    s.appendBytes(bytes, 1);
    s.appendBytes(nullptr, 4);
    EXPECT_EQ(s.getText(), u"H\u20AC");
}

TEST(LongUnicodeString, DropLast)
{
    TLongUnicodeString s;
    s.append(u"line\r");
    s.dropLast(1);
    // Zero and negative counts change nothing.
    s.dropLast(0);
    s.dropLast(-3);
    EXPECT_EQ(s.getText(), u"line");
    // Dropping more than the four units present empties the text and does not go below zero.
    s.dropLast(10);
    EXPECT_EQ(s.used(), 0);
    EXPECT_EQ(s.getText(), u"");
}
