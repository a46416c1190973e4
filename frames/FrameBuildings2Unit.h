#pragma once
// The buildings page without widgets: buildings and building parts (a part is a daughter of its building), their
// address, locking system and remark, the doors that lie in them and the key holders assigned to them. The page
// never edits those links itself: doors and key holders are linked to a building from their own pages. It marks
// buildings for the database export and can restrict the other pages to one building.
#include "frames/FrameMotherUnit.h"
#include "frames/LinkingFrameUnit.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Text n of the page's table ("FrameBuildings"), translated, with CR line breaks; FrameBuildingsText1 also
// replaces "%1".
std::string FrameBuildingsText(int n);
std::string FrameBuildingsText1(int n, std::string_view s);

// Field codes of the inputs.
inline constexpr const char* kBuildingName = "n";
inline constexpr const char* kBuildingName2 = "n2";
inline constexpr const char* kBuildingAddress = "Adr";
inline constexpr const char* kBuildingKeySystem = "ks";
inline constexpr const char* kBuildingRemark = "r";

// Entry points of the one-building view, which the administration provides.

// The list menu of this page: the base's items and the export mark.
struct TBuildingsMenuLook {
    TListMenuLook base;
    bool exportMarkChecked = false;
    bool exportMarkEnabled = false;
};

class TFrameBuildings2 : public TFrameMother
{
public:
    TFrameBuildings2();

    // The doors (kind 3) and key holders (kind 5) of the building, shown read-only.
    TLinkingFrame DoorsLinkingFrame;
    TLinkingFrame PersLinkingFrame;
    // The choice of the mother building: "-" (0) first; ParentChoice is the selected id.
    std::vector<std::pair<std::string, std::int32_t>> ParentEntries;
    std::int32_t ParentChoice = 0;

    void EnterViewMode() override;
    void EnterEditMode() override;
    void ClearItem() override;
    TSaveResult SaveBtnClick() override;
    void KillBtnClick() override;
    bool MayDelete() override;

    // The menu item toggles its check mark first and passes the new state.
    void MarkHouseForExportMenuClick(bool checked);
    TBuildingsMenuLook BuildingsPopupLook();
    void ViewOnlyThisHouse1Click();
    void ListingFrameListBoxDblClick();
    // Called by the logout: the one-building question asks again.
    void ResetOnLogout();

protected:
    void ReadValues(std::int32_t id) override;
    void WriteFields(std::int32_t id) override;
    bool PrintVisible() const override;
    // The linking frames show the building's links of every locking system.
    std::int32_t LinkSystemOf(std::int32_t) override { return 0; }
    std::string DeleteQuestion(const std::string& name) override;
    void AfterDelete() override;

private:
    void fillParentChoicesForEdit();
};
