// The print/export dialog as a window: start states, options and the field list, the close checks with scripted
// dialogs, and the template combo.
#include "output/ui/PrintSelectUnit.h"

#include "foundation/LngUnit.h"
#include "foundation/PgmSet.h"
#include "foundation/ui/QtMessagePump.h"
#include "foundation/ui/WaitPanelUnit.h"
#include "output/HtmlConverter.h"
#include "output/PrintSettingsUnit.h"
#include "tables/TableUnit.h"
#include "output/TemplateStoreUnit.h"
#include "shell/MainSettings.h"
#include "shell/ShellWait.h"
#include "shell/UnitCV100Win.h"
#include "shell/ui/ContentFormUnit.h"
#include "shell/ui/WindowFrameUnit.h"
#include "store/CoreModelTestSupport.h"
#include "store/ItemKinds.h"
#include "store/MiniDBUnit.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <gtest/gtest.h>

namespace
{

class PrintSelectTest : public CoreModelTest
{
protected:
    void SetUp() override
    {
        CoreModelTest::SetUp();
        installQtMessagePump();
        gPgmSet.programFolder = program.path().string() + "/";
        const std::string path = program.path().string() + "/System/Languages/de/Templates/List.html";
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << "<html><body>list</body></html>";
        setHtmlConverterSettings(&noConverter);
        savedSigPad = SigPadEnabled;
        form = new TContentForm;
        form->resize(900, 700);
        form->show();
        order = new TPrintOrder;
        order->RecordKind = 5;
        order->TransferMode = tmList;
    }
    void TearDown() override
    {
        delete form.data();
        delete order;
        SigPadEnabled = savedSigPad;
        setPrintSelectExportChooser(nullptr);
        setHtmlConverterSettings(nullptr);
        gPgmSet.programFolder = savedProgram;
        CoreModelTest::TearDown();
    }

    TPrintSelectFrame* open(bool signPad = true)
    {
        TPrintSelectFrame* f = ExecutePrintSelect(form, order, signPad);
        EXPECT_NE(f, nullptr);
        return f;
    }
    // Prepares and runs the dialog; the action runs once it is up.
    int run(TPrintSelectFrame* f, std::function<void()> action)
    {
        QPointer<TWindowFrame> host(f->hostFrame());
        f->FillTemplateCombo(0);
        f->PrepareShow(); // lets messages run: the action is queued only now
        QTimer::singleShot(0, std::move(action));
        const int result = host->ShowModal();
        if (host)
            delete host.data();
        return result;
    }
    // Near the left edge: a radio button takes clicks only on its indicator and text.
    static void click(QAbstractButton* button)
    {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }

