// The cells of a string grid hold only what has a text or an object: a large grid of few entries costs those
// entries, and cells read, move and vanish as in a full table.
#include "tables/GridCells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

std::string rowText(const TGridCells& grid, int row)
{
    std::string out;
    for (int col = 0; col < grid.colCount(); ++col)
        out += grid.cell(col, row).empty() ? "-" : grid.cell(col, row);
    return out;
}

} // namespace

TEST(GridCells, AGridHoldsOnlyTheCellsWithATextOrAnObject)
{
    TGridCells grid(2000, 3000, 1, 1);
    EXPECT_EQ(grid.storedCellCount(), 0u) << "an empty grid of six million cells holds none";
    grid.setCell(5, 7, "X");
    grid.setCell(1999, 2999, "Y");
    grid.setObject(3, 0, 42);
    grid.setCell(4, 7, "W"); // left of a held cell in its row
    EXPECT_EQ(grid.storedCellCount(), 4u);
    EXPECT_EQ(grid.cell(5, 7), "X");
    EXPECT_EQ(grid.cell(4, 7), "W");
    EXPECT_EQ(grid.cell(6, 7), "");
    EXPECT_EQ(grid.object(3, 0), 42);
    ASSERT_EQ(grid.storedCells(7).size(), 2u);
    EXPECT_EQ(grid.storedCells(7)[0].col, 4) << "a row's cells in column order";
    EXPECT_EQ(grid.storedCells(7)[1].text, "X");
    EXPECT_TRUE(grid.storedCells(3000).empty()) << "no row outside the grid";

    grid.setCell(5, 7, "");
    grid.setObject(3, 0, 0);
    EXPECT_EQ(grid.storedCellCount(), 2u) << "emptied cells are let go";
    grid.setCell(2000, 1, "outside");
    grid.setCell(-1, 1, "outside");
    EXPECT_EQ(grid.storedCellCount(), 2u);

    grid.setColCount(1000);
    EXPECT_EQ(grid.storedCellCount(), 1u) << "a narrower grid drops the cells beyond it";
    grid.setColCount(2000);
    EXPECT_EQ(grid.cell(1999, 2999), "") << "and they do not come back";
    grid.setRowCount(5);
    EXPECT_EQ(grid.storedCellCount(), 0u);
}

TEST(GridCells, RemovedColumnsTakeTheirCellsAlongAndTheOthersMoveLeft)
{
    TGridCells grid(7, 3, 1, 1);
    for (int col = 0; col < 6; ++col) {
        grid.setCell(col, 1, std::string(1, static_cast<char>('a' + col)));
        grid.setObject(col, 0, 10 + col);
    }
    grid.setCell(3, 2, "x");
    grid.setCol(6);
    grid.removeColumns({false, true, false, true});
    EXPECT_EQ(grid.colCount(), 5);
    EXPECT_EQ(rowText(grid, 1), "acef-");
    EXPECT_EQ(rowText(grid, 2), "-----");
    EXPECT_EQ(grid.object(1, 0), 12);
    EXPECT_EQ(grid.object(3, 0), 15);
    EXPECT_EQ(grid.col(), 4) << "the current column stays inside the grid";
    EXPECT_EQ(grid.storedCellCount(), 8u);
}
