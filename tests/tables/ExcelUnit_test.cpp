/*
 * Checks the export of tables and grids to workbooks and CSV, the reading of such files and the
 * text rules both directions rest on. A round trip runs from rows of texts through fill into a
 * TTable, out to a file in a temporary folder, back through TReadExcel and a second TTable, and
 * ends as rows that compare with the first ones. Where a round trip could hide a mistake made in
 * both directions, tests look at the written bytes or at the members of the ZIP container. Reading
 * also has fixtures and hand-made damaged files of its own. Cell positions are zero-based with the
 * column first, whereas the expected rows are indexed by row first. The date test changes the
 * global gDateOrder, which decides how a slash date is read, and puts the former value back at its
 * end.
 */
#include "tables/ExcelUnit.h"

#include "foundation/DateUnit.h"
#include "foundation/StringCuts.h"
#include "foundation/ZipReader.h"
#include "foundation/ZipWriter.h"
#include "tables/TableUnit.h"
#include "tables/GridCells.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using Rows = std::vector<std::vector<std::string>>;

// Copies the list into a vector, which EXPECT_EQ can compare as a whole and print when it differs.
std::vector<std::string> linesOf(const TStringList& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.count(); ++i)
        out.push_back(list.strings(i));
    return out;
}

// One string for each sheet row, with a tab after each cell, the last one included: a row of four
// empty cells gives four tabs. A line break inside a cell stays inside its row's string and starts
// no new one.
std::vector<std::string> sheetLines(const TReadExcel& reader)
{
    TStringList lines;
    reader.ReadSheetIntoStrings(&lines);
    return linesOf(lines);
}

// Takes each row's own cell count, so a difference in width shows as well as one in text: {"a"}
// and {"a", ""} are not equal.
Rows tableTexts(const TTable& t)
{
    Rows out;
    for (int r = 0; r < t.count(); ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < t.row(r)->count(); ++c)
            row.push_back(t.row(r)->GetCellText(c));
        out.push_back(row);
    }
    return out;
}

// Turns the row-first order of Rows into the column-first arguments of SetText. Empty texts are
// set too, which gives the table the full width of a row that ends in empty cells.
void fill(TTable& t, const Rows& rows)
{
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            t.SetText(static_cast<int>(c), static_cast<int>(r), rows[r][c]);
}

// The fixture is read in place and not copied, so a test using this path must not write to it.
std::string sheetFixture(const std::string& name)
{
    return testsupport::fixturePath("output/sheets/" + name);
}

TEST(SpreadsheetNames, ColumnLetters)
{
    // Letters count from 1 and have no zero digit, so the places where a letter is added matter
    // most: 702 = 26 * 26 + 26 is still "ZZ", and 703 = 26 * 26 + 26 + 1 is "AAA". Zero and
    // negative columns give an empty text.
    const std::vector<std::pair<int, std::string>> cases = {{1, "A"},   {2, "B"},   {26, "Z"},   {27, "AA"},
                                                            {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"},
                                                            {0, ""},    {-4, ""}};
    for (const auto& [column, letters] : cases)
        EXPECT_EQ(ColumnLetters(column), letters) << column;
}

TEST(SpreadsheetNames, FormatAndSpreadsheetByExtension)
{
    struct Case {
        const char* name;
        int format;
        bool spreadsheet;
    };
    // The case of the extension does not matter, and a name without a known extension gives 10.
    // The last case holds two traps: ".ods" belongs to the folder and must not count, and ".cs" is
    // merely the beginning of ".csv". CSV and text files have a format (6) but do not count as
    // spreadsheet files.
    for (const Case c : {Case{"/a/b.xlsx", 4, true}, Case{"/a/b.XLS", 4, true}, Case{"/a/b.xlsm", 4, true},
                         Case{"/a/b.ods", 5, true}, Case{"/a/b.csv", 6, false}, Case{"/a/b.TXT", 6, false},
                         Case{"/a/b.pdf", 10, false}, Case{"/a/b", 10, false}, Case{"/a.ods/b.cs", 10, false}}) {
        EXPECT_EQ(FormatByExtension(c.name), c.format) << c.name;
        EXPECT_EQ(IsSpreadsheetFileName(c.name), c.spreadsheet) << c.name;
    }
}

TEST(SpreadsheetNames, OpenDialogFilter)
{
    // Without an extra mask the first entry's list still ends in ";". With "*.ipo" the mask is
    // joined on right there, and it also gets an entry of its own at the end, under the given
    // title.
    EXPECT_EQ(SpreadsheetFileFilter("Tabellen", "", ""),
              "Tabellen (.xls .ods .dbf .csv .txt)|*.xls;*.xlsx;*.ods;*.csv;*.txt;|Excel (.xls/x)|*.xls;*.xlsx"
              "|OpenOffice (.ods)|*.ods|CSV (.csv .txt)|*.csv;*.txt");
    EXPECT_EQ(SpreadsheetFileFilter("T", "Profile", "*.ipo"),
              "T (.xls .ods .dbf .csv .txt)|*.xls;*.xlsx;*.ods;*.csv;*.txt;*.ipo|Excel (.xls/x)|*.xls;*.xlsx"
              "|OpenOffice (.ods)|*.ods|CSV (.csv .txt)|*.csv;*.txt|Profile|*.ipo");
}

TEST(SpreadsheetNames, CleanCellText)
{
    // A CR and an LF side by side, in either order, are one break and stay; a lone one becomes the
    // given character. In "a\r\n\nb" the first two characters form the pair, so the second LF
    // stands alone and gives "a\r\n_b". Other control characters below the blank become blanks,
    // except the tab; 0x7F stays.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a\r\nb", "a\r\nb"}, {"a\n\rb", "a\n\rb"},   {"a\nb", "a_b"},      {"a\rb", "a_b"},
        {"a\fb", "a b"},      {"a\tb", "a\tb"},       {"\x01x\x1f", " x "}, {"\xC3\xBC\x7F", "\xC3\xBC\x7F"},
        {"\n", "_"},          {"a\r\n\nb", "a\r\n_b"}};
    // The pair is taken by value because CleanCellText changes its argument in place. The copy in
    // original keeps the input for the failure message.
    for (auto [text, cleaned] : cases) {
        const std::string original = text;
        CleanCellText(text, '_');
        EXPECT_EQ(text, cleaned) << original;
    }
}

