#pragma once
// The cylinders page without widgets: lock cylinders (kind 6) with their stock, pinning, the doors that hold them,
// the locking groups and keys that lock them, and the grid of their holdings ("Verbleib") with its actions. The
// pinning editor, the retire window and the stock overview belong to later folders; they are reached through
// TCylinderServices and answer "not available yet" while unset. Receipts go through the print service.
#include "shell/FeatureServices.h"
#include "frames/FrameMotherUnit.h"
#include "frames/LinkingFrameUnit.h"
#include "frames/ListingFilter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TOwnerInfo;
class TOwnersInfoList;

// Text n of the page's table ("FrameCyls"), translated, with CR line breaks.
std::string FrameCylsText(int n);
// The page's table: kind 6, rights area 3, the fields in their save order.
TPageSpec CylsPageSpec();

// The entries LockTypCombo always offers.
extern const std::vector<std::string> kLockTypeEntries;

// A cylinder passes when it has neither key links (kind 4) nor group links (kind 7).
bool CylinderWithoutKeysFilter(std::int32_t id);

// One row of the holdings grid.
struct THoldingRow {
    std::string holder;
    std::string quantity;
    std::string date;
    std::string remark;
    const TOwnerInfo* holding = nullptr; // null for the empty row
};

struct TOwnersMenuLook {
    bool retireEnabled = false;     // defectCyls1
    bool receiptEnabled = false;    // PrintReceipt1
    bool notDamagedEnabled = false; // NotDamaged1
};

struct TCylsMenuLook {
    TListMenuLook base;
    bool cannotKeysEnabled = false; // CylCannotKeys1
    bool cannotKeysChecked = false;
    std::string countCaption; // Count1
};

enum TCylSheet : int { LinkDoorsSheet = 0, LinkGroupsSheet = 1, LinkKeysSheet = 2 };

class TFrameCyls : public TFrameMother
{
public:
    TFrameCyls();
    ~TFrameCyls() override;

    TLinkingFrame LinkDoorsFrame;
    TLinkingFrame LinkGroupsFrame;
    TLinkingFrame LinkKeysFrame;
    int ActiveSheet = LinkDoorsSheet;
    // KeysystemCombo can be changed: in edit mode until a link list was opened for editing.
    bool KeySystemEnabled = false;
    // CountEd: the available pieces, unclamped; empty when the cylinder has no total.
    std::string CountText;
    // The pin text ("cp" of the locksmith database) shown by the pinning display and written on save.
    std::string PinText;
    // LockTypCombo's entries: the offered ones and a stored other value.
    std::vector<std::string> LockTypes;
    // The list view: 0 name with locking system, 1 name with locking number.
    int CylinderView = 0;
    bool OnlyWithoutKeys = false;
    // The holdings of the shown cylinder and the grid's rows (at least one).
    std::unique_ptr<TOwnersInfoList> Holdings;
    std::vector<THoldingRow> OwnerRows;
    int SelectedOwnerRow = 0; // index into OwnerRows
    // The notice after door links were edited, empty for none (also shown as information).
    std::string DoorsNotice;

    // Called once after the widgets exist.
    void SetupFrame();
    // Mode 0 or 1; any other mode changes nothing.
    void SetCylinderView(int mode, bool store, bool refreshViews);
    void ViewCylKS1Click() { SetCylinderView(0, true, true); }
    void ViewCylLock1Click() { SetCylinderView(1, true, true); }
    // The listing frame's filter for the "only cylinders without keys" item, none when off.
    TListFilterFn ListFilter() const;
    void ViewOnlyCylsWithoutKeys1Click(bool checked);
    void CylCannotKeys1Click();
    TCylsMenuLook CylsPopupLook();
    bool LinkEdBtnClick(TLinkingFrame& frame);

    void ApplyLanguage() override;
    void EnterViewMode() override;
    void EnterEditMode() override;
    void ClearItem() override;
    void ShowItem(std::int32_t id) override;
    bool MayEdit() override;
    bool BeginEdit() override;
    TSaveResult SaveBtnClick() override;
    // The print and export through the print service; true only when the document was produced.
    bool Print(bool exportList) override;
    std::string LastTemplate; // the template of the last print, offered again

    // ---- holdings and actions ----
    void FillOwnersGrid();
    const TOwnerInfo* SelectedHolding() const;
    TOwnersMenuLook OwnersPopupPopup() const;
    void defectCyls1Click();
    // The receipt of the selected holding for its holder type's action; nothing for a type without one. True when
    // a receipt was printed.
    bool PrintReceipt1Click();
    // False when nothing was removed.
    bool NotDamaged1Click();
    // "Schließung:" (withLength false) and "Länge:" (true).
    void LockLabelClick(bool withLength);
    void PinsLabelClick();

protected:
    void ReadValues(std::int32_t id) override;
    void WriteFields(std::int32_t id) override;
    std::optional<std::string> NameRefusal(const std::string& name, const std::string& fullName) override;
    void AddStockChange(TCylinderStockChange& change) override;
    void PrepareNewItem() override;
    bool PrintVisible() const override;

private:
    std::int32_t selectedKeySystem() const;
    void setLinkFramesRecord(std::int32_t keySystem);
    std::string doorsWithFurtherCylinders(std::int32_t id) const;
    // The page entered a new cylinder that was not saved whole yet (a stopped save keeps this).
    bool m_enteringNew = false;
};
