// Finding the areas of a locking-plan sheet: cell classes, the locking matrix, the title row, the information
// columns and the group-key rows, by keywords and by the user's definitions.
#include "import/ImportPlanUnit.h"

#include "foundation/MsgDlgUnit.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "tables/FileRefusals.h"

#include "LockingPlanFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{

using Rows = std::vector<std::vector<std::string>>;

TEST(PlanCells, ClassifyMatrixCell)
{
    const std::pair<const char*, int> cases[] = {
        {"", 0},     {"   ", 0},   {"X", 1},          {" X", 1},         {"X ", 255},  {"x", 1},
        {"o", 1},    {"U", 1},     {"C", 'Z'},        {"z", 'Z'},        {"Z3", 'Z'},  {"z12", 'Z'},
        {"I", 'I'},  {"M", 'M'},   {"m", 'M'},        {"A", 255},        {"1", 255},   {"NEIN", 0},
        {"nein", 0}, {"FALSE", 0}, {"No", 0},         {"JA", 1},         {"TRUE", 1},  {"yes", 1},
        {"ZZ", 255}, {"XX", 255},  {"JAJAJAJA", 255}, {"ABCDEFGH", 255}, {"\x01X", 1}, {"Ü", 255},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ClassifyMatrixCell(text), expected) << '"' << text << '"';
}

// Runs of blanks and vertical tabs shrink to one blank. The key type is taken from the first word,
// with case respected: "ES 12" gives 1 like "ES", while "GS2" and "gs" give 0.
TEST(PlanCells, CleanCellAndKeyTypes)
{
    EXPECT_EQ(CleanCell("  a  b\v\vc  "), "a b c");
    EXPECT_EQ(CleanCell(" \t "), "");
    const std::pair<const char*, int> types[] = {
        {"E", 1}, {"ES", 1}, {"ES 12", 1}, {"GS", 2}, {"GS Gruppe", 2}, {"GHS", 5}, {"I", 8},
        {"Z", 8}, {"M", 9},  {"GS2", 0},   {"gs", 0}, {"", 0},          {"HS", 0},
    };
    for (const auto& [text, expected] : types)
        EXPECT_EQ(KeyTypeOfText(text), expected) << '"' << text << '"';
}

// A numbering row starts with A1 and goes on with positive numbers, with or without the "A"; gaps
// are allowed. A plain 1, 2, 3 does not pass, nor does a row with a zero, a negative number or
// other text in it.
TEST(PlanCells, IsNumberingRow)
{
    struct Case {
        std::vector<std::string> cells;
        bool expected;
    };
    const Case cases[] = {
        {{"A1", "2", "3"}, true}, {{"1", "2", "3"}, false}, {{"A1", "", "A3"}, true}, {{"A1", "x"}, false},
        {{"A1", "0"}, false},     {{"A1", "-2"}, false},    {{"", ""}, false},        {{"A", "2"}, false},
    };
    for (const Case& c : cases) {
        TPlanSheet sheet(nullptr);
        Rows rows(2);
        // The cells go into the second sheet row because rows are counted from 1 in the sheet and
        // from 0 in the vector; the first row stays empty. The call then names first column, last
        // column and row.
        rows[1] = c.cells;
        sheet.SetSheetRows(rows);
        EXPECT_EQ(sheet.IsNumberingRow(1, static_cast<int>(c.cells.size()), 2), c.expected)
            << ::testing::PrintToString(c.cells);
    }
}

// The keywords are loaded into program-wide state, so each test loads them for itself and frees
// them again. Title search depends on them; a missing keyword file stops the test in SetUp.
class PlanSheetTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(LoadPlanLanguage(lockingplanfixture::shippedKeywords())); }
    void TearDown() override { FreePlanLanguage(); }

    // Runs the matrix step alone, without AnalyseLoadedSheet, so the rectangle is the one found
    // from the marks, before a title row can cut it.
    TMatrixRect detect(const Rows& rows)
    {
        sheet.SetSheetRows(rows);
        sheet.BuildMatrixCodes();
        return sheet.MatrixRect;
    }

    // Declared before the sheet, which keeps a pointer to it: the list is then built first and
    // destroyed last.
    TIndiDefList defs;
    TPlanSheet sheet{&defs};
};