// Kept line breaks: each break, however the file wrote it, is one LF; other control characters are blanks as above.
TEST(SpreadsheetNames, CleanCellTextKeepingLines)
{
    // Here LF CR is no pair, unlike in CleanCellText: "a\n\rb" has two breaks and gives "a\n\nb".
    // CR LF counts as one, so "a\r\n\nb" also has two.
    const std::vector<std::pair<std::string, std::string>> cases = {{"a\r\nb", "a\nb"},
                                                                    {"a\nb", "a\nb"},
                                                                    {"a\rb", "a\nb"},
                                                                    {"a\r\n\nb", "a\n\nb"},
                                                                    {"a\n\rb", "a\n\nb"},
                                                                    {"a\r\rb", "a\n\nb"},
                                                                    {"a\fb\t", "a b\t"},
                                                                    {"\x01x\x1f", " x "},
                                                                    {"\xC3\xBC\r\n", "\xC3\xBC\n"},
                                                                    {"", ""}};
    for (auto [text, kept] : cases) {
        const std::string original = text;
        CleanCellTextKeepingLines(text);
        EXPECT_EQ(text, kept) << original;
    }
    // Each line break gives one blank, the one at the end included, so the result is not trimmed.
    EXPECT_EQ(CellTextOnOneLine("Technik\nNord\n"), "Technik Nord ");
}

// Numbers only where the sheet shows them back as the same text; dates only as "dd.mm.yyyy" of a real day.
TEST(SpreadsheetNames, ValueKindOfWrittenTexts)
{
    using K = TSheetValueKind;
    // A number has to come back from its value as the same text, so leading zeros, trailing
    // decimal zeros, a plus sign, an exponent and "-0" keep a text as text. Fifteen digits are the
    // limit: "123456789012345" is a number, the sixteen digits of "1234567890123456" are text. A
    // date needs two digits for day and month and a day that exists, so 29.02. passes in 2024 and
    // not in 2023. "01.01.1900" stays text although the day exists.
    const std::vector<std::pair<std::string, K>> cases = {{"12", K::Number},
                                                          {"0", K::Number},
                                                          {"-3", K::Number},
                                                          {"2.5", K::Number},
                                                          {"-0.125", K::Number},
                                                          {"123456789012345", K::Number},
                                                          {"0012", K::Text},
                                                          {"007", K::Text},
                                                          {"1.50", K::Text},
                                                          {"+1", K::Text},
                                                          {"-0", K::Text},
                                                          {"1e5", K::Text},
                                                          {"1234567890123456", K::Text},
                                                          {"12345678901234567890", K::Text},
                                                          {"=1+1", K::Text},
                                                          {" 12", K::Text},
                                                          {"1.", K::Text},
                                                          {".5", K::Text},
                                                          {"-", K::Text},
                                                          {"2,5", K::Text},
                                                          {"01.02.2024", K::Date},
                                                          {"29.02.2024", K::Date},
                                                          {"29.02.2023", K::Text},
                                                          {"31.04.2024", K::Text},
                                                          {"00.01.2024", K::Text},
                                                          {"01.13.2024", K::Text},
                                                          {"01.01.1900", K::Text},
                                                          {"1.2.2024", K::Text}};
    for (const auto& [text, kind] : cases)
        EXPECT_EQ(sheetValueKind(text), kind) << text;
    // The serial is the sheet's day number. 1 January 2024 is 45292, and 31 days later is 45323,
    // so the value also proves that the day was read before the month: 2 January would be 45293.
    long serial = 0;
    ASSERT_EQ(sheetValueKind("01.02.2024", &serial), K::Date);
    EXPECT_EQ(serial, 45323);
}

