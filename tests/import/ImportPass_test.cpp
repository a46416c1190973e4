#include "foundation/CommaText.h"
#include "foundation/LngUnit.h"
#include "foundation/LoopRun.h"
#include "import/ImportHandoverRows.h"
#include "import/ImportPass.h"
#include "import/ImportTexts.h"
#include "store/ItemLockUnit.h"
#include "store/KindWords.h"

#include "ImportPassTestSupport.h"
#include "support/LanguageTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{

TEST_F(ImportPassTest, KeysCheckPassWritesNothingAndNamesTheUnknownSystem)
{
    write("keys.csv", kKeysCsv);
    ASSERT_TRUE(model->loadProfile(write("keys.ipo", kKeysIpo), true, false));
    const std::string before = fileBytes();

    EXPECT_TRUE(RunImportPass(*model, true, false));
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(boxes(TMsgDlgType::Error), std::vector<std::string>{importText1(19, "Anlage9")});
    EXPECT_EQ(find(4, "K1"), 0);
}

TEST_F(ImportPassTest, KeysImportPassCreatesKnownSystemRowsAndFailsTheUnknown)
{
    write("keys.csv", kKeysCsv);
    ASSERT_TRUE(model->loadProfile(write("keys.ipo", kKeysIpo), true, false));

    EXPECT_FALSE(RunImportPass(*model, false, false));
    const std::int32_t k1 = find(4, "K1");
    ASSERT_NE(k1, 0);
    EXPECT_EQ(db->getField(k1, "ks"), "1");
    EXPECT_EQ(db->getField(k1, "total"), "3");
    EXPECT_EQ(db->getField(k1, "cnt"), "3");
    EXPECT_EQ(find(4, "K2"), 0);
    EXPECT_EQ(boxes(TMsgDlgType::Error),
              std::vector<std::string>{importText1(22, "3") + "\r" + importText1(19, "Anlage9")});
    // Saved: a fresh reader sees the key.
    TMiniDB other;
    setWorkstationNames("leser", "pc9");
    ASSERT_TRUE(other.openDB(folder(), "Kunde", "Clavora"));
    EXPECT_NE(other.findByName("K1", 4, 0), 0);
    other.closeDB();
    setWorkstationNames("anna", "pc1");
}

TEST_F(ImportPassTest, PersonsImportMatchesCreatesLinksAndRemovesUnlisted)
{
    write("persons.csv", kPersonsCsv);
    ASSERT_TRUE(model->loadProfile(write("persons.ipo", kPersonsIpo), true, false));
    ASSERT_TRUE(model->options.removeUnlistedPersons);

    EXPECT_TRUE(RunImportPass(*model, false, false)) << testing::PrintToString(dialogs.requests().size());
    EXPECT_EQ(find(5, "Meier, Hans"), 0) << "the stored name stays";
    EXPECT_EQ(db->getField(50, "n"), "Hans Meier");
    EXPECT_EQ(db->getField(50, "Abt"), "Verwaltung");
    EXPECT_EQ(db->getField(50, "Nr"), "1001");
    EXPECT_EQ(splitCommaText(db->getField(50, "r")), (std::vector<std::string>{"neu", "Zeile 2"}));
    EXPECT_EQ(db->countLinks(50, 2), 1);
    EXPECT_TRUE(db->isLinked(50, 2, 40));

    const std::int32_t eva = find(5, "Schulz, Eva");
    ASSERT_NE(eva, 0);
    EXPECT_TRUE(db->isLinked(eva, 2, 40));
    const std::int32_t hausB = find(2, "Haus B");
    ASSERT_NE(hausB, 0);
    const std::int32_t otto = find(5, "Kurz, Otto");
    ASSERT_NE(otto, 0);
    EXPECT_TRUE(db->isLinked(otto, 2, hausB));
    EXPECT_EQ(db->getField(otto, "Abt"), "");

    EXPECT_FALSE(db->isActive(51)) << "Alt, Anna was not listed";
    for (std::int32_t id : {50, eva, otto})
        EXPECT_EQ(db->getField(id, "fromImport"), "");
    EXPECT_TRUE(boxes(TMsgDlgType::Error).empty());
}

