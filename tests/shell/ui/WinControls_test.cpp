/*
 * Exercises the widget helpers of a Qt desktop shell: edit looks, combo and list selection by
 * stored object number, focus and menus, modal and save dialogs, link opening, window placement,
 * check-list painting and measuring, and parent lookup. The tests build small widgets, call a
 * helper and read the outcome back from widget state, pixels or counters. Some helpers work
 * through process-wide state, such as the replaceable desktop services, the status log pointer and
 * the row metrics; tests that replace these put the old value back. Tests that run a modal dialog
 * queue their input with a zero timer first, because the call that shows the dialog blocks until
 * it closes.
 */
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/StatusMsgList.h"
#include "foundation/ui/ParentLookup.h"
#include "foundation/ui/QtMessagePump.h"
#include "shell/DesktopServices.h"
#include "shell/WinHelpers.h"
#include "shell/ui/ComboHelpers.h"
#include "shell/ui/ControlLooks.h"
#include "shell/ui/FocusHelpers.h"
#include "shell/ui/ModalHelpers.h"
#include "shell/ui/PaintHelpers.h"
#include "shell/ui/SaveDialogsKept.h"
#include "shell/ui/WindowPlacement.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <tuple>
#include <vector>

namespace
{

// QWidget::palette() has its current colour group set from the widget's state, so a disabled combo
// is judged by its Disabled colour and an enabled one by the colour the user would see.
QColor baseOf(const QWidget* w)
{
    return w->palette().color(QPalette::Base);
}

// Expected Base colours: pale yellow for a field that takes input, white for the plain read-only
// look, and grey for the greyed look. White also serves further down as the fill of an even list
// row.
const QColor kInput(0xFF, 0xFF, 0xD0);
const QColor kWhite(0xFF, 0xFF, 0xFF);
const QColor kGrey(0xD0, 0xD0, 0xD0);

} // namespace

// Takes the same controls through the editable, greyed and read-only looks in turn, so the state
// each step starts from is the one the previous step left.
TEST(ControlLooks, EditsCombosAndMemos)
{
    QWidget form;
    auto* edit = new QLineEdit(&form);
    auto* combo = new QComboBox(&form);
    auto* memo = new QPlainTextEdit(&form);
    auto* button = new QPushButton(&form);

    SetControlEditMode(edit, true);
    SetControlEditMode(combo, true);
    SetControlEditMode(memo, true);
    SetControlEditMode(button, false); // left alone
    EXPECT_FALSE(edit->isReadOnly());
    EXPECT_EQ(baseOf(edit), kInput);
    EXPECT_TRUE(combo->isEnabled());
    EXPECT_EQ(baseOf(combo), kInput);
    EXPECT_FALSE(memo->isReadOnly());
    EXPECT_EQ(baseOf(memo), kInput);
    EXPECT_TRUE(button->isEnabled());

    // Locking differs by control type: the line edit and the memo become read-only, while the
    // combo is disabled, since QComboBox has no read-only state of its own.
    SetEditableOrGreyed(edit, false);
    SetEditableOrGreyed(combo, false);
    SetEditableOrGreyed(memo, false);
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(baseOf(edit), kGrey);
    EXPECT_FALSE(combo->isEnabled());
    EXPECT_EQ(baseOf(combo), kGrey);
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(baseOf(memo), kWhite); // a memo has no greyed look

    // The flag picks the look of a control that stays locked: true gives white, false gives grey.
    // The edit arrives here grey, so turning white shows that the call took effect; the combo was
    // grey already and has to stay so.
    SetReadOnlyOrGreyed(edit, true);
    EXPECT_EQ(baseOf(edit), kWhite);
    SetReadOnlyOrGreyed(combo, false);
    EXPECT_EQ(baseOf(combo), kGrey);
}

// Two hundred wide letters cannot fit into 50 pixels at a readable size, so the result shows where
// shrinking stops: 10 points go down to 8 and no further. A text that fits keeps its 10 points.
TEST(ControlLooks, ShrinkFontToFitStaysWithinBounds)
{
    QWidget form;
    QFont f = form.font();
    f.setPointSize(10);
    form.setFont(f);
    auto* edit = new QLineEdit(QString(200, QLatin1Char('W')), &form);
    edit->resize(50, 20);
    ShrinkFontToFit(edit);
    EXPECT_EQ(edit->font().pointSize(), 8);
    // The edit inherited its font from the form, so the smaller size must be set on the edit
    // itself; changing the form's font would shrink its other children too.
    EXPECT_EQ(form.font().pointSize(), 10);

    auto* shortEdit = new QLineEdit(QStringLiteral("i"), &form);
    shortEdit->resize(200, 20);
    ShrinkFontToFit(shortEdit);
    EXPECT_EQ(shortEdit->font().pointSize(), 10);

    // This form starts at 8 points, where shrinking stopped above. The text is still far too wide,
    // yet the size must not drop below what it was.
    f.setPointSize(8);
    QWidget smallForm;
    smallForm.setFont(f);
    auto* other = new QLineEdit(QString(200, QLatin1Char('W')), &smallForm);
    other->resize(50, 20);
    const int before = other->font().pointSize();
    ShrinkFontToFit(other);
    EXPECT_EQ(other->font().pointSize(), before);
}

TEST(ComboHelpers, SelectionByObject)
{
    QWidget form;
    auto* combo = new QComboBox(&form);
    addComboEntry(combo, QStringLiteral("-"), 0);
    addComboEntry(combo, QStringLiteral("Haus A"), 17);
    // The largest signed 32-bit number, to show that the object survives the way into the item
    // data and back without being cut or changing sign.
    addComboEntry(combo, QStringLiteral("Haus B"), 2147483647);
    // QComboBox makes the first entry added current by itself. Clearing that gives the next line
    // an empty selection, for which ComboSelectedObject returns the fallback passed to it, here
    // -1.
    combo->setCurrentIndex(-1);

    EXPECT_EQ(ComboSelectedObject(combo, -1), -1);
    EXPECT_TRUE(ComboSelectObjectOrIndex(combo, 17, false));
    EXPECT_EQ(ComboSelectedObject(combo, -1), 17);
    // A failed search reports false and leaves the selection alone: index 1, the entry with object
    // 17, stays current.
    EXPECT_FALSE(ComboSelectObjectOrIndex(combo, 99, false));
    EXPECT_EQ(combo->currentIndex(), 1);
    // The third argument is an index to fall back on when the object is not found. No entry holds
    // 99, so index 2 becomes current, and its object is the large number.
    ComboSelectObject(combo, 99, 2);
    EXPECT_EQ(ComboSelectedObject(combo, -1), 2147483647);
    ComboSelectObject(combo, 99, 3); // index past the end: unchanged
    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_FALSE(ComboSelectObjectOrIndex(nullptr, 1, false));
}

