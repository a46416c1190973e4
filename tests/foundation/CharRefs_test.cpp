/*
 * Checks the way from text to numeric character references such as "&#228;" and back, with a table
 * of cases for each direction. Encoding writes one reference per UTF-16 unit and can put a marker
 * character in front. Decoding takes that marker, or a reference it could resolve, as the sign
 * that the text was encoded. The last tests cover the wide variant, which fills its output in
 * either case, and the helpers that fall back to a plain conversion.
 */
#include "foundation/CharRefs.h"

#include "foundation/Utf16.h"

#include <gtest/gtest.h>

namespace
{

// The settings the program's writers use.
constexpr std::string_view kDatabaseExtra = "&";
// Characters listed here stay as they are, so a log line keeps its tabs, line ends and a marker
// already in the text.
const std::string kLogExcept = std::string("\t\r\n") + kCharRefMarker;

} // namespace

// The marker needs more than its flag: "Meier 12" comes back unmarked and with result false,
// because nothing in it had to be encoded.
TEST(EncodeNumCharRefs, Cases)
{
    struct Case {
        const char* what;
        std::u16string text;
        std::string_view extra;
        std::string except;
        bool marker;
        std::string expected;
        bool encoded;
    } cases[] = {
        {"database value", u"A&\u00e4", kDatabaseExtra, "", true,
         "\x1E"
         "A&#38;&#228;",
         true},
        {"plain ASCII: no marker", u"Meier 12", kDatabaseExtra, "", true, "Meier 12", false},
        {"empty", u"", kDatabaseExtra, "", true, "", false},
        {"one reference per UTF-16 unit", u"\U0001F600", "", "", false, "&#55357;&#56832;", true},
        {"DEL stays, controls go", std::u16string(u"\x7f\x01", 2), "", "", false, "\x7f&#1;", true},
        {"log line keeps TAB CR LF and marker", u"a\tb\r\n\x1E\u010d", "", kLogExcept, false, "a\tb\r\n\x1E&#269;",
         true},
        {"ampersand without extra set stays", u"a&b", "", "", true, "a&b", false},
        {"highest unit", u"\uffff", "", "", false, "&#65535;", true},
    };
    for (const auto& c : cases) {
        // The old content must be gone afterwards, also where the expected output is empty.
        std::string out = "garbage";
        EXPECT_EQ(encodeNumCharRefs(c.text, c.extra, c.except, out, c.marker), c.encoded) << c.what;
        EXPECT_EQ(out, c.expected) << c.what;
    }
}

TEST(EncodeNumCharRefs, Utf8InputAndLockFileForm)
{
    std::string out;
    // UTF-8 is decoded before encoding, so the two bytes of ü give the single reference 252.
    EXPECT_TRUE(encodeNumCharRefs(std::string_view("Müller & Söhne"), "&", "", out, true));
    EXPECT_EQ(out, "\x1EM&#252;ller &#38; S&#246;hne");
    EXPECT_EQ(asciiWithCharRefs(std::string_view("R&D Ä")), "R&#38;D &#196;");
    EXPECT_EQ(asciiWithCharRefs(u"plain"), "plain");
}

// The result is true if there was a marker or at least one reference was resolved. Marked text
// with the unfinished "&#38" therefore gives true although it stays as it is, while "&#70000;"
// alone gives false, since 70000 does not fit into 16 bits.
TEST(DecodeNumCharRefs, Cases)
{
    struct Case {
        const char* what;
        std::string text;
        std::u16string expected;
        bool result;
    } cases[] = {
        {"marked text with decimal and hex",
         "\x1E"
         "a&#10;b&#x41;",
         u"a\nbA", true},
        {"upper-case X", "&#X41;", u"A", true},
        {"no semicolon: stays",
         "\x1E"
         "a &#38 b",
         u"a &#38 b", true},
        {"above 65535: stays literal", "&#70000;", u"&#70000;", false},
        {"not a number: stays", "&#12a;&#;&#x;", u"&#12a;&#;&#x;", false},
        {"surrogate pair from two references", "&#55357;&#56832;", u"\U0001F600", true},
        {"marker alone", "\x1E", u"", true},
        {"ampersand without hash", "Q&A", u"Q&A", false},
        {"UTF-8 program text around references",
         "\x1E"
         "Stra\xC3\x9F"
         "e&#38;",
         u"Stra\u00dfe&", true},
        {"byte that is not UTF-8: ANSI", "\xC4&#33;", u"\u00c4!", true},
        {"reference to zero", "&#0;", std::u16string(1, u'\0'), true},
    };
    for (const auto& c : cases) {
        std::u16string out;
        EXPECT_EQ(decodeNumCharRefs(c.text, out), c.result) << c.what;
        EXPECT_EQ(out, c.expected) << c.what;
    }
}

TEST(DecodeNumCharRefs, NothingToDecodeGivesEmptyOutput)
{
    // Without marker and ampersand the output is emptied, not filled with the input, so a caller
    // has to go on with its own text. "Q&A" above also gives false, but does fill the output.
    std::u16string out = u"garbage";
    EXPECT_FALSE(decodeNumCharRefs("plain text", out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(decodeNumCharRefs("", out));
    EXPECT_TRUE(out.empty());
}

TEST(DecodeNumCharRefs, RoundTripOfEncoding)
{
    const std::u16string texts[] = {u"A&B", u"\u00e4\u00f6\u00fc\u00df\u20ac", u"x\U0001F600y\r\n", u"&#38;"};
    for (const auto& text : texts) {
        std::string encoded;
        // The ampersand must be in the extra set: "&#38;" is then stored as "&#38;#38;" and
        // decodes to itself, where otherwise it would come back as "&".
        encodeNumCharRefs(text, "&", "", encoded, true);
        std::u16string back;
        EXPECT_TRUE(decodeNumCharRefs(encoded, back));
        EXPECT_EQ(back, text);
    }
}

TEST(DecodeNumCharRefsW, AlwaysScans)
{
    std::u16string out;
    EXPECT_FALSE(decodeNumCharRefsW(u"plain \u00e4", out));
    EXPECT_EQ(out, u"plain \u00e4");
    EXPECT_TRUE(decodeNumCharRefsW(u"\x1E"
                                   u"a&#x263A;&#70000;",
                                   out));
    EXPECT_EQ(out, u"a\u263a&#70000;");
}

TEST(DecodeOrConvert, DecodesOrTakesTheTextAsItIs)
{
    EXPECT_EQ(decodeOrConvert("\x1E"
                              "&#228;"),
              u"\u00e4");
    EXPECT_EQ(decodeOrConvert("Gr\xC3\xBC\xC3\x9F"
                              "e"),
              u"Gr\u00fc\u00dfe");
    EXPECT_EQ(decodeOrConvert("\xC4"), u"\u00c4"); // not UTF-8: the ANSI code page
    EXPECT_EQ(decodeOrConvertUtf8("\x1E"
                                  "a&#38;b"),
              "a&b");
}
