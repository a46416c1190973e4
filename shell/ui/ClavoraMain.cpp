#include "shell/ui/ClavoraMain.h"

#include "foundation/CodePageSetting.h"
#include "foundation/LngUnit.h"
#include "foundation/LogLineCodec.h"
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmParams.h"
#include "foundation/PgmSet.h"
#include "foundation/ProtectedString.h"
#include "foundation/StatusMsgList.h"
#include "foundation/ui/MsgDlgHost.h"
#include "foundation/ui/QtMessagePump.h"
#include "shell/DataFileActions.h"
#include "shell/Install.h"
#include "shell/InstallSetup.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/HelpViewer.h"
#include "shell/ui/LoginChain.h"
#include "shell/ui/ModalHelpers.h"
#include "shell/ui/PageFrames.h"
#include "shell/ui/ShellServices.h"
#include "shell/ui/UsersView.h"
#include "shell/ui/WindowFrameUnit.h"
#include "store/CoreGlobals.h"
#include "store/CoreLogs.h"
#include "store/HistoryUnit.h"
#include "store/ItemLockUnit.h"
#include "store/LogFilesLock.h"
#include "store/Passwords.h"
#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

namespace
{

TClavoraForm* g_mainWindow = nullptr;
std::function<void()> g_subsystemInstaller;
// Set by a terminating signal for the rest of the run: nobody is there to answer a box while the desktop ends the
// program, so every box and question from then on (the closing's, the end's) is logged and answered as closed; an
// outcome is kept for the next start.
std::optional<TNobodyAnswers> g_endedBySignal;

// How often a record lock whose release the write access refused is given back again: one attempt each time, so
// that the other workstations are not kept out long after the one that saved is done.
constexpr int kWaitingReleaseRetryMs = 2000;

void retryWaitingReleasesOnATimer(bool waiting)
{
    static QPointer<QTimer> timer;
    if (!timer && waiting) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setInterval(kWaitingReleaseRetryMs);
        QObject::connect(timer, &QTimer::timeout, [] {
            if (!RetryWaitingReleases() && timer)
                timer->stop();
        });
    }
    if (!timer)
        return;
    if (waiting)
        timer->start();
    else
        timer->stop();
}

// The services of the run that need no window: dialogs, the core and its database, languages, the shell's seams.
void installProgramServices()
{
    setWaitingReleaseTimer(&retryWaitingReleasesOnATimer);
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

// The core's end of a run: lines still in memory go into their logs or are listed as lost in the error log, the
// databases close and give back their locks. Due from the core's start on; the run's own end takes it, and where
// something ends the process from inside the run (the toolkit calls exit() when its display dies, with every frame
// of the run still on the stack), exit() takes it in its first step: the objects of the thread that calls it go
// before any object of the program's lifetime, so the end still finds the databases, the history, the error log's
// name and the locks it writes through, where their own destructors would have written through one another's
// remains.
class TCoreEnd
{
public:
    void due() { m_due = true; }
    void end()
    {
        if (!m_due)
            return;
        m_due = false;
        setMainDatabase(nullptr);
        // Before the core's globals go: lines the history could not write are listed in the error log it names.
        HistoryUnitShutdown();
        UnitCV100Shutdown();
    }
    ~TCoreEnd()
    {
        if (!m_due)
            return;
        // The display may be gone: nobody answers a box, and the toolkit's events do not run again (handling one
        // would call exit() once more).
        setMessagePump(nullptr);
        {
            const TNobodyAnswers nobody([](std::string_view text) { LogError(text, ""); },
                                        [](const TToldText& outcome) { TellAtNextStart(outcome); });
            try {
                // The work the exit cut off (a save waiting for the write access, an import at a question) tells
                // its account as it would at a signal's end.
                tellAccountsCutOff();
                end();
            } catch (...) {
                std::fputs("Clavora: the program's end failed at exit\n", stderr);
            }
        }
        // Its scope is the run, which no longer unwinds: left here while what it restores still lives.
        g_endedBySignal.reset();
    }

private:
    bool m_due = false;
};

TCoreEnd& coreEnd()
{
    static thread_local TCoreEnd end;
    return end;
}

void tearDownProgram(std::unique_ptr<TClavoraForm>& window)
{
    installQtDialogs(nullptr);
    RemoveFormServices();
    g_mainWindow = nullptr;
    window.reset();
    coreEnd().end();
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
    // A signal acted on during the start-up (in a box's loop) asked to quit before this loop ran, and the loop would
    // not see it: the program ends now instead of running on without a window.
    hooks.runMessageLoop = [] { return g_endedBySignal ? 0 : QApplication::exec(); };
    hooks.tearDown = [&window] { tearDownProgram(window); };
    return hooks;
}

// Boxes open when the signal came are left as by Escape: their loops end, and what follows them is answered by
// nobody.
void leaveOpenBoxes()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QDialog*>(widget); box && box->isVisible())
            box->reject();
}

