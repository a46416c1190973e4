#pragma once
// Focus tests and the menu and menu-bar handling around long work.
#include "foundation/ui/WindowActivation.h"

#include <QList>
#include <QPointer>

class QAction;
class QMainWindow;
class QMenuBar;
class QWidget;

bool TrySetFocus(QWidget* control);
bool HasFocusInside(const QWidget* control);

using TMenuItemList = QList<QPointer<QAction>>;
// Every enabled sub-item of the menu item is listed and disabled.
void DisableEnabledMenuItems(QAction* menuItem, TMenuItemList& list);
// Enables the listed items again, last to first, and empties the list.
void ReEnableMenuItems(TMenuItemList& list);

// Takes the menu bar off the window (hidden, kept by the window) and answers it; nullptr when none.
QMenuBar* DetachMainMenu(QMainWindow* form);
void ReattachMainMenu(QMainWindow* form, QMenuBar* menu);