    testsupport::TempDir program;
    std::string savedProgram = gPgmSet.programFolder;
    THtmlConverterSettings noConverter;
    bool savedSigPad = true;
    QPointer<TContentForm> form;
    TPrintOrder* order = nullptr;
};

TEST_F(PrintSelectTest, SignaturePadStartStates)
{
    TPrintSelectFrame* f = open(false);
    EXPECT_FALSE(f->SignPadCheck->isChecked()) << "the caller passed no signature pad";
    delete f->hostFrame();

    SigPadEnabled = false;
    f = open(true);
    EXPECT_FALSE(f->SignPadCheck->isChecked()) << "setting SigPad 0";
    delete f->hostFrame();

    SigPadEnabled = true;
    f = open(true);
    EXPECT_TRUE(f->SignPadCheck->isChecked());
    f->PrepareShow();
    EXPECT_FALSE(f->SignPadCheck->isChecked()) << "no signing program is installed here";
    delete f->hostFrame();
}

TEST_F(PrintSelectTest, AnOptionWithoutFieldsHidesTheFieldListAndUncheckedLinesHideTheirColumns)
{
    TTableCols cols;
    cols.GetCol(0)->Caption = "Name";
    cols.GetCol(1)->Caption = "Abteilung";
    TPrintSelectFrame* f = open();
    f->ClearWhatChoices();
    QRadioButton* withFields = f->AddWhatChoice("die Liste", 1, true, true, false);
    QRadioButton* plain = f->AddWhatChoice("Quittung", 20, true, false, true);
    f->SetFieldColumns(&cols);
    ASSERT_EQ(f->FieldsCheckListBox->count(), 2);
    const int result = run(f, [&] {
        EXPECT_TRUE(f->FieldsBox->isHidden());
        click(withFields);
        EXPECT_FALSE(f->FieldsBox->isHidden());
        f->FieldsCheckListBox->item(1)->setCheckState(Qt::Unchecked);
        click(plain);
        EXPECT_TRUE(f->FieldsBox->isHidden());
        EXPECT_GT(f->FileTypeBox->y(), f->WhatBox->geometry().bottom());
        click(f->hostFrame()->okBtn());
    });
    EXPECT_EQ(result, kModalOk);
    EXPECT_EQ(order->WhatIndex, 20);
    EXPECT_EQ(order->OutputKind, kOutputPdf);
    EXPECT_FALSE(cols.col(0)->Hidden);
    EXPECT_TRUE(cols.col(1)->Hidden) << "the field list was given, even though it is hidden now";
}

// A receipt's option names its key and holder: its caption is shown whole, inside the option box.
TEST_F(PrintSelectTest, AnOptionsLongCaptionIsShownWhole)
{
    TPrintSelectFrame* f = open();
    f->ClearWhatChoices();
    QRadioButton* shortOne = f->AddWhatChoice("alle", 1, true, false, true);
    QRadioButton* longOne =
        f->AddWhatChoice("Einzelquittung f\xC3\xBCr Schl\xC3\xBCssel 203 (Anlage1) an Jones, Ashley (Marketing/1068)",
                         20, true, false, false);
    for (const QRadioButton* choice : {shortOne, longOne}) {
        EXPECT_GE(choice->width(), choice->sizeHint().width()) << choice->text().toStdString();
        EXPECT_LE(choice->geometry().right(), f->WhatBox->width()) << choice->text().toStdString();
    }
    (void)run(f, [&] { click(f->hostFrame()->cancelBtn()); });
}

TEST_F(PrintSelectTest, WithoutColumnsThereIsNoFieldList)
{
    TPrintSelectFrame* f = open();
    f->AddWhatChoice("alle", 1, true, true, true);
    f->SetFieldColumns(nullptr);
    EXPECT_TRUE(f->FieldsCheckListBox->isHidden());
    EXPECT_EQ(f->FieldsCheckListBox->count(), 0);
    delete f->hostFrame();
}

TEST_F(PrintSelectTest, SpreadsheetStaysOpenWhenTheSaveDialogIsCancelledAndClearsSigning)
{
    std::vector<std::string> answers = {"", program.path().string() + "/Liste.xlsx"};
    int asked = 0;
    setPrintSelectExportChooser([&](const std::string&) { return answers[static_cast<std::size_t>(asked++)]; });
    TPrintSelectFrame* f = open();
    f->AddWhatChoice("alle", 1, true, false, true);
    const int result = run(f, [&] {
        f->SignPadCheck->setChecked(true);
        click(f->ExcelRadio);
        EXPECT_FALSE(f->TemplateCombo->isEnabled());
        click(f->hostFrame()->okBtn());
        EXPECT_FALSE(f->hostFrame()->isHidden()) << "cancelled save dialog";
        click(f->hostFrame()->okBtn());
    });
    EXPECT_EQ(result, kModalOk);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(order->OutputKind, kOutputSpreadsheet);
    EXPECT_EQ(order->ExportFile, program.path().string() + "/Liste.xlsx");
    EXPECT_FALSE(order->SignPad);
    EXPECT_FALSE(order->SignAutostart);
}

// The list's standard template ships a Word file: "(standard template)" offers "Word-Dokument" (it was greyed out
// until a template of one's own was saved), and OK fills that file.
TEST_F(PrintSelectTest, WordIsOfferedWithTheStandardTemplateWhereItsWordFileShips)
{
    const std::string docx = program.path().string() + "/System/Languages/de/Templates/List.docx";
    std::ofstream(docx) << "docx";
    TPrintSelectFrame* f = open();
    f->AddWhatChoice("alle", 1, true, false, true);
    const int result = run(f, [&] {
        f->TemplateComboSelect();
        EXPECT_TRUE(f->WordRadio->isEnabled());
        click(f->WordRadio);
        click(f->hostFrame()->okBtn());
    });
    EXPECT_EQ(result, kModalOk);
    EXPECT_TRUE(ui.errorBoxes().empty());
    EXPECT_EQ(order->OutputKind, kOutputWord);
    EXPECT_TRUE(order->Template.IsWord);
    EXPECT_EQ(order->Template.WordFile, docx);
}

// "Word-Dokument" was offered with every template and then refused at OK with text 282: it is offered only while the
// chosen template is a Word template.
TEST_F(PrintSelectTest, WordIsOfferedOnlyWithAWordTemplate)
{
    const std::string docx = program.path().string() + "/Liste.docx";
    std::ofstream(docx) << "docx";
    const std::int32_t own = db.newRecord(kKindPrintTemplate);
    db.setField(own, "n", "Liste in Word");
    db.setField(own, "dskind", "5");
    db.setField(own, "transtype", "10");
    db.setField(own, "useWord", "1");
    db.setField(own, "WordFN", docx);
    TPrintSelectFrame* f = open();
    f->AddWhatChoice("alle", 1, true, false, true);
    const int result = run(f, [&] {
        const int word = f->TemplateCombo->findText(QStringLiteral("Liste in Word"));
        f->TemplateCombo->setCurrentIndex(word == 0 ? 1 : 0);
        f->TemplateComboSelect();
        EXPECT_FALSE(f->WordRadio->isEnabled()) << "an HTML template makes no Word document";
        click(f->WordRadio);
        EXPECT_FALSE(f->WordRadio->isChecked());
        f->TemplateCombo->setCurrentIndex(word);
        f->TemplateComboSelect();
        EXPECT_TRUE(f->WordRadio->isEnabled());
        click(f->WordRadio);
        f->TemplateCombo->setCurrentIndex(word == 0 ? 1 : 0);
        f->TemplateComboSelect();
        EXPECT_TRUE(f->PdfRadio->isChecked()) << "leaving the Word template leaves Word";
        click(f->hostFrame()->okBtn());
    });
    EXPECT_EQ(result, kModalOk);
    EXPECT_TRUE(ui.errorBoxes().empty());
    EXPECT_EQ(order->OutputKind, kOutputPdf);
}

TEST_F(PrintSelectTest, TheTemplateComboListsOwnTemplatesAndResolvesOnSelection)
{
    const std::int32_t a = db.newRecord(kKindPrintTemplate);
    db.setField(a, "n", "Personen kurz");
    db.setField(a, "dskind", "5");
    db.setField(a, "transtype", "10");
    db.setField(a, "html", "<html><body>kurz</body></html>");
    const std::int32_t b = db.newRecord(kKindPrintTemplate);
    db.setField(b, "n", "Personen lang");
    db.setField(b, "dskind", "5");
    db.setField(b, "transtype", "10");
    db.setField(b, "html", "<html><body>lang</body></html>");
    TPrintSelectFrame* f = open();
    f->AddWhatChoice("alle", 1, true, false, true);
    f->FillTemplateCombo(b);
    ASSERT_EQ(f->TemplateCombo->count(), 2);
    EXPECT_EQ(f->TemplateCombo->currentText().toStdString(), "Personen lang");
    f->TemplateComboSelect();
    EXPECT_EQ(order->Template.id, b);
    EXPECT_EQ(order->Template.HtmlText, "<html><body>lang</body></html>");
    f->TemplateCombo->setCurrentIndex(0);
    f->TemplateComboSelect();
    EXPECT_EQ(order->Template.id, a);
    EXPECT_EQ(order->Template.SolutionCode, kSolutionOwnHtml);
    EXPECT_TRUE(f->hostFrame()->isEnabled());
    delete f->hostFrame();

    order->RecordKind = 3; // no own template: the one line of text 214, the standard template
    f = open();
    f->FillTemplateCombo(0);
    ASSERT_EQ(f->TemplateCombo->count(), 1);
    EXPECT_EQ(f->TemplateCombo->itemText(0).toStdString(), lngNumberedText(kNoOwnTemplateText));
    f->TemplateComboSelect();
    EXPECT_EQ(order->Template.id, 0);
    EXPECT_EQ(order->Template.SolutionCode, kSolutionStandardHtml);
    delete f->hostFrame();
}

// The key list's dialog (three options and the field list) on forms as large as the main window's page area at
// 1280x800 and smaller: the window stays inside, OK and Cancel stay whole in view, and every box can be scrolled to.
TEST_F(PrintSelectTest, TheDialogFitsTheFormWithOkAndCancelInView)
{
    TTableCols cols;
    for (int i = 0; i < 8; ++i)
        cols.GetCol(i)->Caption = "Feld " + std::to_string(i);
    for (const QSize size : {QSize(1280, 800), QSize(1280, 660), QSize(1024, 480)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        form->resize(size);
        TPrintSelectFrame* f = open();
        f->ClearWhatChoices();
        f->AddWhatChoice("nur der angezeigte Schlüssel", 10, true, false, false);
        QRadioButton* listed = f->AddWhatChoice("die in der Liste angezeigten Schlüssel", 11, true, true, true);
        f->AddWhatChoice("am Bund enthaltene Schlüssel", 14, false, false, false);
        f->SetFieldColumns(&cols);
        f->WhatChoiceClick(listed);
        TWindowFrame* host = f->hostFrame();
        f->FillTemplateCombo(0);
        f->PrepareShow();
        const QRect client = form->clientArea()->rect();
        EXPECT_TRUE(client.contains(host->geometry()))
            << "window " << host->geometry().y() << "+" << host->geometry().height();
        for (QPushButton* button : {host->okBtn(), host->cancelBtn()}) {
            const QRect shown(button->mapTo(form->clientArea(), QPoint(0, 0)), button->size());
            EXPECT_TRUE(client.contains(shown)) << button->text().toStdString();
            EXPECT_FALSE(button->visibleRegion().isEmpty()) << button->text().toStdString();
        }
        QScrollArea* area = f->scrollArea();
        area->ensureWidgetVisible(f->LandscapeCheck);
        EXPECT_FALSE(f->LandscapeCheck->visibleRegion().isEmpty()) << "the last box scrolls into view";
        delete host;
    }
}

// Word output is made from a Word template: the template can be chosen (and edited) with Word as with PDF, and an
// own Word template lets the dialog close with a Word document ordered.
TEST_F(PrintSelectTest, WordOffersTheTemplateChoiceAndClosesWithAWordTemplate)
{
    const std::string docx = program.path().string() + "/Liste.docx";
    std::ofstream(docx) << "docx";
    const std::int32_t own = db.newRecord(kKindPrintTemplate);
    db.setField(own, "n", "Liste in Word");
    db.setField(own, "dskind", "5");
    db.setField(own, "transtype", "10");
    db.setField(own, "useWord", "1");
    db.setField(own, "WordFN", docx);
    TPrintSelectFrame* f = open();
    f->AddWhatChoice("alle", 1, true, false, true);
    const int result = run(f, [&] {
        f->TemplateCombo->setCurrentIndex(f->TemplateCombo->findText(QStringLiteral("Liste in Word")));
        f->TemplateComboSelect();
        click(f->WordRadio);
        EXPECT_TRUE(f->TemplateCombo->isEnabled());
        EXPECT_TRUE(f->TemplateEdBtn->isEnabled());
        EXPECT_FALSE(f->LandscapeCheck->isEnabled()) << "landscape is a PDF page setting";
        click(f->hostFrame()->okBtn());
    });
    EXPECT_EQ(result, kModalOk);
    EXPECT_TRUE(ui.errorBoxes().empty());
    EXPECT_EQ(order->OutputKind, kOutputWord);
    EXPECT_TRUE(order->Template.IsWord);
    EXPECT_EQ(order->Template.WordFile, docx);
}

// Work that shows the wait panel and then asks here (a handover before its receipt) must not cover the choices.
TEST_F(PrintSelectTest, NoWaitPanelCoversTheDialogWhileItWaits)
{
    TShellContext& shell = shellContext();
    const auto savedPanel = shell.mainWaitPanel;
    shell.mainWaitPanel = [this](const std::string& text) { return ownWaitPanel(showWaitPanel(form, text)); };
    const auto visiblePanels = [this] {
        int n = 0;
        for (const TWaitPanel* panel : form->findChildren<TWaitPanel*>())
            n += panel->isVisible() ? 1 : 0;
        return n;
    };
    (void)ShowPleaseWait();
    ASSERT_EQ(visiblePanels(), 1);
    TPrintSelectFrame* f = open();
    f->AddWhatChoice("Quittung", 20, true, false, true);
    int duringDialog = -1;
    (void)run(f, [&] {
        duringDialog = visiblePanels();
        click(f->hostFrame()->cancelBtn());
    });
    EXPECT_EQ(duringDialog, 0);
    HidePleaseWait();
    shell.mainWaitPanel = savedPanel;
}

// The keyboard finishes the dialog as the mouse does. The key goes where the keyboard sends it: to the control that
// has the focus, in a form that is the active window and has a field outside its page area (as the main window).
class PrintSelectKeysTest : public PrintSelectTest
{
protected:
    void SetUp() override
    {
        PrintSelectTest::SetUp();
        form->statusBar()->addWidget(new QLineEdit);
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    }
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target ? target : QApplication::activeWindow(), key, modifiers);
    }
    // Ends a dialog the keys left open, so that the test goes on.
    static void endIfOpen(TPrintSelectFrame* f)
    {
        if (!f->hostFrame()->isHidden())
            f->hostFrame()->CloseWithResult(kModalClose);
    }
};

