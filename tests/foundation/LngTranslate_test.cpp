// Known languages, language-file reading and the lookup of translations.
#include "foundation/LngUnit.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{

// Points the global environment at a fresh one for one test and restores it afterwards.
class ScopedEnvironment
{
public:
    // Both members are built before the body runs, so m_saved keeps the former pointer before
    // gLngEnv is turned to m_env.
    ScopedEnvironment() : m_saved(gLngEnv) { gLngEnv = &m_env; }
    // Runs before m_env is destroyed, so the global does not point to a dead environment.
    ~ScopedEnvironment() { gLngEnv = m_saved; }
    TLngEnvironment& env() { return m_env; }

private:
    TLngEnvironment m_env;
    TLngEnvironment* m_saved;
};

// Sets the two globals for the user's language and puts the former values back. Without it a test
// of default languages would depend on the machine it runs on.
class ScopedUserLanguage
{
public:
    explicit ScopedUserLanguage(TLngId id, std::uint16_t sub = 1) : m_id(gUserLangId), m_sub(gUserSubLangId)
    {
        gUserLangId = id;
        gUserSubLangId = sub;
    }
    ~ScopedUserLanguage()
    {
        gUserLangId = m_id;
        gUserSubLangId = m_sub;
    }

private:
    TLngId m_id;
    std::uint16_t m_sub;
};

// The file stays with env, which hands out the same pointer when it is loaded again; it must not
// be used after env is gone.
TLngFile* loadBasic(TLngEnvironment& env)
{
    return env.loadFile(testsupport::fixturePath("foundation/lng/basic.lng"), false);
}

} // namespace

TEST(RootLanguages, TableOrderDecidesCodesAndIds)
{
    const TRootLanguagesList& list = *gRootLanguages;
    ASSERT_EQ(list.count(), 19);
    EXPECT_EQ(list.row(0)->code, "//");
    EXPECT_EQ(list.row(1)->code, "US");
    EXPECT_EQ(list.row(1)->id, lngEnglish);
    EXPECT_EQ(list.row(1)->hidden, lngUSEnglish);
    EXPECT_EQ(list.row(18)->nativeName, "\xE4\xB8\xAD\xE6\x96\x87");
    EXPECT_EQ(list.row(6)->nativeName, "English"); // no native name: the English one
    EXPECT_EQ(list.row(5)->nativeName, "Deutsch");

    EXPECT_EQ(list.codeOfId(lngEnglish), "US");
    // The hidden id of a row has no code of its own; only the row's main id is looked up.
    EXPECT_EQ(list.codeOfId(lngUSEnglish), "");
    EXPECT_EQ(list.codeOfId(lngGerman), "DE");
    // Codes are compared without regard to case and surrounding blanks.
    EXPECT_EQ(list.idOfCode("us "), lngEnglish);
    EXPECT_EQ(list.idOfCode(" de"), lngGerman);
    EXPECT_EQ(list.idOfCode("xx"), lngNone);
    EXPECT_EQ(list.idOfCode(""), lngNone);
}

TEST(RootLanguages, EmptyCodeAddsNoRow)
{
    // A new list starts with the 19 built-in rows. The blank code adds none and the second call
    // adds one, giving 20; " xyzw" is trimmed and cut to its first three characters.
    TRootLanguagesList list;
    list.addLanguage("  ", "Nothing", "", 99);
    list.addLanguage(" xyzw", "Cut", "", 98);
    EXPECT_EQ(list.count(), 20);
    EXPECT_EQ(list.idOfCode("XYZ"), 98);
}