// The remark column is the cell's text as it stands: commas, blanks and quotes stay, only "<BR>" starts a new line and
// trailing blank lines go. Stored as the comma text of the lines, as the record page stores its memo.
TEST_F(ImportPassTest, ARemarkCellIsStoredAsTheFileWroteIt)
{
    struct Case {
        const char* csvCell; // as a CSV file holds it
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases{
        {"aus Import", {"aus Import"}},
        {"\"Fach 3, oben \"\"links\"\"\"", {"Fach 3, oben \"links\""}},
        {"Zeile1<BR>Zeile 2", {"Zeile1", "Zeile 2"}},
        {"\"Zimmer 12, 1. OG\"", {"Zimmer 12, 1. OG"}},
        {"eins<br> <BR>drei, \t vier<bR> <BR>", {"eins", " ", "drei, \t vier"}},
        {"\"Grüße; \"\"Ärger\"\"\"", {"Grüße; \"Ärger\""}},
        // A line break typed in the cell starts a line too, however the file wrote it.
        {"\"eins\nzwei\"", {"eins", "zwei"}},
        {"\"eins\r\nzwei, drei\r\n\r\nvier\"", {"eins", "zwei, drei", "", "vier"}},
        {"\"eins\rzwei<BR>drei\n\"", {"eins", "zwei", "drei"}},
    };
    for (const Case& c : cases) {
        write("persons.csv",
              std::string("Name;Abteilung;Nr.;Gebäude;Bemerkung\r\nMeier, Hans;;;Haus A;") + c.csvCell + "\r\n");
        ASSERT_TRUE(model->loadProfile(write("persons.ipo", kPersonsIpo), true, false));
        model->options.removeUnlistedPersons = false;
        ASSERT_TRUE(RunImportPass(*model, false, false)) << c.csvCell;
        EXPECT_EQ(splitCommaText(db->getField(50, "r")), c.lines) << c.csvCell;
    }
}

// In a one-line field a line break of the cell is a blank, as it is drawn in the grid.
TEST_F(ImportPassTest, ALineBreakInAOneLineFieldIsABlank)
{
    write("persons.csv", "Name;Abteilung;Nr.;Gebäude;Bemerkung\r\n\"Meier,\r\nHans\";\"Technik\nNord\";\"10\r01\";"
                         "Haus A;\"a\nb\"\r\n");
    ASSERT_TRUE(model->loadProfile(write("persons.ipo", kPersonsIpo), true, false));
    model->options.removeUnlistedPersons = false;
    ASSERT_TRUE(RunImportPass(*model, false, false));
    EXPECT_EQ(db->getField(50, "n"), "Hans Meier") << "found as Meier, Hans";
    EXPECT_EQ(db->getField(50, "Abt"), "Technik Nord");
    EXPECT_EQ(db->getField(50, "Nr"), "10 01");
    EXPECT_EQ(splitCommaText(db->getField(50, "r")), (std::vector<std::string>{"a", "b"}));
}

TEST_F(ImportPassTest, UnknownBuildingFailsItsRowAndKeepsUnlistedPersons)
{
    write("persons.csv", kPersonsCsv);
    ASSERT_TRUE(model->loadProfile(write("persons.ipo", kPersonsIpo), true, false));
    model->options.createBuildings = false;

    EXPECT_FALSE(RunImportPass(*model, false, false));
    EXPECT_EQ(find(5, "Kurz, Otto"), 0);
    EXPECT_TRUE(db->isActive(51)) << "a failing row keeps the unlisted persons";
    const auto errors = boxes(TMsgDlgType::Error);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0], importText1(22, "4") + "\r" + importText1(20, "Haus B"));
    EXPECT_EQ(boxes(TMsgDlgType::Warning), std::vector<std::string>{importText(33)});
}

