#pragma once
// The grid side of the copies between a list view and the program's text table (tables/GridTables.h).
#include "tables/GridTables.h"
#include "tables/ui/StringGrid.h"

template <class Table>
void TableToGrid(const Table& table, TStringGrid* grid, int startCol, int startRow, bool leadingSpace, bool trimColumns)
{
    if (!grid)
        return;
    (void)TableToGridCells(table, grid->cells(), startCol, startRow, leadingSpace, trimColumns);
    AutoSizeGridColumns(grid, true, 300);
}

template <class Table>
bool GridToTable(const TStringGrid* grid, Table* table, int fromCol, int fromRow, bool onlySelected)
{
    if (!grid || !table)
        return false;
    return GridCellsToTable(grid->cells(), *table, fromCol, fromRow, onlySelected);
}
