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
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/HelpViewer.h"
#include "shell/ui/LoginChain.h"
#include "shell/ui/PageFrames.h"
#include "shell/ui/ShellServices.h"
#include "shell/ui/UsersView.h"
#include "store/CoreGlobals.h"
#include "store/HistoryUnit.h"
#include "store/LogFilesLock.h"
#include "store/Passwords.h"

#include <QApplication>
#include <QPointer>
#include <QMenuBar>
#include <QTabWidget>

#include <memory>

int ClavoraMain(int argc, char** argv, const std::function<void(TMainProgramHooks&)>& adjust)
{
    // Read before the toolkit removes the arguments it knows from argv.
    const TPgmParams& params = PgmParams();
    QApplication app(argc, argv);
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

    // The views that exist so far; the other pages show a plain frame until theirs is registered.
    registerPageFrameMaker(pgUsers, &createUsersView);
    registerPageFrameMaker(pgHelp, &MakeHelpPageFrame);
    registerHelpFileOpener(&ShowHelpFile);

    std::unique_ptr<TClavoraForm> window;
    TMainProgramHooks hooks;
    hooks.wait.terminating = [] { return QCoreApplication::closingDown(); };
    hooks.setApplicationTitle = [](std::string_view title) {
        QApplication::setApplicationDisplayName(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
    };
    hooks.createMainWindow = [&window] {
        window = std::make_unique<TClavoraForm>();
        window->setWindowTitle(QString::fromStdString(gPgmSet.title));
        InstallLoginChain(*window);
        installQtDialogs(window.get());
        InstallFormServices(*window);
    };
    hooks.afterFormCreate1 = [&window, &params] { window->afterFormCreate1(params); };
    hooks.afterFormCreate2 = [&window] { window->afterFormCreate2(); };
    hooks.bringToFront = [&window] {
        if (!window)
            return;
        if (window->isMinimized())
            window->showNormal();
        window->raise();
        window->activateWindow();
    };
    hooks.runMessageLoop = [] { return QApplication::exec(); };
    hooks.tearDown = [&window] {
        installQtDialogs(nullptr);
        RemoveFormServices();
        window.reset();
        setMainDatabase(nullptr);
        UnitCV100Shutdown();
        HistoryUnitShutdown();
    };
    if (adjust)
        adjust(hooks);
    return RunMainProgram(params, hooks);
}
