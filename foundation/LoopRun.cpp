#include "foundation/LoopRun.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace
{

TLoopRun* g_innermost = nullptr;

// While a loop runs, a window's close button stops it. The window system's close request reaches the window's widget
// as a spontaneous close event; a window the program closes itself (a box or dialog closing after its answer, a
// close() call) sends its widget one that is not, and stops nothing: the answer says what the user wanted. The
// window closes as it would.
class TCloseWatch : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close && event->spontaneous() && watched->isWidgetType())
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
