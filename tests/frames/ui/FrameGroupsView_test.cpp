// The key-groups page driven through its widgets: the list, the buttons of the row, the inputs and a linking frame.
#include "frames/ui/FrameGroupsView.h"

#include "frames/FramesTestSupport.h"

#include "foundation/MessagePump.h"
#include "foundation/ui/QtMessagePump.h"
#include "tables/SearchLikeGoogleUnit.h"
#include "frames/ui/LinkingFrameView.h"
#include "frames/ui/ListingFrameUnit.h"
#include "shell/ShellPages.h"
#include "shell/ui/PageFrames.h"
#include "store/KeySystems.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace
{

// The page is a child of the parent widget but is deleted by TearDown. Qt takes a deleted child
// off its parent's list, so parent, destroyed later with the fixture, does not delete it a second
// time.
class FrameGroupsViewTest : public FramesDbTest
{
protected:
    void SetUp() override
    {
        FramesDbTest::SetUp();
        installQtMessagePump();
        InstallSearchLikeGoogle();
        LoadKeySystemNames(); // "Anlage1" ... for the locking-system combos
        page = new TFrameGroupsView(&parent);
        // The frame is set up before refresh fills its list, the same state the installed maker
        // gives a page while a client is open.
        page->SetupGroupsFrame();
        page->refresh();
        parent.resize(900, 600);
        // No layout ties the page to its parent, so it needs its own size for the clicks to land
        // on laid-out widgets.
        page->resize(900, 600);
        // isVisible() is true only if every ancestor is shown too, so the button checks below
        // depend on this.
        parent.show();
    }
    void TearDown() override
    {
        delete page;
        setMessagePump(nullptr);
        FramesDbTest::TearDown();
    }

    // Searches the whole tree below the page. The check is a non-fatal EXPECT because a fatal one
    // cannot stand in a function that returns a value; after a failure the caller still gets the
    // null.
    template <typename T> T* child(const char* name) const
    {
        T* found = page->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Finds the line by the id kept in its user role, so the tests do not depend on the sort
    // order. The click goes to the viewport, which is where a Qt item view takes its mouse events
    // and whose coordinates visualItemRect uses.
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

    QWidget parent;
    TFrameGroupsView* page = nullptr;
};

TEST_F(FrameGroupsViewTest, ComponentsCarryTheirNames)
{
    for (const char* name : {"NewBtn", "EdBtn", "CancelBtn", "KillBtn", "SaveBtn", "PrintBtn", "BtnPanel", "EdPanel",
                             "ListingFrame", "NameEd", "KeysystemCombo", "RemMemo", "LinkPageControl",
                             "KeysPageControl", "LinkSubgroupsFrame", "LinkCylsFrame", "LinkKeysFrame"})
        EXPECT_NE(page->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(page->ListingFrame->ListBox->count(), 2);
}

// The installed maker makes the page, sets it up and fills its list only while a client is open.
TEST_F(FrameGroupsViewTest, InstalledPageIsSetUpAndFilledWhileAClientIsOpen)
{
    InstallGroupsPage();
    const TPageFrameMaker maker = pageFrameMaker(pgGroups);
    ASSERT_TRUE(maker);
    QWidget owner;
    auto* made = dynamic_cast<TFrameGroupsView*>(maker(&owner));
    ASSERT_NE(made, nullptr);
    // The owner is never shown, so isVisible() would be false here; isVisibleTo asks whether the
    // combo would appear once the page does.
    EXPECT_TRUE(made->ListingFrame->SysCombo->isVisibleTo(made)); // set up
    EXPECT_EQ(made->ListingFrame->ListBox->count(), 2);

    // The maker stays registered. With the client closed it still returns a page that is set up,
    // but its list has 0 lines instead of 2.
    db->closeDB();
    auto* closed = dynamic_cast<TFrameGroupsView*>(maker(&owner));
    ASSERT_NE(closed, nullptr);
    EXPECT_TRUE(closed->ListingFrame->SysCombo->isVisibleTo(closed));
    EXPECT_EQ(closed->ListingFrame->ListBox->count(), 0);
    // The registration outlives the test, so it is taken back for those that follow.
    registerPageFrameMaker(pgGroups, nullptr);
}

TEST_F(FrameGroupsViewTest, ShowEditAndSaveThroughTheWidgets)
{
    clickLine(10);
    auto* name = child<QLineEdit>("NameEd");
    EXPECT_EQ(name->text(), "Alpha");
    EXPECT_TRUE(name->isReadOnly());
    EXPECT_TRUE(child<QToolButton>("EdBtn")->isVisible());
    EXPECT_FALSE(child<QToolButton>("SaveBtn")->isVisible());

    // Typing into the read-only name beeps and shows the hint.
    QTest::keyClick(name, Qt::Key_A);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(name->text(), "Alpha");

    QTest::mouseClick(child<QToolButton>("EdBtn"), Qt::LeftButton);
    EXPECT_FALSE(name->isReadOnly());
    EXPECT_TRUE(child<QToolButton>("SaveBtn")->isVisible());
    // The list is locked during an edit, so no other group can be chosen before Save.
    EXPECT_FALSE(page->ListingFrame->isEnabled());
    name->setText("Alpha Nord");
    // The line break is stored as a comma: "erste\nzweite" ends up as "erste,zweite" in field "r".
    child<QPlainTextEdit>("RemMemo")->setPlainText("erste\nzweite");
    QTest::mouseClick(child<QToolButton>("SaveBtn"), Qt::LeftButton);
    EXPECT_EQ(fieldInFile(10, "n"), "Alpha Nord");
    EXPECT_EQ(fieldInFile(10, "r"), "erste,zweite");
    EXPECT_TRUE(name->isReadOnly());
    EXPECT_TRUE(page->ListingFrame->isEnabled());
}

TEST_F(FrameGroupsViewTest, LinkEditingChecksACylinderAndMarksTheSheet)
{
    clickLine(10);
    QTest::mouseClick(child<QToolButton>("EdBtn"), Qt::LeftButton);
    auto* cylinders = child<TLinkingFrameView>("LinkCylsFrame");
    // The cylinders' sheet has to be the current tab, otherwise its edit button is not visible and
    // cannot be clicked.
    page->LinkPageControl->setCurrentIndex(1);
    ASSERT_TRUE(cylinders->EdBtn->isVisible());
    QTest::mouseClick(cylinders->EdBtn, Qt::LeftButton);
    ASSERT_TRUE(cylinders->CheckListBox->isVisible());
    EXPECT_FALSE(page->KeysystemCombo->isEnabled()) << "the locking system is fixed now";
    // Fatal on purpose, since item(0) below would be null in an empty list.
    ASSERT_EQ(cylinders->CheckListBox->count(), 2);
    cylinders->CheckListBox->item(0)->setCheckState(Qt::Checked);
    // The page's own Save button ends the link editing as well: the checked cylinder is stored,
    // the tab gets its dot and the plain list shows one entry.
    QTest::mouseClick(child<QToolButton>("SaveBtn"), Qt::LeftButton);
    EXPECT_EQ(page->groups().EditState, esView);
    EXPECT_TRUE(page->LinkPageControl->tabText(1).endsWith(QString::fromUtf8(" •")));
    EXPECT_EQ(cylinders->Listbox->count(), 1);
}

} // namespace
