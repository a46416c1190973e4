#include "foundation/ui/QtMessagePump.h"

#include "foundation/MessagePump.h"
#include "foundation/StoppableWait.h"
#include "foundation/ui/DisplayWatch.h"
#include "foundation/ui/WaitPanelUnit.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <string>
#include <utility>
#include <vector>

namespace
{

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

QPushButton* liveCancel(const TWaitPanel* panel)
{
    QPushButton* cancel = panel ? panel->cancelButton() : nullptr;
    return cancel && panel->isVisible() && cancel->isEnabled() ? cancel : nullptr;
}

// The Cancel of the wait that stands now, found from the wait itself: never another window's panel, and no window is
// walked (one may be under destruction, its children half gone).
QPushButton* standingCancel()
{
    const TStoppableWait* wait = standingWait();
    return wait ? liveCancel(waitPanelWidget(wait->panel())) : nullptr;
}

// While a stoppable wait pumps: the panel's own controls take the input, and Escape presses its Cancel; no key of a
// window behind the wait reaches a shortcut or menu (the focus widget takes the shortcut request, and the key press
// that follows is taken here), nor any other input, so that no command starts under the wait. A window's close
// request stops the wait and the window closes after it. A modal window opened in front of the wait while this pump
// runs (a box a timer or a request opened, whose loop runs inside the pump) takes its input as without the wait.
class TWaitPanelInputOnly : public QObject
{
public:
    TWaitPanelInputOnly()
        : m_modalAtStart(QApplication::activeModalWidget()), m_popupAtStart(QApplication::activePopupWidget())
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        // The close request of a top-level window reaches the window before its widget.
        if (type == QEvent::Close && watched->isWindowType()) {
            QWidget* window = widgetOf(static_cast<QWindow*>(watched));
            if (!window || inFront(window))
                return false;
            event->ignore();
            closeOutsideWaits(window);
            return true;
        }
        // The key of an action or a shortcut object, which are no widgets.
        if (type == QEvent::Shortcut && !watched->isWidgetType())
            return !inFront(QApplication::focusWidget());
        if (!watched->isWidgetType() || !isUserInput(type))
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (inFront(widget))
            return false;
        for (const QWidget* w = widget; w; w = w->parentWidget())
            if (liveCancel(qobject_cast<const TWaitPanel*>(w)))
                return false;
        if (type == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            if (QPushButton* cancel = standingCancel())
                cancel->click();
        return true;
    }

private:
    // The widget lies in (or in a popup of) the modal window in front now, which came after this pump began, or in a
    // popup without an opener (a file dialog's name completion): the popups open when the wait's panel came were
    // closed, so that one opened since.
    bool inFront(const QWidget* widget) const
    {
        const QWidget* modal = QApplication::activeModalWidget();
        if (modal == m_modalAtStart)
            modal = nullptr;
        for (; widget; widget = widget->parentWidget()) {
            if (widget == modal)
                return true;
            if (widget->isWindow() && widget->windowType() == Qt::Popup && !widget->parentWidget())
                return widget != m_popupAtStart;
        }
        return false;
    }

    static QWidget* widgetOf(const QWindow* window)
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->windowHandle() == window)
                return widget;
        return nullptr;
    }

    QPointer<QWidget> m_modalAtStart;
    QPointer<QWidget> m_popupAtStart;
};

// The requests held back until no wait pumps, in the order they came.
struct TOutsideWaits {
    QPointer<QObject> context;
    std::string key;
    QPointer<QWindow> modalAtRequest;
    std::function<void()> action;
    // Whether it stops the waits (those in place, or every one when null) until it runs, or lets them end on their own.
    bool stops = true;
    const void* place = nullptr;
};

std::vector<TOutsideWaits>& heldRequests()
{
    static std::vector<TOutsideWaits> held;
    return held;
}

QPointer<QTimer>& heldRequestsTimer()
{
    static QPointer<QTimer> timer;
    return timer;
}

// Runs the first held request that is due: the wait has unwound through the code that ran it (its refusal, a box it
// showed) and the loop is free; one per turn, for an action may run a loop of its own. Until then every wait stops
// at once; the action itself may wait (a close that saves).
void runHeldRequest()
{
    std::vector<TOutsideWaits>& held = heldRequests();
    if (!stoppableWaitStanding() && messagePumpDepth() == 0) {
        const QWindow* modal = QGuiApplication::modalWindow();
        for (auto it = held.begin(); it != held.end(); ++it) {
            if (it->context && modal && modal != it->modalAtRequest)
                continue;
            std::function<void()> action = std::move(it->action);
            const bool live = !it->context.isNull();
            held.erase(it);
            releaseWaits();
            if (live)
                action();
            for (const TOutsideWaits& request : heldRequests())
                if (request.stops)
                    stopWaitsUntilReleased(request.place);
            break;
        }
    }
    if (heldRequests().empty()) {
        releaseWaits();
        if (heldRequestsTimer())
            heldRequestsTimer()->stop();
    }
}

void qtPump()
{
    if (displayGone())
        return;
    if (messagePumpHoldsInput()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return;
    }
    if (messagePumpInputForWaitPanelsOnly()) {
        TWaitPanelInputOnly only;
        QCoreApplication* app = QCoreApplication::instance();
        if (app)
            app->installEventFilter(&only);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (app)
            app->removeEventFilter(&only);
        return;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace

void installQtMessagePump()
{
    setMessagePump(&qtPump);
}

namespace
{

bool holdOutsideWaits(QObject* context, const char* key, std::function<void()> action, bool stops, const void* place)
{
    // Without an application no loop runs that could hold the request back.
    if (!stoppableWaitStanding() || !QCoreApplication::instance()) {
        action();
        return true;
    }
    if (stops)
        stopWaitsUntilReleased(place);
    std::vector<TOutsideWaits>& held = heldRequests();
    for (TOutsideWaits& request : held)
        if (request.context == context && request.key == key) {
            // Asked again where it stops the wait now: it stops it.
            if (stops && !request.stops) {
                request.stops = true;
                request.place = place;
            }
            return false;
        }
    held.push_back({context, key, QGuiApplication::modalWindow(), std::move(action), stops, place});
    QPointer<QTimer>& timer = heldRequestsTimer();
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, timer, &runHeldRequest);
    }
    if (!timer->isActive())
        timer->start();
    return false;
}

} // namespace

bool runOutsideWaits(QObject* context, const char* key, std::function<void()> action)
{
    return holdOutsideWaits(context, key, std::move(action), true, nullptr);
}

void closeOutsideWaits(QWidget* window)
{
    // Only the window the wait stands in stops it; any other closes once the wait has ended, which goes on.
    const TStoppableWait* wait = standingWait();
    const bool own = wait && window && wait->place() == window->window();
    if (own)
        if (QPushButton* cancel = standingCancel())
            cancel->click();
    (void)holdOutsideWaits(
        window, "close",
        [window = QPointer<QWidget>(window)] {
            // A window the work closed meanwhile is not asked again.
            if (window && window->isVisible())
                window->close();
        },
        own, own ? static_cast<const void*>(window->window()) : nullptr);
}