TEST(ComboHelpers, AssignKeepsOrMovesTheSelection)
{
    QComboBox combo;
    const TComboEntries first{{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}};
    // The last argument names an object, not an index: 2 selects the entry "b" at index 1.
    AssignComboItems(&combo, &first, 2);
    EXPECT_EQ(comboEntries(&combo), first);
    EXPECT_EQ(ComboSelectedObject(&combo, 0), 2);

    const TComboEntries second{{QStringLiteral("c"), 3}, {QStringLiteral("b"), 2}, {QStringLiteral("a"), 1}};
    AssignComboItems(&combo, &second, kKeepSelection);
    EXPECT_EQ(comboEntries(&combo), second);
    EXPECT_EQ(ComboSelectedObject(&combo, 0), 2); // the same object, at its new place

    // Object 3 belongs to "c", the first entry of the second list, hence index 0.
    AssignComboItems(&combo, &second, 3); // equal lists: entries stay, selection moves
    EXPECT_EQ(combo.currentIndex(), 0);
    // With no list given, the entries assigned before remain and the call merely moves the
    // selection to object 1.
    AssignComboItems(&combo, nullptr, 1);
    EXPECT_EQ(ComboSelectedObject(&combo, 0), 1);

    EXPECT_TRUE(StringListsEqual(first, first));
    // Same texts, but the second entry's object goes from 2 to 5. Equality has to cover the
    // objects too, or a reassignment could leave old numbers behind unchanged names.
    TComboEntries differentObject = first;
    differentObject[1].object = 5;
    EXPECT_FALSE(StringListsEqual(first, differentObject));
}

TEST(ComboHelpers, ListBoxSelectObject)
{
    QListWidget list;
    for (int i = 1; i <= 3; ++i) {
        auto* item = new QListWidgetItem(QString::number(i), &list);
        // Rows 0, 1 and 2 hold 10, 20 and 30 under Qt::UserRole as qint64, so searching for 20
        // must end at row 1.
        item->setData(Qt::UserRole, QVariant::fromValue<qint64>(i * 10));
    }
    EXPECT_TRUE(ListBoxSelectObject(&list, 20));
    EXPECT_EQ(list.currentRow(), 1);
    // Selecting the row that is already current still counts as found; the result tells whether
    // the object exists, not whether the selection moved.
    EXPECT_TRUE(ListBoxSelectObject(&list, 20));
    // A miss clears the list's selection, unlike ComboSelectObjectOrIndex, which keeps the old
    // entry on a miss.
    EXPECT_FALSE(ListBoxSelectObject(&list, 99));
    EXPECT_TRUE(list.selectedItems().isEmpty());
}

// The edit itself is neither disabled nor hidden here. Its parent panel is, which shows that the
// helpers judge the whole chain up to the form and not the control alone.
TEST(FocusHelpers, FocusNeedsAnEnabledVisibleChain)
{
    QWidget form;
    auto* panel = new QWidget(&form);
    auto* edit = new QLineEdit(panel);
    form.show();
    // Focus can be given reliably once the window is on screen, so the test waits for that before
    // activating it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    EXPECT_TRUE(CanFocusInForm(edit));
    EXPECT_TRUE(TrySetFocus(edit));
    EXPECT_TRUE(HasFocusInside(panel));
    panel->setEnabled(false);
    EXPECT_FALSE(CanFocusInForm(edit));
    EXPECT_FALSE(TrySetFocus(edit));
    // The panel is enabled again before it is hidden, so that the last expectation depends on
    // visibility alone.
    panel->setEnabled(true);
    panel->hide();
    EXPECT_FALSE(CanFocusInForm(edit));
}

TEST(FocusHelpers, MenuItemsDisabledAndReEnabled)
{
    QMainWindow window;
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("Datei"));
    QAction* open = file->addAction(QStringLiteral("Öffnen"));
    QAction* off = file->addAction(QStringLiteral("Aus"));
    off->setEnabled(false);
    QAction* save = file->addAction(QStringLiteral("Speichern"));

    TMenuItemList list;
    // Records the actions it disables. "Aus" was off beforehand and is left out, which makes two
    // entries out of three actions and keeps the later restore from switching "Aus" on.
    DisableEnabledMenuItems(file->menuAction(), list);
    EXPECT_EQ(list.size(), 2);
    EXPECT_FALSE(open->isEnabled());
    EXPECT_FALSE(save->isEnabled());
    // Restores just the recorded actions and empties the list, so the same list can serve the next
    // round.
    ReEnableMenuItems(list);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(open->isEnabled());
    EXPECT_TRUE(save->isEnabled());
    EXPECT_FALSE(off->isEnabled());

    // A child widget reports itself visible only while its window is shown; without this call the
    // bar would be invisible before and after, and the checks below would prove nothing.
    window.show();
    QMenuBar* bar = DetachMainMenu(&window);
    // The detached bar is still the window's own menu bar: it is hidden rather than replaced, and
    // reattaching shows it again.
    ASSERT_EQ(bar, window.menuBar());
    EXPECT_FALSE(bar->isVisible());
    ReattachMainMenu(&window, bar);
    EXPECT_TRUE(bar->isVisible());
}

TEST(ModalHelpers, TrackedDialogClosedFromOutside)
{
    installQtMessagePump();
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Schlüssel ausgeben"));
    bool trackedWhileRunning = false;
    // Queued before the dialog is shown, since ShowModalTracked does not return until the dialog
    // closes. The timer fires inside the dialog's event loop, where the tracked form must be this
    // dialog, and closes it from there.
    QTimer::singleShot(0, [&] {
        trackedWhileRunning = trackedModalForm() == &dialog;
        CloseTrackedModalForm();
    });
    EXPECT_EQ(ShowModalTracked(&dialog), QDialog::Rejected);
    EXPECT_TRUE(trackedWhileRunning);
    // Tracking ends with the dialog. A pointer kept longer would dangle once the dialog on the
    // stack is destroyed.
    EXPECT_EQ(trackedModalForm(), nullptr);
    EXPECT_EQ(ShowModalTracked(nullptr), 0);
}

