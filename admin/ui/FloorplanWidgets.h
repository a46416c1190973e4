#pragma once
// What the files of the floor-plan view share: the makers of its controls (each with the object name the
// translation and the tests find it by), the open database and the wait panel over a given window.
#include "foundation/WaitPanelUnit.h"
#include "shell/ui/ShellWaitPanels.h"
#include "store/CoreGlobals.h"
#include "store/MiniDBUnit.h"

#include <QLabel>
#include <QPushButton>
#include <QString>

#include <memory>
#include <string>

namespace floorplanui
{

inline QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

inline QString german(const char* text)
{
    return QString::fromUtf8(text);
}

inline QLabel* label(QWidget* parent, const char* name, const char* text)
{
    auto* made = new QLabel(german(text), parent);
    made->setObjectName(QString::fromLatin1(name));
    return made;
}

inline QPushButton* button(QWidget* parent, const char* name, const char* text)
{
    auto* made = new QPushButton(german(text), parent);
    made->setObjectName(QString::fromLatin1(name));
    return made;
}

inline TMiniDB* database()
{
    return MainDB && MainDB->isOpen() ? MainDB : nullptr;
}

// Over the given window, not over whichever window happens to be active.
inline std::unique_ptr<IWaitPanel> waitOver(QWidget* parent)
{
    if (auto panel = ShowPleaseWaitOn(parent))
        return panel;
    return openWaitPanel({});
}

} // namespace floorplanui