// The rectangle is given as left, top, right, bottom, counted from 1, and -1 throughout means no
// matrix. In the first case the crosses fill columns 2 to 3 and rows 2 to 4.
TEST_F(PlanSheetTest, MatrixRules)
{
    struct Case {
        const char* name;
        Rows rows;
        TMatrixRect expected;
    };
    // The last two cases turn on the average number of marks per column. With 6, 2 and 2 marks the
    // average is 3.33, one column reaches it, and one is too few for a matrix. With 4, 4 and 2
    // marks the average is again 3.33, but two columns reach it, so the matrix is columns 2 to 3
    // and the third is dropped.
    const Case cases[] = {
        {"two columns of crosses",
         {{"h", "GS1", "GS2"}, {"1", "X", ""}, {"2", "", "X"}, {"3", "X", "X"}},
         {2, 2, 3, 4}},
        {"column A never belongs to it",
         {{"X", "X", "X"}, {"X", "X", ""}, {"X", "", "X"}, {"X", "X", "X"}},
         {2, 2, 3, 4}},
        {"sheet row 1 never belongs to it",
         {{"X", "X", "X"}, {"X", "X", "X"}, {"X", "X", "X"}, {"X", "X", "X"}},
         {2, 2, 3, 4}},
        {"too few rows", {{"h", "X", "X"}, {"1", "X", "X"}}, {-1, -1, -1, -1}},
        {"too few columns", {{"h", "X"}, {"1", "X"}, {"2", "X"}, {"3", "X"}}, {-1, -1, -1, -1}},
        {"one column passes the average",
         {{"h", "a", "b", "c"},
          {"1", "X", "X", "t"},
          {"2", "X", "X", "t"},
          {"3", "X", "t", "X"},
          {"4", "X", "t", "X"},
          {"5", "X", "t", "t"},
          {"6", "X", "t", "t"}},
         {-1, -1, -1, -1}},
        {"short columns below the average drop out",
         {{"h", "a", "b", "c"}, {"1", "X", "X", "t"}, {"2", "X", "X", "X"}, {"3", "X", "X", "X"}, {"4", "X", "X", "t"}},
         {2, 2, 3, 5}},
    };
    for (const Case& c : cases) {
        const TMatrixRect r = detect(c.rows);
        EXPECT_EQ(r.Left, c.expected.Left) << c.name;
        // Without a matrix, Left alone is decisive, so the other three sides are compared only
        // when one is expected.
        if (c.expected.Left > 0) {
            EXPECT_EQ(r.Top, c.expected.Top) << c.name;
            EXPECT_EQ(r.Right, c.expected.Right) << c.name;
            EXPECT_EQ(r.Bottom, c.expected.Bottom) << c.name;
        }
    }
}

TEST_F(PlanSheetTest, TitleRowRules)
{
    struct Case {
        const char* name;
        Rows rows;
        int titleRow;
    };
    // A title such as the door's starts the search, and a position in that row or the next one
    // settles it. A following row with both SLA and ZYA is part of a two-line heading and does not
    // move the result, which is the upper row; a position with no other title gives -1.
    const Case cases[] = {
        {"door and position in one row", {{"Liste"}, {"Pos", "Tür"}, {"1", "Büro"}}, 2},
        {"position below the first title", {{"Tür", "Raum"}, {"Pos", "x"}, {"1", "Büro"}}, 2},
        {"SLA and ZYA below the title row",
         {{"Pos", "Tür", "", ""}, {"", "", "SLA", "ZYA"}, {"1", "Büro", "2", "1"}},
         2},
        {"only SLA below the title row", {{"Pos", "Tür", ""}, {"", "", "SLA"}, {"1", "Büro", "2"}}, 1},
        {"dashes and dots are dropped", {{"P.o-s", "T-ür"}, {"1", "Büro"}}, 1},
        {"no position: the first title row", {{"x"}, {"Zylinder", "Raum"}, {"1", "Büro"}}, 2},
        {"position without any title before", {{"Pos", "x"}, {"1", "Büro"}}, -1},
    };
    for (const Case& c : cases) {
        sheet.SetSheetRows(c.rows);
        EXPECT_EQ(sheet.FindTitleRow(), c.titleRow) << c.name;
    }
}

// The title row is 3. "Zylinder" in row 2 is found, "Schließung" in row 1 lies two rows above and
// is not. The count of 2 shows that a failed search leaves no entry in AutoTitles.
TEST_F(PlanSheetTest, TitlesAreSearchedInTheTitleRowAndTheRowAboveOnly)
{
    sheet.SetSheetRows({{"Schließung", "", ""}, {"", "Zylinder", ""}, {"Pos", "Tür", "Raum"}, {"1", "Büro", "A"}});
    EXPECT_EQ(sheet.LocateColumnInTitleRow(pcCylinder, 3, LockingPlanText(2)), 2);
    EXPECT_EQ(sheet.LocateColumnInTitleRow(pcClosing, 3, LockingPlanText(10)), -1);
    EXPECT_EQ(sheet.LocateColumnInTitleRow(pcDoor, 3, LockingPlanText(3)), 2);
    EXPECT_EQ(sheet.AutoTitles.count(), 2);
}