TEST(LngPhrase, SplitsPrefixCoreAndSuffix)
{
    struct Case {
        const char* text;
        const char* prefix;
        const char* core;
        const char* suffix;
    };
    // Blanks, dots and colons are peeled off both ends, while those inside stay: "..Sp. A." gives
    // "..", "Sp. A" and ".". When nothing else remains, the whole text counts as suffix.
    const Case cases[] = {
        {"Anzahl", "", "Anzahl", ""},     {"Anzahl:", "", "Anzahl", ":"}, {" Anzahl ...", " ", "Anzahl", " ..."},
        {"..Sp. A.", "..", "Sp. A", "."}, {" .:", "", "", " .:"},         {"", "", "", ""},
    };
    for (const Case& c : cases) {
        TLngPhrase p;
        // The language is set before the text because setText does not split a remark.
        p.language = lngGerman;
        p.setText(c.text);
        EXPECT_EQ(p.prefix(), c.prefix) << c.text;
        EXPECT_EQ(p.core(), c.core) << c.text;
        EXPECT_EQ(p.suffix(), c.suffix) << c.text;
    }
    TLngPhrase remark;
    remark.language = lngRemark;
    remark.setText(" ID=4: ");
    EXPECT_EQ(remark.text(), " ID=4: ");
    EXPECT_TRUE(remark.core().empty() && remark.prefix().empty() && remark.suffix().empty());
}

TEST(LngRemark, ReadsTheIdAttribute)
{
    // The first ID attribute with a value decides: an empty one is passed over, so "ID=;ID=7"
    // gives 7, but "ID=12abc" is no number and gives 0 without a look at the ID=3 behind it. A
    // sign is not accepted either.
    const std::pair<const char*, int> cases[] = {
        {"note;id= 12 ;x", 12}, {"ID=0", 0},    {"ID=x", 0},  {"x;ID=5;ID=6", 5},
        {"ID=;ID=7", 7},        {"IDENT=3", 0}, {"id=-4", 0}, {"ID=12abc;ID=3", 0},
    };
    for (const auto& [remark, id] : cases) {
        TTranslationsGroup g(nullptr);
        g.setPhrase(lngRemark, remark);
        EXPECT_EQ(g.id(), id) << remark;
    }
}

TEST(LngFileParse, ReadsBlocksLinesAndCodes)
{
    TLngEnvironment env;
    TLngFile* f = loadBasic(env);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->groupCount(), 9); // a block holding only a remark is a group too

    const TTranslationsGroup* farbe = f->group(5);
    ASSERT_EQ(farbe->phraseCount(), 2); // the later "us" line replaced the "EN" phrase
    EXPECT_EQ(farbe->phraseOf(lngEnglish)->text(), "Color");

    const TTranslationsGroup* close = f->group(6);
    ASSERT_NE(close->phraseOf(lngGerman), nullptr) << "lower-case code";
    EXPECT_EQ(close->phraseOf(lngGerman)->text(), "Schließen"); // converted from the ANSI page
    EXPECT_EQ(close->phraseOf(lngEnglish)->text(), "Close");    // the colon line was ignored
    EXPECT_EQ(close->phraseCount(), 2);

    EXPECT_EQ(f->group(2)->id(), 12);
    EXPECT_EQ(f->group(8)->phraseOf(lngEnglish)->text(), "Later block loses"); // last block needs no empty line
}

// A language file edited with a Linux editor: LF ends a line and an empty line a block, as CR LF does.
TEST(LngFileParse, LineFeedsAloneEndLinesAndBlocks)
{
    TLngEnvironment env;
    TLngFile* f = env.loadFile(testsupport::fixturePath("foundation/lng/lf-only.lng"), false);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->groupCount(), 2);
    ASSERT_EQ(f->group(0)->phraseCount(), 2);
    EXPECT_EQ(f->group(0)->phraseOf(lngGerman)->text(), "Anzahl");
    EXPECT_EQ(f->group(0)->phraseOf(lngEnglish)->text(), "Quantity");
    EXPECT_EQ(f->group(1)->phraseOf(lngEnglish)->text(), "Name");
}

