#include "foundation/LoopRun.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace
{

TLoopRun* g_innermost = nullptr;
int g_noticeOnly = 0;

constexpr const char* kAnsweringWindow = "clavoraAnsweringWindow";

// The windows the work runs in: those of the program that stood open when a running loop began. A tooltip, a
// popup or a menu is none, nor is a window opened meanwhile (a box, a form, a helper the program shows and closes).
std::vector<QPointer<QWindow>> g_workingWindows;

bool isWorkingWindowKind(const QWindow& window)
{
    const Qt::WindowType type = window.type();
    return (type == Qt::Window || type == Qt::Dialog) && !window.property(kAnsweringWindow).toBool();
}

bool isWorkingWindow(const QObject* watched)
{
    return std::any_of(g_workingWindows.begin(), g_workingWindows.end(),
                       [watched](const QPointer<QWindow>& w) { return w == watched; });
}

void noteWorkingWindows()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible() && isWorkingWindowKind(*window) && !isWorkingWindow(window))
            g_workingWindows.emplace_back(window);
}

// While a loop runs, the user closing a window the work runs in (its close button, or Escape where the window closes
// on it) stops it: the close request of a top-level window reaches the window before its widget. The window closes
// as it would.
class TCloseWatch : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close && isRunningLoopWindow(*watched))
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
        g_workingWindows.clear();
    }
}

} // namespace

TLoopRun::TLoopRun() : m_outer(g_innermost)
{
    g_innermost = this;
    if (!m_outer)
        watchCloses(true);
    // A run started inside another works in the windows standing open now as well.
    noteWorkingWindows();
}

TLoopRun::~TLoopRun()
{
    g_innermost = m_outer;
    if (!m_outer)
        watchCloses(false);
}

bool TLoopRun::noticesLeft() const
{
    for (const TLoopRun* run = this; run; run = run->m_outer)
        if (run->m_noticesLeft)
            return true;
    return false;
}

TNoticeOnly::TNoticeOnly()
{
    ++g_noticeOnly;
}

TNoticeOnly::~TNoticeOnly()
{
    --g_noticeOnly;
}

bool noticeOnly()
{
    return g_noticeOnly > 0;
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

void leaveRunningNotices()
{
    for (TLoopRun* run = g_innermost; run; run = run->m_outer)
        run->m_noticesLeft = true;
}

bool runningNoticesLeft()
{
    return g_innermost && g_innermost->noticesLeft();
}

void countNoticeShown()
{
    for (TLoopRun* run = g_innermost; run; run = run->m_outer)
        ++run->m_noticesShown;
}

bool skipLeftNotice()
{
    if (!runningNoticesLeft())
        return false;
    for (TLoopRun* run = g_innermost; run; run = run->m_outer)
        ++run->m_noticesSkipped;
    return true;
}

std::string runningLoopOutcome()
{
    for (const TLoopRun* run = g_innermost; run; run = run->m_outer)
        if (run->m_outcome)
            return run->m_outcome();
    return {};
}

void sayLeftNoteOnce(const std::string& note, const std::function<void(const std::string&)>& show)
{
    for (const TLoopRun* run = g_innermost; run; run = run->m_outer)
        if (run->m_leftTold)
            return;
    for (TLoopRun* run = g_innermost; run; run = run->m_outer)
        run->m_leftTold = true;
    for (TLoopRun* run = g_innermost; run; run = run->m_outer)
        if (run->m_keepLeftNote) {
            run->m_leftNote = note;
            return;
        }
    show(note);
}

bool isRunningLoopWindow(const QObject& window)
{
    return loopRunning() && window.isWindowType() && isWorkingWindow(&window) &&
           isWorkingWindowKind(static_cast<const QWindow&>(window));
}

void markAnsweringWindow(QObject& window)
{
    window.setProperty(kAnsweringWindow, true);
}
