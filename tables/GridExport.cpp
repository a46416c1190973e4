/*
 * Passes an export on to the spreadsheet writer installed as a service and hands back its result,
 * or Failed when there is none.
 */
#include "tables/GridExport.h"

#include "foundation/ServiceSlots.h"

TGridExportResult ExportGridToSpreadsheet(const TGridCells& cells, int firstCol, int firstRow,
                                          const std::string& fileName, int format, const TWorkProgress& progress)
{
    IGridSpreadsheetWriter* writer = service<IGridSpreadsheetWriter>();
    return writer ? writer->WriteGridToSpreadsheet(cells, firstCol, firstRow, fileName, format, progress)
                  : TGridExportResult::Failed;
}
