#pragma once
// The keys page without widgets: keys (kind 4) and key rings (kind 14) with their stock, cabinet rows and links.
// This unit holds the page's state, showing a key and the view and edit modes (FrameKeysUnit.cpp) and the editor's
// commands: new, edit, save with the stock arithmetic, cancel, delete, duplicate, reactivate, the key-type guess and
// the small commands of the list popup (FrameKeysCommands.cpp). The holders grid, the link editing and key rings and
// the prints are added by their own units through the interface below (IKeyPageParts).
//
// The page keeps the program-wide CurrentKeyId and KeyEditMode (tables/ViewState.h) in step with its own state.
#include "frames/FrameMotherUnit.h"
#include "frames/LinkingFrameUnit.h"
#include "frames/ListingFilter.h"
#include "shell/HandoverPageServices.h"
#include "store/ItemKinds.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TOwnerInfo;
class TUpdateBracket;
class TWriteAccess;

// The key type of a grand master key (GHS): its doors follow from its locking system.
inline constexpr int kKeyTypeGhs = 5;
// The locking system a save or link edit takes when none is chosen.
inline constexpr std::int32_t kKeySystemNoneChosen = 1001;
// Entries of KeyTypeCombo: the empty one and the nine key types.
inline constexpr int kKeyTypeEntries = 10;

// Text n of the page's table ("FrameKeys"), translated, with CR line breaks; the second form replaces "%1".
std::string FrameKeysText(int n);
std::string FrameKeysText1(int n, const std::string& s);
TPageSpec KeysPageSpec();

// The history lines of the page; the store's writers unless a test installs its own.
// Each takes the bracket of the change it records: the line is written by that change's save (see AddHistoryLine).
struct TKeysHistory {
    std::function<void(const TUpdateBracket& change, std::uint8_t kind, std::int32_t id, std::string_view name,
                       std::string_view stock)>
        logNew;
    std::function<void(const TUpdateBracket& change, std::uint8_t kind, std::int32_t id, std::string_view oldName,
                       std::string_view name)>
        logRename;
    std::function<void(const TUpdateBracket& change, std::uint8_t kind, std::int32_t id, std::string_view name,
                       std::int64_t delta, std::string_view stock)>
        logTotal;
    std::function<void(const TUpdateBracket& change, std::uint8_t kind, std::int32_t id, std::string_view name)>
        logDelete;
};
TKeysHistory& keysHistory();
void resetKeysHistory();

// The doors page's part of "gleichnamige Tür anlegen": it starts a new door with the name and locking system that is
// linked to the key when saved; false when it refused. The doors page's view implements it; app/ installs it.
class IKeyPageDoors
{
public:
    virtual ~IKeyPageDoors() = default;
    virtual bool startNewDoor(const std::string& name, std::int32_t keySystem, std::int32_t key) = 0;
};

// What the holders grid, the links and key rings and the prints add to the page (bound by
// frames/ui/KeyPageParts.cpp). A page without its parts (tests of the page alone) has none.
class IKeyPageParts
{
public:
    virtual ~IKeyPageParts() = default;
    // After ShowItem filled the fields and the three linking frames showed the key's own links (id != 0).
    virtual void keyShown(std::int32_t id) = 0;
    // After ClearItem emptied the page.
    virtual void keyCleared() = 0;
    // After the page entered edit mode 1 (editing) or 2 (new record), and after it returned to view mode.
    virtual void editModeEntered(int mode) = 0;
    virtual void viewModeEntered() = 0;
    // Refresh while the page edits or shows a key: the holders grid and link lists read the data again.
    virtual void refreshed() = 0;
    // "Drucken" and "Liste drucken": the print popup; the main window's print and export commands (exportList).
    // Answers whether the output was made.
    virtual void printButton() = 0;
    virtual bool printKeyList(bool exportList) = 0;
    // A linking frame's "... verknüpfen" button.
    virtual void linkEditClicked(TLinkingFrame& frame) = 0;
    // The language was applied again.
    virtual void languageApplied() = 0;
    // What other views ask of the holders grid through the page (IPageView, shell/ShellPages.h): select the holder's
    // rows of the key (0 none, 1 one, 2 several), select the holding with the GUID, whether the grid has the focus
    // and its selected holding (owned by the grid).
    virtual std::uint8_t selectKeyHolding(std::int32_t key, std::int32_t holder, const std::string& date,
                                          const std::string& documentNumber, int mode) = 0;
    virtual bool selectHoldingByGuid(std::int32_t key, const std::string& guid, int mode) = 0;
    virtual bool holdingsGridFocused() const = 0;
    virtual TOwnerInfo* selectedHolding() = 0;
};

