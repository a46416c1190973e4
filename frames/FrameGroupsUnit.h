#pragma once
// The key-groups page without widgets: named groups of one locking system that collect cylinders, contain
// subgroups and are locked by group keys. A TFrameMother of kind 7 and rights area 3 whose names are unique within
// the locking system, with three linking frames (subgroups one-way, cylinders, keys).
#include "frames/FrameMotherUnit.h"

// Text n of the page's table ("FrameGroups"), translated, with CR line breaks.
std::string FrameGroupsText(int n);
// The page's table: kind, rights area, fields "n", "ks", "r", texts.
TPageSpec GroupsPageSpec();

// The sheets under the edit panel.
enum TGroupSheet : int { LinkSubgroupsSheet = 0, LinkCylsSheet = 1 };

class TFrameGroups : public TFrameMother
{
public:
    TFrameGroups();

    TLinkingFrame LinkSubgroupsFrame;
    TLinkingFrame LinkCylsFrame;
    TLinkingFrame LinkKeysFrame;
    // The active sheet of LinkPageControl.
    int ActiveSheet = LinkSubgroupsSheet;
    // KeysystemCombo can be changed: in edit mode until a link list was opened for editing.
    bool KeySystemEnabled = false;

    // Called once after the widgets exist.
    void SetupGroupsFrame();
    void SetGroupLinkFramesRecord(std::int32_t keySystem);

    void ApplyLanguage() override;
    void EnterViewMode() override;
    void EnterEditMode() override;
    void ClearItem() override;
    void ShowItem(std::int32_t id) override;
    bool MayDelete() override { return true; }

    // The "bearbeiten" buttons of the three linking frames; false when link editing did not start.
    bool LinkEdBtnClick(TLinkingFrame& frame);

protected:
    bool MayShow(std::int32_t id) override;
    void PrepareNewItem() override;
    std::int32_t LinkSystemOf(std::int32_t id) override;

private:
    std::int32_t selectedKeySystem() const;
};
