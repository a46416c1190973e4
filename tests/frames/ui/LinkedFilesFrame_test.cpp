// The linked-files window on the offscreen platform with scripted answers, on a client in a temporary folder: its
// rows, the popup items, the selected holding, removing links (asking about the disk file only after the last one),
// and the edit right that removing and copying need.
#include "frames/ui/LinkedFilesFrameUnit.h"

#include "foundation/PgmSet.h"
#include "foundation/ui/QtMessagePump.h"
#include "frames/FramesTestSupport.h"
#include "frames/LinkedFilesUnit.h"
#include "tables/TableUnit.h"
#include "tables/ui/TableGridUnit.h"
#include "shell/ui/ContentFormUnit.h"
#include "shell/ui/WindowFrameUnit.h"
#include "store/CoreModelTestSupport.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace
{

// The record the links are added to; the test without files shows record 31 instead.
constexpr std::int32_t kKey = 30;
const std::string kGuid = "{0A1B2C3D-0000-4000-8000-000000000009}";

// Each test gets its own frame and data path. Links are made through the program's own functions,
// with the file dialog answered from `chosen`.
class LinkedFilesFrameTest : public FramesDbTest
{
protected:
    void SetUp() override
    {
        FramesDbTest::SetUp();
        // The settings object is global and outlives the test, so the old path is kept for
        // TearDown to put back.
        m_dataPath = gPgmSet.dataPath;
        gPgmSet.dataPath = folder() + "/";
        // Stands in for the file dialog: returning true means a file was picked, and its path is
        // whatever `chosen` holds at that moment.
        setLinkedFileDialog([this](const std::string&, std::string& path) {
            path = chosen;
            return true;
        });
        installQtMessagePump();
        frame = new TLinkedFilesFrame(nullptr);
    }
    void TearDown() override
    {
        // The frame goes first, while the database of the base fixture still exists. If something
        // else has already destroyed it, the pointer is null and the delete does nothing.
        delete frame.data();
        // The hook captured this fixture, so it must not outlive it.
        setLinkedFileDialog({});
        gPgmSet.dataPath = m_dataPath;
        FramesDbTest::TearDown();
    }
    std::string makeFile(const std::string& relative)
    {
        const fs::path path = dir.path() / relative;
        fs::create_directories(path.parent_path());
        testsupport::writeFileBytes(path.string(), "pdf");
        return path.string();
    }
    // Sets `chosen` before adding, because the dialog hook reads it during the call. An empty guid
    // links to the record, any other to that holding. The result is the id of the link, not of the
    // file; FileOfReference leads from one to the other.
    std::int32_t link(const std::string& path, const std::string& guid = {})
    {
        chosen = path;
        return guid.empty() ? AddLinkedFile(kKey, "2024-05-01", "Vertrag", false)
                            : AddLinkedFileForHolding(kKey, "2024-05-02", guid, "Quittung");
    }
    // Fills the table directly, without opening the modal window.
    void show(std::int32_t record)
    {
        frame->RecordId = record;
        frame->FillFilesTable();
    }
    // Row 0 is the heading, so data rows are numbered from 1 and an empty table gives 0.
    int dataRows() const { return frame->Grid->table()->count() - 1; }
    // The popup handler has to run first, since it sets the items for the row selected now. The
    // order is open folder, copy, delete.
    std::vector<bool> enabledItems()
    {
        frame->GridPopupPopup();
        return {frame->OpenFolder1->isEnabled(), frame->CopyToDatafolder1->isEnabled(),
                frame->DeleteEntry1->isEnabled()};
    }

    LanguageScope texts{lngEnglish, true};
    std::string chosen;
    QPointer<TLinkedFilesFrame> frame;

private:
    std::string m_dataPath;
};

TEST_F(LinkedFilesFrameTest, RecordWithoutFilesShowsOnlyTheHeadingAndDisabledItems)
{
    show(31);
    ASSERT_NE(frame->Grid->table(), nullptr);
    EXPECT_EQ(frame->Grid->table()->count(), 1);
    EXPECT_EQ(frame->Grid->table()->row(0)->GetCellText(0), "Date");
    EXPECT_EQ(enabledItems(), (std::vector<bool>{false, false, false}));
}

TEST_F(LinkedFilesFrameTest, RowsShowDateDescriptionNameAndFolderAndCopyIsOfferedOnlyForOutsideFiles)
{
    (void)link(makeFile("outside/plan.pdf"));
    (void)link(makeFile("main/Documents/scan.pdf"));
    show(kKey);
    ASSERT_EQ(dataRows(), 2);
    TTable* table = frame->Grid->table();
    EXPECT_EQ(table->row(1)->GetCellText(1), "Vertrag");
    EXPECT_EQ(table->row(1)->GetCellText(2), "plan.pdf");
    EXPECT_EQ(table->row(1)->GetCellText(3), (dir.path() / "outside").string() + "/");
    // For the file under main/Documents the folder column holds a fixed text, ending in a space,
    // instead of the path.
    EXPECT_EQ(table->row(2)->GetCellText(3), "intern Clavora ");
    frame->Grid->setRow(1);
    EXPECT_EQ(enabledItems(), (std::vector<bool>{true, true, true}));
    frame->Grid->setRow(2);
    EXPECT_EQ(enabledItems(), (std::vector<bool>{true, false, true}));
}

TEST_F(LinkedFilesFrameTest, OpenedForAHoldingSelectsItsFirstRow)
{
    auto form = std::make_unique<TContentForm>();
    form->resize(1200, 800);
    form->show();
    (void)link(makeFile("outside/plan.pdf"));
    (void)link(makeFile("outside/quittung.pdf"), kGuid);
    // No row has this number, so the check below fails if the timer never got to act.
    int selected = -1;
    std::string caption;
    // ShowLinkedFiles returns only after its window is closed, so a timer has to look at the
    // window and close it from inside the modal loop.
    auto* timer = new QTimer(form.get());
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, form.get(), [&, timer] {
        TWindowFrame* top = form->TopModalFrame();
        // The window can exist before its loop runs; closing it that early is avoided by waiting
        // for the next tick.
        if (!top || !top->modalLoopRunning())
            return;
        timer->stop();
        selected = frame->Grid->Row();
        caption = top->windowBar()->text().toStdString();
        top->WindowCloseBtnClick();
    });
    timer->start();
    frame->ShowLinkedFiles(form.get(), kKey, kGuid);
    // Row 0 is the heading and row 1 the link without a guid, so the holding's first link is row
    // 2.
    EXPECT_EQ(selected, 2);
    EXPECT_NE(caption.find("Schlüssel A"), std::string::npos) << caption;
    EXPECT_EQ(frame->parent(), nullptr) << "the frame left the freed window";
}

