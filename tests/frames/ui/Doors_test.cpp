// The doors page driven through its widgets on the page tests' database (buildings 40-43, doors 50 "Tür 1" and
// 51 "Kellertür", cylinders 20 and 21, keys 30 and 31).
#include "frames/ui/FrameDoors2View.h"

#include "frames/FramesTestSupport.h"
#include "store/ItemKinds.h"

#include "frames/ui/DoorKeysGrid.h"
#include "frames/ui/ListingFrameUnit.h"
#include "shell/FeatureServices.h"
#include "shell/MainCommands.h"
#include "shell/ui/ComboHelpers.h"
#include "tables/ui/StringGrid.h"
#include "store/CoreGlobals.h"
#include "store/KeySystems.h"
#include "store/StoreSession.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace
{

// A floor-plan view that answers only which plan holds a door's symbol.
class TPlanOfDoor : public IFloorplanView
{
public:
    void ShowFloorplan(bool, std::int32_t) override {}
    bool FloorplanPanelVisible() const override { return false; }
    bool HasFloorplanPicture(std::int32_t, const std::string&) const override { return false; }
    std::int32_t FloorplanOfDoor(std::int32_t door) const override { return planOf(door); }
    void CloseFloorplan() override {}
    void FollowPlanPicture() override {}
    bool FloorplanPageKey(int, bool) override { return false; }
    std::function<std::int32_t(std::int32_t)> planOf;
};

class DoorsPageTest : public FramesDbTest
{
protected:
    void SetUp() override
    {
        FramesDbTest::SetUp();
        InstallKindFormatters(*db);
        db->rebuildListTexts();
        view = std::make_unique<TFrameDoors2View>(nullptr);
        view->resize(900, 600);
        view->SetupDoorsFrame();
        view->refresh();
    }
    void TearDown() override
    {
        view.reset();
        storeSession().HiddenKeySystemsOfUser = nullptr;
        FramesDbTest::TearDown();
    }
    TFrameDoors2& page() { return view->page(); }

    std::unique_ptr<TFrameDoors2View> view;
};

TEST_F(DoorsPageTest, ANewDoorIsSavedThroughTheWidgets)
{
    EXPECT_EQ(view->ListingFrame->ListBox->count(), 2);
    view->NewBtn->click();
    ASSERT_EQ(page().EditState, esNew);
    EXPECT_TRUE(view->HouseCombo->isEnabled());
    view->DoorNameEd->setText(QStringLiteral("Hintertür"));
    ComboSelectObject(view->HouseCombo, 42, 0);
    view->FloorEd->setText(QStringLiteral(" 2 "));
    view->SaveBtn->click();
    const std::int32_t id = page().CurrentId;
    ASSERT_NE(id, 0);
    EXPECT_EQ(page().EditState, esView);
    EXPECT_EQ(db->getField(id, "n"), "Hintertür");
    EXPECT_EQ(db->getField(id, "flr"), "2");
    EXPECT_TRUE(db->isLinked(id, kKindBuilding, 42));
    EXPECT_EQ(view->ListingFrame->ListBox->count(), 3);
    EXPECT_EQ(view->KeysGrid->cells().rowCount(), 2) << "heading and one empty data row";
    EXPECT_TRUE(boxes(TMsgDlgType::Error).empty());
}

// A door with a cylinder of locking system 1: typing the name of another cylinder of that system shows its lock
// number in "Schließung:" (the field only shows it), and saving links the door to that cylinder, which keeps its
// lock number.
// A building saved while the page shows a door is offered as soon as the door is changed, also after refreshes
// and after a cancelled change.
TEST_F(DoorsPageTest, ABuildingSavedMeanwhileIsOfferedWhenTheDoorIsChanged)
{
    page().ShowItem(50);
    const auto offers = [this](std::int32_t building) {
        return view->HouseCombo->findData(QVariant::fromValue<qint64>(building)) >= 0;
    };
    std::int32_t added = 0;
    {
        TWriteAccess access(*db);
        TUpdateBracket update(*db);
        added = db->newNamedRecord(kKindBuilding, "Neubau", "");
    }
    ASSERT_NE(added, 0);
    view->refresh();
    view->refresh();
    view->EdBtn->click();
    ASSERT_NE(page().EditState, esView);
    EXPECT_TRUE(offers(added));
    EXPECT_EQ(ComboSelectedObject(view->HouseCombo, 0), db->firstLink(50, kKindBuilding)) << "the door's own";
    view->CancelBtn->click();

    {
        TWriteAccess access(*db);
        TUpdateBracket update(*db);
        added = db->newNamedRecord(kKindBuilding, "Anbau", "");
    }
    view->EdBtn->click();
    EXPECT_TRUE(offers(added)) << "a second change after a cancel";
    view->CancelBtn->click();
}

TEST_F(DoorsPageTest, TypingACylinderOfTheSystemShowsItsLockNumberAndSavingLinksIt)
{
    {
        TWriteAccess access(*db);
        TUpdateBracket update(*db);
        db->link(50, 20, kKindDoor, kKindCylinder);
    }
    LoadKeySystemNames();
    view->SetupDoorsFrame();
    view->show();
    page().ShowItem(50);
    EXPECT_EQ(view->CylLockEd->text(), QStringLiteral("12"));
    view->EdBtn->click();
    ASSERT_NE(page().EditState, esView);
    EXPECT_TRUE(view->CylLockEd->isReadOnly());
    view->CylCombo->setFocus();
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(view->CylCombo, &focusIn);
    QLineEdit* typed = view->CylCombo->lineEdit();
    typed->selectAll();
    QTest::keyClick(typed, Qt::Key_Backspace);
    EXPECT_EQ(view->CylLockEd->text(), QString()) << "no cylinder named: nothing to show";
    QTest::keyClicks(typed, QStringLiteral("Zyl 12a"));
    EXPECT_EQ(view->CylCombo->currentText(), QStringLiteral("Zyl 12a"));
    EXPECT_EQ(view->CylLockEd->text(), QStringLiteral("12a"));
    view->SaveBtn->click();
    EXPECT_EQ(page().EditState, esView);
    EXPECT_TRUE(linkedInFile(50, kKindCylinder, 21));
    EXPECT_FALSE(linkedInFile(50, kKindCylinder, 20));
    EXPECT_EQ(fieldInFile(21, "k603"), "12a");
    EXPECT_EQ(fieldInFile(20, "k603"), "12");
    EXPECT_EQ(view->CylLockEd->text(), QStringLiteral("12a"));
    EXPECT_TRUE(boxes(TMsgDlgType::Error).empty());
}

TEST_F(DoorsPageTest, FloorPlanKeysAndPrintAnswerNotAvailableYet)
{
    page().ShowItem(50);
    EXPECT_TRUE(view->PrintBtn->isVisibleTo(view.get()));
    EXPECT_TRUE(view->HandlePageKey(Qt::Key_F11));
    EXPECT_FALSE(view->HandlePageKey(Qt::Key_F5));
    view->PrintBtn->click();
    const std::vector<std::string> notices = boxes(TMsgDlgType::Information);
    EXPECT_EQ(notices, std::vector<std::string>(2, notAvailableText()));
}

// "zeige Tür im Grundriss ..." is offered only for a door whose symbol lies on a floor plan; the view is asked about
// the door shown, and without the view nothing is offered.
TEST_F(DoorsPageTest, ShowingTheDoorInTheFloorPlanNeedsItsSymbol)
{
    std::vector<std::int32_t> asked;
    const auto offered = [this](std::int32_t door) {
        if (door != 0)
            page().ShowItem(door);
        else
            view->NewBtn->click();
        emit view->ListPopup->aboutToShow();
        const bool enabled = view->ShowInFloorplan1->isEnabled();
        if (door == 0)
            view->CancelBtn->click();
        return enabled;
    };
    EXPECT_FALSE(offered(50)) << "no floor-plan view";

    TPlanOfDoor plans;
    plans.planOf = [&asked](std::int32_t door) {
        asked.push_back(door);
        return door == 50 ? 70 : 0;
    };
    const TScopedService<IFloorplanView> installed(&plans);
    const struct {
        std::int32_t door;
        bool offered;
    } cases[] = {{50, true}, {51, false}, {0, false}};
    for (const auto& c : cases)
        EXPECT_EQ(offered(c.door), c.offered) << "door " << c.door;
    EXPECT_EQ(asked, (std::vector<std::int32_t>{50, 51})) << "a door being made is never asked about";
}

// The keys grid's cells: the list text split at a tab with the second part (at most 126 characters) flush right
// after the first, the stock right-aligned 8 pixels from the edge, the holders 2 pixels in, all 2 pixels below the
// top.
TEST_F(DoorsPageTest, TheKeysGridCellsAreAlignedAsTheirColumnSays)
{
    const QFontMetrics metrics(view->KeysGrid->font());
    const QRect cell(10, 20, 200, 22);
    const auto tabbed = DoorKeysCellPieces(0, cell, QStringLiteral(" K 1\tA7"), metrics);
    ASSERT_EQ(tabbed.size(), 2u);
    EXPECT_EQ(tabbed[0].text, QStringLiteral(" K 1"));
    EXPECT_EQ(tabbed[0].rect.topLeft(), QPoint(12, 22));
    EXPECT_TRUE(tabbed[0].align & Qt::AlignLeft);
    EXPECT_EQ(tabbed[1].text, QStringLiteral("A7"));
    EXPECT_EQ(tabbed[1].rect.left(), 12 + metrics.horizontalAdvance(QStringLiteral(" K 1")) + 8);
    EXPECT_EQ(tabbed[1].rect.right(), cell.right() - 4);
    EXPECT_TRUE(tabbed[1].align & Qt::AlignRight);
    const auto longRight = DoorKeysCellPieces(0, cell, QStringLiteral("A\t") + QString(200, QLatin1Char('x')), metrics);
    ASSERT_EQ(longRight.size(), 2u);
    EXPECT_EQ(longRight[1].text.size(), 126);
    EXPECT_EQ(DoorKeysCellPieces(0, cell, QStringLiteral(" K 1"), metrics).size(), 1u);

    const auto stock = DoorKeysCellPieces(1, cell, QStringLiteral("2 /  3"), metrics);
    ASSERT_EQ(stock.size(), 1u);
    EXPECT_EQ(stock[0].rect.right(), cell.right() - 8);
    EXPECT_EQ(stock[0].rect.top(), 22);
    EXPECT_TRUE(stock[0].align & Qt::AlignRight);
    const auto holders = DoorKeysCellPieces(2, cell, QStringLiteral(" A; B"), metrics);
    ASSERT_EQ(holders.size(), 1u);
    EXPECT_EQ(holders[0].rect.topLeft(), QPoint(12, 22));
    EXPECT_TRUE(holders[0].align & Qt::AlignLeft);
}

// The first two columns are as wide as their widest text (heading included) and "X "; the holders take the rest of
// the grid's width less 26.
TEST_F(DoorsPageTest, TheKeysGridColumnsFollowTheirTexts)
{
    {
        TWriteAccess access(*db);
        TUpdateBracket update(*db);
        db->link(50, 30, kKindDoor, kKindKey);
        db->setField(30, "cnt", "12345");
        db->setField(30, "total", "67890");
    }
    view->refresh();
    view->showItem(50);
    const TStringGrid* grid = view->KeysGrid;
    ASSERT_EQ(grid->cells().cell(1, 1), "12345 / 67890");
    const QFontMetrics metrics(grid->font());
    const int extra = metrics.horizontalAdvance(QStringLiteral("X "));
    const auto widest = [&](int col) {
        int w = 0;
        for (int row = 0; row < grid->cells().rowCount(); ++row)
            w = std::max(w, metrics.horizontalAdvance(QString::fromStdString(grid->cells().cell(col, row))));
        return w;
    };
    EXPECT_EQ(grid->columnWidth(0), widest(0) + extra);
    EXPECT_EQ(grid->columnWidth(1), widest(1) + extra);
    EXPECT_EQ(grid->columnWidth(2),
              std::max(0, grid->contentsRect().width() - grid->columnWidth(0) - grid->columnWidth(1) - 26));
}

} // namespace
