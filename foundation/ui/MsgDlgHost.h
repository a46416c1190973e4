#pragma once
// The widget side of the message dialogs: shows the boxes that logic asks for as modal Qt dialogs.
#include "foundation/MsgDlgUnit.h"

#include <QPointer>
#include <QWidget>
#include <string>

class QWindow;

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

// The user asks to close window while a box stands over it: the window system's close request, which the toolkit
// holds back from a window a box blocks. Where the window is one a running loop works in and nothing but the open
// boxes holds it back, the close is handed to the window; where the window lets it go through, the loop stops and
// the boxes are left as by Escape, and the answer is true (the request is done). False (nothing done) otherwise: the
// main window behind a modal editor would stay, and a window that refuses the close stays, and so does the run.
bool leaveBoxesForClosing(QWindow& window);
// The window system's request to close the program's window of that id, as the X11 filter reads it from the
// display: for a window a modal window blocks, leaveBoxesForClosing; false otherwise.
bool blockedWindowCloseRequested(WId id);
// Lets the window system's close button of a window a running loop works in act while one of its boxes is open.
void watchCloseRequestsOfBlockedWindows();

// Routes every box of the program and the plain message box of technical faults through Qt dialogs.
void installQtDialogs(QWidget* mainWindow);
// The application's title (the program name, with the open client's title): the caption of the plain box. It is
// not the toolkit's display name, which the desktop would append to every window title a second time.
void setApplicationTitleText(std::string title);
// The plain box: the application's title, the text and OK.
void showPlainMessage(const std::string& text);
