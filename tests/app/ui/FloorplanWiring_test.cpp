// The floor-plan view in the program as it starts: the doors page's plan panel, a picture imported through the
// view, a door symbol placed for the page's door, and the keys that show, hide and move the view. Only the file
// dialog, the message boxes and the door choice of the object selection window are scripted.
#include "admin/FloorplanUnit.h"
#include "admin/ui/FloorplanFrameUnit.h"
#include "tests/app/ui/RunningProgram.h"

#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "frames/FrameDoors2Unit.h"
#include "frames/ui/FrameDoors2View.h"
#include "frames/ui/ListingFrameUnit.h"
#include "shell/FeatureServices.h"
#include "shell/LoginLogic.h"
#include "shell/ShellPages.h"
#include "shell/ShellSession.h"
#include "shell/StartModes.h"
#include "shell/UserAuthUnit.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ClavoraMain.h"
#include "shell/ui/LoginChain.h"
#include "shell/ui/LoginView.h"
#include "shell/ui/PageFrames.h"
#include "store/CoreGlobals.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"
#include "shell/Services.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

class TOneDoorChoice : public IObjectSelection
{
public:
    std::int32_t ChooseDoorOnFloor(std::int32_t, const std::string&) override { return door; }
    std::int32_t ChooseBuilding() override { return 0; }
    std::int32_t door = 0;
};

class FloorplanWiringTest : public RunningProgram
{
protected:
    void TearDown() override
    {
        setFloorplanFileChooser({});
        RunningProgram::TearDown();
    }
    // The building "Haus Nord" with the door "Eingang" on floor "EG", made as the logged-in user.
    struct TDoorOnFloor {
        std::int32_t building = 0;
        std::int32_t door = 0;
    };
    static TDoorOnFloor makeDoorOnFloor()
    {
        TDoorOnFloor made;
        TWriteAccess access(*MainDB);
        EXPECT_TRUE(access.held());
        TUpdateBracket update(*MainDB);
        made.building = MainDB->newRecord(2);
        MainDB->setField(made.building, "n", "Haus Nord");
        made.door = MainDB->newRecord(3);
        MainDB->setField(made.door, "n", "Eingang");
        MainDB->setField(made.door, "flr", "EG");
        MainDB->link(made.building, made.door, 2, 3);
        return made;
    }
    // The doors page showing the door, after the views took in the new records.
    static TFrameDoors2View* doorsPageShowing(TClavoraForm& form, std::int32_t door)
    {
        RefreshAllViews(false);
        pageCallbacks().showPage(pgDoors, true);
        auto* page = qobject_cast<TFrameDoors2View*>(form.pageWidget(pgDoors));
        EXPECT_NE(page, nullptr);
        if (page) {
            EXPECT_TRUE(page->showItem(door));
        }
        return page;
    }
    // A plan picture: white with wall lines.
    std::string planPicture()
    {
        QImage plan(400, 300, QImage::Format_RGB32);
        plan.fill(Qt::white);
        {
            QPainter painter(&plan);
            for (int x = 0; x < 400; x += 25)
                painter.drawLine(x, 0, x, 299);
        }
        const std::string jpeg = dir("pictures") + "/plan.jpg";
        EXPECT_TRUE(plan.save(QString::fromStdString(jpeg), "JPEG", 95));
        return jpeg;
    }
};

