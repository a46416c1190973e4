/*
 * Checks how search phrases are split into terms and matched against texts. A table of phrase and
 * text pairs is run one test per pair: a fresh search takes the phrase through SetPhrase, and the
 * answer of Matches is compared with the table. Further tests read the parsed terms and flags
 * directly, put a TermTransform in front of the comparison, and reach the same rules through
 * newSearchPhrase after installation. The order matters: a transform is set before SetPhrase, and
 * SetPhrase comes before Matches.
 */
#include "tables/SearchLikeGoogleUnit.h"

#include "foundation/ItemListUnit.h"
#include "foundation/StringList.h"
#include "tables/ListSearch.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

struct PhraseCase {
    const char* name;
    const char* phrase;
    const char* text;
    bool matches;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PhraseCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const PhraseCase& c, std::ostream* os)
{
    *os << c.name;
}

// At most four terms count. In "a b c d zzz" the fifth is dropped, so "abcd" matches; in "a b c
// zzz" the missing word is the fourth and the match fails. A quoted "1" is found before a hyphen
// or the end of the text, but not before a digit or a colon.
const PhraseCase kCases[] = {
    {"EmptyPhraseMatchesAll", "", "Haus Nord", true},
    {"BlankPhraseMatchesAll", "  \t ", "", true},
    {"PlainTermsAnywhere", "tür 1", "Tür 12 Keller", true},
    {"PlainTermsAnyOrder", "tür 1", "1. Stock Tür", true},
    {"PlainTermMissing", "tür 7", "Tür 12 Keller", false},
    {"QuotedDigitAtEnd", "\"1\"", "Tür 1", true},
    {"QuotedDigitBeforeHyphen", "\"1\"", "Tür 1-A", true},
    {"QuotedDigitNotInsideNumber", "\"1\"", "Tür 12", false},
    {"QuotedDigitLaterOccurrence", "\"1\"", "Tür 12, Tür 1", true},
    {"ColonIsNoBoundary", "\"1\"", "Tür 1:A", false},
    {"CaretAtStart", "^keller", "Keller Nord", true},
    {"CaretNotAtStart", "^keller", "Nordkeller", false},
    {"PlainKellerInside", "keller", "Nordkeller", true},
    {"StarBeforeQuoteInsideWord", "*\"eller\"", "Keller", true},
    {"QuotedInsideWordRefused", "\"eller\"", "Keller", false},
    {"QuotedPhraseWithBlank", "\"haupt eingang\"", "Tür Haupt Eingang", true},
    {"QuotedPhraseNotInsideWord", "\"haupt eingang\"", "Haupt Eingangshalle", false},
    {"BlankInsideQuoteIsText", "\" 12\"", "Raum 120", true},
    {"FiveWordsUseFour", "a b c d zzz", "abcd", true},
    {"FourWordsAllCount", "a b c zzz", "abcd", false},
    {"EmptyQuotedPairEndsPhrase", "abc \"\" def", "abc", true},
    {"UnicodeCase", "ÄUSSERE", "äussere Tür", true},
    {"UnicodeCaseInText", "äussere", "ÄUSSERE TÜR", true},
    {"UnterminatedQuoteTakesRest", "\"haupt ein", "Haupt Eingang", false},
    {"UnterminatedQuoteWholeWord", "\"haupt ein", "Haupt ein", true},
    {"StarInsideWordLiteral", "ab*c", "xab*cx", true},
    {"StarInsideWordNoWildcard", "ab*c", "abxc", false},
};

class SearchPhraseTable : public testing::TestWithParam<PhraseCase>
{
};

TEST_P(SearchPhraseTable, MatchesAsTheGrammarSays)
{
    const PhraseCase& c = GetParam();
    TSearchLikeGoogle search;
    search.SetPhrase(std::string_view(c.phrase));
    EXPECT_EQ(search.Matches(std::string_view(c.text)), c.matches) << c.phrase << " / " << c.text;
}

// The case name becomes part of the test name, so names in the table must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Phrases, SearchPhraseTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PhraseCase>& info) { return std::string(info.param.name); });

TEST(SearchLikeGoogle, ParsesTermsFlagsAndReplacesEarlierPhrase)
{
    TSearchLikeGoogle search;
    search.SetPhrase(std::string_view("^Nord \"Tür 1\" *\"ab\" x y"));
    // The phrase holds five terms; y is the fifth and gets no slot.
    ASSERT_EQ(search.TermCount, 4);
    EXPECT_TRUE(search.AnchoredFirst);
    EXPECT_EQ(search.Terms[0], u"nord");
    EXPECT_EQ(search.Terms[1], u"tür 1");
    EXPECT_EQ(search.Terms[2], u"ab");
    EXPECT_EQ(search.Terms[3], u"x");
    EXPECT_FALSE(search.WholeWord[0]);
    EXPECT_TRUE(search.WholeWord[1]);
    // The star before the quote lifts the whole-word rule that quoting alone sets for "Tür 1".
    EXPECT_FALSE(search.WholeWord[2]);
    EXPECT_FALSE(search.WholeWord[3]);

    search.SetPhrase(std::string_view("haus"));
    EXPECT_EQ(search.TermCount, 1);
    EXPECT_FALSE(search.AnchoredFirst);
    // This slot held "tür 1" from the first phrase, so a shorter phrase must also empty the slots
    // it does not use.
    EXPECT_TRUE(search.Terms[1].empty());
}

TEST(SearchLikeGoogle, TermTransformAppliesToTermsAndTexts)
{
    TSearchLikeGoogle search;
    // Stands in for the stock overview's sanitiser: blanks dropped, hyphens become dots.
    search.TermTransform = [](const std::u16string& s) {
        std::u16string out;
        for (const char16_t c : s)
            if (c != u' ')
                out += c == u'-' ? u'.' : c;
        return out;
    };
    search.SetPhrase(std::string_view("\"ab-c d\""));
    EXPECT_EQ(search.Terms[0], u"ab.cd");
    EXPECT_TRUE(search.Matches(std::string_view("AB.C D")));
    // Dropping the blanks gives "ab-cd", then the hyphen turns into a dot: "ab.cd", equal to the
    // term.
    EXPECT_TRUE(search.Matches(std::string_view("ab - c d")));
    EXPECT_FALSE(search.Matches(std::string_view("ab_cd")));
}

TEST(SearchLikeGoogle, ShellListsSearchThroughItOnceInstalled)
{
    InstallSearchLikeGoogle();
    const auto phrase = newSearchPhrase("\"1\"");
    EXPECT_TRUE(phrase->matches("Tür 1-A"));
    EXPECT_FALSE(phrase->matches("Tür 12"));
}

} // namespace
