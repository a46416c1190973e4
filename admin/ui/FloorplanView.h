#pragma once
// The program's one floor-plan view: the frame made in the doors page's place, shown there or in the full-screen
// window, and what the doors page and the main window's commands ask of it. The view takes its place from the doors
// page (IFloorplanPlace, shell/ui/FloorplanPlace.h); without one it is made nowhere.
#include <cstdint>

class IFloorplanView;
class TFloorPlanFrame;

// The one frame of the program (made with the doors page's place), or null.
TFloorPlanFrame* floorPlanFrame();
// Opens the full-screen window on the plan holding the door's symbol (or the door's own floor when falling back).
void ShowDoorInFloorplan(std::int32_t door, bool fallBack);
// The doors page's floor-plan button: closes a shown view, else shows the plan of the page's floor in its place.
void ToggleFloorplanInPage(std::int32_t door);
// The view is shown in the doors page.
bool FloorplanPanelShown();
// Closes the view (its window, or the place in the page).
void CloseFloorplanView();
// The views were refreshed: the open panel shows the plan of its floor when the picture it lacked has appeared
// meanwhile (added here or at another workstation).
void FollowFloorplanPicture();
// A key of the doors page while the view is shown; true when the view used it.
bool FloorplanPageKey(int key, bool keyDown);

// The view as the doors page and the main window's commands reach it (IFloorplanView); app/ installs it.
IFloorplanView& floorplanViewService();
