/*
 * Asks for an existing database file and hands back its path, running the dialog through
 * ShowModalTracked.
 */
#include "shell/ui/DataFileDialog.h"

#include "foundation/LngUnit.h"
#include "shell/DataFileActions.h"
#include "shell/ui/ModalHelpers.h"
#include "store/MiniDBUnit.h"

#include <QFileDialog>

#include <memory>

bool SelectDataFileDialog(std::string& fileName)
{
    // Cleared before anything else, so a cancelled dialog leaves no earlier name behind.
    fileName.clear();
    const QString filter = QString::fromStdString(lngTranslated("Clavora Datenbank") + " (*.cvd *.cvdX)");
    auto dialog = std::make_unique<QFileDialog>(nullptr, QString::fromStdString(lngTranslated("Datenbank öffnen")));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(filter);
    // Without an open database, or with one that has no file name, the dialog keeps its default
    // folder.
    if (const TMiniDB* db = mainDatabase(); db && !db->fileName().empty())
        PresetFileDialog(dialog.get(), db->fileName());
    if (ShowModalTracked(dialog.get()) != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return false;
    fileName = dialog->selectedFiles().front().toStdString();
    return true;
}