// A terminating signal closes the program as Exit does, without its questions (nobody is there to answer them): the
// window's close ends every frame, the destruction keeps lines still in memory beside the data file and closes the
// databases. A second signal while it ends changes nothing.
void closeOnSignal(int signal)
{
    if (signal == 0)
        return;
    logStatus(1, Status::Ok, "Clavora.closeOnSignal()", "signal " + std::to_string(signal));
    if (g_endedBySignal)
        return;
    // An outcome the closing tells (a stopped import's account) is read at this station's next start instead.
    g_endedBySignal.emplace([](std::string_view text) { LogError(text, ""); },
                            [](const TToldText& outcome) { TellAtNextStart(outcome); });
    setApplicationTerminating(true);
    QGuiApplication::setQuitOnLastWindowClosed(true);
    leaveOpenBoxes();
    // Under a wait the end would run inside its pump: the wait stops, and the program ends once it has.
    (void)runOutsideWaits(QCoreApplication::instance(), "end", [] {
        if (g_mainWindow && g_mainWindow->isVisible())
            g_mainWindow->close();
        QCoreApplication::quit(); // also when no window is shown, and out of every nested loop
    });
}

// The signals take their default action again once the program's run is over (tests run it many times); after a
// terminating signal they stay caught until the process is gone, so that a second one cannot kill the end midway.
struct TSignalWatchEnd {
    void operator()(QSocketNotifier* notifier) const
    {
        delete notifier;
        if (!g_endedBySignal)
            stopWatchingTerminationSignals();
        g_endedBySignal.reset();
    }
};

// Watches for the terminating signals (SIGTERM, SIGHUP, SIGINT) from the start on: one that comes before the message
// loop runs is acted on there.
std::unique_ptr<QSocketNotifier> watchSignals()
{
    const int fd = watchTerminationSignals();
    if (fd < 0)
        return nullptr;
    auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [fd] { closeOnSignal(takeTerminationSignal(fd)); });
    return notifier;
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
    const std::unique_ptr<QSocketNotifier, TSignalWatchEnd> signalWatch(watchSignals().release());
    // The display's death, where the program sees it before the toolkit ends it, ends it as a closed terminal does.
    setDisplayLostHandler([] { closeOnSignal(SIGHUP); });
    struct TDisplayWatchEnd {
        ~TDisplayWatchEnd() { setDisplayLostHandler({}); }
    } const displayWatchEnd;
    installProgramServices();
    coreEnd().due();
    registerViews();
    if (g_subsystemInstaller)
        g_subsystemInstaller();
    std::unique_ptr<TClavoraForm> window;
    TMainProgramHooks hooks = programHooks(params, window);
    if (adjust)
        adjust(hooks);
    const int exitCode = RunMainProgram(params, hooks);
    // A start that ended before the message loop leaves the window to go here, one without a window the core.
    if (window)
        tearDownProgram(window);
    coreEnd().end();
    return exitCode;
}

int ClavoraMain(int argc, char** argv, const TAdjustHooks& adjust)
{
    // Read before the toolkit removes the arguments it knows from argv.
    const TPgmParams& params = PgmParams();
    // pkexec clears the environment: the run with administrator rights has no display. It shows nothing (its outcome
    // goes to standard error and the exit code), so the toolkit starts without one instead of ending the run.
    if (RunsWithAdministratorRights(params) && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Documents, addresses and folders open with the desktop's programs (the tests put recorders in their place).
    installQtDesktopServices();
    return RunClavora(params, adjust);
}
