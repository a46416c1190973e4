#include "shell/ui/LoginChain.h"

#include "foundation/ErrorUnit.h"
#include "foundation/FileCtrl2.h"
#include "foundation/FileNames.h"
#include "foundation/HeldLocks.h"
#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"
#include "foundation/LogFilesUnit.h"
#include "foundation/MandantUnit.h"
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmParams.h"
#include "foundation/PgmSet.h"
#include "foundation/ProgramModes.h"
#include "foundation/Registry.h"
#include "foundation/RootLanguages.h"
#include "foundation/SettingsFiles.h"
#include "foundation/StatusMsgList.h"
#include "shell/DataFileActions.h"
#include "shell/FeatureServices.h"
#include "shell/KeySystemList.h"
#include "shell/LoginLogic.h"
#include "shell/MainCommands.h"
#include "shell/MainSettings.h"
#include "shell/ShellPages.h"
#include "shell/SingleInstance.h"
#include "shell/StartModes.h"
#include "shell/UnitCV100Win.h"
#include "shell/UserAuthUnit.h"
#include "shell/UsersLogic.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/FrameSwitcher.h"
#include "shell/ui/LoginView.h"
#include "shell/ui/ModalHelpers.h"
#include "shell/ui/PageCombos.h"
#include "store/AccessProtectUnit.h"
#include "store/CoreGlobals.h"
#include "store/CoreLogs.h"
#include "store/DataFileUnit.h"
#include "store/HistoryUnit.h"
#include "store/HistoryJournal.h"
#include "store/ItemLockUnit.h"
#include "store/KeySystems.h"
#include "store/ListSorting.h"
#include "store/LocksmithDB.h"
#include "store/MiniDBTexts.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"
#include "store/SandboxUnit.h"
#include "store/TimeBackUnit.h"
#include "store/ViewSettings.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QTabBar>
#include <QTimer>

#include <sys/vfs.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

namespace
{

void defaultEndApplication(int exitCode)
{
    QMetaObject::invokeMethod(
        qApp, [exitCode] { QCoreApplication::exit(exitCode); }, Qt::QueuedConnection);
}

bool defaultFolderWritable(const std::string& folder)
{
    return isOk(testFolderWritable(folder, true));
}

bool onNetworkFileSystem(const std::string& path)
{
    struct statfs info = {};
    if (path.empty() || ::statfs(path.c_str(), &info) != 0)
        return false;
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0x6969:     // NFS
    case 0xFF534D42: // CIFS
    case 0xFE534D42: // SMB2
    case 0x517B:     // SMB
    case 0x65735546: // FUSE (sshfs and the like)
        return true;
    default:
        return false;
    }
}

bool defaultLocalDataOfNetworkProgram(const std::string& programFolder, const std::string& dataPath)
{
    return onNetworkFileSystem(programFolder) && !dataPath.empty() && dataPath.front() == '/' &&
           std::filesystem::exists(dataPath) && !onNetworkFileSystem(dataPath);
}

TLoginChainServices defaultServices()
{
    return {defaultEndApplication, defaultFolderWritable, defaultLocalDataOfNetworkProgram};
}

std::string joinCR(std::initializer_list<std::string> parts, const char* separator)
{
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty())
            text += separator;
        text += part;
    }
    return text;
}

// The opened client was in use at this workstation already: the reason this run works read-only.
bool g_inUseHere = false;

// The register entry of a sandbox entered without the client list; gCurrentClientEntry points here while it is open.
std::optional<TMandantInfoRec>& enteredSandbox()
{
    static std::optional<TMandantInfoRec> entry;
    return entry;
}

bool readOnlyQuery()
{
    return DataReadOnly;
}

TReadOnlyReason readOnlyReasonQuery()
{
    return DataReadOnly && g_inUseHere ? TReadOnlyReason::InUseHere : TReadOnlyReason::Unnamed;
}

} // namespace

TLoginChainServices& loginChainServices()
{
    static TLoginChainServices services = defaultServices();
    return services;
}

void resetLoginChainServices()
{
    loginChainServices() = defaultServices();
}

void EndApplication(int exitCode)
{
    if (const auto& end = loginChainServices().endApplication)
        end(exitCode);
}