// A row's error box is left by Escape or its close button (Cancel): at the second of many rows nothing more is shown,
// and the work goes on. The check pass checks every row and says once how many boxes were left out; the import
// pass, whose boxes wait for the write access to be given back, says it with what it imported and saved, in the
// user's language.
TEST_F(ImportPassTest, LeavingTheSecondRowsErrorBoxShowsNoMore)
{
    // 30 rows naming an unknown building fail; the 15 between them import.
    std::string csv = "Name;Abteilung;Nr.;Gebäude;Bemerkung\r\n";
    for (int i = 0; i < 45; ++i)
        csv += "Person " + std::to_string(i) + ";;;" +
               (i % 3 == 2 ? std::string("Haus A") : "Haus " + std::to_string(i)) + ";\r\n";
    csv += ";;;;\r\n"; // a row of blanks is no row of the table's
    struct Case {
        bool checkOnly;
        TLngId language;
        std::string lastBox;
    };
    const std::vector<Case> cases{
        {true, lngGerman, "Nach 2 von 30 Meldungen abgebrochen: die übrigen werden nicht angezeigt."},
        {false, lngGerman,
         "Nach 2 von 30 Meldungen abgebrochen: die übrigen werden nicht angezeigt.\r"
         "Zeilen importiert und gespeichert: 15; nicht importiert: 30."},
        {false, lngEnglish,
         "Stopped after 2 of 30 messages: the others are not shown.\r"
         "Rows imported and saved: 15; not imported: 30."},
    };
    TLngEnvironment language;
    ASSERT_TRUE(testsupport::loadShippedLanguageFile(language));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.checkOnly ? "check pass" : "import pass") + (c.language == lngEnglish ? " en" : ""));
        write("persons.csv", csv);
        ASSERT_TRUE(model->loadProfile(write("persons.ipo", kPersonsIpo), true, false));
        model->options.createBuildings = false;
        const std::size_t before = dialogs.requests().size();
        dialogs.answer(mrOk);
        dialogs.answer(mrCancel);
        language.setUserLanguage(c.language);
        language.setCurrentLanguage(c.language);
        TLngEnvironment* const savedLanguage = std::exchange(gLngEnv, &language);
        EXPECT_FALSE(RunImportPass(*model, c.checkOnly, false));
        gLngEnv = savedLanguage;
        std::vector<std::string> rowBoxes;
        std::vector<std::string> after;
        for (std::size_t i = before; i < dialogs.requests().size(); ++i) {
            const std::string& text = dialogs.requests()[i].text;
            const bool rowBox = text.rfind(importText1(22, ""), 0) == 0 || text.rfind("Error in line", 0) == 0;
            (rowBox ? rowBoxes : after).push_back(text);
        }
        EXPECT_EQ(rowBoxes.size(), 2u);
        EXPECT_NE(std::find(after.begin(), after.end(), c.lastBox), after.end()) << testing::PrintToString(after);
        EXPECT_EQ(find(5, "Person 2") != 0, !c.checkOnly);
        EXPECT_EQ(find(5, "Person 3"), 0);
    }
}

// The wait panel's Cancel at row 20 of an import whose failing rows' boxes wait for the write access: none of them
// is shown after the Cancel, and one box says where it stopped and what the pass imported and saved, naming the rows
// not imported, those that failed apart from those never reached; "the rows before are imported" would not hold, as
// rows before failed.
TEST_F(ImportPassTest, APassCancelledWithRowsFailedBeforeSaysWhatItSaved)
{
    std::string csv = "Name;Abteilung;Nr.;Gebäude;Bemerkung\r\n";
    for (int i = 0; i < 45; ++i)
        csv += "Person " + std::to_string(i) + ";;;" +
               (i % 3 == 2 ? std::string("Haus A") : "Haus " + std::to_string(i)) + ";\r\n";
    write("persons.csv", csv);
    ASSERT_TRUE(model->loadProfile(write("persons.ipo", kPersonsIpo), true, false));
    model->options.createBuildings = false;
    model->seams.progress = [this](int) {
        if (model->grid().row() == 20)
            (void)stopRunningLoops(); // the wait panel's Cancel
    };
    const std::size_t before = dialogs.requests().size();
    EXPECT_FALSE(RunImportPass(*model, false, false));
    std::vector<std::string> shown;
    for (std::size_t i = before; i < dialogs.requests().size(); ++i)
        shown.push_back(dialogs.requests()[i].text);
    // The warning that unlisted persons were kept (rows failed) tells of another thing, and stays.
    EXPECT_EQ(shown,
              (std::vector<std::string>{importText(33), "Der Import wurde in Zeile 20 abgebrochen.\r"
                                                        "Zeilen importiert und gespeichert: 6; nicht importiert: 39.\r"
                                                        "Fehlerhafte Zeilen: 2-3, 5-6, 8-9, 11-12, 14-15, 17-18, 20\r"
                                                        "Nicht mehr erreichte Zeilen: 21-46"}));
    EXPECT_EQ(model->passFailures.back(), shown.back());
    EXPECT_NE(find(5, "Person 17"), 0);
    EXPECT_EQ(find(5, "Person 20"), 0);
}

