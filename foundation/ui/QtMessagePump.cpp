#include "foundation/ui/QtMessagePump.h"

#include "foundation/MessagePump.h"
#include "foundation/ui/WaitPanelUnit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>
#include <QWindow>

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

// While a stoppable wait pumps: the panel's own controls take the input; Escape presses its Cancel, and so does a
// window's close request, which then goes through as it would without the wait; every other input is taken here,
// before a window can start a command under the wait.
class TWaitPanelInputOnly : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        // The close request of a top-level window reaches the window before its widget.
        if (type == QEvent::Close && watched->isWindowType()) {
            if (QPushButton* cancel = cancelFor(widgetOf(static_cast<QWindow*>(watched))))
                cancel->click();
            return false;
        }
        if (!watched->isWidgetType() || !isUserInput(type))
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        for (const QWidget* w = widget; w; w = w->parentWidget())
            if (liveCancel(qobject_cast<const TWaitPanel*>(w)))
                return false;
        if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            if (QPushButton* cancel = cancelFor(widget))
                cancel->click();
        return true;
    }

private:
    static QWidget* widgetOf(const QWindow* window)
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->windowHandle() == window)
                return widget;
        return nullptr;
    }
};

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