TFrameLogin* LoginFrameOf(TClavoraForm& form)
{
    if (!form.pageWidget(pgLogin))
        form.CreatePageFrame(pgLogin);
    auto* login = qobject_cast<TFrameLogin*>(form.pageWidget(pgLogin));
    if (login && !login->OnAfterLogin)
        login->OnAfterLogin = [&form] { AfterLogin(form); };
    return login;
}

void GotoLogin(TClavoraForm& form, bool firstTime)
{
    SandboxMode = false;
    if (QWidget* shown = frameSwitcher().current(); shown && shown != form.pageWidget(pgLogin))
        shown->hide();
    for (int page = pgBuildings; page < kPageCount; ++page)
        if (page != pgHelp)
            form.setTabVisible(page, false);
    ClearAllViews();
    if (gPgmSet.dataPath.empty() || gBaseDataFolder.empty())
        (void)initBaseDataFolder(false, true);
    if (gPgmSet.dataPath.empty())
        gPgmSet.dataPath = gBaseDataFolder;
    else if (gBaseDataFolder.empty())
        gBaseDataFolder = gPgmSet.dataPath;
    if (firstTime && gRootLanguages) {
        const std::string code = TClavoraForm::StoredLanguageCode();
        form.SwitchProgramLanguage(code.empty() ? lngNone : gRootLanguages->idOfCode(code));
    }
    // In the program's language, before the first login: history lines the last run could write nowhere, or an
    // outcome nobody read when a signal ended it, are told to the user of this station now.
    if (firstTime)
        ShowTextsOfLastRun();
    form.UpdateMainCaption();
    form.menuBar()->setVisible(true);
    form.PageControl()->setEnabled(true);
    form.ShowPage(pgLogin, true);
    shellSession().PreviousPage = 0;
    ClientChosenCallback = [&form] { OnClientChosen(form); };

    TFrameLogin* login = LoginFrameOf(form);
    if (!login)
        return;
    const TBeginLoginResult begun = login->BeginLogin();
    // A sandbox made just now: the client list offers it preselected; a login without the list (the data folder or
    // file given on the command line) enters it, never the original.
    std::optional<TMandantInfoRec> sandbox = TakeSandboxToEnter();
    switch (begun) {
    case BeginLoginEnd:
        EndApplication(1);
        break;
    case BeginLoginOpen:
        if (sandbox) {
            enteredSandbox() = std::move(sandbox);
            gCurrentClientEntry = &*enteredSandbox();
            registerEntryDataPath(gPgmSet.dataPath, gCurrentClientEntry);
        }
        OpenClientDatabase(form);
        break;
    default:
        break;
    }
}

void OnClientChosen(TClavoraForm& form)
{
    std::string key;
    registerEntryKey(key, gCurrentClientEntry);
    (void)regWriteString(false, kRegLastSubscriber, key);
    std::string path;
    registerEntryDataPath(path, gCurrentClientEntry);
    gPgmSet.dataPath = path;
    OpenClientDatabase(form);
}

