// The main menu's commands: each runs its guards, then hands the work to a page or an entry point.
#include "shell/MainCommands.h"

#include "shell/MainCommandHelpers.h"

#include "foundation/LngUnit.h"
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "foundation/ProgramModes.h"
#include "shell/DeadlineAutostart.h"
#include "shell/DeptNrSwap.h"
#include "shell/ProgramFiles.h"
#include "shell/ShellPages.h"
#include "shell/UnitCV100Win.h"
#include "store/CoreTexts.h"
#include "store/ListSorting.h"
#include "store/MiniDBUnit.h"

using namespace maincmd;

// ---- File ----

void TMainCommands::SelDBFile1Click()
{
    if (!noPump() || CheckUnsavedChanges() || specialModeRefused())
        return;
    if (!ActiveInputPending())
        (void)callEntryPoint(entry::ChooseDataFolder);
}

void TMainCommands::Sandbox1Click()
{
    if (!CheckLoggedInAndSaved())
        return;
    if (SandboxMode) {
        if (askYesCancel(MainFormText(32)) == mrYes)
            m_host.logout(false);
        return;
    }
    if (TimeTravelActive) {
        showInfo(coreText(75));
        return;
    }
    if (askYesCancel(MainFormText(33) + "\r\r" + MainFormText(34)) != mrYes || ActiveInputPending())
        return;
    const auto made = callEntryPoint(entry::StartSandbox);
    if (!made)
        return;
    if (made->ok)
        m_host.logout(false);
    else
        showError(MainFormText(35));
}

void TMainCommands::ImportPlan1Click()
{
    if (!CheckLoggedInAndSaved() || !rightsGranted({UserCanEditSystems, UserCanEditKeys}) || ActiveInputPending())
        return;
    m_host.hideMainWindow();
    (void)callEntryPoint(entry::ImportLockingPlanSheet);
    RefreshAllViews(false);
    m_host.showMainWindow();
}

void TMainCommands::ImportKWD1Click()
{
    if (!CheckLoggedInAndSaved() || !rightsGranted({UserCanEditSystems, UserCanEditKeys}) || ActiveInputPending())
        return;
    showMainContent(false);
    (void)callEntryPoint(entry::ImportKwdFile);
    RefreshAllViews(false);
    showMainContent(true);
}

void TMainCommands::ImportXML1Click()
{
    if (!CheckLoggedInAndSaved() || !rightsGranted({UserCanEditSystems, UserCanEditKeys}) || ActiveInputPending())
        return;
    showMainContent(false);
    (void)callEntryPoint(entry::ImportXmlFile);
    RefreshAllViews(false);
    showMainContent(true);
}

void TMainCommands::ImportKeys1Click()
{
    if (!CheckLoggedInAndSaved() || !rightsGranted({UserCanEditKeys}))
        return;
    showPage(pgKeys, false);
    importForm(pgKeys, 4);
}

void TMainCommands::ImportPersons1Click()
{
    if (!CheckLoggedInAndSaved() || !rightsGranted({UserCanEditPersons}))
        return;
    showPage(pgPersons, false);
    importForm(pgPersons, 5);
}

void TMainCommands::ImportDoors1Click()
{
    if (!CheckLoggedInAndSaved() || !rightsGranted({UserCanEditDoors}))
        return;
    showPage(pgDoors, false);
    importForm(pgDoors, 3);
}

void TMainCommands::ImportTransfer1Click()
{
    if (!CheckLoggedInAndSaved() || !rightsGranted({UserCanEditPersons, UserCanEditKeys}))
        return;
    if (PageEditing(pgKeys)) {
        showPage(pgKeys, false);
        ShowFinishInputFirstMsg();
        return;
    }
    showPage(pgPersons, false);
    importForm(pgPersons, 15);
}

void TMainCommands::ImportNew1Click()
{
    if (!CheckLoggedInAndSaved() || !rightsGranted({UserCanEditSystems}) || ActiveInputPending())
        return;
    (void)callEntryPoint(entry::ExecuteImportForm, entryArgs(0));
}

void TMainCommands::ImportInventoryTaking1Click()
{
    if (!CheckLoggedInAndSaved() || !rightsGranted({UserCanEditSystems}) || ActiveInputPending())
        return;
    showMainContent(false);
    (void)callEntryPoint(entry::ImportInventorySheet);
    RefreshAllViews(false);
    showMainContent(true);
}

void TMainCommands::ImportShowBooking1Click()
{
    if (CheckUnsavedChanges())
        return;
    if (shellSession().LoggedIn)
        (void)callEntryPoint(entry::RunImportJournalDialog);
    else
        ShowLoginFirstMsg();
}

void TMainCommands::RandomData1Click()
{
    if (!CheckLoggedInAndSaved() ||
        !rightsGranted({UserCanEditSystems, UserCanEditPersons, UserCanEditKeys, UserCanEditDoors}))
        return;
    (void)callEntryPoint(entry::ShowDemoDataForm);
}

