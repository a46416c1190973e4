#pragma once
// The main window's commands without widgets: the guards every command runs first (pump, unsaved work, login,
// rights, active input, special modes), the commands of the main menu and the state of the menu items. Work that
// belongs to a view or tool window of another subsystem is reached through entry points registered by name; a
// command whose entry point is not registered yet says that the function is not available.
#include "shell/UserAuthUnit.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Arguments and answer of an entry point; each entry point documents which fields it reads and fills.
struct TEntryArgs {
    int page = 0;
    int kind = 0;
    int key = 0;
    bool flag = false;
    std::int32_t id = 0;
    std::string text; // texts of the entry points that take them (see there)
    std::string text2;
};
struct TEntryResult {
    bool ok = false;           // the work was done / the answer is yes
    std::int32_t id = 0;       // a record the caller shows afterwards (0: none)
    std::int32_t secondId = 0; // a second record (key holder after a key)
    bool keyHolding = false;   // id names a key holding
};
using TEntryPoint = std::function<TEntryResult(const TEntryArgs&)>;
inline TEntryArgs entryArgs(int page, int kind = 0, int key = 0, bool flag = false, std::int32_t id = 0)
{
    TEntryArgs args;
    args.page = page;
    args.kind = kind;
    args.key = key;
    args.flag = flag;
    args.id = id;
    return args;
}

// Names of the entry points the commands call (the routine names of the subsystems that provide them).
namespace entry
{
inline constexpr const char* ChooseDataFolder = "ChooseDataFolder";
inline constexpr const char* StartSandbox = "StartSandbox"; // ok: the copy was made
inline constexpr const char* ImportLockingPlanSheet = "ImportLockingPlanSheet";
inline constexpr const char* ImportKwdFile = "ImportKwdFile";
inline constexpr const char* ImportXmlFile = "ImportXmlFile";
inline constexpr const char* ExecuteImportForm = "ExecuteImportForm"; // kind
inline constexpr const char* ImportInventorySheet = "ImportInventorySheet";
inline constexpr const char* RunImportJournalDialog = "RunImportJournalDialog";
inline constexpr const char* ShowDBExport = "ShowDBExport";
inline constexpr const char* ExportInventorySheet = "ExportInventorySheet";
inline constexpr const char* ShowRelationsForm = "ShowRelationsForm";
inline constexpr const char* PrintPage = "PrintPage";                 // page; flag: export
inline constexpr const char* ShowInstallForm = "ShowInstallForm";     // ok: the program must end
inline constexpr const char* HandleShortcutKey = "HandleShortcutKey"; // page, key; ok: taken
inline constexpr const char* KeysCanDuplicate = "KeysCanDuplicate";   // ok: yes
inline constexpr const char* NewKeyRing = "NewKeyRing";
inline constexpr const char* ShowFindForm = "ShowFindForm"; // id, keyHolding
inline constexpr const char* RememberCurrentItem = "RememberCurrentItem";
inline constexpr const char* ToggleBasketForm = "ToggleBasketForm";
inline constexpr const char* BasketVisible = "BasketVisible";   // ok: shown
inline constexpr const char* HideBasketForm = "HideBasketForm"; // the logout hides the basket window
// id: the key whose double-lock pairs the keys page shows and edits
inline constexpr const char* ShowDoubleLockForm = "ShowDoubleLockForm";
inline constexpr const char* ShowKeySystemsForm = "ShowKeySystemsForm";
inline constexpr const char* ShowSettingsFrame = "ShowSettingsFrame"; // page 0 general, 1 templates
inline constexpr const char* SetNameDisplay = "SetNameDisplay";       // page (keys or cylinders)
// kind 4 (keys) or 6 (cylinders) presets the window: id the locking system, key the key group, text the locking
// code and text2 the length searches; kind 0 opens it with its previous choices. id and secondId: the jump.
inline constexpr const char* ShowKeyBoxForm = "ShowKeyBoxForm";
inline constexpr const char* ShowPlanForm = "ShowPlanForm"; // id
inline constexpr const char* ShowContactForm = "ShowContactForm";
inline constexpr const char* StartDemoTour = "StartDemoTour";
// Fills a client without keys or key holders with demo records that are never saved (the demo tour, the "DemoData"
// switch)
inline constexpr const char* CreateDemoData = "CreateDemoData";
inline constexpr const char* ShowKeyHolding = "ShowKeyHolding"; // id of the holding
inline constexpr const char* ShowDemoDataForm = "ShowDemoDataForm";
inline constexpr const char* ShowRenameForm = "ShowRenameForm"; // ok: changes made
inline constexpr const char* ShowSpecialFunctions = "ShowSpecialFunctions";
inline constexpr const char* RetireCylinder = "RetireCylinder";
inline constexpr const char* ShowChangeLogAll = "ShowChangeLogAll";
inline constexpr const char* LinkToExtraDB = "LinkToExtraDB";
inline constexpr const char* ShowKeysAndHolders = "ShowKeysAndHolders";       // id key, secondId holder
inline constexpr const char* ShowFloorplan = "ShowFloorplan";                 // flag: toggle inside the doors page
inline constexpr const char* FloorplanPanelVisible = "FloorplanPanelVisible"; // ok: shown in the doors page
inline constexpr const char* ShowBarcodeForm = "ShowBarcodeForm";             // id
inline constexpr const char* AddLinkedFile = "AddLinkedFile";                 // kind, id of the record; ok: added
inline constexpr const char* ShowLinkedFilesWindow = "ShowLinkedFilesWindow"; // kind, id
inline constexpr const char* UpdateLinkedFilesLine = "UpdateLinkedFilesLine"; // kind, id
inline constexpr const char* DoorsPageKey = "DoorsPageKey";                   // key; ok: used
// page (keys or key holders): the selected holding of that page gets new properties; ok: saved
inline constexpr const char* ShowFristEdForm = "ShowFristEdForm";
} // namespace entry