namespace
{

// The data folder must take files: without write access nothing is opened, and the login page stays on the client
// choice and says why, so nobody can log in on a client whose data are not there.
bool dataFolderWritable(TClavoraForm& form, const std::string& dataPath)
{
    if (dataPath.empty() || loginChainServices().folderWritable(dataPath))
        return true;
    CloseLoaderWindow();
    const std::string reason = TClavoraForm::TextOfFmt(2, dataPath);
    showError(reason);
    DataReadOnly = true;
    if (TFrameLogin* login = LoginFrameOf(form))
        login->ShowOpeningRefused(reason);
    if (UnattendedLoginEnds("no write access in the data folder " + dataPath))
        EndApplication(1);
    return false;
}

struct TClientOpening {
    bool tried = false; // a data file or a data path was given
    bool opened = false;
    bool inUseHere = false; // another running program holds this workstation's lock identity
};

// The file an opening takes for the client's database: the one the "datafile" switch names, else the client's file
// in its data folder (".cvdX" where only that one is there, as the store takes it).
struct TClientFile {
    std::string path;
    bool named = false;
};

TClientFile clientFileOf(const std::string& dataPath)
{
    namespace fs = std::filesystem;
    if (std::string dataFile = DataFileOfCommandLine(); !dataFile.empty()) {
        // A sandbox of the file holds its copy under the file's own name.
        if (gCurrentClientEntry && gCurrentClientEntry->sandbox && !dataPath.empty())
            dataFile = dataPath + fs::path(dataFile).filename().string();
        return {dataFile, true};
    }
    if (dataPath.empty())
        return {};
    std::string baseName;
    dataFolderName(baseName, gCurrentClientEntry);
    return {ClientFileIn(dataPath, baseName), false};
}

// Outside a time travel a file that is no database of this program, or any file in a time-travel folder, is refused
// before anything is written into it or beside it: a live client there would be saved into a stranger's file or into
// the past.
bool openingRefused(const TClientFile& file)
{
    return !file.path.empty() && !TimeTravelActive && !MayOpenClientFile(file.path, file.named);
}

TClientOpening openClientFile(TMiniDB& db, const std::string& dataPath)
{
    TClientOpening opening;
    if (const TClientFile file = clientFileOf(dataPath); file.named) {
        opening.tried = true;
        // A time travel opens a month's snapshot, which nobody writes: no lock files beside it.
        opening.opened = TimeTravelActive ? db.openPastFile(file.path, std::string(kDataFileAppName))
                                          : db.openFile(file.path, std::string(kDataFileAppName));
    } else if (!dataPath.empty()) {
        opening.tried = true;
        std::string baseName;
        dataFolderName(baseName, gCurrentClientEntry);
        opening.opened = db.openDB(dataPath, baseName, std::string(kDataFileAppName));
    }
    // Another running program of this identity counts whether it edits or sits idle: both could change the same
    // records under one name. Its record locks stay; the opening took over only those of a run that has ended.
    opening.inUseHere = opening.opened && db.itemsLock() && db.itemsLock()->sharesIdentity();
    return opening;
}

// A file that is there but cannot be loaded is damaged: saying that write access is missing would send the user
// the wrong way. The program ends either way.
void reportOpeningFailed(const TMiniDB& db, const std::string& dataPath)
{
    CloseLoaderWindow();
    if (!db.openRefusal().empty())
        showError(db.openRefusal());
    else if (db.loadState() != TMiniDB::kLoadOk)
        showError(MiniDBText(7) + "\r" + db.fileName());
    else if (!ProgramEndedBySystem() && WriteAccessRightsMissing())
        // The lock files cannot be made or opened: no station holds the file, the user may not write there.
        showError(MiniDBText(26));
    else if (const TLockFileFault fault = WriteAccessLockFault(); !ProgramEndedBySystem() && !fault.path.empty())
        // Nor for another cause (its folder gone, no room, an input/output error): said as it is, the file named.
        showError(MiniDBTextParam(32, LockFileFaultText(fault)));
    else if (ProgramEndedBySystem() || WriteAccessWaitGivenUp())
        // Kept out by another workstation's save while the question stood: no right is missing.
        showError(MiniDBText(ProgramEndedBySystem() ? 20 : 19));
    else
        showError(TClavoraForm::TextOfFmt(4, dataPath));
    EndApplication(1);
}

// This month's snapshot and the change log of the client's time-travel folder (a normal opening only).
void startClientChangeLog(TMiniDB& db)
{
    if (DataReadOnly || SandboxMode || TimeTravelActive)
        return;
    if (const std::optional<std::string> timeTravelFolder = ClientTimeTravelFolder())
        (void)startTimeback(db, *timeTravelFolder);
}

// The past state of a time-travel start: no history, no saving, the change logs replayed up to its date.
void enterPastStateIfAsked(TMiniDB& db)
{
    if (!TimeTravelActive)
        return;
    if (gHistoryLog)
        gHistoryLog->setEnabled(false);
    db.setSaveAtOnce(false);
    if (storeSession().TimeTravelDate == 0)
        storeSession().TimeTravelDate = runFlags().timeTravelDate;
    if (!enterTimeTravelState(db, storeSession().TimeTravelDate))
        logStatus(1, Status::IncompleteData, "Unit1.OpenClientDatabase()", "time travel replay incomplete", "");
}

// The locksmith data, the minimum-stock warning and the lists of locking systems and buildings of the client.
void loadClientLists(TMiniDB& db)
{
    (void)OpenLocksmithDatabase(false);
    const std::int32_t settings = db.findSettingsRecord();
    shellSession().MinStockWarning = settings != 0 && !db.getField(settings, "MinStkKeys").empty();
    if (shellSession().MinStockWarning)
        settingsViews().KeysPageLanguage();
    LoadKeySystemNames();
    BuildKeySystemList();
    RefreshBuildingFilters();
}

// The login page with the client's users, ready for name and password.
void showLoginScreen(TClavoraForm& form)
{
    (void)form.ShowHelpPage("login.html");
    form.ShowPage(pgLogin, true);

    TFrameLogin* login = LoginFrameOf(form);
    if (!login)
        return;
    login->PrepareLoginScreen();
    if (form.currentPage() == pgLogin) {
        if (login->LoginNameCombo->count() > 0)
            login->LoginNameCombo->setFocus();
        else
            login->LoginPWEd->setFocus();
    }
}

} // namespace