// Alternatives are separated by line feeds. The empty one between two line feeds would equal the
// empty title cell in column 2, so it has to be passed over. The third search must still reach
// "TÜR" after it and match "Tür" regardless of case, umlaut included.
TEST_F(PlanSheetTest, EmptyKeywordAlternativesFindNoEmptyTitleCell)
{
    sheet.SetSheetRows({{"Pos", "", "Tür"}, {"1", "x", "Büro"}});
    EXPECT_EQ(sheet.LocateColumnInTitleRow(pcRoom, 1, "A\n\nB"), -1);
    EXPECT_EQ(sheet.LocateColumnInTitleRow(pcRoom, 1, ""), -1);
    EXPECT_EQ(sheet.LocateColumnInTitleRow(pcRoom, 1, "X\n\nTÜR"), 3);
}

TEST_F(PlanSheetTest, ManualDefinitionsWinOverKeywords)
{
    sheet.SetSheetRows({{"Pos", "Tür", "Ort"}, {"1", "Büro", "Keller"}});
    TGridCells& grid = sheet.Grid;
    defs.DefineTitle(kDefKindColumn, pcRoom, grid, 3, 1);
    EXPECT_EQ(sheet.LocateColumnInTitleRow(pcRoom, 1, LockingPlanText(4)), 3);
    // The record now has its title in column 3 and its data in column 2. The data column is the
    // more direct statement of where the values stand, so it decides.
    defs.DefineData(kDefKindColumn, pcRoom, 2, 2);
    EXPECT_EQ(sheet.LocateColumnInTitleRow(pcRoom, 1, LockingPlanText(4)), 2);
}

// The definition says that the group data starts in column 4, but row 2 reads A1, 2, 3 from column
// 3 on. The numbering row wins and FirstGsCol is 3. GsIndex holds sheet rows here, not columns.
TEST_F(PlanSheetTest, GroupAreaStartsAtA1OfANumberingRow)
{
    defs.DefineData(kDefKindGroupRow, pgGroupKey, 4, 1);
    sheet.SetSheetRows({{"", "Gruppenschlüssel", "", "GS1", "GS2"},
                        {"", "Gruppe", "A1", "2", "3"},
                        {"Pos", "Tür", "", "", ""},
                        {"1", "Büro", "", "X", ""},
                        {"2", "Lager", "", "X", "X"}});
    sheet.AnalyseLoadedSheet();
    EXPECT_EQ(sheet.Terms.GsIndex[pgGroupKey], 1);
    EXPECT_EQ(sheet.Terms.GsIndex[pgGroup], 2);
    EXPECT_EQ(sheet.FirstGsCol, 3);
}