TEST(ModalHelpers, ClosingTheTrackedDialogLeavesWindowsOfTheSameTitleOpen)
{
    installQtMessagePump();
    // A second window with the very title of the dialog. Closing by title could hit this one, so
    // the tracked form has to be found by identity.
    QWidget namesake;
    namesake.setWindowTitle(QStringLiteral("Schlüssel ausgeben"));
    namesake.show();
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Schlüssel ausgeben"));
    QTimer::singleShot(0, [&] { CloseTrackedModalForm(); });
    EXPECT_EQ(ShowModalTracked(&dialog), QDialog::Rejected);
    // Lets a close request that was merely posted reach its window before visibility is checked;
    // otherwise a wrong close could go unnoticed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(namesake.isVisible());
    CloseTrackedModalForm(); // nothing tracked: nothing happens
    QCoreApplication::processEvents();
    EXPECT_TRUE(namesake.isVisible());
}

// Each use makes its own dialog; the next one proposes the name the last one kept.
TEST(ModalHelpers, SaveDialogsKeepTheirNames)
{
    // Declared first in each save dialog test, so it outlives the dialogs and folders created
    // after it.
    const TSaveDialogsKept kept;
    {
        // The caller owns the dialog, and it is destroyed at the end of this block. A name
        // proposed later can therefore not come from this object and has to be kept outside it.
        const std::unique_ptr<QFileDialog> dialog = ExportSaveDialog("/tmp/Liste.xlsx");
        EXPECT_EQ(dialogFileName(dialog.get()), "Liste.xlsx");
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("xlsx"));
    }
    // The proposed extension gives way to that of the selected type, in capitals or not:
    // "Bericht.CSV" becomes "Bericht.xlsx". The temporary dialog lives to the end of the full
    // expression, long enough for its name to be read.
    EXPECT_EQ(dialogFileName(ExportSaveDialog("/a/Bericht.CSV").get()), "Bericht.xlsx");
    // ".txt" is not one of the export's types, so the proposal is passed over and the name kept
    // from the dialog before appears again.
    EXPECT_EQ(dialogFileName(ExportSaveDialog("notes.txt").get()), "Bericht.xlsx");

    EXPECT_EQ(dialogFileName(DocumentSaveDialog("").get()), "Dokument.pdf"); // no language file: the source text
    const std::unique_ptr<QFileDialog> pdf = DocumentSaveDialog("Quittung.pdf");
    EXPECT_EQ(dialogFileName(pdf.get()), "Quittung.pdf");

    // The path is split: "/var/tmp" becomes the dialog's folder and the rest, space included, its
    // file name.
    PresetFileDialog(pdf.get(), "/var/tmp/Plan 3.pdf");
    EXPECT_EQ(pdf->directory().absolutePath(), QStringLiteral("/var/tmp"));
    EXPECT_EQ(dialogFileName(pdf.get()), "Plan 3.pdf");
}

// The file type chosen decides the format of a name typed without extension; the dialog starts in the user's
// documents folder (the home folder without one), not the working folder.
TEST(ModalHelpers, ExportDialogTypeDecidesTheExtensionAndStartsInTheDocumentsFolder)
{
    const TSaveDialogsKept kept;
    const std::unique_ptr<QFileDialog> dialog = ExportSaveDialog("Liste.xlsx");
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Mirrors the rule for the starting folder: the documents folder if one is configured and
    // exists, else the home folder. Both sides are made absolute so that they compare as plain
    // strings.
    EXPECT_EQ(dialog->directory().absolutePath(),
              QDir(!documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath()).absolutePath());

    testsupport::TempDir temp;
    // A fresh folder, so that accepting a name does not meet an existing file and stop at the
    // question whether to overwrite it.
    dialog->setDirectory(QString::fromStdString(temp.path().string()));
    // A name whose dots are a date's has no extension either; one of the other type keeps its own.
    for (const auto& [filter, typed, name] : {std::tuple{"Text/CSV (*.csv)", "Liste", "/Liste.csv"},
                                              {"Excel (*.xlsx)", "Liste", "/Liste.xlsx"},
                                              {"Excel (*.xlsx)", "Liste 14.12.2026", "/Liste 14.12.2026.xlsx"},
                                              {"Text/CSV (*.csv)", "Liste.xlsx", "/Liste.xlsx"}}) {
        // The filter comes first because it decides the extension that accepting adds to the name
        // selected next.
        dialog->selectNameFilter(QString::fromUtf8(filter));
        dialog->selectFile(QString::fromUtf8(typed));
        static_cast<QDialog*>(dialog.get())->accept(); // public there; the save dialog's own accept runs
        // Guards the next line: constFirst() requires a list that is not empty.
        ASSERT_FALSE(dialog->selectedFiles().isEmpty());
        // The slash at the start of the expected names makes endsWith compare the whole file name;
        // without it "Liste.csv" would also match a longer name with that ending.
        EXPECT_TRUE(dialog->selectedFiles().constFirst().endsWith(QString::fromUtf8(name)))
            << filter << " " << typed << ": " << dialog->selectedFiles().constFirst().toStdString();
    }
}

// The list export proposed "Tabelle 18.12.2026" without an extension from its second use on, and choosing
// "Text/CSV" wrote "Tabelle 18.12.csv": the dialog took the year for the extension the chosen kind replaces. The
// name is proposed with the kind's extension, which a change of kind replaces, at every use.
TEST(ModalHelpers, TheExportProposesTheListsNameWithTheChosenKindsExtension)
{
    const TSaveDialogsKept kept;
    testsupport::TempDir temp;
    // The uses build on each other through the kind kept from the last one. Use 1 opens with xlsx
    // and switches to csv, use 2 opens with csv and switches back, and use 3 opens with xlsx
    // again.
    for (const int use : {1, 2, 3}) {
        SCOPED_TRACE(use);
        const std::unique_ptr<QFileDialog> dialog = ExportSaveDialog("Tabelle 18.12.2026.xlsx");
        dialog->setDirectory(QString::fromStdString(temp.path().string()));
        // These are the object names inside Qt's own widget-based file dialog. A native dialog has
        // no such children, so the test relies on the helper producing the Qt one.
        auto* kinds = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(kinds && name);
        // The kind the last use chose comes first: Excel at the first and third use, CSV at the second.
        const bool csvFirst = use == 2;
        EXPECT_EQ(name->text().toStdString(), csvFirst ? "Tabelle 18.12.2026.csv" : "Tabelle 18.12.2026.xlsx");
        // Index 0 is the xlsx kind and 1 the csv kind; this picks whichever is not selected at the
        // moment.
        const int other = csvFirst ? 0 : 1;
        kinds->setCurrentIndex(other);
        // setCurrentIndex does not emit activated(), which Qt reserves for a choice made by the
        // user, so the signal is sent by hand to stand for that choice.
        emit kinds->activated(other);
        EXPECT_EQ(name->text().toStdString(), csvFirst ? "Tabelle 18.12.2026.xlsx" : "Tabelle 18.12.2026.csv");
        static_cast<QDialog*>(dialog.get())->accept();
        ASSERT_FALSE(dialog->selectedFiles().isEmpty());
        EXPECT_TRUE(dialog->selectedFiles().constFirst().endsWith(csvFirst ? "/Tabelle 18.12.2026.xlsx"
                                                                           : "/Tabelle 18.12.2026.csv"))
            << dialog->selectedFiles().constFirst().toStdString();
    }
}

