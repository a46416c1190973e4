/*
 * Supplies the import logic with its user interface as two callbacks, so that logic can ask for a
 * file or show the journal without naming a widget.
 */
#include "import/ui/PlanImportWindows.h"

#include "foundation/FileDialogFilter.h"
#include "foundation/LngUnit.h"
#include "import/PlanFileSeams.h"
#include "import/ui/BookingUnit.h"
#include "shell/ui/ModalHelpers.h"

#include <QApplication>
#include <QFileDialog>

namespace
{

// Returns true with the chosen path in fileName; on cancel or an empty selection it returns false
// and leaves fileName as it was.
bool chooseByDialog(const TPlanOpenDialog& request, std::string& fileName)
{
    QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(lngTranslated(request.title)));
    dialog.setObjectName("OpenDialog");
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(qtNameFilter(request.filter));
    QString suffix = QString::fromStdString(request.defaultExtension);
    // One leading dot is dropped, so ".xml" becomes "xml".
    if (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    if (!request.initialFolder.empty())
        dialog.setDirectory(QString::fromStdString(request.initialFolder));
    if (ShowModalTracked(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    fileName = dialog.selectedFiles().front().toStdString();
    return true;
}

} // namespace

void InstallPlanImportWindows()
{
    setPlanFileChooser(chooseByDialog);
    setImportJournalWindow(ShowImportJournalWindow);
}
