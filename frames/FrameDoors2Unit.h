#pragma once
// The doors page without widgets: a door of one building with floor, room, position and remark, locked by one or
// more cylinders or, without a cylinder record, carrying a cylinder description of its own. This unit holds the
// door record and its editor (show, new, edit, save with the cylinder inputs); FrameDoorsLists.h adds the list
// views, the grids and the print.
#include "frames/FrameMotherUnit.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TWriteAccess;

// A building's own locking system: the combo entry, stored as the building's id + this.
inline constexpr std::int32_t kBuildingOwnSystem = 1001;

// Text n of the page's table ("FrameDoors"), translated, with CR line breaks.
std::string FrameDoorsText(int n);
TPageSpec DoorsPageSpec();

// What the cylinder inputs say (ReadCylinderInputs).
struct TCylinderInputs {
    std::int32_t building = 0;
    std::int32_t keySystem = 0;
    std::string name;
    std::string lockNumber;
    std::int32_t record = 0; // the matching cylinder; 0 none
};

class TFrameDoors2 : public TFrameMother
{
public:
    TFrameDoors2();

    // ---- the inputs beside Values ("n", "flr", "romn", "rom", "pos", "r") ----
    std::int32_t HouseChoice = 0;     // the building of the selected HouseCombo entry
    std::int32_t KeySystemChoice = 0; // the id of the selected KeysystemCombo entry (1001: the building's own)
    bool KeySystemReadOnly = true;    // the cylinder record gives the locking system
    std::string CylText;              // CylCombo
    std::string CylLockText;          // CylLockEd (shown only)
    std::string CylLenText;           // CylLenEd
    std::string CylPosText;           // CylPosEd
    // Length, position and lock number show a cylinder record's values (not typed for a cylinder still to be made).
    bool CylInputsFromRecord = false;
    std::vector<std::pair<std::string, std::int32_t>> CylEntries; // "-" (0), then the cylinders of the system
    // MultiCylsGrid: visible with more than one cylinder link; name and locking system per cylinder.
    bool MultiCylsVisible = false;
    std::vector<std::array<std::string, 2>> MultiCylRows;
    std::vector<std::int32_t> MultiCylIds;
    // KeysGrid data rows (at least one) and their keys (0 for an empty row).
    std::vector<std::array<std::string, 3>> KeyRows;
    std::vector<std::int32_t> KeyRowIds;
    std::string FloorPlanCaption;

    std::int32_t KeyToLink = 0;    // linked to the door at the next save
    std::int32_t LastBuilding = 0; // building of the last new door saved

    void EnterViewMode() override;
    void EnterEditMode() override;
    void ClearItem() override;
    void ShowItem(std::int32_t id) override;
    void Refresh() override;
    bool MayEdit() override;
    bool BeginEdit() override;
    void NewBtnClick() override;
    TSaveResult SaveBtnClick() override;

    bool StartNewDoor(const std::string& name = {}, std::int32_t keySystem = 0, std::int32_t key = 0);
    TCylinderInputs ReadCylinderInputs();
    void CylComboEnter();
    void CylComboChange();
    // CylLabel: the matching cylinder in its page, or the cylinders page without a name.
    void CylLabelClick();
    // LockLabel: the stock overview for cylinders of the locking system.
    void LockLabelClick();
    // FloorPlanBtn and ShowInFloorplan1 through the floor-plan service (IFloorplanView).
    void FloorPlanBtnClick();
    void ShowInFloorplan1Click();
    // A floor's picture or a door symbol was added or removed: the floor-plan mark of the shown door follows.
    void FloorPlanChanged();

    // ---- lists, grids and print (FrameDoorsLists.cpp) ----
    enum TDoorListView : int { ListnamePure = 0, ListnameWithBuilding = 1, ListnameWithKS = 2 };
    int ListView = ListnameWithBuilding;
    bool OnlyDoorsWithoutCyls = false;
    bool OnlyDoorsWithMultiCyls = false;
    std::string LastTemplate;

    void FillKeysGrid();
    // The radio items of the list texts; choosing the checked detail view again falls back to the plain names.
    void SetListView(int view);
    // The two list filters exclude each other; the view refills the list with ListFilterA().
    void OnlyDoorsWithoutCyls1Click(bool checked);
    void OnlyDoorsWithMultiCyls1Click(bool checked);
    std::function<bool(std::int32_t)> ListFilterA() const;
    // The keys grid's commands; false when refused (the keys page edits a key, no key in the row, no keys page).
    bool KeysGridGotoKey(int row);
    bool KeysGridIssueKey(int row);
    bool Print(bool preselectSpreadsheet) override;

protected:
    bool PrintVisible() const override;

private:
    void fillMultiCylsGrid(const std::vector<std::int32_t>& cylinders);
    // The caption of FloorPlanBtn: one mark when the floor has a picture, two when the door has a symbol on it.
    void setFloorPlanCaption(TMiniDB& base, std::int32_t id);
    // The steps of SaveBtnClick; a step that gives a result ends the save with it.
    std::optional<TSaveResult> refuseDoorInputs(TMiniDB& base, TWriteAccess& access, const std::string& name,
                                                const TCylinderInputs& in);
    std::int32_t chooseDoorKeySystem(TMiniDB& base, const TCylinderInputs& in, bool ownSystem, bool takeOwnSystem);
    void storeDoorFields(TMiniDB& base, std::int32_t id, const std::string& name, std::int32_t system);
    bool linkSingleCylinder(TMiniDB& base, TWriteAccess& access, std::int32_t id, TCylinderInputs& in,
                            std::int32_t system);
    void linkKeyToLink(TMiniDB& base, std::int32_t id);
    void afterDoorSave(TMiniDB& base, std::int32_t id);
};
