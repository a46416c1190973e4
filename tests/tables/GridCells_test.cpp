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

// A long list lays its rows out from entries of its own: the grid makes a row when it is read and holds only the
// rows read last, whatever the list's length.
TEST(GridCells, LaidOutRowsAreMadeWhenReadAndHeldOnlyWhileRecent)
{
    TGridCells grid(6, 100'001, 0, 1);
    grid.setCell(0, 0, "Zeit");
    int made = 0;
    grid.setRowLayout(1, [&made](int row, std::vector<TGridCells::TStoredCell>& cells) {
        ++made;
        cells.push_back({0, "r" + std::to_string(row), row});
        cells.push_back({4, row % 2 == 0 ? "even" : "", 7});
        cells.push_back({9, "beyond the grid", 0});
    });
    EXPECT_EQ(grid.storedCellCount(), 1u) << "setting the layout makes no row";
    EXPECT_EQ(made, 0);
    EXPECT_TRUE(grid.laidOut(5));
    EXPECT_FALSE(grid.laidOut(0));
    EXPECT_EQ(grid.cell(0, 0), "Zeit");
    EXPECT_EQ(grid.cell(0, 77), "r77");
    EXPECT_EQ(grid.object(0, 77), 77);
    EXPECT_EQ(grid.cell(4, 78), "even");
    EXPECT_EQ(grid.object(4, 77), 7);
    EXPECT_EQ(grid.storedCells(77).size(), 2u) << "a cell beyond the grid is not in it";
    EXPECT_EQ(made, 2) << "a row is made once while it is read";

    for (int row = 1; row < grid.rowCount(); ++row)
        ASSERT_EQ(grid.cell(0, row), "r" + std::to_string(row));
    EXPECT_LE(grid.storedCellCount(), 1 + 2 * TGridCells::kLaidOutRowsHeld);
    EXPECT_EQ(grid.cell(0, 5), "r5") << "a row let go of is made again";

    // A pass over every row holds none of them.
    const std::size_t held = grid.storedCellCount();
    int visited = 0;
    EXPECT_TRUE(grid.forEachRow(0, [&](int row, const std::vector<TGridCells::TStoredCell>& cells) {
        EXPECT_EQ(row, visited++);
        return row == 0 || cells.front().text == "r" + std::to_string(row);
    }));
    EXPECT_EQ(visited, grid.rowCount());
    EXPECT_EQ(grid.storedCellCount(), held);
    visited = 0;
    EXPECT_FALSE(grid.forEachRow(10, [&visited](int, const auto&) { return ++visited < 3; }));
    EXPECT_EQ(visited, 3) << "the pass stops when told";

    // A write makes the row a held row of its own, with its laid-out cells.
    grid.setCell(2, 9, "w");
    grid.setObject(4, 9, 0);
    grid.setCell(0, 11, "");
    EXPECT_FALSE(grid.laidOut(9));
    EXPECT_EQ(rowText(grid, 9), "r9-w---");
    EXPECT_EQ(grid.object(0, 9), 9);
    EXPECT_EQ(grid.object(4, 9), 0);
    EXPECT_EQ(grid.cell(0, 11), "");
    EXPECT_EQ(grid.object(0, 11), 11) << "an emptied text keeps the cell's object";

    grid.removeColumns({false, true});
    EXPECT_EQ(rowText(grid, 9), "r9w---");
    EXPECT_EQ(rowText(grid, 20), "r20--even-") << "laid-out rows lose the removed columns too";

    grid.setRowCount(12);
    EXPECT_EQ(rowText(grid, 9), "r9w---");
    grid.setRowCount(1);
    grid.setRowCount(3);
    EXPECT_FALSE(grid.laidOut(2)) << "no row left to lay out ends the layout";
    EXPECT_EQ(rowText(grid, 2), "-----");
    EXPECT_EQ(grid.storedCellCount(), 1u);
}
