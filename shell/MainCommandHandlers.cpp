// The main menu's commands: each runs its guards, then hands the work to a page or a service.
#include "shell/MainCommands.h"

#include "shell/MainCommandHelpers.h"

#include "foundation/LngUnit.h"
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "foundation/ProgramModes.h"
#include "shell/DeadlineAutostart.h"
#include "shell/DeptNrSwap.h"
#include "shell/PagePrints.h"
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
    // The tests run left to right and stop at the first objection, so a later one is not even
    // asked.
    if (!noPump() || CheckUnsavedChanges() || specialModeRefused())
        return;
    // Pending input is asked about only once the three guards above have passed, just before the
    // folder choice opens.
    if (!ActiveInputPending())
        if (IAdminViews* admin = serviceOrNotice<IAdminViews>())
            admin->ChooseDataFolder();
}

void TMainCommands::Sandbox1Click()
{
    if (!CheckLoggedInAndSaved())
        return;
    // One command both enters and leaves the sandbox. Inside it, Yes logs out and any other answer
    // stays; either way the method ends here, so the start question below is never reached from
    // within a sandbox.
    if (SandboxMode) {
        if (askYesCancel(MainFormText(32)) == mrYes)
            m_host.logout(false);
        return;
    }
    // A past state on display rules out a sandbox start: the user gets a message and nothing
    // changes.
    if (TimeTravelActive) {
        showInfo(coreText(75));
        return;
    }
    // ActiveInputPending stands behind the question and is reached only after Yes; a cancelled
    // question ends the command without it.
    if (askYesCancel(MainFormText(33) + "\r\r" + MainFormText(34)) != mrYes || ActiveInputPending())
        return;
    IShellWindows* windows = serviceOrNotice<IShellWindows>();
    if (!windows)
        return;
    // The logout follows only a start that succeeded. When it fails the user stays logged in and
    // sees the error, so the session is not lost for nothing.
    if (windows->StartSandbox())
        m_host.logout(false);
    else
        showError(MainFormText(35));
}

void TMainCommands::ImportPlan1Click()
{
    // Every early exit has to come before hideMainWindow. From there on the code runs straight
    // through to showMainWindow, and a return in between would leave the program without a visible
    // window.
    if (!CheckLoggedInAndSaved() || !rightsGranted({UserCanEditSystems, UserCanEditKeys}) || ActiveInputPending())
        return;
    m_host.hideMainWindow();
    // Without the import service only the import itself is skipped; the refresh and the return of
    // the window still happen.
    if (IImportViews* import = serviceOrNotice<IImportViews>())
        import->ImportLockingPlanSheet();
    // The views are refreshed while the window is still hidden, so it comes back with the imported
    // data already in place.
    RefreshAllViews(false);
    m_host.showMainWindow();
}

void TMainCommands::ImportKWD1Click()
{
    if (!CheckLoggedInAndSaved() || !rightsGranted({UserCanEditSystems, UserCanEditKeys}) || ActiveInputPending())
        return;
    // Here the main content is hidden, not the whole window as in ImportPlan1Click. Each
    // showMainContent(false) needs its showMainContent(true) at the end, so no return may be put
    // between the two.
    showMainContent(false);
    if (IImportViews* import = serviceOrNotice<IImportViews>())
        import->ImportKwdFile();
    RefreshAllViews(false);
    showMainContent(true);
}

void TMainCommands::ImportXML1Click()
{
    if (!CheckLoggedInAndSaved() || !rightsGranted({UserCanEditSystems, UserCanEditKeys}) || ActiveInputPending())
        return;
    showMainContent(false);
    if (IImportViews* import = serviceOrNotice<IImportViews>())
        import->ImportXmlFile();
    RefreshAllViews(false);
    showMainContent(true);
}

void TMainCommands::ImportKeys1Click()
{
    if (!CheckLoggedInAndSaved() || !rightsGranted({UserCanEditKeys}))
        return;
    // The page comes to the front first. If it holds unfinished input, importForm refuses with a
    // message, and the user then sees the page that the message is about.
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
    // This import needs rights for persons and keys, but importForm below tests only the page it
    // is given, pgPersons. An edit still open on the keys page must therefore be caught here, and
    // that page is brought up before the message.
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
    // Called directly with page 0 and kind 0, so the PageEditing test of importForm is not run;
    // the ActiveInputPending guard above covers open input instead.
    if (IImportViews* import = serviceOrNotice<IImportViews>())
        import->ExecuteImportForm(0, 0);
}

