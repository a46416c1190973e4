// The change-log browser without widgets on a hand-made month: a snapshot and its ".tbl" written through the
// time-travel code, then loaded, replayed and laid out; labels, hidden fields, actions, two-line mode, filters,
// month steps, local times, the reload limit, and months without or with damaged files.
#include "PlanFixture.h"

#include "admin/ChangeLogUnit.h"
#include "foundation/LogLineCodec.h"
#include "foundation/StringCuts.h"
#include "foundation/StringList.h"
#include "tables/FieldCatalogue.h"
#include "tables/GridCells.h"
#include "tables/TableUnit.h"
#include "store/ItemKinds.h"
#include "store/KindWords.h"
#include "store/DataFileUnit.h"
#include "store/RecordParseCount.h"
#include "store/TimeBackUnit.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>

namespace
{

using namespace plantest;
using namespace changelog;

class ChangeLogTest : public PlanFixture
{
protected:
    void SetUp() override
    {
        PlanFixture::SetUp();
        ASSERT_TRUE(
            FieldCatalogue.loaded() ||
            LoadFieldCatalogueFile(FieldCatalogue, std::string(CLAVORA_SOURCE_DIR) + "/data/System/Fields.csv", true));
        travel = dir.path().string() + "/TimeTravel/";
        // The month's state before the changes: its snapshot.
        U = named(kKindUser, "Ulla");
        V = named(kKindUser, "Vera");
        K = key("K", 0, "2");
        db.setField(K, "area", "Nord");
        db.setField(K, "r", "alt");
        D = door("Tor");
        db.flushCacheAndSaveDB();
        auto owned = makeTimebackLog(travel);
        TTimebackLog* log = owned.get();
        db.attachChangeLog(std::move(owned));
        ASSERT_TRUE(writeMonthSnapshotIfMissing(db, log));
        // The month's changes, by Ulla and then Vera.
        storeSession().LoggedInUserId = U;
        db.setField(K, "n", "K neu");
        db.deleteField(K, "area");
        db.flushCache();
        db.setField(U, "pw", "geheim");
        db.setField(U, "ini", "PlanView=ACI");
        db.flushCache();
        storeSession().LoggedInUserId = V;
        db.setField(K, "r", " ");
        db.flushCache();
        db.link(K, D, kKindKey, kKindDoor);
        db.flushCache();
        db.setField(K, "own", "E1=xyz");
        db.flushCache();
        ASSERT_TRUE(db.deleteRecord(D));
        db.flushCacheAndSaveDB();
        model.monthDate = LastMomentOfMonth(2024, 3);
        model.secondsOfDay = [this] { return second; };
    }

    // Each shown entry as its label and value pairs (values after the label, "" when none), by first row.
    std::vector<std::vector<std::string>> shown(bool twoLines)
    {
        (void)model.fillGrid(cells, twoLines, 0);
        std::vector<std::vector<std::string>> out;
        for (int row = 1; row < cells.rowCount(); ++row) {
            if (cells.cell(0, row).empty())
                continue;
            std::vector<std::string> entry{cells.cell(3, row)};
            for (int col = 4; col < cells.colCount(); ++col)
                entry.push_back(cells.cell(col, row));
            while (!entry.empty() && entry.back().empty())
                entry.pop_back();
            out.push_back(entry);
        }
        return out;
    }