TEST_F(PrintSelectKeysTest, ReturnPrintsWithTheChosenOptions)
{
    TPrintSelectFrame* f = open();
    f->ClearWhatChoices();
    f->AddWhatChoice("nur der angezeigte Schl\xC3\xBCssel", 10, true, false, false);
    f->AddWhatChoice("die in der Liste angezeigten Schl\xC3\xBCssel", 11, true, false, true);
    const int result = run(f, [&] {
        press(Qt::Key_Return);
        endIfOpen(f);
    });
    EXPECT_EQ(result, kModalOk);
    EXPECT_EQ(order->WhatIndex, 11);
    EXPECT_EQ(order->OutputKind, kOutputPdf);
}

// From the first control, Tab goes through the options first and reaches OK and Cancel, and never a control behind
// the dialog: for a list with its field list, for a receipt, and for a spreadsheet (no template to choose). The form
// is low, so that the boxes scroll to the control that has the focus.
TEST_F(PrintSelectKeysTest, TabReachesOkAndCancelAndStaysInTheDialog)
{
    TTableCols cols;
    cols.GetCol(0)->Caption = "Name";
    cols.GetCol(1)->Caption = "Abteilung";
    const std::pair<const char*, std::function<void(TPrintSelectFrame*)>> dialogs[] = {
        {"list",
         [&](TPrintSelectFrame* f) {
             f->AddWhatChoice("nur die angezeigte Person", 10, true, false, false);
             f->AddWhatChoice("die in der Liste angezeigten Personen", 11, true, true, true);
             f->AddWhatChoice("am Bund", 14, false, false, false);
             f->SetFieldColumns(&cols);
             f->WhatChoiceClick(f->WhatBox->findChildren<QRadioButton*>()[1]);
         }},
        {"receipt",
         [](TPrintSelectFrame* f) {
             f->AddWhatChoice("Einzelquittung an Jones, Ashley", 20, true, false, true);
             f->ExcelRadio->setEnabled(false);
         }},
        {"spreadsheet",
         [](TPrintSelectFrame* f) {
             f->AddWhatChoice("alle", 1, true, false, true);
             f->ExcelRadio->setChecked(true);
         }},
    };
    form->resize(1024, 480);
    for (const auto& [name, fill] : dialogs) {
        SCOPED_TRACE(name);
        TPrintSelectFrame* f = open();
        f->ClearWhatChoices();
        fill(f);
        TWindowFrame* host = f->hostFrame();
        const int result = run(f, [&] {
            EXPECT_TRUE(f->WhatBox->isAncestorOf(QApplication::focusWidget())) << "the options come first";
            std::set<QWidget*> reached;
            for (int i = 0; i < 40; ++i) {
                press(Qt::Key_Tab);
                QWidget* focus = QApplication::focusWidget();
                EXPECT_TRUE(focus && host->isAncestorOf(focus))
                    << "Tab left the dialog for " << (focus ? focus->metaObject()->className() : "nothing");
                EXPECT_FALSE(focus && focus->visibleRegion().isEmpty()) << "the body scrolls to the focus";
                reached.insert(focus);
            }
            EXPECT_EQ(reached.count(host->okBtn()), 1u);
            EXPECT_EQ(reached.count(host->cancelBtn()), 1u);
            press(Qt::Key_Escape);
            endIfOpen(f);
        });
        EXPECT_EQ(result, kModalCancel);
    }
}

