#include "foundation/ui/QtMessagePump.h"

#include "foundation/MessagePump.h"
#include "foundation/StoppableWait.h"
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

// The stoppable panel the input is meant for: one in the receiver's window, else the last one standing anywhere.
QPushButton* cancelFor(const QWidget* receiver)
{
    QPushButton* found = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        for (const TWaitPanel* panel : window->findChildren<TWaitPanel*>())
            if (QPushButton* cancel = liveCancel(panel)) {
                if (receiver && receiver->window() == window)
                    return cancel;
                found = cancel;
            }
    return found;
}

// While a stoppable wait pumps: the panel's own controls take the input, and Escape presses its Cancel; no key of a
// window behind the wait reaches a shortcut or menu (the focus widget takes the shortcut request, and the key press
// that follows is taken here), nor any other input, so that no command starts under the wait. A window's close
// request stops the wait and the window closes after it. A modal window opened in front of the wait while this pump
// runs (a box a timer or a request opened, whose loop runs inside the pump) takes its input as without the wait.
class TWaitPanelInputOnly : public QObject
{
public:
    TWaitPanelInputOnly() : m_modalAtStart(QApplication::activeModalWidget()) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        // The close request of a top-level window reaches the window before its widget.
        if (type == QEvent::Close && watched->isWindowType()) {
            QWidget* window = widgetOf(static_cast<QWindow*>(watched));
            if (!window || inFront(window))
                return false;
            if (QPushButton* cancel = cancelFor(window))
                cancel->click();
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
            if (QPushButton* cancel = cancelFor(widget))
                cancel->click();
        return true;
    }

private:
    // The widget lies in (or in a popup of) the modal window in front now, which came after this pump began.
    bool inFront(const QWidget* widget) const
    {
        const QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == m_modalAtStart)
            return false;
        for (; widget; widget = widget->parentWidget())
            if (widget == modal)
                return true;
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
};

// The requests held back until no wait pumps, in the order they came.
struct TOutsideWaits {
    QPointer<QObject> context;
    std::string key;
    QPointer<QWindow> modalAtRequest;
    std::function<void()> action;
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
            if (!heldRequests().empty())
                stopWaitsUntilReleased();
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

bool runOutsideWaits(QObject* context, const char* key, std::function<void()> action)
{
    // Without an application no loop runs that could hold the request back.
    if (!stoppableWaitStanding() || !QCoreApplication::instance()) {
        action();
        return true;
    }
    stopWaitsUntilReleased();
    std::vector<TOutsideWaits>& held = heldRequests();
    for (const TOutsideWaits& request : held)
        if (request.context == context && request.key == key)
            return false;
    held.push_back({context, key, QGuiApplication::modalWindow(), std::move(action)});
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

void closeOutsideWaits(QWidget* window)
{
    (void)runOutsideWaits(window, "close", [window = QPointer<QWidget>(window)] {
        // A window the work closed meanwhile is not asked again.
        if (window && window->isVisible())
            window->close();
    });
}