void TMainCommands::ImportInventoryTaking1Click()
{
    if (!CheckLoggedInAndSaved() || !rightsGranted({UserCanEditSystems}) || ActiveInputPending())
        return;
    showMainContent(false);
    if (IAdminViews* admin = serviceOrNotice<IAdminViews>())
        admin->ImportInventorySheet();
    RefreshAllViews(false);
    showMainContent(true);
}

void TMainCommands::ImportShowBooking1Click()
{
    // Unsaved changes are asked about before the login, and a missing login gives the login notice
    // instead of the journal.
    if (CheckUnsavedChanges())
        return;
    if (!shellSession().LoggedIn)
        ShowLoginFirstMsg();
    else if (IImportViews* import = serviceOrNotice<IImportViews>())
        import->RunImportJournalDialog();
}

void TMainCommands::RandomData1Click()
{
    if (!CheckLoggedInAndSaved() ||
        !rightsGranted({UserCanEditSystems, UserCanEditPersons, UserCanEditKeys, UserCanEditDoors}))
        return;
    if (IAdminViews* admin = serviceOrNotice<IAdminViews>())
        admin->ShowDemoDataForm();
}

void TMainCommands::SpecialSwapDeptNr1Click()
{
    if (!CheckLoggedInAndSaved() || !rightsGranted({UserCanSettings}))
        return;
    if (askYesCancel(MainCommandText(2)) != mrYes)
        return;
    // The database is fetched only after the question has been answered. Without one, or when the
    // swap answers false, the command ends with neither a refresh nor the closing message.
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
    // The content is hidden and shown again as for the imports, but no refresh is made in between.
    showMainContent(false);
    if (IAdminViews* admin = serviceOrNotice<IAdminViews>())
        admin->ShowDBExport();
    showMainContent(true);
}

void TMainCommands::exportPage(int page)
{
    // Shared body of the three page exports below; they differ only in the page they pass.
    if (!CheckLoggedInAndSaved() || !rightsGranted({UserCanPrint}))
        return;
    showPage(page, false);
    // The data folder is named before the export runs. The result of RunPagePrint is dropped, so
    // no message about success or failure comes from here afterwards.
    showInfo(languageText(4) + "\r" + gPgmSet.dataPath);
    (void)RunPagePrint(page, true);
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
    // The reload precedes the rights test, so both the test and the window that follows run after
    // it.
    ReloadDatabase();
    if (!rightsGranted({UserCanPrint}))
        return;
    showMainContent(false);
    // Side image and main menu are taken away for the time of the window and put back in reverse
    // order below.
    m_host.setSideImageVisible(false);
    m_host.detachMainMenu();
    IAdminViews* admin = serviceOrNotice<IAdminViews>();
    // Without the service an empty jump stands in, so the restoring steps still run and the code
    // after them needs no special case.
    const TRecordJump picked = admin ? admin->ShowKeysAndHolders() : TRecordJump{};
    m_host.attachMainMenu();
    m_host.setSideImageVisible(true);
    showMainContent(true);
    // The jumps wait until menu, image and content are back. showRecord passes over a 0, so either
    // part may be missing; when both are set, the holder is shown last.
    showRecord(picked.record);
    showRecord(picked.holder);
}

void TMainCommands::Relations1Click()
{
    if (CheckLoggedInAndSaved())
        if (IAdminViews* admin = serviceOrNotice<IAdminViews>())
            admin->ShowRelationsForm();
}

void TMainCommands::ExportInventoryTemplate1Click()
{
    // Only the login and the print right are tested here; unsaved changes do not hold this export
    // back.
    if (!shellSession().LoggedIn) {
        ShowLoginFirstMsg();
        return;
    }
    if (!rightsGranted({UserCanPrint}))
        return;
    if (IAdminViews* admin = serviceOrNotice<IAdminViews>())
        admin->ExportInventorySheet();
}

