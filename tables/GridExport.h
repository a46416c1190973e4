#pragma once
// Writing a grid's cells into a spreadsheet file. The document output provides the workbook writer; until it is
// installed every export fails (and says so).
#include <functional>
#include <string>

class TGridCells;

// cells, first column, first row, file name, format code (10: the type follows the file name's extension).
using TGridSpreadsheetWriter =
    std::function<bool(const TGridCells& cells, int firstCol, int firstRow, const std::string& fileName, int format)>;
void setGridSpreadsheetWriter(TGridSpreadsheetWriter writer);

// The cells from the given column and row on, written into a new one-sheet workbook; false when no writer is
// installed or writing fails.
bool ExportGridToSpreadsheet(const TGridCells& cells, int firstCol, int firstRow, const std::string& fileName,
                             int format);
