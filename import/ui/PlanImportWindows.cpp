#include "import/ui/PlanImportWindows.h"

#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"
#include "import/PlanFileSeams.h"
#include "import/ui/BookingUnit.h"
#include "shell/ui/ModalHelpers.h"

#include <QApplication>
#include <QFileDialog>
#include <QStringList>

namespace
{

std::string translated(const std::string& german)
{
    return gLngEnv ? gLngEnv->translate(german, lngGerman).Text : german;
}

// "KWD  (*.kwd)|*.kwd|all files|*.*" -> "KWD (*.kwd);;all files (*.*)".
QString qtNameFilter(const std::string& filter)
{
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // A caption that shows its pattern already ("KWD  (*.kwd)") is one Qt reads as it stands.
        const QString caption = parts[i].simplified();
        filters << (caption.contains(QLatin1Char('('))
                        ? caption
                        : caption + QStringLiteral(" (") +
                              QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')) + QLatin1Char(')'));
    }
    return filters.join(QStringLiteral(";;"));
}

bool chooseByDialog(const TPlanOpenDialog& request, std::string& fileName)
{
    QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(translated(request.title)));
    dialog.setObjectName("OpenDialog");
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(qtNameFilter(request.filter));
    QString suffix = QString::fromStdString(request.defaultExtension);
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
