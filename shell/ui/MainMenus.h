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

// A host made of functions, for a window that hands its parts over without deriving from the interface. Empty
// members keep the interface's defaults.
struct TMainMenuHostHooks {
    std::function<void()> hideMainWindow, showMainWindow, closeMainWindow, detachMainMenu, attachMainMenu, beep;
    std::function<void(bool force)> logout;
    std::function<bool()> terminating, clientListShown, clientRegisterHasEntries, windowFrameModal, backdropVisible;
    std::function<void(bool)> setSideImageVisible;
    std::function<QWidget*()> pageControl;
    std::function<QImage()> screenshotImage;
    std::function<void()> optimalWindowSize, helpF1;
    std::function<bool()> installSectionsPresent;
};

class TMainMenuHostFunctions : public IMainMenuHost
{
public:
    TMainMenuHostHooks hooks;

    void hideMainWindow() override { call(hooks.hideMainWindow); }
    void showMainWindow() override { call(hooks.showMainWindow); }
    void closeMainWindow() override { call(hooks.closeMainWindow); }
    void logout(bool force) override
    {
        if (hooks.logout)
            hooks.logout(force);
    }
    bool terminating() const override { return ask(hooks.terminating, false); }
    bool clientListShown() const override { return ask(hooks.clientListShown, true); }
    bool clientRegisterHasEntries() const override { return ask(hooks.clientRegisterHasEntries, false); }
    void detachMainMenu() override { call(hooks.detachMainMenu); }
    void attachMainMenu() override { call(hooks.attachMainMenu); }
    void setSideImageVisible(bool on) override
    {
        if (hooks.setSideImageVisible)
            hooks.setSideImageVisible(on);
    }
    void beep() override { call(hooks.beep); }
    bool windowFrameModal() const override { return ask(hooks.windowFrameModal, false); }
    bool backdropVisible() const override { return ask(hooks.backdropVisible, false); }
    QWidget* pageControl() override { return hooks.pageControl ? hooks.pageControl() : nullptr; }
    QImage screenshotImage() override { return hooks.screenshotImage ? hooks.screenshotImage() : QImage(); }
    void optimalWindowSize() override { call(hooks.optimalWindowSize); }
    bool installSectionsPresent() const override { return ask(hooks.installSectionsPresent, false); }
    void helpF1() override { call(hooks.helpF1); }

private:
    static void call(const std::function<void()>& f)
    {
        if (f)
            f();
    }
    static bool ask(const std::function<bool()>& f, bool fallback) { return f ? f() : fallback; }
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
