// Core texts, kind words and the word tables, in German, in English through the shipped language file, and with
// the client's own words.
#include "CoreModelTestSupport.h"

#include "foundation/StringList.h"

#include <filesystem>
#include <functional>

namespace
{

// The numbered texts are German in the source, so this works without a language file. Numbers
// without a text give an empty string, not an error, and number 0 is the unit's own name.
TEST(CoreTexts, TableEntriesPlaceholdersAndLineBreaks)
{
    LanguageScope german(lngGerman);
    struct Case {
        int n;
        std::string text;
    };
    const Case cases[] = {
        {1, "Schließanlage"},
        {20, "Gebäude [Singular]"}, // the marker belongs to the source text
        {32, "Bitte beenden Sie zuerst diese Eingabe\r(z.B. durch Speichern oder Abbrechen)."},
        {46, "ES;GS;HGS;HS;GHS;OGS;GFS;I;M"},
        {154, "Export läuft ..."},
        {57, ""}, // unused numbers stay empty
        {26, ""},
        {155, ""},
        {0, "UnitCV100"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CoreText(c.n), c.text) << c.n;
    // The parameter is put in the place the text reserves for it, here between two words.
    EXPECT_EQ(CoreTextParam(40, "Nord"), "Es wird die Schließanlage Nord vom Gebäude übernommen.");
    EXPECT_EQ(CoreTextRec(3), (TLngStrRec{"Tür", lngGerman}));
}

TEST(CoreTexts, EnglishThroughTheShippedFile)
{
    // Number 1 is German in the source; the English comes from the shipped file, which is why this
    // scope loads it and the German one does not.
    LanguageScope english(lngEnglish, true);
    EXPECT_EQ(CoreText(1), "Locking system");
    EXPECT_EQ(CoreText(21), "Buildings");
    EXPECT_EQ(CoreTextParam(102, "7"), "Info: this list shows 7 entries");
    EXPECT_EQ(TextCabinets(), (TLngStrRec{"Cabinets", lngEnglish}));
    EXPECT_EQ(TextDoor().Text, "Door");
    EXPECT_EQ(ItemKindName(99, false).Text, "(deleted)");
}

// These words carry both languages in the program and need no language file: neither scope below
// loads one.
TEST(CoreTexts, FixedKindWordsFollowTheLanguage)
{
    struct Case {
        TLngStrRec (*word)();
        std::string german;
        std::string english;
    };
    // In German "Gebäude" is singular and plural alike, so only the English column tells the first
    // two functions apart.
    const Case cases[] = {
        {TextBuilding, "Gebäude", "Building"},
        {TextBuildings, "Gebäude", "Buildings"},
        {TextLockCylinders, "Schließzylinder", "Lock Cylinders"},
        {TextCabinet, "Schrank", "Cabinet"},
        {TextCabinets, "Schränke", "Cabinets"},
        {TextKeyCabinet, "Schlüsselschrank", "Key Cabinet"},
        {TextHolder, "Besitzer", "Holder"},
        {TextIssuedOn, "Ausgabe", "Issued on"},
    };
    for (const Case& c : cases) {
        {
            LanguageScope german(lngGerman);
            // The record names the language its text is in, and a caller can tell from it what it
            // got.
            EXPECT_EQ(c.word(), (TLngStrRec{c.german, lngGerman}));
        }
        LanguageScope english(lngEnglish);
        EXPECT_EQ(c.word(), (TLngStrRec{c.english, lngEnglish}));
    }
}

TEST(CoreTexts, KeySystemShortLabelFallsBackForLongWords)
{
    LanguageScope german(lngGerman);
    // "Schließanlage" has 14 bytes: short enough.
    EXPECT_EQ(TextKeySystemShort(), "Schließanlage:");

    // The long word has 24 bytes in UTF-8, too many for the label, so the translation of the
    // shorter source word "System" is used. The colon is added in both cases.
    LanguageScope french(12);
    // Each block gives the German source text and its French translation, with an empty line
    // between blocks. Language 12 reads the FR lines.
    french.env().addFromText("DE=Schließanlage\r\nFR=Système de verrouillage\r\n\r\n"
                             "DE=System\r\nFR=Système\r\n");
    EXPECT_EQ(CoreText(1), "Système de verrouillage");
    EXPECT_EQ(TextKeySystemShort(), "Système:");
}

TEST(CoreTexts, StateWordsAndActionsOfEndpoints)
{
    LanguageScope german(lngGerman);
    // States without a word, below, above and at zero, give an empty string and must not read
    // outside the table.
    const std::pair<int, std::string> states[] = {
        {0, ""}, {1, "geliefert"}, {3, "zurückgegeben"}, {6, "wiedergefunden"}, {7, ""}, {-1, ""}};
    for (const auto& [state, word] : states)
        EXPECT_EQ(KeyStateWord(state), word) << state;

    // Endpoints 4 and 7 both lead to action 2, 5 to action 5 and 6 to action 4. The rest,
    // including 8 beyond the last endpoint, give 0 for no action.
    const std::pair<int, int> actions[] = {{4, 2}, {7, 2}, {5, 5}, {6, 4}, {0, 0}, {1, 0}, {2, 0}, {3, 0}, {8, 0}};
    for (const auto& [endpoint, action] : actions)
        EXPECT_EQ(ActionOfCopyState(endpoint), action) << endpoint;
}

TEST(CoreTexts, ProgramFilesMissingInTheUsersLanguage)
{
    // The language is handed in and no language environment is set up: a message about missing
    // files cannot count on the language file being there. A language without a text of its own,
    // such as 19, gets the English one.
    EXPECT_EQ(ProgramFilesMissingText(7).rfind("Einige Programmdateien", 0), 0U);
    EXPECT_EQ(ProgramFilesMissingText(12).rfind("Certains fichiers", 0), 0U);
    const std::string english = "Some program files were not found. Possibly the program was not installed "
                                "correctly. Please reinstall the program.";
    EXPECT_EQ(ProgramFilesMissingText(19), english);
    // Russian and Chinese carry the English text after a line break.
    for (int language : {25, 4}) {
        const std::string text = ProgramFilesMissingText(language);
        ASSERT_NE(text.find('\r'), std::string::npos);
        EXPECT_EQ(text.substr(text.find('\r') + 1), english);
    }
}

// Before each test the fixture has emptied the words and the two terms, opened an empty database
// as MainDB and filled the words in German.
class CoreWordsTest : public CoreModelTest
{
};

TEST_F(CoreWordsTest, InitFillsActionsKeyTypesDefaultsAndEndpoints)
{
    // One table holds several groups: the actions from 0 to 7, the nine key types from 15 to 23
    // and the default system names from 25 to 27. The places between and after them stay empty.
    EXPECT_EQ(CoreWords[0], "-");
    EXPECT_EQ(CoreWords[1], "Bestellung");
    EXPECT_EQ(CoreWords[7], "Nicht defekt");
    EXPECT_EQ(CoreWords[8], "");
    EXPECT_EQ(CoreWords[15], "ES");
    EXPECT_EQ(CoreWords[19], "GHS");
    EXPECT_EQ(CoreWords[23], "M");
    EXPECT_EQ(CoreWords[25], "Anlage1");
    EXPECT_EQ(CoreWords[27], "Anlage3");
    EXPECT_EQ(CoreWords[28], "");
    EXPECT_EQ(ShowAllWord, "alle anzeigen");
    EXPECT_EQ(ShowAllWordUpper, "ALLE ANZEIGEN");
    // The blanks belong to the word, so it can be put between two numbers as it is.
    EXPECT_EQ(OfWord, " von ");
    const std::array<std::string, 8> endpoints = {"unbekannt", "Hersteller", "Schlüsselschrank", "Schlüsselschrank",
                                                  "Besitzer",  "Verlust",    "Defekt",           "Schlüsselbund"};
    EXPECT_EQ(EndpointWords, endpoints);

    // Names already there are not replaced by the defaults.
    CoreWords[26] = "Haupthaus";
    InitCoreWords();
    EXPECT_EQ(CoreWords[26], "Haupthaus");
}

TEST_F(CoreWordsTest, PersonAndDepartmentTerms)
{
    // Kind 5, the general word for holders and this term all say the same thing, so a client's own
    // term changes every one of them.
    EXPECT_EQ(PersonTerm, (TLngStrRec{"Mitarbeiter", lngGerman}));
    EXPECT_EQ(DepartmentTerm.Text, "Abteilung");
    EXPECT_EQ(ItemKindName(5, true).Text, "Mitarbeiter");
    EXPECT_EQ(TextHolders().Text, "Mitarbeiter");

    // The settings take effect only with the next InitCoreWords, which copies them into the terms.
    PersonsTermSetting = "Schüler";
    PersonsDeptTermSetting = "Klasse";
    InitCoreWords();
    EXPECT_EQ(PersonTerm.Text, "Schüler");
    EXPECT_EQ(DepartmentTerm.Text, "Klasse");
    EXPECT_EQ(ItemKindWord(5, false).Text, "Schüler");
}

TEST_F(CoreWordsTest, ProgramKindNames)
{
    const std::tuple<int, bool, std::string> cases[] = {
        {1, false, "Benutzer"},     {2, true, "Gebäude"},         {3, false, "Tür"},
        {3, true, "Türen"},         {4, true, "Schlüssel"},       {6, false, "Zylinder"},
        {7, false, "Gruppe"},       {7, true, "Gruppen"},         {8, true, "Schränke"},
        {9, true, "Schließanlage"}, {12, false, "Einstellungen"}, {14, false, "Schlüsselbund"},
        {61, false, "Grundriss"},   {62, true, "Komponente"},     {99, false, "(gelöscht)"},
        {63, false, "Class63"},
    };
    for (const auto& [kind, plural, word] : cases)
        EXPECT_EQ(ItemKindName(kind, plural).Text, word) << kind << (plural ? " plural" : "");
    // A number without a name gets "Class" and the number, singular and plural alike, and is
    // marked as being in no language.
    EXPECT_EQ(ItemKindName(63, true), (TLngStrRec{"Class63", lngNone}));
}

TEST_F(CoreWordsTest, ClientKindWordsPerLanguage)
{
    ASSERT_FALSE(lngCurrentLanguageCode().empty());
    EXPECT_FALSE(LoadKindNames(5, "de").found);

    // The code is stored in lower case whatever the caller writes: DE is saved under a name ending
    // in "de" and found with either spelling of the setting's reader below.
    ASSERT_TRUE(SaveKindNames(5, "DE", "Schüler", ""));
    EXPECT_EQ(db.getIniValue(0, "Class5Name1de"), "Schüler");
    const TKindNames stored = LoadKindNames(5, "de");
    EXPECT_TRUE(stored.found);
    EXPECT_EQ(stored.singular, "Schüler");

    // A client's word is marked lngFinal, where the program's own words carry their language. The
    // readers in the test below use this mark to tell the two apart.
    EXPECT_EQ(ItemKindWord(5, false), (TLngStrRec{"Schüler", lngFinal}));
    // An empty plural falls back to the program's word, not to the client's singular.
    EXPECT_EQ(ItemKindWord(5, true), PersonTerm);
    // Another language does not see the German words.
    EXPECT_FALSE(LoadKindNames(5, "en").found);
    // Nothing is saved without a language code.
    EXPECT_FALSE(SaveKindNames(3, "", "Raum", "Räume"));

    // Written to the file: a reload still finds them.
    db.closeDB();
    // Opens the file that was just closed, so what is found now has been read from disk.
    openEmpty();
    EXPECT_EQ(ItemKindWord(5, false).Text, "Schüler");
}

// Reading a setting reads the tables loaded, as every field read does: the write access (its lock file beside the
// data file) is left alone on a client without a settings record and right after a reload that read the file.
TEST_F(CoreWordsTest, ReadingSettingsTakesNoWriteAccess)
{
    // Each reader goes to the settings by another way. The first gives the record's number, which
    // is only made and not compared; the others give the client's word.
    const std::function<std::string()> readers[] = {
        [this] { return std::to_string(db.getSettingsRecord(false)); },
        [this] { return db.getIniValue(0, "Class5Name1de"); },
        [this] { return db.getUserIniValue("Class5Name1de"); },
        [] {
            const TLngStrRec word = ItemKindWord(5, false);
            return word.Lng == lngFinal ? word.Text : std::string(); // the client's word only
        },
        [] { return LoadKindNames(5, "de").singular; },
    };
    const std::string lock = db.fileName() + ".wpf";
    const std::int32_t record = db.newRecord(4);
    // The record has to be in the file before the second database opens it.
    db.flushCacheAndSaveDB();
    TMiniDB other;
    ASSERT_TRUE(other.openFile(db.fileName(), "Clavora"));
    int saves = 0;
    auto readWithoutLock = [&](const char* client, std::string expected) {
        for (std::size_t i = 0; i < std::size(readers); ++i) {
            // Another workstation's save: the reload reads the file anew and forgets the settings record's id.
            other.setField(record, "r", std::to_string(++saves));
            other.flushCacheAndSaveDB();
            ASSERT_EQ(db.reloadDB(), ReloadResult::Reloaded);
            // The saves before this may have left the lock file behind. Removed here, it can only
            // exist afterwards if the reader itself asked for write access.
            std::filesystem::remove(lock);
            const std::string read = readers[i]();
            EXPECT_FALSE(std::filesystem::exists(lock)) << client << ", reader " << i;
            if (i > 0) {
                EXPECT_EQ(read, expected) << client << ", reader " << i;
            }
        }
    };
    ASSERT_EQ(db.findSettingsRecord(), 0);
    readWithoutLock("without a settings record", "");
    // Reading must not make the record it misses; that would need the write access too.
    EXPECT_EQ(db.findSettingsRecord(), 0) << "nothing was made";
    ASSERT_TRUE(SaveKindNames(5, "de", "Sch\xC3\xBCler", ""));
    readWithoutLock("with a settings record", "Sch\xC3\xBCler");
}

// The settings record is looked up once; a client found without one still finds the one that comes later, however
// it comes.
TEST_F(CoreWordsTest, ASettingsRecordThatComesLaterIsFound)
{
    // Three ways for the record to appear: made here, put in as a stored line with a gap before
    // its number, and saved by another database and then reloaded.
    const std::function<std::int32_t()> ways[] = {
        [this] { return db.newRecord(12); },
        [this] {
            db.putRecordLine(db.lastId() + 5, "i=0,c=12");
            return db.lastId();
        },
        [this] {
            TMiniDB other;
            EXPECT_TRUE(other.openFile(db.fileName(), "Clavora"));
            const std::int32_t id = other.newRecord(12);
            other.flushCacheAndSaveDB();
            (void)db.reloadDB();
            return id;
        },
    };
    for (std::size_t i = 0; i < std::size(ways); ++i) {
        db.closeDB();
        // openEmpty keeps an existing file, so it is removed first; otherwise the settings record
        // of the round before would still be there.
        std::filesystem::remove(dir.path() / "Daten.cvd");
        openEmpty();
        // Both lookups come up empty before the record exists. If that answer were remembered for
        // good, the record made next would never be found.
        ASSERT_EQ(db.findSettingsRecord(), 0) << i;
        ASSERT_EQ(db.getSettingsRecord(false), 0) << i;
        const std::int32_t made = ways[i]();
        ASSERT_GT(made, 0) << i;
        EXPECT_EQ(db.findSettingsRecord(), made) << i;
        EXPECT_EQ(db.getSettingsRecord(false), made) << i;
        // With true a missing record would be made. Getting the same number back shows that no
        // second settings record arises beside the first.
        EXPECT_EQ(db.getSettingsRecord(true), made) << i;
    }
}

TEST_F(CoreWordsTest, KindWordsWithoutDatabase)
{
    MainDB = nullptr;
    EXPECT_FALSE(LoadKindNames(3, "de").found);
    EXPECT_FALSE(SaveKindNames(3, "de", "Raum", "Räume"));
    // Without a database there can be no client words, so the program's own plural is used.
    EXPECT_EQ(ItemKindWord(3, true).Text, "Türen");
}

TEST_F(CoreWordsTest, KindComboEntries)
{
    ASSERT_TRUE(SaveKindNames(3, "de", "Raum", "Räume"));
    TStringList combo;
    combo.add("old");
    // The kinds come as a string with one byte per kind and are listed in that order after the two
    // fixed entries. Each entry carries its kind as a number: 0 for none and 2147483647, the
    // largest 32-bit value, for all. The earlier entry "old" is gone.
    FillKindCombo(combo, "alle", "keine", std::string("\x03\x04", 2), true);
    ASSERT_EQ(combo.count(), 4);
    const std::pair<std::string, std::intptr_t> expected[] = {
        {"alle", 2147483647}, {"keine", 0}, {"Räume", 3}, {"Schlüssel", 4}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(combo[i], expected[i].first);
        EXPECT_EQ(combo.objectInt(i), expected[i].second);
    }
    // Empty texts leave out the two fixed entries, and false asks for the singular.
    FillKindCombo(combo, "", "", std::string("\x07", 1), false);
    ASSERT_EQ(combo.count(), 1);
    EXPECT_EQ(combo[0], "Gruppe");
}

} // namespace