void OpenClientDatabase(TClavoraForm& form)
{
    form.UpdateMainCaption();
    SandboxMode = gCurrentClientEntry && gCurrentClientEntry->sandbox;
    form.SetModeColour();
    // Read-only is a property of this opening, not of the run: a past state keeps it, anything else is tested anew.
    DataReadOnly = TimeTravelActive;
    g_inUseHere = false;

    const std::string& dataPath = gPgmSet.dataPath;
    if (const TClientFile file = clientFileOf(dataPath); openingRefused(file)) {
        CloseLoaderWindow();
        ShowNotADataFile(file.path);
        EndApplication(1);
        return;
    }
    if (const auto& networkCheck = loginChainServices().localDataOfNetworkProgram;
        networkCheck && networkCheck(gPgmSet.programFolder, dataPath))
        showInfo(TClavoraForm::TextOfFmt(1, gPgmSet.programFolder) + " " + dataPath);
    if (!dataFolderWritable(form, dataPath))
        return;
    LoadClientSettings();

    TMiniDB* db = MainDB;
    if (!db)
        return;
    const TClientOpening opening = openClientFile(*db, dataPath);
    if (!opening.tried) {
        if (UnattendedLoginEnds("no data folder"))
            EndApplication(1);
        return;
    }
    if (!opening.opened) {
        reportOpeningFailed(*db, dataPath);
        return;
    }
    // A file that cannot be saved (damaged, with further names) is shown read-only, as its message said.
    if (db->savingRefusedForFault())
        DataReadOnly = true;
    AfterOpenDataFile();
    if (opening.inUseHere) {
        showError(joinCR({TClavoraForm::TextOf(25), TClavoraForm::TextOf(26), TClavoraForm::TextOf(27)}, "\r"));
        DataReadOnly = true;
        g_inUseHere = true;
    }
    startClientChangeLog(*db);
    // History lines that a crashed or failed handover left due.
    if (!DataReadOnly && !TimeTravelActive)
        (void)completeHistoryJournal(*db);
    enterPastStateIfAsked(*db);
    loadClientLists(*db);
    showLoginScreen(form);
    ReadPreviousVersionFlag();
}