void TMainCommands::SpecialSwapDeptNr1Click()
{
    if (!CheckLoggedInAndSaved() || !rightsGranted({UserCanSettings}))
        return;
    if (askYesCancel(MainCommandText(2)) != mrYes)
        return;
    TMiniDB* db = database();
    if (!db || !SwapDeptAndNr(*db))
        return;
    RefreshAllViews(false);
    showInfo(MainCommandText(3));
}

void TMainCommands::DBExport1Click()
{
    if (!CheckLoggedInAndSaved() || !rightsGranted({UserCanPrint}) || ActiveInputPending())
        return;
    showMainContent(false);
    (void)callEntryPoint(entry::ShowDBExport);
    showMainContent(true);
}

void TMainCommands::exportPage(int page)
{
    if (!CheckLoggedInAndSaved() || !rightsGranted({UserCanPrint}))
        return;
    showPage(page, false);
    showInfo(languageText(4) + "\r" + gPgmSet.dataPath);
    (void)callEntryPoint(entry::PrintPage, entryArgs(page, 0, 0, true));
}

void TMainCommands::ExportDoors1Click()
{
    exportPage(pgDoors);
}

void TMainCommands::ExportKeys1Click()
{
    exportPage(pgKeys);
}

void TMainCommands::ExportPersons1Click()
{
    exportPage(pgPersons);
}

void TMainCommands::ExportKeysAndHoldersExcelClick()
{
    if (!CheckLoggedInAndSaved())
        return;
    ReloadDatabase();
    if (!rightsGranted({UserCanPrint}))
        return;
    showMainContent(false);
    m_host.setSideImageVisible(false);
    m_host.detachMainMenu();
    const auto picked = callEntryPoint(entry::ShowKeysAndHolders);
    m_host.attachMainMenu();
    m_host.setSideImageVisible(true);
    showMainContent(true);
    if (!picked)
        return;
    if (picked->id != 0)
        ShowItemInItsPage(picked->id, true);
    if (picked->secondId != 0)
        ShowItemInItsPage(picked->secondId, true);
}

void TMainCommands::Relations1Click()
{
    if (CheckLoggedInAndSaved())
        (void)callEntryPoint(entry::ShowRelationsForm);
}

void TMainCommands::ExportInventoryTemplate1Click()
{
    if (!shellSession().LoggedIn) {
        ShowLoginFirstMsg();
        return;
    }
    if (rightsGranted({UserCanPrint}))
        (void)callEntryPoint(entry::ExportInventorySheet);
}

void TMainCommands::Print1Click()
{
    if (!CheckLoggedInAndSaved())
        return;
    const int page = currentPage();
    if (!PageFrame(page))
        return;
    switch (page) {
    case pgBuildings:
    case pgDoors:
    case pgCylinders:
    case pgPersons:
    case pgKeys:
    case pgLimits:
    case pgHistory:
        (void)callEntryPoint(entry::PrintPage, entryArgs(page));
        break;
    default:
        showInfo(MainFormText(14));
    }
}

void TMainCommands::InstallPgmMenuClick()
{
    if (!noPump() || CheckUnsavedChanges() || specialModeRefused() || ActiveInputPending())
        return;
    if (shellSession().LoggedIn) {
        m_host.logout(false);
        if (shellSession().LoggedIn || m_host.terminating())
            return;
    }
    m_host.hideMainWindow();
    const auto result = callEntryPoint(entry::ShowInstallForm);
    if (result && result->ok)
        m_host.closeMainWindow();
    else
        m_host.showMainWindow();
}

void TMainCommands::Logout1Click()
{
    if (!noPump() || CheckUnsavedChanges())
        return;
    if (shellSession().LoggedIn || (m_host.clientRegisterHasEntries() && !m_host.clientListShown()))
        m_host.logout(false);
    else
        m_host.closeMainWindow();
}

void TMainCommands::FileClosePgmClick()
{
    if (noPump() && !CheckUnsavedChanges())
        m_host.closeMainWindow();
}

// ---- Edit ----

void TMainCommands::SendEditKey(char key)
{
    if (!CheckLoggedInAndSaved())
        return;
    const int page = currentPage();
    bool taken = false;
    switch (page) {
    case pgBuildings:
    case pgDoors:
    case pgCylinders:
    case pgGroups:
    case pgKeys:
    case pgCabinets:
    case pgPersons:
    case pgUsers:
        if (PageFrame(page)) {
            const auto result = tryEntryPoint(entry::HandleShortcutKey, entryArgs(page, 0, key));
            taken = result && result->ok;
        }
        break;
    default:
        break;
    }
    if (!taken)
        m_host.beep();
}

bool TMainCommands::CanDuplicateOnCurrentPage() const
{
    switch (currentPage()) {
    case pgDoors:
    case pgCylinders:
        return true;
    case pgKeys: {
        const auto answer = tryEntryPoint(entry::KeysCanDuplicate);
        return answer && answer->ok;
    }
    default:
        return false;
    }
}

void TMainCommands::New1Click()
{
    if (CheckLoggedInAndSaved())
        SendEditKey('N');
}