void TMainCommands::Print1Click()
{
    if (!CheckLoggedInAndSaved())
        return;
    const int page = currentPage();
    // A page without a frame ends the command silently. One that has a frame but is not in the
    // list below, such as pgUsers, gets the message of the default branch.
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
        (void)RunPagePrint(page, false);
        break;
    default:
        showInfo(MainFormText(14));
    }
}

void TMainCommands::InstallPgmMenuClick()
{
    if (!noPump() || CheckUnsavedChanges() || specialModeRefused() || ActiveInputPending())
        return;
    // The logout can leave the user logged in, or the program may be ending by then, so both are
    // tested again before the window is hidden. In either case the install form does not open.
    if (shellSession().LoggedIn) {
        m_host.logout(false);
        if (shellSession().LoggedIn || m_host.terminating())
            return;
    }
    m_host.hideMainWindow();
    IShellWindows* windows = serviceOrNotice<IShellWindows>();
    // True from the form closes the main window. False, or a missing service, brings the hidden
    // window back, so one of the two always happens.
    if (windows && windows->ShowInstallForm())
        m_host.closeMainWindow();
    else
        m_host.showMainWindow();
}

void TMainCommands::Logout1Click()
{
    if (!noPump() || CheckUnsavedChanges())
        return;
    // Goes back one step where there is one: from a session, or from a state where clients exist
    // but their list is not on show. With nobody logged in and the client list already visible,
    // the same command closes the window.
    if (shellSession().LoggedIn || (m_host.clientRegisterHasEntries() && !m_host.clientListShown()))
        m_host.logout(false);
    else
        m_host.closeMainWindow();
}

void TMainCommands::FileClosePgmClick()
{
    // The window's close says what is pending, and where only history lines wait that no file takes, offers to end.
    if (noPump())
        m_host.closeMainWindow();
}

// ---- Edit ----

void TMainCommands::SendEditKey(char key)
{
    // New1Click, Ed1Click, Save1Click and Dup1Click have already run this guard; testing again
    // here covers a direct call too.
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
        // Fetched with service, not serviceOrNotice: a missing service or frame leaves taken
        // false, and the beep below is the one signal for every key that found no taker.
        if (IShellWindows* windows = service<IShellWindows>(); windows && PageFrame(page))
            taken = windows->HandleShortcutKey(page, key);
        break;
    default:
        break;
    }
    if (!taken)
        m_host.beep();
}

