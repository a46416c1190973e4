#pragma once
// The key-cabinets page without widgets: a TFrameMother of kind 8 and rights area 3 with name, compartments,
// columns, rows and remark, the users allowed to use the cabinet (a check list only a user administrator may
// change), and a listing grid of the keys and key rings placed in the cabinet with their hook and counts.
#include "frames/FrameMotherUnit.h"
#include "frames/ListingGridUnit.h"
#include "frames/PrintService.h"
#include "tables/ListSearch.h"

#include <string>
#include <vector>

// Text n of the page's table ("FrameCabinet"), translated, with CR line breaks.
std::string FrameCabinetText(int n);
// The page's table: kind, rights area, fields "n", "pan", "col", "row", "r", texts.
TPageSpec CabinetPageSpec();

// The keys grid's count cell from a link's "ct" and "tl": empty when both are empty; else a tab (the rest is drawn
// flush right), ct, " / ", tl and a blank, a missing value shown as "?", a one-character total after two blanks.
std::string CabinetCountCell(const std::string& ct, const std::string& tl);
// The keys (links kind 4) and then the key rings (links kind 14) placed in the cabinet.
void CollectCabinetKeys(std::int32_t cabinet, TItemList& ids);
// The keys grid's filler: hook, list text and counts of each found key, sorted by hook.
void FillCabinetKeysGrid(TListingGridFill& fill);
// Whether the logged-in user may change who uses a cabinet: exactly level 2 in the user-administration area.
bool MayChangeCabinetUsers();

class TFrameCabinet : public TFrameMother
{
public:
    TFrameCabinet();

    // The users box: every user, the cabinet's users checked.
    std::vector<TCheckLine> Users;
    bool UsersEnabled = false;
    // The sheet "Schlüssel in diesem Schrank".
    TListingGrid KeysGrid;
    // Called by the page whenever the users box or the keys grid changed.
    std::function<void()> OnUsersChanged;
    std::function<void(const std::vector<std::string>& seekItems)> OnKeysFilled;

    // Called once after the widgets exist.
    void SetupCabinetFrame();
    // Refills the keys grid (its filters changed or a cabinet is shown).
    void RefillKeys();
    // Double click on the keys grid: the key or key ring of the current row in its own page.
    bool KeysGridDblClick();

    void EnterViewMode() override;
    void EnterEditMode() override;
    void ClearItem() override;
    void ShowItem(std::int32_t id) override;
    void NewBtnClick() override;
    bool MayDelete() override;
    // Prints or exports the keys grid of the shown cabinet through the print service; true when a document was
    // produced.
    bool Print(bool exportToSheet) override;
    // The template chosen in this page's last print dialog.
    std::string LastTemplate;

protected:
    bool MayShow(std::int32_t id) override;
    bool PrintVisible() const override { return CurrentId != 0; }
    void WriteFields(std::int32_t id) override;
    std::optional<std::string> NameRefusal(const std::string& name, const std::string& fullName) override;

private:
    void fillUsers(std::int32_t cabinet);
    void usersChanged();
};
