// The keys page's holders grid and ring list as widgets: the grid shows the model's rows with the seek box in use,
// the footer buttons follow the selected holding, and the ring list with its popup.
#include "frames/ui/KeyHoldersView.h"

#include "frames/FramesTestSupport.h"

#include "frames/KeyHoldersUnit.h"
#include "frames/KeyLinksUnit.h"
#include "frames/ui/KeyRingListView.h"
#include "store/HolderLists.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

namespace
{

class KeyHoldersViewTest : public FramesDbTest
{
protected:
    void SetUp() override
    {
        FramesDbTest::SetUp();
        InstallKindFormatters(*db);
        {
            TWriteAccess access(*db);
            TUpdateBracket update(*db);
            ring = db->newRecord(14);
            db->setField(ring, "n", "Bund Nord");
            db->link(ring, 30, 14, 4);
            db->setField(30, "own",
                         HolderKeyOf(7, ring) + "=1|2024-01-02|||D1|M1;" + HolderKeyOf(6, 0) +
                             "=1|2024-01-03;E2=1|2024-01-04|||D3|K9");
        }
        db->rebuildListTexts();
        links.Holders = &holders;
        linksPage.show = [this](std::int32_t id) { return page.showKey(id); };
        links.Page = &linksPage;
    }

    TLinkingFrame doors, cylinders, groups;
    TKeyLinksPageStandIn linksPage;
    TKeyLinks links{doors, cylinders, groups};
    TKeyHolders holders;
    TKeyHoldersPageStandIn page{holders, [this] { links.ShowLinksOfCurrent(); }};
    std::int32_t ring = 0;
};

TEST_F(KeyHoldersViewTest, TheGridShowsTheRowsAndTheButtonsFollowTheSelection)
{
    TKeyHoldersView view(nullptr, holders);
    page.showKey(30);
    ASSERT_EQ(view.OwnersGrid->rowCount(), 3);
    EXPECT_EQ(view.OwnersGrid->columnCount(), 6);
    EXPECT_FALSE(view.KeyReturnBtn->isEnabled());

    const int ringRow = holders.Rows[0].holding->holderType == 7 ? 0 : holders.Rows[1].holding->holderType == 7 ? 1 : 2;
    view.OwnersGrid->setCurrentCell(ringRow, 0);
    EXPECT_TRUE(view.KeyReturnBtn->isEnabled());
    EXPECT_TRUE(view.KeyLostBtn->isEnabled());
    EXPECT_FALSE(view.KeyGotoMaBtn->isEnabled()) << "a key ring is no person";
    EXPECT_FALSE(view.KeyFoundBtn->isEnabled());

    view.OwnerSeekEd->setText(QStringLiteral("k9"));
    EXPECT_EQ(holders.SeekText, "k9");
    EXPECT_EQ(view.OwnersGrid->rowCount(), 1);
    EXPECT_EQ(view.OwnersGrid->item(0, 2)->text(), QStringLiteral("K9"));

    view.ShowDefectAndLostKeys->trigger();
    EXPECT_FALSE(holders.ShowDefectAndLost);
    view.ShowAllEntries->trigger();
    EXPECT_TRUE(view.ShowDefectAndLostKeys->isChecked());
    EXPECT_TRUE(view.OwnerSeekEd->text().isEmpty());
    EXPECT_EQ(view.OwnersGrid->rowCount(), 3);
}

// The seek box in the first heading leaves the heading's caption readable.
TEST_F(KeyHoldersViewTest, TheSeekBoxLeavesTheFirstHeadingReadable)
{
    TKeyHoldersView view(nullptr, holders);
    view.resize(600, 300);
    view.show();
    page.showKey(30);
    const QTableWidgetItem* heading = view.OwnersGrid->horizontalHeaderItem(0);
    ASSERT_NE(heading, nullptr);
    EXPECT_TRUE(heading->textAlignment() & Qt::AlignLeft);
    const QHeaderView* header = view.OwnersGrid->horizontalHeader();
    EXPECT_LT(header->sectionViewportPosition(0) + header->fontMetrics().horizontalAdvance(heading->text()) + 4,
              view.OwnerSeekEd->x());
}

TEST_F(KeyHoldersViewTest, TheRingListShowsTheKeysWithTheirMarkings)
{
    TKeyRingListView view(nullptr, links);
    page.showKey(ring);
    ASSERT_EQ(view.LinkKeysListBox->count(), 1);
    EXPECT_TRUE(view.LinkKeysListBox->item(0)->text().contains(QStringLiteral("(M1)")));
    view.LinkKeysListBox->setCurrentRow(0);
    EXPECT_EQ(links.SelectedRingKey, 0);
    view.ShowLinkedKey1->trigger();
    EXPECT_EQ(viewState().CurrentKeyId(), 30);
    ASSERT_NE(holders.SelectedHolding(false), nullptr);
    EXPECT_EQ(holders.SelectedHolding(false)->holderId, ring);
}

} // namespace
