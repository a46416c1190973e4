/*
 * Owns access to the program's single floor plan frame and decides where it is shown: in the doors
 * page or in the full-screen window. Opening commands create the frame on demand through
 * floorPlanFrame, while queries, closing and key handling use theFrame and do nothing when it does
 * not exist. Both ways of showing share the same frame, so its Embedded state tells which one
 * applies. TFloorplanViewService forwards the shell's calls to these functions.
 */
#include "admin/ui/FloorplanView.h"

#include "admin/FloorplanUnit.h"
#include "admin/ui/FloorPlanFrame.h"
#include "admin/ui/FloorplanForm.h"
#include "admin/ui/FloorplanWidgets.h"
#include "shell/FeatureServices.h"
#include "shell/ShellPages.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ClavoraMain.h"
#include "shell/ui/FloorplanPlace.h"
#include "store/ItemKinds.h"

#include <QApplication>
#include <QFileInfo>
#include <QLayout>
#include <QVBoxLayout>

namespace
{

using floorplanui::database;
using floorplanui::q;

// The frame belongs to its parent widget. When that deletes it, the pointer turns null and
// floorPlanFrame can make a new one.
QPointer<TFloorPlanFrame>& theFrame()
{
    static QPointer<TFloorPlanFrame> frame;
    return frame;
}

} // namespace

TFloorPlanFrame* floorPlanFrame()
{
    if (theFrame())
        return theFrame();
    IFloorplanPlace* page = service<IFloorplanPlace>();
    QWidget* place = page ? page->Place() : nullptr;
    if (!place)
        return nullptr;
    auto* frame = new TFloorPlanFrame(place);
    // A layout is made just once for the place; a second one on the same widget would be refused
    // by Qt.
    if (!place->layout()) {
        auto* layout = new QVBoxLayout(place);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    place->layout()->addWidget(frame);
    theFrame() = frame;
    return frame;
}

void ShowDoorInFloorplan(std::int32_t door, bool fallBack)
{
    TMiniDB* db = database();
    if (!db || door == 0)
        return;
    std::int32_t building = 0;
    std::string floor;
    // The plan that holds the symbol decides, not the door's own floor: a door of floor 2 drawn on
    // the plan of floor 1 opens floor 1. The door's own building and floor serve just as the
    // fallback, and both must be known.
    if (const std::int32_t plan = FloorplanOfDoor(door); plan != 0) {
        building = db->firstLink(plan, kKindBuilding);
        floor = db->getField(plan, "flr");
    } else if (fallBack) {
        building = db->firstLink(door, kKindBuilding);
        floor = db->getField(door, "flr");
        if (building == 0 || floor.empty())
            return;
    } else {
        return;
    }
    // Checked before the frame is made or loaded, so that no window opens for a floor without a
    // picture.
    if (!QFileInfo(q(FloorplanPictureFileName(building, floor))).isFile())
        return;
    TFloorPlanFrame* frame = floorPlanFrame();
    if (!frame)
        return;
    (void)frame->LoadFloor(building, floor, door, ClavoraMainWindow());
    ShowFloorplanForm(frame);
}

// isVisible is also false when a surrounding page is hidden, so a panel left open on a page in the
// background does not count as shown.
bool FloorplanPanelShown()
{
    TFloorPlanFrame* frame = theFrame();
    return frame && frame->Embedded() && frame->parentWidget() && frame->parentWidget()->isVisible();
}

void CloseFloorplanView()
{
    TFloorPlanFrame* frame = theFrame();
    if (!frame)
        return;
    // Closing the window ends the modal run in ShowFloorplanForm, which then puts the frame back
    // in the page.
    if (!frame->Embedded()) {
        frame->Form->close();
        return;
    }
    if (IFloorplanPlace* page = service<IFloorplanPlace>())
        page->ShowPlace(false);
    frame->ResetPictureCache();
}

void ToggleFloorplanInPage(std::int32_t door)
{
    if (FloorplanPanelShown()) {
        CloseFloorplanView();
        return;
    }
    TFloorPlanFrame* frame = floorPlanFrame();
    if (!frame)
        return;
    ReloadDatabase();
    RefreshAllViews(false);
    IFloorplanPlace* page = service<IFloorplanPlace>();
    // Read after the reload and the refresh, so that the floor matches what the page now shows.
    const TBuildingFloor selected = page ? page->SelectedFloor() : TBuildingFloor{};
    if (page)
        page->ShowPlace(true);
    (void)frame->LoadFloor(selected.building, selected.floor, door, frame);
    frame->setFocus();
}

void FollowFloorplanPicture()
{
    TFloorPlanFrame* frame = theFrame();
    // Asks isHidden, not isVisible: a panel open on a page in the background is not itself hidden
    // and still picks up its picture.
    if (!frame || !frame->Embedded() || !frame->parentWidget() || frame->parentWidget()->isHidden())
        return;
    if (frame->AwaitedPicture.empty() || !QFileInfo(q(frame->AwaitedPicture)).isFile())
        return;
    const IPageView* doors = PageFrame(pgDoors);
    (void)frame->LoadFloor(frame->CurrentBuilding, frame->CurrentFloor, doors ? doors->currentId() : 0, frame);
}

// Called for key presses with keyDown true and a key code, and for typed characters with keyDown
// false and a character code. F8 and F11 work wherever the focus is; the other keys need the focus
// inside the frame, so that typing elsewhere in the page is not taken away.
bool FloorplanPageKey(int key, bool keyDown)
{
    TFloorPlanFrame* frame = theFrame();
    if (!frame || !FloorplanPanelShown())
        return false;
    if (keyDown && (key == Qt::Key_F8 || key == Qt::Key_F11))
        return frame->HandleKeyDown(key);
    QWidget* focus = QApplication::focusWidget();
    const bool focused = focus && (focus == frame || frame->isAncestorOf(focus));
    if (!focused)
        return false;
    if (keyDown)
        return (key == Qt::Key_PageUp || key == Qt::Key_PageDown) && frame->HandleKeyDown(key);
    // 27 is the character code of Escape, which differs from Qt::Key_Escape, the value
    // HandleKeyDown expects.
    if (key == 27)
        return frame->HandleKeyDown(Qt::Key_Escape);
    return frame->HandleKeyPress(key);
}

namespace
{

class TFloorplanViewService : public IFloorplanView
{
public:
    // Without a door the window opens on whatever the frame holds; ShowFloorplanForm ignores a
    // null frame.
    void ShowFloorplan(bool insidePage, std::int32_t door) override
    {
        if (insidePage) {
            ToggleFloorplanInPage(door);
            return;
        }
        if (door != 0) {
            ShowDoorInFloorplan(door, true);
            return;
        }
        ShowFloorplanForm(floorPlanFrame());
    }
    bool FloorplanPanelVisible() const override { return FloorplanPanelShown(); }
    bool HasFloorplanPicture(std::int32_t building, const std::string& floor) const override
    {
        // The leading :: is needed here and below: without it the method would find its own name
        // and call itself without end.
        return ::HasFloorplanPicture(building, floor);
    }
    std::int32_t FloorplanOfDoor(std::int32_t door) const override { return ::FloorplanOfDoor(door); }
    void CloseFloorplan() override { CloseFloorplanView(); }
    void FollowPlanPicture() override { FollowFloorplanPicture(); }
    bool FloorplanPageKey(int key, bool keyDown) override { return ::FloorplanPageKey(key, keyDown); }
};

} // namespace

IFloorplanView& floorplanViewService()
{
    static TFloorplanViewService view;
    return view;
}