// Dates as the program shows them (its display order with "/" or "-", ISO, German) are written as date cells with
// a number format of the same form, in either order; a slash date that does not exist in the display order stays
// text.
TEST(SpreadsheetExport, DisplayedDatesBecomeDateCellsInTheirOwnForm)
{
    // The order is global to the process, so the value found here has to be put back for the tests
    // that run later.
    const char savedOrder = gDateOrder;
    using K = TSheetValueKind;
    struct Case {
        char order;
        const char* text;
        K kind;
        const char* code;
    };
    // The same slash text changes its kind with the order: "12/13/2026" is a day when the month
    // comes first, but has no month 13 when the day comes first. The dotted form is read day first
    // even under 'M'.
    for (const Case c : {Case{'M', "12/13/2026", K::Date, "mm/dd/yyyy"}, Case{'M', "13/12/2026", K::Text, ""},
                         Case{'D', "13/12/2026", K::Date, "dd/mm/yyyy"}, Case{'D', "12/13/2026", K::Text, ""},
                         Case{'D', "13-12-2026", K::Date, "dd-mm-yyyy"}, Case{'M', "12-13-2026", K::Date, "mm-dd-yyyy"},
                         Case{'M', "13.12.2026", K::Date, "dd.mm.yyyy"}, Case{'Y', "2026-12-13", K::Date, "yyyy-mm-dd"},
                         Case{'Y', "2026-02-30", K::Text, ""}}) {
        SCOPED_TRACE(std::string(1, c.order) + " " + c.text);
        gDateOrder = c.order;
        long serial = 0;
        EXPECT_EQ(sheetValueKind(c.text, &serial), c.kind);
        // The text cases end here, as they have no serial and no date cell to look for in a file.
        if (c.kind != K::Date)
            continue;
        // Each date case names the same day, 13 December 2026, so one number serves them all: 1
        // January 2026 is 46023, and 346 days later is 46369. A swap of day and month could not
        // give it.
        EXPECT_EQ(serial, 46369);
        testsupport::TempDir temp;
        for (const char* ext : {".xlsx", ".ods"}) {
            const std::string name = temp.file(std::string("dates") + ext);
            TTable table;
            // The heading takes row 0, which puts the date into the sheet's cell A2, the reader's
            // column 0 and row 1.
            fill(table, {{"Frist"}, {c.text}});
            ASSERT_TRUE(ExportTableToSpreadsheet(&table, 0, 0, name, kSheetFormatByName));
            TReadExcel reader;
            ASSERT_TRUE(reader.OpenFile(name));
            // The file holds a plain day number or an ISO date, so the reader can give back the
            // same text only by applying the cell's number format.
            EXPECT_EQ(reader.cellText(0, 1), c.text) << ext;
            TZipReader zip;
            ASSERT_TRUE(zip.open(name));
            std::string sheet;
            std::string styles;
            if (std::string(ext) == ".xlsx") {
                ASSERT_TRUE(zip.read("xl/worksheets/sheet1.xml", sheet));
                ASSERT_TRUE(zip.read("xl/styles.xml", styles));
                // The search is cut down to the markup of A2, up to its closing tag. The heading
                // in A1 is a text cell with a type attribute of its own and would spoil the check
                // that A2 has none.
                const std::size_t cell = sheet.find("<c r=\"A2\"");
                ASSERT_NE(cell, std::string::npos);
                const std::string a2 = sheet.substr(cell, sheet.find("</c>", cell) - cell);
                EXPECT_EQ(a2.find("t=\""), std::string::npos) << "a number, not a string: " << a2;
                EXPECT_NE(a2.find("<v>46369</v>"), std::string::npos) << a2;
                EXPECT_NE(styles.find(std::string("formatCode=\"") + c.code + "\""), std::string::npos);
            } else {
                ASSERT_TRUE(zip.read("content.xml", sheet));
                // An OpenDocument cell holds its date in ISO form whatever form is displayed, so
                // this text is the same for each date case.
                EXPECT_NE(sheet.find("office:value-type=\"date\" office:date-value=\"2026-12-13\""), std::string::npos);
            }
        }
    }
    gDateOrder = savedOrder;
}

// A table written in each format reads back with every cell text unchanged.
class SpreadsheetRoundTrip : public testing::TestWithParam<const char*>
{
};

// Runs once for each file extension in the INSTANTIATE line below; the extension alone chooses the
// format, since the export is told to go by the name.
TEST_P(SpreadsheetRoundTrip, EveryCellTextSurvives)
{
    // Each text is one that a format could change: leading zeros and long digit strings could
    // become numbers, "=1+1" a formula, "a;b" two CSV fields. "_x000D_" has the form a workbook
    // uses to escape a carriage return, so the literal text has to be escaped itself to survive.
    // The rows are all three cells wide because the table read back is padded to its used columns.
    const Rows rows = {
        {"Meier, Hans", "Schulz, Eva", "Nummer"},
        {"M\xC3\xBCller <Hausmeister> & Co", "a\r\nb", "007"},
        {"0012", "12345678901234567890", "=1+1"},
        {"42", "-3", "2.5"},
        {"01.02.2024", "", "a;b"},
        {"say \"hi\"", "a\tb", "  zwei  Blanks "},
        {"_x000D_", "a\nb", "\xC5\xBD"},
    };
    testsupport::TempDir temp;
    const std::string name = temp.file(std::string("table") + GetParam());
    TTable table;
    fill(table, rows);
    ASSERT_TRUE(ExportTableToSpreadsheet(&table, 0, 0, name, kSheetFormatByName));

    TReadExcel reader;
    ASSERT_TRUE(reader.OpenFile(name));
    TTable back;
    ASSERT_TRUE(reader.CopyToTable(&back));
    EXPECT_EQ(tableTexts(back), rows);

    // Values, never formulas.
    const std::string bytes = testsupport::readFileBytes(name);
    TZipReader zip;
    std::string part;
    // A CSV file does not open as a ZIP container, so this check covers the two workbook formats.
    // The member that exists tells which of them it is.
    if (zip.open(name) && (zip.read("xl/worksheets/sheet1.xml", part) || zip.read("content.xml", part))) {
        EXPECT_EQ(part.find("<f>"), std::string::npos);
        EXPECT_EQ(part.find("formula"), std::string::npos);
    }
}