// Both kinds of empty line end blocks in one file, in either order and however many of the other kind follow.
TEST(LngFileParse, BlocksEndAtEitherKindOfEmptyLineInOneFile)
{
    TLngEnvironment env;
    // The ends of lines vary inside the blocks too: block C has CR LF after its first line and LF
    // after its second.
    TLngFile* f = env.addFromText("DE=A\r\nEN=a\r\n\r\nDE=B\nEN=b\n\nDE=C\r\nEN=c\n\nDE=D\nEN=d\r\n\r\n"
                                  "DE=E\r\nEN=e\r\n\r\nDE=F\r\nEN=f");
    ASSERT_EQ(f->groupCount(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(f->group(i)->phraseCount(), 2) << i;
        // Group i must hold letter i, so group 2 is C and c. A missed or doubled block end would
        // show in the count or shift the letters.
        EXPECT_EQ(f->group(i)->phraseOf(lngGerman)->text(), std::string(1, static_cast<char>('A' + i)));
        EXPECT_EQ(f->group(i)->phraseOf(lngEnglish)->text(), std::string(1, static_cast<char>('a' + i)));
    }
}

TEST(LngFileParse, CarriageReturnAloneLosesNoCharacter)
{
    TLngEnvironment env;
    // A reader that takes CR for the start of CR LF and skips two characters would swallow the E
    // of "EN" and lose the phrase.
    TLngFile* f = env.addFromText("DE=Ja\rEN=Yes");
    ASSERT_EQ(f->groupCount(), 1);
    EXPECT_EQ(f->group(0)->phraseOf(lngEnglish)->text(), "Yes");
}

TEST(LngFileLoad, DecodesByByteOrderMark)
{
    testsupport::TempDir dir;
    // The key symbol lies beyond U+FFFF, so it takes two UTF-16 units and tests that surrogate
    // pairs are joined.
    const std::u16string utf16 = u"DE=Schlüssel\r\nEN=Key \U0001F511";
    // FF FE marks little-endian UTF-16, so the loop writes the low byte of each unit first.
    std::string utf16Bytes = "\xFF\xFE";
    for (char16_t u : utf16) {
        utf16Bytes += static_cast<char>(u & 0xFF);
        utf16Bytes += static_cast<char>(u >> 8);
    }
    // The first file has no mark and is read as the ANSI page, where FC is ü and 80 is the euro
    // sign. In the second the literal is split after the mark because the hex escape would
    // otherwise take in the D and E of "DE".
    const std::pair<const char*, std::string> files[] = {
        {"ansi.lng", "DE=Schl\xFCssel\r\nEN=Key \x80"},
        {"utf8.lng", "\xEF\xBB\xBF"
                     "DE=Schlüssel\r\nEN=Key €"},
        {"utf16.lng", utf16Bytes},
    };
    const char* expectedEnglish[] = {"Key €", "Key €", "Key \xF0\x9F\x94\x91"};
    for (std::size_t i = 0; i < std::size(files); ++i) {
        testsupport::writeFileBytes(dir.file(files[i].first), files[i].second);
        TLngEnvironment env;
        ASSERT_NE(env.loadFile(dir.file(files[i].first), false), nullptr) << files[i].first;
        // Looking up the German word checks the decoding twice: the source must match for the
        // phrase to be found, and the result must be the right UTF-8.
        EXPECT_EQ(env.translateTo("Schlüssel", lngGerman, lngEnglish, lngEnglish),
                  (TLngStrRec{expectedEnglish[i], lngEnglish}))
            << files[i].first;
    }

    // The two bytes after the mark form the unit D800, which needs a partner. The file is still
    // loaded, but without any groups.
    testsupport::writeFileBytes(dir.file("broken16.lng"), "\xFF\xFE\x00\xD8"); // unpaired surrogate
    TLngEnvironment env;
    TLngFile* broken = env.loadFile(dir.file("broken16.lng"), false);
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->groupCount(), 0);
}