    std::string travel;
    TChangeLogModel model;
    TGridCells cells;
    int second = 100;
    std::int32_t U = 0, V = 0, K = 0, D = 0;
};

TEST_F(ChangeLogTest, TheMonthShowsEachChangeWithItsLabelsAndActions)
{
    ASSERT_EQ(model.loadMonth(travel), TLoadResult::Loaded);
    const auto entries = shown(false);
    ASSERT_EQ(entries.size(), 7u) << "the user's password and settings give no row";
    EXPECT_EQ(entries[0],
              (std::vector<std::string>{" K neu", " Bezeichnung ohne Zusatz", " K neu", " Bereich", " (entfernt)"}));
    EXPECT_EQ(entries[1], (std::vector<std::string>{" K neu", " Bemerkung", " (leer)"}));
    EXPECT_EQ(entries[2], (std::vector<std::string>{" K neu", " Verkn\xC3\xBCpfung T\xC3\xBCr"}));
    EXPECT_EQ(entries[3], (std::vector<std::string>{" Tor", " Verkn\xC3\xBCpfung Schl\xC3\xBCssel"}));
    EXPECT_EQ(entries[4], (std::vector<std::string>{" K neu", " Ausgabe/R\xC3\xBC"
                                                              "cknahme"}));
    // The deletion is one change: the key it was linked with, then the door, its links gone, each once.
    EXPECT_EQ(entries[5], entries[2]);
    EXPECT_EQ(entries[6], (std::vector<std::string>{" Tor", " Verkn\xC3\xBCpfung Schl\xC3\xBCssel", "",
                                                    " Datensatz gel\xC3\xB6scht"}));
    EXPECT_EQ(cells.cell(0, 0), " Datum und Zeit");
    EXPECT_EQ(cells.cell(4, 0), " Feld oder Aktion");
    EXPECT_EQ(cells.cell(5, 0), " Inhalt");
    EXPECT_EQ(cells.cell(1, 1), " Ulla");
    EXPECT_EQ(cells.cell(2, 1), " Schl\xC3\xBCssel");
    EXPECT_EQ(cells.cell(0, 1), "2024-03-05  14:07");
    EXPECT_EQ(cells.object(0, 1), K);
    EXPECT_EQ(cells.object(1, 1), static_cast<TGridObject>(kRowColour));
    EXPECT_EQ(cells.object(1, 2), 0) << "the row colour alternates";
    EXPECT_EQ(cells.object(2, 1), U);

    // Two-line mode: the previous values below.
    (void)model.fillGrid(cells, true, 0);
    EXPECT_EQ(cells.cell(6, 1), " Bereich");
    EXPECT_EQ(cells.cell(7, 1), " (entfernt)");
    EXPECT_EQ(cells.cell(6, 2), " bisher");
    EXPECT_EQ(cells.cell(7, 2), " Nord");
    EXPECT_EQ(cells.cell(4, 2), " bisher");
    EXPECT_EQ(cells.cell(5, 2), " K");
}

// The print: one row per field of a change, the change's rows together with its date, user, kind and record on the
// first; the previous value below its field in two-line mode; a column empty in every row left out.
TEST_F(ChangeLogTest, ThePrintShowsEachFieldOfAChangeInARowOfItsOwn)
{
    ASSERT_EQ(model.loadMonth(travel), TLoadResult::Loaded);
    const auto rowsOf = [](const TTable& table) {
        std::vector<std::vector<std::string>> rows;
        for (int r = 0; r < table.count(); ++r) {
            std::vector<std::string> texts;
            for (int c = 0; c < table.row(r)->count(); ++c)
                texts.push_back(table.row(r)->GetCellText(c));
            rows.push_back(texts);
        }
        return rows;
    };
    (void)model.fillGrid(cells, false, 0);
    TTable table;
    PrintTableOfGrid(cells, table);
    auto rows = rowsOf(table);
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(table.row(0)->Kind, kRowHeading);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Datum und Zeit", cells.cell(1, 0).substr(1), "Typ", "Bezeichnung",
                                                 "Feld oder Aktion", "Inhalt"}));
    // The date and its time joined by a blank that does not break.
    EXPECT_EQ(rows[1],
              (std::vector<std::string>{"2024-03-05\xC2\xA0"
                                        "14:07",
                                        "Ulla", "Schl\xC3\xBCssel", "K neu", "Bezeichnung ohne Zusatz", "K neu"}));
    EXPECT_EQ(rows[2], (std::vector<std::string>{"", "", "", "", "Bereich", "(entfernt)"}));
    EXPECT_EQ(rows[3][3], "K neu") << "the next change starts a row with its record";
    EXPECT_EQ(rows[3][4], "Bemerkung");
    // Seven changes of one to two fields: no row holds more than one field.
    EXPECT_EQ(rows.size(), 1u + 8u + 1u);

    (void)model.fillGrid(cells, true, 0);
    PrintTableOfGrid(cells, table);
    rows = rowsOf(table);
    ASSERT_GE(rows.size(), 5u);
    EXPECT_EQ(rows[1][4], "Bezeichnung ohne Zusatz");
    EXPECT_EQ(rows[2], (std::vector<std::string>{"", "", "", "", "bisher", "K"}));
    EXPECT_EQ(rows[3], (std::vector<std::string>{"", "", "", "", "Bereich", "(entfernt)"}));
    EXPECT_EQ(rows[4], (std::vector<std::string>{"", "", "", "", "bisher", "Nord"}));

    // The deleted door's changes show no value: the column of values is left out.
    model.recordFilter = D;
    (void)model.fillGrid(cells, false, 0);
    PrintTableOfGrid(cells, table);
    rows = rowsOf(table);
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0].back(), "Feld oder Aktion");
    for (const auto& row : rows)
        EXPECT_EQ(row.size(), 5u);
}

// Each change of the print is one group of rows, which the page ends keep together: its first row (the one with
// the date, type and record) starts the group, in one-line and in two-line mode, and the HTML the print is drawn
// from holds one kept group per change.
TEST_F(ChangeLogTest, EachChangeOfThePrintIsOneGroupOfRowsKeptTogether)
{
    ASSERT_EQ(model.loadMonth(travel), TLoadResult::Loaded);
    for (const bool twoLines : {false, true}) {
        SCOPED_TRACE(twoLines ? "two lines" : "one line");
        (void)model.fillGrid(cells, twoLines, 0);
        TTable table;
        PrintTableOfGrid(cells, table);
        int changes = 0;
        for (int r = 1; r < table.count(); ++r) {
            const bool starts = !table.row(r)->GetCellText(0).empty();
            EXPECT_EQ(table.row(r)->StartsGroup, starts) << "row " << r;
            changes += starts ? 1 : 0;
        }
        EXPECT_EQ(changes, 7);
        const std::string html = TableToHtml(&table, "");
        std::size_t groups = 0;
        for (std::size_t at = html.find("<tbody style=\"page-break-inside:avoid;\">"); at != std::string::npos;
             at = html.find("<tbody style=\"page-break-inside:avoid;\">", at + 1))
            ++groups;
        EXPECT_EQ(groups, 7u);
        EXPECT_EQ(html.find("<tbody>"), std::string::npos) << "no row outside a change";
    }
}

