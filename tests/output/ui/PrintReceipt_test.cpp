// The receipt of one holding as the handover page prints it: the dialog with its one option, the missing Word
// template, the print right, and the whole road to the filed PDF.
#include "output/ui/PrintSelectEinzelquittungUnit.h"
#include "store/ItemKinds.h"
#include "support/TestPaths.h"

#include "foundation/PgmSet.h"
#include "foundation/ui/QtMessagePump.h"
#include "handover/DoneTransferOrders.h"
#include "shell/DoneTransfers.h"
#include "handover/TransferFixture.h"
#include "output/AfterPDFUnit.h"
#include "output/HtmlConverter.h"
#include "output/PrintSettingsUnit.h"
#include "output/ReceiptOutput.h"
#include "output/TemplateStoreUnit.h"
#include "output/ui/AfterPDFFrameUnit.h"
#include "output/ui/PrintSelectUnit.h"
#include "shell/DesktopServices.h"
#include "shell/ui/ContentFormUnit.h"
#include "shell/ui/WindowFrameUnit.h"
#include "store/CoreGlobals.h"
#include "store/DataFileUnit.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace
{

using namespace handovertest;

// Runs the action once a dialog's modal loop runs on the form (the dialogs let messages run before their loop).
void whenDialogRuns(TContentForm* form, std::function<void(TWindowFrame*)> action)
{
    // A single shot could fire during the messages handled before the loop, when closing the
    // dialog would come too early. The timer therefore repeats every 5 ms and does nothing until
    // the top frame reports a running loop. It belongs to the form, so a dialog that never comes
    // leaves no timer behind.
    auto* timer = new QTimer(form);
    QObject::connect(timer, &QTimer::timeout, form, [form, timer, action] {
        TWindowFrame* top = form->TopModalFrame();
        if (!top || !top->modalLoopRunning())
            return;
        // Stopped before the action, which may let messages run itself and would otherwise be
        // started a second time. The deletion is deferred because this lambda is still being
        // called by the timer's own signal.
        timer->stop();
        timer->deleteLater();
        action(top);
    });
    timer->start(5);
}

// Runs PrintSingleReceipt for real on a temporary folder, with the outside world replaced by
// hooks: opened files are only noted, waits take no time, and the window after the PDF is answered
// by a scripted click. Tests script the print dialog with whenDialogRuns before the call, since
// the call blocks until the dialog is closed.
class PrintReceiptTest : public TransferFixture
{
protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        installQtMessagePump();
        gPgmSet.programFolder = std::string(CLAVORA_SOURCE_DIR) + "/data/";
        gPgmSet.dataPath = folder();
        documents = temp.path().string() + "/docs";
        DocPathSetting = documents;
        // The address of a fixture member is handed over, so TearDown withdraws it before the
        // member is gone.
        setHtmlConverterSettings(&noConverter);
        savedDesktop = desktopServices();
        desktopServices().openAddress = [this](const std::string& file) {
            opened.push_back(file);
            return true;
        };
        desktopServices().sleep = [](int) {};
        form = new TContentForm;
        form->resize(900, 700);
        form->show();
        // PrintSingleReceipt takes no form; its dialogs find their window through this setting,
        // and whenDialogRuns watches the same form.
        setPrintOwnerForm(form);
        // The after-PDF window on the test's form, pressing Keep.
        setAfterPdfWindow([this](TPrintOrder*& order) {
            // The counter tells the tests whether the output got as far as this window. The click
            // has to be scheduled before Execute, which comes back only when the window is closed;
            // the frame is deleted after that.
            ++afterPdfWindows;
            auto* frame = new TAfterPDFFrame(form);
            whenDialogRuns(form, [frame](TWindowFrame*) { frame->KeepBtnClick(); });
            (void)frame->Execute(form, order);
            delete frame;
        });
    }
    void TearDown() override
    {
        // The hooks capture this fixture and use its form, so they are removed before the form is
        // deleted. The save chooser is set by one test only, but clearing it here covers that test
        // even when it ends early.
        setPdfSaveChooser(nullptr);
        setAfterPdfWindow(nullptr);
        setPrintOwnerForm(nullptr);
        delete form.data();
        desktopServices() = savedDesktop;
        setHtmlConverterSettings(nullptr);
        DocPathSetting.clear();
        gPgmSet.programFolder = savedProgram;
        gPgmSet.dataPath = savedData;
        TransferFixture::TearDown();
    }

    // The holding of the issue of two to P, and the done list of that issue.
    std::unique_ptr<TOwnerInfo> issuedHolding(std::unique_ptr<TDoneTransfersList>* done = nullptr)
    {
        // Carries out the issue, keeps the new holding's guid in the fixture, and finds the
        // holding again by it. The tests need the guid later, because the holding itself is moved
        // into PrintSingleReceipt.
        auto issue = issueOfTwo();
        EXPECT_TRUE(ExecuteTransferOrder(issue.get()));
        guid = issue->NewHoldingGuid;
        if (done) {
            *done = std::make_unique<TDoneTransfersList>();
            EXPECT_NE(AddFromOrder(**done, *issue), nullptr);
        }
        auto holdings = LoadHoldersOf(K, 0, true);
        const TOwnerInfo* h = holdings->findByGuid(guid);
        EXPECT_NE(h, nullptr);
        // The found holding belongs to the list, which ends with this function, so the caller gets
        // a clone. A failed search gives null, which most callers stop on with ASSERT_TRUE.
        auto holding = h ? h->Clone() : nullptr;
        if (holding)
            holding->action = tmIssue;
        return holding;
    }
    std::vector<std::string> pdfsIn(const std::string& path) const
    {
        std::vector<std::string> files;
        std::error_code error;
        // With the error code a missing folder counts as not a directory instead of throwing. The
        // result is then empty, which is what a test expects when no document was made and the
        // year's folder may not exist.
        if (std::filesystem::is_directory(path, error))
            for (const auto& entry : std::filesystem::directory_iterator(path))
                if (entry.path().extension() == ".pdf")
                    files.push_back(entry.path().string());
        return files;
    }

    testsupport::TempDir temp;
    std::string documents;
    std::string guid;
    THtmlConverterSettings noConverter;
    TDesktopServices savedDesktop;
    std::vector<std::string> opened;
    int afterPdfWindows = 0;
    QPointer<TContentForm> form;
    // Both saved paths are read when the fixture is constructed, which is before SetUp overwrites
    // the settings.
    std::string savedProgram = gPgmSet.programFolder;
    std::string savedData = gPgmSet.dataPath;
};

