// A text told in its parts: kept in one line, and composed again in the language in use when it is shown.
#include "foundation/ToldText.h"

#include "foundation/LngUnit.h"
#include "support/LanguageTables.h"

#include <gtest/gtest.h>

namespace
{

TLngUnitTexts& sampleTexts()
{
    static TLngUnitTexts table("ToldTextSample", {{1, "Tabellenimport aus %1:"}, {2, "Fehlerhafte Zeilen: %1"}});
    return table;
}

// Any byte survives the line it is kept in (line ends, the marks, the escape's own sign), and a line of the earlier
// form, a composed text, is none of its.
TEST(ToldText, KeptInOneLineAndReadBackWhole)
{
    TToldText told = TToldText::ofTable(sampleTexts(), 1, {"/daten/Liste 100%\r\n\x1E\x1F.csv"});
    told += TToldText::numbered(412, {"Kein Platz\rmehr"});
    told += TToldText::asItStands("Zeile %1 und %2");
    told += TToldText::written("Fehlerhafte Zeilen: %1", {"2, 5-6"});
    const std::string line = told.kept();
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
    TToldText back;
    ASSERT_TRUE(TToldText::fromKept(line, back));
    EXPECT_EQ(back, told);
    EXPECT_EQ(back.shown(), told.shown());

    EXPECT_FALSE(TToldText::fromKept("Tabellenimport aus a.csv:#13#Der Import wurde abgebrochen.", back));
    EXPECT_FALSE(TToldText::fromKept("", back));
    EXPECT_FALSE(TToldText::fromKept("\x1EX7\x1F", back));
}

// Values go in as they stand, in one pass: a value holding "%2" is not filled again, and a placeholder without its
// value stays.
TEST(ToldText, ValuesGoInOnce)
{
    EXPECT_EQ(withValues("%1 und %2", {"%2", "x"}), "%2 und x");
    EXPECT_EQ(withValues("%1 von %3, 100%", {"a"}), "a von %3, 100%");
    EXPECT_EQ(withValues("%10", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "zehn"}), "zehn");
}

// Composed when shown: in the language in use then, whatever it was when the text was told.
TEST(ToldText, ShownInTheLanguageInUseWhenComposed)
{
    testsupport::TScopedShippedLanguage language(lngGerman);
    ASSERT_TRUE(language.loaded());
    TToldText told = TToldText::ofTable(sampleTexts(), 1, {"a.csv"});
    told += TToldText::written("Nicht mehr erreichte Zeilen: %1", {"2, 5-6"});
    told += TToldText::asItStands("/daten/a.csv");
    EXPECT_EQ(told.shown(), "Tabellenimport aus a.csv:\rNicht mehr erreichte Zeilen: 2, 5-6\r/daten/a.csv");
    language.switchTo(lngEnglish);
    EXPECT_EQ(told.shown(), "Table import from a.csv:\rRows not reached: 2, 5-6\r/daten/a.csv");
}

} // namespace
