/*
 * Runs the same awkward texts through the escape forms and compares the bytes that come out. The
 * forms differ in which quotes they escape and in whether control characters are kept, dropped or
 * written as numeric references. A second test covers the UTF-16 overload and appending to a
 * string that already has content.
 */
#include "foundation/MarkupEscape.h"

#include <gtest/gtest.h>

#include <vector>

// Each writer's files must keep their bytes: one row per form and kind of character.
TEST(MarkupEscape, FormsKeepTheirBytes)
{
    struct Case {
        const char* form;
        TMarkupEscape escape;
        std::string text;
        std::string expected;
    };
    // The explicit length 9 keeps the NUL, which would otherwise end the string after the a. The
    // literals are split because \x01 directly followed by f would read as one longer escape.
    const std::string controls = std::string("a\0b\tc\nd\re", 9) + "\x01"
                                                                   "f\x7F"
                                                                   "g";
    // A two-byte and a three-byte sequence; some rows add 0xFF, never valid in UTF-8, to show that
    // bytes pass through unchecked.
    const std::string utf8 = "\xC3\xA4\xE2\x82\xAC";
    const std::vector<Case> cases = {
        {"xml", kEscapeXml, "a<b>&'\"c", "a&lt;b&gt;&amp;&apos;&quot;c"},
        {"xml", kEscapeXml, controls, controls},
        {"xml", kEscapeXml, utf8 + "\xFF", utf8 + "\xFF"},
        {"no apostrophe", kEscapeNoApostrophe, "a<b>&'\"c", "a&lt;b&gt;&amp;'&quot;c"},
        {"no apostrophe", kEscapeNoApostrophe, controls, controls},
        {"word", kEscapeWordText, "a<b>&'\"c", "a&lt;b&gt;&amp;'\"c"},
        {"word", kEscapeWordText, controls,
         "ab\tcdef\x7F"
         "g"},
        {"word", kEscapeWordText, utf8 + "\xFF", utf8 + "\xFF"},
        {"cell", kEscapeTableCell, "a<b>&'\"c", "a&lt;b&gt;&amp;&apos;&quot;c"},
        {"cell", kEscapeTableCell, controls,
         "a&#0;b\tc&#10;d&#13;e\x01"
         "f\x7F"
         "g"},
        {"any", kEscapeXml, "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(markupEscaped(c.text, c.escape), c.expected) << c.form;
}

TEST(MarkupEscape, Utf16TextAndAppending)
{
    EXPECT_EQ(markupEscaped(u"a<b>&'\"\u00E4"), u"a&lt;b&gt;&amp;&apos;&quot;\u00E4");
    EXPECT_EQ(markupEscaped(u""), u"");
    EXPECT_EQ(markupEscaped(std::u16string(u"x\ny\0", 4), kEscapeTableCell), u"x&#10;y&#0;");
    EXPECT_EQ(markupEscaped(u"'\"\u0001\t", kEscapeWordText), u"'\"\t");
    // Appending keeps what is there; the spreadsheet writers escape one character at a time.
    std::string out = "<t>";
    for (char c : std::string("R&D's \"x\""))
        appendMarkupEscaped(out, std::string_view(&c, 1), kEscapeNoApostrophe);
    EXPECT_EQ(out, "<t>R&amp;D's &quot;x&quot;");
}