TEST(LngFileLoad, MissingFileIsKeptOnlyWhenAsked)
{
    TLngEnvironment env;
    EXPECT_EQ(env.loadFile("/nonexistent/x.lng", false), nullptr);
    EXPECT_EQ(env.fileCount(), 0);
    // With the flag set, a file that cannot be read is entered as an empty one, and the later call
    // without the flag finds it there by its name.
    TLngFile* kept = env.loadFile("/nonexistent/x.lng", true);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->groupCount(), 0);
    EXPECT_EQ(env.loadFile("/nonexistent/x.lng", false), kept); // already loaded: the same file
    TLngFile* basic = loadBasic(env);
    EXPECT_EQ(loadBasic(env), basic);
    EXPECT_EQ(env.fileCount(), 2);
}

TEST(LngTranslate, ExactThenCoreThenUpperCase)
{
    TLngEnvironment env;
    ASSERT_NE(loadBasic(env), nullptr);
    struct Case {
        const char* source;
        TLngId target;
        const char* text;
        TLngId lng;
    };
    // The whole text is tried first, then the core with prefix and suffix put back, and last the
    // upper-cased whole text. The language in the result says which language the text is in, so a
    // text not found comes back with its source language.
    const Case cases[] = {
        {"Anzahl", lngEnglish, "Quantity", lngEnglish},
        {"Anzahl:", lngEnglish, "Quantity:", lngEnglish},
        {" Anzahl ...", lngEnglish, " Quantity ...", lngEnglish},
        {"ANZAHL", lngEnglish, "Quantity", lngEnglish}, // upper case: the phrase's own text
        {"ANZAHL:", lngEnglish, "ANZAHL:", lngGerman},  // upper-casing compares the whole text, no core
        {"schließen", lngEnglish, "Close", lngEnglish}, // Unicode upper-casing: "SCHLIESSEN"
        {"Farbe", lngEnglish, "Color", lngEnglish},
        {"Anzahl", 12, "Quantité", 12},
        {"Name", 12, "Name", lngEnglish}, // no French: the second language
        {"Unbekannt", lngEnglish, "Unbekannt", lngGerman},
        {"", lngEnglish, "", lngGerman},
        {"Anzahl", lngFinal, "Anzahl", lngGerman},
        {"Anzahl", lngNone, "Anzahl", lngGerman},
    };
    for (const Case& c : cases)
        EXPECT_EQ(env.translateTo(c.source, lngGerman, c.target, lngEnglish), (TLngStrRec{c.text, c.lng})) << c.source;
    // Text marked lngFinal counts as finished and comes back untouched, even though the phrase is
    // in the file.
    EXPECT_EQ(env.translateTo("Anzahl", lngFinal, lngEnglish, lngEnglish), (TLngStrRec{"Anzahl", lngFinal}));
    EXPECT_EQ(env.translateTo("Anzahl", 31, lngEnglish, lngEnglish), (TLngStrRec{"Anzahl", 31})); // no Turkish source
}

TEST(LngTranslate, EarlierFileAndEarlierBlockWin)
{
    TLngEnvironment env;
    ASSERT_NE(loadBasic(env), nullptr);
    // Added after the basic file, this one loses for "Anzahl", which both have, and wins for
    // "Neu", which only it has.
    env.addFromText("DE=Anzahl\r\nEN=Amount\r\n\r\nDE=Neu\r\nEN=New");
    EXPECT_EQ(env.translateTo("Anzahl", lngGerman, lngEnglish, lngEnglish).Text, "Quantity");
    EXPECT_EQ(env.translateTo("Neu", lngGerman, lngEnglish, lngEnglish).Text, "New");

    TLngEnvironment reversed;
    reversed.addFromText("DE=anzahl\r\nEN=Amount");
    ASSERT_NE(loadBasic(reversed), nullptr);
    // An exact match in a later file beats an upper-case match in an earlier one.
    EXPECT_EQ(reversed.translateTo("Anzahl", lngGerman, lngEnglish, lngEnglish).Text, "Quantity");
}