// The system ends the program at the first failed row's box, which waits after the pass until the write access is
// given back: by a terminating signal (that box is left and nobody answers what follows) or by the display's death
// (the toolkit's exit() from inside the box, nothing after it runs). The account kept for the next start says that
// the system ended it after the rows, what was saved and which rows failed, as a stop inside the pass does. Before,
// it kept only the counts.
TEST_F(ImportPassTest, ASystemsEndAtAFailedRowsBoxAfterThePassKeepsTheFailedRowsAndItsCause)
{
    struct TExited {
    };
    for (const bool byExit : {false, true}) {
        SCOPED_TRACE(byExit ? "the display dies" : "a terminating signal");
        const std::string table = "Bezeichnung;Schließanlage;Anzahl\r\n"
                                  "A" +
                                  std::to_string(byExit) +
                                  ";Anlage1;1\r\n"
                                  "B;Anlage9;1\r\n"
                                  "C" +
                                  std::to_string(byExit) +
                                  ";Anlage1;1\r\n"
                                  "D;Anlage9;1\r\n"
                                  "E" +
                                  std::to_string(byExit) + ";Anlage1;1\r\n";
        write("keys.csv", table);
        ASSERT_TRUE(model->loadProfile(write("keys.ipo", kKeysIpo), true, false));
        std::vector<TToldText> kept;
        std::optional<TNobodyAnswers> nobody;
        class EndAtTheRowsBox : public IDialogHost
        {
        public:
            explicit EndAtTheRowsBox(std::function<void()> end) : m_end(std::move(end)) {}
            TDialogAnswer execute(const TDialogRequest& request) override
            {
                texts.push_back(request.text);
                m_end();
                return {mrCancel, {}, false};
            }
            std::vector<std::string> texts;

        private:
            std::function<void()> m_end;
        } host([&] {
            const auto keep = [&kept](const TToldText& t) { kept.push_back(t); };
            if (!byExit) {
                nobody.emplace([](std::string_view) {}, keep);
                return;
            }
            const TNobodyAnswers end([](std::string_view) {}, keep);
            tellAccountsCutOff();
            throw TExited();
        });
        {
            const TScopedDialogHost scoped(&host);
            if (byExit)
                EXPECT_THROW((void)RunImportPass(*model, false, false), TExited);
            else
                EXPECT_FALSE(RunImportPass(*model, false, false));
        }
        nobody.reset();
        ASSERT_EQ(host.texts.size(), 1u) << "nothing shown after the end";
        EXPECT_EQ(host.texts.front().rfind(importText1(22, "3"), 0), 0u) << host.texts.front();
        EXPECT_NE(find(4, "C" + std::to_string(byExit)), 0) << "the rows before and after the failed ones are saved";
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept.front().shown(), "Tabellenimport aus " + model->fileName() +
                                            ":\r"
                                            "Das Programm wurde nach den Zeilen des Imports vom System beendet.\r"
                                            "Zeilen importiert und gespeichert: 3; nicht importiert: 2.\r"
                                            "Fehlerhafte Zeilen: 3, 5");
        const testsupport::TScopedShippedLanguage english(lngEnglish);
        ASSERT_TRUE(english.loaded());
        TToldText read;
        ASSERT_TRUE(TToldText::fromKept(kept.front().kept(), read));
        EXPECT_EQ(read.shown(), "Table import from " + model->fileName() +
                                    ":\r"
                                    "The program was ended by the system after the rows of the import.\r"
                                    "Rows imported and saved: 3; not imported: 2.\r"
                                    "Rows that failed: 3, 5");
    }
}

