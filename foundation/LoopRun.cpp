#include "foundation/LoopRun.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QVariant>

namespace
{

TLoopRun* g_innermost = nullptr;

constexpr const char* kAnsweringWindow = "clavoraAnsweringWindow";

// While a loop runs, a window's close button (or Escape on it) stops it: the close request of a top-level window
// reaches the window before its widget. A box that closes after its answer is passed over: its answer says whether
// the user stopped (see showDialogRequest). The window closes as it would.
class TCloseWatch : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close && watched->isWindowType() && !watched->property(kAnsweringWindow).toBool())
            (void)stopRunningLoops();
        return QObject::eventFilter(watched, event);
    }
};

TCloseWatch* g_closeWatch = nullptr;

void watchCloses(bool on)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (on && !g_closeWatch && app) {
        g_closeWatch = new TCloseWatch;
        app->installEventFilter(g_closeWatch);
    } else if (!on && g_closeWatch) {
        if (app)
            app->removeEventFilter(g_closeWatch);
        delete g_closeWatch;
        g_closeWatch = nullptr;
    }
}

} // namespace

TLoopRun::TLoopRun() : m_outer(g_innermost)
{
    g_innermost = this;
    if (!m_outer)
        watchCloses(true);
}

TLoopRun::~TLoopRun()
{
    g_innermost = m_outer;
    if (!m_outer)
        watchCloses(false);
}

bool loopRunning()
{
    return g_innermost != nullptr;
}

bool runningLoopStopped()
{
    return g_innermost && g_innermost->stopped();
}

bool stopRunningLoops()
{
    if (!g_innermost)
        return false;
    for (TLoopRun* run = g_innermost; run; run = run->m_outer)
        run->stop();
    return true;
}

std::string runningLoopOutcome()
{
    for (const TLoopRun* run = g_innermost; run; run = run->m_outer)
        if (run->m_outcome)
            return run->m_outcome();
    return {};
}

void markAnsweringWindow(QObject& window)
{
    window.setProperty(kAnsweringWindow, true);
}