// The question names the handover of the receipt: issue, return or loss.
TEST_F(PrintReceiptTest, TheQuestionNamesTheHandover)
{
    const std::pair<std::int32_t, std::string> cases[] = {{tmIssue, "Quittung zur Ausgabe an P"},
                                                          {tmReturn, "Quittung zur R\xC3\xBC"
                                                                     "cknahme von P"},
                                                          {tmLost, "Quittung zum Verlust von P"}};
    for (const auto& [action, question] : cases) {
        auto holding = issuedHolding(nullptr);
        ASSERT_TRUE(holding);
        holding->action = action;
        std::string shown;
        whenDialogRuns(form, [&shown](TWindowFrame* dialog) {
            auto* frame = qobject_cast<TPrintSelectFrame*>(dialog->content());
            ASSERT_NE(frame, nullptr);
            const auto options = frame->WhatBox->findChildren<QRadioButton*>();
            ASSERT_EQ(options.size(), 1);
            shown = options[0]->text().toStdString();
            // Any result but OK ends the printing, so the call below returns false and no PDF is
            // made in this test.
            dialog->CloseWithResult(kModalClose);
        });
        EXPECT_FALSE(PrintSingleReceipt(std::move(holding), nullptr));
        EXPECT_EQ(shown, question);
    }
}

