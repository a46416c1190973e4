/*
 * Supplies inventory taking with two file dialogs, one that picks a file to write and one that
 * picks an existing file to read. InstallInventoryTaking puts both functions into the shared
 * inventoryDialogs() pair, so they are reachable there only once it has run.
 */
#include "admin/ui/InventoryTakingView.h"

#include "admin/InventoryTakingUnit.h"
#include "store/CoreTexts.h"
#include "shell/ui/ModalHelpers.h"

#include <QFileDialog>

#include <memory>

namespace
{

constexpr int kCoreTextOpenTable = 110;

std::string saveWithDialog(const std::string& proposed)
{
    const std::unique_ptr<QFileDialog> dialog = ExportSaveDialog(proposed);
    // No dialog, a cancelled one and an empty selection all give "", so a caller has one value to
    // test.
    if (!dialog || ShowModalTracked(dialog.get()) != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    return dialog->selectedFiles().constFirst().toStdString();
}

std::string openWithDialog(const std::string& preset)
{
    QFileDialog dialog(nullptr, QString::fromStdString(CoreText(kCoreTextOpenTable)));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("Excel (*.xls*)"), QStringLiteral("all files (*)")});
    PresetFileDialog(&dialog, preset);
    if (ShowModalTracked(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst().toStdString();
}

} // namespace

void InstallInventoryTaking()
{
    inventoryDialogs() = {saveWithDialog, openWithDialog};
}