TEST(LngTranslate, DefaultLanguageFollowsTheUserAndTheFiles)
{
    // 12 is French here. The default language is the user's as soon as a loaded file has phrases
    // in it, and English until then.
    ScopedUserLanguage french(12);
    TLngEnvironment env;
    EXPECT_EQ(env.defaultLanguage(), lngNone);
    EXPECT_EQ(env.translate("Anzahl", lngGerman), (TLngStrRec{"Anzahl", lngGerman}));
    // As long as no default can be determined, translating does not settle the current language.
    EXPECT_EQ(env.currentLanguage(), lngNone);

    env.addFromText("DE=Nur deutsch");
    EXPECT_EQ(env.defaultLanguage(), lngNone);
    env.addFromText("DE=Anzahl\r\nEN=Quantity");
    EXPECT_EQ(env.defaultLanguage(), lngEnglish);
    ASSERT_NE(loadBasic(env), nullptr);
    EXPECT_EQ(env.defaultLanguage(), 12);
    // The added file's group for "Anzahl" has no French, so its English is taken; the search does
    // not go on to the French phrase in the basic file.
    EXPECT_EQ(env.translate("Anzahl", lngGerman), (TLngStrRec{"Quantity", lngEnglish})); // first file's group wins
    EXPECT_EQ(env.currentLanguage(), 12);
}

TEST(LngNumbered, BestPhraseAndReplacements)
{
    ScopedEnvironment scoped;
    TLngEnvironment& env = scoped.env();
    ASSERT_NE(loadBasic(env), nullptr);
    env.setCurrentLanguage(lngEnglish);

    // The plain text keeps the #13# mark. The record form turns it into CR, the CRLF form into CR
    // LF, and both mark the result as lngFinal so that it is not translated again.
    EXPECT_EQ(lngNumberedText(12), "First line#13#second line");
    EXPECT_EQ(lngNumberedTextRec(12), (TLngStrRec{"First line\rsecond line", lngFinal}));
    EXPECT_EQ(env.numberedTextCRLF(12), (TLngStrRec{"First line\r\nsecond line", lngFinal}));
    EXPECT_EQ(lngNumberedTextRec2(20, "3", "Müller"), (TLngStrRec{"3 keys of Müller", lngFinal}));
    EXPECT_EQ(lngNumberedTextRec1(20, "%1%2"), (TLngStrRec{"%1%2 keys of %2", lngFinal})); // inserted text not searched
    // Only %1 is filled; a placeholder without a value stays in the text.
    EXPECT_EQ(lngNumberedTextInt(20, -7), "-7 keys of %2");
    // A number no group carries and the number 0 both give an empty record.
    EXPECT_EQ(lngNumberedTextRec(99), TLngStrRec{});
    EXPECT_EQ(lngNumberedTextRec(0), TLngStrRec{});

    env.setCurrentLanguage(12);
    EXPECT_EQ(lngNumberedTextRec(21), (TLngStrRec{"Nur deutsch", lngGerman})); // first phrase that is no remark
    EXPECT_EQ(lngNumberedTextRec(20).Text, "%1 keys of %2");                   // second language
    // The phrase is chosen in this order: current language, second language, English, then the
    // first phrase that is no remark.
    env.setSecondLanguage(lngGerman);
    EXPECT_EQ(lngNumberedTextRec(20).Text, "%1 Schlüssel von %2");
    env.setSecondLanguage(31);
    EXPECT_EQ(lngNumberedTextRec(20).Text, "%1 keys of %2"); // English as the last choice but one
}

TEST(LngNumbered, UndeterminedCurrentLanguageIsFixedOnFirstUse)
{
    ScopedUserLanguage german(lngGerman);
    ScopedEnvironment scoped;
    ASSERT_NE(loadBasic(scoped.env()), nullptr);
    // Asking for the current language only works out the default. Fetching a numbered text stores
    // it, which the check further down shows.
    EXPECT_EQ(lngCurrentLanguage(), lngGerman); // not stored
    EXPECT_EQ(scoped.env().currentLanguage(), lngNone);
    EXPECT_EQ(lngNumberedTextRec(20).Text, "%1 Schlüssel von %2");
    EXPECT_EQ(scoped.env().currentLanguage(), lngGerman);
    EXPECT_EQ(lngCurrentLanguageCode(), "DE");
}

