// The output's services as the pages and the handover page use them: the protocol dialog and its options, and a
// page's record list printed through the print service to a PDF.
#include "output/ui/OutputPrintService.h"
#include "support/TestPaths.h"

#include "foundation/DateUnit.h"
#include "foundation/FileNames.h"
#include "foundation/LngUnit.h"
#include "foundation/PgmSet.h"
#include "foundation/ui/QtMessagePump.h"
#include "shell/DoneTransfers.h"
#include "handover/TransferFixture.h"
#include "output/AfterPDFUnit.h"
#include "output/HandoverProtocols.h"
#include "output/HtmlConverter.h"
#include "output/PrintSettingsUnit.h"
#include "output/ui/PrintSelectHandoverProtocolUnit.h"
#include "output/ui/GridListPrint.h"
#include "output/ui/PrintSelectUnit.h"
#include "tables/TableUnit.h"
#include "shell/ui/TablePrinting.h"
#include "shell/Services.h"
#include "tables/ui/StringGrid.h"
#include "support/PersonsListingFake.h"
#include "shell/DesktopServices.h"
#include "shell/ui/ContentFormUnit.h"
#include "shell/ui/WindowFrameUnit.h"
#include "store/CoreGlobals.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QGroupBox>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace
{

using namespace handovertest;

// The text of a PDF as pdftotext reads it back; empty when it cannot be read.
std::string pdfText(const std::string& file)
{
    // Stays empty when the pipe cannot be opened or pdftotext prints nothing, so a caller that
    // checks for missing words must also check for words that are there.
    std::string text;
    // The path is quoted for the shell so that spaces survive, "-" sends the text to standard
    // output, and error messages are dropped so they do not clutter the test log.
    if (FILE* pipe = ::popen(("pdftotext '" + file + "' - 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        // A count of 0 ends the loop at the end of the output; appending exactly n bytes means the
        // buffer needs no terminating zero.
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            text.append(buffer, n);
        ::pclose(pipe);
    }
    return text;
}

// Must be called before the call that opens the dialog, because that call blocks in the modal
// loop; the timer then fires inside this loop and drives the dialog from there. The action runs
// once per call, so each expected dialog needs its own. It may capture locals by reference as long
// as they outlive the blocking call.
void whenPrintDialogRuns(TContentForm* form, std::function<void(TWindowFrame*)> action)
{
    auto* timer = new QTimer(form);
    QObject::connect(timer, &QTimer::timeout, form, [form, timer, action] {
        TWindowFrame* top = form->TopModalFrame();
        // The top frame can be there before its loop is running, so ticks are skipped until both
        // hold and the next one tries again 5 ms later.
        if (!top || !top->modalLoopRunning())
            return;
        // Stopped before the action runs, so that events handled during the action cannot trigger
        // it a second time.
        timer->stop();
        // The timer is the sender of the signal being handled, so it is deleted later from the
        // event loop; deleting it here would destroy the running lambda and its copy of the
        // action.
        timer->deleteLater();
        action(top);
    });
    timer->start(5);
}

// Swaps process-wide settings and services for recorders and puts them back afterwards, so that no
// real viewer opens and a test can read from shownFiles and opened what was made and opened.
class PrintServicesTest : public TransferFixture
{
protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        installQtMessagePump();
        gPgmSet.programFolder = std::string(CLAVORA_SOURCE_DIR) + "/data/";
        gPgmSet.dataPath = folder();
        setHtmlConverterSettings(&noConverter);
        // Copied before the two functions below are replaced, as TearDown writes this copy back.
        savedDesktop = desktopServices();
        // Records the file and reports success without starting a viewer.
        desktopServices().openAddress = [this](const std::string& file) {
            opened.push_back(file);
            return true;
        };
        // Waits during printing return at once, so they cost the tests no time.
        desktopServices().sleep = [](int) {};
        form = new TContentForm;
        form->resize(900, 700);
        form->show();
        // The dialogs have to belong to this form, since whenPrintDialogRuns looks for them
        // through its TopModalFrame.
        setPrintOwnerForm(form);
        // Stands in for the window shown after a PDF is made: it notes the result file and returns
        // at once, so nothing waits for a user.
        setAfterPdfWindow([this](TPrintOrder*& order) { shownFiles.push_back(order->ResultFile); });
    }
    void TearDown() override
    {
        // The hooks go first: one captures this fixture and the other points to the form deleted
        // next.
        setAfterPdfWindow(nullptr);
        setPrintOwnerForm(nullptr);
        // Also deletes a timer still waiting for a dialog that never came, as the timers are
        // children of the form. If the form is already gone, the QPointer gives null and the
        // delete does nothing.
        delete form.data();
        desktopServices() = savedDesktop;
        setHtmlConverterSettings(nullptr);
        gPgmSet.programFolder = savedProgram;
        gPgmSet.dataPath = savedData;
        TransferFixture::TearDown();
    }

    // The options of the protocol dialog as the handover page opens it; the dialog is cancelled.
    void protocolOptions(std::unique_ptr<TDoneTransfersList> done, bool& fieldsHidden)
    {
        // Cleared because one test calls this several times and compares whole vectors.
        texts.clear();
        enabled.clear();
        checked.clear();
        whenPrintDialogRuns(form, [&](TWindowFrame* dialog) {
            auto* frame = qobject_cast<TPrintSelectFrame*>(dialog->content());
            ASSERT_NE(frame, nullptr);
            // isHidden tells whether the box itself was hidden, whatever the state of its parents.
            fieldsHidden = frame->FieldsBox->isHidden();
            // The three vectors run in parallel: index 0 is the single holder's option, index 1
            // the batch of all listed persons.
            for (QRadioButton* b : frame->WhatBox->findChildren<QRadioButton*>()) {
                texts.push_back(b->text().toStdString());
                enabled.push_back(b->isEnabled());
                checked.push_back(b->isChecked());
            }
            dialog->CloseWithResult(kModalCancel);
        });
        // Returns only once the lambda above has cancelled the dialog, so the vectors and
        // fieldsHidden are filled by then.
        PrintHandoverProtocols(P, std::move(done), false);
    }

    // Its address is handed out in SetUp, so it has to live until TearDown sets the pointer back
    // to null; a member of the fixture does.
    THtmlConverterSettings noConverter;
    TDesktopServices savedDesktop;
    std::vector<std::string> opened;
    std::vector<std::string> shownFiles;
    std::vector<std::string> texts;
    std::vector<bool> enabled;
    std::vector<bool> checked;
    QPointer<TContentForm> form;
    // These initialisers run when the fixture is constructed, before SetUp overwrites gPgmSet, and
    // so hold the earlier values.
    std::string savedProgram = gPgmSet.programFolder;
    std::string savedData = gPgmSet.dataPath;
};

TEST_F(PrintServicesTest, TheProtocolDialogOffersTheHolderAndTheBatchOnlyForIssueOverviewsOfListedHolders)
{
    bool fieldsHidden = false;
    // Two persons are listed, so in the first two parts of the test a greyed batch can only come
    // from the kind of transfer.
    TPersonsListingFake listing([this] { return std::vector<std::int32_t>{P, P2}; });
    TScopedService<IPersonsListing> listed(&listing);
    auto issue = std::make_unique<TDoneTransfersList>();
    issue->Kind = tmIssue;
    protocolOptions(std::move(issue), fieldsHidden);
    // Fatal on purpose, because the next lines index both entries.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], lngNumberedText1(224, "P"));
    EXPECT_EQ(texts[1], lngNumberedText(225));
    EXPECT_EQ(enabled, (std::vector<bool>{true, true}));
    EXPECT_EQ(checked, (std::vector<bool>{true, false}));
    EXPECT_TRUE(fieldsHidden);

    // A return makes the overview of the returned keys, offered by that name in either language; the greyed batch
    // is named as a return's too.
    struct ReturnTexts {
        TLngId language;
        std::vector<std::string> texts;
    };
    for (const ReturnTexts& c :
         {ReturnTexts{lngGerman,
                      {"Rücknahmeübersicht von P",
                       "Rücknahmeübersichten aller aufgelisteten Personen in einen Ordner drucken"}},
          ReturnTexts{lngEnglish,
                      {"Return overview of P", "Print the return overviews of all listed persons into a folder"}}}) {
        // The language is switched before the dialog is opened, as the option texts are read from
        // the dialog built under it.
        const LanguageScope scope(c.language, true);
        auto back = std::make_unique<TDoneTransfersList>();
        back->Kind = tmReturn;
        protocolOptions(std::move(back), fieldsHidden);
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(enabled, (std::vector<bool>{true, false})) << "a return overview has no batch";
    }

    // With no listing installed the batch is greyed even though no return is passed, which
    // separates this reason from the one in the loop.
    installService<IPersonsListing>(nullptr);
    protocolOptions(nullptr, fieldsHidden);
    EXPECT_EQ(enabled, (std::vector<bool>{true, false})) << "nobody listed";
    EXPECT_TRUE(shownFiles.empty());
}

TEST_F(PrintServicesTest, TheHandoverPagesProtocolOfAllHeldItemsIsMadeAndOffered)
{
    // Gives P items to hold, so that a protocol of everything held has content.
    issueTwoToP();
    whenPrintDialogRuns(form, [](TWindowFrame* dialog) { dialog->CloseWithResult(kModalOk); });
    TOutputReceiptPrinting printing;
    printing.PrintHandoverProtocols(P, nullptr, true);
    ASSERT_EQ(shownFiles.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(shownFiles[0]));
    // Compares whole lists: exactly one file was opened, and it is the one that was offered.
    EXPECT_EQ(opened, shownFiles) << "opened after the output";
}

TEST_F(PrintServicesTest, ARecordListPrintedThroughThePrintServiceBecomesAPdf)
{
    TOutputReceiptPrinting service;
    TPrintJob job;
    job.recordKind = 5;
    // The choices carry the tags 0 and 1, and only the second ends in true. The dialog is accepted
    // untouched, so the pick is expected to carry tag 1.
    job.choices = {{"die angezeigte Person", 0, true, false}, {"alle Personen der Liste", 1, true, true}};
    job.lastTemplate = "";
    TPrintPick seen;
    // Called with the pick made in the dialog; the copy in seen lets the test check it after
    // PrintList has returned.
    job.content = [&](const TPrintPick& pick) -> std::optional<TPrintContent> {
        seen = pick;
        TPrintContent content;
        content.title = "Personen";
        content.records = {P, P2};
        return content;
    };
    whenPrintDialogRuns(form, [](TWindowFrame* dialog) { dialog->CloseWithResult(kModalOk); });
    const TPrintResult result = service.PrintList(job);
    EXPECT_EQ(result.outcome, TPrintOutcome::Done);
    EXPECT_EQ(seen.choiceTag, 1);
    EXPECT_FALSE(seen.spreadsheet);
    ASSERT_EQ(shownFiles.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(shownFiles[0]));

    whenPrintDialogRuns(form, [](TWindowFrame* dialog) { dialog->CloseWithResult(kModalCancel); });
    EXPECT_EQ(service.PrintList(job).outcome, TPrintOutcome::Cancelled);
    // Content that yields no value after an accepted dialog counts as Failed, not as Cancelled.
    job.content = [](const TPrintPick&) { return std::optional<TPrintContent>(); };
    whenPrintDialogRuns(form, [](TWindowFrame* dialog) { dialog->CloseWithResult(kModalOk); });
    EXPECT_EQ(service.PrintList(job).outcome, TPrintOutcome::Failed);
    // Still the one file of the first run: neither the cancelled nor the failed job added another.
    EXPECT_EQ(shownFiles.size(), 1u);
}

// A page's own table (the keys page's holder list) offers its columns in the field list; the unticked one is left
// out of the document and the ticks come back with the pick.
TEST_F(PrintServicesTest, ATableJobPrintsOnlyTheTickedColumns)
{
    TOutputReceiptPrinting service;
    TPrintJob job;
    job.recordKind = 5;
    job.choices = {{"Liste aller Besitzer", 12, true, true}};
    job.tableFields = {{"Besitzer"}, {"Kopie"}, {"Frist"}};
    TPrintPick seen;
    job.content = [&](const TPrintPick& pick) -> std::optional<TPrintContent> {
        seen = pick;
        TPrintContent content;
        content.title = "Besitzer";
        // The first row holds the headings in the order of tableFields. All three columns are
        // returned whatever was ticked, so it is the printing that has to drop the third.
        content.tableRows = {{"Besitzer", "Kopie", "Frist"}, {"Meier", "K 17", "2026-01-31"}};
        return content;
    };
    std::vector<std::string> fields;
    whenPrintDialogRuns(form, [&](TWindowFrame* dialog) {
        auto* frame = qobject_cast<TPrintSelectFrame*>(dialog->content());
        ASSERT_NE(frame, nullptr);
        for (int i = 0; i < frame->FieldsCheckListBox->count(); ++i)
            fields.push_back(frame->FieldsCheckListBox->item(i)->text().toStdString());
        // Item 2 is "Frist"; it is unticked before the dialog closes so that the pick sees it,
        // giving true, true, false.
        frame->FieldsCheckListBox->item(2)->setCheckState(Qt::Unchecked);
        dialog->CloseWithResult(kModalOk);
    });
    EXPECT_EQ(service.PrintList(job).outcome, TPrintOutcome::Done);
    EXPECT_EQ(fields, (std::vector<std::string>{"Besitzer", "Kopie", "Frist"}));
    EXPECT_EQ(seen.fieldsTicked, (std::vector<bool>{true, true, false}));
    ASSERT_EQ(shownFiles.size(), 1u);
    const std::string text = pdfText(shownFiles[0]);
    // Finding these words proves that the PDF was read; with an empty text the two checks for
    // missing words below would pass for nothing.
    EXPECT_NE(text.find("Meier"), std::string::npos);
    EXPECT_NE(text.find("K 17"), std::string::npos);
    EXPECT_EQ(text.find("2026-01-31"), std::string::npos) << "the unticked column";
    EXPECT_EQ(text.find("Frist"), std::string::npos) << "its heading too";
}

} // namespace

// A list view's grid printed from its page: PDF only, landscape, no record choices and no template editing; the
// heading row's texts are the printable fields, and a field unticked in the dialog is left out of the document.
TEST_F(PrintServicesTest, AGridListPrintsAsAPdfWithoutTheUntickedColumn)
{
    TScopedService<ITablePrinting> printing(&tablePrintingService());
    TStringGrid grid(nullptr, 3, 3);
    const char* cells[3][3] = {
        {"Schlüssel", "Besitzer", "Frist"}, {"K 17", "Meier", "2026-01-31"}, {"K 18", "Schulz", "2026-02-28"}};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            grid.cells().setCell(col, row, cells[row][col]);
    bool pdfOnly = false;
    bool shownBoxes = false;
    std::vector<std::string> fields;
    whenPrintDialogRuns(form, [&](TWindowFrame* dialog) {
        auto* frame = qobject_cast<TPrintSelectFrame*>(dialog->content());
        ASSERT_NE(frame, nullptr);
        // Read while the dialog is up, because its widgets are only reached from inside this
        // action; the results are checked after the print call returns.
        pdfOnly = frame->PdfRadio->isChecked() && !frame->ExcelRadio->isEnabled() &&
                  frame->LandscapeCheck->isChecked() && !frame->TemplateEdBtn->isEnabled() &&
                  frame->WhatBox->findChildren<QRadioButton*>().isEmpty();
        // The fields are the dialog's only choice of what to print: they show, the empty group of record choices
        // does not.
        shownBoxes = frame->WhatBox->isHidden() && frame->FieldsBox->isVisible() &&
                     frame->FileTypeBox->y() > frame->FieldsBox->geometry().bottom();
        for (int i = 0; i < frame->FieldsCheckListBox->count(); ++i)
            fields.push_back(frame->FieldsCheckListBox->item(i)->text().toStdString());
        frame->FieldsCheckListBox->item(2)->setCheckState(Qt::Unchecked);
        dialog->CloseWithResult(kModalOk);
    });
    PrintOrExportGridList(&grid, form, "Fristen");
    EXPECT_TRUE(pdfOnly);
    EXPECT_TRUE(shownBoxes);
    EXPECT_EQ(fields, (std::vector<std::string>{"Schlüssel", "Besitzer", "Frist"}));
    ASSERT_EQ(shownFiles.size(), 1u);
    const std::string text = pdfText(shownFiles[0]);
    EXPECT_NE(text.find("Meier"), std::string::npos);
    // From the second data row, so both rows reached the document and only the column was lost.
    EXPECT_NE(text.find("K 18"), std::string::npos);
    EXPECT_EQ(text.find("2026-01-31"), std::string::npos) << "the unticked column";
}

// A list's document is named by the view it comes from and today's date, which "save as" proposes; a table printed
// without a view's name keeps its title.
TEST_F(PrintServicesTest, AListsDocumentIsNamedByItsViewAndTheDate)
{
    std::vector<std::string> proposed;
    // Replaces the fixture's recorder for this test, so shownFiles stays empty here and the
    // proposed names are collected instead.
    setAfterPdfWindow([&proposed](TPrintOrder*& order) { proposed.push_back(CopySuggestedName(order)); });
    TTable table;
    table.Title = "Liste";
    table.GetRow(0)->AddCell()->Text = "Schlüssel";
    table.row(0)->Kind = kRowHeading;
    table.GetRow(1)->AddCell()->Text = "K 17";
    for (const std::string view : {"Schlüssel und Besitzer", ""}) {
        // Set up anew in each round, since one call serves one dialog.
        whenPrintDialogRuns(form, [](TWindowFrame* dialog) { dialog->CloseWithResult(kModalOk); });
        EXPECT_TRUE(PrintOrExportTableList(&table, form, view));
    }
    std::string dated;
    // Built with the file name and date helpers rather than written out, so the expected name
    // follows the current day.
    textToFileName(dated, "Schlüssel und Besitzer " + isoDateToDisplayText(packedDateToIsoText(todayPacked())), 200);
    EXPECT_EQ(proposed, (std::vector<std::string>{dated + ".pdf", "Liste.pdf"}));
}

TEST_F(PrintServicesTest, ACancelledGridListPrintMakesNothing)
{
    TTable table;
    table.GetRow(0)->AddCell()->Text = "Schlüssel";
    table.row(0)->Kind = kRowHeading;
    table.GetRow(1)->AddCell()->Text = "K 17";
    whenPrintDialogRuns(form, [](TWindowFrame* dialog) { dialog->CloseWithResult(kModalCancel); });
    // A cancelled dialog is reported as false, where the accepted ones in the test above give
    // true.
    EXPECT_FALSE(PrintOrExportTableList(&table, form));
    EXPECT_TRUE(shownFiles.empty());
}
