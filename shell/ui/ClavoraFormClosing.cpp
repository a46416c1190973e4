// How the main window ends: a close request, the destruction, a system suspend, the loader window and the
// screenshot of the window.
#include "shell/ui/ClavoraForm.h"

#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmParams.h"
#include "foundation/SettingsFiles.h"
#include "foundation/StoppableWait.h"
#include "foundation/ui/QtMessagePump.h"
#include "shell/MainSettings.h"
#include "shell/ShellPages.h"
#include "shell/SingleInstance.h"
#include "shell/StartModes.h"
#include "shell/UnitCV100Win.h"
#include "shell/ui/FrameSwitcher.h"
#include "shell/ui/WindowFrameUnit.h"
#include "shell/ui/WindowPlacement.h"
#include "store/CoreGlobals.h"
#include "store/HistoryUnit.h"
#include "store/MiniDBUnit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTabWidget>
#include <QTimer>

#include <utility>

#ifdef CLAVORA_HAVE_QTDBUS
#include <QDBusConnection>
#endif

namespace
{

bool terminating()
{
    return QCoreApplication::closingDown() || applicationTerminating();
}

// The user chose to end while history lines wait that no file takes: the end lists them without telling it again.
bool g_endedWithLinesUnwritten = false;

} // namespace

TMainFormClosing TClavoraForm::closingSteps()
{
    TMainFormClosing steps;
    steps.applicationTerminating = [] { return terminating(); };
    steps.topModalFrameRunning = [this] {
        const TWindowFrame* top = TopModalFrame();
        return top && top->modalLoopRunning();
    };
    steps.closeTopModalFrame = [this] {
        if (TWindowFrame* top = TopModalFrame())
            top->CloseWithResult(kModalClose);
    };
    steps.closeModalFrames = [this](bool force) { return CloseModalFrames(force); };
    steps.beep = [] { QApplication::beep(); };
    steps.activeInputPending = [] { return ActiveInputPending(); };
    steps.unsavedChangesPending = [] {
        if (CheckUnsavedChangesAtExit())
            return true;
        g_endedWithLinesUnwritten = (PendingWorkFlags() & kPendingHistoryLines) != 0;
        return false;
    };
    steps.windowPlacement = [this] { return SaveWindowState(this); };
    steps.storeWindowState = [](const std::string& text) { setRegistrySetting("WindowState", text); };
    steps.storedWindowState = StoredWindowState;
    steps.leaveClient = m_hooks.leaveClientAtClose;
    steps.showClosing = [this] {
        m_pageControl->setEnabled(false);
        setCursor(Qt::WaitCursor);
    };
    steps.freeDatabases = [] {
        // The database objects belong to the core model; closing writes them back and releases their locks. History
        // lines still in memory are kept beside the data file first, while it is open, also when a terminating
        // close leaves brackets open.
        (void)KeepUnwrittenHistoryLines(!std::exchange(g_endedWithLinesUnwritten, false), true);
        if (MainDB)
            MainDB->closeDB();
        if (LocksmithDB)
            LocksmithDB->closeDB();
    };
    steps.flushHistoryLogs = m_hooks.flushHistoryLogs;
    steps.forgetPowerWindow = [this] {
        if (PowerEventWindow == this)
            PowerEventWindow = nullptr;
    };
    return steps;
}

TCloseAnswer TClavoraForm::FormCloseQuery()
{
    TMainFormClosing steps = closingSteps();
    const TCloseAnswer answer = MainFormCloseQuery(steps, PgmParams());
    StoredWindowState = steps.storedWindowState;
    return answer;
}

void TClavoraForm::closeEvent(QCloseEvent* event)
{
    // Under a wait the code waiting lies below its pump: the wait stops and the close comes whole after it.
    if (stoppableWaitStanding()) {
        event->ignore();
        closeOutsideWaits(this);
        return;
    }
    if (FormCloseQuery() == TCloseAnswer::Close)
        event->accept();
    else
        event->ignore();
}

void TClavoraForm::FormDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    m_loaderEndTimer->stop();
    TMainFormClosing steps = closingSteps();
    MainFormDestroy(steps);
    unregisterCallbacks();
}

// ---- suspend ----

bool TClavoraForm::PowerSuspend()
{
    if (runFlags().dataReadOnly)
        return false;
    // A suspend during a wait stops it; the logout follows once it has ended.
    if (PowerEventWindow == this && m_hooks.logout)
        (void)runOutsideWaits(this, "logout", [this] {
            if (m_hooks.logout)
                m_hooks.logout(true);
        });
    return true;
}

void TClavoraForm::prepareForSleep(bool starting)
{
    if (starting)
        (void)PowerSuspend();
}

void TClavoraForm::connectSuspendSignal()
{
#ifdef CLAVORA_HAVE_QTDBUS
    // logind announces a suspend or hibernation with PrepareForSleep(true); without a system bus nothing comes.
    QDBusConnection bus = QDBusConnection::systemBus();
    if (bus.isConnected())
        bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                    QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                    SLOT(prepareForSleep(bool)));
#endif
}

// ---- loader window ----

void TClavoraForm::LoaderEndTimerTimer()
{
    m_loaderEndTimer->stop();
    if (m_hooks.closeLoaderWindow)
        m_hooks.closeLoaderWindow();
    else
        CloseLoaderWindow();
}