TEST(LngTextTable, UnitTablesTranslateAndKeepLineBreaks)
{
    ScopedEnvironment scoped;
    scoped.env().addFromText("DE=Anzahl\r\nEN=Quantity\r\n\r\nDE=Erste#13#Zweite\r\nEN=First#13#Second\r\n\r\n"
                             "DE=%1 gefunden\r\nEN=%1 found");
    scoped.env().setCurrentLanguage(lngEnglish);
    // The numbers may have gaps; each text is German and goes through the environment's
    // translation when it is fetched.
    TLngUnitTexts texts("TestUnit", {{1, "Anzahl:"}, {2, "Erste#13#Zweite"}, {5, "%1 gefunden"}, {6, "Ohne"}});

    EXPECT_EQ(texts.rec(1), (TLngStrRec{"Quantity:", lngEnglish}));
    // The line break has been put in, so the record is marked lngFinal, unlike the first text,
    // which reports English.
    EXPECT_EQ(texts.rec(2), (TLngStrRec{"First\rSecond", lngFinal}));
    EXPECT_EQ(texts.rec(6), (TLngStrRec{"Ohne", lngGerman}));
    EXPECT_EQ(texts.rec(3), TLngStrRec{}); // a gap in the numbers
    // The inserted "%1" is not replaced a second time.
    EXPECT_EQ(texts.text1(5, "%1"), "%1 found");
    // Number 0 holds the unit's name, which is why the table counts five entries for four texts;
    // gaps are not counted.
    EXPECT_EQ(texts.text(0), "TestUnit");
    EXPECT_EQ(lngTableTextRec(nullptr, 1), TLngStrRec{});

    const TMLStringList* table = texts.table();
    EXPECT_EQ(table, texts.table()); // built once
    EXPECT_EQ(table->count(), 5);
    // Building the table enters it at the end of the global list, which owns it.
    EXPECT_EQ(gTextTables->back().get(), table);
}

TEST(LngUserLanguage, LocaleNamesMapToWindowsIds)
{
    // readUserLanguageFrom writes to the two globals in each round; this object puts the former
    // values back at the end.
    ScopedUserLanguage keep(0, 0);
    struct Case {
        const char* locale;
        TLngId id;
        TLngId englishVariant;
    };
    // What follows the dot or the @ is ignored. English without a region and Canadian English
    // count as US English, British English does not; a locale that names no language gives lngNone
    // and plain English as the variant.
    const Case cases[] = {
        {"en_US.UTF-8", lngEnglish, lngUSEnglish},
        {"en_CA", lngEnglish, lngUSEnglish},
        {"en_GB.UTF-8", lngEnglish, lngEnglish},
        {"en", lngEnglish, lngUSEnglish},
        {"de_DE.UTF-8@euro", lngGerman, lngEnglish},
        {"fr_FR", 12, lngEnglish},
        {"C", lngNone, lngEnglish},
        {"", lngNone, lngEnglish},
    };
    for (const Case& c : cases) {
        readUserLanguageFrom(c.locale);
        EXPECT_EQ(gUserLangId, c.id) << c.locale;
        EXPECT_EQ(lngEnglishVariant(), c.englishVariant) << c.locale;
        EXPECT_EQ(lngResolveEnglish(lngEnglish), c.englishVariant) << c.locale;
        // Only plain English is exchanged for the variant; another language passes through as it
        // is.
        EXPECT_EQ(lngResolveEnglish(lngGerman), lngGerman);
    }
}