TEST_F(PrintReceiptTest, OkThenKeepFilesThePdfAndRecordsItWithTheHolding)
{
    std::unique_ptr<TDoneTransfersList> done;
    auto holding = issuedHolding(&done);
    ASSERT_TRUE(holding);
    // Counted after the issue, so that lines written by the issue itself are not taken for the one
    // the filed receipt adds.
    const std::size_t linesBefore = historyLines(2025).size();
    whenDialogRuns(form, [](TWindowFrame* dialog) {
        auto* frame = qobject_cast<TPrintSelectFrame*>(dialog->content());
        ASSERT_NE(frame, nullptr);
        const auto options = frame->WhatBox->findChildren<QRadioButton*>();
        ASSERT_EQ(options.size(), 1);
        EXPECT_EQ(options[0]->text().toStdString(), ReceiptText(15) + " P");
        EXPECT_TRUE(options[0]->isEnabled());
        dialog->CloseWithResult(kModalOk);
    });
    EXPECT_TRUE(PrintSingleReceipt(std::move(holding), std::move(done)));
    EXPECT_EQ(afterPdfWindows, 1);
    ASSERT_EQ(opened.size(), 1u) << "the receipt is opened after the output";

    const auto filed = pdfsIn(documents + "/2025");
    ASSERT_EQ(filed.size(), 1u);
    // The name is built from the values checked below: the receipt date 2025-02-20, then the
    // document number 0001 after the #, then the receipt's guid, which line up with the holding's
    // own fields.
    EXPECT_NE(filed[0].find("2025-02-20 09.30 #0001 {"), std::string::npos) << filed[0];
    auto reread = reopened();
    // LoadHoldersOf takes no database and reads through MainDB, so the reopened one is put there
    // for this single call. This checks what was stored, not what db holds in memory. MainDB is
    // set back before the first ASSERT, so a failure cannot leave it pointing to a database that
    // is gone.
    MainDB = reread.get();
    auto holdings = LoadHoldersOf(K, 0, true);
    MainDB = &db;
    const TOwnerInfo* h = holdings->findByGuid(guid);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->documentNumber, "0001");
    EXPECT_EQ(h->receiptDate, "2025-02-20");
    EXPECT_FALSE(h->receiptGuid.empty());
    EXPECT_NE(filed[0].find(h->receiptGuid), std::string::npos);
    const auto lines = historyLines(2025);
    ASSERT_EQ(lines.size(), linesBefore + 1);
    EXPECT_EQ(itemsOf(lines.back())["a"], "Pdf");
}

// The receipt a page prints of a holding ("Create single receipt ...") is found again once kept, by Keep or by Save
// as: the holding carries it, as the one made at the handover does; Save as also leaves the copy where it was asked.
TEST_F(PrintReceiptTest, AReceiptOfAPageKeptOrSavedAsIsRecordedWithItsHolding)
{
    const std::string copyTo = temp.path().string() + "/elsewhere/Quittung.pdf";
    // The first pass uses the Keep handler from SetUp, the second replaces it. The order matters
    // for the last check: the copy must not exist after Keep and must exist after Save as.
    for (const bool saveAs : {false, true}) {
        SCOPED_TRACE(saveAs ? "Save as" : "Keep");
        if (saveAs) {
            setPdfSaveChooser([&copyTo](const std::string&) { return copyTo; });
            setAfterPdfWindow([this](TPrintOrder*& order) {
                ++afterPdfWindows;
                auto* frame = new TAfterPDFFrame(form);
                whenDialogRuns(form, [frame](TWindowFrame*) { frame->CopyToBtnClick(); });
                (void)frame->Execute(form, order);
                delete frame;
            });
        }
        auto holding = issuedHolding(nullptr);
        ASSERT_TRUE(holding);
        // Made from the holding while it is still here; the call below moves it away.
        auto done = DoneTransferOfHolding(*holding);
        whenDialogRuns(form, [](TWindowFrame* dialog) { dialog->CloseWithResult(kModalOk); });
        EXPECT_TRUE(PrintSingleReceipt(std::move(holding), std::move(done)));

        auto reread = reopened();
        MainDB = reread.get();
        auto holdings = LoadHoldersOf(K, 0, true);
        MainDB = &db;
        const TOwnerInfo* h = holdings->findByGuid(guid);
        ASSERT_NE(h, nullptr);
        EXPECT_FALSE(h->receiptGuid.empty());
        const auto filed = pdfsIn(documents + "/2025");
        // In the second pass the folder also holds the receipt of the first, so the file is looked
        // for by this holding's guid and not by count.
        EXPECT_TRUE(std::any_of(filed.begin(), filed.end(), [&h](const std::string& file) {
            return file.find(h->receiptGuid) != std::string::npos;
        })) << testing::PrintToString(filed);
        EXPECT_EQ(std::filesystem::exists(copyTo), saveAs);
    }
}

