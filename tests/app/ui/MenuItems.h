#pragma once
// The items of the main window's menus as a user reaches them: every visible item that runs a command, submenus
// walked, separators left out.
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <functional>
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
