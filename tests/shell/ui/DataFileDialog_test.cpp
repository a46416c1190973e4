// The data-file dialog, answered by the test while it runs.
#include "shell/DataFileActions.h"
#include "shell/ui/DataFileDialog.h"
#include "shell/ui/ModalHelpers.h"
#include "store/AccessProtectUnit.h"
#include "store/MiniDBUnit.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileDialog>
#include <QTimer>

#include <gtest/gtest.h>

namespace
{

// The call under test blocks in a modal dialog, so each answer is queued beforehand as a zero
// timer and runs inside the dialog's own event loop. The first answer accepts the open file, the
// second cancels.
TEST(DataFileDialog, StartsAtTheOpenFileAndAnswersTheChoice)
{
    resetAccessProtectionsForTesting();
    testsupport::TempDir dir;
    TMiniDB db;
    ASSERT_TRUE(db.openDB(dir.path().string(), "Data", "Clavora"));
    db.setHeaderValue("FileTitle", "x"); // written, so the file exists
    // The open main database gives the dialog its starting folder.
    setMainDatabase(&db);

    QString title;
    QStringList filters;
    QString folder;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(trackedModalForm());
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        folder = dialog->directory().absolutePath();
        dialog->selectFile(QString::fromStdString(db.fileName()));
        // accept is protected in QFileDialog, so it is reached by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    std::string chosen;
    EXPECT_TRUE(SelectDataFileDialog(chosen));
    EXPECT_EQ(chosen, db.fileName());
    // The literal is split because the f after \xB6 is a hex digit and would be read as part of
    // the escape.
    EXPECT_EQ(title.toStdString(), "Datenbank \xC3\xB6"
                                   "ffnen");
    ASSERT_EQ(filters.size(), 1);
    EXPECT_EQ(filters[0].toStdString(), "Clavora Datenbank (*.cvd *.cvdX)");
    EXPECT_EQ(folder.toStdString(), QDir(QString::fromStdString(dir.path().string())).absolutePath().toStdString());

    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QFileDialog*>(trackedModalForm());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->nameFilters().value(0).toStdString(), "Clavora Datenbank (*.cvd *.cvdX)");
        dialog->reject();
    });
    // Filled beforehand to show that cancelling empties the result.
    chosen = "old";
    EXPECT_FALSE(SelectDataFileDialog(chosen));
    EXPECT_TRUE(chosen.empty());

    // Cleared before the local database closes and goes out of scope.
    setMainDatabase(nullptr);
    db.closeDB();
    resetAccessProtectionsForTesting();
}

} // namespace
