// The program's file dialogs as a user meets them: typed into, taken with Return, used again, in the user's language.
#include "foundation/LngUnit.h"
#include "shell/ui/ModalHelpers.h"
#include "shell/ui/QtTranslations.h"
#include "shell/ui/SaveDialogsKept.h"
#include "foundation/ui/QtMessagePump.h"
#include "support/LanguageTables.h"
#include "support/TestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace
{

QString q(const testsupport::TempDir& dir)
{
    return QString::fromStdString(dir.path().string());
}

void touch(const QString& file)
{
    QFile made(file);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.write("x");
}

// As the user takes a file: the name typed in full into the name field (its completion list comes up), then Return.
void typeNameAndReturn(QFileDialog* dialog, const QString& name)
{
    QTimer::singleShot(0, dialog, [dialog, name] {
        if (!QTest::qWaitForWindowActive(dialog))
            ADD_FAILURE() << "the dialog never got the keys";
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        // The folder listed, so that the name completes: the dialog's model lists it on a thread of its own.
        const auto* model = dialog->findChild<QFileSystemModel*>();
        if (!model ||
            !QTest::qWaitFor([&] { return model->rowCount(model->index(dialog->directory().path())) > 0; }, 60000))
            ADD_FAILURE() << "the dialog never listed its folder";
        QTest::qWait(100); // and its completer took the listing
        QTest::keyClicks(QApplication::focusWidget(), name);
        QTest::qWait(50);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        if (dialog->isVisible())
            dialog->reject();
    });
}

// A photo, a linked file or a data file: taken by its typed name, the dialog leaves no list on screen that keeps the
// keys, and the window that asked has them again. With a parent as the photo dialog, without as the data file's.
TEST(FileDialogs, ANameTypedAndTakenWithReturnLeavesNoListAndGivesTheKeysBack)
{
    installQtMessagePump();
    testsupport::TempDir folder;
    for (const char* name : {"Foto.png", "Foto 2.png", "Plan.png"})
        touch(q(folder) + "/" + name);
    QWidget opener;
    opener.setWindowTitle(QStringLiteral("opener"));
    auto* field = new QLineEdit(&opener);
    opener.show();
    opener.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&opener));
    field->setFocus();

    for (const bool withParent : {true, false}) {
        QFileDialog dialog(withParent ? &opener : nullptr);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDirectory(q(folder));
        typeNameAndReturn(&dialog, QStringLiteral("Foto.png"));
        ASSERT_EQ(ShowModalTracked(&dialog), QDialog::Accepted) << withParent;
        EXPECT_EQ(dialog.selectedFiles().value(0), q(folder) + "/Foto.png");
        QTest::qWait(50);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << withParent;
        for (QWidget* window : QApplication::topLevelWidgets())
            EXPECT_FALSE(window != &opener && window->isVisible())
                << withParent << ": " << window->metaObject()->className() << " left on screen";
        EXPECT_TRUE(QTest::qWaitForWindowActive(&opener)) << withParent;
        EXPECT_EQ(QApplication::focusWidget(), field) << withParent;
    }
}

// The export and PDF save dialogs are made for each use: after it none is left listing (and watching) a folder,
// and the next one opens where the last was left, with its file type.
TEST(FileDialogs, SaveDialogsLeaveNothingWatchingAndOpenWhereTheLastWasLeft)
{
    const TSaveDialogsKept kept;
    installQtMessagePump();
    testsupport::TempDir folder;
    touch(q(folder) + "/Liste.csv");
    using TMaker = std::unique_ptr<QFileDialog> (*)(const std::string&);
    for (const TMaker make : {TMaker(&ExportSaveDialog), TMaker(&DocumentSaveDialog)}) {
        {
            const std::unique_ptr<QFileDialog> dialog = make("Liste");
            dialog->setDirectory(q(folder));
            dialog->selectNameFilter(dialog->nameFilters().constLast());
            QTimer::singleShot(0, dialog.get(), [&dialog] {
                QTest::qWait(100);
                dialog->reject();
            });
            EXPECT_EQ(ShowModalTracked(dialog.get()), QDialog::Rejected);
        }
        QCoreApplication::processEvents();
        for (QWidget* widget : QApplication::allWidgets())
            EXPECT_EQ(qobject_cast<QFileDialog*>(widget), nullptr) << "a file dialog kept after its use";

        const std::unique_ptr<QFileDialog> next = make("Liste");
        EXPECT_EQ(next->directory().absolutePath(), QDir(q(folder)).absolutePath());
        EXPECT_EQ(next->selectedNameFilter(), next->nameFilters().constLast());
        next->setDirectory(QDir::homePath());
    }
}

// Qt's own texts of a file dialog follow the program's language; without a translation they stay English.
TEST(QtTranslations, FileDialogTextsFollowTheLanguage)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QFileInfo::exists(folder + "/qtbase_de.qm"))
        GTEST_SKIP() << "Qt's German translation is not installed in " << folder.toStdString();
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const auto* lookIn = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    ASSERT_NE(lookIn, nullptr);
    struct Case {
        const char* code;
        bool translated;
        const char* lookInText;
    };
    for (const Case& c : {Case{"DE", true, "Suchen in:"},
                          {"EN", false, "Look in:"},
                          {"DE", true, "Suchen in:"},
                          {"EO", false, "Look in:"}, // no file for it: English
                          {"US", false, "Look in:"}}) {
        EXPECT_EQ(FollowQtTranslations(c.code), c.translated) << c.code;
        QCoreApplication::processEvents(); // the dialog retranslates on the language change event
        EXPECT_EQ(lookIn->text().toStdString(), c.lookInText) << c.code;
    }
}

// On an English station the PDF save dialog speaks English too.
TEST(FileDialogs, PdfDialogTitleFollowsTheLanguage)
{
    const TSaveDialogsKept kept;
    TLngEnvironment env;
    ASSERT_TRUE(testsupport::loadShippedLanguageFile(env));
    TLngEnvironment* saved = gLngEnv;
    gLngEnv = &env;
    for (const auto& [language, title] : {std::pair{lngEnglish, "Save PDF"}, {lngGerman, "PDF speichern"}}) {
        env.switchLanguage(language, lngEnglish);
        EXPECT_EQ(DocumentSaveDialog("Liste.pdf")->windowTitle().toStdString(), title);
    }
    gLngEnv = saved;
}

} // namespace
