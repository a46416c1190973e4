#pragma once
// The typed services the main window's commands and the feature folders call across folders, grouped by the folder
// that provides them (see shell/Services.h). app/ installs every implementation at start-up. A method of import/ or
// admin/ whose window is not there answers that the function is not available yet.
#include "shell/Services.h"

#include <cstdint>
#include <string>

class TOwnerInfo;

// A record the caller shows after a window closed; 0: none.
struct TRecordJump {
    std::int32_t record = 0;
    std::int32_t holder = 0; // the holder of a key holding, or a second record to show
    bool keyHolding = false; // record and holder name a key holding
};

// What the stock overview is preset with before it opens.
struct TKeyBoxPreset {
    std::uint8_t category = 6;  // 4 keys, 6 cylinders (the item kind whose stock is shown)
    std::int32_t keySystem = 0; // 2147483647: every locking system
    std::int32_t keyGroup = 0;
    std::string lockCode{};   // an exact phrase ("..."), empty for none
    std::string lengthText{}; // an exact phrase, empty for none
};

// import/: reading plans, files and tables into the client.
class IImportViews
{
public:
    virtual ~IImportViews() = default;
    virtual void ImportLockingPlanSheet() = 0;
    virtual void ImportKwdFile() = 0;
    virtual void ImportXmlFile() = 0;
    // The import window: page 0 lets the user choose, otherwise the page and item kind to import.
    virtual void ExecuteImportForm(int page, int kind) = 0;
    virtual void RunImportJournalDialog() = 0;
    // The "autoImport" switch: imports shellSession().AutoImportFileName after the login; true when it succeeded.
    virtual bool RunAutoImport() = 0;
};

// admin/: the administration tools, views and settings windows of the main menu.
class IAdminViews
{
public:
    virtual ~IAdminViews() = default;
    virtual void ChooseDataFolder() = 0;
    virtual void ShowDBExport() = 0;
    virtual void ExportInventorySheet() = 0;
    // Reads a counted inventory sheet back and applies its counts.
    virtual void ImportInventorySheet() = 0;
    virtual void ShowRelationsForm() = 0;
    virtual void ShowKeySystemsForm() = 0;
    // settingsPage 0: general settings, 1: print templates.
    virtual void ShowSettingsFrame(int settingsPage) = 0;
    // The plan window; the record it was left for.
    virtual std::int32_t ShowPlanForm() = 0;
    virtual void ShowDemoDataForm() = 0;
    // True when names were changed.
    virtual bool ShowRenameForm() = 0;
    virtual void ShowSpecialFunctions() = 0;
    virtual void ShowChangeLogAll() = 0;
    // The key and the holder picked in the keys-and-holders export (record: key, holder: holder).
    virtual TRecordJump ShowKeysAndHolders() = 0;
    // The buildings page's one-building view; alwaysAsk: the menu command, which asks even when the user chose not
    // to be asked again.
    virtual void ShowOnlyThisHouse(std::int32_t building, bool alwaysAsk) = 0;
    // The one-building question asks again (logout).
    virtual void OnlyThisHouseDefaults() = 0;
    // The client's words for the kind of a main-window tab; true when they were stored.
    virtual bool EditTabWording(std::uint8_t /*kind*/) { return false; }
};

// The doors page's floor plan (admin/): the view in the page or in its own window, and what the doors page asks
// of the plans. The page answers without plans when it is not installed.
class IFloorplanView
{
public:
    virtual ~IFloorplanView() = default;
    // insidePage: the plan panel inside the doors page is switched on or off; otherwise its own window.
    virtual void ShowFloorplan(bool insidePage, std::int32_t door) = 0;
    virtual bool FloorplanPanelVisible() const = 0;
    // The floor has a plan picture (or a linked external file): the page's floor-plan mark.
    virtual bool HasFloorplanPicture(std::int32_t building, const std::string& floor) const = 0;
    // The floor plan holding the door's symbol; 0 when the door has none.
    virtual std::int32_t FloorplanOfDoor(std::int32_t door) const = 0;
    // Closes the view (its window, or the place in the page): a new door is started.
    virtual void CloseFloorplan() = 0;
    // The views were refreshed: the open plan panel follows a picture added to its floor meanwhile.
    virtual void FollowPlanPicture() = 0;
    // A key of the doors page while the view is shown: the view takes it first; true when used.
    virtual bool FloorplanPageKey(int key, bool keyDown) = 0;
};

// handover/ui: the object selection window, for the feature folders that let the user pick one record.
class IObjectSelection
{
public:
    virtual ~IObjectSelection() = default;
    // The doors of one floor of a building; the door chosen, 0 when none.
    virtual std::int32_t ChooseDoorOnFloor(std::int32_t building, const std::string& floor) = 0;
    // All buildings; the building chosen, 0 when none.
    virtual std::int32_t ChooseBuilding() = 0;
};

