#pragma once
// Writing a grid's cells into a spreadsheet file. The document output provides the workbook writer and app/
// installs it; until then every export fails (and says so).
#include "foundation/WaitPanelUnit.h"

#include <string>

class TGridCells;

// The widest sheet a workbook (.xlsx, .ods) holds; a CSV file has no such limit.
inline constexpr int kWorkbookMaxColumns = 16384;

enum class TGridExportResult {
    Written,
    TooWide, // more used columns than a workbook holds: written as CSV it would fit
    Failed,
};

class IGridSpreadsheetWriter
{
public:
    virtual ~IGridSpreadsheetWriter() = default;
    // cells, first column, first row, file name, format code (10: the type follows the file name's extension),
    // the report of the whole work.
    virtual TGridExportResult WriteGridToSpreadsheet(const TGridCells& cells, int firstCol, int firstRow,
                                                     const std::string& fileName, int format,
                                                     const TWorkProgress& progress) = 0;
};

// The cells from the given column and row on, written into a new one-sheet workbook; Failed when no writer is
// installed.
TGridExportResult ExportGridToSpreadsheet(const TGridCells& cells, int firstCol, int firstRow,
                                          const std::string& fileName, int format, const TWorkProgress& progress = {});
