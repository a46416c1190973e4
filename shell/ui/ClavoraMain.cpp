#include "shell/ui/ClavoraMain.h"

#include "foundation/CodePageSetting.h"
#include "foundation/LngUnit.h"
#include "foundation/LogLineCodec.h"
#include "foundation/PgmParams.h"
#include "foundation/PgmSet.h"
#include "foundation/ProtectedString.h"
#include "foundation/ui/MsgDlgHost.h"
#include "foundation/ui/QtMessagePump.h"
#include "shell/DataFileActions.h"
#include "shell/InstallSetup.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/HelpViewer.h"
#include "shell/ui/LoginChain.h"
#include "shell/ui/ModalHelpers.h"
#include "shell/ui/PageFrames.h"
#include "shell/ui/ShellServices.h"
#include "shell/ui/UsersView.h"
#include "store/CoreGlobals.h"
#include "store/HistoryUnit.h"
#include "store/LogFilesLock.h"
#include "store/Passwords.h"

#include <QApplication>

#include <memory>
#include <utility>

namespace
{

TClavoraForm* g_mainWindow = nullptr;
std::function<void()> g_subsystemInstaller;

// The services of the run that need no window: dialogs, the core and its database, languages, the shell's seams.
void installProgramServices()
{
    installQtMessagePump();
    installQtDialogs(nullptr);
    setDebugMessageSink(&showPlainMessage);
    // The core start-up names the program and creates the (still closed) client database.
    UnitCV100Startup();
    setMainDatabase(MainDB);
    installLogFilesAccessLock();
    applyLogCipherKeySetting();
    applyProtectedStringMaskSetting();
    applyPasswordFramingSettings();
    readUserLanguage();
    applyCodePageSetting();
    InstallShellServices();
    InstallSetupServices();
}

// The views that exist so far; the other pages show a plain frame until theirs is registered.
void registerViews()
{
    registerPageFrameMaker(pgUsers, &createUsersView);
    registerPageFrameMaker(pgHelp, &MakeHelpPageFrame);
    registerHelpFileOpener(&ShowHelpFile);
}

void makeMainWindow(std::unique_ptr<TClavoraForm>& window)
{
    window = std::make_unique<TClavoraForm>();
    g_mainWindow = window.get();
    window->UpdateMainCaption();
    InstallLoginChain(*window);
    installQtDialogs(window.get());
    InstallFormServices(*window);
}

void bringToFront(TClavoraForm* window)
{
    if (!window)
        return;
    if (window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
}

void tearDownProgram(std::unique_ptr<TClavoraForm>& window)
{
    installQtDialogs(nullptr);
    RemoveFormServices();
    g_mainWindow = nullptr;
    window.reset();
    setMainDatabase(nullptr);
    UnitCV100Shutdown();
    HistoryUnitShutdown();
}

TMainProgramHooks programHooks(const TPgmParams& params, std::unique_ptr<TClavoraForm>& window)
{
    TMainProgramHooks hooks;
    hooks.wait.terminating = [] { return QCoreApplication::closingDown(); };
    hooks.setApplicationTitle = [](std::string_view title) { setApplicationTitleText(std::string(title)); };
    hooks.createMainWindow = [&window] { makeMainWindow(window); };
    hooks.afterFormCreate1 = [&window, &params] { window->afterFormCreate1(params); };
    hooks.afterFormCreate2 = [&window] { window->afterFormCreate2(); };
    hooks.bringToFront = [&window] { bringToFront(window.get()); };
    hooks.runMessageLoop = [] { return QApplication::exec(); };
    hooks.tearDown = [&window] { tearDownProgram(window); };
    return hooks;
}

} // namespace

void setSubsystemInstaller(std::function<void()> install)
{
    g_subsystemInstaller = std::move(install);
}

TClavoraForm* ClavoraMainWindow()
{
    return g_mainWindow;
}

int RunClavora(const TPgmParams& params, const TAdjustHooks& adjust)
{
    installProgramServices();
    registerViews();
    if (g_subsystemInstaller)
        g_subsystemInstaller();
    std::unique_ptr<TClavoraForm> window;
    TMainProgramHooks hooks = programHooks(params, window);
    if (adjust)
        adjust(hooks);
    const int exitCode = RunMainProgram(params, hooks);
    // A start that ended before the message loop leaves the window to go here.
    if (window)
        tearDownProgram(window);
    return exitCode;
}

int ClavoraMain(int argc, char** argv, const TAdjustHooks& adjust)
{
    // Read before the toolkit removes the arguments it knows from argv.
    const TPgmParams& params = PgmParams();
    QApplication app(argc, argv);
    // Documents, addresses and folders open with the desktop's programs (the tests put recorders in their place).
    installQtDesktopServices();
    return RunClavora(params, adjust);
}
