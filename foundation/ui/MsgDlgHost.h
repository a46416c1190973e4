#pragma once
// The widget side of the message dialogs: shows the boxes that logic asks for as modal Qt dialogs.
#include "foundation/MsgDlgUnit.h"

#include <QPointer>
#include <QWidget>
#include <string>

class TQtDialogHost : public IDialogHost
{
public:
    explicit TQtDialogHost(QWidget* mainWindow = nullptr) : m_mainWindow(mainWindow) {}

    // Boxes without an owner belong to the window the user works in; to this one while no window is active.
    void setMainWindow(QWidget* mainWindow) { m_mainWindow = mainWindow; }
    TDialogAnswer execute(const TDialogRequest& request) override;

private:
    QWidget* parentFor(const TDialogRequest& request) const;

    QPointer<QWidget> m_mainWindow;
};

// Routes every box of the program and the plain message box of technical faults through Qt dialogs.
void installQtDialogs(QWidget* mainWindow);
// The application's title (the program name, with the open client's title): the caption of the plain box. It is
// not the toolkit's display name, which the desktop would append to every window title a second time.
void setApplicationTitleText(std::string title);
// The plain box: the application's title, the text and OK.
void showPlainMessage(const std::string& text);
