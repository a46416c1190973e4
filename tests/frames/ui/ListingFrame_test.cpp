// The record listing frame on a small database: filling through the seek box and the building box, the newest of
// two overlapping fills winning, and the right-click rule.
#include "frames/ui/ListingFrameUnit.h"

#include "store/CoreModelTestSupport.h"
#include "store/ItemKinds.h"

#include "foundation/ItemListUnit.h"
#include "foundation/MessagePump.h"
#include "foundation/WaitPanelUnit.h"
#include "foundation/ui/QtMessagePump.h"
#include "tables/SearchLikeGoogleUnit.h"
#include "shell/ShellSession.h"
#include "shell/ShellPages.h"
#include "shell/UnitCV100Win.h"
#include "shell/ui/ComboHelpers.h"
#include "shell/ui/PaintHelpers.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPalette>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

class ListingFrameTest : public CoreModelTest
{
protected:
    void SetUp() override
    {
        CoreModelTest::SetUp();
        resetSession();
        installQtMessagePump();
        InstallSearchLikeGoogle();
        shellContext().database = [this] { return &db; };
        pageCallbacks().database = [this] { return &db; };
        house = named(kKindBuilding, "Haus");
        hall = named(kKindBuilding, "Halle");
        for (const char* name : {"Tür 1", "Tür 12", "Tor 1"})
            doors.push_back(named(kKindDoor, name));
        db.link(doors[0], house, kKindDoor, kKindBuilding);
        db.link(doors[2], hall, kKindDoor, kKindBuilding);
        db.rebuildListTexts();
        parent.resize(400, 400);
        frame = new TListingFrame(&parent);
        frame->Configure(kKindDoor, 0, 300, 300);
    }
    void TearDown() override
    {
        delete frame;
        shellContext() = {};
        pageCallbacks() = {};
        setMessagePump(nullptr);
        resetSession();
        CoreModelTest::TearDown();
    }
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < frame->ListBox->count(); ++i)
            out.push_back(frame->ListBox->item(i)->text().section('\t', 0, 0).toStdString());
        return out;
    }

    QWidget parent;
    TListingFrame* frame = nullptr;
    std::int32_t house = 0, hall = 0;
    std::vector<std::int32_t> doors;
};

TEST_F(ListingFrameTest, SeekBoxFiltersThroughTheSearchPhrase)
{
    frame->FillList();
    EXPECT_EQ(lines().size(), 3u);
    frame->SeekCombo->setEditText("\"1\"");
    EXPECT_EQ(lines(), (std::vector<std::string>{"Tor 1", "Tür 1"}));
    EXPECT_EQ(ids(frame->ListedIds().get()), (std::vector{doors[2], doors[0]}));
    EXPECT_TRUE(frame->SeekHint->isHidden());
}

// The search hint lies on the search field's own background: on the disabled field (a page in edit mode) no white
// box stands there, and the hint is drawn no darker than the field's other disabled texts.
TEST_F(ListingFrameTest, TheSearchHintOfADisabledFieldLooksDisabled)
{
    parent.show();
    frame->SetSeekHintText();
    ASSERT_FALSE(frame->SeekHint->isHidden());
    frame->SeekCombo->setEnabled(false);
    const QImage field = frame->SeekCombo->grab().toImage();
    const QRect hint = frame->SeekHint->geometry();
    const QColor background = field.pixelColor(hint.right() - 1, hint.center().y());
    EXPECT_NE(background, QColor(Qt::white)) << "a white box over the grey field";
    int darkest = 255;
    for (int y = hint.top(); y <= hint.bottom(); ++y)
        for (int x = hint.left(); x <= hint.right(); ++x)
            darkest = std::min(darkest, qGray(field.pixel(x, y)));
    EXPECT_GE(darkest, qGray(frame->SeekCombo->palette().color(QPalette::Disabled, QPalette::Text).rgb()) - 40)
        << "the hint drawn darker than disabled text";
}

