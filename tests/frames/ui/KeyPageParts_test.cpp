// The holders grid, the ring's key list and the print popup plugged into the keys page: showing a key fills the
// grid, editing switches the holding actions off, a key ring lists its keys, and the page's print hooks reach the
// key-list print.
#include "frames/ui/FrameKeysView.h"

#include "frames/FramesTestSupport.h"

#include "foundation/MessagePump.h"
#include "foundation/ui/QtMessagePump.h"
#include "frames/PrintService.h"
#include "tables/SearchLikeGoogleUnit.h"
#include "frames/ui/KeyHoldersView.h"
#include "frames/ui/KeyPartsSetup.h"
#include "frames/ui/KeyRingListView.h"
#include "store/HolderLists.h"
#include "shell/Services.h"
#include "support/ReceiptPrintingStub.h"

#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>

namespace
{

// Notes whether each list print asked for the spreadsheet and reports it as cancelled, so nothing
// is printed.
class TRecordingPrintService : public TReceiptPrintingStub
{
public:
    TPrintResult PrintList(const TPrintJob& job) override
    {
        jobs.push_back(job.preselectSpreadsheet);
        return {TPrintOutcome::Cancelled, {}};
    }
    std::vector<bool> jobs;
};

class KeyPagePartsTest : public FramesDbTest
{
protected:
    void SetUp() override
    {
        FramesDbTest::SetUp();
        installQtMessagePump();
        InstallSearchLikeGoogle();
        InstallKindFormatters(*db);
        {
            // The inner block ends the update and the write access before the list texts are
            // rebuilt.
            TWriteAccess access(*db);
            TUpdateBracket update(*db);
            ring = db->newRecord(14);
            db->setField(ring, "n", "Bund Nord");
            db->link(ring, 30, 14, 4);
            // Key 30 gets two holdings, separated by a semicolon: one by the ring, one by E2. Each
            // starts with its quantity and date and ends with its marking, here M1 and K9.
            db->setField(30, "own", HolderKeyOf(7, ring) + "=1|2024-01-02|||D1|M1;E2=1|2024-01-04|||D3|K9");
        }
        db->rebuildListTexts();
        installService<IReceiptPrinting>(&printing);
        page = std::make_unique<TFrameKeysView>(nullptr);
        page->SetupFrame();
        page->refresh();
    }
    void TearDown() override
    {
        // The page goes first, while the print service and the client it works with are still
        // there.
        page.reset();
        installService<IReceiptPrinting>(nullptr);
        setMessagePump(nullptr);
        FramesDbTest::TearDown();
    }

    TRecordingPrintService printing;
    std::unique_ptr<TFrameKeysView> page;
    std::int32_t ring = 0;
};

TEST_F(KeyPagePartsTest, ShowingAKeyFillsTheHoldersGridAndEditingSwitchesTheActionsOff)
{
    TKeyPageParts* parts = keyPageParts();
    ASSERT_NE(parts, nullptr);
    auto* grid = page->findChild<QTableView*>(QStringLiteral("OwnersGrid"));
    ASSERT_NE(grid, nullptr);
    // The grid sits in the holders view, which in turn sits in the panel, hence two steps up. The
    // action buttons are placed apart from it, in the page's foot.
    EXPECT_EQ(grid->parentWidget()->parentWidget(), page->HoldersPanel);
    EXPECT_NE(page->FootPanel->findChild<QPushButton*>(QStringLiteral("KeyReturnBtn")), nullptr);

    page->keys().ShowItem(30);
    EXPECT_EQ(grid->model()->rowCount(), 2);
    // The actions follow the selected holding, so a row has to be chosen before there is anything
    // to switch off.
    grid->setCurrentIndex(grid->model()->index(0, 0));
    EXPECT_TRUE(parts->Holders.Actions.details);

    ASSERT_TRUE(page->keys().BeginEdit());
    // A default-made look is the state with no action offered, although the row was selected
    // before the edit began.
    EXPECT_EQ(parts->Holders.Actions, THoldingActionsLook{});
    page->keys().CancelBtnClick();
}

TEST_F(KeyPagePartsTest, AKeyRingListsItsKeysOnItsSheet)
{
    page->keys().ShowItem(ring);
    auto* list = page->LinkKeysSheet->findChild<QListWidget*>(QStringLiteral("LinkKeysListBox"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 1);
    // The marking comes from key 30's holding by this ring, not from the link between the two.
    EXPECT_TRUE(list->item(0)->text().contains(QStringLiteral("(M1)")));
}

TEST_F(KeyPagePartsTest, ThePagesPrintCommandsReachTheKeyList)
{
    // False because the recording service answers Cancelled; the single entry in jobs shows that
    // the request did get there.
    EXPECT_FALSE(page->keys().Print(true));
    EXPECT_EQ(printing.jobs, std::vector<bool>{true}) << "the export command presets the spreadsheet";
}

} // namespace
