// The shipped language file translates the texts of the XML and KWD imports and of the journal viewer.
#include "import/ImportXmlUnit.h"
#include "import/KwdTexts.h"
#include "import/ui/BookingUnit.h"
#include "support/LanguageTables.h"

#include "foundation/LngEnvironment.h"

#include <gtest/gtest.h>

namespace
{

TEST(PlanImportTexts, EveryTableIsTranslatedIntoEnglish)
{
    // Reading one text of each table registers it.
    EXPECT_EQ(XmlText(10), "Die XML-Datei wurde nicht importiert.");
    EXPECT_EQ(KwdText(7), "Ladefehler!\rDer Importvorgang konnte nicht gestartet werden.");
    EXPECT_EQ(KwdTextParam(1, "X"), "Unbekannte Satzart \"X\" gefunden.");
    EXPECT_EQ(BookingText(1), "Keine Dateien gefunden.");

    TLngEnvironment env;
    ASSERT_TRUE(testsupport::loadShippedLanguageFile(env));
    for (const char* section : {"ImportXmlUnit", "ImportKwdUnit", "BookingUnit"})
        testsupport::expectTableTranslated(env, section);
    for (const char* caption :
         {"Buchungen", "Änderungsprotokoll", "Fenster schließen", "Importieren", "KWD importieren"})
        EXPECT_EQ(env.translateTo(caption, lngGerman, lngEnglish, lngEnglish).Lng, lngEnglish) << caption;
}

} // namespace
