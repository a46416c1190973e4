// Grid routines on the cells alone: sorting, clearing, selection, inserting, tilting and splitting.
#include "tables/GridHelpers.h"

#include <gtest/gtest.h>

namespace
{

// A grid with one heading row and the given column texts in column 1; row objects are the original row numbers.
TGridCells gridWith(const std::vector<std::string>& texts)
{
    TGridCells grid(2, static_cast<int>(texts.size()) + 1, 1, 1);
    grid.setCell(1, 0, "Name");
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        grid.setCell(1, row, texts[i]);
        // Column 0 holds the row number as text and as object, so after a move either one tells
        // which row a text came from.
        grid.setCell(0, row, std::to_string(row));
        grid.setObject(0, row, row);
    }
    return grid;
}

std::vector<std::string> column(const TGridCells& grid, int col)
{
    std::vector<std::string> texts;
    for (int r = grid.fixedRows(); r < grid.rowCount(); ++r)
        texts.push_back(grid.cell(col, r));
    return texts;
}

using Texts = std::vector<std::string>;

} // namespace

TEST(GridSort, NumbersByValueEmptyLastAndASecondClickReverses)
{
    TGridCells grid = gridWith({"Tür 10", "", "tür 9", "Halle", "Tür 9a"});
    GridSortByColumn(grid, 1, true);
    EXPECT_EQ(column(grid, 1), (Texts{"Halle", "tür 9", "Tür 9a", "Tür 10", ""}));
    // The objects and other cells travel with their rows.
    EXPECT_EQ(grid.object(0, 1), 4);
    // "Halle" came from row 4, so row 1 now has object 4; the empty text came from row 2 and sorts
    // last, so row 5 shows "2".
    EXPECT_EQ(grid.cell(0, 5), "2");
    EXPECT_EQ(grid.cell(1, 0), "Name");

    // The column is already ascending, so the toggle turns the whole order round and the empty
    // text comes first. The next call finds it descending and sorts it ascending again.
    GridSortByColumn(grid, 1, true);
    EXPECT_EQ(column(grid, 1), (Texts{"", "Tür 10", "Tür 9a", "tür 9", "Halle"}));
    GridSortByColumn(grid, 1, true);
    EXPECT_EQ(column(grid, 1), (Texts{"Halle", "tür 9", "Tür 9a", "Tür 10", ""}));

    // Without toggle a sorted column stays ascending.
    GridSortByColumn(grid, 1, false);
    EXPECT_EQ(column(grid, 1), (Texts{"Halle", "tür 9", "Tür 9a", "Tür 10", ""}));

    GridSortByColumn(grid, 7, true); // outside the grid: nothing
    EXPECT_EQ(column(grid, 1), (Texts{"Halle", "tür 9", "Tür 9a", "Tür 10", ""}));
}

TEST(GridSort, EqualKeysKeepTheirOrderAndCountAsAscending)
{
    TGridCells grid = gridWith({"b", "a", "B", "A"});
    GridSortByColumn(grid, 1, true);
    // "a" and "A" count as equal and keep the order of their rows 2 and 4.
    EXPECT_EQ(column(grid, 1), (Texts{"a", "A", "b", "B"}));
    GridSortByColumn(grid, 1, true);
    // A column with ties still passes as ascending, and the reversal mirrors the ties too: "B" now
    // stands before "b".
    EXPECT_EQ(column(grid, 1), (Texts{"B", "b", "A", "a"}));
}

TEST(GridCellsHelpers, ClearLeavesOneEmptyDataRow)
{
    TGridCells grid = gridWith({"x", "y"});
    grid.setRow(2);
    EXPECT_EQ(GridSelectedObject(grid), 2);
    ClearGrid(grid);
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.cell(1, 1), "");
    EXPECT_EQ(grid.object(0, 1), 0);
    EXPECT_EQ(grid.cell(1, 0), "Name");
}

TEST(GridCellsHelpers, RowOfObjectAndSelection)
{
    TGridCells grid = gridWith({"x", "y", "z"});
    EXPECT_EQ(GridRowOfObject(grid, 3), 3);
    EXPECT_EQ(GridRowOfObject(grid, 99), -1);

    EXPECT_FALSE(GridSelectRow(grid, 0));
    // With three data rows the row count is 4, so row 3 is the last one that can be selected and 4
    // is refused like the heading.
    EXPECT_FALSE(GridSelectRow(grid, 4));
    EXPECT_TRUE(GridSelectRow(grid, 2));
    EXPECT_EQ(grid.row(), 2);
    EXPECT_EQ(grid.selection(), (TGridRect{1, 2, 1, 2}));

    grid.setRangeSelect(true);
    grid.setSelection({1, 1, 1, 3});
    GridRowPressSelect(grid, 3); // a multi-row selection stays
    EXPECT_EQ(grid.row(), 2);
    // Without this the press on row 3 below would fall into the selection of rows 1 to 3 and leave
    // row 2 current.
    GridClearSelection(grid);
    GridRowPressSelect(grid, 0); // the heading row is no data row
    EXPECT_EQ(grid.row(), 2);
    GridRowPressSelect(grid, 3);
    EXPECT_EQ(grid.row(), 3);
}

