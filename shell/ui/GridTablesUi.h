#pragma once
// The grid side of the copies between a list view and the program's text table (shell/GridTables.h), and printing
// or exporting such a table through the print dialog of the document output.
#include "shell/GridTables.h"
#include "shell/ui/FramesSizingUnit.h"
#include "shell/ui/StringGrid.h"

#include <functional>

class TContentForm;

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

// The document output installs its print dialog for list tables here (the table is passed as the output's own
// table type). Until it does, printing a list tells the user that the function is not available yet.
using TTablePrinter = std::function<void(void* table, TContentForm* form)>;
void setTablePrinter(TTablePrinter printer);
void PrintOrExportTable(void* table, TContentForm* form);

template <class Table> void PrintOrExportGrid(Table& table, TContentForm* form)
{
    PrintOrExportTable(&table, form);
}

// Views below the document output cannot make its table: they hand over the grid, and the printer the document
// output installs copies it into its table (GridToTable, the first row as the heading) and prints or exports it
// as above. Until then printing tells the user that the function is not available yet.
using TGridPrinter = std::function<void(const TStringGrid* grid, TContentForm* form)>;
void setGridPrinter(TGridPrinter printer);
void PrintOrExportGridList(const TStringGrid* grid, TContentForm* form);
