#pragma once
// The main window's commands without widgets: the guards every command runs first (pump, unsaved work, login,
// rights, active input, special modes), the commands of the main menu and the state of the menu items. Work that
// belongs to a view or tool window of another folder is reached through the typed services of
// shell/FeatureServices.h; a command whose service nobody installed yet says that the function is not available.
#include "shell/Services.h"
#include "shell/UserAuthUnit.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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
