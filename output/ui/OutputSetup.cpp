#include "output/ui/OutputSetup.h"

#include "tables/ExcelUnit.h"
#include "output/ui/AfterPDFFrameUnit.h"
#include "output/ui/OutputPrintService.h"
#include "output/ui/GridListPrint.h"
#include "tables/GridExport.h"

void InstallOutputViews()
{
    setGridSpreadsheetWriter(
        [](const TGridCells& cells, int firstCol, int firstRow, const std::string& fileName, int format) {
            return ExportGridCellsToSpreadsheet(&cells, firstCol, firstRow, fileName, format);
        });
    // The window the output road shows after a document (ShowAfterPdf).
    installAfterPdfWindow();
    // The protocols' batch printing into a folder.
    installOutputPrintServices();
    // Lists printed from a table or a list view's grid (history, deadlines, ...).
    installGridListPrinters();
}