void AfterLogin(TClavoraForm& form)
{
    TMiniDB* db = MainDB;
    if (!db)
        return;
    LoadViewSettings(*db, storeSession().LoggedInUserId);
    form.SwitchProgramLanguage(gLngEnv ? gLngEnv->currentLanguage() : lngNone);
    form.UpdateMainCaption();

    if (gUserAuth) {
        // A client without (named) users has no user management yet: its login may do everything, so that the
        // first user can be made.
        if (storeSession().LoggedInUserId == 0)
            gUserAuth->LoginWithoutUsers(db);
        else
            gUserAuth->LoginUser(db, storeSession().LoggedInUserId, shellSession().UserRightsInUse);
        // Nobody may be left who can administer users and settings; the fallback shows its own notice.
        (void)ApplyAdminRightFallback(*db, *gUserAuth, shellSession().UserRightsInUse);
    }
    if (const auto& busy = pageCallbacks().busyCursor)
        busy(true);
    ProcessMessagesCounted();

    if (db->isNewFile() && db->loadState() == TMiniDB::kLoadOk && !DataReadOnly) {
        // The sorting is kept with the user: without a named user it could not be stored, and the next login would
        // sort by digit sequence again, so such a client keeps that default from its first login on.
        if (storeSession().LoggedInUserId != 0)
            NaturalSortKinds[3] = NaturalSortKinds[4] = NaturalSortKinds[6] = true;
        {
            TUpdateBracket update(*db);
            SaveViewSort();
            EnsureMainBuildingAndCabinet(false);
        }
        // The records the program made here are no user's changes: the month's change log starts with them.
        (void)retakeMonthSnapshot(*db);
    }

    shellSession().ViewTabDigits = PadViewTabDigits(shellSession().ViewTabDigits);
    ApplyViewTabs();
    form.setTabVisible(pgKeys, true);
    form.setTabVisible(pgPersons, true);
    form.setTabVisible(pgTransfer, HandoverTabVisible(gUserAuth ? gUserAuth->Levels : TUserAuthsArray{}, DataReadOnly));

    // A demo client: filled after every login with demo records that are never saved.
    if (PgmParams().findParam("DemoData", nullptr) > 0)
        if (IHandoverWindows* handover = service<IHandoverWindows>())
            handover->CreateDemoData();
    if (ISessionSteps* steps = service<ISessionSteps>())
        steps->PagesLoggedIn();

    const int startPage = PageOfItemClass(static_cast<std::uint8_t>(getDbSettingStic(db)));
    // A start page made here fills its list as it is made; the login's refresh leaves it out.
    const bool startPageMade = form.pageWidget(startPage) == nullptr;
    // The login has just read the file and refreshes the views below: the page change has nothing to reload.
    shellSession().RememberedReloadCount = db->reloadCounter();
    form.ShowPage(startPage, true);
    form.setTabVisible(pgLogin, false);
    if (TFrameLogin* login = LoginFrameOf(form))
        login->ClearHints();
    RefreshViewsAfterLogin(startPageMade && form.pageWidget(startPage) ? startPage : -1);

    form.CreatePageFrame(pgLimits);
    IPageView* deadlines = PageFrame(pgLimits);
    if (deadlines && deadlines->fillGrid() > 0)
        form.ShowPage(pgLimits, true);
    else if (ISessionSteps* steps = service<ISessionSteps>(); deadlines && steps)
        steps->NoDueDeadlines();

    (void)form.ShowHelpPage("index.html");
    if (const auto& busy = pageCallbacks().busyCursor)
        busy(false);
    ProcessMessagesCounted();

    const std::int32_t userId = storeSession().LoggedInUserId;
    const std::string lastItems = userId ? db->getField(userId, "LastItems") : std::string();
    ShowItemsOfList(StartItems(PgmParams().getParamValue("currentItems"), lastItems));
    RegistryWriteLoginDate();

    if (SandboxMode)
        showInfo(joinCR({TClavoraForm::TextOf(28), TClavoraForm::TextOf(29), TClavoraForm::TextOf(30)}, "\r\r"));

    const std::string importFile = PgmParams().getParamValue("autoImport");
    if (!importFile.empty()) {
        // Runs once: the switch goes before the import starts.
        PgmParams().deleteParam("autoImport");
        shellSession().AutoImportFileName = importFile;
        // The program ends after the import; only a successful import ends it with 0.
        IImportViews* import = service<IImportViews>();
        const bool imported = import && import->RunAutoImport();
        // An import that ran has said why on standard error, and where its error log is, if one is written.
        if (!imported)
            std::fprintf(stderr, "The unattended import of %s failed.\n", importFile.c_str());
        EndApplication(imported ? 0 : 1);
    }
}

