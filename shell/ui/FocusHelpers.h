#pragma once
// Focus tests and the menu and menu-bar handling around long work.
#include <QList>
#include <QPointer>

class QAction;
class QMainWindow;
class QMenuBar;
class QWidget;

// The control and every parent up to its form are enabled and visible.
bool CanFocusInForm(const QWidget* control);
bool TrySetFocus(QWidget* control);
bool HasFocusInside(const QWidget* control);

// Activates the window when nothing else holds the activation (no other modal window, no popup). A window of its own
// that closed (a message box, a separate dialog) leaves the activation nowhere without a window manager, and the
// window's shortcuts and typing dead until a click; under X the activation sets the input focus.
void ReactivateWindow(QWidget* window);

// Made before a separate window runs: at its end the window that was active then (else the owner's window, else the
// main window) is activated again and its control takes the keys, or the window itself when that control cannot.
class TActivationReturn
{
public:
    explicit TActivationReturn(const QWidget* separate);
    ~TActivationReturn();
    TActivationReturn(const TActivationReturn&) = delete;
    TActivationReturn& operator=(const TActivationReturn&) = delete;

private:
    QPointer<QWidget> m_window;
};

using TMenuItemList = QList<QPointer<QAction>>;
// Every enabled sub-item of the menu item is listed and disabled.
void DisableEnabledMenuItems(QAction* menuItem, TMenuItemList& list);
// Enables the listed items again, last to first, and empties the list.
void ReEnableMenuItems(TMenuItemList& list);

// Takes the menu bar off the window (hidden, kept by the window) and answers it; nullptr when none.
QMenuBar* DetachMainMenu(QMainWindow* form);
void ReattachMainMenu(QMainWindow* form, QMenuBar* menu);