TEST_F(LinkedFilesFrameTest, RemovingTheLastLinkDeletesTheFileRecordAndAsksAboutTheDisk)
{
    const std::string path = makeFile("outside/plan.pdf");
    const std::int32_t first = link(path);
    // The same path linked twice gives two links that share one file record, which is why the
    // first removal leaves that record active.
    const std::int32_t second = link(path);
    const std::int32_t file = FileOfReference(first);
    show(kKey);

    frame->Grid->setRow(1);
    frame->DeleteEntry1Click();
    EXPECT_FALSE(activeInFile(first));
    EXPECT_TRUE(activeInFile(file)) << "one link is left";
    EXPECT_TRUE(dialogs.requests().empty()) << "nothing is asked";
    ASSERT_EQ(dataRows(), 1);

    dialogs.answer(mrNo); // the second button: "Delete file from disk"
    // The table was refilled after the first removal, so the second link has moved up to row 1.
    frame->Grid->setRow(1);
    frame->DeleteEntry1Click();
    EXPECT_FALSE(activeInFile(second));
    EXPECT_FALSE(activeInFile(file));
    ASSERT_EQ(dialogs.requests().size(), 1u);
    const TDialogRequest& question = dialogs.last();
    ASSERT_EQ(question.buttons.size(), 2u);
    EXPECT_EQ(question.buttons[0].caption, "Keep file");
    EXPECT_EQ(question.buttons[1].caption, "Delete file from disk");
    EXPECT_NE(question.text.find("plan.pdf"), std::string::npos);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(dataRows(), 0);
}

TEST_F(LinkedFilesFrameTest, KeepingTheFileLeavesItAndAFailedDeletionIsReported)
{
    const std::string kept = makeFile("outside/kept.pdf");
    (void)link(kept);
    show(kKey);
    // The first button, "Keep file"; the answer has to be queued before the click that asks.
    dialogs.answer(mrYes);
    frame->Grid->setRow(1);
    frame->DeleteEntry1Click();
    EXPECT_TRUE(fs::exists(kept));

    // A folder with content under the file's name cannot be removed like a file.
    const std::string stuck = makeFile("outside/stuck.pdf");
    (void)link(stuck);
    // Linked while it was still a file, then replaced by a folder of the same name. The file
    // inside matters, because an empty folder could be removed.
    fs::remove(stuck);
    fs::create_directories(stuck);
    testsupport::writeFileBytes(stuck + "/inside", "x");
    show(kKey);
    dialogs.answer(mrNo);
    frame->Grid->setRow(1);
    frame->DeleteEntry1Click();
    // A search from the end limited to position 0 can match only at the start, so this checks that
    // the report begins with the text.
    EXPECT_EQ(dialogs.last().text.rfind(lngNumberedText(189), 0), 0u) << dialogs.last().text;
    EXPECT_NE(dialogs.last().text.find(lngNumberedText(191)), std::string::npos);
}

TEST_F(LinkedFilesFrameTest, RemovingAndCopyingNeedTheEditRightOfTheRecordsPage)
{
    const std::string path = makeFile("outside/plan.pdf");
    const std::int32_t reference = link(path);
    // Withdrawn only after the link exists, so there is something to remove and to copy.
    auth.Levels[UserCanEditKeys] = UaNo;
    show(kKey);
    frame->Grid->setRow(1);
    frame->DeleteEntry1Click();
    EXPECT_TRUE(activeInFile(reference));
    frame->CopyToDatafolder1Click();
    EXPECT_EQ(FullPathOfFile(FileOfReference(reference)), path);
    EXPECT_EQ(boxes(TMsgDlgType::Error).size(), 2u) << "each refusal is shown";
    EXPECT_EQ(dataRows(), 1);
}

} // namespace