TEST(LngGermanOrEnglish, PicksByCurrentLanguage)
{
    ScopedEnvironment scoped;
    scoped.env().addFromText("EN=Close\r\nFR=Fermer\r\nDE=Schließen");
    scoped.env().switchLanguage(lngGerman, lngEnglish);
    EXPECT_EQ(lngGermanOrEnglish("Zu", "Close"), (TLngStrRec{"Zu", lngGerman}));
    scoped.env().switchLanguage(lngEnglish, lngEnglish);
    EXPECT_EQ(lngGermanOrEnglish("Zu", "Close"), (TLngStrRec{"Close", lngEnglish}));
    scoped.env().switchLanguage(12, lngEnglish);
    // With a current language that is neither of the two, the loaded files are asked. "Zu" is in
    // none of them, so the match comes from the English text.
    EXPECT_EQ(lngGermanOrEnglish("Zu", "Close"), (TLngStrRec{"Fermer", 12}));
}

TEST(LngTranslated, FromEitherSourceAndUnchangedWithoutEnvironment)
{
    {
        ScopedEnvironment scoped;
        scoped.env().addFromText("EN=Close\r\nFR=Fermer\r\nDE=Schließen");
        scoped.env().switchLanguage(12, lngEnglish);
        // Without a second argument the text is taken as German.
        EXPECT_EQ(lngTranslated("Schließen"), "Fermer");
        EXPECT_EQ(lngTranslated("Close", lngEnglish), "Fermer");
        EXPECT_EQ(lngTranslated("Unbekannt"), "Unbekannt");
    }
    TLngEnvironment* saved = gLngEnv;
    // ScopedEnvironment installs a live environment, so the case without one is set up by hand and
    // undone afterwards.
    gLngEnv = nullptr;
    EXPECT_EQ(lngTranslated("Schließen"), "Schließen");
    gLngEnv = saved;
}

namespace
{

// Stands in for the translator of a window and only writes down each call, so the test can see who
// was called and with what.
class FakeTranslator : public TFormTranslatorBase
{
public:
    FakeTranslator(const void* form, bool topLevel, std::vector<std::string>& calls)
        : m_form(form), m_topLevel(topLevel), m_calls(calls)
    {
    }
    const void* form() const override { return m_form; }
    bool isTopLevel() const override { return m_topLevel; }
    void translateTo(TLngId language, TLngId second) override
    {
        // Written as form address, language and second language, so form 1 switched to 12 with
        // German as second gives "1:12/7".
        m_calls.push_back(std::to_string(reinterpret_cast<std::uintptr_t>(m_form)) + ":" + std::to_string(language) +
                          "/" + std::to_string(second));
    }

private:
    const void* m_form;
    bool m_topLevel;
    std::vector<std::string>& m_calls;
};

} // namespace

TEST(LngSwitch, TranslatesWindowsOnlyWhenFilesAreLoaded)
{
    // Declared before env, which owns the translators that refer to it, so it outlives them.
    std::vector<std::string> calls;
    TLngEnvironment env;
    // Made-up addresses: they serve as identities and must not be dereferenced.
    const auto* window = reinterpret_cast<const void*>(std::uintptr_t{1});
    const auto* frame = reinterpret_cast<const void*>(std::uintptr_t{2});
    env.addFormTranslator(std::make_unique<FakeTranslator>(window, true, calls));
    env.addFormTranslator(std::make_unique<FakeTranslator>(frame, false, calls));

    // Without a loaded file the switch does nothing at all, and the current language stays
    // undetermined.
    env.switchLanguage(12, lngEnglish);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(env.currentLanguage(), lngNone);

    env.addFromText("DE=Ja\r\nFR=Oui");
    env.switchLanguage(12, lngGerman);
    // Only the top-level window is called; the translator of the frame is registered but skipped.
    EXPECT_EQ(calls, std::vector<std::string>{"1:12/7"});
    EXPECT_EQ(env.currentLanguage(), 12);
    EXPECT_EQ(env.userLanguage(), 12);
    EXPECT_EQ(env.secondLanguage(), lngGerman);

    // Removes the window's translator alone; the frame's stays registered and can still be found.
    env.unregisterForm(window);
    EXPECT_EQ(env.findFormTranslator(window), nullptr);
    EXPECT_NE(env.findFormTranslator(frame), nullptr);
    EXPECT_EQ(env.formTranslatorCount(), 1);
}
