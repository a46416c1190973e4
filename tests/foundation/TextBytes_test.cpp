/*
 * Checks conversions between bytes, UTF-16 units and UTF-8, with the bytes written as hex escapes
 * so that the encoding of the source has no part in the result. Refused input leaves an empty
 * result, not a partial one. One test changes the global gAnsiCodePage and puts it back, as tests
 * run in the same process share it.
 */
#include "foundation/TextBytes.h"

#include "platform/CodePage.h"

#include <gtest/gtest.h>

TEST(TextBytes, Utf8Validity)
{
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {"\xC3\xA4", true},
        {"\xE2\x82\xAC", true},
        {"\xF0\x9F\x98\x80", true},
        {"\x80", false},     // a lone continuation byte
        {"ab\xE2", false},   // a 3-byte lead at the last position
        {"\xE2\x82", false}, // cut short
        {"\xC3\x41", false}, // no continuation byte
        {"\xF8\x80\x80\x80\x80", false},
        {"\xC0\x80", true},     // overlong forms are not tested
        {"\xED\xA0\x80", true}, // nor surrogates
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
    EXPECT_TRUE(isValidUtf8(nullptr, 0));
}

TEST(TextBytes, ByteAndUnitConversions)
{
    EXPECT_EQ(byteCharsToUnicode("a\xE4\xFF"), std::u16string(u"a\u00E4\u00FF"));
    const char16_t ascii[] = u"Key";
    EXPECT_EQ(asciiFromWide(ascii, 3), "Key");
    const char16_t wide[] = u"K\u00E4y";
    // One unit beyond ASCII empties the whole result; the K and y around it are not kept.
    EXPECT_EQ(asciiFromWide(wide, 3), "");
    EXPECT_EQ(asciiFromWide(nullptr, 3), "");
    EXPECT_EQ(asciiFromWide(ascii, 0), "");
    EXPECT_TRUE(isAsciiStr("abc\x7F"));
    EXPECT_FALSE(isAsciiStr("ab\x80"));

    std::u16string units = u"x";
    // The length is given because the text holds a NUL. The low byte comes first, so AC 20 is
    // U+20AC.
    EXPECT_TRUE(utf16BytesToUnicode(std::string("A\0\xAC\x20", 4), units));
    EXPECT_EQ(units, u"A\u20AC");
    EXPECT_FALSE(utf16BytesToUnicode("abc", units));
    EXPECT_TRUE(units.empty());
    // A single byte is accepted and gives no units, while the three bytes above are refused.
    EXPECT_TRUE(utf16BytesToUnicode("a", units));
    EXPECT_TRUE(units.empty());

    // 3D D8 00 DE are the units D83D DE00, joined to U+1F600; the lone D800 becomes U+FFFD, the
    // bytes EF BF BD.
    std::string bytes("A\0\xAC\x20\x3D\xD8\x00\xDE\x00\xD8", 10); // A, euro, a surrogate pair, a lone surrogate
    EXPECT_TRUE(utf16BytesToUtf8InPlace(bytes));
    EXPECT_EQ(bytes, "A\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBD");
    std::string odd("A\0B", 3);
    EXPECT_FALSE(utf16BytesToUtf8InPlace(odd));
    EXPECT_EQ(odd, "");
}

TEST(TextBytes, ToUtf8ByCodePage)
{
    EXPECT_EQ(toUtf8Str("\xE4\x80", 1252), "\xC3\xA4\xE2\x82\xAC");
    EXPECT_EQ(toUtf8Str("\xE4\x80", 0), "\xC3\xA4\xE2\x82\xAC"); // the ANSI code page, 1252 by default
    // Byte 0x80 tells the two pages apart: the euro sign in 1252, the control U+0080 in 28591.
    EXPECT_EQ(toUtf8Str("\xE4\x80", 28591), "\xC3\xA4\xC2\x80");
    EXPECT_EQ(toUtf8Str("\xE4\x80", kCodePageRawBytes), "\xE4\x80");
    EXPECT_EQ(toUtf8Str("\xC3\xA4", kCodePageUtf8), "\xC3\xA4");
    const std::uint16_t ansi = gAnsiCodePage;
    gAnsiCodePage = kCodePageUtf8;
    // The bytes are no valid UTF-8, yet they come back unchanged: a UTF-8 source page means no
    // conversion.
    EXPECT_EQ(toUtf8Str("\xE4\x80", 0), "\xE4\x80");
    gAnsiCodePage = ansi;
}

TEST(TextBytes, EntityTexts)
{
    EXPECT_EQ(EntityTexts[4], u"&quot;");
    EXPECT_EQ(EntityTexts[7], u"&#13;");
}
