#pragma once
// Writing a grid's cells into a spreadsheet file. The document output provides the workbook writer and app/
// installs it; until then every export fails (and says so).
#include <string>

class TGridCells;

class IGridSpreadsheetWriter
{
public:
    virtual ~IGridSpreadsheetWriter() = default;
    // cells, first column, first row, file name, format code (10: the type follows the file name's extension).
    virtual bool WriteGridToSpreadsheet(const TGridCells& cells, int firstCol, int firstRow,
                                        const std::string& fileName, int format) = 0;
};

// The cells from the given column and row on, written into a new one-sheet workbook; false when no writer is
// installed or writing fails.
bool ExportGridToSpreadsheet(const TGridCells& cells, int firstCol, int firstRow, const std::string& fileName,
                             int format);