// A long list repeats its texts (one building, one locking system in every row): the workbook holds each text once,
// each cell points to its text, and texts that differ only in case, blanks or line ends stay apart.
TEST(SpreadsheetExport, EqualTextsShareOneEntryOfTheWorkbook)
{
    Rows rows = {{"Anlage", "Ort", "Nr"}};
    // The remainders mix the variants over the rows. Row 0 has "a\nb" and "Anlage Nord " with a
    // blank at its end, row 1 has "a\r\nb" and "anlage nord".
    for (int r = 0; r < 200; ++r)
        rows.push_back({"Anlage Nord", r % 2 ? "a\r\nb" : "a\nb", r % 3 ? "anlage nord" : "Anlage Nord "});
    testsupport::TempDir temp;
    const std::string name = temp.file("shared.xlsx");
    TTable table;
    fill(table, rows);
    ASSERT_TRUE(ExportTableToSpreadsheet(&table, 0, 0, name, kSheetFormatByName));

    TZipReader zip;
    std::string shared;
    ASSERT_TRUE(zip.open(name));
    ASSERT_TRUE(zip.read("xl/sharedStrings.xml", shared));
    // 201 rows of three cells make 603 uses. The eight texts are the three headings, "Anlage
    // Nord", its lower-case form, its form with a blank at the end, and the two texts that differ
    // in their line end.
    EXPECT_NE(shared.find("count=\"603\" uniqueCount=\"8\""), std::string::npos) << shared.substr(0, 300);
    std::size_t entries = 0;
    for (std::size_t at = shared.find("<si>"); at != std::string::npos; at = shared.find("<si>", at + 1))
        ++entries;
    EXPECT_EQ(entries, 8u);
    // The closing tag belongs to the searched text; it keeps the entry "Anlage Nord " with its
    // last blank from counting as a second find.
    const std::string once = "<t xml:space=\"preserve\">Anlage Nord</t>";
    EXPECT_EQ(shared.find(once, shared.find(once) + 1), std::string::npos) << "\"Anlage Nord\" once";

    TReadExcel reader;
    ASSERT_TRUE(reader.OpenFile(name));
    TTable back;
    ASSERT_TRUE(reader.CopyToTable(&back));
    EXPECT_EQ(tableTexts(back), rows);
}

// A mostly empty grid, as the locking plan's matrix is: every cell comes back in its place, the empty runs and rows
// between them empty.
TEST_P(SpreadsheetRoundTrip, SparseGridCellsKeepTheirPlaces)
{
    struct Cell {
        int col, row;
        const char* text;
    };
    // Forty columns and nine rows. The export starts at column 1 and row 1, so the text in cell
    // 0/0 must not reach the file, and each cell lands one column and one row nearer the origin.
    TGridCells grid(40, 9, 1, 1);
    for (const Cell& c : {Cell{0, 0, "skipped"}, Cell{1, 1, " Pos"}, Cell{39, 1, " K39"}, Cell{2, 3, "X"},
                          Cell{30, 3, "0012"}, Cell{38, 6, "  "}, Cell{12, 7, " 01.02.2024"}})
        grid.setCell(c.col, c.row, c.text);
    testsupport::TempDir temp;
    const std::string name = temp.file(std::string("grid") + GetParam());
    ASSERT_EQ(ExportGridCellsToSpreadsheet(&grid, 1, 1, name, kSheetFormatByName), TGridExportResult::Written);

    TReadExcel reader;
    ASSERT_TRUE(reader.OpenFile(name));
    // Grid column 39 becomes sheet column 38, and grid row 7, the last one with a text, becomes
    // sheet row 6. Grid row 8 is empty and does not widen the used range.
    EXPECT_EQ(reader.lastCol(), 38);
    EXPECT_EQ(reader.lastRow(), 6);
    // The loop runs on to grid row 8, beyond the last used sheet row, where the reader has to
    // answer an empty text. The grid's text is trimmed for the comparison because the export trims
    // it: the two blanks in cell 38/6 come back as nothing.
    for (int row = 1; row < grid.rowCount(); ++row)
        for (int col = 1; col < grid.colCount(); ++col)
            EXPECT_EQ(reader.cellText(col - 1, row - 1), trimStr(grid.cell(col, row))) << col << "/" << row;
}

INSTANTIATE_TEST_SUITE_P(Formats, SpreadsheetRoundTrip, testing::Values(".xlsx", ".ods", ".csv"));

// A long list moves the bar through the whole export: reading the rows, making the file's text, compressing a
// workbook and writing the file, in steps of at most 5 % of the work, to its end; the file is the one written
// without a report.
class SpreadsheetProgress : public testing::TestWithParam<const char*>
{
protected:
    // What one export told its progress function; each export needs a fresh one, as the shares
    // have to start near zero.
    struct TReported {
        std::vector<double> shares;
        bool whileWriting = false; // a report came while the file was written: its temporary file stood beside it
    };
    // The returned function holds a reference to reported, which therefore has to live until the
    // export has returned. The target and the folder are copied into it. A failed ASSERT inside
    // leaves that one call, not the test.
    TWorkProgress recorder(TReported& reported, const std::string& target) const
    {
        return [&reported, target, folder = m_temp.path()](std::int64_t done, std::int64_t total) {
            ASSERT_GT(total, 0);
            reported.shares.push_back(static_cast<double>(done) / static_cast<double>(total));
            // Looks into the folder at each report. The target itself, the comparison files whose
            // names begin with "plain", and empty files do not count.
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                if (entry.path().string() != target && entry.path().filename().string().rfind("plain", 0) != 0 &&
                    entry.file_size() > 0)
                    reported.whileWriting = true;
        };
    }
    // Call it after the export has returned. Shares may repeat but not fall, and two neighbours
    // may lie at most 0.05 apart: 0.50 followed by 0.56 fails. The last one has to be 1.
    static void expectWholeWorkFollowed(const TReported& reported)
    {
        // Has to stop here when nothing was reported, since front and back of an empty vector are
        // undefined.
        ASSERT_FALSE(reported.shares.empty());
        EXPECT_LE(reported.shares.front(), 0.05);
        EXPECT_DOUBLE_EQ(reported.shares.back(), 1.0);
        double last = 0;
        for (const double share : reported.shares) {
            EXPECT_GE(share, last);
            EXPECT_LE(share - last, 0.05) << "at " << last;
            last = share;
        }
        EXPECT_TRUE(reported.whileWriting);
    }
    // Each test gets its own fixture object and so its own folder, which goes with its files when
    // the test ends.
    testsupport::TempDir m_temp;
};

