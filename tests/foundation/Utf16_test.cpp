// UTF-16 to UTF-8: every kind of unit, surrogate pairs and lone surrogates, the same whether the text is made
// anew or appended to one that exists.
#include "foundation/Utf16.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// The units may hold lone surrogates, which is why they are kept as a plain u16string; utf8 is the
// exact result expected.
struct Utf16Case {
    const char* name;
    std::u16string units;
    std::string utf8;
};

class Utf16ToUtf8 : public ::testing::TestWithParam<Utf16Case>
{
};

TEST_P(Utf16ToUtf8, GivesTheBytes)
{
    const Utf16Case& c = GetParam();
    const std::string made = utf16ToUtf8(c.units);
    EXPECT_EQ(made, c.utf8);
    EXPECT_EQ(made.size(), c.utf8.size());
    // The text starts with a byte of its own, so a conversion that overwrites instead of appending
    // is noticed.
    std::string appended = "x";
    appendUtf16AsUtf8(appended, c.units);
    EXPECT_EQ(appended, "x" + c.utf8);
}

// U+0800 and U+FFFF are the first and last code points of three bytes. U+1F511 is the pair D83D
// DD11 and takes four. A lone surrogate becomes U+FFFD (EF BF BD), and the unit after it is kept.
INSTANTIATE_TEST_SUITE_P(
    Units, Utf16ToUtf8,
    ::testing::Values(Utf16Case{"Empty", u"", ""}, Utf16Case{"Ascii", u"Schluessel 12", "Schluessel 12"},
                      Utf16Case{"TwoBytes", u"M\u00fcller \u00df", "M\xC3\xBCller \xC3\x9F"},
                      Utf16Case{"ThreeBytes", u"\u20ac Kasse \u0800\uFFFF",
                                "\xE2\x82\xAC Kasse \xE0\xA0\x80\xEF\xBF\xBF"},
                      Utf16Case{"SurrogatePair", u"Raum \U0001F511!", "Raum \xF0\x9F\x94\x91!"},
                      Utf16Case{"LoneHighAtEnd", u"a\xD83D", "a\xEF\xBF\xBD"},
                      Utf16Case{"LoneHighBeforeText", u"\xD83Dz", "\xEF\xBF\xBDz"},
                      Utf16Case{"LoneLow", u"\xDD11\u00e9", "\xEF\xBF\xBD\xC3\xA9"},
                      Utf16Case{"LongMixed", std::u16string(40, u'\u00fc') + u"\U0001F511" + std::u16string(20, u'a'),
                                [] {
                                    // Forty times two bytes, four for the pair and twenty for the
                                    // letters: 104 bytes from 62 units.
                                    std::string s;
                                    for (int i = 0; i < 40; ++i)
                                        s += "\xC3\xBC";
                                    return s + "\xF0\x9F\x94\x91" + std::string(20, 'a');
                                }()}),
    [](const ::testing::TestParamInfo<Utf16Case>& info) { return std::string(info.param.name); });

} // namespace