// The PDF dialog writes a PDF: a list's name, whose date has dots, gets ".pdf" as any name typed without it.
TEST(ModalHelpers, PdfDialogSavesANameWithoutExtensionAsPdf)
{
    const TSaveDialogsKept kept;
    const std::unique_ptr<QFileDialog> dialog = DocumentSaveDialog("Personen 14.12.2026.pdf");
    testsupport::TempDir temp;
    dialog->setDirectory(QString::fromStdString(temp.path().string()));
    // What follows the last dot decides: "2026" is no extension, so ".pdf" is appended, while
    // ".docx" is one and gets replaced. A name already ending in ".pdf" does not get a second one.
    for (const auto& [typed, name] : {std::pair{"Personen 14.12.2026", "/Personen 14.12.2026.pdf"},
                                      {"Liste", "/Liste.pdf"},
                                      {"Personen 14.12.2026.pdf", "/Personen 14.12.2026.pdf"},
                                      {"Bericht.docx", "/Bericht.pdf"}}) {
        dialog->selectFile(QString::fromUtf8(typed));
        static_cast<QDialog*>(dialog.get())->accept();
        ASSERT_FALSE(dialog->selectedFiles().isEmpty());
        EXPECT_TRUE(dialog->selectedFiles().constFirst().endsWith(QString::fromUtf8(name)))
            << typed << ": " << dialog->selectedFiles().constFirst().toStdString();
        // substr(1) drops the slash that the expected names carry for the endsWith check above.
        EXPECT_EQ(dialogFileName(dialog.get()), std::string(name).substr(1)) << "the name the dialog keeps";
    }
}

// As a user saves: the dialog up, the name typed into its name field, Return.
TEST(ModalHelpers, PdfDialogSavesANameTypedIntoItAsPdf)
{
    const TSaveDialogsKept kept;
    installQtMessagePump();
    const std::unique_ptr<QFileDialog> owned = DocumentSaveDialog("Personen 14.12.2026.pdf");
    QFileDialog* dialog = owned.get();
    testsupport::TempDir temp;
    dialog->setDirectory(QString::fromStdString(temp.path().string()));
    // Runs once exec() below has started its event loop. With the dialog as context object, the
    // call is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, dialog, [dialog] {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        // A widget takes keyboard focus only in an active window, so the typing waits for that.
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        name->setFocus();
        EXPECT_TRUE(name->hasFocus());
        // The typed text then replaces the proposed name instead of being inserted into it.
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("Liste 14.12.2026"));
        QTest::keyClick(name, Qt::Key_Return);
        // If Return did not close the dialog, rejecting it ends exec(), so the test fails on the
        // result instead of hanging.
        if (dialog->isVisible())
            dialog->reject();
    });
    ASSERT_EQ(dialog->exec(), QDialog::Accepted);
    ASSERT_FALSE(dialog->selectedFiles().isEmpty());
    EXPECT_EQ(dialog->selectedFiles().constFirst().toStdString(), temp.path().string() + "/Liste 14.12.2026.pdf");
}

// Typed into the name field with another kind's extension, or with a folder, and taken with Return: the document is
// saved under the name typed with its own kind's extension, whether it grows or shrinks the name.
TEST(ModalHelpers, SaveDialogsGiveANameTypedWithAnotherKindsExtensionTheirOwn)
{
    const TSaveDialogsKept kept;
    installQtMessagePump();
    testsupport::TempDir temp;
    const QString folder = QString::fromStdString(temp.path().string());
    using TMaker = std::unique_ptr<QFileDialog> (*)(const std::string&);
    // Both makers have the same signature, so a function pointer lets them share one table.
    // "Liste.pdf" in a docx dialog grows by a letter to "Liste.docx", and "Bericht.docx" in a PDF
    // dialog shrinks to "Bericht.pdf". The second case types a full path, whose folder has to
    // survive the change of extension.
    for (const auto& [make, proposed, typed, saved] :
         {std::tuple{TMaker(&DocumentSaveDialog), "Keys 17.12.2026.docx", QString("Liste.pdf"), "Liste.docx"},
          {TMaker(&DocumentSaveDialog), "Keys 17.12.2026.docx", folder + "/Liste.pdf", "Liste.docx"},
          {TMaker(&DocumentSaveDialog), "Quittung.pdf", QString("Bericht.docx"), "Bericht.pdf"},
          {TMaker(&DocumentSaveDialog), "Quittung.pdf", QString("Bericht 14.12.2026"), "Bericht 14.12.2026.pdf"},
          {TMaker(&ExportSaveDialog), "Liste.xlsx", QString("Liste.pdf"), "Liste.xlsx"}}) {
        const std::unique_ptr<QFileDialog> owned = make(proposed);
        QFileDialog* dialog = owned.get();
        // QFileDialog returns a name and writes no file, so the second case can end at the same
        // "Liste.docx" as the first without an overwrite question.
        dialog->setDirectory(folder);
        QTimer::singleShot(0, dialog, [dialog, typed = typed] {
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
            name->setFocus();
            name->selectAll();
            QTest::keyClicks(name, typed);
            QTest::keyClick(name, Qt::Key_Return);
            if (dialog->isVisible())
                dialog->reject();
        });
        ASSERT_EQ(dialog->exec(), QDialog::Accepted) << proposed << " " << typed.toStdString();
        ASSERT_FALSE(dialog->selectedFiles().isEmpty());
        EXPECT_EQ(dialog->selectedFiles().constFirst().toStdString(), temp.path().string() + "/" + saved)
            << proposed << " " << typed.toStdString();
    }
}