// The print shows what the window shows: a remark, kept as the comma text of its lines, as those lines (the window's
// one-line cell joins them), and a key without a type as empty rather than as the 0 it is kept as; in both languages.
TEST_F(ChangeLogTest, ThePrintShowsARemarkAsItsLinesAndNoKeyTypeAsEmpty)
{
    struct Case {
        const char* record;
        const char* stored;
        const char* window;
        const char* print;
    };
    const Case cases[] = {
        {"Zwei Zeilen", "\"Erste Zeile\",\"Zweite Zeile\"", "Erste Zeile Zweite Zeile", "Erste Zeile\r\nZweite Zeile"},
        {"Mit Leerzeile", "Oben,,\"Unten nach Leerzeile\"", "Oben Unten nach Leerzeile",
         "Oben\r\n\r\nUnten nach Leerzeile"},
        {"Mit Anf\xC3\xBChrung", "\"Tor \"\"Nord\"\"\",\"\"", "Tor \"Nord\"", "Tor \"Nord\""},
    };
    for (const Case& c : cases)
        db.setField(named(kKindPerson, c.record), "r", c.stored);
    (void)key("Ohne Art", 0, "0");
    db.flushCacheAndSaveDB();

    // The value beside the label in the rows of the record's change, the record named on its first row.
    const auto valueIn = [](const std::vector<std::vector<std::string>>& rows, const std::string& record,
                            const std::string& label) {
        std::string current;
        for (const auto& row : rows) {
            if (row.size() < 6)
                continue;
            if (!trimStr(row[3]).empty())
                current = trimStr(row[3]);
            for (std::size_t col = 4; current == record && col + 1 < row.size(); col += 2)
                if (trimStr(row[col]) == label)
                    return trimStr(row[col + 1]);
        }
        return std::string("(missing)");
    };
    for (const TLngId language : {lngGerman, lngEnglish}) {
        const LanguageScope scope(language, true);
        SCOPED_TRACE(language == lngGerman ? "German" : "English");
        ASSERT_EQ(model.loadMonth(travel), TLoadResult::Loaded);
        (void)model.fillGrid(cells, false, 0);
        std::vector<std::vector<std::string>> window;
        for (int row = 1; row < cells.rowCount(); ++row) {
            window.emplace_back();
            for (int col = 0; col < cells.colCount(); ++col)
                window.back().push_back(cells.cell(col, row));
        }
        TTable table;
        model.printTable(cells, table);
        std::vector<std::vector<std::string>> print;
        for (int r = 1; r < table.count(); ++r) {
            print.emplace_back();
            for (int c = 0; c < table.row(r)->count(); ++c)
                print.back().push_back(table.row(r)->GetCellText(c));
        }
        const std::string remark = FieldLabel(kKindPerson, "r").label;
        for (const Case& c : cases) {
            EXPECT_EQ(valueIn(window, c.record, remark), c.window) << c.record;
            EXPECT_EQ(valueIn(print, c.record, remark), c.print) << c.record;
        }
        const std::string empty = ChangeLogText(kTextEmpty);
        EXPECT_EQ(empty, language == lngGerman ? "(leer)" : "(empty)");
        const std::string keyType = FieldLabel(kKindKey, "kt").label;
        EXPECT_EQ(valueIn(window, "Ohne Art", keyType), empty);
        EXPECT_EQ(valueIn(print, "Ohne Art", keyType), empty);
    }
}

TEST_F(ChangeLogTest, FiltersRefillWithoutReloadingTheMonth)
{
    ASSERT_EQ(model.loadMonth(travel), TLoadResult::Loaded);
    const int loaded = model.entries.count();
    model.userFilter = U;
    EXPECT_EQ(shown(false).size(), 1u);
    model.userFilter = 0;
    model.recordFilter = D;
    EXPECT_EQ(shown(false).size(), 2u);
    model.recordFilter = 0;
    EXPECT_EQ(model.entries.count(), loaded);
    EXPECT_EQ(shown(false).size(), 7u);
}

// A month of a few hundred thousand lines is held twice while it is shown, as its entries and as its rows: neither
// may keep the room it grew into, and emptying the list gives the room of its lines back.
TEST_F(ChangeLogTest, TheShownMonthHoldsNoSpareRoom)
{
    ASSERT_EQ(model.loadMonth(travel), TLoadResult::Loaded);
    const std::size_t shortText = std::string().capacity();
    for (const TStringList::Item item : model.entries.items())
        EXPECT_EQ(item.text.capacity(), std::max(item.text.size(), shortText)) << item.text;
    for (const bool twoLines : {false, true}) {
        ASSERT_EQ(shown(twoLines).size(), 7u);
        for (int row = 1; row < cells.rowCount(); ++row) {
            const std::vector<TGridCells::TStoredCell>& stored = cells.storedCells(row);
            EXPECT_EQ(stored.capacity(), stored.size()) << "row " << row << (twoLines ? ", two lines" : "");
            for (const TGridCells::TStoredCell& c : stored)
                EXPECT_EQ(c.text.capacity(), std::max(c.text.size(), shortText)) << c.text;
        }
    }
    model.clearEntries();
    EXPECT_EQ(model.entries.capacity(), 0);
}

