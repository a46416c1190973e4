#include "foundation/ui/WindowActivation.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace
{
QPointer<QWidget> gMainWindow;

bool shown(const QWidget* window)
{
    return window && window->isVisible();
}
// A window that may take the activation as it shows: a window, dialog or tool window that accepts the keys (no popup,
// tooltip or splash, nothing shown without activating on purpose).
bool takesActivationOnShow(const QWidget* widget)
{
    if (!widget->isWindow() || widget->testAttribute(Qt::WA_ShowWithoutActivating) ||
        widget->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus) ||
        widget->windowFlags().testFlag(Qt::X11BypassWindowManagerHint))
        return false;
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool;
}

// The activation goes to a window that shows while none of the program's holds it, unless the user took it to
// another program: a window still shown lost it, and nothing of the program took it over. A window shown then (by a
// timer, or at the end of work) waits for the user, and the typing stays in the program the user types in. A window
// that closed or hid gave the activation up for the program's next one.
class TActivationOnShow : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::WindowActivate:
            m_withAnotherProgram = false;
            break;
        case QEvent::WindowDeactivate:
            if (widget->isWindow() && !QApplication::activeWindow())
                m_withAnotherProgram = widget->isVisible() && !widget->isHidden(); // not as it is being hidden
            break;
        case QEvent::Show:
            if (!QApplication::activeWindow() && !m_withAnotherProgram && takesActivationOnShow(widget))
                ReactivateWindow(widget);
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool m_withAnotherProgram = false;
};

} // namespace

void installWindowActivation()
{
    static TActivationOnShow rule;
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeEventFilter(&rule);
        app->installEventFilter(&rule);
    }
}

bool CanFocusInForm(const QWidget* control)
{
    for (const QWidget* w = control; w; w = w->parentWidget()) {
        if (!w->isEnabled() || !w->isVisible())
            return false;
        if (w->isWindow())
            return true;
    }
    return false;
}

bool FocusFirstControl(QWidget* area)
{
    if (!area)
        return false;
    const QWidget* window = area->window();
    QWidget* at = area;
    do {
        if ((at == area || area->isAncestorOf(at)) && (at->focusPolicy() & Qt::TabFocus) && at->isEnabled() &&
            at->isVisibleTo(window)) {
            at->setFocus(Qt::TabFocusReason);
            return true;
        }
        at = at->nextInFocusChain();
    } while (at && at != area);
    return false;
}

void setMainDialogWindow(QWidget* window)
{
    gMainWindow = window;
}

QWidget* mainDialogWindow()
{
    return gMainWindow.data();
}

QWidget* askingWindow(QWidget* owner)
{
    if (owner)
        return owner->window();
    if (QWidget* modal = QApplication::activeModalWidget(); shown(modal))
        return modal;
    if (QWidget* active = QApplication::activeWindow(); shown(active))
        return active;
    return gMainWindow.data();
}

void ReactivateWindow(QWidget* window)
{
    if (!shown(window))
        return;
    const QWidget* modal = QApplication::activeModalWidget();
    if (QApplication::activeWindow() != window && (!modal || modal == window) && !QApplication::activePopupWidget()) {
        window->activateWindow();
        // The platform answers the request later, and may drop it while the window that just closed still holds
        // the activation: the program's own idea of the active window follows at once.
        QApplication::setActiveWindow(window);
    }
}

TActivationReturn::TActivationReturn(const QWidget* separate, QWidget* owner)
{
    // The window that asked takes the keys back, also when it never held the activation: without a window manager a
    // click into a window (the basket's buttons) leaves the activation where it was.
    if (owner) {
        m_window = owner->window();
        return;
    }
    m_window = QApplication::activeWindow();
    if (shown(m_window) && m_window != separate)
        return;
    // No window is active yet (its activation is still on its way), or the one still counted active has closed: the
    // parent's window, else the main window.
    QWidget* parent = separate ? separate->parentWidget() : nullptr;
    m_window = parent ? parent->window() : gMainWindow.data();
}

TActivationReturn::~TActivationReturn()
{
    ReturnActivation(m_window.data());
}

void ReturnActivation(QWidget* window)
{
    if (!shown(window))
        return;
    ReactivateWindow(window);
    if (QWidget* control = window->focusWidget(); control && control != window && CanFocusInForm(control))
        control->setFocus(Qt::OtherFocusReason);
    else
        window->setFocus(Qt::OtherFocusReason);
}