// F3 with its definition file and a keyword file that knows none of its titles.
TEST(PlanSheetF3, DetectionWithDefinitionFile)
{
    // With keywords that match nothing, whatever is recognised below must come from the definition
    // file.
    ASSERT_TRUE(LoadPlanLanguage(lockingplanfixture::keywordsMatchingNothing()));
    TIndiDefList defs;
    ASSERT_TRUE(defs.LoadFromFile(lockingplanfixture::defsPis()));
    TPlanSheet sheet(&defs);
    ASSERT_TRUE(sheet.LoadSheetFile(lockingplanfixture::planCsv()));
    // Loading a sheet writes its path into the definition list it was given, so a later save of
    // the list can name the table too.
    EXPECT_EQ(defs.LastTableFile, lockingplanfixture::planCsv());

    // A second sheet runs the matrix step only. Its rectangle begins at row 3, the title row; the
    // full analysis below begins it at row 4, the first data row. Comparing both shows which step
    // moves the top.
    TPlanSheet matrixOnly(&defs);
    matrixOnly.SetSheetRows(lockingplanfixture::planRows());
    matrixOnly.BuildMatrixCodes();
    EXPECT_EQ(matrixOnly.MatrixRect.Left, 6);
    EXPECT_EQ(matrixOnly.MatrixRect.Top, 3);
    EXPECT_EQ(matrixOnly.MatrixRect.Right, 7);
    EXPECT_EQ(matrixOnly.MatrixRect.Bottom, 6);
    EXPECT_EQ(matrixOnly.FindTitleRow(), 3);

    EXPECT_TRUE(sheet.Recognised);
    EXPECT_EQ(sheet.FirstDataRow, 4);
    EXPECT_EQ(sheet.FirstGsCol, 6);
    EXPECT_EQ(sheet.MatrixRect.Left, 6);
    EXPECT_EQ(sheet.MatrixRect.Top, 4);
    EXPECT_EQ(sheet.MatrixRect.Right, 7);
    EXPECT_EQ(sheet.MatrixRect.Bottom, 6);
    const auto& col = sheet.Terms.ColIndex;
    EXPECT_EQ(col[pcPosition], 1);
    EXPECT_EQ(col[pcDoor], 2);
    EXPECT_EQ(col[pcClosing], 3);
    EXPECT_EQ(col[pcLengthA], 4);
    EXPECT_EQ(col[pcCylinderCount], 5);
    EXPECT_EQ(col[pcRoom], 2); // falls back to the door column
    // A recognised column must have a heading in title row 3. Unrecognised ones hold -1 and are
    // left out, as there is no such column to read.
    for (int i = 0; i < kPlanColumnCount; ++i) {
        if (col[static_cast<std::size_t>(i)] > 0) {
            EXPECT_FALSE(sheet.cellText(col[static_cast<std::size_t>(i)], 3).empty()) << "column " << i;
        }
    }
    EXPECT_EQ(sheet.Terms.GsIndex[pgGroupKey], 1);
    EXPECT_EQ(sheet.Terms.GsIndex[pgKeyCount], 2);
    EXPECT_EQ(sheet.Terms.GsIndex[pgKeyType], -1);
    EXPECT_EQ(sheet.Terms.GsIndex[pgGroup], -1);
    // AutoTitles records hits by keyword, and here there can be none.
    EXPECT_EQ(sheet.AutoTitles.count(), 0);
    FreePlanLanguage();
}

// The list is empty, so keywords alone must find the same rows and columns as the definition file
// does in the test before.
TEST(PlanSheetF3, ShippedKeywordsAloneGiveTheSameAreas)
{
    ASSERT_TRUE(LoadPlanLanguage(lockingplanfixture::shippedKeywords()));
    TIndiDefList none;
    TPlanSheet sheet(&none);
    ASSERT_TRUE(sheet.LoadSheetFile(lockingplanfixture::planCsv()));
    EXPECT_EQ(sheet.FirstDataRow, 4);
    EXPECT_EQ(sheet.FirstGsCol, 6);
    const auto& col = sheet.Terms.ColIndex;
    EXPECT_EQ(col[pcPosition], 1);
    EXPECT_EQ(col[pcDoor], 2);
    EXPECT_EQ(col[pcClosing], 3);
    EXPECT_EQ(col[pcLengthA], 4);
    EXPECT_EQ(col[pcCylinderCount], 5);
    EXPECT_EQ(col[pcRoom], 2);
    EXPECT_EQ(col[pcSingleKey], -1);
    EXPECT_EQ(sheet.Terms.GsIndex[pgGroupKey], 1);
    EXPECT_EQ(sheet.Terms.GsIndex[pgKeyCount], 2);
    // CellRole takes column, then row. The same column changes its role on the way down: (2, 3) is
    // a title found by keyword, (2, 5) is data. Cell (6, 3) lies in the title row above the matrix
    // and belongs to no area.
    EXPECT_EQ(sheet.CellRole(2, 3), TPlanCellRole::AutoTitle);
    EXPECT_EQ(sheet.CellRole(2, 5), TPlanCellRole::Data);
    EXPECT_EQ(sheet.CellRole(6, 1), TPlanCellRole::Data);
    EXPECT_EQ(sheet.CellRole(7, 5), TPlanCellRole::Matrix);
    EXPECT_EQ(sheet.CellRole(6, 3), TPlanCellRole::None);
    FreePlanLanguage();
}

// No cell is a title, so the analysis must end with Recognised false and the row at -1, not with a
// guess at the first row.
TEST(PlanSheetF3, SheetWithoutTitlesIsNotRecognised)
{
    ASSERT_TRUE(LoadPlanLanguage(lockingplanfixture::shippedKeywords()));
    TIndiDefList none;
    TPlanSheet sheet(&none);
    sheet.SetSheetRows({{"a", "b"}, {"1", "2"}, {"3", "4"}});
    sheet.AnalyseLoadedSheet();
    EXPECT_FALSE(sheet.Recognised);
    EXPECT_EQ(sheet.FirstDataRow, -1);
    FreePlanLanguage();
}