// A month of a few hundred thousand changes: the grid holds the rows read last, laid out from the entries, and not a
// cell per change.
TEST_F(ChangeLogTest, TheGridHoldsTheRowsReadAndNotTheMonth)
{
    for (int i = 0; i < 200; ++i) {
        db.setField(K, "r", "Bemerkung " + std::to_string(i));
        db.flushCacheAndSaveDB();
    }
    ASSERT_EQ(model.loadMonth(travel), TLoadResult::Loaded);
    for (const bool twoLines : {false, true}) {
        const int rows = model.fillGrid(cells, twoLines, 0);
        ASSERT_GT(rows, 200);
        const std::size_t heading = cells.storedCells(0).size();
        EXPECT_EQ(cells.storedCellCount(), heading) << "the fill makes no row" << (twoLines ? ", two lines" : "");
        const std::vector<std::string> first = cells.rowTexts(rows);
        std::size_t widest = 0;
        for (int row = 1; row <= rows; ++row)
            widest = std::max(widest, cells.storedCells(row).size());
        EXPECT_LE(cells.storedCellCount(), heading + TGridCells::kLaidOutRowsHeld * widest);
        EXPECT_EQ(cells.rowTexts(rows), first) << "a row made again reads as before";
        EXPECT_EQ(model.rowOfRecord(K), 1);
        EXPECT_EQ(model.rowOfRecord(D), twoLines ? 6 : 4) << "after the key's rows";
        EXPECT_EQ(model.rowOfRecord(U), -1);
    }
    model.clearEntries();
    EXPECT_TRUE(cells.storedCells(100).empty()) << "rows whose entries are gone read empty";
    EXPECT_EQ(model.rowOfRecord(K), -1);
}

TEST_F(ChangeLogTest, TheMainDatabaseIsReloadedAtMostOnceInTenSeconds)
{
    ASSERT_EQ(model.loadMonth(travel), TLoadResult::Loaded);
    (void)shown(false);
    (void)shown(false);
    second += 10;
    (void)shown(false);
    EXPECT_EQ(model.reloads, 1);
    second += 1;
    (void)shown(false);
    EXPECT_EQ(model.reloads, 2);
}

// The client has no settings record, as right after an import: naming each row's kind looked for it under the
// write access, with a search through every record. With one, each row parsed it again.
TEST_F(ChangeLogTest, AFillTakesNoWriteAccessAndReadsEachRecordOnce)
{
    ASSERT_EQ(db.findSettingsRecord(), 0);
    ASSERT_EQ(model.loadMonth(travel), TLoadResult::Loaded);
    const std::string lock = db.fileName() + ".wpf";
    std::filesystem::remove(lock);
    EXPECT_EQ(shown(false).size(), 7u);
    EXPECT_EQ(shown(true).size(), 7u);
    EXPECT_FALSE(std::filesystem::exists(lock));

    // The client's own words name the rows and the link lists: the settings record and the two users are read
    // once per fill, whatever the number of rows.
    ASSERT_TRUE(SaveKindNames(kKindKey, "de", "Chip", ""));
    ASSERT_TRUE(SaveKindNames(kKindDoor, "de", "Pforte", ""));
    const std::int64_t before = RecordParseCount();
    const auto entries = shown(false);
    EXPECT_LE(RecordParseCount() - before, 3);
    EXPECT_EQ(cells.cell(2, 1), " Chip");
    EXPECT_EQ(entries[2], (std::vector<std::string>{" K neu", " Verkn\xC3\xBCpfung Pforte"}));
}

TEST_F(ChangeLogTest, ALongMonthLoadsUnderTheWaitPanelWithItsProgress)
{
    // Each change saved on its own: a change log holds one line per record and save.
    for (int i = 0; i < 200; ++i) {
        db.setField(K, "r", std::to_string(i));
        db.flushCacheAndSaveDB();
    }
    // The fixture's recorded user interface: wait panels with their progress, and the message pumps.
    const int panelsBefore = ui.panelsShown;
    ASSERT_EQ(model.loadMonth(travel), TLoadResult::Loaded);
    const int entries = model.entries.count();
    EXPECT_EQ(ui.panelsShown, panelsBefore) << "a month of a few kilobytes loads at once";

    model.waitPanelBytes = 1000;
    ui.panelTexts.clear();
    ui.panelsHidden = 0;
    ui.pumpsHoldingInput.clear();
    ASSERT_EQ(model.loadMonth(travel), TLoadResult::Loaded);
    EXPECT_EQ(model.entries.count(), entries);
    EXPECT_EQ(ui.panelTexts, std::vector<std::string>{"Bitte warten"});
    EXPECT_EQ(ui.panelsHidden, 1);
    ASSERT_GT(ui.progressMax, 0);
    const std::vector<int>& positions = ui.progressPositions;
    ASSERT_GT(positions.size(), 3u) << "the bar moves while the log is read";
    EXPECT_EQ(positions.front(), 0);
    EXPECT_EQ(positions.back(), ui.progressMax);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_EQ(ui.pumpsHoldingInput.size(), positions.size()) << "the panel paints at every step";
    EXPECT_EQ(std::count(ui.pumpsHoldingInput.begin(), ui.pumpsHoldingInput.end(), false), 0)
        << "the user's input waits until the month is shown";
}

TEST_F(ChangeLogTest, MonthStepsEndOnTheLastMoment)
{
    int y = 0;
    int m = 0;
    YearAndMonth(MonthStep(LastMomentOfMonth(2024, 1), -1), y, m);
    EXPECT_EQ(y, 2023);
    EXPECT_EQ(m, 12);
    const TDateTime february = MonthStep(*encodeDate(2024, 1, 3), 1);
    EXPECT_NEAR(february, *encodeDate(2024, 2, 29) + 86399.999 / 86400.0, 1e-9);
    YearAndMonth(MonthStep(*encodeDate(2024, 12, 31), 1), y, m);
    EXPECT_EQ(y, 2025);
    EXPECT_EQ(m, 1);
    EXPECT_EQ(MonthLabel(*encodeDate(2024, 3, 5)), "Monat 3/2024");
}

