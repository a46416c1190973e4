#pragma once
// Printing or exporting a list's table or grid through the print dialog of the document output, which sits above
// the views that ask for it: the output implements the service and app/ installs it. Until then printing a list
// tells the user that the function is not available yet. The copies between grid and table are in
// tables/ui/GridTablesUi.h.
#include <string>

class TContentForm;
class TStringGrid;

class ITablePrinting
{
public:
    virtual ~ITablePrinting() = default;
    // The table is passed as the output's own table type. The view's name, dated, is the name the document's
    // "save as" proposes.
    virtual void PrintOrExportTable(void* table, TContentForm* form, const std::string& viewName) = 0;
    // Views below the document output cannot make its table: they hand over the grid, and the output copies it into
    // its table (GridToTable, the first row as the heading) and prints or exports it as above.
    virtual void PrintOrExportGridList(const TStringGrid* grid, TContentForm* form, const std::string& viewName) = 0;
};

void PrintOrExportTable(void* table, TContentForm* form, const std::string& viewName);

template <class Table> void PrintOrExportGrid(Table& table, TContentForm* form, const std::string& viewName)
{
    PrintOrExportTable(&table, form, viewName);
}

void PrintOrExportGridList(const TStringGrid* grid, TContentForm* form, const std::string& viewName);
