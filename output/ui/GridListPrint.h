#pragma once
// Printing a list table, or a list view's grid copied into one, through the print dialog: the document output's
// side of shell/ui/TablePrinting.h (ITablePrinting).
#include <string>

class ITablePrinting;
class TContentForm;
class TStringGrid;
class TTable;

// The dialog offers PDF only (landscape, the table's columns as printable fields, no record choices and no
// template editing); OK renders the table as an HTML page and makes the PDF, then the after-output step runs.
// The document is named by the view's name and today's date (the name "save as" proposes); without a name, by
// the table's title. False when cancelled or when no document was made.
bool PrintOrExportTableList(TTable* table, TContentForm* form, const std::string& viewName = {});
// The grid's cells as a table (the first row as the heading), printed as above.
bool PrintOrExportGridAsList(const TStringGrid* grid, TContentForm* form, const std::string& viewName = {});

// The list printing the views ask for (app/ installs it).
ITablePrinting& tablePrintingService();
