// The window offered after a document was produced: keeping a temporary receipt files it by year and records it
// with the handovers; lists, filed documents, renaming, copying and deleting.
#include "output/AfterPDFUnit.h"
#include "output/PrintSettingsUnit.h"
#include "output/OutputDispatch.h"
#include "output/ui/AfterPDFFrameUnit.h"
#include "output/ui/OutputSetup.h"

#include "foundation/GuidText.h"
#include "foundation/LngUnit.h"
#include "foundation/ui/QtMessagePump.h"
#include "handover/DoneTransferOrders.h"
#include "shell/DoneTransfers.h"
#include "handover/TransferFixture.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ContentFormUnit.h"
#include "shell/ui/ModalHelpers.h"
#include "shell/ui/SaveDialogsKept.h"
#include "shell/ui/WindowFrameUnit.h"
#include "store/CoreGlobals.h"
#include "store/CoreModelTestSupport.h"
#include "store/DataFileUnit.h"
#include "support/LanguageTables.h"
#include "support/TestSupport.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>
#include <gtest/gtest.h>

namespace
{

using namespace handovertest;

// The braces belong to the text: the same string goes through strToGuid into the order and stands
// literally in the expected file names, so it has to stay in exactly the form the filing code
// writes between name and extension.
const std::string kGuid = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";

// Execute blocks in its own event loop, so the action has to be queued before it is called. A
// zero-delay timer fires only once a loop is processing events, which puts the action inside the
// running window. An action that never ends the window leaves Execute waiting.
void whileRunning(std::function<void()> action)
{
    QTimer::singleShot(0, std::move(action));
}

// Sends a real press and release through Qt's event handling instead of calling the handler, so a
// disabled button stays without effect, just as it would for a user.
void click(QPushButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// Each test builds its own TPrintOrder around a file under the temporary folder, lets the window
// work on it and then reads the outcome from the order, the disk and the result code. The document
// folder and the save chooser are global, so SetUp and TearDown bracket them for each test.
class AfterPdfTest : public TransferFixture
{
protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        installQtMessagePump();
        // Only the path is set here; the folder itself is not created. Tests that need a filed
        // document put one below "docs/" through file(), and the filing test leaves making
        // "docs/2025" to the code under test.
        documents = temp.path().string() + "/docs";
        DocPathSetting = documents;
        form = new TContentForm;
        form->resize(900, 700);
        form->show();
    }
    // The form goes first, taking any window still parented to it along while the fixture's data
    // exists. The chooser has to be reset because the tests install lambdas that capture their
    // local variables by reference, and these are gone by now.
    void TearDown() override
    {
        delete form.data();
        DocPathSetting.clear();
        setPdfSaveChooser(nullptr);
        TransferFixture::TearDown();
    }

    // The name may contain folders, which are created as needed, and the full path comes back for
    // use as ResultFile. Tests pass distinct bytes where they must tell afterwards which document
    // ended up under a name.
    std::string file(const std::string& name, const std::string& bytes = "%PDF-1.4 test")
    {
        const std::string path = temp.file(name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        testsupport::writeFileBytes(path, bytes);
        return path;
    }

    // Runs the window on the order; the action runs once the window is up.
    int run(TPrintOrder*& order, std::function<void(TAfterPDFFrame*)> action)
    {
        auto* frame = new TAfterPDFFrame(form);
        // The frame is a child of the form and may already be gone when Execute returns. The
        // QPointer turns null in that case, so the frame is deleted exactly once either way.
        QPointer<TAfterPDFFrame> guard(frame);
        whileRunning([frame, action] { action(frame); });
        const int result = frame->Execute(form, order);
        if (guard)
            delete guard.data();
        return result;
    }

    testsupport::TempDir temp;
    std::string documents;
    // A QPointer, so that TearDown's delete acts on null and does nothing if the form was
    // destroyed earlier.
    QPointer<TContentForm> form;
};

// The handover is executed and entered in the done list first, because keeping the receipt writes
// number, date and GUID onto the holding that this transfer created. The checks then follow the
// file on disk, the holding in the store and the history.
TEST_F(AfterPdfTest, KeepingATemporaryReceiptFilesItAndRecordsItWithTheHandovers)
{
    auto issue = issueOfTwo();
    ASSERT_TRUE(ExecuteTransferOrder(issue.get()));
    auto* done = new TDoneTransfersList;
    ASSERT_NE(AddFromOrder(*done, *issue), nullptr);
    // Counted after the transfer itself has been executed, so that the one additional line
    // expected at the end can only stem from keeping the receipt.
    const std::size_t linesBefore = historyLines(2025).size();

    auto* order = new TPrintOrder;
    order->TransferMode = tmIssue;
    order->OutputKind = kOutputPdf;
    TPrintOrder::GetValuesSampler(order)->DocumentNumber = 1;
    order->DocumentGuid = strToGuid(kGuid);
    order->ResultFile = file("tmp/receipt.pdf");
    order->ResultIsTemporary = true;
    order->SetDoneTransfers(done, true);

    // A temporary handover receipt can be kept but not renamed yet: the name row is hidden and the
    // keep button is there. Filing gives the document its name.
    const int result = run(order, [](TAfterPDFFrame* f) {
        EXPECT_TRUE(f->NamePanel->isHidden());
        EXPECT_FALSE(f->KeepBtn->isHidden());
        EXPECT_EQ(f->TopText->text().toStdString(), lngNumberedText(85));
        click(f->KeepBtn);
    });
    EXPECT_EQ(result, kModalOk);
    // The target consists of the year folder, date and time, the number padded to four digits and
    // the GUID. DocumentNumber 1 therefore appears as "#0001" here and as "0001" on the holding.
    const std::string target = documents + "/2025/2025-02-20 09.30 #0001 " + kGuid + ".pdf";
    EXPECT_EQ(order->ResultFile, target);
    // Keeping moves the file: the order now points at the filed document, no longer counts it as
    // temporary, and nothing remains under the old path.
    EXPECT_FALSE(order->ResultIsTemporary);
    EXPECT_EQ(testsupport::readFileBytes(target), "%PDF-1.4 test");
    EXPECT_FALSE(std::filesystem::exists(temp.file("tmp/receipt.pdf")));

    auto reread = reopened();
    // The holders are loaded through the global MainDB, so it is pointed at the reopened store for
    // this one call. That shows what was really stored and not just what is in memory. It goes
    // back to db at once, since reread lives only until the end of the test.
    MainDB = reread.get();
    auto holdings = LoadHoldersOf(K, 0, true);
    MainDB = &db;
    const TOwnerInfo* h = holdings->findByGuid(issue->NewHoldingGuid);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->documentNumber, "0001");
    EXPECT_EQ(h->receiptDate, "2025-02-20");
    EXPECT_EQ(h->receiptGuid, kGuid);
    const auto lines = historyLines(2025);
    // Exactly one line more than before, and it is the last one, so keeping a receipt is recorded
    // once.
    ASSERT_EQ(lines.size(), linesBefore + 1);
    EXPECT_EQ(itemsOf(lines.back())["a"], "Pdf");
    delete order;
}

// A list belongs to no handover, so there is nothing to file it with: both the keep button and the
// name row are hidden, leaving saving a copy or deleting.
TEST_F(AfterPdfTest, AListInATemporaryFileOffersNoKeepingAndDeleteRemovesTheSignedCopy)
{
    auto* order = new TPrintOrder;
    order->TransferMode = tmList;
    order->ResultFile = file("tmp/list.pdf");
    // The signed copy's name is the complete result name with ".out.pdf" appended, so "list.pdf"
    // gives "list.pdf.out.pdf". Deleting has to derive that name too, as the order only holds the
    // first one.
    file("tmp/list.pdf.out.pdf");
    order->ResultIsTemporary = true;
    const int result = run(order, [](TAfterPDFFrame* f) {
        EXPECT_TRUE(f->KeepBtn->isHidden());
        EXPECT_TRUE(f->NamePanel->isHidden());
        EXPECT_EQ(f->TopText->text().toStdString(), lngNumberedText(85));
        // The first check ties the button to its text number, the second ties that number to the
        // wording, so a failure tells whether the button or the language table changed.
        EXPECT_EQ(f->CopyToBtn->text().toStdString(), AfterPdfText(7));
        EXPECT_EQ(AfterPdfText(7), "Speichern unter ...");
        click(f->DeleteBtn);
    });
    EXPECT_EQ(result, kModalClose);
    // An emptied ResultFile is how the order reports that its document no longer exists.
    EXPECT_EQ(order->ResultFile, "");
    EXPECT_FALSE(std::filesystem::exists(temp.file("tmp/list.pdf")));
    EXPECT_FALSE(std::filesystem::exists(temp.file("tmp/list.pdf.out.pdf")));
    delete order;
}

// A Word document is named as one: the window said "PDF nochmal öffnen" / "PDF löschen" after a ".docx".
TEST_F(AfterPdfTest, AWordDocumentsActionsNameAWordDocument)
{
    auto* order = new TPrintOrder;
    order->ResultFile = file("tmp/receipt.docx", "PK");
    order->ResultIsTemporary = true;
    // The captions are copied while the window is up, because run() has deleted the frame by the
    // time they are compared.
    std::vector<std::string> captions;
    const int result = run(order, [&](TAfterPDFFrame* f) {
        for (const QPushButton* b : {f->OpenFileBtn, f->KeepBtn, f->DeleteBtn})
            captions.push_back(b->text().toStdString());
        click(f->DeleteBtn);
    });
    EXPECT_EQ(result, kModalClose);
    EXPECT_EQ(captions, (std::vector<std::string>{"Word-Dokument nochmal öffnen", "Word-Dokument behalten",
                                                  "Word-Dokument löschen"}));
    for (const std::string& caption : captions)
        EXPECT_EQ(caption.find("PDF"), std::string::npos) << caption;
    delete order;
}

// Every caption fits its button, in German and in English, for a temporary and a filed document and while renaming;
// the buttons of a row neither overlap nor leave the window.
TEST_F(AfterPdfTest, EveryButtonIsWideEnoughForItsCaption)
{
    // Buttons must be passed from left to right and be children of the row, since x() counts from
    // the parent. QRect::right() is the last pixel inside, hence the + 1: a button at x 10 with
    // width 80 has right() 89, and the next may start at 90. Hidden buttons take no room and are
    // skipped.
    const auto fits = [](const QWidget* row, std::vector<QPushButton*> buttons) {
        int right = 0;
        for (QPushButton* b : buttons) {
            if (b->isHidden())
                continue;
            SCOPED_TRACE(b->text().toStdString());
            EXPECT_GE(b->width(), b->sizeHint().width());
            EXPECT_GE(b->x(), right) << "overlaps the button before it";
            EXPECT_LE(b->geometry().right(), row->width());
            right = b->geometry().right() + 1;
        }
    };
    for (const TLngId language : {lngGerman, lngEnglish}) {
        // Set before the frame is created, so that its captions come from this language; the scope
        // ends with the pass of the loop.
        LanguageScope scope(language, true);
        for (const bool temporary : {true, false}) {
            SCOPED_TRACE(std::string(language == lngGerman ? "de" : "en") + (temporary ? " temporary" : " filed"));
            auto* order = new TPrintOrder;
            order->TransferMode = tmIssue;
            order->ResultFile = file("docs/2025/Quittung " + kGuid + ".pdf");
            order->ResultIsTemporary = temporary;
            auto* frame = new TAfterPDFFrame(form);
            // Setup fills and lays out the window without entering the modal loop, so nothing has
            // to be clicked to get out again. The checks ask isHidden(), which concerns the button
            // itself and also works while the frame is not shown.
            frame->Setup(order);
            fits(frame->ActionPanel, {frame->OpenFileBtn, frame->CopyToBtn, frame->KeepBtn, frame->DeleteBtn});
            if (!temporary) {
                fits(frame->NamePanel, {frame->RenameBtn, frame->RenameCancelBtn});
                // Checked in a call of its own, so it is measured against its caption and the
                // row's edge but not against the rename buttons.
                fits(frame->NamePanel, {frame->OpenFolderBtn});
                // Renaming changes what the name row offers, so the row is measured a second time
                // in that state.
                frame->RenameBtnClick();
                fits(frame->NamePanel, {frame->RenameBtn, frame->RenameCancelBtn});
            }
            delete frame;
            delete order;
        }
    }
}

// Execute returns 0 without waiting for a choice, and the order's ResultFile is emptied. The
// queued action must stay empty: it may fire only after run() has deleted the frame it was given.
TEST_F(AfterPdfTest, AMissingFileShowsNoWindow)
{
    auto* order = new TPrintOrder;
    order->ResultFile = temp.file("gone.pdf");
    EXPECT_EQ(run(order, [](TAfterPDFFrame*) {}), 0);
    EXPECT_EQ(order->ResultFile, "");
    delete order;
}

// One button both starts and applies the renaming, so the clicks come in pairs. A forbidden name
// keeps the field open for correction, while a name already taken ends the renaming; that is why
// another click is needed before the last attempt.
TEST_F(AfterPdfTest, AFiledDocumentIsOnlyClosedByKeepAndCanBeRenamed)
{
    const std::string filed = file("docs/2025/2025-02-20 09.30 #0001 " + kGuid + ".pdf");
    // Carries the same GUID, so renaming the document to "Vorhanden" leads to exactly this path.
    // The different bytes prove later that it was not overwritten.
    file("docs/2025/Vorhanden " + kGuid + ".pdf", "other");
    auto* order = new TPrintOrder;
    order->DocumentGuid = strToGuid(kGuid);
    order->ResultFile = filed;
    const int result = run(order, [&](TAfterPDFFrame* f) {
        EXPECT_FALSE(f->NamePanel->isHidden());
        // The GUID is left out of the name shown, although the file on disk keeps it.
        EXPECT_EQ(f->FnEd->text().toStdString(), "2025-02-20 09.30 #0001.pdf");
        EXPECT_EQ(f->TopText->text().toStdString(), lngNumberedText(86));
        // An invalid name: error 201, still renaming.
        click(f->RenameBtn);
        EXPECT_TRUE(f->renaming());
        f->FnEd->setText("a/b");
        click(f->RenameBtn);
        EXPECT_TRUE(f->renaming());
        // A name that exists: refused, nothing replaced.
        f->FnEd->setText("Vorhanden");
        click(f->RenameBtn);
        EXPECT_FALSE(f->renaming());
        click(f->RenameBtn);
        // Blanks at both ends are cut off and the extension is added again: the field then shows
        // "Quittung Meier.pdf", and on disk the GUID stands between the two parts.
        f->FnEd->setText("  Quittung Meier ");
        click(f->RenameBtn);
        EXPECT_FALSE(f->renaming());
        EXPECT_EQ(f->FnEd->text().toStdString(), "Quittung Meier.pdf");
        click(f->KeepBtn);
    });
    EXPECT_EQ(result, kModalOk);
    EXPECT_EQ(order->ResultFile, documents + "/2025/Quittung Meier " + kGuid + ".pdf");
    EXPECT_TRUE(std::filesystem::exists(order->ResultFile));
    EXPECT_FALSE(std::filesystem::exists(filed));
    EXPECT_EQ(testsupport::readFileBytes(documents + "/2025/Vorhanden " + kGuid + ".pdf"), "other");
    const auto boxes = errors();
    // One box for "a/b" and one for the taken name, in that order; starting and succeeding raise
    // none.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], lngNumberedText(201));
    EXPECT_EQ(boxes[1], lngNumberedText(96));
    delete order;
}

// A second window opened while the first stands lies exactly over it: each title names its document, a temporary
// one by the name given to it, a filed one by its file name as the name line shows it (renamed too), in the
// language shown.
TEST_F(AfterPdfTest, EachWindowsTitleNamesItsDocument)
{
    auto* receipt = new TPrintOrder;
    receipt->TransferMode = tmIssue;
    receipt->ResultFile = file("tmp/receipt.pdf");
    receipt->ResultIsTemporary = true;
    receipt->DocumentName = "2025-02-20 Meier Ausgabe";
    auto* filed = new TPrintOrder;
    filed->DocumentGuid = strToGuid(kGuid);
    filed->ResultFile = file("docs/2025/2025-02-20 09.30 #0001 " + kGuid + ".pdf");
    // Without a host frame the title is empty, so a window that lost its frame fails the
    // comparison instead of crashing the test.
    const auto title = [](const TAfterPDFFrame* f) {
        return f->hostFrame() ? f->hostFrame()->windowBar()->text().trimmed().toStdString() : std::string();
    };
    std::string outer;
    std::string inner;
    std::string renamed;
    (void)run(receipt, [&](TAfterPDFFrame* first) {
        outer = title(first);
        // Opened from within the first window's action, so its loop runs nested in the first
        // one's. The inner Execute returns once its keep button is clicked, and only then is the
        // first window ended by deleting its document.
        auto* second = new TAfterPDFFrame(form);
        whileRunning([&, second] {
            inner = title(second);
            click(second->RenameBtn);
            second->FnEd->setText("Quittung Meier");
            click(second->RenameBtn);
            renamed = title(second);
            click(second->KeepBtn);
        });
        (void)second->Execute(form, filed);
        delete second;
        click(first->DeleteBtn);
    });
    EXPECT_EQ(outer, "Dokument speichern? - 2025-02-20 Meier Ausgabe");
    EXPECT_EQ(inner, "Dokument speichern? - 2025-02-20 09.30 #0001.pdf");
    EXPECT_EQ(renamed, "Dokument speichern? - Quittung Meier.pdf");

    // Begins only after the German titles have been collected and lasts to the end of the test, so
    // the list's window is created in English.
    const LanguageScope english(lngEnglish, true);
    auto* list = new TPrintOrder;
    list->TransferMode = tmList;
    list->ResultFile = file("tmp/list.pdf");
    list->ResultIsTemporary = true;
    // The title shows the name unchanged, slashes included; they are replaced only where the name
    // becomes a file name.
    list->DocumentName = "Keys and holders 14/12/2026";
    std::string shown;
    (void)run(list, [&](TAfterPDFFrame* f) {
        shown = title(f);
        click(f->DeleteBtn);
    });
    EXPECT_EQ(shown, "Save the document? - Keys and holders 14/12/2026");
    delete receipt;
    delete filed;
    delete list;
}

// The document's own extension typed is kept as typed, another kind's gives way to it; the dots of a date in a list's
// name make none.
TEST_F(AfterPdfTest, RenamingKeepsTheDocumentsKind)
{
    struct Case {
        const char* text;
        std::string name;
    };
    auto* order = new TPrintOrder;
    order->DocumentGuid = strToGuid(kGuid);
    order->ResultFile = file("docs/a.pdf");
    // ".docx" is a known kind and gives way to ".pdf"; ".2 final", ".hidden" and ".2026" are no
    // kinds and remain part of the name. The GUID is inserted even though the first file, "a.pdf",
    // had none.
    for (const Case& c :
         {Case{"Liste.docx", "Liste " + kGuid + ".pdf"}, Case{"v1.2 final", "v1.2 final " + kGuid + ".pdf"},
          Case{".hidden", ".hidden " + kGuid + ".pdf"}, Case{"Liste 14.12.2026", "Liste 14.12.2026 " + kGuid + ".pdf"},
          Case{"Plan.PDF", "Plan " + kGuid + ".PDF"}}) {
        EXPECT_EQ(RenameResultFile(order, c.text), TRenameResult::Renamed) << c.text;
        EXPECT_EQ(order->ResultFile, documents + "/" + c.name);
    }
    // A text of nothing but blanks is no error: the renaming simply ends without a new name.
    EXPECT_EQ(RenameResultFile(order, "   "), TRenameResult::Ended);
    delete order;
}

// "Save as ..." offers a document as its own kind (title, only filter, extension), and a name ending in another
// kind's extension is corrected: a Word document is never written under a PDF's name, nor a PDF under a Word one's.
// Renaming keeps the kind as well.
TEST_F(AfterPdfTest, ADocumentIsSavedAsItsOwnKind)
{
    const TSaveDialogsKept kept;
    const testsupport::TScopedShippedLanguage language(lngEnglish);
    // Titles and filters are compared with English wording, so without the shipped table the rest
    // would say nothing.
    ASSERT_TRUE(language.loaded());
    struct Case {
        const char* source;
        const char* bytes;
        const char* suggested;
        const char* title;
        const char* filter;
        const char* typed;
        const char* written;
    };
    // Typed against written: "Keys 17.12.2026.pdf" for a Word document swaps ".pdf" for ".docx",
    // "Schlüssel 17.12.2026" gets ".docx" appended because ".2026" is no kind, and "Plan.PDF"
    // stays, as its extension already names the right kind in capitals.
    const Case cases[] = {
        {"tmp/a.docx", "PK word", "Keys 17.12.2026.docx", "Save Word document", "Word (*.docx)", "Keys 17.12.2026.pdf",
         "Keys 17.12.2026.docx"},
        {"tmp/b.docx", "PK word", "Keys 17.12.2026.docx", "Save Word document", "Word (*.docx)", "Schlüssel 17.12.2026",
         "Schlüssel 17.12.2026.docx"},
        {"tmp/c.pdf", "%PDF-1.4 list", "Keys 17.12.2026.pdf", "Save PDF", "PDF (*.pdf)", "Liste.docx", "Liste.pdf"},
        {"tmp/d.pdf", "%PDF-1.4 list", "Keys 17.12.2026.pdf", "Save PDF", "PDF (*.pdf)", "Plan.PDF", "Plan.PDF"},
    };
    const std::string copies = temp.path().string() + "/copies";
    std::filesystem::create_directories(copies);
    for (const Case& c : cases) {
        const std::string source = file(c.source, c.bytes);
        std::string title;
        std::string filters;
        std::string proposed;
        // Stands in for the user: it builds the real dialog, notes what it offers, types the name
        // and accepts. Only what the dialog then returns reaches CopyResultTo, so the dialog's own
        // handling of the name is tested along with it.
        setPdfSaveChooser([&](const std::string& suggested) {
            const std::unique_ptr<QFileDialog> dialog = DocumentSaveDialog(suggested);
            title = dialog->windowTitle().toStdString();
            filters = dialog->nameFilters().join(QLatin1Char('|')).toStdString();
            // Has to be read before selectFile() below replaces the proposal with the typed name.
            proposed = dialogFileName(dialog.get());
            dialog->setDirectory(QString::fromStdString(copies));
            dialog->selectFile(QString::fromUtf8(c.typed));
            static_cast<QDialog*>(dialog.get())->accept(); // public there; the save dialog's own accept runs
            return dialog->selectedFiles().value(0).toStdString();
        });
        EXPECT_TRUE(CopyResultTo(source, c.suggested, false)) << c.typed;
        EXPECT_EQ(title, c.title) << c.source;
        EXPECT_EQ(filters, c.filter) << c.source;
        EXPECT_EQ(proposed, c.suggested) << c.source;
        EXPECT_EQ(testsupport::readFileBytes(copies + "/" + c.written), c.bytes) << c.typed;
        // Where the name was corrected, nothing may remain under the typed one. For "Plan.PDF"
        // both are the same file, which of course exists.
        if (std::string(c.typed) != c.written) {
            EXPECT_FALSE(std::filesystem::exists(copies + "/" + c.typed)) << c.typed;
        }
    }

    // A name chosen elsewhere than in the dialog, or proposed by the caller, is corrected all the same.
    const std::string word = file("tmp/e.docx", "PK word");
    std::string suggestion;
    // Bypasses the dialog, so the correction has to come from CopyResultTo itself. It happens
    // twice: the caller's "Keys.pdf" is already "Keys.docx" when the chooser sees it, and the
    // returned "Direct.pdf" is written as "Direct.docx".
    setPdfSaveChooser([&](const std::string& suggested) {
        suggestion = suggested;
        return copies + "/Direct.pdf";
    });
    EXPECT_TRUE(CopyResultTo(word, "Keys.pdf", false));
    EXPECT_EQ(suggestion, "Keys.docx");
    EXPECT_EQ(testsupport::readFileBytes(copies + "/Direct.docx"), "PK word");
    EXPECT_FALSE(std::filesystem::exists(copies + "/Direct.pdf"));

    // A Word document renamed stays one, whether the name has no extension or a PDF's.
    auto* order = new TPrintOrder;
    order->DocumentGuid = strToGuid(kGuid);
    order->ResultFile = file("docs/receipt.docx", "PK word");
    for (const auto& [text, name] : {std::pair{"Quittung Meier", "Quittung Meier "}, {"Quittung.pdf", "Quittung "}}) {
        EXPECT_EQ(RenameResultFile(order, text), TRenameResult::Renamed) << text;
        EXPECT_EQ(order->ResultFile, documents + "/" + name + kGuid + ".docx");
    }
    delete order;
}

// The chooser reads chosen by reference, so each step changes the answer without installing a new
// one. Choosing the source itself and cancelling, which is an empty answer, both return false. An
// empty suggestion falls back to the source's own file name.
TEST_F(AfterPdfTest, CopyingOntoTheSourceDoesNothing)
{
    const std::string source = file("docs/a.pdf");
    std::string chosen = source;
    std::string suggestion;
    setPdfSaveChooser([&](const std::string& suggested) {
        suggestion = suggested;
        return chosen;
    });
    EXPECT_FALSE(CopyResultTo(source, "", true));
    EXPECT_EQ(suggestion, "a.pdf");
    EXPECT_TRUE(std::filesystem::exists(source));
    chosen = temp.file("copies/b.pdf");
    EXPECT_TRUE(CopyResultTo(source, "", false));
    EXPECT_EQ(testsupport::readFileBytes(chosen), "%PDF-1.4 test");
    chosen.clear(); // cancelled
    EXPECT_FALSE(CopyResultTo(source, "x.pdf", false));
    EXPECT_EQ(suggestion, "x.pdf");
}

// "Speichern unter ..." of a temporary list: the proposed name is the list's title made a file name (its date's "/"
// would name a folder), and once saved the window closes; cancelling the save dialog keeps it open.
TEST_F(AfterPdfTest, SavingATemporaryListProposesItsTitleAsAFileNameAndClosesTheWindow)
{
    auto* order = new TPrintOrder;
    order->TransferMode = tmList;
    order->ResultFile = file("tmp/list.pdf");
    order->ResultIsTemporary = true;
    order->DocumentName = "Key list 14/12/2026";
    std::string suggestion;
    // Still empty at the first click, which the program takes as a cancelled dialog; the action
    // sets a path before the second click.
    std::string chosen;
    setPdfSaveChooser([&](const std::string& suggested) {
        suggestion = suggested;
        return chosen;
    });
    bool stillOpen = false;
    const int result = run(order, [&](TAfterPDFFrame* f) {
        f->CopyToBtn->click(); // cancelled
        stillOpen = f->isVisible();
        chosen = temp.file("copies/list.pdf");
        // Saving may close and destroy the window during the click, so the frame is looked at
        // again only through a guarded pointer.
        const QPointer<TAfterPDFFrame> frame(f);
        f->CopyToBtn->click();
        if (frame && frame->isVisible())
            frame->DeleteBtn->click(); // left open: end the window all the same
    });
    EXPECT_TRUE(stillOpen);
    // Also tells the two ways out apart: the fallback click on delete would have ended with
    // kModalClose.
    EXPECT_EQ(result, kModalOk);
    EXPECT_EQ(suggestion.find('/'), std::string::npos) << suggestion;
    // Only the parts around the date's separators are fixed, "Key list 14" and "2026.pdf"; the
    // character that replaces "/" is left open.
    EXPECT_EQ(suggestion.rfind("Key list 14", 0), 0u) << suggestion;
    EXPECT_TRUE(suggestion.ends_with("2026.pdf")) << suggestion;
    EXPECT_EQ(testsupport::readFileBytes(chosen), "%PDF-1.4 test");
    delete order;
}

// The program's installer makes ShowAfterPdf bring up this window on the main form.
TEST_F(AfterPdfTest, TheInstalledWindowComesUpThroughShowAfterPdf)
{
    auto main = std::make_unique<TClavoraForm>();
    main->show();
    PowerEventWindow = main.get();
    InstallOutputViews();
    auto* order = new TPrintOrder;
    order->TransferMode = tmList;
    order->ResultFile = file("tmp/shown.pdf");
    order->ResultIsTemporary = true;
    // ShowAfterPdf creates the frame itself and blocks, so there is no pointer to hand to an
    // action beforehand. The timer looks for a visible frame below the main form every 10 ms, and
    // shown makes sure that delete is clicked only once.
    QTimer poll;
    bool shown = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* frame = main->findChild<TAfterPDFFrame*>(); frame && frame->isVisible() && !shown) {
            shown = true;
            click(frame->DeleteBtn);
        }
    });
    poll.start(10);
    ShowAfterPdf(order);
    // Stopped before main is released, because the timer's lambda searches it.
    poll.stop();
    EXPECT_TRUE(shown);
    EXPECT_EQ(order->ResultFile, "");
    EXPECT_FALSE(std::filesystem::exists(temp.file("tmp/shown.pdf")));
    // The installed window and the main form are global, so both are withdrawn again; otherwise
    // later tests would reach a form that no longer exists.
    setAfterPdfWindow(nullptr);
    main.reset();
    PowerEventWindow = nullptr;
    delete order;
}

TEST(AfterPdfNames, NameWithoutGuid)
{
    // The blanks next to the GUID disappear with it, on both sides, so "Quittung {...} Meier.pdf"
    // becomes "QuittungMeier.pdf". A name without a GUID comes back unchanged, and braces around
    // something else, as in "{kurz}", are left alone.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"2025-02-20 09.30 #0001 " + kGuid + ".pdf", "2025-02-20 09.30 #0001.pdf"},
        {"Quittung " + kGuid + " Meier.pdf", "QuittungMeier.pdf"},
        {"kein.pdf", "kein.pdf"},
        {"{kurz} " + kGuid, "{kurz}"},
    };
    for (const auto& [name, shown] : cases)
        EXPECT_EQ(NameWithoutGuid(name), shown) << name;
}

} // namespace