// A failed pass leaves no person marked as listed: the next pass, whose list lacks Hans Meier, removes him.
TEST_F(ImportPassTest, AFailedPassLeavesNoListedMarksForTheNext)
{
    write("persons.csv", kPersonsCsv);
    ASSERT_TRUE(model->loadProfile(write("persons.ipo", kPersonsIpo), true, false));
    model->options.createBuildings = false;
    EXPECT_FALSE(RunImportPass(*model, false, false));
    const std::int32_t eva = find(5, "Schulz, Eva");
    for (std::int32_t id : {50, eva})
        EXPECT_EQ(db->getField(id, "fromImport"), "") << id;

    write("persons.csv", "Name;Abteilung;Nr.;Gebäude;Bemerkung\r\nSchulz, Eva;Technik;1002;Haus A;\r\n");
    ASSERT_TRUE(model->loadProfile(write("persons.ipo", kPersonsIpo), true, false));
    EXPECT_TRUE(RunImportPass(*model, false, false));
    EXPECT_TRUE(db->isActive(eva));
    EXPECT_FALSE(db->isActive(50)) << "Hans Meier was listed only by the failed pass";
    EXPECT_FALSE(db->isActive(51));
}

TEST_F(ImportPassTest, PersonNamesMatchInEitherOrder)
{
    struct Case {
        const char* a;
        const char* b;
        bool match;
    };
    for (const Case& c : {Case{"Meier, Hans", "Hans Meier", true}, Case{"HANS  MEIER", "Hans Meier", true},
                          Case{"Hans Meier", "Meier, Hans", true}, Case{"Meier Hans", "Hans Meier", true},
                          Case{"Meier, Hans", "Hans Meyer", false}, Case{"Hans", "Hans Meier", false}})
        EXPECT_EQ(PersonNamesMatch(c.a, c.b), c.match) << c.a << " / " << c.b;
}

TEST_F(ImportPassTest, AnotherWorkstationsRecordLockStopsThePassBeforeWriting)
{
    write("persons.csv", kPersonsCsv);
    ASSERT_TRUE(model->loadProfile(write("persons.ipo", kPersonsIpo), true, false));
    // A fake lock line of a living workstation.
    testsupport::writeFileBytes(dataFile() + ".wpi", "bert@pc2=50\r\n");
    TPresenceMark bert(dataFile() + ".wpi", "bert@pc2");
    const std::string before = fileBytes();

    EXPECT_FALSE(RunImportPass(*model, false, false));
    EXPECT_EQ(fileBytes(), before);
    ASSERT_FALSE(dialogs.requests().empty());
    EXPECT_NE(dialogs.last().text.find("bert@pc2"), std::string::npos) << dialogs.last().text;
}

TEST_F(ImportPassTest, PassShowsEveryFourthRowAndTellsTheWindowWhileItRuns)
{
    std::string csv = "Name;Abteilung;Nr.;Gebäude;Bemerkung\r\n";
    for (int i = 1; i <= 10; ++i)
        csv += "Person " + std::to_string(i) + ";;;Haus A;\r\n";
    write("persons.csv", csv);
    ASSERT_TRUE(model->loadProfile(write("persons.ipo", kPersonsIpo), true, false));
    std::vector<std::string> events;
    model->seams.scrollToRow = [&](int row) { events.push_back("row " + std::to_string(row)); };
    model->seams.passRunning = [&](bool on) { events.push_back(on ? "running" : "done"); };
    model->seams.pump = [&] { events.push_back("pump"); };

    EXPECT_TRUE(RunImportPass(*model, true, false));
    // Grid rows 2 to 11 hold the data: the first data row, rows 4 and 8, and the first data row again.
    EXPECT_EQ(events,
              (std::vector<std::string>{"running", "row 2", "row 4", "pump", "row 8", "pump", "row 2", "done"}));

    // Refused before the rows are touched: the window is never told.
    events.clear();
    testsupport::writeFileBytes(dataFile() + ".wpi", "bert@pc2=50\r\n");
    TPresenceMark bert(dataFile() + ".wpi", "bert@pc2");
    EXPECT_FALSE(RunImportPass(*model, false, false));
    EXPECT_TRUE(events.empty()) << testing::PrintToString(events);
}

// The fixture with the person's first and last name columns, which the catalogue has as values of the row.
class PersonNameColumnsTest : public ImportPassTest
{
protected:
    std::string extraFields() const override
    {
        return "5\tPerson\t0\tVorname\tpersname1\t\t\tvirtual\t167\r\n"
               "5\tPerson\t0\tNachname\tpersname2\t\t\tvirtual\t168\r\n"
               "5\tPerson\t0\texterne ID\textID\t\t\t\t179\r\n";
    }