TEST_F(FloorplanWiringTest, ThePlanIsImportedMarkedAndMovedByKeys)
{
    const std::string jpeg = planPicture();
    std::vector<std::string> asked;
    setFloorplanFileChooser([&](const std::string& title, const std::string&, std::string& chosen) {
        asked.push_back(title);
        chosen = jpeg;
        return true;
    });
    TOneDoorChoice choice;

    runProgram([&](TClavoraForm& form) {
        // After the start-up, which installs the program's own selection window.
        const TScopedService<IObjectSelection> doors(&choice);
        LoginFrameOf(form)->LoginOkBtn->click();
        ASSERT_TRUE(shellSession().LoggedIn);
        EXPECT_NE(service<IFloorplanView>(), nullptr);
        const auto [building, door] = makeDoorOnFloor();
        choice.door = door;
        auto* page = doorsPageShowing(form, door);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->FloorPlanBtn->text().toStdString(), "Grundriss");
        emit page->ListPopup->aboutToShow();
        EXPECT_FALSE(page->ShowInFloorplan1->isEnabled()) << "no symbol yet";

        // F8 shows the plan panel in the list's place.
        key(form, Qt::Key_F8);
        IFloorplanView* view = service<IFloorplanView>();
        ASSERT_TRUE(view->FloorplanPanelVisible());
        EXPECT_FALSE(page->FloorPlanFrame->isHidden());
        EXPECT_TRUE(page->ListingFrame->isHidden());
        TFloorPlanFrame* frame = floorPlanFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->parentWidget(), page->FloorPlanFrame);
        EXPECT_FALSE(frame->PlanShown());

        // The picture is imported through the view's file menu.
        frame->AddPlan1->trigger();
        ASSERT_EQ(asked.size(), 1U);
        EXPECT_TRUE(std::filesystem::exists(FloorplanPictureFileName(building, "EG")));
        ASSERT_TRUE(frame->PlanShown());

        // A symbol for the page's door.
        frame->ImagePopupPopup(QPoint(120, 80));
        ASSERT_TRUE(frame->InsertDoorSymbol1->isEnabled());
        frame->InsertDoorSymbol1->trigger();
        ASSERT_TRUE(frame->EdPanel->isVisible());
        frame->SelectDoorBtn->click();
        EXPECT_EQ(frame->DoorEd->text().toStdString(), "Eingang");
        frame->EdSaveBtn->click();
        EXPECT_NE(FloorplanOfDoor(door), 0);
        ASSERT_TRUE(page->showItem(door));
        EXPECT_EQ(page->FloorPlanBtn->text().toStdString(), "Grundriss \u2022\u2022");
        emit page->ListPopup->aboutToShow();
        EXPECT_TRUE(page->ShowInFloorplan1->isEnabled()) << "the door's symbol lies on the plan";

        // F11 moves the view into the full-screen window, Esc brings it back.
        bool inWindow = false;
        QTimer::singleShot(100, [&] {
            inWindow = !frame->Embedded();
            if (QWidget* window = frame->window(); window && inWindow)
                QTest::keyClick(window, Qt::Key_Escape);
        });
        frame->setFocus();
        key(form, Qt::Key_F11);
        EXPECT_TRUE(QTest::qWaitFor([&] { return inWindow && frame->Embedded(); }, 60000));
        EXPECT_TRUE(inWindow);
        EXPECT_TRUE(frame->Embedded());
        EXPECT_EQ(frame->parentWidget(), page->FloorPlanFrame);
        EXPECT_TRUE(view->FloorplanPanelVisible());

        // The close button hides the panel, F8 shows it again with the door's symbol selected.
        frame->CloseBtn->click();
        EXPECT_FALSE(view->FloorplanPanelVisible());
        EXPECT_FALSE(page->ListingFrame->isHidden());
        key(form, Qt::Key_F8);
        EXPECT_TRUE(view->FloorplanPanelVisible());
        page->FloorPlanBtn->click();
        EXPECT_FALSE(view->FloorplanPanelVisible());
        page->FloorPlanBtn->click();
        EXPECT_TRUE(view->FloorplanPanelVisible());
        EXPECT_NE(frame->Visual->SelectedSymbol, 0);
        frame->CloseBtn->click();
        EXPECT_TRUE(dialogs.requests().empty()) << dialogs.last().text;
    });
}

// A plan picture put on the floor meanwhile (at another workstation, or by a restored backup) shows in the open
// panel with the next refresh, as the page's floor-plan button marks it; before, the panel kept saying that the
// floor had no plan until it was closed and opened again.
TEST_F(FloorplanWiringTest, TheOpenPanelShowsAPlanAddedMeanwhileOnRefresh)
{
    const std::string jpeg = planPicture();
    runProgram([&](TClavoraForm& form) {
        LoginFrameOf(form)->LoginOkBtn->click();
        ASSERT_TRUE(shellSession().LoggedIn);
        const auto [building, door] = makeDoorOnFloor();
        auto* page = doorsPageShowing(form, door);
        ASSERT_NE(page, nullptr);
        key(form, Qt::Key_F8);
        TFloorPlanFrame* frame = floorPlanFrame();
        ASSERT_NE(frame, nullptr);
        ASSERT_FALSE(frame->PlanShown());
        const std::string noPlan = lngNumberedText(3);
        EXPECT_EQ(frame->infoText(0).toStdString(), noPlan.substr(0, noPlan.find("#13#")));

        const std::string picture = FloorplanPictureFileName(building, "EG");
        std::filesystem::create_directories(std::filesystem::path(picture).parent_path());
        std::filesystem::copy_file(jpeg, picture);
        key(form, Qt::Key_F5);
        EXPECT_TRUE(frame->PlanShown());
        EXPECT_TRUE(frame->InfoPanel->isHidden());
        EXPECT_EQ(page->FloorPlanBtn->text().toStdString(), "Grundriss \u2022");
        EXPECT_TRUE(service<IFloorplanView>()->FloorplanPanelVisible());
        EXPECT_TRUE(dialogs.requests().empty()) << dialogs.last().text;
    });
}

} // namespace