TEST_F(ChangeLogTest, TimesAreShownInLocalTime)
{
    const char* before = std::getenv("TZ");
    const std::string saved = before ? before : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    setDateClock(nullptr);
    ASSERT_EQ(model.loadMonth(travel), TLoadResult::Loaded);
    (void)model.fillGrid(cells, false, 0);
    const std::string text = cells.cell(0, 1);
    setDateClock(&clock);
    if (before)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    EXPECT_EQ(text, "2024-03-05  15:07");
}

TEST_F(ChangeLogTest, MonthsWithoutOrWithDamagedFiles)
{
    const std::string mainBytes = testsupport::readFileBytes(db.fileName());
    model.monthDate = LastMomentOfMonth(2020, 5);
    EXPECT_EQ(model.loadMonth(travel), TLoadResult::NoSnapshot);
    EXPECT_EQ(model.fillGrid(cells, false, 0), 0);
    EXPECT_EQ(cells.object(0, 1), 0);

    std::filesystem::create_directories(travel + "2024");
    testsupport::writeFileBytes(travel + "2024/2024-01.cvd", "\x01\r\nLastID=2000000000\r\ni=1,c=4\r\n");
    model.monthDate = LastMomentOfMonth(2024, 1);
    EXPECT_EQ(model.loadMonth(travel), TLoadResult::Damaged);
    EXPECT_EQ(model.entries.count(), 0);

    std::filesystem::copy_file(travel + "2024/2024-03.cvd", travel + "2024/2024-02.cvd");
    std::filesystem::create_directory(travel + "2024/2024-02.tbl");
    model.monthDate = LastMomentOfMonth(2024, 2);
    EXPECT_EQ(model.loadMonth(travel), TLoadResult::Damaged);
    EXPECT_EQ(model.entries.count(), 0);
    EXPECT_EQ(testsupport::readFileBytes(db.fileName()), mainBytes);
    EXPECT_FALSE(std::filesystem::exists(travel + "2024/2024-02.cvd.tmp"));
}

// A month log still in the earlier program's UTF-16 form shows the same changes, and the browser, which holds no write
// access, leaves it as it is; a log that does not read is damaged to it, not a month without its later changes.
TEST_F(ChangeLogTest, AMonthLogInTheOlderFormIsReadAndLeftAsItIs)
{
    ASSERT_EQ(model.loadMonth(travel), TLoadResult::Loaded);
    const int entries = model.entries.count();
    ASSERT_GT(entries, 0);
    const std::string path = travel + "2024/2024-03.tbl";
    const std::string lines = testsupport::readFileBytes(path);
    std::string older = "\xFF\xFE";
    for (std::size_t at = lines.find("\r\n") + 2; at < lines.size(); ++at) // without the head line
        older += {lines[at], '\0'};
    older.resize(older.size() - 4); // the last line unended, as that program left it
    testsupport::writeFileBytes(path, older);
    const std::map<std::string, std::string> before = testsupport::folderFileBytes(travel);

    ASSERT_EQ(model.loadMonth(travel), TLoadResult::Loaded);
    EXPECT_EQ(model.entries.count(), entries);
    EXPECT_EQ(testsupport::folderFileBytes(travel), before);

    setLogReadFaultForTesting([](std::size_t bytes) { return bytes > 2; });
    EXPECT_EQ(model.loadMonth(travel), TLoadResult::Damaged);
    setLogReadFaultForTesting({});
    EXPECT_EQ(model.entries.count(), 0);
}