// The logged-in user's record (0 without one).
std::int32_t KeysPageUser();
// The list filter of a user with assigned cabinets ("saco"): a key passes when one of its cabinets (link kind 8) is
// assigned to the logged-in user. Keys without cabinet do not pass.
bool KeyInUsersCabinets(std::int32_t id);
// The list filter of "nur Schlüsselbunde anzeigen".
bool KeyRingOnly(std::int32_t id);
// The stock of a save: total and available count as they are written. storedTotal empty for a new record.
struct TKeyStock {
    std::string total;
    std::string count;
    std::int64_t delta = 0; // change of the total (0 for a new record)
};
TKeyStock KeyStockOnSave(bool newRecord, const std::string& totalText, const std::string& countText,
                         const std::string& storedTotal);

// The sheets under the list, in tab order.
enum TKeySheet : int { kDoorsSheet = 0, kGroupsSheet = 1, kCylsSheet = 2, kRingKeysSheet = 3 };

// The look of the editor beyond the base's TMotherLook.
struct TKeysLook {
    bool isRing = false;          // name label "Bund:", system, type and lock number greyed, the ring's sheet shown
    bool countsGreyed = false;    // minimum and total greyed in edit mode (key ring or split copy)
    bool stampVisible = false;    // KeyStampBtn
    bool cutsVisible = false;     // KeyCutEd: only with an open locksmith database
    bool minStockVisible = false; // MinStockEd: the settings' "MinStkKeys" is not empty
    bool systemEnabled = true;    // KeyKeysystemCombo in edit mode (false while links are edited)
    bool inventoryHint = false;   // the hover text of KeyInventoryEd (a new key)
};

struct TKeysMenuLook {
    bool editEnabled = false;       // KeyEd1, createAsDoor1, EditBarcode1
    bool pasteEnabled = false;      // PasteLinksMenu
    bool reactivateEnabled = false; // ReactivateEntry1
    bool printEnabled = false;      // KeysPrint1
    std::string countCaption;       // Count1
};

class TFrameKeys : public TFrameMother
{
public:
    TFrameKeys();
    ~TFrameKeys() override;

    TLinkingFrame LinkDoorsFrame;
    TLinkingFrame LinkCylsFrame;
    TLinkingFrame LinkGroupsFrame;
    IKeyCabinetRows* CabRows = nullptr; // owned by the view
    IKeyPageParts* Parts = nullptr;     // owned by the view; null without the parts
    TKeysLook KeysLook;

    std::uint8_t NewKind = kKindKey;
    std::int32_t LastCabinet = 0;
    std::int32_t LinkSource = 0; // the key whose links were copied (0 none)
    int ActiveSheet = kDoorsSheet;
    // The list view: 0 name with locking system, 1 with lock number, 2 with area.
    int KeyListView = 0;
    bool OnlyBunches = false;
    // The values beside the bound fields: "kt" is the type's entry index; "kc" cuts, "min" minimum stock.

    // ---- program-wide state ----
    std::int32_t CurrentKeyId() const { return CurrentId; }
    int KeyEditMode() const { return EditState; }
    // The kind of the current record (4 or 14), NewKind for a new one, 4 without a record.
    std::uint8_t CurrentKind() const;
    bool CurrentIsRing() const { return CurrentKind() == kKindKeyRing; }

