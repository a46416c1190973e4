#pragma once
// Which window a box or a separate window belongs to, and the activation that goes back to the window the user
// worked in when it closes.
#include <QPointer>

class QWidget;

// The control and every parent up to its form are enabled and visible.
bool CanFocusInForm(const QWidget* control);

// Gives the keys to the first control of the area, in its window's tab order, that Tab would stop at (shown as far
// as the window goes, enabled): for a panel or a mode a button opened. The button that opened it is often hidden with
// the controls it swaps, and the toolkit hands the keys on to the next control of the window, which took the typing
// meant for the panel. False when the area has no such control.
bool FocusFirstControl(QWidget* area);

// The window that boxes and separate windows fall back on when no window of the program is active.
void setMainDialogWindow(QWidget* window);
QWidget* mainDialogWindow();

// The window that asks for a box: the owner's window when given, else the window the user works in (the modal
// window in front, else the active window), else the main window. A box belongs to it so that it stands in front of
// it: a box of the main window opens behind a window kept on top.
QWidget* askingWindow(QWidget* owner);

// Activates the window when nothing else holds the activation (no other modal window, no popup). A window of its own
// that closed (a message box, a separate dialog) leaves the activation nowhere without a window manager, and the
// window's shortcuts and typing dead until a click; under X the activation sets the input focus. A window manager
// gives it to a window of its own choice, often the main window instead of the one the user worked in.
void ReactivateWindow(QWidget* window);

// A window of the program that shows while no window of it holds the activation takes it, and with it a control the
// keys. Without a window manager nothing else gives a window the activation (the toolkit asks for it only for a modal
// one): the main window came up with the keys going nowhere but to the window under the pointer, Return at the login
// worked there, and Tab, the menus' Alt keys and F9 did nothing until a click. The program's start-up installs it on
// the application; installing it again changes nothing.
void installWindowActivation();

// Activates the window again and gives its control the keys, or the window itself when that control cannot: for a
// window shown again after a window of its own hid it, which no window manager may activate.
void ReturnActivation(QWidget* window);

// Made before a box or a separate window runs: at its end the owner's window when given, else the window that was
// active then (else the parent's window, else the main window) is activated again and its control takes the keys, or
// the window itself when that control cannot.
class TActivationReturn
{
public:
    explicit TActivationReturn(const QWidget* separate, QWidget* owner = nullptr);
    ~TActivationReturn();
    TActivationReturn(const TActivationReturn&) = delete;
    TActivationReturn& operator=(const TActivationReturn&) = delete;

private:
    QPointer<QWidget> m_window;
};
