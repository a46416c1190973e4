/*
 * Drives TImportModel through real files in the test's folder: write() puts a table or profile
 * there and returns its path, loadTable or loadProfile fills the model, and RunImportPass carries
 * the grid's rows into the store. Results are read back from the model's grid and mapping, the
 * store, the recorded dialogs and the error log. Several tests load a good table first and then
 * show what a refused, stopped or blocked step leaves behind. Tests that swap process-wide
 * settings, such as ErrorLogFile or the wait panel factory, set them back afterwards.
 */
#include "foundation/DateUnit.h"
#include "foundation/StoppableWait.h"
#include "foundation/WaitPanelUnit.h"
#include "import/ConcatCellsUnit.h"
#include "import/ImportTexts.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/MiniDBTexts.h"
#include "tables/FileRefusals.h"
#include "support/TestPaths.h"

#include "ImportPassTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace
{

class ImportProfileTest : public ImportPassTest
{
protected:
    // Rows are tab-separated and end in CRLF. The first column matches the number given to
    // selectKind, the last the id used in a Fields list: 191 under 15 is the field headed
    // "Schlüssel".
    std::string extraFields() const override
    {
        return "5\tPerson\t0\tEintritt\tein\tdate\t\t\t173\r\n"
               "15\tÜbergabe\t0\tSchlüssel\tkey\t\t\t\t191\r\n"
               "15\tÜbergabe\t0\tPerson\tpers\t\t\t\t184\r\n"
               "15\tÜbergabe\t0\tDatum\tdat\t\t\t\t188\r\n";
    }

    // Reads grid row 0, which shows the mapped field of each column. The file's own heading line
    // sits below it in row 1, and data starts in row 2; cell() takes the column first.
    std::vector<std::string> headings() const
    {
        std::vector<std::string> texts;
        for (int c = 0; c < model->grid().colCount(); ++c)
            texts.push_back(model->grid().cell(c, 0));
        return texts;
    }
    std::vector<std::int32_t> mappingIds() const
    {
        std::vector<std::int32_t> ids;
        for (const auto& e : model->mapping())
            ids.push_back(e.id());
        return ids;
    }
};

TEST_F(ImportProfileTest, ProfileWrittenReadAndWrittenAgainIsByteIdentical)
{
    // The second name holds a non-ASCII letter. As the profile stores the table's path, that round
    // must produce a profile with a UTF-8 byte-order mark, while the plain name must produce one
    // without.
    for (const char* table : {"persons.csv", "Bürgerliste.csv"}) {
        const std::string data = write(table, kPersonsCsv);
        // A fresh model for each round, so that no option, mapping or table of the round before
        // can reach the saved profile.
        model = std::make_unique<TImportModel>(catalogue);
        model->prepare();
        model->selectKind(5);
        model->setMappingFromIdList("166;0;170;");
        ASSERT_TRUE(model->loadTable(data, false));
        model->options.removeUnlistedPersons = true;
        model->building = 40;
        ASSERT_TRUE(model->saveProfile(dir.file("first.ipo")));
        const std::string first = testsupport::readFileBytes(dir.file("first.ipo"));
        const bool ascii = std::string(table) == "persons.csv";
        EXPECT_EQ(first, std::string(ascii ? "" : "\xEF\xBB\xBF") + "DataFileName=" + data +
                             "\r\nContainsColumnHeader=1\r\nDateFormat=" + model->dateFormat +
                             "\r\nPrimaryContentClass=5\r\nRemoveUnlistedPersons=1\r\nKeySystemID=0\r\n"
                             "BuildingID=40\r\nFields=166;0;170;\r\n");

        // The second model starts from nothing but first.ipo, so a setting that loadProfile
        // dropped would show up as a difference in second.ipo.
        TImportModel again(catalogue);
        again.prepare();
        ASSERT_TRUE(again.loadProfile(dir.file("first.ipo"), true, false));
        ASSERT_TRUE(again.saveProfile(dir.file("second.ipo")));
        EXPECT_EQ(testsupport::readFileBytes(dir.file("second.ipo")), first) << table;
    }
}

TEST_F(ImportProfileTest, FieldsLineMapsKnownIdsAndIgnoresTheRest)
{
    model->selectKind(4);
    // A 0 is a real entry: it holds the place of a column without a field, so 151 stays with the
    // third column.
    model->setMappingFromIdList("147;0;151;");
    EXPECT_EQ(mappingIds(), (std::vector<std::int32_t>{147, 0, 151}));
    EXPECT_EQ(model->mapping()[1].caption, importText(6));
    model->clearMapping();
    // Unknown, non-numeric, empty and negative entries each become 0 instead of being dropped. Six
    // entries therefore stay six, and 152 keeps the sixth column; the semicolon at the end of the
    // list above adds no entry.
    model->setMappingFromIdList("147;999;abc;;-3;152");
    EXPECT_EQ(mappingIds(), (std::vector<std::int32_t>{147, 0, 0, 0, 0, 152}));
}

TEST_F(ImportProfileTest, RepeatGroupHeadsTheRemainingColumns)
{
    write("seven.csv", "a;b;c;d;e;f;g\r\n1;2;3;4;5;6;7\r\n");
    model->selectKind(15);
    ASSERT_TRUE(model->loadTable(dir.file("seven.csv"), false));
    // 2147483647 is no field but the mark that the ids after it repeat to the last column. With
    // seven columns, 191 takes the first and the pair 184;188 fills the other six, three times
    // over.
    model->setMappingFromIdList("191;2147483647;184;188;");
    model->showColumnHeadings();
    EXPECT_EQ(headings(),
              (std::vector<std::string>{" Schlüssel", " Person", " Datum", " Person", " Datum", " Person", " Datum"}));
    model->clearMapping();
    // Without the mark nothing repeats: two ids cover two columns, and the third shows the text
    // for a column the list does not reach.
    model->setMappingFromIdList("191;184;");
    EXPECT_EQ(headings()[2], " " + importText(7));
}

TEST_F(ImportProfileTest, RelativeDataFileLoadsFromTheProfilesFolderAndBuildingNameIgnoresCase)
{
    std::filesystem::create_directories(dir.file("profile"));
    write("profile/keys.csv", kKeysCsv);
    // The building is given by name in other letter case than the store has it, and must still
    // resolve to id 40 below.
    write("profile/keys.ipo", std::string(kKeysIpo) + "BuildingName=HAUS a\r\n");
    // The second argument loads the data file without asking, the third keeps the load quiet,
    // without message boxes.
    ASSERT_TRUE(model->loadProfile(dir.file("profile/keys.ipo"), true, false));
    EXPECT_EQ(model->fileName(), dir.file("profile/keys.csv"));
    EXPECT_EQ(model->grid().cell(0, 2), "K1");
    EXPECT_EQ(model->building, 40);
    EXPECT_EQ(model->kind(), 4);
    EXPECT_TRUE(model->checkEnabled());
    // Loading a profile allows the check but not yet the import, which has to wait for a check
    // pass.
    EXPECT_FALSE(model->importEnabled());

    // Asked first: No keeps the data file unloaded.
    TImportModel asked(catalogue);
    asked.prepare();
    dialogs.answer(mrNo);
    // Declining the data file is no failure: the profile itself is loaded and the call returns
    // true, but without a table there is nothing to check.
    ASSERT_TRUE(asked.loadProfile(dir.file("profile/keys.ipo"), false, false));
    EXPECT_EQ(dialogs.last().text, importText(26) + "\rkeys.csv");
    EXPECT_FALSE(asked.tableLoaded());
    EXPECT_FALSE(asked.checkEnabled());
}

TEST_F(ImportProfileTest, ImportNeedsACheckWithNothingChangedSince)
{
    write("keys.csv", kKeysCsv);
    ASSERT_TRUE(model->loadProfile(write("keys.ipo", kKeysIpo), true, false));
    // The second argument makes this the check pass, the third makes it unattended.
    ASSERT_TRUE(RunImportPass(*model, true, true));
    model->setImportEnabled(true);
    model->addEntry(0);
    EXPECT_FALSE(model->importEnabled());
    // Enabled again because addEntry has just cleared it; otherwise the next expectation would
    // hold whatever setHeadlines did.
    model->setImportEnabled(true);
    model->setHeadlines(false);
    EXPECT_FALSE(model->importEnabled());
}

TEST_F(ImportProfileTest, DateFormatIsChosenByOrderWhateverTheSeparator)
{
    // A month-first machine with "/" offers these samples.
    model->dateFormats = {"MM/DD/YYYY", "DD/MM/YYYY", "YYYY-MM-DD"};
    model->dateFormat = "MM/DD/YYYY";
    write("dates.csv", "Name;Eintritt\r\nHans Meier;03.05.2021\r\nAlt, Anna;31.02.2021\r\n");
    ASSERT_TRUE(model->loadProfile(write("dates.ipo", "DataFileName=dates.csv\r\nContainsColumnHeader=1\r\n"
                                                      "DateFormat=DD.MM.YYYY\r\nPrimaryContentClass=5\r\n"
                                                      "Fields=166;173;\r\n"),
                                   true, false));
    // The profile's DD.MM.YYYY is not among the offered formats, so the one with the same order of
    // day, month and year is taken, despite its other separator.
    EXPECT_EQ(model->dateFormat, "DD/MM/YYYY");
    // Remembered before the pass, which has to read dates in the profile's order and then restore
    // the program's own.
    const char order = gDateOrder;
    EXPECT_TRUE(RunImportPass(*model, false, false));
    // Day first gives 3 May; the machine's month-first order would have made 5 March of
    // 03.05.2021.
    EXPECT_EQ(db->getField(50, "ein"), "2021-05-03");
    EXPECT_EQ(db->getField(51, "ein"), "") << "31 February is no date";
    EXPECT_EQ(gDateOrder, order) << "the program's date format comes back";
}

// A table saved as "Unicode text" (UTF-16 with its byte-order mark, tab-separated) loads as its CSV twin does.
TEST_F(ImportProfileTest, AUnicodeTextTableLoadsIntoTheGrid)
{
    const std::u16string text = u"Bezeichnung\tSchlie\u00dfanlage\tAnzahl\r\nK1\tAnlage1\t3\r\n";
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) {
        // Low byte first, to agree with the little-endian mark FF FE written above.
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    ASSERT_TRUE(model->loadTable(write("keys.txt", bytes), false));
    EXPECT_EQ(model->grid().cell(0, 2), "K1");
    // The literal is split because a hex escape takes every hex digit that follows: the "a" of
    // "anlage" would otherwise be read as part of \x9F.
    EXPECT_EQ(model->grid().cell(1, 1), "Schlie\xC3\x9F"
                                        "anlage");
    EXPECT_TRUE(dialogs.requests().empty());
}

TEST_F(ImportProfileTest, RefusedTablesAndProfilesSayWhyAndTheLoadedTableStays)
{
    write("keys.csv", kKeysCsv);
    ASSERT_TRUE(model->loadProfile(write("keys.ipo", kKeysIpo), true, false));
    // Compared again at the end: no refused load may change these bytes.
    const std::string before = fileBytes();
    const std::string savedLog = ErrorLogFile;
    ErrorLogFile = dir.file("logs/errors.log");
    // Begins with the signature of a zip archive, as an .xlsx does, but filler follows, so the
    // file is recognised and then found damaged.
    std::string zip = "PK\x03\x04";
    zip += std::string(40, '\x01');
    struct Case {
        std::string name;
        std::optional<std::string> bytes; // none: no such file
        // Chooses the loader: loadProfile when true, loadTable when false.
        bool profile;
        TFileReason reason;
    };
    // Contents with zero bytes are built with an explicit length, since a plain literal would end
    // at the first zero. "DataFileName=keys.csv" has 21 characters, so 22 takes in the zero after
    // it.
    const Case cases[] = {
        {"cut.xlsx", zip, false, TFileReason::Damaged},
        // An old binary workbook on which the .xls library reads outside its buffers: refused by its helper.
        {"alt.xls", testsupport::readFileBytes(testsupport::fixturePath("foundation/xls/hostile1.xls")), false,
         TFileReason::Damaged},
        {"bild.png", std::string("\x89PNG\r\n\x1a\n\0\0\0", 11), false, TFileReason::NotATable},
        {"nuls.csv", std::string("K\0;\0", 4), false, TFileReason::BadEncoding},
        {"leer.csv", "", false, TFileReason::EmptyTable},
        {"weg.csv", std::nullopt, false, TFileReason::NotFound},
        {"keys.txt.ipo", std::nullopt, true, TFileReason::NotFound},
        {"keys2.csv", kKeysCsv, true, TFileReason::NotAProfile},
        {"zero.ipo", std::string("DataFileName=keys.csv\0", 22), true, TFileReason::HoldsZeros},
    };
    for (const Case& c : cases) {
        const std::string path = c.bytes ? write(c.name, *c.bytes) : dir.file(c.name);
        const std::string reason = FileReasonText(c.reason);
        const std::string logged = "\tError\tFile could not be loaded:\t" + path + " (" + reason + ")\r\n";
        for (const bool quiet : {false, true}) {
            // Removed before each load, so that a line found below was written by this load and
            // not by an earlier one. Removing a missing file is no error.
            std::filesystem::remove(ErrorLogFile);
            const std::size_t shown = dialogs.requests().size();
            EXPECT_FALSE(c.profile ? model->loadProfile(path, true, quiet) : model->loadTable(path, quiet)) << c.name;
            if (quiet) {
                EXPECT_EQ(dialogs.requests().size(), shown) << c.name;
            } else {
                // Exactly one box per refusal. The assertion stops here on a miss, because last()
                // would then show an older box.
                ASSERT_EQ(dialogs.requests().size(), shown + 1) << c.name;
                EXPECT_EQ(dialogs.last().text, CoreText(91) + "\r" + path + "\r" + reason);
            }
            const std::string log = testsupport::readFileBytes(ErrorLogFile);
            // The refusal is logged in both modes; for a quiet load the log is where the reason
            // can be found.
            EXPECT_NE(log.find(logged), std::string::npos) << c.name << (quiet ? " quiet: " : ": ") << log;
            // The table loaded at the start must still be there with its name and rows, after
            // every single refusal.
            EXPECT_EQ(model->fileName(), dir.file("keys.csv"));
            EXPECT_EQ(model->grid().cell(0, 2), "K1");
        }
    }
    std::filesystem::remove_all(dir.file("logs"));
    ErrorLogFile = savedLog;
    EXPECT_EQ(fileBytes(), before);
}

// The wait over a table's load also stands over its copy into the grid: stopped there, the copy leaves none of its
// rows (nor the table loaded before), and the refusal says the reading was stopped, once.
TEST_F(ImportProfileTest, ATableStoppedWhileItIsCopiedIntoTheGridLeavesNoneOfItsRows)
{
    ASSERT_TRUE(model->loadTable(write("keys.csv", kKeysCsv), false));
    std::string csv = "Bezeichnung;Schließanlage;Anzahl\r\n";
    for (int i = 1; i <= 200; ++i)
        csv += "S-" + std::to_string(i) + ";Anlage1;2\r\n";
    const std::string table = write("many.csv", csv);
    // A panel on which the stop is already pressed: the first time the load asks, it is told to
    // stop.
    struct Stopped : IWaitPanel {
        void setText(const std::string&) override {}
        void addCancelButton(const std::string&) override {}
        void setProgressMax(int) override {}
        void setProgressPos(int) override {}
        bool cancelled() const override { return true; }
    };
    // Collects the text of each panel opened. A single entry shows that reading and copying share
    // one wait instead of opening one each.
    std::vector<std::string> panels;
    setWaitPanelFactory([&panels](const std::string& text, const std::string&) -> std::unique_ptr<IWaitPanel> {
        panels.push_back(text);
        return std::make_unique<Stopped>();
    });
    // With no delay the panel comes up at once; a table this small might otherwise be loaded
    // before any panel appears.
    setStoppableWaitPanelDelay(0);
    const std::size_t shown = dialogs.requests().size();
    const bool loaded = model->loadTable(table, false);
    // Both settings are reset before the first assertion, so a failing one cannot leave them to
    // later tests. The factory also refers to the local panels, which must not outlive this test.
    setStoppableWaitPanelDelay(-1);
    setWaitPanelFactory({});

    EXPECT_FALSE(loaded);
    EXPECT_EQ(panels, std::vector<std::string>{readingFileWaitText(table)});
    ASSERT_EQ(dialogs.requests().size(), shown + 1);
    EXPECT_EQ(dialogs.last().text, FileNotLoadedText(table, SheetFaultText(TSheetFault::Stopped)));
    // Unlike a table refused for its contents, a stopped one also takes the earlier table with it:
    // no file name, and a grid of two rows with nothing in the first data cell.
    EXPECT_EQ(model->fileName(), "");
    EXPECT_EQ(model->grid().rowCount(), 2);
    EXPECT_EQ(model->grid().cell(0, 1), "");
}

TEST_F(ImportProfileTest, BadProfilesGiveAClearMessageAndWriteNothing)
{
    write("keys.csv", kKeysCsv);
    const std::string before = fileBytes();
    struct Case {
        const char* profile;
        // Left empty where the full text is not compared; that case just has to name
        // "Schließanlage".
        std::string message;
    };
    // In order: a list with no usable id, a profile without a data file, five entries for a table
    // of three columns (the zeros count too), and a field id that does not belong to the chosen
    // kind.
    const std::vector<Case> cases = {
        {"DataFileName=keys.csv\r\nPrimaryContentClass=4\r\nFields=x;;7y;\r\n", importText(24)},
        {"PrimaryContentClass=4\r\nFields=147;151;152;\r\n", "Spalte entfernen"},
        {"DataFileName=keys.csv\r\nPrimaryContentClass=4\r\nFields=147;151;152;0;0;\r\n",
         "Spalte entfernen\rDie Zuordnung hat 5 Einträge, die Tabelle nur 3 Spalten."},
        {"DataFileName=keys.csv\r\nPrimaryContentClass=5\r\nFields=166;151;\r\n", ""},
    };
    for (const Case& c : cases) {
        TImportModel bad(catalogue);
        bad.prepare();
        (void)bad.loadProfile(write("bad.ipo", c.profile), true, false);
        // Counted after the load, so that a box shown while loading is not taken for the pass's
        // own.
        const auto shown = dialogs.requests().size();
        EXPECT_FALSE(RunImportPass(bad, false, false)) << c.profile;
        ASSERT_EQ(dialogs.requests().size(), shown + 1) << c.profile;
        if (!c.message.empty())
            EXPECT_EQ(dialogs.last().text, c.message);
        else
            EXPECT_NE(dialogs.last().text.find("Schließanlage"), std::string::npos) << dialogs.last().text;
        // Unattended: no box, the same text among the pass's failures for the unattended import to say.
        EXPECT_FALSE(RunImportPass(bad, false, true));
        EXPECT_EQ(dialogs.requests().size(), shown + 1);
        // The last box is still the one from the attended run, so this compares the unattended
        // failure with the text a clerk would have seen, and allows no second entry.
        EXPECT_EQ(bad.passFailures, std::vector<std::string>{dialogs.last().text});
    }
    EXPECT_EQ(fileBytes(), before);
}

// The profile's locking system is taken when this client offers it. One it does not offer is said, and the window
// shows "laut Tabelle" for the clerk to choose; an unattended import does not run under another system.
TEST_F(ImportProfileTest, AProfilesLockingSystemNotOfferedIsSaid)
{
    write("keys.csv", kKeysCsv);
    // Rewrites the same keys.ipo for each call, with just the locking system changed, and returns
    // its path.
    const auto profile = [&](int system) {
        return write("keys.ipo", "DataFileName=keys.csv\r\nContainsColumnHeader=1\r\nPrimaryContentClass=4\r\n"
                                 "KeySystemID=" +
                                     std::to_string(system) + "\r\nFields=147;152;\r\n");
    };
    EXPECT_TRUE(model->loadProfile(profile(1), true, false));
    EXPECT_EQ(model->keySystem, 1);
    EXPECT_TRUE(dialogs.requests().empty());

    // Attended, an unknown system is a warning and the load still succeeds. The system falls back
    // to 0 and does not keep the 1 from the load before.
    EXPECT_TRUE(model->loadProfile(profile(7), true, false));
    EXPECT_EQ(model->keySystem, 0) << "not the system chosen before";
    EXPECT_EQ(boxes(TMsgDlgType::Warning), std::vector<std::string>{importText1(34, "7")});

    const std::string savedLog = ErrorLogFile;
    ErrorLogFile = dir.file("errors.log");
    // Quiet, the same profile makes the load fail, and the reason goes to the log.
    EXPECT_FALSE(model->loadProfile(profile(7), true, true));
    const std::string log = testsupport::readFileBytes(ErrorLogFile);
    ErrorLogFile = savedLog;
    // Just the opening of the message is looked for, so the rest of the log line is left open.
    EXPECT_NE(log.find(importText1(34, "7").substr(0, 30)), std::string::npos) << log;
    EXPECT_EQ(dialogs.requests().size(), 1u) << "unattended: no box";
}

TEST_F(ImportProfileTest, WriteAccessHeldElsewhereStopsThePass)
{
    write("keys.csv", kKeysCsv);
    ASSERT_TRUE(model->loadProfile(write("keys.ipo", kKeysIpo), true, false));
    const std::string before = fileBytes();
    // Another workstation, a process of its own, holds the write access.
    testsupport::LineChild bert(std::string(TEST_PROGS_DIR) + "/store_dbclient", {dataFile(), "bert", "pc2"}, "quit");
    ASSERT_TRUE(bert.ready());
    ASSERT_EQ(bert.send("open"), "open 1");
    // From here until "end" the other process holds the write access. The reply may carry more
    // after "begin 1", hence the comparison of its first seven characters.
    ASSERT_EQ(bert.send("begin").substr(0, 7), "begin 1");

    EXPECT_FALSE(RunImportPass(*model, false, false));
    EXPECT_EQ(fileBytes(), before);
    EXPECT_FALSE(dialogs.requests().empty());
    // Unattended: no box, the reason among the pass's failures.
    const auto shown = dialogs.requests().size();
    EXPECT_FALSE(RunImportPass(*model, false, true));
    EXPECT_EQ(dialogs.requests().size(), shown);
    // The list holds the store's reason and nothing else, although an attended pass failed on the
    // same model just before.
    EXPECT_EQ(model->passFailures, std::vector<std::string>{MiniDBText(15)});
    EXPECT_EQ(bert.send("end"), "end");
    bert.finish();
    // Looked up after the other process has let go: neither pass left a K1 behind.
    EXPECT_EQ(find(4, "K1"), 0);
}

TEST_F(ImportProfileTest, JoiningColumns)
{
    struct Case {
        const char* first;
        const char* second;
        TConcatMode mode;
        const char* joined;
    };
    // The bracket form drops the blank when the first text is empty, giving "[Hans]" and not "
    // [Hans]".
    for (const Case& c : {Case{"Meier", "Hans", TConcatMode::Comma, "Meier, Hans"},
                          Case{"Meier", "Hans", TConcatMode::Blank, "Meier Hans"},
                          Case{"Tür 1", "Nord", TConcatMode::Bracket, "Tür 1 [Nord]"},
                          Case{"", "Hans", TConcatMode::Bracket, "[Hans]"}})
        EXPECT_EQ(concatCellTexts(c.first, c.second, c.mode), c.joined);

    write("names.csv", "Name;Vorname\r\nMeier;Hans\r\nHans;\r\n;Eva\r\n");
    model->selectKind(5);
    model->setMappingFromIdList("166;0;");
    ASSERT_TRUE(model->loadTable(dir.file("names.csv"), false));
    // Joins column 0 with the column to its right and puts the result in column 0.
    ConcatImportColumns(*model, 0, TConcatMode::Comma);
    EXPECT_EQ(model->grid().cell(0, 1), "Name") << "the heading line stays";
    EXPECT_EQ(model->grid().cell(0, 2), "Meier, Hans");
    // An empty second cell adds no separator, so "Hans" stays as it is. The comma does stay when
    // the first cell is empty, as the next row shows.
    EXPECT_EQ(model->grid().cell(0, 3), "Hans");
    EXPECT_EQ(model->grid().cell(0, 4), ", Eva");
    EXPECT_EQ(model->grid().cell(1, 2), "Hans") << "the second column stays";
    // Row 0 still shows the mapped field, with its leading blank, and is not joined either.
    EXPECT_EQ(model->grid().cell(0, 0), " Name");
}

} // namespace
