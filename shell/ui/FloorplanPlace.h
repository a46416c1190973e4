#pragma once
// The doors page as the floor-plan view (admin/) uses it: the place the view is shown in instead of the page's list,
// the floor the page's inputs show, and the page's floor-plan mark. The doors page (frames/ui) implements it and
// app/ installs it (shell/Services.h); without it the view has no place in a page.
#include <cstdint>
#include <string>

class QWidget;

// A floor of a building, as the doors page's inputs name it.
struct TBuildingFloor {
    std::int32_t building = 0;
    std::string floor;
};

class IFloorplanPlace
{
public:
    virtual ~IFloorplanPlace() = default;
    // The page's place for the view (the page is made when missing); null without a main window.
    virtual QWidget* Place() = 0;
    // The place is shown instead of the list, or the list again.
    virtual void ShowPlace(bool planShown) = 0;
    // The building and floor the page's inputs show.
    virtual TBuildingFloor SelectedFloor() = 0;
    // A picture or a door symbol was added or removed: the page's floor-plan mark follows.
    virtual void PlanChanged() = 0;
};