TEST(ModalHelpers, LinkOpensWithFeedback)
{
    installQtMessagePump();
    // A copy of the service table. The replacements below hold references to the local log and
    // button, so the copy must be put back before those go out of scope.
    TDesktopServices saved = desktopServices();
    std::vector<std::string> log;
    QPushButton button;
    desktopServices().openAddress = [&](const std::string& a) {
        // Notes the button's state at the moment of opening, which could not be seen afterwards
        // because the button is enabled again by then.
        log.push_back("open " + a + (button.isEnabled() ? " enabled" : " disabled"));
        return true;
    };
    // Records the wait instead of sleeping, so the test can check the pauses without spending
    // them.
    desktopServices().sleep = [&](int ms) { log.push_back("wait " + std::to_string(ms)); };
    desktopServices().exploreFolder = [&](const std::string& p) {
        log.push_back("explore " + p);
        return true;
    };

    OpenLinkWithFeedback(&button, "https://example.org");
    // The order matters: the button is disabled before the address opens, then two waits of 200 ms
    // follow, and the button is usable again after the call.
    EXPECT_EQ(log, (std::vector<std::string>{"open https://example.org disabled", "wait 200", "wait 200"}));
    EXPECT_TRUE(button.isEnabled());
    log.clear();
    OpenLinkWithFeedback(&button, "");
    EXPECT_TRUE(log.empty());

    QLabel link(QStringLiteral("Web"));
    MakeLinkLabel(&link, "https://example.org/hilfe");
    EXPECT_EQ(link.toolTip(), QStringLiteral("https://example.org/hilfe"));
    EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(&link, Qt::LeftButton);
    ASSERT_FALSE(log.empty());
    // The text after the address describes the push button, which plays no part in a click on the
    // label, so just the start of the entry is compared.
    EXPECT_TRUE(log.front().starts_with("open https://example.org/hilfe"));
    EXPECT_TRUE(link.isEnabled());
    log.clear();

    QLabel folder(QStringLiteral("Ordner"));
    // The folder handler takes its path from the label's tool tip, so the tool tip must hold the
    // real path.
    folder.setToolTip(QStringLiteral("/srv/daten"));
    aWinObj().attachFolderHandler(&folder);
    QTest::mouseClick(&folder, Qt::LeftButton);
    EXPECT_EQ(log, std::vector<std::string>{"explore /srv/daten"});
    QPushButton notALabel;
    // A sender that is not a label is ignored: the log still has the one entry of the folder
    // click.
    aWinObj().linkClick(&notALabel);
    EXPECT_EQ(log.size(), 1u);
    desktopServices() = saved;
}

// On a machine without a program to open documents (no "xdg-open") a linked file or a website item showed nothing
// and logged nothing: the installed opener tells the user and logs it, for every caller.
TEST(ModalHelpers, AnAddressNothingOpensIsToldAndLogged)
{
    const TDesktopServices saved = desktopServices();
    const char* path = std::getenv("PATH");
    // Copied into a string at once, because the pointer from getenv may no longer be valid after
    // PATH is changed.
    const std::string savedPath = path ? path : "";
    // An empty folder becomes the whole PATH, so no program for opening documents can be found.
    testsupport::TempDir empty;
    ::setenv("PATH", empty.path().string().c_str(), 1);
    TScriptedDialogHost dialogs;
    // Puts the scripted host in charge of messages for the rest of the test: they are recorded for
    // checking instead of waiting for a user.
    const TScopedDialogHost host(&dialogs);
    TStatusMsgList log;
    TStatusMsgList* const savedLog = gStatusLog;
    gStatusLog = &log;

    installQtDesktopServices();
    const std::string document = empty.file("Plan.pdf");
    // The document really exists, so the failure comes from the lack of an opener and not from a
    // file that is not there.
    testsupport::writeFileBytes(document, "%PDF-1.4");
    const bool opened = desktopServices().openAddress(document);
    const bool website = desktopServices().openAddress("https://example.org");

    // The globals are restored before the first check, since a failing ASSERT leaves the test at
    // once. The log is also a local object, and gStatusLog must not point to it after the test
    // ends.
    gStatusLog = savedLog;
    ::setenv("PATH", savedPath.c_str(), 1);
    desktopServices() = saved;
    EXPECT_FALSE(opened);
    EXPECT_FALSE(website);
    ASSERT_EQ(dialogs.requests().size(), 2u);
    EXPECT_EQ(dialogs.requests()[0].kind, TMsgDlgType::Error);
    EXPECT_NE(dialogs.requests()[0].text.find(document), std::string::npos) << dialogs.requests()[0].text;
    EXPECT_NE(dialogs.requests()[1].text.find("https://example.org"), std::string::npos);
    // One entry for each of the two failed addresses, in the order they were tried; the first
    // carries the document's path.
    ASSERT_EQ(log.count(), 2);
    EXPECT_EQ(log.entry(0).info, document);
}

TEST(WindowPlacement, CentresAWindowAndAControl)
{
    QWidget window;
    const QRect area = workAreaOf(&window);
    ASSERT_TRUE(area.isValid());
    // The sizes are those of the frame, title bar included.
    CenterOnWorkArea(&window, area.width() + 100, 300, 0);
    // The width asked for is 100 pixels more than the work area has, so it is cut to the area's
    // width, while the height of 300 goes through unchanged.
    EXPECT_EQ(FrameRectOf(&window).width(), area.width());
    EXPECT_EQ(FrameRectOf(&window).height(), 300);

    QWidget parent;
    parent.resize(400, 300);
    auto* target = new QWidget(&parent);
    target->setGeometry(100, 100, 200, 100);
    auto* popup = new QWidget(&parent);
    popup->resize(50, 20);
    CenterControlOver(popup, target);
    // Both widgets share a parent and thus its coordinates. Across: 100 + 200 / 2 - 50 / 2 = 175;
    // down: 100 + 100 / 2 - 20 / 2 = 140.
    EXPECT_EQ(popup->pos(), QPoint(175, 140));
}