TEST_F(ChangeLogTest, LabelsOfFieldCodes)
{
    struct Case {
        std::uint8_t kind;
        const char* code;
        const char* label;
        bool hidden;
        bool value;
    };
    const Case cases[] = {
        {kKindKey, "v", "Datensatz gel\xC3\xB6scht", false, false},
        {kKindUser, "pw", "", true, false},
        {kKindUser, "pw2", "", true, false},
        {kKindUser, "ini", "", true, false},
        {kKindKey, "GUID", "", true, false},
        // The settings record's document counter.
        {kKindSettings, "FormSeqNo", "", true, false},
        {kKindKey, "own",
         "Ausgabe/R\xC3\xBC"
         "cknahme",
         false, false},
        {kKindKey, "l3", "Verkn\xC3\xBCpfung T\xC3\xBCr", false, false},
        {kKindKey, "area", "Bereich", false, true},
        // The creation stamp of every new record.
        {kKindKey, "cd", "Angelegt am (UTC)", false, true},
        {kKindDoor, "cu", "Angelegt von", false, true},
        // A locking plan's fields by the plan's names; the catalogue's own name where it has one.
        {kKindDoor, "k205", "Positionsnummer", false, true},
        {kKindKey, "k301", "Schl\xC3\xBCsselnummer", false, true},
        {kKindKey, "k304", "Schl\xC3\xBCsselname", false, true},
        {kKindKey, "k317",
         "Schlie\xC3\x9F"
         "code des Schl\xC3\xBCssels",
         false, true},
        {kKindKey, "k603", "Schlie\xC3\x9Fung", false, true},
        // Fields the program writes besides the catalogue's, by the words of the windows that edit them.
        {kKindDoubleLock, "n", "Bezeichnung", false, true},
        {kKindPrintTemplate, "html", "Vorlage als HTML-Quelltext", false, false},
        {kKindPrintTemplate, "WordFN", "Word-Datei", false, true},
        {kKindFirstLinkedFile + 3, "fnp", "Datei", false, true},
        {kKindUser, "rg", "Rechte", false, false},
        {kKindCylinder, "dnl", "keine Verkn\xC3\xBCpfung mit", false, true},
        {kKindFirstLinkedFile + 1, "holg", "", true, false},
        {kKindKey, "lmi", "", true, false},
        {kKindKey, "xyz", "xyz", false, true},
    };
    for (const Case& c : cases) {
        const TFieldLabel label = FieldLabel(c.kind, c.code);
        EXPECT_EQ(label.hidden, c.hidden) << c.code;
        if (!c.hidden) {
            EXPECT_EQ(label.label, c.label) << c.code;
        }
        EXPECT_EQ(label.showValue, c.value) << c.code;
    }
    // Every kind the program makes records of has a word; only an unknown kind shows its number.
    TKindWords words;
    for (const int kind :
         std::initializer_list<int>{kKindHandover, kKindCategory, kKindFloor, 50, 51, 52, 53, 54, kKindKeyPiece,
                                    kKindDoubleLock, kKindPrintTemplate, kKindFloorplan, kKindKeyRing}) {
        EXPECT_EQ(ChangeLogKindWord(words, kind).find("Class"), std::string::npos) << kind;
    }
    EXPECT_EQ(ChangeLogKindWord(words, 63), "Class63");
    EXPECT_EQ(ValueText("r", "eins\r\n\r\n zwei "), "eins zwei");
    EXPECT_EQ(ValueText("n", ""), "(leer)");

    const LanguageScope english(lngEnglish, true);
    EXPECT_EQ(FieldLabel(kKindKey, "cd").label, "Created on (UTC)");
    EXPECT_EQ(FieldLabel(kKindKey, "cu").label, "Created by");
    EXPECT_EQ(FieldLabel(kKindDoor, "k205").label, "Position number");
    EXPECT_EQ(FieldLabel(kKindKey, "k317").label, "Locking code of the key");
    EXPECT_EQ(ValueText("area", "(entfernt)"), "(removed)");
}

// A handover with a marking makes a record of the marked copy and adds the marking to the key's list: the window and
// its print showed "Class66", "emb", "prc", "prt", "embs" and "Verknüpfung Class66". They show the words of the
// copies window, the key by its name and its kind by its word, in both languages.
TEST_F(ChangeLogTest, AMarkedCopyShowsInTheWordsOfTheCopiesWindow)
{
    storeSession().LoggedInUserId = U;
    const std::int32_t piece = db.newRecord(kKindKeyPiece);
    db.setField(piece, "emb", "A-12");
    db.setField(piece, "prc", "4");
    db.setField(piece, "prt", std::to_string(K));
    db.link(K, piece, kKindKey, kKindKeyPiece);
    db.setField(K, "embs", "17\vA\t18\v\t");
    db.flushCacheAndSaveDB();
    ASSERT_EQ(model.loadMonth(travel), TLoadResult::Loaded);

    struct Shown {
        std::int32_t record;
        const char* label;
        const char* value; // "" for none
    };
    struct Case {
        TLngId language;
        const char* pieceKind; // the "Typ" column of the copy's rows (the key's shows the key's word)
        std::vector<Shown> shown;
    };
    const Case cases[] = {
        {lngGerman,
         "Schl\xC3\xBCssel-Exemplar",
         {{piece, "Kennung", "A-12"},
          {piece, "Art des Schl\xC3\xBCssels", "Schl\xC3\xBCssel"},
          {piece, "Schl\xC3\xBCssel", "K neu"},
          {K, "Kennungen", "17 A, 18"},
          {K, "Verkn\xC3\xBCpfung Schl\xC3\xBCssel-Exemplar", ""}}},
        {lngEnglish,
         "Key copy",
         {{piece, "Identifier", "A-12"},
          {piece, "Kind of key", "Key"},
          {piece, "Key", "K neu"},
          {K, "Markings", "17 A, 18"},
          {K, "Link Key copy", ""}}},
    };
    // Each row's cells: the grid's rows, then the print's, without their headings; how many are the grid's.
    const auto rowsOf = [this](std::size_t& gridRows) {
        TTable print;
        PrintTableOfGrid(cells, print);
        std::vector<std::vector<std::string>> rows;
        for (int r = 1; r < cells.rowCount(); ++r) {
            rows.emplace_back();
            for (int col = 0; col < cells.colCount(); ++col)
                rows.back().push_back(trimStr(cells.cell(col, r)));
        }
        gridRows = rows.size();
        for (int r = 1; r < print.count(); ++r) {
            rows.emplace_back();
            for (int col = 0; col < print.row(r)->count(); ++col)
                rows.back().push_back(print.row(r)->GetCellText(col));
        }
        return rows;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language == lngGerman ? "de" : "en");
        const LanguageScope language(c.language, true);
        for (const std::int32_t record : {piece, K}) {
            model.recordFilter = record;
            (void)model.fillGrid(cells, false, 0);
            std::size_t gridRows = 0;
            const std::vector<std::vector<std::string>> rows = rowsOf(gridRows);
            ASSERT_GT(gridRows, 0u);
            for (const auto& row : rows) {
                if (record == piece && !row[2].empty()) {
                    EXPECT_EQ(row[2], c.pieceKind);
                }
                for (const std::string& cell : row)
                    for (const char* code : {"Class", "emb", "prc", "prt"})
                        EXPECT_EQ(cell.find(code), std::string::npos) << cell;
            }
            for (const Shown& field : c.shown) {
                if (field.record != record)
                    continue;
                // Label and value side by side, in the window and in the print (which leaves out a column empty in
                // every row: the copy has no name of its own).
                for (const bool inPrint : {false, true}) {
                    bool found = false;
                    for (std::size_t r = inPrint ? gridRows : 0; r < (inPrint ? rows.size() : gridRows); ++r)
                        for (std::size_t col = inPrint ? 3 : 4; col < rows[r].size(); col += inPrint ? 1 : 2)
                            found = found || (rows[r][col] == field.label &&
                                              (col + 1 < rows[r].size() ? rows[r][col + 1] : "") == field.value);
                    EXPECT_TRUE(found) << field.label << " = " << field.value << (inPrint ? " (print)" : " (window)");
                }
            }
        }
    }
}

