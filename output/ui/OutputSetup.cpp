#include "output/ui/OutputSetup.h"

#include "output/ExcelUnit.h"
#include "output/ui/AfterPDFFrameUnit.h"
#include "output/ui/HeldKeysSource.h"
#include "output/ui/OutputPrintService.h"
#include "output/ui/LinkedFilesFrameUnit.h"
#include "output/ui/BasketWinUnit.h"
#include "output/ui/GridListPrint.h"
#include "shell/GridExport.h"
#include "shell/FeatureServices.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ClavoraMain.h"

namespace
{

class TLinkedFilesWindow : public ILinkedFilesWindow
{
public:
    bool ShowLinkedFilesWindow(int, std::int32_t record) override
    {
        ::ShowLinkedFilesWindow(ClavoraMainWindow(), record, {});
        return record != 0;
    }
};

} // namespace

ILinkedFilesWindow& linkedFilesWindowService()
{
    static TLinkedFilesWindow window;
    return window;
}

void InstallOutputViews()
{
    setGridSpreadsheetWriter(
        [](const TGridCells& cells, int firstCol, int firstRow, const std::string& fileName, int format) {
            return ExportGridCellsToSpreadsheet(&cells, firstCol, firstRow, fileName, format);
        });
    // The window the output road shows after a document (ShowAfterPdf).
    installAfterPdfWindow();
    // The print dialog behind the pages' print service, the handover page's receipts and protocols, and lists.
    installOutputPrintServices();
    // Lists printed from a table or a list view's grid (history, deadlines, ...).
    installGridListPrinters();
    // The basket window with its commands, the pages' basket callbacks and the keys page's double-lock window.
    InstallBasketWindow();
    // The key-holders page's held-keys grid (the lending overview's table).
    installHeldKeysSource();
}
