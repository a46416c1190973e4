#include "foundation/LoopRun.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace
{

TLoopRun* g_innermost = nullptr;
int g_noticeOnly = 0;

constexpr const char* kAnsweringWindow = "clavoraAnsweringWindow";

// The windows the work runs in, each with the run that works in it: the window the user worked in as that run began.
// A window standing beside it (a list of demo records, the template editor), a tooltip, a popup or a menu is none,
// nor is a window opened meanwhile (a box, a form, a helper the program shows and closes). A nested run's windows
// go with it.
struct TWorkingWindow {
    const TLoopRun* run;
    QPointer<QWindow> window;
};
std::vector<TWorkingWindow> g_workingWindows;
std::function<QWindow*()> g_fallbackWorkingWindow;

bool isWorkingWindowKind(const QWindow& window)
{
    const Qt::WindowType type = window.type();
    return (type == Qt::Window || type == Qt::Dialog) && !window.property(kAnsweringWindow).toBool();
}

bool isWorkingWindow(const QObject* watched)
{
    return std::any_of(g_workingWindows.begin(), g_workingWindows.end(),
                       [watched](const TWorkingWindow& w) { return w.window == watched; });
}

// The window itself, else the first of the windows it stands over, that a run can work in.
QWindow* workingWindowAt(QWindow* window)
{
    for (; window; window = window->parent(QWindow::IncludeTransients))
        if (window->isVisible() && isWorkingWindowKind(*window))
            return window;
    return nullptr;
}

// The window the user works in now: the modal window in front, else the active window, else the one the program
// last activated or its main window.
QWindow* windowWorkedIn()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    if (QWindow* modal = workingWindowAt(QGuiApplication::modalWindow()))
        return modal;
    if (QWindow* active = workingWindowAt(QGuiApplication::focusWindow()))
        return active;
    return g_fallbackWorkingWindow ? workingWindowAt(g_fallbackWorkingWindow()) : nullptr;
}

// While a loop runs, the user closing a window the work runs in (its close button, or Escape where the window closes
// on it) stops it: the close request of a top-level window reaches the window before its widget. Only a close that
// goes through stops: the window is hidden while the request is delivered, before the event loop goes on. A close
// its window refuses, or that a window in front of it holds back, stops nothing.
class TCloseWatch : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close && isRunningLoopWindow(*watched))
            stopWhenHidden(static_cast<QWindow&>(*watched));
        return QObject::eventFilter(watched, event);
    }

private:
    void stopWhenHidden(QWindow& window)
    {
        auto hidden = std::make_shared<QMetaObject::Connection>();
        *hidden = QObject::connect(&window, &QWindow::visibleChanged, this, [](bool visible) {
            if (!visible)
                (void)stopRunningLoops();
        });
        QMetaObject::invokeMethod(
            this, [hidden] { QObject::disconnect(*hidden); }, Qt::QueuedConnection);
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
    if (QWindow* window = windowWorkedIn())
        g_workingWindows.push_back({this, window});
}

TLoopRun::~TLoopRun()
{
    g_innermost = m_outer;
    std::erase_if(g_workingWindows, [this](const TWorkingWindow& w) { return w.run == this; });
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

void setFallbackWorkingWindow(std::function<QWindow*()> window)
{
    g_fallbackWorkingWindow = std::move(window);
}