TEST_P(SpreadsheetProgress, LongListMovesTheBarThroughTheWholeWork)
{
    constexpr int kRows = 4000;
    TTable table;
    TGridCells grid(6, kRows + 1, 1, 1);
    for (int r = 0; r < kRows; ++r) {
        const std::string n = std::to_string(r);
        // The five columns take different ways through the writer: changing text, digits with
        // leading zeros that stay text, a number, a date, and one repeated text whose "&" has to
        // be escaped in XML.
        const std::string texts[] = {"Schl\xC3\xBCssel " + n, "00" + n, n, "13.12.2026",
                                     "M\xC3\xBCller & S\xC3\xB6hne"};
        for (int c = 0; c < 5; ++c) {
            table.SetText(c, r, texts[c]);
            // Moved by one column and one row and given a leading blank. The offsets 1, 1 and the
            // trimming of the grid export undo both.
            grid.setCell(c + 1, r + 1, " " + texts[c]);
        }
    }
    const std::string ext = GetParam();

    // The same table is first written without a progress function. The files are compared byte by
    // byte, so the export must put nothing into them that differs between two runs, such as the
    // time of writing.
    ASSERT_TRUE(ExportTableToSpreadsheet(&table, 0, 0, m_temp.file("plain-table" + ext), kSheetFormatByName));
    TReported fromTable;
    const std::string tableFile = m_temp.file("table" + ext);
    ASSERT_TRUE(ExportTableToSpreadsheet(&table, 0, 0, tableFile, kSheetFormatByName, recorder(fromTable, tableFile)));
    expectWholeWorkFollowed(fromTable);
    EXPECT_EQ(testsupport::readFileBytes(tableFile), testsupport::readFileBytes(m_temp.file("plain-table" + ext)));

    ASSERT_EQ(ExportGridCellsToSpreadsheet(&grid, 1, 1, m_temp.file("plain-grid" + ext), kSheetFormatByName),
              TGridExportResult::Written);
    TReported fromGrid;
    const std::string gridFile = m_temp.file("grid" + ext);
    ASSERT_EQ(ExportGridCellsToSpreadsheet(&grid, 1, 1, gridFile, kSheetFormatByName, recorder(fromGrid, gridFile)),
              TGridExportResult::Written);
    expectWholeWorkFollowed(fromGrid);
    EXPECT_EQ(testsupport::readFileBytes(gridFile), testsupport::readFileBytes(m_temp.file("plain-grid" + ext)));
}

INSTANTIATE_TEST_SUITE_P(Formats, SpreadsheetProgress, testing::Values(".xlsx", ".ods", ".csv"));

TEST(SpreadsheetExport, FormatFollowsTheNameWhenAskedTo)
{
    testsupport::TempDir temp;
    TTable table;
    fill(table, {{"a", "1"}});
    struct Case {
        const char* name;
        int format;
        const char* member; // the container member that tells the format; empty for CSV
    };
    // Format 10 lets the name choose, and an unknown extension such as ".pdf" then gives a
    // workbook; so does ".xls", which holds the xlsx container. Formats 4 and 6 win over the name:
    // "b.csv" becomes a workbook and "c.xlsx" a CSV file.
    for (const Case c : {Case{"a.xls", 10, "xl/workbook.xml"}, Case{"a.pdf", 10, "xl/workbook.xml"},
                         Case{"a.xlsx", 10, "xl/workbook.xml"}, Case{"a.ods", 10, "content.xml"}, Case{"a.txt", 10, ""},
                         Case{"a.csv", 10, ""}, Case{"b.csv", 4, "xl/workbook.xml"}, Case{"c.xlsx", 6, ""},
                         Case{"d.bin", 2, "xl/workbook.xml"}}) {
        const std::string name = temp.file(c.name);
        ASSERT_TRUE(ExportTableToSpreadsheet(&table, 0, 0, name, c.format)) << c.name;
        TZipReader zip;
        if (*c.member) {
            ASSERT_TRUE(zip.open(name)) << c.name;
            EXPECT_TRUE(zip.has(c.member)) << c.name;
        } else {
            // A CSV file begins with the UTF-8 byte order mark, separates with ";" and ends each
            // row with CR LF.
            EXPECT_EQ(testsupport::readFileBytes(name), "\xEF\xBB\xBF"
                                                        "a;1\r\n")
                << c.name;
        }
    }
    TZipReader ods;
    ASSERT_TRUE(ods.open(temp.file("a.ods")));
    // OpenDocument wants this member first in the container, so that the file type can be told
    // from the first bytes.
    EXPECT_EQ(ods.names().front(), "mimetype");
}

TEST(SpreadsheetExport, OffsetsDropHeadingAndGridCellsAreTrimmed)
{
    testsupport::TempDir temp;
    TTable table;
    fill(table, {{"Nr", "Name", "Ort"}, {"1", " Meier ", ""}, {"2", "   ", "Bonn"}});
    // The offsets drop the heading row and the column "Nr". A table's texts go out with their
    // blanks, so " Meier " and the three blanks stay as they are.
    ASSERT_TRUE(ExportTableToSpreadsheet(&table, 1, 1, temp.file("t.csv"), 10));
    EXPECT_EQ(testsupport::readFileBytes(temp.file("t.csv")), "\xEF\xBB\xBF Meier ;\r\n   ;Bonn\r\n");

    TGridCells grid(3, 3, 1, 1);
    grid.setCell(0, 0, " Nr");
    grid.setCell(1, 0, " Name");
    grid.setCell(1, 1, " Meier  ");
    grid.setCell(2, 1, "   ");
    grid.setCell(1, 2, " Schulz");
    grid.setCell(2, 2, " 0012");
    ASSERT_EQ(ExportGridCellsToSpreadsheet(&grid, 1, 1, temp.file("g.csv"), 10), TGridExportResult::Written);
    // The grid's texts are trimmed, unlike the table's. The cell of blanks becomes empty but keeps
    // its separator, as the next row uses that column.
    EXPECT_EQ(testsupport::readFileBytes(temp.file("g.csv")), "\xEF\xBB\xBFMeier;\r\nSchulz;0012\r\n");
}