bool TMainCommands::CanDuplicateOnCurrentPage() const
{
    // Doors and cylinders can be duplicated whenever they are the current page. The keys page is
    // asked for its own answer, and without its service the answer is no.
    switch (currentPage()) {
    case pgDoors:
    case pgCylinders:
        return true;
    case pgKeys: {
        const IMasterDataPages* pages = service<IMasterDataPages>();
        return pages && pages->KeysCanDuplicate();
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
    // SendEditKey would pass 'D' on to pages such as pgPersons as well, so the page is tested
    // before the key is sent.
    if (CanDuplicateOnCurrentPage())
        SendEditKey('D');
    else
        m_host.beep();
}

void TMainCommands::NewBunch1Click()
{
    // The callback may be unset, so it is tested before it is called. If it is unset or the keys
    // tab is not visible, the command does nothing and says nothing.
    const auto& visible = pageCallbacks().tabVisible;
    if (!CheckLoggedInAndSaved() || !visible || !visible(pgKeys))
        return;
    // The keys page is brought up before NewKeyRing is called on the page service.
    showPage(pgKeys, true);
    if (IMasterDataPages* pages = serviceOrNotice<IMasterDataPages>())
        pages->NewKeyRing();
}

void TMainCommands::defectCyl1Click()
{
    // Needs the frame of the cylinders page to exist, though not to be the current page; without
    // it nothing happens.
    if (CheckLoggedInAndSaved() && PageFrame(pgCylinders))
        if (IHandoverWindows* handover = serviceOrNotice<IHandoverWindows>())
            handover->RetireCylinder();
}

void TMainCommands::LinkToExtraDB1Click()
{
    if (CheckLoggedInAndSaved() && PageFrame(pgPersons))
        if (IMasterDataPages* pages = serviceOrNotice<IMasterDataPages>())
            pages->LinkToExtraDB();
}

void TMainCommands::Seek1Click()
{
    if (!CheckLoggedInAndSaved())
        return;
    IMasterDataPages* pages = serviceOrNotice<IMasterDataPages>();
    const TRecordJump found = pages ? pages->ShowFindForm() : TRecordJump{};
    // Covers a missing service too: it yields an empty jump with record 0. Past this line pages is
    // therefore not null, which the call to ShowKeyHolding relies on.
    if (found.record == 0)
        return;
    // The data are reloaded before the jump. A key holding needs record and holder together, any
    // other find only the record.
    ReloadDatabase();
    if (found.keyHolding)
        pages->ShowKeyHolding(found.record, found.holder);
    else
        ShowItemInItsPage(found.record, true);
}

void TMainCommands::Mem1Click()
{
    if (CheckLoggedInAndSaved())
        if (IBasketWindows* basket = serviceOrNotice<IBasketWindows>())
            basket->RememberCurrentItem();
}

void TMainCommands::linkedFiles(bool add)
{
    if (!CheckLoggedInAndSaved())
        return;
    const std::int32_t id = CurrentPageItemId();
    // An id of 0 means the current page has no item to attach files to.
    if (id == 0) {
        showInfo(languageText(187));
        return;
    }
    const int kind = CurrentPageItemClass();
    // Fetched without a notice because only adding depends on it. When files are merely shown, a
    // null here does not stop the window from opening.
    IMasterDataPages* pages = service<IMasterDataPages>();
    if (add) {
        if (!pages) {
            showNotAvailable();
            return;
        }
        // A false answer ends the whole command, so the window does not open after an addition
        // that did not take place.
        if (!pages->AddLinkedFile(kind, id))
            return;
    }
    ILinkedFilesWindow* window = serviceOrNotice<ILinkedFilesWindow>();
    if (!window)
        return;
    (void)window->ShowLinkedFilesWindow(kind, id);
    // Only kind 5 has its line updated, after the window call has returned. pages is tested again
    // because it can still be null when add is false.
    if (kind == 5 && pages)
        pages->UpdateLinkedFilesLine(kind, id);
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
    // The logged-in user's own record is chosen only when no user is selected and none is being
    // edited, so a selection or open input stays as it is.
    if (users && shellSession().CurrentUserId == 0 && !shellSession().UserEditing && gUserAuth)
        (void)users->showItem(gUserAuth->userId());
}

void TMainCommands::Keysystems1Click()
{
    if (CheckLoggedInAndSaved())
        if (IAdminViews* admin = serviceOrNotice<IAdminViews>())
            admin->ShowKeySystemsForm();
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
    // Remembered to tell whether the window changed anything. With 120 before and 123 after, the
    // views are refreshed; with 120 both times they are left alone.
    const std::int32_t before = db ? db->changeCounter() : 0;
    if (IAdminViews* admin = serviceOrNotice<IAdminViews>())
        admin->ShowSpecialFunctions();
    // The pointer is fetched anew and not reused, and it is tested again before its counter is
    // read.
    db = database();
    if (db && db->changeCounter() != before)
        RefreshAllViews(false);
}

void TMainCommands::MassRename1Click()
{
    if (!CheckLoggedInAndSaved() || ActiveInputPending())
        return;
    IAdminViews* admin = serviceOrNotice<IAdminViews>();
    // Refreshes only when the form answers true.
    if (admin && admin->ShowRenameForm())
        RefreshAllViews(false);
}

void TMainCommands::settingsCommand(int settingsPage)
{
    // Shared body of the two settings commands; settingsPage is handed on to the settings window.
    if (!noPump() || CheckUnsavedChanges())
        return;
    if (!shellSession().LoggedIn) {
        ShowLoginFirstMsg();
        return;
    }
    // As in ExportKeysAndHoldersExcelClick, the reload comes before the rights test.
    ReloadDatabase();
    if (!rightsGranted({UserCanTextSettings}))
        return;
    showMainContent(false);
    m_host.detachMainMenu();
    if (IAdminViews* admin = serviceOrNotice<IAdminViews>())
        admin->ShowSettingsFrame(settingsPage);
    // The menu returns first, then waiting messages are handled and the views refreshed, and only
    // then is the content shown. A missing service skips just the settings window, not these
    // steps.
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
    // Opens the same window as Settings1Click, with page 1 in place of page 0.
    settingsCommand(1);
}