    // Loads the table with the mapping (the fields' IDs, each followed by ";").
    void load(const std::string& csv, const std::string& fields)
    {
        write("persons.csv", csv);
        ASSERT_TRUE(model->loadProfile(write("persons.ipo", "DataFileName=persons.csv\r\nContainsColumnHeader=1\r\n"
                                                            "PrimaryContentClass=5\r\nKeySystemID=0\r\nBuildingID=0\r\n"
                                                            "Fields=" +
                                                                fields + "\r\n"),
                                       true, false));
    }

    std::string rowError(int row, const std::string& error) const
    {
        return importText1(22, std::to_string(row)) + "\r" + error;
    }

    // The boxes of that kind shown since the mark.
    std::vector<std::string> boxesSince(std::size_t mark, TMsgDlgType kind) const
    {
        std::vector<std::string> texts;
        for (std::size_t i = mark; i < dialogs.requests().size(); ++i)
            if (dialogs.requests()[i].kind == kind)
                texts.push_back(dialogs.requests()[i].text);
        return texts;
    }

    // The persons the client holds beside the fixture's two.
    std::vector<std::string> importedPersons() const
    {
        std::vector<std::string> names;
        for (std::int32_t id = 52; id < 200; ++id)
            if (db->kindOfId(id) == 5)
                names.push_back(db->getField(id, "n") + " / " + db->getField(id, "Abt"));
        return names;
    }
};

// However the name is split into columns, each row's person is named whole: a first name column joins the name
// column's last name, and a row naming no person is an error the check already shows.
TEST_F(PersonNameColumnsTest, EveryMappingOfTheNameColumnsNamesThePersonWhole)
{
    struct Case {
        const char* mapping;
        std::string csv;
        std::string fields;
        std::vector<std::string> persons; // name / department
        int rowWithoutName;               // 0: every row names its person
    };
    const std::string parts = "Müller;Hans;A\r\nSchmidt;Eva;B\r\nMeier;;C\r\n";
    const std::vector<std::string> joined{"Müller, Hans / A", "Schmidt, Eva / B", "Meier / C"};
    const std::vector<Case> cases{
        {"Name + Vorname", "Name;Vorname;Abteilung\r\n" + parts, "166;167;169;", joined, 0},
        {"Nachname + Vorname", "Nachname;Vorname;Abteilung\r\n" + parts, "168;167;169;", joined, 0},
        {"Name alone", "Name;Abteilung\r\nMüller, Hans;A\r\nSchmidt, Eva;B\r\nMeier;C\r\n", "166;169;", joined, 0},
        {"Vorname alone", "Vorname;Abteilung\r\nHans;A\r\nEva;B\r\n;C\r\n", "167;169;", {"Hans / A", "Eva / B"}, 4},
        {"Name + Vorname, a row without either",
         "Name;Vorname;Abteilung\r\nMüller;Hans;A\r\n;;B\r\n",
         "166;167;169;",
         {"Müller, Hans / A"},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mapping);
        TearDown();
        SetUp();
        load(c.csv, c.fields);
        const std::size_t mark = dialogs.requests().size();
        const std::vector<std::string> noErrors;
        const std::vector<std::string> errors =
            c.rowWithoutName == 0
                ? noErrors
                : std::vector<std::string>{rowError(c.rowWithoutName, importText1(40, ItemKindWord(5, false).Text))};
        EXPECT_EQ(RunImportPass(*model, true, false), c.rowWithoutName == 0);
        EXPECT_EQ(boxesSince(mark, TMsgDlgType::Error), errors);
        EXPECT_TRUE(boxesSince(mark, TMsgDlgType::Warning).empty());
        EXPECT_EQ(RunImportPass(*model, false, false), c.rowWithoutName == 0);
        EXPECT_EQ(importedPersons(), c.persons);
    }
}

