// The shipped English language file must translate every German text of the unit tables, so that an English
// user never meets a German message.
#include "foundation/LngUnit.h"
#include "support/TestPaths.h"
#include "support/TestSupport.h"
#include "foundation/FileFaultText.h"
#include "foundation/MsgDlgUnit.h"
#include "store/CoreLogs.h"
#include "store/CoreTexts.h"
#include "store/MiniDBTexts.h"

#include <gtest/gtest.h>

namespace
{

const std::string kShippedFile = std::string(CLAVORA_SOURCE_DIR) + "/data/System/Languages/Clavora.lng";

TEST(ShippedLanguageFile, TranslatesEveryUnitText)
{
    TLngEnvironment env;
    ASSERT_NE(env.loadFile(kShippedFile, false), nullptr);

    // Touch each unit's table so that it is registered.
    (void)msgDlgText(1);
    (void)MiniDBText(1);
    (void)CoreText(1);
    (void)LostHistoryLinesText(1, "");
    (void)FileFaultText(0);

    ASSERT_NE(gTextTables, nullptr);
    int checked = 0;
    for (const auto& table : *gTextTables) {
        for (int i = 1; i < table->count(); ++i) {
            const std::string german = table->text(i);
            const TLngStrRec english = env.translateTo(german, lngGerman, lngEnglish, lngEnglish);
            EXPECT_EQ(english.Lng, lngEnglish) << table->text(0) << " " << table->number(i) << ": " << german;
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

// A block ends with its English line and a blank line: text appended straight after an English line would be read as
// part of that block, and its own German text would go untranslated.
TEST(ShippedLanguageFile, EveryBlockEndsWithABlankLine)
{
    const std::string bytes = testsupport::readFileBytes(kShippedFile);
    std::size_t lineNumber = 0;
    std::string previous;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        ++lineNumber;
        if (previous.rfind("EN=", 0) == 0 && !line.empty())
            ADD_FAILURE() << "line " << lineNumber << " follows an English line: " << line;
        previous = line;
        start = end + 1;
    }
}

// Captions of the keys page that its widgets put in German and the form translation turns into English: the
// holders grid's buttons and menu, the print menu, the person list's "externe ID" column.
TEST(ShippedLanguageFile, TranslatesTheKeysPageCaptions)
{
    TLngEnvironment env;
    ASSERT_NE(env.loadFile(kShippedFile, false), nullptr);
    for (const char* german : {"Person zeigen",
                               "Rücknahme",
                               "Verlust",
                               "Wiedergefunden",
                               "Name oder Kennung suchen",
                               "zum Besitzer wechseln",
                               "Ansicht",
                               "alle Einträge anzeigen",
                               "Defekte und verlorene Schlüssel anzeigen",
                               "Ausgabe-Uhrzeit anzeigen",
                               "Besitzerliste drucken",
                               "Details bearbeiten ...",
                               "Defekt widerrufen",
                               "Quittung/Beleg anzeigen",
                               "Einzelquittung erstellen ...",
                               "Ausleihübersicht erstellen ...",
                               "Schlüssel-Liste ...",
                               "Besitzer-Liste ...",
                               "Einzelquittung (Übergabeprotokoll) ...",
                               "externe ID"}) {
        const TLngStrRec english = env.translateTo(german, lngGerman, lngEnglish, lngEnglish);
        EXPECT_EQ(english.Lng, lngEnglish) << german;
        EXPECT_NE(english.Text, german);
    }
}

} // namespace
