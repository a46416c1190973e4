#pragma once
// The main window's menu bar: every menu and item with its caption and shortcut, the state of the items set each
// time a menu opens, and the window commands that need widgets (window size, stay on top, screenshot). The
// commands themselves live in TMainCommands; the form reaches this class only through its constructor, the
// language menu and the key handling.
#include "shell/MainCommands.h"

#include <QImage>
#include <QKeySequence>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <string>
#include <vector>

class QAction;
class QKeyEvent;
class QMainWindow;
class QMenu;
class QMenuBar;
class QWidget;

// What the menus need of the main window beyond the commands' host.
class IMainMenuHost : public IMainCommandHost
{
public:
    // The tab strip of the pages; the screenshot copies its area (null: nothing to copy).
    virtual QWidget* pageControl() { return nullptr; }
    // The picture the screenshot saves; a null image: the area of the tab strip as the window shows it.
    virtual QImage screenshotImage() { return {}; }
    // "Optimale Größe": the window's standard size, centred.
    virtual void optimalWindowSize() {}
    // Whether the program file carries the group of files needed to install the program.
    virtual bool installSectionsPresent() const { return false; }
    // "Hilfe" (F1): the help page for the current page.
    virtual void helpF1() {}
};

// Asks where to save the screenshot; empty when the user cancelled. Tests replace it.
using TScreenshotFileAsk = std::function<std::string(QWidget* parent, const std::string& title)>;

class TMainMenus : public QObject
{
    Q_OBJECT
public:
    // Builds the menu bar and sets it on the form; the host must outlive this object.
    TMainMenus(QMainWindow* form, IMainMenuHost& host);
    ~TMainMenus() override;

    QMenuBar* menuBar() const { return m_menuBar; }
    TMainCommands& commands() { return m_commands; }

    // The item by its object name ("Print1", "Logout1", "SortLock1" ...); null when there is none.
    QAction* item(const std::string& name) const;

    // "Sprache": the form fills it with one item per loaded language.
    QMenu* languageMenu() const { return m_languageMenu; }

    // The window's key handling; true when the key was used here. The form calls these from its key events.
    bool FormKeyDown(QKeyEvent* event);
    bool FormKeyPress(QKeyEvent* event);

    // Menu-opening handlers: set the items' state from the program's state.
    void File1Click();
    void Edit1Click();
    void View1Click();
    void Sort1Click();
    void ExtraFenster1Click();

    // Window commands.
    void SmallWinSize1Click();
    void OptWinSize1Click();
    void WinForeground1Click();
    void Screenshot1Click();
    void ErrMsgMenuClick();

    void setScreenshotFileAsk(TScreenshotFileAsk ask) { m_askScreenshotFile = std::move(ask); }

private:
    QMenu* addMenu(QMenu* parent, const std::string& name, const char* caption);
    QAction* addItem(QMenu* menu, const std::string& name, const char* caption, std::function<void()> handler,
                     const QKeySequence& shortcut = {});
    void build();
    void applyMenuState(const std::vector<TMenuItemState>& states);

    QPointer<QMainWindow> m_form;
    IMainMenuHost& m_host;
    TMainCommands m_commands;
    QMenuBar* m_menuBar = nullptr;
    QMenu* m_languageMenu = nullptr;
    std::map<std::string, QPointer<QAction>> m_items;
    TScreenshotFileAsk m_askScreenshotFile;
};
