/*
 * Exports a grid to a file picked by the user, once the print right has been checked. The name
 * comes from an installed chooser or else from the save dialog, and an empty name ends the export
 * silently. The cells are written under a wait panel, and the result decides between showing the
 * file and an error.
 */
#include "shell/ui/GridExportDialog.h"

#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "shell/DesktopServices.h"
#include "tables/GridExport.h"
#include "shell/ProgramFiles.h"
#include "shell/UnitCV100Win.h"
#include "shell/UserAuthUnit.h"
#include "shell/ui/ModalHelpers.h"
#include "shell/ui/ShellWaitPanels.h"
#include "tables/ui/StringGrid.h"

#include <QFileDialog>
#include <QPointer>

#include <memory>

namespace
{

TExportFileChooser& chooser()
{
    static TExportFileChooser c;
    return c;
}

std::string chooseExportFile(const std::string& proposed)
{
    const std::unique_ptr<QFileDialog> dialog = ExportSaveDialog(proposed);
    if (!dialog || ShowModalTracked(dialog.get()) != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    return dialog->selectedFiles().constFirst().toStdString();
}

} // namespace

void setExportFileChooser(TExportFileChooser c)
{
    // An empty function brings the save dialog back, since ExportGridToFile tests the chooser
    // before calling it.
    chooser() = std::move(c);
}

void ExportGridToFile(TStringGrid* grid, int firstCol, int firstRow, QWidget* waitParent, const TTooWideText& tooWide,
                      const std::string& listName)
{
    if (!grid || RightDenied(gUserAuth, UserCanPrint))
        return;
    const std::string proposed = DefaultExcelFileName(listName);
    const std::string fileName = chooser() ? chooser()(proposed) : chooseExportFile(proposed);
    if (fileName.empty())
        return;
    const QPointer<TStringGrid> guard(grid);
    // Stays Failed when the grid is gone after the message pump, so the user still gets the
    // general error.
    TGridExportResult result = TGridExportResult::Failed;
    {
        // The inner block removes the wait panel before the file manager or an error message
        // appears; the panel must outlive the export, which reports progress to it.
        const std::unique_ptr<IWaitPanel> wait = ShowPleaseWaitOn(waitParent);
        ProcessMessagesCounted();
        // The pump may have closed the grid's window.
        if (guard)
            result =
                ExportGridToSpreadsheet(guard->cells(), firstCol, firstRow, fileName, 10, panelProgress(wait.get()));
    }
    // A grid that is too wide without a text from the caller falls through to the general error.
    if (result == TGridExportResult::Written)
        (void)ExploreSelectFile(fileName);
    else if (result == TGridExportResult::TooWide && tooWide)
        showError(tooWide(kWorkbookMaxColumns));
    else
        showError(ShellCoreText(74));
}
