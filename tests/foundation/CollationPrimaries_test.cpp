// The first-level classes that decide most comparisons of list keys: where they decide, they agree with the
// collator of the locale, and a locale whose letters they cannot follow is left to its collator.
#include "foundation/CollationPrimaries.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QString>

#include <random>
#include <string>
#include <vector>

namespace
{

QCollator caseInsensitive(const char* locale)
{
    QCollator collator{QLocale(QString::fromLatin1(locale))};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// Texts of letters in both cases, digits, blanks, tabs, punctuation, umlauts, sharp s, accents given apart, a
// character outside Latin-1 and the list keys' markers: many share long beginnings, as list lines do.
std::vector<std::string> mixedTexts(std::uint32_t seed, int count)
{
    static const std::vector<std::string> pieces = {"a",        "A",        "b",        "o",           "O",
                                                    "s",        "ss",       "S",        "z",           "Z",
                                                    "u",        "U",        "1",        "10",          "2",
                                                    " ",        "\t",       "-",        ".",           ",",
                                                    "/",        "(",        "\xC3\xA4", "\xC3\x84",    "\xC3\xB6",
                                                    "\xC3\x96", "\xC3\xBC", "\xC3\x9C", "\xC3\x9F",    "\xC3\xA9",
                                                    "\xC3\xA8", "\xC3\xA7", "\xC3\xB1", "u\xCC\x88",   "\xE2\x82\xAC",
                                                    "\xC3\xB8", "\xC3\xA6", "\x01",     "\xC3\xBF",    "ch",
                                                    "aa",       "ll",       "\xC5\x82", "T\xC3\xBCr ", "M\xC3\xBCller"};
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 6);
    std::vector<std::string> texts;
    std::string stem;
    for (int i = 0; i < count; ++i) {
        if (i % 8 == 0) {
            stem.clear();
            for (int n = length(random); n > 0; --n)
                stem += pieces[pick(random)];
        }
        std::string text = stem;
        for (int n = length(random); n > 0; --n)
            text += pieces[pick(random)];
        texts.push_back(text);
    }
    return texts;
}

// The text as the collator is given it: the list keys' markers replaced as their collation keys are made.
QString collated(const std::string& text)
{
    QString q = QString::fromUtf8(text);
    q.replace(QChar(0x00FF), QChar(0xFFFF));
    q.replace(QChar(0x0001), QChar(0xFFFE));
    return q;
}

int sign(int value)
{
    return (value > 0) - (value < 0);
}

TEST(CollationPrimaries, WhereTheyDecideTheyAgreeWithTheCollatorOfTheLocale)
{
    // German as the program runs, English, and locales that join or reorder letters.
    for (const char* locale : {"de_DE", "en_US", "cs_CZ", "sv_SE", "da_DK", "es_ES", "tr_TR", "pl_PL"}) {
        const QCollator collator = caseInsensitive(locale);
        TCollationPrimaries primaries(collator);
        primaries.alias(0x00FF, 0xFFFF);
        primaries.alias(0x0001, 0xFFFE);
        const std::vector<std::string> texts = mixedTexts(7, 400);
        std::vector<TCollationPrimaries::TRun> runs;
        std::vector<QString> qtexts;
        for (const std::string& text : texts) {
            runs.push_back(primaries.runOf(text));
            qtexts.push_back(collated(text));
        }
        int decided = 0;
        for (std::size_t a = 0; a < texts.size(); ++a)
            for (std::size_t b = 0; b < texts.size(); ++b)
                if (const std::optional<int> order = TCollationPrimaries::decide(runs[a], runs[b])) {
                    ++decided;
                    ASSERT_EQ(*order, sign(collator.compare(qtexts[a], qtexts[b])))
                        << locale << ": \"" << texts[a] << "\" against \"" << texts[b] << "\"";
                }
        if (std::string(locale) == "de_DE" || std::string(locale) == "en_US") {
            EXPECT_TRUE(primaries.usable()) << locale;
            // Most pairs differ in a known character early on.
            EXPECT_GT(decided, static_cast<int>(texts.size() * texts.size() / 2)) << locale;
        }
    }
}

TEST(CollationPrimaries, RunsStopBeforeWhatTheyCannotFollow)
{
    const TCollationPrimaries primaries(caseInsensitive("de_DE"));
    ASSERT_TRUE(primaries.usable());
    struct Case {
        const char* text;
        std::size_t length;
        bool whole;
    };
    const Case cases[] = {
        {"", 0, true},
        {"Haus 12\tEG", 10, true},
        {"T\xC3\xBCr", 3, true},
        // Before an accent given apart, a sharp s or a letter beyond Latin-1 the run loses its last letter too.
        {"Tu\xCC\x88r", 1, false},
        {"Stra\xC3\x9F"
         "e",
         3, false},
        {"\xE2\x82\xAC 5", 0, false},
        // A long text keeps its first 32 classes, the last one only before a known character.
        {"Raum 1234567890 1234567890 1234567890", 32, false},
        {"Raum 1234567890 1234567890 12345u\xCC\x88", 32, false},
        {"Raum 1234567890 1234567890 1234u\xCC\x88", 31, false},
    };
    for (const Case& c : cases) {
        const TCollationPrimaries::TRun run = primaries.runOf(c.text);
        EXPECT_EQ(run.length, c.length) << c.text;
        EXPECT_EQ(run.whole, c.whole) << c.text;
    }
    // Case and accents wait for the collator; a letter of the first level decides.
    const auto decide = [&](const char* a, const char* b) {
        return TCollationPrimaries::decide(primaries.runOf(a), primaries.runOf(b));
    };
    EXPECT_EQ(decide("m\xC3\xBCller", "Muller"), std::nullopt);
    EXPECT_EQ(decide("abc", "ABC"), std::nullopt);
    EXPECT_EQ(decide("M\xC3\xBCller", "Mulles"), -1);
    EXPECT_EQ(decide("Haus", "Haus 2"), -1);
    EXPECT_EQ(decide("Haus 10", "Haus 9"), -1);
}

} // namespace
