#pragma once
// The items of the main window's menus as a user reaches them: every visible item that runs a command, submenus
// walked, separators left out; and a run of one that shows every window it opens before closing it again.
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/WindowFrameUnit.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <functional>
#include <set>
#include <vector>

inline std::vector<QAction*> visibleMenuItems(QMenuBar* bar)
{
    std::vector<QAction*> items;
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || !action->isVisible())
                continue;
            if (QMenu* sub = action->menu())
                walk(sub);
            else
                items.push_back(action);
        }
    };
    for (QAction* top : bar->actions())
        if (QMenu* menu = top->menu(); menu && top->isVisible())
            walk(menu);
    return items;
}

// Runs the item; every window it opens is shown to see and closed again: modal ones while their loop runs (a dialog
// on top first: it may have been opened from a frame's modal loop; a frame's modal loop as its frame), the others once
// the item is done.
inline void openAndCloseWindowsOf(TClavoraForm& form, QAction* item, const std::function<void(QWidget*)>& see)
{
    std::set<QWidget*> before;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            before.insert(w);
    std::set<const QWidget*> seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &form, [&form, &seen, &see] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != &form) {
            if (seen.insert(modal).second)
                see(modal);
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        } else if (TWindowFrame* top = form.TopModalFrame(); top && top->modalLoopRunning()) {
            if (seen.insert(top).second)
                see(top);
            top->CloseWithResult(kModalCancel);
        }
    });
    poll.start(5);
    item->trigger();
    poll.stop();
    QApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !before.count(w) && !qobject_cast<QMenu*>(w)) {
            see(w);
            w->hide();
        }
}