TEST_F(ListingFrameTest, BuildingBoxNarrowsTheList)
{
    addComboEntry(frame->HouseCombo, "alle Gebäude", 0);
    addComboEntry(frame->HouseCombo, "Haus", house);
    frame->HouseCombo->show();
    frame->HouseCombo->setCurrentIndex(1);
    EXPECT_EQ(lines(), (std::vector<std::string>{"Tür 1"}));
    frame->allHouses1->trigger();
    EXPECT_EQ(lines().size(), 3u);
}

// The building box's all-entry menu item fills the list once, whether or not the entry changes.
TEST_F(ListingFrameTest, TheAllBuildingsItemFillsOnce)
{
    addComboEntry(frame->HouseCombo, "alle Gebäude", 0);
    addComboEntry(frame->HouseCombo, "Haus", house);
    frame->HouseCombo->show();
    for (const int from : {1, 0}) {
        frame->HouseCombo->setCurrentIndex(from);
        const std::int32_t before = frame->fills().fillCount();
        frame->allHouses1->trigger();
        EXPECT_EQ(frame->fills().fillCount(), before + 1) << from;
        EXPECT_EQ(lines().size(), 3u);
    }
}

// A fill of many records shows the wait panel until the list is filled; a short list fills without one.
TEST_F(ListingFrameTest, ALongFillShowsTheWaitPanel)
{
    struct TCountedPanel : IWaitPanel {
        explicit TCountedPanel(int& open) : m_open(open) { ++m_open; }
        ~TCountedPanel() override { --m_open; }
        void setText(const std::string&) override {}
        void addCancelButton(const std::string&) override {}
        void setProgressMax(int) override {}
        void setProgressPos(int) override {}
        bool cancelled() const override { return false; }
        int& m_open;
    };
    int open = 0;
    std::vector<std::string> shown;
    setWaitPanelFactory([&](const std::string& text, const std::string&) -> std::unique_ptr<IWaitPanel> {
        shown.push_back(text);
        return std::make_unique<TCountedPanel>(open);
    });
    int openWhileFilling = 0;
    QTimer::singleShot(0, frame, [&] { openWhileFilling = open; });
    frame->WaitPanelRecords = 3;
    frame->FillList();
    EXPECT_EQ(shown, (std::vector<std::string>{"Bitte warten"}));
    EXPECT_EQ(openWhileFilling, 1);
    EXPECT_EQ(open, 0);
    EXPECT_EQ(lines().size(), 3u);

    frame->WaitPanelRecords = 4;
    frame->FillList();
    EXPECT_EQ(shown.size(), 1u);
    setWaitPanelFactory({});
}

// The wait panel's bar follows a long fill of a shown list: the search, then the measuring of the lines, which the
// list's layout then finds done. A hidden list leaves its lines to be measured when it shows.
TEST_F(ListingFrameTest, ALongFillMovesTheWaitPanelsBar)
{
    struct TBarPanel : IWaitPanel {
        explicit TBarPanel(std::vector<int>& bar) : m_bar(bar) {}
        void setText(const std::string&) override {}
        void addCancelButton(const std::string&) override {}
        void setProgressMax(int n) override { m_bar.push_back(-n); }
        void setProgressPos(int n) override { m_bar.push_back(n); }
        bool cancelled() const override { return false; }
        std::vector<int>& m_bar;
    };
    std::vector<int> bar; // the maximum negated, then the positions
    setWaitPanelFactory([&](const std::string&, const std::string&) -> std::unique_ptr<IWaitPanel> {
        return std::make_unique<TBarPanel>(bar);
    });
    const auto* rows = qobject_cast<const TCheckListDelegate*>(frame->ListBox->itemDelegate());
    ASSERT_NE(rows, nullptr);
    frame->WaitPanelRecords = 3;
    // A hidden list (a page refreshed behind the one shown) is measured when it shows, not during the fill.
    frame->FillList();
    EXPECT_EQ(rows->measuredTexts(), 0);

    bar.clear();
    parent.show();
    frame->FillList();
    setWaitPanelFactory({});
    ASSERT_GE(bar.size(), 4u);
    EXPECT_EQ(bar.front(), -100);
    EXPECT_TRUE(std::is_sorted(bar.begin() + 1, bar.end())) << ::testing::PrintToString(bar);
    EXPECT_TRUE(std::any_of(bar.begin() + 1, bar.end(), [](int at) { return at > 0 && at < 100; }))
        << ::testing::PrintToString(bar);
    EXPECT_EQ(bar.back(), 100);

    const int measured = rows->measuredTexts();
    EXPECT_GT(measured, 0);
    ASSERT_EQ(frame->ListBox->count(), 3);
    EXPECT_GT(frame->ListBox->visualItemRect(frame->ListBox->item(2)).width(), 0); // lays the list out
    EXPECT_EQ(rows->measuredTexts(), measured);
}