TEST(PaintHelpers, CheckListRowsAndTabs)
{
    QListWidget list;
    list.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    new QListWidgetItem(QStringLiteral("A\tB"), &list);
    auto* second = new QListWidgetItem(QStringLiteral("zweite"), &list);
    second->setFlags(second->flags() | Qt::ItemIsUserCheckable);
    second->setCheckState(Qt::Checked);

    QImage image(300, 40, QImage::Format_RGB32);
    // Neither white nor navy, so a row that was not painted cannot pass the colour checks below.
    image.fill(Qt::black);
    {
        // The painter lives in its own block so that it has finished with the image before pixels
        // are read.
        QPainter painter(&image);
        DrawCheckListItem(&list, 0, &painter, QRect(0, 0, 300, 20), false);
        DrawCheckListItem(&list, 1, &painter, QRect(0, 20, 300, 20), true);
    }
    EXPECT_EQ(QColor(image.pixel(150, 2)), kWhite);              // even row
    EXPECT_EQ(QColor(image.pixel(150, 22)), QColor(0, 0, 0x80)); // selected: navy
    // Looks for a pixel darker than mid grey in columns x0 up to, not including, x1 of the first
    // row, which covers y 0 to 19.
    auto darkIn = [&](int x0, int x1) {
        for (int x = x0; x < x1; ++x)
            for (int y = 0; y < 20; ++y)
                if (qGray(image.pixel(x, y)) < 128)
                    return true;
        return false;
    };
    EXPECT_TRUE(darkIn(0, 30));    // text before the TAB at the left edge
    EXPECT_TRUE(darkIn(260, 299)); // text after it at the right edge
    // The gap between the two parts stays light, which shows that the second part is aligned to
    // the right edge and does not simply follow the first.
    EXPECT_FALSE(darkIn(60, 250));

    // With this setting on, even a selected row is filled with the list's own Base colour, so the
    // same draw call gives green where it gave navy above.
    setListParentColor(&list, true);
    QPalette p = list.palette();
    p.setColor(QPalette::Base, QColor(10, 200, 10));
    list.setPalette(p);
    {
        QPainter painter(&image);
        DrawCheckListItem(&list, 1, &painter, QRect(0, 20, 300, 20), true);
    }
    EXPECT_EQ(QColor(image.pixel(150, 22)), QColor(10, 200, 10)); // own colour, no highlight
}

namespace
{

// Counts how often the style is asked the size of a list row.
class TRowSizeCountingStyle : public QProxyStyle
{
public:
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        if (type == CT_ItemViewItem)
            ++rowSizes;
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }
    // Mutable because sizeFromContents is const. Counting does not alter the sizes, which still
    // come from the base style.
    mutable int rowSizes = 0;
};

// Builds the style option a view would pass to its delegate. The font and metrics are set from the
// list after initFrom, which filled them from the viewport, so a font changed on the list is the
// one measured.
QSize rowSize(const QListWidget& list, const QAbstractItemDelegate& delegate, int row)
{
    QStyleOptionViewItem option;
    option.initFrom(list.viewport());
    option.font = list.font();
    option.fontMetrics = QFontMetrics(list.font());
    option.widget = &list;
    return delegate.sizeHint(option, list.model()->index(row, 0));
}

} // namespace

TEST(PaintHelpers, CheckListRowSizesAskTheStyleOncePerKindOfRow)
{
    QListWidget list;
    auto* style = new TRowSizeCountingStyle;
    // QWidget::setStyle does not take ownership; making the list the parent has the style deleted
    // with it.
    style->setParent(&list);
    list.setStyle(style);
    list.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    TCheckListDelegate delegate(&list);
    for (int i = 0; i < 200; ++i) {
        auto* item = new QListWidgetItem(QStringLiteral("Tür %1\tHauptgebäude").arg(i), &list);
        // Two kinds of row alternate: odd ones get a check state, which is what makes a box
        // appear, and even ones lose the checkable flag that new items have by default.
        if (i % 2)
            item->setCheckState(Qt::Unchecked);
        else
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
    }
    for (int i = 0; i < list.count(); ++i)
        rowSize(list, delegate, i);
    EXPECT_LE(style->rowSizes, 2); // one plain row, one with a check box; not one per row

    // A new font is measured anew.
    list.setFont(QFont(QStringLiteral("DejaVu Sans"), 20));
    style->rowSizes = 0;
    for (int i = 0; i < list.count(); ++i)
        rowSize(list, delegate, i);
    EXPECT_LE(style->rowSizes, 2);
    // Together with the upper bound this shows that sizes kept for the old font are dropped, yet
    // the style is still not asked row by row.
    EXPECT_GT(style->rowSizes, 0);
}

// The row's text advance: its width less that of an empty row.
int textAdvance(const QListWidget& list, const QAbstractItemDelegate& delegate, int row, int emptyRow)
{
    // Both rows must be of the same kind, here without a check box, so that margins and frame
    // cancel out and the text alone remains.
    return rowSize(list, delegate, row).width() - rowSize(list, delegate, emptyRow).width();
}

// Each row's text is as wide as shaping it whole makes it, in fonts with kerning and ligatures, for Latin texts (from
// their letters) and the others alike.
TEST(PaintHelpers, CheckListTextsAreAsWideAsShaped)
{
    // Chosen for cases where adding up letter widths can differ from shaping the whole text:
    // kerning pairs, ligatures, a soft hyphen, combining accents, and Cyrillic and Han scripts.
    QStringList texts = {
        QStringLiteral("AVATAR Tor / Wache"),
        QStringLiteral("office affluent fff ffi ffl fj"),
        QStringLiteral("T\u00fcr 1.07 \u00bb Lager"),
        QStringLiteral("\u00c4rzte-Haus (S\u00fcd) \u00df\u00e7\u00e9"),
        QStringLiteral("Trennung mit wei\u00adchem Strich"),
        QStringLiteral("Ko\u0301rper e\u0301"),
        QStringLiteral("\u041a\u043e\u0440\u043f\u0443\u0441 \u0410 Tor"),
        QStringLiteral("\u6771\u4eac Tor 3"),
        QStringLiteral("Yy Ww Vv LT T, P. \"K\" [W] {V} 'A'"),
        QStringLiteral(" "),
        QStringLiteral("\u0141\u00f3d\u017a \u0158\u00ed\u010dany \u0218tef"),
    };
    // Random Latin texts with the font's ligatures and kerning pairs among their letters.
    const QString letters =
        QStringLiteral("abcdefijklmnoprstuvwxyzAFLTVWY0157 .,-/()\u00e4\u00f6\u00fc\u00df\u00bbfffi");
    // A fixed seed gives the same texts in each run, so a failure can be repeated. The arithmetic
    // is unsigned and wraps at 32 bits by definition.
    std::uint32_t seed = 12345;
    for (int i = 0; i < 2000; ++i) {
        QString text;
        // The upper 16 bits of the next state choose a length from 1 to 24. The first state is
        // 3554416254; shifted it is 54236, which leaves 20 modulo 24, so the first text has 21
        // letters.
        for (int length = 1 + static_cast<int>((seed = seed * 1103515245U + 12345U) >> 16) % 24; length > 0; --length)
            text += letters[static_cast<qsizetype>(((seed = seed * 1103515245U + 12345U) >> 16) % letters.size())];
        texts << text;
    }
    for (const char* family : {"DejaVu Sans", "DejaVu Serif"})
        for (const int points : {9, 10, 13}) {
            SCOPED_TRACE(std::string(family) + " " + std::to_string(points));
            QListWidget list;
            const QFont font(QString::fromLatin1(family), points);
            list.setFont(font);
            // The empty text goes in last, at index texts.size(); that is the row whose width
            // textAdvance subtracts.
            for (const QString& text : texts + QStringList{QString()}) {
                auto* item = new QListWidgetItem(text, &list);
                item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
            }
            const TCheckListDelegate delegate(&list);
            const QFontMetrics metrics(font);
            int differing = 0;
            // Runs over the real texts and leaves out the empty row. At most five differing texts
            // are reported by name, but the count goes on for the check after the loop.
            for (int i = 0; i < static_cast<int>(texts.size()); ++i)
                if (textAdvance(list, delegate, i, static_cast<int>(texts.size())) !=
                        metrics.horizontalAdvance(texts[i]) &&
                    ++differing <= 5)
                    ADD_FAILURE() << texts[i].toStdString();
            EXPECT_EQ(differing, 0);
        }
}