TEST(SpreadsheetExport, FailureWritesNothingAndKeepsAFormerFile)
{
    testsupport::TempDir temp;
    TTable table;
    fill(table, {{"a"}});
    // The export does not make a missing folder; the next line proves that none appeared.
    EXPECT_FALSE(ExportTableToSpreadsheet(&table, 0, 0, temp.file("missing/t.xlsx"), 10));
    EXPECT_FALSE(std::filesystem::exists(temp.file("missing")));
    EXPECT_FALSE(ExportTableToSpreadsheet(&table, 0, 0, "relative.xlsx", 10));
    EXPECT_FALSE(ExportTableToSpreadsheet(nullptr, 0, 0, temp.file("t.xlsx"), 10));

    // A row wider than a workbook's sheet is refused as a workbook, saying so for a grid: no cell is written and
    // the former file stays.
    const std::string name = temp.file("kept.xlsx");
    TTable wide;
    // Columns count from 0, so 16384 is the 16385th column, one more than a sheet has.
    wide.SetText(16384, 0, "too far");
    TGridCells grid(16390, 2, 0, 0);
    grid.setCell(16389, 1, "x");
    for (const char* ext : {".xlsx", ".ods"}) {
        const std::string target = temp.file(std::string("kept") + ext);
        testsupport::writeFileBytes(target, "former");
        EXPECT_FALSE(ExportTableToSpreadsheet(&wide, 0, 0, target, 10)) << ext;
        // The table export answers just false, whereas the grid export names the reason, so its
        // caller can tell a grid that is too wide from a failed write.
        EXPECT_EQ(ExportGridCellsToSpreadsheet(&grid, 0, 0, target, 10), TGridExportResult::TooWide) << ext;
        EXPECT_EQ(testsupport::readFileBytes(target), "former") << ext;
    }
    // The two are the former files. A temporary file left behind by a refused export would make it
    // three.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path()), {}), 2);
}

TEST(SpreadsheetExport, CsvTakesAnyWidth)
{
    testsupport::TempDir temp;
    // "far" in column 16384 has 16384 empty cells and so as many separators before it. The row of
    // "near" is filled up to the same width and gets as many after it.
    const std::string expected =
        "\xEF\xBB\xBF" + std::string(16384, ';') + "far\r\nnear" + std::string(16384, ';') + "\r\n";
    TTable table;
    table.SetText(16384, 0, "far");
    table.SetText(0, 1, "near");
    ASSERT_TRUE(ExportTableToSpreadsheet(&table, 0, 0, temp.file("t.csv"), 10));
    EXPECT_EQ(testsupport::readFileBytes(temp.file("t.csv")), expected);
    // The grid has 16390 columns, five more than are used, yet gives the same bytes as the table:
    // the empty columns at the right end are not written.
    TGridCells grid(16390, 2, 0, 0);
    grid.setCell(16384, 0, "far");
    grid.setCell(0, 1, "near");
    ASSERT_EQ(ExportGridCellsToSpreadsheet(&grid, 0, 0, temp.file("g.csv"), 10), TGridExportResult::Written);
    EXPECT_EQ(testsupport::readFileBytes(temp.file("g.csv")), expected);
}

// The sample workbooks, made by make_sheets.py as an office program writes them, read to the texts it shows.
TEST(SpreadsheetRead, FirstSheetOfEachFormat)
{
    // The literal is split after "\xBC" because a hexadecimal escape takes in each hex digit that
    // follows, and the "d" of the next word is one.
    const std::vector<std::string> xlsx = {
        "Schl\xC3\xBCssel\tNummer\tDatum\tBetrag\t",
        "Haupteingang\t0012\t01.02.2024\t2.5\t",
        "S\xC3\xBC"
        "d & T\xC3\xBCr\t42\t15.02.2024\t84\t",
        "\t\t\t\t",
        "Ende\tZeile\r\nzwei\tEnde\tTRUE\t",
    };
    // The expected texts differ from the xlsx sample where the samples do: the amount reads
    // "2,50", and the line break inside a cell is a single LF here and CR LF there.
    const std::vector<std::string> ods = {
        "Schl\xC3\xBCssel\tNummer\tDatum\tBetrag\t",
        "Haupt eingang\t0012\t01.02.2024\t2,50\t",
        "S\xC3\xBC"
        "d & T\xC3\xBCr\t42\t15.02.2024\t84\t",
        "\t\t\t\t",
        "Ende\t\tZeile\nzwei\t\t",
    };
    const std::vector<std::string> xls = {
        "Schl\xC3\xBCssel\tNummer\tDatum\tBetrag\t",
        "Haupteingang\t0012\t01.02.2024\t2.5\t",
        "S\xC3\xBC"
        "d & T\xC3\xBCr \xC4\x8D\t42\t15.02.2024\t84\t",
        "\t\t\t\t",
        "Ende\t\t\t\t",
    };
    for (const auto& [file, expected] :
         {std::pair{"sheet.xlsx", xlsx}, std::pair{"sheet.ods", ods}, std::pair{"sheet.xls", xls}}) {
        TReadExcel reader;
        ASSERT_TRUE(reader.OpenFile(sheetFixture(file))) << file;
        EXPECT_EQ(reader.FileName, sheetFixture(file));
        EXPECT_EQ(sheetLines(reader), expected) << file;
    }
}