void TMainCommands::Ed1Click()
{
    if (CheckLoggedInAndSaved())
        SendEditKey('E');
}

void TMainCommands::Save1Click()
{
    if (CheckLoggedInAndSaved())
        SendEditKey('S');
}

void TMainCommands::Dup1Click()
{
    if (!CheckLoggedInAndSaved())
        return;
    if (CanDuplicateOnCurrentPage())
        SendEditKey('D');
    else
        m_host.beep();
}

void TMainCommands::NewBunch1Click()
{
    const auto& visible = pageCallbacks().tabVisible;
    if (!CheckLoggedInAndSaved() || !visible || !visible(pgKeys))
        return;
    showPage(pgKeys, true);
    (void)callEntryPoint(entry::NewKeyRing, entryArgs(pgKeys, 14));
}

void TMainCommands::defectCyl1Click()
{
    if (CheckLoggedInAndSaved() && PageFrame(pgCylinders))
        (void)callEntryPoint(entry::RetireCylinder);
}

void TMainCommands::LinkToExtraDB1Click()
{
    if (CheckLoggedInAndSaved() && PageFrame(pgPersons))
        (void)callEntryPoint(entry::LinkToExtraDB);
}

void TMainCommands::Seek1Click()
{
    if (!CheckLoggedInAndSaved())
        return;
    const auto found = callEntryPoint(entry::ShowFindForm);
    if (!found || found->id == 0)
        return;
    ReloadDatabase();
    if (found->keyHolding)
        (void)callEntryPoint(entry::ShowKeyHolding, entryArgs(0, 0, 0, false, found->id));
    else
        ShowItemInItsPage(found->id, true);
}

void TMainCommands::Mem1Click()
{
    if (CheckLoggedInAndSaved())
        (void)callEntryPoint(entry::RememberCurrentItem);
}

void TMainCommands::linkedFiles(bool add)
{
    if (!CheckLoggedInAndSaved())
        return;
    const std::int32_t id = CurrentPageItemId();
    if (id == 0) {
        showInfo(languageText(187));
        return;
    }
    const int kind = CurrentPageItemClass();
    if (add) {
        const auto added = callEntryPoint(entry::AddLinkedFile, entryArgs(0, kind, 0, false, id));
        if (!added || !added->ok)
            return;
    }
    if (!callEntryPoint(entry::ShowLinkedFilesWindow, entryArgs(0, kind, 0, false, id)))
        return;
    if (kind == 5)
        (void)tryEntryPoint(entry::UpdateLinkedFilesLine, entryArgs(0, kind, 0, false, id));
}

void TMainCommands::AddLinkedFile1Click()
{
    linkedFiles(true);
}

void TMainCommands::ShowLinkedFiles1Click()
{
    linkedFiles(false);
}

void TMainCommands::Users1Click()
{
    if (!CheckLoggedInAndSaved())
        return;
    showPage(pgUsers, true);
    IPageView* users = PageFrame(pgUsers);
    if (users && shellSession().CurrentUserId == 0 && !shellSession().UserEditing && gUserAuth)
        (void)users->showItem(gUserAuth->userId());
}

void TMainCommands::Keysystems1Click()
{
    if (CheckLoggedInAndSaved())
        (void)callEntryPoint(entry::ShowKeySystemsForm);
}

void TMainCommands::EditCylinders1Click()
{
    if (CheckLoggedInAndSaved())
        showPage(pgCylinders, true);
}

void TMainCommands::EditCabinets1Click()
{
    if (CheckLoggedInAndSaved())
        showPage(pgCabinets, true);
}

void TMainCommands::SpecialFunctions1Click()
{
    if (!CheckLoggedInAndSaved() || ActiveInputPending())
        return;
    const TMiniDB* db = database();
    const std::int32_t before = db ? db->changeCounter() : 0;
    (void)callEntryPoint(entry::ShowSpecialFunctions);
    db = database();
    if (db && db->changeCounter() != before)
        RefreshAllViews(false);
}

void TMainCommands::MassRename1Click()
{
    if (!CheckLoggedInAndSaved() || ActiveInputPending())
        return;
    const auto renamed = callEntryPoint(entry::ShowRenameForm);
    if (renamed && renamed->ok)
        RefreshAllViews(false);
}

void TMainCommands::settingsCommand(int settingsPage)
{
    if (!noPump() || CheckUnsavedChanges())
        return;
    if (!shellSession().LoggedIn) {
        ShowLoginFirstMsg();
        return;
    }
    ReloadDatabase();
    if (!rightsGranted({UserCanTextSettings}))
        return;
    showMainContent(false);
    m_host.detachMainMenu();
    (void)callEntryPoint(entry::ShowSettingsFrame, entryArgs(settingsPage));
    m_host.attachMainMenu();
    ProcessMessagesCounted();
    RefreshAllViews(false);
    showMainContent(true);
}

void TMainCommands::Settings1Click()
{
    settingsCommand(0);
}

void TMainCommands::SettingsPrintTemplates1Click()
{
    settingsCommand(1);
}