// A first fill of door lines: every name differs, the building after the TAB repeats. Latin parts come from their
// letters, any other part is shaped once per font however many lines share it, a refill works out nothing again,
// and every size is the one the text gets measured alone.
TEST(PaintHelpers, CheckListRowsShapeEachPartOncePerFont)
{
    const QString buildings[] = {QStringLiteral("EG / Hauptgeb\u00e4ude"),
                                 QStringLiteral("1. \u042d\u0442\u0430\u0436 / \u0421\u043a\u043b\u0430\u0434"),
                                 QStringLiteral("\u5009\u5eab")};
    QStringList texts;
    for (int i = 0; i < 100; ++i)
        texts << (i % 10 == 0 ? QStringLiteral("\u0412\u043e\u0440\u043e\u0442\u0430 %1").arg(i)
                              : QStringLiteral("T\u00fcr %1\t%2").arg(i).arg(buildings[i % 3]));
    // Two more shapes of line: one with two TABs, and one whose part after the TAB is empty.
    texts << QStringLiteral("\u5009 1\t\u5009\u5eab\tSchrank") << QStringLiteral("T\u00fcr 3\t");
    // The ten gates' names, two buildings, and the name "\u5009 1".
    const int shaped = 10 + 2 + 1;
    // Clears the list first, so a refill creates new items with the same texts; what is remembered
    // must depend on the text and not on the item.
    const auto fill = [](QListWidget& list, const QStringList& lines) {
        list.clear();
        for (const QString& text : lines) {
            auto* item = new QListWidgetItem(text, &list);
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        }
    };
    // The reference size: a new list and a new delegate for one line, so nothing remembered from
    // other lines can influence it.
    const auto alone = [&fill](const QString& text, int points) {
        QListWidget list;
        list.setFont(QFont(QStringLiteral("DejaVu Sans"), points));
        fill(list, {text});
        return rowSize(list, TCheckListDelegate(&list), 0);
    };

    QListWidget list;
    list.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    const TCheckListDelegate delegate(&list);
    fill(list, texts);
    for (int i = 0; i < list.count(); ++i)
        EXPECT_EQ(rowSize(list, delegate, i), alone(texts[i], 10)) << texts[i].toStdString();
    EXPECT_EQ(delegate.shapedTexts(), shaped);
    // The 102 lines all differ, so each is measured once. After the refill the count has to be the
    // same.
    EXPECT_EQ(delegate.measuredTexts(), list.count());

    fill(list, texts);
    for (int i = 0; i < list.count(); ++i)
        (void)rowSize(list, delegate, i);
    EXPECT_EQ(delegate.shapedTexts(), shaped);
    EXPECT_EQ(delegate.measuredTexts(), list.count());

    list.setFont(QFont(QStringLiteral("DejaVu Sans"), 20));
    // Row 2 is a door with the Han building. At 20 points its Latin name comes from letters again
    // and the building is shaped anew, which is the one extra shaping expected below.
    EXPECT_EQ(rowSize(list, delegate, 2), alone(texts[2], 20));
    EXPECT_EQ(delegate.shapedTexts(), shaped + 1);
    const QStyledItemDelegate styled;
    EXPECT_NEAR(rowSize(list, delegate, 0).width(), rowSize(list, styled, 0).width(), 2);
}

// Measured ahead of the layout, the texts are worked out while the bar moves to its end; the layout then works out
// none and sizes the rows as it would have.
TEST(PaintHelpers, CheckListTextsMeasuredAheadReportTheirProgress)
{
    QListWidget list;
    list.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    std::vector<QString> texts;
    for (int i = 0; i < 1000; ++i)
        texts.push_back(QStringLiteral("Zylinder %1\t\u0421\u0438\u0441\u0442\u0435\u043c\u0430 %2").arg(i).arg(i % 4));
    const TCheckListDelegate delegate(&list);
    std::vector<std::pair<std::int64_t, std::int64_t>> reports;
    // No items exist yet: the texts are measured from the vector alone and have to be found again
    // when the rows are added later.
    delegate.measureTexts(texts, [&](std::int64_t done, std::int64_t total) { reports.emplace_back(done, total); });
    EXPECT_EQ(delegate.measuredTexts(), 1000);
    // The lines end in i % 4, so the 1000 parts after the TAB come down to four different Cyrillic
    // ones; the Latin names need no shaping.
    EXPECT_EQ(delegate.shapedTexts(), 4);
    ASSERT_GE(reports.size(), 3u);
    // Checks that the finished share does not go back, by cross-multiplying instead of dividing: 1
    // of 4 followed by 2 of 4 gives 1 * 4 <= 2 * 4. This also holds up if the total changes
    // between reports.
    for (std::size_t i = 1; i < reports.size(); ++i)
        EXPECT_LE(reports[i - 1].first * reports[i].second, reports[i].first * reports[i - 1].second) << i;
    EXPECT_EQ(reports.back().first, reports.back().second);

    // A second delegate that measured nothing ahead; its sizes are the ones the prepared delegate
    // has to match.
    const TCheckListDelegate measuredLater(&list);
    for (const QString& text : texts) {
        auto* item = new QListWidgetItem(text, &list);
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
    }
    for (int i = 0; i < list.count(); ++i)
        EXPECT_EQ(rowSize(list, delegate, i), rowSize(list, measuredLater, i)) << i;
    // Still the count from before the layout: asking for 1000 row sizes measured no further text.
    EXPECT_EQ(delegate.measuredTexts(), 1000);
}