bool Logout(TClavoraForm& form, bool force)
{
    CloseTrackedModalForm();
    if (IShellWindows* windows = service<IShellWindows>())
        windows->EndDemoTour();
    if (force)
        CancelActiveInputs(kAllPages);
    else if (ActiveInputPending())
        return false;

    if (storeSession().RecentlySavedIds)
        storeSession().RecentlySavedIds->clear();
    if (IBasketWindows* basket = service<IBasketWindows>())
        basket->HideBasketForm();
    (void)form.CloseModalFrames(force);

    TMiniDB* db = MainDB;
    const bool open = db && db->isOpen();
    if (open && storeSession().LoggedInUserId != 0 && (!force || db->isModified()))
        db->setFieldIfChanged(storeSession().LoggedInUserId, "LastItems", "");
    if (ISessionSteps* steps = service<ISessionSteps>())
        steps->PagesLoggedOut();
    form.PageControl()->setEnabled(false);

    // The demo records are how a demo client is shown, not a special opening: its logout drops them unsaved and goes
    // back to the login page as any other (the next login makes them anew); so do a file with further names and one
    // whose name now leads to another file, which the next login opens anew. A past state or a file that could not be
    // read ends the program.
    const bool demoState = open && db->loadState() == TMiniDB::kDemoState && !TimeTravelActive;
    const bool openedAnew =
        open && (db->loadState() == TMiniDB::kNameMoved || db->loadState() == TMiniDB::kSeveralNames);
    const bool endMode = !demoState && !openedAnew &&
                         ((open && db->loadState() != TMiniDB::kLoadOk) || (gHistoryLog && gHistoryLog->disabled()));
    // Lines still in memory go beside the data file while it is open: the year files are dropped below, also when a
    // forced logout leaves brackets open.
    (void)KeepUnwrittenHistoryLines(true, true);
    if (open)
        db->closeDB();
    FlushHistoryLogs();
    if (!endMode) {
        if (IPageView* history = PageFrame(pgHistory))
            history->clear();
        if (gHistoryLog)
            gHistoryLog->clearFiles();
    }
    if (demoState) {
        // The demo lines went with the log's files; the next client is opened, saved and logged as usual.
        db->setLoadState(TMiniDB::kLoadOk);
        if (gHistoryLog)
            gHistoryLog->setEnabled(true);
    }
    CloseLocksmithDatabase();

    if (SandboxMode && !force && askYesNo(TClavoraForm::TextOf(44)) == mrYes) {
        ProcessMessagesCounted();
        (void)DropSandbox();
    }

    shellSession().LoggedIn = false;
    storeSession().LoggedInUserId = 0;
    storeSession().LoggedInUserName.clear();
    SetHistoryUser(0, "");
    if (gUserAuth)
        gUserAuth->Reset();
    gPgmSet.dataPath = gBaseDataFolder;
    gCurrentClientEntry = nullptr;

    if (endMode)
        EndApplication(0);
    else
        GotoLogin(form, false);
    return true;
}

void OfferToDropSandboxAtClose()
{
    if (!SandboxMode || !gCurrentClientEntry || !gCurrentClientEntry->sandbox)
        return;
    if (askYesNo(TClavoraForm::TextOf(44)) != mrYes)
        return;
    // Closed as the logout closes it: nothing of the run may be written into the folder after it is gone.
    (void)KeepUnwrittenHistoryLines(true, true);
    if (TMiniDB* db = MainDB; db && db->isOpen())
        db->closeDB();
    FlushHistoryLogs();
    if (gHistoryLog)
        gHistoryLog->clearFiles();
    CloseLocksmithDatabase();
    ProcessMessagesCounted();
    (void)DropSandbox();
    SandboxMode = false;
}

namespace
{

// Left from the main loop, not from inside the save or the box that told it.
void leaveMovedClientWhenFree(TClavoraForm& form)
{
    QTimer::singleShot(100, &form, [&form] {
        if (!MainDB || !MainDB->isOpen() || MainDB->loadState() != TMiniDB::kNameMoved)
            return;
        if (QApplication::activeModalWidget() || boxesMustWait()) {
            leaveMovedClientWhenFree(form);
            return;
        }
        (void)Logout(form, true);
    });
}

} // namespace

void InstallLoginChain(TClavoraForm& form)
{
    RegisterLoginView();
    setReadOnlyModeQuery(&readOnlyQuery);
    setReadOnlyReasonQuery(&readOnlyReasonQuery);
    TClavoraFormHooks& hooks = form.hooks();
    hooks.gotoLogin = [&form](bool firstTime) { GotoLogin(form, firstTime); };
    hooks.logout = [&form](bool force) { (void)Logout(form, force); };
    hooks.leaveClientAtClose = [] { OfferToDropSandboxAtClose(); };
    // The client's name leads to another file now: once the user read why, the client is left (nothing of it can be
    // saved any more) and opened anew from the login, with its own locks, places and history.
    setNameMovedHandler([&form](const std::string& text) {
        showWhenLocksFree([&form, text] {
            (void)showError(text);
            leaveMovedClientWhenFree(form);
        });
    });
}
