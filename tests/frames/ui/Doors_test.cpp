// The doors page driven through its widgets on the page tests' database (buildings 40-43, doors 50 "Tür 1" and
// 51 "Kellertür", cylinders 20 and 21, keys 30 and 31).
#include "frames/ui/FrameDoors2View.h"

#include "frames/FramesTestSupport.h"

#include "frames/ui/ListingFrameUnit.h"
#include "shell/MainCommands.h"
#include "shell/ui/ComboHelpers.h"
#include "shell/ui/StringGrid.h"
#include "store/CoreGlobals.h"
#include "store/StoreSession.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

namespace
{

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
    EXPECT_TRUE(db->isLinked(id, kDoorBuildingKind, 42));
    EXPECT_EQ(view->ListingFrame->ListBox->count(), 3);
    EXPECT_EQ(view->KeysGrid->cells().rowCount(), 2) << "heading and one empty data row";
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

} // namespace