void registerEntryPoint(const std::string& name, TEntryPoint point);
void unregisterEntryPoint(const std::string& name);
bool hasEntryPoint(const std::string& name);
// Calls the entry point; a missing one tells the user that the function is not available yet (nullopt then).
std::optional<TEntryResult> callEntryPoint(const std::string& name, const TEntryArgs& args = {});
// The same without the message.
std::optional<TEntryResult> tryEntryPoint(const std::string& name, const TEntryArgs& args = {});
// The message shown for a missing entry point.
std::string notAvailableText();

// Text n of the main window's text table ("Unit1"), translated, "#13#" turned into CR.
std::string MainFormText(int n);
// Text n of the commands' own table, translated.
std::string MainCommandText(int n);

// Narrowed when the menu opens and the program file cannot install itself.
extern bool InstallMenuAllowed;

// What the commands need of the main window itself.
class IMainCommandHost
{
public:
    virtual ~IMainCommandHost() = default;
    virtual void hideMainWindow() {}
    virtual void showMainWindow() {}
    virtual void closeMainWindow() {}
    virtual void logout(bool /*force*/) {}
    virtual bool terminating() const { return false; }
    // The login page shows its list of clients (no client open).
    virtual bool clientListShown() const { return true; }
    virtual bool clientRegisterHasEntries() const { return false; }
    virtual void detachMainMenu() {}
    virtual void attachMainMenu() {}
    virtual void setSideImageVisible(bool) {}
    virtual void beep() {}
    // A window frame runs its modal loop / the backdrop of window frames is shown.
    virtual bool windowFrameModal() const { return false; }
    virtual bool backdropVisible() const { return false; }
};

