#include "output/ui/OutputSetup.h"

#include "output/ExcelUnit.h"
#include "output/ui/AfterPDFFrameUnit.h"
#include "output/ui/BasketWinUnit.h"
#include "shell/GridExport.h"

void InstallOutputViews()
{
    setGridSpreadsheetWriter(
        [](const TGridCells& cells, int firstCol, int firstRow, const std::string& fileName, int format) {
            return ExportGridCellsToSpreadsheet(&cells, firstCol, firstRow, fileName, format);
        });
    // The basket window with its commands, the pages' basket callbacks and the keys page's double-lock window.
    InstallBasketWindow();
}