TEST(PaintHelpers, CheckListRowSizeHoldsWhatThePaintDraws)
{
    const QString longName = QStringLiteral("Schließzylinder ").repeated(20);
    const struct {
        const char* name;
        QString text;
        bool checkable;
        int points;
    } cases[] = {
        {"short", QStringLiteral("Tür 1"), false, 10},           {"long", longName, false, 10},
        {"check box", QStringLiteral("Tür 1"), true, 10},        {"long with check box", longName, true, 10},
        {"other font", QStringLiteral("Gebäude Süd"), true, 18}, {"tab", QStringLiteral("links\trechts"), false, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QListWidget list;
        list.setFont(QFont(QStringLiteral("DejaVu Sans"), c.points));
        auto* item = new QListWidgetItem(c.text, &list);
        if (c.checkable)
            item->setCheckState(Qt::Checked);
        else
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        const TCheckListDelegate delegate(&list);
        const QStyledItemDelegate styled;
        const QSize hint = rowSize(list, delegate, 0);
        const QSize byStyle = rowSize(list, styled, 0);
        EXPECT_EQ(hint.height(), byStyle.height()); // rows keep the height they had
        EXPECT_NEAR(hint.width(), byStyle.width(), 2);

        // Drawn in a row of the hinted width, the text is whole: a wider row shows nothing more.
        const int wide = hint.width() + 200;
        // Both images have the same size; only the row rectangle drawn into them differs, by 200
        // pixels, so their ink can be compared directly.
        QImage narrow(wide, hint.height(), QImage::Format_RGB32);
        QImage full(wide, hint.height(), QImage::Format_RGB32);
        narrow.fill(Qt::white);
        full.fill(Qt::white);
        {
            QPainter painter(&narrow);
            DrawCheckListItem(&list, 0, &painter, QRect(0, 0, hint.width(), hint.height()), false);
        }
        {
            QPainter painter(&full);
            DrawCheckListItem(&list, 0, &painter, QRect(0, 0, wide, hint.height()), false);
        }
        // Counts the columns with at least one dark pixel; the break moves on to the next column,
        // so each counts once. Columns are compared rather than pixels because the part after a
        // TAB moves right in the wider row.
        auto inkColumns = [](const QImage& image) {
            int count = 0;
            for (int x = 0; x < image.width(); ++x)
                for (int y = 0; y < image.height(); ++y)
                    if (qGray(image.pixel(x, y)) < 128) {
                        ++count;
                        break;
                    }
            return count;
        };
        // Without ink in either image the comparison below would hold as 0 == 0, so something must
        // have been drawn.
        EXPECT_GT(inkColumns(full), 0);
        EXPECT_EQ(inkColumns(narrow), inkColumns(full));
    }
}

TEST(PaintHelpers, FormAndControlIntoPicture)
{
    QWidget form;
    form.resize(120, 80);
    // Without auto-fill, a plain widget does not paint its Window colour, and the pixel checks
    // would have nothing to find.
    form.setAutoFillBackground(true);
    QPalette p = form.palette();
    p.setColor(QPalette::Window, Qt::red);
    form.setPalette(p);
    auto* child = new QWidget(&form);
    child->setGeometry(10, 20, 30, 30);
    child->setAutoFillBackground(true);
    QPalette cp = child->palette();
    cp.setColor(QPalette::Window, Qt::blue);
    child->setPalette(cp);

    QImage picture;
    // The picture starts out null, so the helper has to give it the form's size itself.
    ASSERT_TRUE(PaintFormInto(&form, picture));
    EXPECT_EQ(picture.size(), QSize(120, 80));
    EXPECT_EQ(QColor(picture.pixel(5, 5)), QColor(Qt::red));
    // The child covers x 10 to 39 and y 20 to 49, so (15, 25) lies inside it and (5, 5) on the
    // bare form.
    EXPECT_EQ(QColor(picture.pixel(15, 25)), QColor(Qt::blue));

    // White shows what the next call touches: the child appears at its place within the form, and
    // the rest of the picture stays as it was.
    picture.fill(Qt::white);
    ASSERT_TRUE(PaintControlInto(&form, child, picture));
    EXPECT_EQ(QColor(picture.pixel(15, 25)), QColor(Qt::blue));
    EXPECT_EQ(QColor(picture.pixel(5, 5)), QColor(Qt::white));
    EXPECT_FALSE(PaintFormInto(nullptr, picture));
    EXPECT_FALSE(PaintControlInto(&form, nullptr, picture));
}

TEST(PaintHelpers, RowHeightFromTheFont)
{
    // MeasureRowHeight also writes the shared row metrics, so the old values are kept and put back
    // after the checks.
    const TRowMetrics saved = gRowMetrics;
    const QFontMetrics metrics(QFont(QStringLiteral("DejaVu Sans"), 10));
    const int height = MeasureRowHeight(metrics);
    EXPECT_EQ(height, gRowMetrics.textHeight + 3);
    EXPECT_GT(gRowMetrics.textHeight, 6);
    gRowMetrics = saved;
}

TEST(ParentLookup, FormsAndFrames)
{
    // The chain is form, frame, inner, edit. Just one widget is marked as a frame, so a search has
    // to pass the unmarked inner widget.
    QWidget form;
    auto* frame = new QWidget(&form);
    markAsFrame(frame);
    auto* inner = new QWidget(frame);
    auto* edit = new QLineEdit(inner);

    EXPECT_EQ(ParentForm(edit), &form);
    EXPECT_EQ(ParentFrame(edit, false), frame);
    // The flag says whether the widget asked about may itself be the answer. With true the frame
    // finds itself; with false the search starts above it, where no other frame exists, and gives
    // null.
    EXPECT_EQ(ParentFrame(frame, true), frame);
    EXPECT_EQ(ParentFrame(frame, false), nullptr);
    // ParentFrameOf falls back to the form where ParentFrame gives null, and a form without a
    // parent gets itself.
    EXPECT_EQ(ParentFrameOf(frame, false), &form);
    EXPECT_EQ(ParentFrameOf(edit, false), frame);
    EXPECT_EQ(ParentFrameOf(&form, false), &form);
    EXPECT_EQ(ParentForm(nullptr), nullptr);
}