TEST(SpreadsheetRead, CsvSeparatorEncodingAndQuotes)
{
    testsupport::TempDir temp;
    struct Case {
        std::string bytes;
        Rows rows;
    };
    // Separators inside quotes do not count for the choice: "a\tb,c\tc" has two tabs against one
    // comma, "a,b;c,d" two commas against one semicolon. Bytes that are not valid UTF-8 are read
    // as a single-byte Western encoding, so 0xFC becomes "ü". In the last case the quoted break
    // stays in its cell, the empty line is a row, and the last line counts without a line end.
    const std::vector<Case> cases = {
        {"\"Meier, Hans\";\"Schulz, Eva\"\r\n1;2\r\n", {{"Meier, Hans", "Schulz, Eva"}, {"1", "2"}}},
        {"a\tb,c\tc\n", {{"a", "b,c", "c"}}},
        {"a,b;c,d\n", {{"a", "b;c", "d"}}},
        {"a,b;c\n", {{"a,b", "c"}}}, // a tie goes to ";"
        {"\xEF\xBB\xBFM\xC3\xBCller;\"a\"\"b\"\r\n", {{"M\xC3\xBCller", "a\"b"}}},
        {"M\xFCller;\xA7\r", {{"M\xC3\xBCller", "\xC2\xA7"}}},
        {"\"x\r\ny\";z\n\n;;\nlast", {{"x\r\ny", "z"}, {}, {}, {"last"}}},
    };
    for (const Case& c : cases) {
        testsupport::writeFileBytes(temp.file("in.csv"), c.bytes);
        TReadExcel reader;
        ASSERT_TRUE(reader.OpenFile(temp.file("in.csv"))) << c.bytes;
        TTable table;
        ASSERT_TRUE(reader.CopyToTable(&table));
        Rows got = tableTexts(table);
        Rows want = c.rows;
        // The table pads every row to the used columns.
        for (auto& row : want)
            row.resize(got.empty() ? 0 : got.front().size());
        EXPECT_EQ(got, want) << c.bytes;
    }
}

TEST(SpreadsheetRead, CopyToGridOffsetPaddingAndEmptying)
{
    testsupport::TempDir temp;
    testsupport::writeFileBytes(temp.file("s.csv"), "eins;\"a\r\nb\"\r\n\"a\nb\";\"x\fy  \"\r\n;drei\r\n");
    TReadExcel reader;
    ASSERT_TRUE(reader.OpenFile(temp.file("s.csv")));

    TGridCells grid(4, 10, 1, 1);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 4; ++c)
            grid.setCell(c, r, "old");
    // With padding on, a text loses its blanks at the end and gets one in front, and an empty cell
    // stays empty. The sheet fills columns 1 and 2 of rows 1 to 3.
    ASSERT_TRUE(reader.CopyToGrid(&grid, 1, 1, true));
    EXPECT_EQ(grid.rowCount(), 10);
    EXPECT_EQ(grid.colCount(), 4);
    // Row 0 and column 0 lie before the offset and keep "old". Everything right of and below the
    // copied cells is emptied, so row 4 also stands for rows 5 to 9. "a\nb" becomes " a b" because
    // a lone LF turns into a blank, while the CR LF pair stays.
    const std::vector<std::vector<std::string>> want = {
        {"old", "old", "old", "old"}, {"old", " eins", " a\r\nb", ""},
        {"old", " a b", " x y", ""},  {"old", "", " drei", ""},
        {"old", "", "", ""},
    };
    for (int r = 0; r < 10; ++r)
        EXPECT_EQ(grid.rowTexts(r), r < 5 ? want[static_cast<std::size_t>(r)] : want[4]) << r;

    // A small grid grows to hold the sheet; without pad the texts go as they are cleaned.
    TGridCells small(1, 1, 0, 0);
    ASSERT_TRUE(reader.CopyToGrid(&small, 2, 3, false));
    // Two sheet columns from column 2 on need four columns, and three sheet rows from row 3 on
    // need six rows. Cell 3/4 is then sheet cell 1/1, whose blanks at the end stay without
    // padding.
    EXPECT_EQ(small.colCount(), 4);
    EXPECT_EQ(small.rowCount(), 6);
    EXPECT_EQ(small.cell(3, 4), "x y  ");

    // With the line breaks kept, each is one LF in the grid.
    TGridCells kept(1, 1, 0, 0);
    ASSERT_TRUE(reader.CopyToGrid(&kept, 0, 0, false, TReadExcel::TLineBreaks::Kept));
    EXPECT_EQ(kept.rowTexts(0), (std::vector<std::string>{"eins", "a\nb"}));
    EXPECT_EQ(kept.rowTexts(1), (std::vector<std::string>{"a\nb", "x y  "}));

    TReadExcel closed;
    // A reader without an open sheet and a missing target both answer false.
    EXPECT_FALSE(closed.CopyToGrid(&grid, 0, 0, true));
    EXPECT_FALSE(reader.CopyToGrid(nullptr, 0, 0, true));
    EXPECT_FALSE(closed.CopyToTable(nullptr));
}

TEST(SpreadsheetRead, SetCellTextTracksTheUsedRange)
{
    TReadExcel reader;
    EXPECT_FALSE(reader.SetCellText(0, 0, "x"));
    ASSERT_TRUE(reader.OpenFile(sheetFixture("sheet.xlsx")));
    // Has to be set after OpenFile, which switches it off again, as the end of this test shows.
    reader.TrackUsedRange = true;
    EXPECT_TRUE(reader.SetCellText(6, 2, "neu"));
    EXPECT_TRUE(reader.SetCellText(1, 8, "unten"));
    EXPECT_FALSE(reader.SetCellText(16384, 0, "zu weit"));
    // Column and row are tracked apart: 6 comes from the first cell set and 8 from the second. The
    // refused column 16384 leaves both as they are.
    EXPECT_EQ(reader.MaxCol, 6);
    EXPECT_EQ(reader.MaxRow, 8);
    EXPECT_EQ(reader.cellText(6, 2), "neu");
    EXPECT_EQ(reader.lastRow(), 8);
    EXPECT_EQ(reader.lastCol(), 6);
    ASSERT_TRUE(reader.OpenFile(sheetFixture("sheet.ods")));
    EXPECT_FALSE(reader.TrackUsedRange);
}

