/*
 * Wires the document output into the program: one call installs the after-document window and the
 * protocols' folder chooser, and a small adapter hands grid exports to
 * ExportGridCellsToSpreadsheet.
 */
#include "output/ui/OutputSetup.h"

#include "tables/ExcelUnit.h"
#include "output/ui/AfterPDFFrameUnit.h"
#include "output/ui/OutputPrintService.h"
#include "output/ui/GridListPrint.h"
#include "tables/GridExport.h"

namespace
{

class TWorkbookGridWriter : public IGridSpreadsheetWriter
{
public:
    TGridExportResult WriteGridToSpreadsheet(const TGridCells& cells, int firstCol, int firstRow,
                                             const std::string& fileName, int format,
                                             const TWorkProgress& progress) override
    {
        return ExportGridCellsToSpreadsheet(&cells, firstCol, firstRow, fileName, format, progress);
    }
};

} // namespace

IGridSpreadsheetWriter& gridSpreadsheetWriterService()
{
    // Built on the first call and kept until the program ends, so a caller may hold on to the
    // reference.
    static TWorkbookGridWriter writer;
    return writer;
}

void InstallOutputViews()
{
    // The window the output road shows after a document (ShowAfterPdf).
    installAfterPdfWindow();
    // The protocols' batch printing into a folder.
    installOutputPrintServices();
}
