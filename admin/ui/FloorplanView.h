#pragma once
// The program's one floor-plan view: the frame made in the doors page's place, shown there or in the full-screen
// window, and what the doors page and the main window's commands ask of it.
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

class TFloorPlanFrame;

// What the view needs of the doors page, which belongs to another folder; app/ fills it.
struct TFloorplanDoorsPage {
    // The page's place for the view (the page is made when missing); null without a main window.
    std::function<QWidget*()> place;
    // The place is shown instead of the list, or the list again.
    std::function<void(bool planShown)> showPlace;
    // The building and floor text the page's inputs show.
    std::function<std::pair<std::int32_t, std::string>()> selectedFloor;
    // A picture or a door symbol was added or removed: the page's floor-plan mark follows.
    std::function<void()> planChanged;
};
TFloorplanDoorsPage& floorplanDoorsPage();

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
// A key of the doors page while the view is shown; true when the view used it.
bool FloorplanPageKey(int key, bool keyDown);

// Installs the floor-plan view (IFloorplanView).
void InstallFloorplanView();
