#include "tables/GridTables.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// The few operations the copies need of the output's text table.
struct FakeRow {
    std::vector<std::string> cells;
    std::size_t CellCount() const { return cells.size(); }
    std::string GetCellText(int column) const { return cells[static_cast<std::size_t>(column)]; }
    void SetCellText(int column, std::string text)
    {
        // Cells skipped on the way to a higher column become empty texts. Reading has no such
        // growth, so a column must be below CellCount().
        if (cells.size() <= static_cast<std::size_t>(column))
            cells.resize(static_cast<std::size_t>(column) + 1);
        cells[static_cast<std::size_t>(column)] = std::move(text);
    }
};
struct FakeTable {
    // Rows are held by pointer so that their addresses stay the same when the list grows; the grid
    // keeps such an address as a row's object.
    std::vector<std::unique_ptr<FakeRow>> rows;
    std::size_t Count() const { return rows.size(); }
    const FakeRow* GetRow(int k) const { return rows[static_cast<std::size_t>(k)].get(); }
    FakeRow* AddRow() { return rows.emplace_back(std::make_unique<FakeRow>()).get(); }
};

FakeTable tableOf(std::vector<std::vector<std::string>> cells)
{
    FakeTable table;
    for (auto& row : cells)
        table.AddRow()->cells = std::move(row);
    return table;
}

TEST(TableToGrid, WritesRowsFromTheStartCellAndDropsWhatLiesBeyond)
{
    TGridCells grid(3, 8, 1, 1);
    grid.setCell(1, 7, "old");
    grid.setCell(0, 0, "heading");
    const FakeTable table = tableOf({{"S1", "", "Tür 9", "x"}, {"S2"}});
    // The result is the highest column written: four cells from column 0 give 3. The row count
    // becomes 1 + 2, which drops row 7 with "old".
    EXPECT_EQ(TableToGridCells(table, grid, 0, 1, true, false), 3);
    EXPECT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(grid.colCount(), 4); // a column appended for the fourth cell
    EXPECT_EQ(grid.cell(0, 0), "heading");
    EXPECT_EQ(grid.cell(0, 1), " S1");
    EXPECT_EQ(grid.cell(1, 1), "");
    EXPECT_EQ(grid.cell(2, 1), " Tür 9");
    EXPECT_EQ(grid.object(0, 2), reinterpret_cast<TGridObject>(table.GetRow(1)));
}

TEST(TableToGrid, TrimsUnusedColumnsAndKeepsOneDataRow)
{
    TGridCells grid(6, 2, 1, 1);
    EXPECT_EQ(TableToGridCells(tableOf({{"a", "b"}}), grid, 0, 1, false, true), 1);
    EXPECT_EQ(grid.colCount(), 2);
    EXPECT_EQ(grid.cell(1, 1), "b");

    TGridCells empty(4, 5, 1, 1);
    // No row means no column written, hence -1. The fixed column and one data row remain all the
    // same.
    EXPECT_EQ(TableToGridCells(FakeTable{}, empty, 0, 1, false, true), -1);
    EXPECT_EQ(empty.rowCount(), 2);
    EXPECT_EQ(empty.colCount(), 1);
}

TEST(GridToTable, SelectedRowsComeWithTheHeadingRows)
{
    TGridCells grid(2, 7, 1, 1);
    for (int row = 0; row < 7; ++row)
        grid.setCell(1, row, " r" + std::to_string(row) + " ");
    struct Case {
        TGridRect selection;
        std::vector<std::string> expected;
    } cases[] = {
        {{0, 3, 1, 5}, {"r0", "r3", "r4", "r5"}},
        {{0, 0, 1, 0}, {"r0", "r1", "r2", "r3", "r4", "r5", "r6"}}, // the selection lies in the heading
    };
    for (const Case& c : cases) {
        grid.setRangeSelect(true);
        grid.setSelection(c.selection);
        FakeTable table;
        ASSERT_TRUE(GridCellsToTable(grid, table, 1, 0, true));
        std::vector<std::string> texts;
        for (const auto& row : table.rows) {
            ASSERT_EQ(row->CellCount(), 1u);
            texts.push_back(row->cells[0]);
        }
        EXPECT_EQ(texts, c.expected);
    }
    FakeTable all;
    // Starts at column 0 and row 2, so rows 2 to 6 make five, and the empty column 0 still takes
    // its place as a cell.
    ASSERT_TRUE(GridCellsToTable(grid, all, 0, 2, false));
    EXPECT_EQ(all.Count(), 5u);
    EXPECT_EQ(all.rows[0]->cells, (std::vector<std::string>{"", "r2"}));
}

} // namespace