TEST(GridCellsHelpers, RowsToCopyFollowTheSelection)
{
    TGridCells grid = gridWith({"1", "2", "3", "4", "5", "6"});
    grid.setRangeSelect(true);
    grid.setSelection({1, 3, 1, 5});
    // The heading row 0 is put before the selected rows 3 to 5, so the copy keeps its column
    // titles.
    EXPECT_EQ(gridRowsToCopy(grid, 0, true), (std::vector<int>{0, 3, 4, 5}));
    EXPECT_EQ(gridRowsToCopy(grid, 0, false).size(), 7U);
    grid.setSelection({1, 0, 1, 0}); // a selection in the heading takes all
    EXPECT_EQ(gridRowsToCopy(grid, 0, true).size(), 7U);
}

TEST(GridCellsHelpers, InsertingMovesTextsAndObjects)
{
    TGridCells grid = gridWith({"a", "b"});
    InsertGridRows(grid, 2, 2, false);
    // Two rows go in before row 2, so "b" and its object 2 move from row 2 to row 4.
    EXPECT_EQ(column(grid, 1), (Texts{"a", "", "", "b"}));
    EXPECT_EQ(grid.object(0, 4), 2);
    EXPECT_EQ(grid.object(0, 2), 0);

    InsertGridColumns(grid, 1, 1, true);
    EXPECT_EQ(grid.colCount(), 3);
    EXPECT_EQ(grid.cell(2, 0), "") << "the heading row is not moved";
    EXPECT_EQ(grid.cell(1, 0), "Name");
    EXPECT_EQ(grid.cell(2, 1), "a");
    EXPECT_EQ(grid.cell(1, 1), "");

    // A count of 0 or below adds nothing: the 3 rows from the start and the 2 inserted above stay
    // 5.
    InsertGridRows(grid, 1, 0, false);
    AddGridRows(grid, -1);
    EXPECT_EQ(grid.rowCount(), 5);
    AddGridColumn(grid);
    EXPECT_EQ(grid.colCount(), 4);
}

TEST(GridCellsHelpers, TiltTransposesTheDataArea)
{
    // Heading row and column; data 2 columns x 3 rows.
    TGridCells grid(3, 4, 1, 1);
    const char* data[3][2] = {{"a", "b"}, {"c", "d"}, {"e", "f"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            grid.setCell(c + 1, r + 1, data[r][c]);
    // Column 1 becomes row 1. Three data rows need three data columns, and no row is taken away,
    // so the data area ends up 3 by 3 with its last row blank.
    TiltGrid(grid, 1, 1);
    ASSERT_EQ(grid.colCount() - 1, grid.rowCount() - 1);
    EXPECT_EQ(grid.rowTexts(1), (Texts{"", "a", "c", "e"}));
    EXPECT_EQ(grid.rowTexts(2), (Texts{"", "b", "d", "f"}));
    EXPECT_EQ(grid.rowTexts(3), (Texts{"", "", "", ""}));

    TGridCells untouched = gridWith({"x"});
    TiltGrid(untouched, 0, 1);
    EXPECT_EQ(untouched.cell(1, 1), "x");
}

TEST(NumberRanges, ExpandOnlyProperRanges)
{
    struct Case {
        const char* text;
        Texts expected;
    };
    // A range needs a number on both sides and an upper end not below the lower one; blanks around
    // the numbers do not matter. Other text goes into the list whole, as "8-5" does.
    const Case cases[] = {
        {"5-8", {"5", "6", "7", "8"}},
        {" 3 - 4 ", {"3", "4"}},
        {"8-5", {"8-5"}},
        {"a-3", {"a-3"}},
        {"-3", {"-3"}},
        {"7", {"7"}},
        {"5-5", {"5"}},
        {"1-", {"1-"}},
    };
    for (const Case& c : cases) {
        Texts list;
        ExpandNumberRange(c.text, list);
        EXPECT_EQ(list, c.expected) << c.text;
    }
}

TEST(NumberRanges, SplitCellsIntoOneRowPerNumber)
{
    TGridCells grid(3, 3, 0, 1);
    grid.setCell(0, 1, "Tür A");
    grid.setCell(1, 1, " ES 1,3-4 ");
    grid.setCell(2, 1, "x");
    grid.setCell(0, 2, "Tür B");
    grid.setCell(1, 2, " ES  7 ");
    // The leading "ES" and the blanks are dropped, the comma separates and 3-4 expands, so row 1
    // turns into three rows that repeat its other cells. "Tür B" has one number and just moves
    // from row 2 to row 4.
    SplitGridColumnCells(grid, 1);
    ASSERT_EQ(grid.rowCount(), 5);
    EXPECT_EQ(grid.rowTexts(1), (Texts{"Tür A", "1", "x"}));
    EXPECT_EQ(grid.rowTexts(2), (Texts{"Tür A", "3", "x"}));
    EXPECT_EQ(grid.rowTexts(3), (Texts{"Tür A", "4", "x"}));
    EXPECT_EQ(grid.rowTexts(4), (Texts{"Tür B", "7", ""}));
}