// handover/: its windows and the work the pages and the main menu hand to it.
class IHandoverWindows
{
public:
    virtual ~IHandoverWindows() = default;
    // The stock overview; category 0 opens it with its previous choices. The record (and holder) it was left for.
    virtual TRecordJump ShowKeyBoxForm(const TKeyBoxPreset& preset) = 0;
    // The holding properties of the selected holding of the page (keys or key holders); true when saved.
    virtual bool ShowFristEdForm(int page) = 0;
    // Retires the cylinder the cylinders page shows.
    virtual void RetireCylinder() = 0;
    // The pinning editor for the cylinder and its pin text: the new text, empty when cancelled.
    virtual std::string EditPinning(std::int32_t cylinder, const std::string& pinText) = 0;
    // The barcode window for the record (0: its own search); the record to show afterwards, 0 for none.
    virtual std::int32_t ShowBarcodeForm(std::int32_t record) = 0;
    // Fills a client without keys or key holders with demo records that are never saved.
    virtual void CreateDemoData() = 0;
    // The handover page refills its holder choices (a key holder was saved).
    virtual void RefreshNewOwnerCombo() = 0;
};

// The basket window and the keys page's double-lock window.
class IBasketWindows
{
public:
    virtual ~IBasketWindows() = default;
    virtual void ToggleBasketForm() = 0;
    virtual bool BasketVisible() const = 0;
    virtual void HideBasketForm() = 0;
    // Adds the record of the page shown to the basket.
    virtual void RememberCurrentItem() = 0;
    virtual void ShowDoubleLockForm(std::int32_t key) = 0;
    // After a language switch: the open basket window's texts (nothing while there is none).
    virtual void ApplyBasketLanguage() = 0;
    // Adds a holding, or the record with the id, to the basket and shows the window when show; true when added.
    virtual bool AddHoldingToBasket(const TOwnerInfo& holding, bool show) = 0;
    virtual bool AddRecordToBasket(std::int32_t id, bool show) = 0;
    virtual void ShowBasketForm() = 0;
    // Every holding of the person into the basket for taking back, the basket shown; false when nothing went in.
    virtual bool TakeBackAllOfHolder(std::int32_t person) = 0;
};

// The linked files of a record: the window lists them.
class ILinkedFilesWindow
{
public:
    virtual ~ILinkedFilesWindow() = default;
    // False when there was no record to show them for.
    virtual bool ShowLinkedFilesWindow(int kind, std::int32_t record) = 0;
    // The key holder's linked files, the row of the holding with the GUID selected when guid is given.
    virtual void ShowHolderLinkedFiles(std::int32_t person, const std::string& guid) = 0;
};

// frames/: what the master-data pages offer the main window's commands.
class IMasterDataPages
{
public:
    virtual ~IMasterDataPages() = default;
    // The keys page may duplicate the key it shows.
    virtual bool KeysCanDuplicate() const = 0;
    // A new key ring on the keys page (shown first).
    virtual void NewKeyRing() = 0;
    // The keys page's list shows names with the locking code (the sort by locking code chose it).
    virtual void SetNameDisplay(int page) = 0;
    // A key typed into the main window while the doors page is shown; keyDown: the key-down event, else the
    // character. True when used.
    virtual bool DoorsPageKey(int key, bool keyDown) = 0;
    // The search window; a hit in a holding's marking is shown by the window itself (record 0 then).
    virtual TRecordJump ShowFindForm() = 0;
    // The keys page selects the holding of the key and holder.
    virtual void ShowKeyHolding(std::int32_t key, std::int32_t holder) = 0;
    // The link of the key holder shown to another client database.
    virtual void LinkToExtraDB() = 0;
    // Asks for a file and links it to the record; true when linked.
    virtual bool AddLinkedFile(int kind, std::int32_t record) = 0;
    // The key-holders page shows the count of its linked files again.
    virtual void UpdateLinkedFilesLine(int kind, std::int32_t record) = 0;
};

// shell/ui: the main window's own windows, reached from the commands without widgets.
class IShellWindows
{
public:
    virtual ~IShellWindows() = default;
    // True when the sandbox copy was made.
    virtual bool StartSandbox() = 0;
    // True when the program must end (it installed itself).
    virtual bool ShowInstallForm() = 0;
    virtual void ShowContactForm() = 0;
    // Ctrl+N/E/D/S and the edit menu's items on the page; true when the page took the key.
    virtual bool HandleShortcutKey(int page, char key) = 0;
    virtual void StartDemoTour() = 0;
    virtual void EndDemoTour() = 0;
};

// The steps of login and logout that belong to the pages: the login chain calls them at fixed moments, in this
// order. app/ installs the one implementation, which calls each page's part.
class ISessionSteps
{
public:
    virtual ~ISessionSteps() = default;
    // After the login, before the start page is shown: pages made already take the new user's view settings.
    virtual void PagesLoggedIn() {}
    // After the deadlines page found no due holding: its notice panel goes.
    virtual void NoDueDeadlines() {}
    // Logout, after the database was left: the pages forget what belongs to the client (photo store, the
    // one-building question).
    virtual void PagesLoggedOut() {}
};