// Damaged, oversized and foreign files answer false and leave the reader usable for the next file.
TEST(SpreadsheetRead, BadFilesAreRefusedAndTheReaderStaysUsable)
{
    testsupport::TempDir temp;
    const std::string good = testsupport::readFileBytes(sheetFixture("sheet.xlsx"));
    // A ZIP container has its directory at the end, so half the file has lost the list of its
    // members.
    testsupport::writeFileBytes(temp.file("cut.xlsx"), good.substr(0, good.size() / 2));

    // The sheet part's recorded size in the central directory: smaller than its content (the content inflates
    // beyond it) and larger than any part may be.
    TZipReader original;
    ASSERT_TRUE(original.open(sheetFixture("sheet.xlsx")));
    const auto patchSize = [&](std::uint32_t size) {
        std::string bytes = good;
        const std::string name = "xl/worksheets/sheet2.xml";
        // The last place where the name stands is the central directory, since that follows the
        // members' data. Going back to the signature finds the start of the entry, and the
        // uncompressed size stands 24 bytes into it.
        std::size_t at = bytes.rfind("PK\x01\x02", bytes.rfind(name));
        std::memcpy(&bytes[at + 24], &size, 4);
        return bytes;
    };
    testsupport::writeFileBytes(temp.file("short.xlsx"), patchSize(100));
    testsupport::writeFileBytes(temp.file("huge.xlsx"), patchSize(0xFFFFFFF0u));

    // A sheet claiming its last cell far out: more cells than a sheet may hold.
    TZipWriter far;
    TZipReader parts;
    ASSERT_TRUE(parts.open(sheetFixture("sheet.xlsx")));
    // All other members are copied unchanged, so the workbook is whole apart from the sheet and
    // the refusal has to come from its cells. The two cells span 16384 columns and 1048576 rows,
    // about 17 thousand million cells.
    for (const std::string& member : parts.names()) {
        std::string bytes;
        ASSERT_TRUE(parts.read(member, bytes));
        if (member == "xl/worksheets/sheet2.xml")
            bytes = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                    "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c></row>"
                    "<row r=\"1048576\"><c r=\"XFD1048576\" t=\"inlineStr\"><is><t>z</t></is></c></row>"
                    "</sheetData></worksheet>";
        far.add(member, bytes);
    }
    ASSERT_EQ(far.save(temp.file("far.xlsx")), Status::Ok);

    // An OpenDocument sheet repeating a full-width row of text a hundred thousand times.
    TZipWriter repeated;
    repeated.add("mimetype", "application/vnd.oasis.opendocument.spreadsheet", true);
    // A few hundred bytes that stand for 100000 * 16384 = 1638400000 filled cells, so the reader
    // has to stop before it makes them.
    repeated.add("content.xml",
                 "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                 "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                 "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
                 "<table:table><table:table-row table:number-rows-repeated=\"100000\"><table:table-cell "
                 "table:number-columns-repeated=\"16384\"><text:p>x</text:p></table:table-cell></table:table-row>"
                 "</table:table></office:spreadsheet></office:body></office:document-content>");
    ASSERT_EQ(repeated.save(temp.file("repeated.ods")), Status::Ok);
    std::string wide;
    // The loop includes 16384 and so writes 16385 filled columns, one too many. The row below has
    // 16383 with a separator and one without: exactly 16384.
    for (int i = 0; i <= 16384; ++i)
        wide += "x;";
    testsupport::writeFileBytes(temp.file("wide.csv"), wide);
    std::string widest;
    for (int i = 0; i < 16383; ++i)
        widest += "x;";
    testsupport::writeFileBytes(temp.file("widest.csv"), widest + "x\r\n");

    testsupport::writeFileBytes(temp.file("text.xlsx"), "Schl\xC3\xBCssel;Nummer\r\n");
    // The length is given because the bytes contain zeros, at which a plain string literal would
    // end.
    testsupport::writeFileBytes(temp.file("binary.csv"), std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    testsupport::writeFileBytes(temp.file("empty.ods"), "");

    // One reader goes through all the names, so whatever a refused file left behind would show at
    // the next one.
    TReadExcel reader;
    for (const std::string& name :
         {temp.file("cut.xlsx"), temp.file("short.xlsx"), temp.file("huge.xlsx"), temp.file("far.xlsx"),
          temp.file("repeated.ods"), temp.file("wide.csv"), temp.file("text.xlsx"), temp.file("binary.csv"),
          temp.file("empty.ods"), temp.file("missing.xlsx"), std::string("sheet.xlsx"), std::string()}) {
        EXPECT_FALSE(reader.OpenFile(name)) << name;
        // A name that is no absolute file name is refused before anything is read.
        if (!name.empty() && name.front() == '/') {
            // From the second name on, the good workbook of the round before was still open. A
            // refused file therefore has to close it and not leave its cells to be taken for the
            // new file's.
            EXPECT_EQ(reader.Sheet, nullptr) << name;
            EXPECT_EQ(reader.FileName, "") << name;
        }
        ASSERT_TRUE(reader.OpenFile(sheetFixture("sheet.xlsx"))) << "after " << name;
        EXPECT_EQ(reader.cellText(1, 1), "0012");
    }
    // The widest sheet there may be is read.
    ASSERT_TRUE(reader.OpenFile(temp.file("widest.csv")));
    EXPECT_EQ(reader.lastCol(), 16383);
}

} // namespace
