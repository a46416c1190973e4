#pragma once
// The close request a window's title-bar button sends, as the window system delivers it: to the window, whose widget
// then gets it as the user's (spontaneous) close. A close() call in code is the program's own and differs from it.
#include <QCloseEvent>
#include <QCoreApplication>
#include <QWidget>
#include <QWindow>

inline void pressTitleBarClose(QWidget& window)
{
    QWindow* handle = window.windowHandle();
    if (!handle)
        return;
    QCloseEvent close;
    QCoreApplication::sendEvent(handle, &close);
}