// A holder named with one unbroken word of 300 characters: the receipt's option shows the name shortened, the
// dialog stays within the screen and the form, and the option still carries the whole name.
TEST_F(PrintSelectKeysTest, AnEndlessHolderNameKeepsTheDialogOnTheScreen)
{
    const std::string caption = "Einzelquittung f\xC3\xBCr Schl\xC3\xBCssel 203 an " + std::string(300, 'W');
    const QRect screen = form->screen()->availableGeometry();
    for (const QSize size : {QSize(screen.width() + 400, screen.height()), QSize(640, 480)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        form->resize(size);
        TPrintSelectFrame* f = open();
        f->ClearWhatChoices();
        QRadioButton* receipt = f->AddWhatChoice(caption, 20, true, false, true);
        f->FillTemplateCombo(0);
        f->PrepareShow();
        TWindowFrame* host = f->hostFrame();
        EXPECT_LE(host->width(), screen.width());
        EXPECT_TRUE(form->clientArea()->rect().contains(host->geometry())) << host->width();
        EXPECT_LE(receipt->geometry().right(), f->WhatBox->width());
        EXPECT_EQ(receipt->toolTip().toStdString(), caption);
        ASSERT_EQ(f->Choices().What.size(), 1u);
        EXPECT_EQ(f->Choices().What[0].caption, caption);
        delete host;
    }
}

} // namespace

