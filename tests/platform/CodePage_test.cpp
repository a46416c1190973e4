/*
 * Checks conversion between UTF-8 and numbered code pages in both directions, including what is
 * replaced, what is refused and what page 0 means. Page 0 is looked up in the global
 * gAnsiCodePage, so a test that changes it has to put it back. Pages such as 1250 and 932 depend
 * on the converter of the system and are tested only where it offers them.
 */
#include "platform/CodePage.h"

#include <gtest/gtest.h>

TEST(CodePage, Windows1252BothWays)
{
    EXPECT_EQ(gAnsiCodePage, 1252);
    // Byte 0x81 has no character in this page and passes through as U+0081, which is C2 81 in
    // UTF-8.
    EXPECT_EQ(codePageToUtf8("\xC4\x80\x9F\x81 a", 1252), "Ä€Ÿ\xC2\x81 a");
    EXPECT_EQ(utf8ToCodePage("Ä€Ÿ\xC2\x81 a", 1252), "\xC4\x80\x9F\x81 a");
    // Characters the page lacks and bytes that are not UTF-8 become '?'.
    EXPECT_EQ(utf8ToCodePage("č😀\xFF", 1252), "???");

    // Every byte survives a round trip.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(utf8ToCodePage(codePageToUtf8(all, 1252), 1252), all);
    EXPECT_EQ(utf8ToCodePage(codePageToUtf8(all, kCodePageLatin1), kCodePageLatin1), all);
}

TEST(CodePage, ZeroMeansTheAnsiSetting)
{
    const std::uint16_t saved = gAnsiCodePage;
    EXPECT_EQ(codePageToUtf8("\xE4", 0), "ä");
    gAnsiCodePage = kCodePageUtf8;
    EXPECT_EQ(codePageToUtf8("\xC3\xA4", 0), "ä");
    EXPECT_EQ(utf8ToCodePage("ä", 0), "\xC3\xA4");
    gAnsiCodePage = saved;
}

TEST(CodePage, OtherPagesThroughTheSystemConverter)
{
    if (!isCodePageSupported(1250))
        GTEST_SKIP() << "no converter for windows-1250";
    EXPECT_EQ(codePageToUtf8("\x8A\xE8", 1250), "Šč");
    EXPECT_EQ(utf8ToCodePage("Šč€", 1250), "\x8A\xE8\x80");
    EXPECT_EQ(codePageToUtf8("\xA4", 28605), "€"); // ISO-8859-15
}

TEST(CodePage, UnsupportedPageFails)
{
    // The output starts filled so that the check below can tell a cleared string from an untouched
    // one.
    std::string out = "x";
    EXPECT_FALSE(isCodePageSupported(1));
    EXPECT_FALSE(codePageToUtf8("abc", 1, out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(utf8ToCodePage("abc", 1, out));
}

TEST(CodePage, FitsTellsWhetherAConversionKeepsEveryCharacter)
{
    struct Case {
        const char* text;
        std::uint16_t codePage;
        bool fits;
    } cases[] = {
        {"plain ASCII", 1252, true},
        {"Ä€Ÿ", 1252, true},
        {"č", 1252, false},
        {"😀", 1252, false},
        {"\xFF", 1252, false}, // not UTF-8: it would become '?'
        {"Ä", kCodePageLatin1, true},
        {"€", kCodePageLatin1, false},
        {"č😀", kCodePageUtf8, true},
        {"abc", 1, false},
        {"", 1252, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fitsCodePage(c.text, c.codePage), c.fits) << c.text << " in " << c.codePage;
    if (isCodePageSupported(1250)) {
        EXPECT_TRUE(fitsCodePage("Šč", 1250));
        // The page has Ä and € but not ø, and one missing character is enough to refuse the text.
        EXPECT_FALSE(fitsCodePage("Ä€ø", 1250));
    }
    if (isCodePageSupported(932)) {
        EXPECT_TRUE(fitsCodePage("日本", 932));
        EXPECT_FALSE(fitsCodePage("č", 932));
    }
}
