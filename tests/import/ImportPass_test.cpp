#include "foundation/CommaText.h"
#include "foundation/LngUnit.h"
#include "foundation/LoopRun.h"
#include "import/ImportHandoverRows.h"
#include "import/ImportPass.h"
#include "import/ImportTexts.h"
#include "store/ItemLockUnit.h"

#include "ImportPassTestSupport.h"
#include "support/LanguageTables.h"

#include <gtest/gtest.h>

#include <algorithm>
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
// is shown after the Cancel, and one box says what the pass imported and saved; "the rows before are imported"
// would not hold, as rows before failed.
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
    EXPECT_EQ(shown, (std::vector<std::string>{importText(33),
                                               "Zeilen importiert und gespeichert: 6; nicht importiert: 39."}));
    EXPECT_EQ(model->passFailures.back(), shown.back());
    EXPECT_NE(find(5, "Person 17"), 0);
    EXPECT_EQ(find(5, "Person 20"), 0);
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

} // namespace