TEST_F(ListingFrameTest, OverlappingKeystrokesLeaveOnlyTheLongerPhrasesList)
{
    frame->FillList();
    const int writesBefore = frame->listWrites();
    // The second keystroke arrives while the first fill lets messages run.
    QTimer::singleShot(0, frame, [this] { frame->SeekCombo->setEditText("tür 12"); });
    frame->SeekCombo->setEditText("tür");
    EXPECT_EQ(frame->listWrites(), writesBefore + 1);
    EXPECT_EQ(lines(), (std::vector<std::string>{"Tür 12"}));
}

TEST_F(ListingFrameTest, RightClickBelowTheLastLineClearsTheSelection)
{
    frame->FillList();
    frame->show();
    ASSERT_EQ(frame->ListBox->count(), 3);
    QSignalSpy clicks(frame, &TListingFrame::listBoxClicked);

    const QRect second = frame->ListBox->visualItemRect(frame->ListBox->item(1));
    QTest::mousePress(frame->ListBox->viewport(), Qt::RightButton, {}, second.center());
    EXPECT_EQ(frame->ListBox->currentRow(), 1);
    EXPECT_EQ(frame->SelectedId(), static_cast<std::int32_t>(frame->ListBox->item(1)->data(Qt::UserRole).toInt()));

    const QRect last = frame->ListBox->visualItemRect(frame->ListBox->item(2));
    QTest::mousePress(frame->ListBox->viewport(), Qt::RightButton, {}, QPoint(last.center().x(), last.bottom() + 20));
    EXPECT_EQ(frame->SelectedId(), 0);
    EXPECT_EQ(clicks.count(), 2);
}

// The keys move the record shown with the highlight; the program's own moves (a refill keeping the line, a page in
// edit mode) announce nothing, so a page being edited keeps what was typed.
TEST_F(ListingFrameTest, OnlyTheUsersMovesAnnounceTheHighlightedLine)
{
    frame->FillList();
    frame->show();
    QSignalSpy shown(frame, &TListingFrame::listBoxClicked);
    QTest::mouseClick(frame->ListBox->viewport(), Qt::LeftButton, {},
                      frame->ListBox->visualItemRect(frame->ListBox->item(1)).center());
    EXPECT_EQ(shown.count(), 1);
    frame->FillList();
    EXPECT_EQ(frame->ListBox->currentRow(), 1);
    EXPECT_EQ(shown.count(), 1);
    QTest::keyClick(frame->ListBox, Qt::Key_Down);
    EXPECT_EQ(shown.count(), 2);
    EXPECT_EQ(frame->SelectedId(), static_cast<std::int32_t>(frame->ListBox->item(2)->data(Qt::UserRole).toInt()));
    frame->setEnabled(false);
    frame->ListBox->setCurrentRow(0);
    frame->FillList();
    EXPECT_EQ(shown.count(), 2);
}

} // namespace