    // ---- page (FrameKeysUnit.cpp) ----
    void SetupFrame();
    void ApplyLanguage() override;
    void EnterViewMode() override;
    void EnterEditMode() override;
    void EnterEditMode(int mode);
    void ResumeEditMode(bool asNew) override { EnterEditMode(asNew ? esNew : esEditing); }
    void ClearItem() override;
    void ShowItem(std::int32_t id) override;
    void Refresh() override;
    bool SelectItem(std::int32_t id) override { return SelectKey(id); }
    // Shows the key unless the page edits; the list's seek box is emptied when the key is not listed.
    bool SelectKey(std::int32_t id);
    // ShowItem of the current key when the page is in view mode.
    void RedisplayKey();
    void SetKeyListView(int mode, bool store, bool refreshAll);
    void LoadKeyListView();
    TListFilterFn ListFilterA() const;
    TListFilterFn ListFilterB() const;
    void ShowOnlyBunches1Click(bool checked);

    // ---- editor commands (FrameKeysCommands.cpp) ----
    bool NewKey(std::uint8_t kind, const std::string& name = {}, std::int32_t keySystem = 0, std::int32_t cylinder = 0);
    void NewBtnClick() override { (void)NewKey(kKindKey); }
    void NNewBunch1Click() { (void)NewKey(kKindKeyRing); }
    bool MayEdit() override;
    bool BeginEdit() override;
    TSaveResult SaveBtnClick() override;
    // Cancel; a key that a stopped save created stays, with its "a=New" line.
    void KeyCancelBtnClick();
    void KillBtnClick() override;
    bool MayDuplicate() override;
    // False when nothing was reactivated.
    bool ReactivateKey();
    void GuessKeyType();
    void KeyNameEdExit();
    void KeyKeysystemComboChange();
    TKeysMenuLook KeysPopupPopup();
    void Inventur1Click();
    void KeyHistoryBtnClick();
    void EditBarcode1Click();
    void DoubleLock1Click();
    bool createAsDoor1Click();
    void LockLabelClick();
    void CabLabelClick();
    void KeyStampBtnClick();
    bool KeyTransferBtnClick();
    bool Print(bool exportList) override;
    bool LinkEdBtnClick(TLinkingFrame& frame);
    // The message shown after a save whose cabinet sums differ (empty when none).
    std::string CabinetSumsNotice;

protected:
    void ReadValues(std::int32_t id) override;
    bool PrintVisible() const override;

private:
    std::int32_t selectedKeySystem() const;
    void setLinkFramesKeySystem(std::int32_t keySystem);
    void storeKey(std::int32_t id, bool created, const std::string& oldName);
    // The steps of SaveBtnClick; a step that gives a result ends the save with it.
    TMiniDB* openDataForSave();
    std::optional<TSaveResult> checkCabinetChoice(std::vector<std::int32_t>& cabinets);
    std::optional<TSaveResult> refuseStockBelowZero(TMiniDB& base);
    std::optional<TSaveResult> refuseDuplicateName(TMiniDB& base, TWriteAccess& access, const std::string& name,
                                                   std::uint8_t kind, std::int32_t system);
    bool makeRecordToEdit(TMiniDB& base, const TUpdateBracket& change, std::uint8_t kind);
    bool storeKeyAndLinks(std::int32_t id, std::uint8_t kind, bool created, std::int32_t system,
                          const std::string& storedTotal);
    void writeKeyHistory(TMiniDB& base, const TUpdateBracket& change, std::uint8_t kind, std::int32_t id,
                         const std::string& oldName, bool created);
    void afterKeySave(TMiniDB& base, std::int32_t id);
    void updateButtons();
    // A new record this page created whose save stopped afterwards: the retry saves into it.
    bool m_createdPending = false;
    // The stock text and the total's change of the stopped and retried save, for its history lines.
    std::string m_pendingStock;
    std::int64_t m_pendingDelta = 0;
    std::string m_cabinetFault;
};
