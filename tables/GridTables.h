#pragma once
// Copying between a list view's grid and the program's text table, which the document output prints and exports.
// The copies are templates written against the few operations they need of a table:
//   table.Count()                  number of rows
//   table.GetRow(k)                row k (a pointer)
//   row->CellCount()               number of cells
//   row->GetCellText(column)       the text of a cell
//   table.AddRow()                 appends a new text row and answers it (a pointer)
//   row->SetCellText(column, text) sets a text cell, making missing cells
#include "tables/GridCells.h"
#include "tables/GridHelpers.h"
#include "foundation/StringCuts.h"

#include <algorithm>
#include <cstdint>
#include <string>

// Fills the grid from table row 0 on at grid row startRow and column startCol (emptying those cells first; the grid
// gets exactly the rows needed, at least one data row). Only non-empty texts are written, with a leading blank when
// asked; the table row is the object of cell (0, row). With trimColumns, columns after the last written one go.
// Answers the highest column that received a text, -1 when none did.
template <class Table>
int TableToGridCells(const Table& table, TGridCells& grid, int startCol, int startRow, bool leadingSpace,
                     bool trimColumns)
{
    TGridUpdate update(grid);
    if (grid.colCount() <= startCol)
        grid.setColCount(startCol + 1);
    const int rows = std::max(startRow + static_cast<int>(table.Count()), grid.fixedRows() + 1);
    if (grid.rowCount() < rows)
        grid.setRowCount(rows);
    for (int row = startRow; row < grid.rowCount(); ++row) {
        for (int col = startCol; col < grid.colCount(); ++col) {
            grid.setCell(col, row, {});
            grid.setObject(col, row, 0);
        }
    }
    grid.setRowCount(rows);
    int highest = -1;
    for (int k = 0; k < static_cast<int>(table.Count()); ++k) {
        const auto* tableRow = table.GetRow(k);
        const int row = startRow + k;
        if (!tableRow)
            continue;
        for (int cell = 0; cell < static_cast<int>(tableRow->CellCount()); ++cell) {
            const int col = startCol + cell;
            if (col >= grid.colCount())
                grid.setColCount(col + 1);
            std::string text = tableRow->GetCellText(cell);
            if (text.empty())
                continue;
            grid.setCell(col, row, leadingSpace ? " " + text : text);
            highest = std::max(highest, col);
        }
        grid.setObject(0, row, reinterpret_cast<TGridObject>(tableRow));
    }
    if (trimColumns && highest + 1 < grid.colCount())
        grid.setColCount(std::max(highest + 1, 1));
    return highest;
}

// Appends one text row per grid row from fromRow on, one cell per column from fromCol on, holding the trimmed text.
// With onlySelected the heading rows are always taken and data rows only inside the selection (all rows when the
// selection lies in the heading rows).
template <class Table>
bool GridCellsToTable(const TGridCells& grid, Table& table, int fromCol, int fromRow, bool onlySelected)
{
    const TGridRect selection = grid.selection();
    const bool selectionInHeading = selection.bottom < grid.fixedRows();
    for (int row = fromRow; row < grid.rowCount(); ++row) {
        if (onlySelected && !selectionInHeading && row >= grid.fixedRows() &&
            (row < selection.top || row > selection.bottom))
            continue;
        auto* tableRow = table.AddRow();
        if (!tableRow)
            return false;
        for (int col = fromCol; col < grid.colCount(); ++col)
            tableRow->SetCellText(col - fromCol, trimStr(grid.cell(col, row)));
    }
    return true;
}
