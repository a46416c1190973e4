// The key-cabinets page driven through its widgets: the list, the users box, the keys grid with its seek box, and
// the listing grid's tab cells drawn left and flush right.
#include "frames/ui/FrameCabinetView.h"

#include "frames/FramesTestSupport.h"
#include "store/ItemKinds.h"

#include "foundation/MessagePump.h"
#include "foundation/ui/QtMessagePump.h"
#include "tables/SearchLikeGoogleUnit.h"
#include "frames/ui/ListingFrameUnit.h"
#include "frames/ui/ListingGridFrameUnit.h"
#include "tables/GridHelpers.h"
#include "tables/ui/StringGrid.h"
#include "store/KeySystems.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

namespace
{

// Drives the page inside a shown parent widget, because mouse clicks and the isVisible() checks
// need a window on screen. The database is filled completely before the page is built and
// refreshed.
class FrameCabinetViewTest : public FramesDbTest
{
protected:
    void SetUp() override
    {
        FramesDbTest::SetUp();
        installQtMessagePump();
        InstallSearchLikeGoogle();
        LoadKeySystemNames();
        // Cabinet 61 "Schrank A" with user anna and keys 30 (hook "H1", "ct" 3) and 31.
        ASSERT_TRUE(db->ensureRecord(61, kKindCabinet));
        db->setField(61, "n", "Schrank A");
        db->link(61, 2, kKindCabinet, 1);
        db->link(61, 30, kKindCabinet, 4);
        db->link(61, 31, kKindCabinet, 4);
        // Both attributes sit on the link between key 30 and cabinet 61, not on the key, so the
        // links are made first. Key 31 gets none.
        ASSERT_TRUE(db->setLinkAttr(30, 61, "po", "H1"));
        ASSERT_TRUE(db->setLinkAttr(30, 61, "ct", "3"));
        // The records were written directly, so the list texts are rebuilt before the page reads
        // them. Saving here also puts the user link on file, which gives the check for its removal
        // at the end something to remove.
        db->rebuildListTexts();
        db->flushCacheAndSaveDB();
        page = new TFrameCabinetView(&parent);
        page->SetupCabinetFrame();
        page->refresh();
        parent.resize(900, 600);
        page->resize(900, 600);
        parent.show();
    }
    void TearDown() override
    {
        // The parent is a member and would delete the page only after TearDown, when the database
        // is already gone. Deleting the page here also takes it off the parent's child list, so it
        // is not deleted twice.
        delete page;
        setMessagePump(nullptr);
        FramesDbTest::TearDown();
    }

    // Finds the line by the record id in its user role, so the sort order does not matter. Making
    // the row current first scrolls it into view; the click then goes to the viewport, which is
    // where an item view receives its mouse events.
    void clickLine(std::int32_t id)
    {
        QListWidget* list = page->ListingFrame->ListBox;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toLongLong() == id) {
                list->setCurrentRow(i);
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(i)).center());
                return;
            }
        ADD_FAILURE() << "no line for " << id;
    }
    const TGridCells& grid() const { return page->KeysListingGridFrame->Grid->cells(); }

    QWidget parent;
    TFrameCabinetView* page = nullptr;
};