// The records and fields the program makes of its own accord showed its inner names: a key's cabinet link as "o2" with
// "ct=2,tl=4,po=12", a double lock's keys as "Verknüpfung Class16", a door symbol as a "Komponente" with "Symbolart 3",
// "Drehung 2" and "r"; a key copy and a double lock had no designation. Window and print show the user's words.
TEST_F(ChangeLogTest, RecordsOfTheProgramsOwnMakingShowInTheUsersWords)
{
    storeSession().LoggedInUserId = U;
    const std::int32_t cabinet = named(kKindCabinet, "Tresor");
    db.link(K, cabinet, kKindKey, kKindCabinet);
    ASSERT_TRUE(db.setLinkAttr(K, cabinet, "ct", "2"));
    ASSERT_TRUE(db.setLinkAttr(K, cabinet, "tl", "4"));
    ASSERT_TRUE(db.setLinkAttr(K, cabinet, "po", "12"));
    const std::int32_t partner = key("Pforte", 0, "2");
    const std::int32_t pair = db.newRecord(kKindDoubleLock);
    db.link(pair, K, kKindDoubleLock, 16);
    db.link(pair, partner, kKindDoubleLock, 16);
    const std::int32_t piece = db.newRecord(kKindKeyPiece);
    db.setField(piece, "emb", "A-12");
    db.setField(piece, "prt", std::to_string(K));
    const std::int32_t gate = door("Haupttor");
    const std::int32_t symbol = named(kKindDoorSymbol, "Component");
    db.setField(symbol, "typ", "3");
    db.setField(symbol, "rot", "2");
    db.setField(symbol, "r", "Haupttor Symbol");
    db.link(symbol, gate, kKindDoorSymbol, kKindDoor);
    db.flushCacheAndSaveDB();
    ASSERT_EQ(model.loadMonth(travel), TLoadResult::Loaded);

    struct Shown {
        std::int32_t record;
        const char* kind;        // the "Typ" column
        const char* designation; // the "Bezeichnung" column
        const char* label;       // null: the cabinet's word (the client's own, where it has one) and name
        const char* value;       // "" for none
    };
    const std::pair<TLngId, std::vector<Shown>> cases[] = {
        {lngGerman,
         {{K, "Schl\xC3\xBCssel", "K neu", "Schrank Tresor", "Anzahl im Schrank: 2, Gesamt: 4, Haken: 12"},
          {pair, "Doppelverschluss", "K neu / Pforte", "Verkn\xC3\xBCpfung Schl\xC3\xBCssel", ""},
          {piece, "Schl\xC3\xBCssel-Exemplar", "K neu (A-12)", "Kennung", "A-12"},
          {symbol, "T\xC3\xBCrsymbol", "Haupttor", "Symbolart", "T\xC3\xBCr"},
          {symbol, "T\xC3\xBCrsymbol", "Haupttor", "Drehung", "45\xC2\xB0"},
          {symbol, "T\xC3\xBCrsymbol", "Haupttor", "Hinweistext", "Haupttor Symbol"}}},
        {lngEnglish,
         {{K, "Key", "K neu", "Cabinet Tresor", "Quantity in cabinet: 2, Total: 4, Hook: 12"},
          {pair, "Double lock", "K neu / Pforte", "Link Key", ""},
          {piece, "Key copy", "K neu (A-12)", "Identifier", "A-12"},
          {symbol, "Door symbol", "Haupttor", "Kind of symbol", "Door"},
          {symbol, "Door symbol", "Haupttor", "Rotation", "45\xC2\xB0"},
          {symbol, "Door symbol", "Haupttor", "Hint text", "Haupttor Symbol"}}},
    };
    for (const auto& [language, fields] : cases) {
        SCOPED_TRACE(language == lngGerman ? "de" : "en");
        const LanguageScope scope(language, true);
        for (const Shown& field : fields) {
            const auto isLabel = [&field](const std::string& cell) { return cell == field.label; };
            SCOPED_TRACE(field.label);
            model.recordFilter = field.record;
            (void)model.fillGrid(cells, false, 0);
            TTable print;
            PrintTableOfGrid(cells, print);
            ASSERT_GT(cells.rowCount(), 1);
            bool inGrid = false;
            for (int r = 1; r < cells.rowCount(); ++r) {
                if (!cells.cell(2, r).empty()) {
                    EXPECT_EQ(trimStr(cells.cell(2, r)), field.kind);
                    EXPECT_EQ(trimStr(cells.cell(3, r)), field.designation);
                }
                for (int col = 0; col < cells.colCount(); ++col)
                    for (const char* inner : {"Class", "Component", "Komponente", "ct=", "o2", "l16"})
                        EXPECT_EQ(cells.cell(col, r).find(inner), std::string::npos) << cells.cell(col, r);
                for (int col = 4; col < cells.colCount(); col += 2)
                    inGrid =
                        inGrid || (isLabel(trimStr(cells.cell(col, r))) &&
                                   trimStr(col + 1 < cells.colCount() ? cells.cell(col + 1, r) : "") == field.value);
            }
            EXPECT_TRUE(inGrid) << "window";

            bool inPrint = false;
            for (int r = 1; r < print.count(); ++r) {
                const TTableRow& row = *print.row(r);
                for (int col = 0; col + 1 < row.count(); ++col)
                    inPrint = inPrint || (isLabel(row.GetCellText(col)) && row.GetCellText(col + 1) == field.value);
                if (field.value[0] == 0 && row.count() > 0)
                    inPrint = inPrint || isLabel(row.GetCellText(row.count() - 1));
            }
            EXPECT_TRUE(inPrint) << "print";
        }
    }
}