// The file type is chosen with the arrows, as every group of options: Tab enters the group at its first kind, not
// the one chosen, and from there Down moved only the focus, to Word, while PDF stayed chosen. The arrows move the
// choice, and Tab goes on past the group.
TEST_F(PrintSelectKeysTest, TheArrowsChooseTheFileType)
{
    // The standard template's Word file ships: Word is offered.
    std::ofstream(program.path().string() + "/System/Languages/de/Templates/List.docx") << "docx";
    TPrintSelectFrame* f = open();
    f->ClearWhatChoices();
    f->AddWhatChoice("alle", 1, true, false, true);
    const int result = run(f, [&] {
        f->TemplateComboSelect();
        ASSERT_TRUE(f->WordRadio->isEnabled());
        ASSERT_TRUE(f->WhatBox->isAncestorOf(QApplication::focusWidget()));
        press(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), f->ExcelRadio);
        ASSERT_TRUE(f->PdfRadio->isChecked());
        press(Qt::Key_Down);
        EXPECT_EQ(QApplication::focusWidget(), f->WordRadio);
        EXPECT_TRUE(f->WordRadio->isChecked());
        press(Qt::Key_Up);
        EXPECT_TRUE(f->ExcelRadio->isChecked());
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        EXPECT_TRUE(f->PdfRadio->isChecked());
        EXPECT_EQ(QApplication::focusWidget(), f->PdfRadio);
        press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), f->SignPadCheck);
        press(Qt::Key_Escape);
        endIfOpen(f);
    });
    EXPECT_EQ(result, kModalCancel);
}