// The state a menu gets when it opens: items by object name.
struct TMenuItemState {
    std::string name;
    bool enabled = true;
    bool visible = true;
    bool checked = false;
    std::string caption; // empty: unchanged
};
inline TMenuItemState menuItemState(std::string name, bool enabled, bool visible = true, bool checked = false,
                                    std::string caption = {})
{
    return {std::move(name), enabled, visible, checked, std::move(caption)};
}

class TMainCommands
{
public:
    explicit TMainCommands(IMainCommandHost& host) : m_host(host) {}

    // Guards. Each answers true when the command may go on.
    bool noPump() const;
    bool specialModeRefused() const; // in sandbox or time travel: core text 75 shown, true
    bool rightsGranted(std::initializer_list<TUserAuthIndex> rights) const;

    // Menu states when a menu opens.
    std::vector<TMenuItemState> File1Click(bool installSectionsPresent) const;
    std::vector<TMenuItemState> Edit1Click() const;
    std::vector<TMenuItemState> View1Click() const;
    std::vector<TMenuItemState> Sort1Click() const;
    std::vector<TMenuItemState> ExtraFenster1Click() const;

    // File menu.
    void SelDBFile1Click();
    void Sandbox1Click();
    void ImportPlan1Click();
    void ImportKWD1Click();
    void ImportXML1Click();
    void ImportKeys1Click();
    void ImportPersons1Click();
    void ImportDoors1Click();
    void ImportTransfer1Click();
    void ImportNew1Click();
    void ImportInventoryTaking1Click();
    void ImportShowBooking1Click();
    void RandomData1Click();
    void SpecialSwapDeptNr1Click();
    void DBExport1Click();
    void ExportDoors1Click();
    void ExportKeys1Click();
    void ExportPersons1Click();
    void ExportKeysAndHoldersExcelClick();
    void Relations1Click();
    void ExportInventoryTemplate1Click();
    void Print1Click();
    void InstallPgmMenuClick();
    void Logout1Click();
    void FileClosePgmClick();

    // Edit menu.
    void New1Click();
    void NewBunch1Click();
    void Ed1Click();
    void Dup1Click();
    void Save1Click();
    void defectCyl1Click();
    void LinkToExtraDB1Click();
    void Seek1Click();
    void Mem1Click();
    void AddLinkedFile1Click();
    void ShowLinkedFiles1Click();
    void Users1Click();
    void Keysystems1Click();
    void EditCylinders1Click();
    void EditCabinets1Click();
    void SpecialFunctions1Click();
    void MassRename1Click();
    void Settings1Click();
    void SettingsPrintTemplates1Click();

    // View and sort menus.
    void Refresh1Click();
    void ShowMem1Click();
    void ToggleViewTabCommand(int page);
    void SortName1Click();
    void SortLock1Click();
    void SortPos1Click();
    void SortNotAdjust1Click();
    void SortAdjust1Click();

    // Extra windows.
    void Barcode1Click();
    void KeyBox1Click();
    void Plan1Click();
    void Floorplan1Click();
    void ChangeLog1Click();

    // Help and info.
    void HelpInstructionsOnline1Click();
    void HomepageInstallTips1Click();
    void UpdateHomepage1Click();
    void Prices1Click();
    void TransferHelp1Click();
    void DemoTourStart1Click();
    void DemoTour1Click();
    void Kontakt1Click();
    void DeadlineCheckToAutostart1Click();

    // Sends the letter ('N', 'E', 'D', 'S') to the current page's frame; beeps when no frame took it.
    void SendEditKey(char key);
    bool CanDuplicateOnCurrentPage() const;
    // Escape and other keys typed into the window; true when used.
    bool FormKeyPress(int key);
    bool FormKeyDown(int key);
    // The caption of "nach Position" for an item kind.
    static std::string SortPosCaption(int kind);

private:
    void settingsCommand(int settingsPage);
    void exportPage(int page);
    void sortCommand(const std::function<void(int kind)>& change);
    void linkedFiles(bool add);
    int currentPage() const;

    IMainCommandHost& m_host;
};
