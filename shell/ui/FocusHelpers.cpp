/*
 * Moves the focus and switches menus off and on around a stretch of work. The caller carries the
 * state between the paired calls: the list of disabled items, and the menu bar that was hidden.
 */
#include "shell/ui/FocusHelpers.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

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

void DisableEnabledMenuItems(QAction* menuItem, TMenuItemList& list)
{
    if (!menuItem || !menuItem->menu())
        return;
    // Items that are already disabled stay off the list, so ReEnableMenuItems does not switch them
    // on by mistake.
    for (QAction* sub : menuItem->menu()->actions())
        if (sub->isEnabled() && !sub->isSeparator()) {
            list.append(sub);
            sub->setEnabled(false);
        }
}

void ReEnableMenuItems(TMenuItemList& list)
{
    while (!list.isEmpty()) {
        // A listed item deleted in the meantime reads as null and is just dropped.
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
    // A bar that is no longer the window's own stays hidden.
    if (form && menu && form->menuWidget() == menu)
        menu->show();
}