// A definition file from anywhere: its numbers reach no further than just past the sheet, so a search from a title
// column of 2147483647 ends at once and nothing derived from them overflows.
TEST(PlanSheetF3, DefinitionsBeyondTheSheetStopAtItsEdge)
{
    ASSERT_TRUE(LoadPlanLanguage(lockingplanfixture::shippedKeywords()));
    testsupport::TempDir dir;
    // The largest 32-bit signed integer: adding 1 to it would already overflow.
    const std::string big = "2147483647";
    struct Case {
        const char* name;
        std::string record; // kind, index, title text, data column, data row, title column, title row
    };
    // Each record sets one number to the limit and leaves the others at 0, which counts as not
    // defined, so a failure points to the one field at fault.
    const Case cases[] = {
        {"group-row title column", "2\t0\t\t0\t0\t" + big + "\t0"},
        {"group-row data column", "2\t0\t\t" + big + "\t0\t0\t0"},
        {"group-row data row", "2\t0\t\t0\t" + big + "\t0\t0"},
        {"column title row", "1\t0\t\t0\t0\t0\t" + big},
        {"column data row", "1\t0\t\t0\t" + big + "\t0\t0"},
        {"column data column", "1\t0\t\t" + big + "\t0\t0\t0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.file(std::string(c.name) + ".pis");
        testsupport::writeFileBytes(file, "\x01\r\nA\tLPIS\r\nC\t" + c.record + "\r\n");
        TIndiDefList defs;
        ASSERT_TRUE(defs.LoadFromFile(file));
        TPlanSheet sheet(&defs);
        ASSERT_TRUE(sheet.LoadSheetFile(lockingplanfixture::planCsv()));
        const int rows = sheet.Grid.rowCount();
        const int cols = sheet.Grid.colCount();
        // These are upper bounds only. A value of -1 for "not found" passes too, because the test
        // is about how far a number may reach and not about what is recognised.
        EXPECT_LE(sheet.FirstDataRow, rows);
        EXPECT_LE(sheet.FirstGsCol, cols);
        EXPECT_LE(sheet.MatrixRect.Left, cols);
        EXPECT_LE(sheet.MatrixRect.Top, rows);
        for (const int col : sheet.Terms.ColIndex)
            EXPECT_LE(col, cols);
        for (const int row : sheet.Terms.GsIndex)
            EXPECT_LE(row, rows);
    }
    FreePlanLanguage();
}

TEST(PlanSheetF3, DamagedOrEmptySheetIsRefusedWithItsReasonAndTheGridKept)
{
    testsupport::TempDir dir;
    // The first bytes are the ZIP signature that an xlsx file starts with, so the file looks right
    // at the start and fails only when it is unpacked.
    testsupport::writeFileBytes(dir.file("broken.xlsx"), "PK\x03\x04 not really a workbook");
    testsupport::writeFileBytes(dir.file("plan.pdf"), "%PDF-1.4\n");
    TScriptedDialogHost dialogs;
    TScopedDialogHost host(&dialogs);
    // The log path is global. It is pointed at a file in the temporary folder so that its text can
    // be read, and put back before the last check.
    const std::string savedLog = ErrorLogFile;
    ErrorLogFile = dir.file("errors.log");
    TIndiDefList none;
    TPlanSheet sheet(&none);
    sheet.SetSheetRows({{"Pos", "Tür"}});
    const std::pair<std::string, TFileReason> cases[] = {
        {dir.file("broken.xlsx"), TFileReason::Damaged},
        {dir.file("missing.csv"), TFileReason::NotFound},
        {dir.file("plan.pdf"), TFileReason::NotATable},
    };
    for (const auto& [path, reason] : cases) {
        EXPECT_FALSE(sheet.LoadSheetFile(path)) << path;
        // last() needs at least one request, so this has to stop the test before the text is read.
        ASSERT_FALSE(dialogs.requests().empty());
        // The user sees the general sentence, the path and the reason, separated by carriage
        // returns; the log has the same path and reason on one line.
        EXPECT_EQ(dialogs.last().text, CoreText(91) + "\r" + path + "\r" + FileReasonText(reason));
        EXPECT_NE(testsupport::readFileBytes(ErrorLogFile)
                      .find("File could not be loaded:\t" + path + " (" + FileReasonText(reason) + ")"),
                  std::string::npos)
            << path;
    }
    ErrorLogFile = savedLog;
    // The cell set before the three failed loads is still there: a refused file must not clear or
    // half fill the grid.
    EXPECT_EQ(sheet.cellText(2, 1), "Tür");
}

} // namespace
