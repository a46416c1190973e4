#pragma once
// Printing or exporting a list's table or grid through the print dialog of the document output, which sits above
// the views that ask for it. The copies between grid and table are in tables/ui/GridTablesUi.h.
#include <functional>

class TContentForm;
class TStringGrid;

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
