#pragma once
// The links of one record (the owner) to the records of one other kind, without widgets: in view mode the linked
// records as a read-only list, in link-edit mode every candidate record as a check list (seek phrase and building
// filter narrowing it, check marks kept across refills), and saving the checked set as the owner's link list,
// optionally to the owner's whole mother/daughter family. The owning page decides when to switch modes and when to
// save; saving runs inside the page's write access. The widget (frames/ui/LinkingFrame.h) shows this state and
// reports the user's checks back.
#include "foundation/ItemListUnit.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The clipboard's text as the link selection by lock numbers reads it; the widget layer installs the system
// clipboard, tests a scripted one. Without a source the clipboard counts as empty.
class TCylinderStockChange;

class IClipboardText
{
public:
    virtual ~IClipboardText() = default;
    virtual std::optional<std::string> text() = 0;
};
void setClipboardSource(IClipboardText* source);
IClipboardText* clipboardSource();

// Text n of the unit's table ("LinkingFrame"), translated, with CR line breaks.
std::string LinkingFrameText(int n);

// The caption of a tab that holds links ends in this mark.
inline constexpr const char* kTabMark = "\xE2\x80\xA2"; // U+2022
// The caption with (on) or without the mark " •"; a caption carries the mark when it is at least two characters long
// and ends with it, so marking twice adds nothing.
std::string MarkedTabCaption(const std::string& caption, bool on);

struct TLinkLine {
    std::string text;
    std::int32_t id = 0;
    bool checked = false;
};

class TLinkingFrame
{
public:
    TLinkingFrame() = default;
    TLinkingFrame(const TLinkingFrame&) = delete;
    TLinkingFrame& operator=(const TLinkingFrame&) = delete;

    // What the user chose in link-edit mode, put back when the save that wrote it was refused.
    struct TLinkChoice {
        bool editing = false;
        std::vector<TItemValue> linkedIds;
        std::vector<TLinkLine> checks;
        std::string seek;
        std::int32_t building = 0;
    };
    TLinkChoice linkChoice() const;
    void restoreLinkChoice(TLinkChoice choice);

    // ---- set by the owning page ----
    std::int32_t OwnerId = 0;
    std::int32_t OwnerSystem = 0; // locking system of the building filter and the check list; 0 = none
    std::uint8_t LinkKind = 0;
    TItemList LinkedIds;
    bool OneWay = false;          // links written on the owner only
    bool ShowHouseFilter = false; // building filter shown in link-edit mode
    bool MarkTab = true;          // mark the caption of the tab holding the frame while links exist

    // ---- what the widget shows ----
    bool LinkEditMode = false;
    bool EditableLook = false; // view mode: input colour and the "bearbeiten" button
    std::vector<TLinkLine> ViewLines;
    std::vector<TLinkLine> CheckLines;
    std::string SeekPhrase;
    // Building filter: "alle Gebäude" (0) first, then the buildings; Building is the selected id (0 = none).
    std::vector<std::pair<std::string, std::int32_t>> HouseEntries;
    std::int32_t Building = 0;
    // The caption of the tab sheet holding the frame; only kept when HasTab.
    bool HasTab = false;
    std::string TabCaption;
    // Runs after every change of the state above.
    std::function<void()> Changed;

    void SetOwnerRecord(std::int32_t ownerId, std::int32_t keySystem);
    void ShowLinks();
    void ShowViewMode(bool editableLook);
    void EnterLinkEdit();
    void FillHouseFilter();
    void StartLinkEdit(std::int32_t extraId);
    void FillCheckList();
    void ChecksToIds();
    // False for record 0 and when a record of the family was refused (the others are still written); true without
    // writing while the frame is not in link-edit mode.
    [[nodiscard]] bool SaveLinks(std::int32_t recordId, std::uint8_t recordKind);
    // Asks whether the links go to the whole mother/daughter family of the record before the page takes the write
    // access, so that the other workstations go on while the clerk decides; the next SaveLinks of the record takes
    // the answer.
    void AskFamilyBeforeSave(std::int32_t recordId);
    // Adds what the next SaveLinks of the record does to cylinder stock (a door holds one piece of each of its
    // cylinders) to the change the page asks about before its write access; after AskFamilyBeforeSave.
    void AddStockChange(TCylinderStockChange& change, std::int32_t recordId, std::uint8_t recordKind);
    void ClearLinks();
    void MarkTabCaption(bool on);

    // The user's actions.
    void SetChecked(int line, bool checked);
    void SetSeekPhrase(const std::string& phrase);
    void SelectHouse(std::int32_t building);
    void SelectAll(bool checked);
    // Checks the lines whose lock number ("k603") equals a trimmed, non-empty clipboard line; nothing is unchecked.
    void SelectByClipboardLockNumbers();
    // Shows the record of the line in its own page.
    void GotoRecord(std::int32_t id);

private:
    void changed();
    // Whether the links go to the family (asked when it has more than the record); false when the user said No.
    bool askWholeFamily();

    std::int32_t m_familyAskedFor = 0;
    bool m_wholeFamily = true;
    // The single line of a grand master key with a locking system; false for other owners.
    bool showGrandMasterLine();
};