TEST_F(FrameCabinetViewTest, ShowsTheCabinetItsUsersAndItsKeysAndSearchesThem)
{
    for (const char* name : {"NewBtn", "EdBtn", "SaveBtn", "ListingFrame", "NameEd", "PanelEd", "ColEd", "RowEd",
                             "RemMemo", "UsersPanel", "UsersBox", "PageControl1", "KeysSheet", "KeysListingGridFrame"})
        EXPECT_NE(page->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    clickLine(61);
    EXPECT_EQ(page->NameEd->text(), "Schrank A");
    EXPECT_TRUE(page->NameEd->isReadOnly());
    ASSERT_GE(page->UsersBox->count(), 1);
    EXPECT_FALSE(page->UsersBox->isEnabled());
    EXPECT_EQ(page->UsersBox->item(0)->checkState(), Qt::Checked);
    // Three rows are the heading plus keys 30 and 31.
    EXPECT_EQ(grid().rowCount(), 3);
    EXPECT_EQ(grid().cell(0, 0), " " + CoreText(99));
    EXPECT_EQ(grid().cell(0, GridRowOfObject(grid(), 30)), " H1");
    // The text starts with a tab, so its left part is empty and the whole stock is drawn flush
    // right. The 3 is the "ct" attribute of the link.
    EXPECT_EQ(grid().cell(2, GridRowOfObject(grid(), 30)), "\t3 /   ? ");

    // Typing into the seek box hides the placeholder and narrows the grid; emptying it brings both back.
    QComboBox* seek = page->KeysListingGridFrame->SeekCombo;
    QLabel* placeholder = page->KeysListingGridFrame->Placeholder;
    EXPECT_TRUE(placeholder->isVisible());
    seek->setEditText(QString::fromUtf8("General"));
    EXPECT_FALSE(placeholder->isVisible());
    // The term fits key 31 only, so the heading and one key remain: 3 rows become 2.
    EXPECT_EQ(grid().rowCount(), 2);
    EXPECT_GT(GridRowOfObject(grid(), 31), 0);
    // Refilling the grid must leave the typed term alone, or the user would lose it while typing.
    EXPECT_EQ(seek->currentText(), QString::fromUtf8("General"));
    seek->setEditText(QString());
    EXPECT_TRUE(placeholder->isVisible());
    EXPECT_EQ(grid().rowCount(), 3);

    // Editing as a user administrator enables the users box; a cleared check mark is saved.
    QTest::mouseClick(page->EdBtn, Qt::LeftButton);
    // This has to stop the test on failure: setCheckState() also works on a disabled list, so the
    // steps below would prove nothing about the user's rights.
    ASSERT_TRUE(page->UsersBox->isEnabled());
    page->UsersBox->item(0)->setCheckState(Qt::Unchecked);
    QTest::mouseClick(page->SaveBtn, Qt::LeftButton);
    EXPECT_FALSE(linkedInFile(61, 1, 2));
    EXPECT_FALSE(page->UsersBox->isEnabled());
}

TEST(ListingGridDelegate, ACellWithATabShowsItsLeftPartLeftAndItsRightPartFlushRight)
{
    QStandardItemModel model(2, 1);
    model.setData(model.index(1, 0), QString::fromUtf8("A\tB"));
    TListingGridDelegate delegate;
    // Paints the text into a white 300 by 20 image and returns, in rising order, each x that has a
    // pixel darker than 128. The break enters a column once, so front() and back() are the
    // leftmost and rightmost ink.
    const auto inkColumns = [&](const QString& text) {
        model.setData(model.index(1, 0), text);
        QImage image(300, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 300, 20);
        option.palette.setColor(QPalette::Text, Qt::black);
        delegate.paint(&painter, option, model.index(1, 0));
        painter.end();
        std::vector<int> columns;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (qGray(image.pixel(x, y)) < 128) {
                    columns.push_back(x);
                    break;
                }
        return columns;
    };
    const std::vector<int> both = inkColumns(QString::fromUtf8("A\tB"));
    ASSERT_FALSE(both.empty());
    EXPECT_LT(both.front(), 20); // A at the left
    EXPECT_GT(both.back(), 280); // B flush right
    // The empty band from 41 to 259 proves two separate parts; a single run of text stretched over
    // the cell would leave ink there.
    EXPECT_TRUE(std::none_of(both.begin(), both.end(), [](int x) { return x > 40 && x < 260; }));
    // With nothing after the tab, the last ink must be the A itself, left of 40.
    const std::vector<int> onlyLeft = inkColumns(QString::fromUtf8("A\t"));
    ASSERT_FALSE(onlyLeft.empty());
    EXPECT_LT(onlyLeft.back(), 40);
}

} // namespace