// Rows the matching rules take for one person go into one record, and the check says which; rows of different
// persons never do, however many.
TEST_F(PersonNameColumnsTest, OnlyRowsTheMatchingRulesMakeOnePersonGoIntoOneAndTheCheckSaysSo)
{
    std::string csv = "Name;Vorname;Abteilung;Bemerkung\r\n";
    for (int i = 1; i <= 11; ++i)
        csv += "Name" + std::to_string(i) + ";Vorname" + std::to_string(i) + ";;Zeile " + std::to_string(i) + "\r\n";
    load(csv, "166;167;169;172;");
    std::size_t mark = dialogs.requests().size();
    EXPECT_TRUE(RunImportPass(*model, true, false));
    EXPECT_EQ(dialogs.requests().size(), mark);
    ASSERT_TRUE(RunImportPass(*model, false, false));
    for (int i = 1; i <= 11; ++i) {
        const std::int32_t id = find(5, "Name" + std::to_string(i) + ", Vorname" + std::to_string(i));
        ASSERT_NE(id, 0) << i;
        EXPECT_EQ(splitCommaText(db->getField(id, "r")), std::vector<std::string>{"Zeile " + std::to_string(i)});
    }

    // Row 4 is row 2's person in other letters; row 5 is the stored Hans Meier, whom only one row names.
    TearDown();
    SetUp();
    load("Name;Vorname;Abteilung\r\nMüller;Hans;A\r\nSchmidt;Eva;B\r\nMÜLLER;hans;C\r\nMeier;Hans;D\r\n",
         "166;167;169;");
    std::string note = importText1(41, "4");
    lngReplacePlaceholder(note, "%2", "2");
    lngReplacePlaceholder(note, "%3", ItemKindWord(5, false).Text + " \"MÜLLER, hans\"");
    for (const bool checkOnly : {true, false}) {
        mark = dialogs.requests().size();
        EXPECT_TRUE(RunImportPass(*model, checkOnly, false));
        EXPECT_EQ(boxesSince(mark, TMsgDlgType::Warning),
                  checkOnly ? std::vector<std::string>{note} : std::vector<std::string>{});
    }
    EXPECT_EQ(importedPersons(), (std::vector<std::string>{"Müller, Hans / C", "Schmidt, Eva / B"}));
    EXPECT_EQ(db->getField(50, "Abt"), "D");
}

// A name or an external id is stored as the cell gives it, whatever its length in characters; one longer than a
// record takes is refused with a row error naming the row, the column and the limit, and nothing of it is cut.
TEST_F(PersonNameColumnsTest, ANameIsStoredWholeOrRefusedWithItsRowAndLimit)
{
    struct Case {
        const char* what;
        std::string header;
        std::string cells;
        std::string fields;
        std::string stored;  // the person's name, when the row imports
        std::string refused; // else the row's error after "Fehler in Zeile 2"
    };
    const auto tooLong = [](const std::string& column, std::size_t chars, std::size_t limit) {
        std::string text = importText1(38, column);
        lngReplacePlaceholder(text, "%2", std::to_string(chars));
        lngReplacePlaceholder(text, "%3", std::to_string(limit));
        return text;
    };
    std::string umlauts;
    for (int i = 0; i < 200; ++i)
        umlauts += "ä";
    const std::string a199(199, 'a');
    const std::vector<Case> cases{
        {"200 characters", "Name", std::string(200, 'n'), "166;", std::string(200, 'n'), ""},
        {"200 umlauts, 400 bytes", "Name", umlauts, "166;", umlauts, ""},
        {"201 characters", "Name", std::string(201, 'n'), "166;", "", tooLong("Name", 201, 200)},
        {"joined from its parts", "Name;Vorname", a199 + ";Eva", "166;167;", "", tooLong(importText(39), 204, 200)},
        {"an external id of 64", "Name;externe ID", "Eva;" + std::string(64, 'x'), "166;179;", "",
         tooLong("externe ID", 64, 63)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        load(c.header + "\r\n" + c.cells + "\r\n", c.fields);
        const std::size_t mark = dialogs.requests().size();
        const bool imports = c.refused.empty();
        EXPECT_EQ(RunImportPass(*model, true, false), imports);
        EXPECT_EQ(boxesSince(mark, TMsgDlgType::Error),
                  imports ? std::vector<std::string>{} : std::vector<std::string>{rowError(2, c.refused)});
        EXPECT_EQ(RunImportPass(*model, false, false), imports);
        EXPECT_EQ(importedPersons(), imports ? std::vector<std::string>{c.stored + " / "} : std::vector<std::string>{});
    }
}

} // namespace