// The window is kept for the run: a month chosen while it was the current one shows, at every load, the changes made
// since then (here the window was made on the 1st, before the month's changes).
TEST_F(ChangeLogTest, TheCurrentMonthIsReplayedUpToNowAtEveryLoad)
{
    model.monthDate = *encodeDate(2024, 3, 1);
    ASSERT_EQ(model.loadMonth(travel), TLoadResult::Loaded);
    EXPECT_EQ(shown(false).size(), 7u);
}

// The creation stamp names the user who made the record, and nothing for a record made without one.
TEST_F(ChangeLogTest, TheCreatorIsShownByNameAndAMissingOneNotAtAll)
{
    const std::int32_t made = key("Neu", 0, "1");
    db.setField(made, "cu", std::to_string(U));
    const std::int32_t imported = key("Importiert", 0, "1");
    db.setField(imported, "cu", "0");
    db.flushCacheAndSaveDB();
    ASSERT_EQ(model.loadMonth(travel), TLoadResult::Loaded);
    (void)model.fillGrid(cells, false, 0);
    std::map<std::int32_t, std::vector<std::string>> shownOf;
    for (int row = 1; row < cells.rowCount(); ++row)
        for (int col = 4; col + 1 < cells.colCount(); col += 2)
            shownOf[static_cast<std::int32_t>(cells.object(0, row))].push_back(cells.cell(col, row) + "=" +
                                                                               cells.cell(col + 1, row));
    const auto has = [&](std::int32_t record, const std::string& item) {
        const auto& items = shownOf[record];
        return std::find(items.begin(), items.end(), item) != items.end();
    };
    EXPECT_TRUE(has(made, " Angelegt von= Ulla"));
    EXPECT_TRUE(has(imported, " Bezeichnung ohne Zusatz= Importiert"));
    EXPECT_FALSE(has(imported, " Angelegt von= 0"));
    EXPECT_FALSE(has(imported, " Angelegt von="));
}

// The first handover draws the first receipt number: the program makes the client's settings record for its counter
// then, stamped with the user and the time. The list leaves that out (it showed "Einstellungen" with an empty
// designation, "Angelegt am" and "Angelegt von"), in the window and the print, in both languages; what a user sets
// on the settings record later still shows.
TEST_F(ChangeLogTest, TheListLeavesOutWhatTheUserNeverMade)
{
    storeSession().LoggedInUserId = U;
    ASSERT_EQ(NextFormSeqNo(true), 1);
    db.flushCacheAndSaveDB();
    const std::int32_t settings = db.findSettingsRecord();
    ASSERT_GT(settings, 0);
    ASSERT_EQ(NextFormSeqNo(true), 2);
    db.flushCacheAndSaveDB();
    for (const TLngId language : {lngGerman, lngEnglish}) {
        SCOPED_TRACE(language == lngGerman ? "de" : "en");
        const LanguageScope scope(language, true);
        ASSERT_EQ(model.loadMonth(travel), TLoadResult::Loaded);
        (void)model.fillGrid(cells, false, 0);
        for (int row = 1; row < cells.rowCount(); ++row)
            EXPECT_NE(cells.object(0, row), settings) << cells.cell(2, row) << cells.cell(4, row);
        TTable print;
        model.printTable(cells, print);
        for (int r = 1; r < print.count(); ++r)
            for (int col = 0; col < print.row(r)->count(); ++col)
                for (const char* word : {"Einstellungen", "Settings"})
                    EXPECT_NE(print.row(r)->GetCellText(col), word);
    }

    // A name the user gives the client is the user's: it shows.
    db.setField(settings, "MandantName", "Filiale Nord");
    db.flushCacheAndSaveDB();
    ASSERT_EQ(model.loadMonth(travel), TLoadResult::Loaded);
    (void)model.fillGrid(cells, false, 0);
    std::vector<std::string> shownOfSettings;
    for (int row = 1; row < cells.rowCount(); ++row)
        if (cells.object(0, row) == settings)
            for (int col = 4; col + 1 < cells.colCount(); col += 2)
                if (!cells.cell(col, row).empty())
                    shownOfSettings.push_back(trimStr(cells.cell(col, row)) + "=" + trimStr(cells.cell(col + 1, row)));
    EXPECT_EQ(shownOfSettings, std::vector<std::string>{"Name des Mandanten bzw. des Standorts=Filiale Nord"});
}

} // namespace
