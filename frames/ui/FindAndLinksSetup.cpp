#include "frames/ui/FindAndLinksSetup.h"

#include "frames/LinkedFilesUnit.h"
#include "frames/ui/ExtraDbLinkForm.h"
#include "frames/ui/FindForm.h"
#include "shell/ShellPages.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ClavoraMain.h"
#include "shell/ui/ModalHelpers.h"

#include <QFileDialog>

void InstallFindAndLinkedFiles()
{
    setLinkedFileDialog([](const std::string& title, std::string& path) {
        // It opens where the last file was chosen.
        static TFileDialogMemory memory;
        QFileDialog dialog(ClavoraMainWindow());
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setWindowTitle(QString::fromStdString(title));
        RecallFileDialog(&dialog, memory);
        const bool chosen = ShowModalTracked(&dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
        RememberFileDialog(&dialog, memory);
        if (!chosen)
            return false;
        path = dialog.selectedFiles().front().toStdString();
        return true;
    });
}

TRecordJump ShowFindWindow()
{
    const TFindResult found = ShowFindForm();
    // A hit in a holding's marking or remark: the key, with the row of that holder and document number (a holding
    // may have none), shown here.
    if (found.recordId != 0 && found.inHolding) {
        ReloadDatabase();
        if (ShowItemInItsPage(found.recordId, true))
            (void)ShowKeyHolding(found.recordId, found.holderId, {}, found.documentNumber, 0);
        return {};
    }
    return {.record = found.recordId};
}

void LinkPersonToExtraDB()
{
    IPageView* persons = PageFrame(pgPersons);
    if (const std::int32_t holder = persons ? persons->currentId() : 0; holder != 0)
        ShowExtraDbLink(holder);
}

bool LinkFileToRecord(std::int32_t record)
{
    return AddLinkedFile(record, {}, {}, false) != 0;
}