TEST_F(PrintReceiptTest, AHolderWithoutNameGetsTheDisabledCheckedOptionAndNoSpreadsheetNorFieldList)
{
    auto holding = issuedHolding();
    // A fresh record with no field set serves as the holder without a name.
    holding->holderId = db.newRecord(5);
    bool shown = false;
    whenDialogRuns(form, [&](TWindowFrame* dialog) {
        shown = true;
        auto* frame = qobject_cast<TPrintSelectFrame*>(dialog->content());
        ASSERT_NE(frame, nullptr);
        const auto options = frame->WhatBox->findChildren<QRadioButton*>();
        ASSERT_EQ(options.size(), 1);
        EXPECT_EQ(options[0]->text().toStdString(), ReceiptText(10));
        EXPECT_EQ(ReceiptText(10), "Schlüsselquittung");
        EXPECT_FALSE(options[0]->isEnabled());
        EXPECT_TRUE(options[0]->isChecked());
        EXPECT_FALSE(frame->ExcelRadio->isEnabled());
        EXPECT_TRUE(frame->PdfRadio->isChecked());
        EXPECT_TRUE(frame->FieldsBox->isHidden());
        dialog->CloseWithResult(kModalCancel);
    });
    EXPECT_FALSE(PrintSingleReceipt(std::move(holding), nullptr));
    // The checks above sit in the dialog's action and would be skipped without a word if no dialog
    // came up; this flag proves they ran.
    EXPECT_TRUE(shown);
    EXPECT_EQ(afterPdfWindows, 0);
}

TEST_F(PrintReceiptTest, AMissingWordTemplateFileIsNamedAndNoDocumentIsMade)
{
    // The path is only written into the template and no file is created there, so the dialog can
    // be confirmed and the output then fails on the missing file.
    const std::string gone = temp.path().string() + "/Vorlagen/Ausgabe.docx";
    const std::int32_t own = db.newRecord(kKindPrintTemplate);
    db.setField(own, "n", "Ausgabe Word");
    db.setField(own, "dskind", "4");
    db.setField(own, "transtype", "2");
    db.setField(own, "useWord", "1");
    db.setField(own, "WordFN", gone);
    auto holding = issuedHolding();
    whenDialogRuns(form, [](TWindowFrame* dialog) { dialog->CloseWithResult(kModalOk); });
    EXPECT_FALSE(PrintSingleReceipt(std::move(holding), nullptr));
    ASSERT_FALSE(errors().empty());
    EXPECT_EQ(errors().back(), ReceiptText(20) + "\r" + gone);
    EXPECT_EQ(afterPdfWindows, 0);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(pdfsIn(documents + "/2025").empty());
}

TEST_F(PrintReceiptTest, ARefusedPrintRightOpensNoDialog)
{
    gUserAuth->Levels[UserCanPrint] = UaNo;
    auto holding = issuedHolding();
    // No action is scheduled here: the call has to return by itself, since a dialog would wait
    // with nobody to close it.
    EXPECT_FALSE(PrintSingleReceipt(std::move(holding), nullptr));
    EXPECT_TRUE(form->windowFrames().empty());
    EXPECT_EQ(afterPdfWindows, 0);
    EXPECT_FALSE(PrintSingleReceipt(nullptr, nullptr)) << "no holding: nothing";
}

} // namespace
