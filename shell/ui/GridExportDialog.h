#pragma once
// Exporting a string grid into a spreadsheet file the user chooses.
#include <functional>
#include <string>

class QWidget;
class TStringGrid;

// Asks for the export file, proposing the given name; "" when the user cancels. Unset: the shared export dialog.
using TExportFileChooser = std::function<std::string(const std::string& proposedName)>;
void setExportFileChooser(TExportFileChooser chooser);

// The caller's reason for a grid wider than a workbook holds, given the workbook's column limit.
using TTooWideText = std::function<std::string(int maxColumns)>;

// Needs the print/export right (its refusal is shown by the rights object). Offers DefaultExcelFileName of the
// list's name; after OK writes the cells from the given column and row on, with a wait panel over waitParent when
// given; success shows the file in the file manager, failure the error "Fehler beim Export", or tooWide's text when
// the grid is too wide for a workbook (a CSV file takes it).
void ExportGridToFile(TStringGrid* grid, int firstCol, int firstRow, QWidget* waitParent,
                      const TTooWideText& tooWide = {}, const std::string& listName = {});
