#include "shell/ui/FocusHelpers.h"

#include "foundation/ui/ParentLookup.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ClavoraMain.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

bool CanFocusInForm(const QWidget* control)
{
    if (!control)
        return false;
    for (const QWidget* w = control; w; w = w->parentWidget()) {
        if (!w->isEnabled() || !w->isVisible())
            return false;
        if (w->isWindow())
            return true;
    }
    return false;
}

bool TrySetFocus(QWidget* control)
{
    if (!CanFocusInForm(control))
        return false;
    control->setFocus(Qt::OtherFocusReason);
    return true;
}

bool HasFocusInside(const QWidget* control)
{
    if (!control)
        return false;
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == control || control->isAncestorOf(focus));
}

void ReactivateWindow(QWidget* window)
{
    if (!window || !window->isVisible())
        return;
    const QWidget* modal = QApplication::activeModalWidget();
    if (QApplication::activeWindow() != window && (!modal || modal == window) && !QApplication::activePopupWidget()) {
        window->activateWindow();
        // The platform answers the request later, and may drop it while the window that just closed still holds
        // the activation: the program's own idea of the active window follows at once.
        QApplication::setActiveWindow(window);
    }
}

TActivationReturn::TActivationReturn(const QWidget* separate) : m_window(QApplication::activeWindow())
{
    if (m_window && m_window != separate)
        return;
    // No window is active yet (its activation is still on its way): the owner's window, else the main window.
    QWidget* owner = separate ? separate->parentWidget() : nullptr;
    m_window = owner ? owner->window() : ClavoraMainWindow();
}

TActivationReturn::~TActivationReturn()
{
    QWidget* window = m_window.data();
    if (!window || !window->isVisible())
        return;
    ReactivateWindow(window);
    if (QWidget* control = window->focusWidget(); control && control != window && CanFocusInForm(control))
        control->setFocus(Qt::OtherFocusReason);
    else
        window->setFocus(Qt::OtherFocusReason);
}

void DisableEnabledMenuItems(QAction* menuItem, TMenuItemList& list)
{
    if (!menuItem || !menuItem->menu())
        return;
    for (QAction* sub : menuItem->menu()->actions())
        if (sub->isEnabled() && !sub->isSeparator()) {
            list.append(sub);
            sub->setEnabled(false);
        }
}

void ReEnableMenuItems(TMenuItemList& list)
{
    while (!list.isEmpty()) {
        if (QAction* item = list.takeLast())
            item->setEnabled(true);
    }
}

QMenuBar* DetachMainMenu(QMainWindow* form)
{
    // QMainWindow deletes a replaced menu bar, so "taking it off" hides it and leaves it with the window.
    if (!form)
        return nullptr;
    auto* bar = qobject_cast<QMenuBar*>(form->menuWidget());
    if (!bar || bar->isHidden())
        return nullptr;
    bar->hide();
    return bar;
}

void ReattachMainMenu(QMainWindow* form, QMenuBar* menu)
{
    if (form && menu && form->menuWidget() == menu)
        menu->show();
}
