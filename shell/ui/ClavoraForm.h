#pragma once
// The main window: one page at a time under a strip of thirteen tabs, the colour that marks the mode of the run,
// the start-up wiring, the stored placement and the orderly closing. Other units reach the pages only through the
// page callbacks (shell/ShellPages.h) that the window registers while it lives.
#include "foundation/LngStrRec.h"
#include "shell/MainFormClosing.h"
#include "shell/ShellPages.h"
#include "shell/ui/ContentFormUnit.h"
#include "shell/ui/MainMenus.h"

#include <QPoint>
#include <QPointer>

#include <array>
#include <memory>
#include <cstdint>
#include <functional>
#include <string>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QTabWidget;
class QTimer;
class TPgmParams;

// What the window hands to parts of the program that are not its own (the login chain, the history log, the
// loader window). Empty members do nothing.
struct TClavoraFormHooks {
    std::function<void(bool force)> logout;        // back to the login page; force cancels pending inputs
    std::function<void(bool firstTime)> gotoLogin; // the first login after the start
    std::function<void()> flushHistoryLogs;        // forced, when the window goes
    std::function<void()> leaveClientAtClose;      // the window closes with a client open (asks nothing when ending)
    std::function<void()> closeLoaderWindow;
    std::function<void()> languageSwitched;                 // pages, demo tour, filters and basket follow the language
    std::function<bool(std::uint8_t kind)> renameKindWords; // the wording dialog of a kind; true when confirmed
};

class TClavoraForm : public TContentForm
{
    Q_OBJECT
public:
    explicit TClavoraForm(QWidget* parent = nullptr);
    ~TClavoraForm() override;

    TClavoraFormHooks& hooks() { return m_hooks; }
    // The menu bar and its commands; the host's hooks are the window's parts (login state comes from the login).
    TMainMenus* menus() const { return m_menus.get(); }
    TMainMenuHostHooks& menuHost() { return m_menuHost.hooks; }

    // ---- pages ----
    QTabWidget* PageControl() const { return m_pageControl; }
    // The page callbacks (registered by the constructor).
    void CreatePageFrame(int page);
    void ShowPage(int page, bool force);
    void ShowMainContent(bool show);
    int currentPage() const;
    QWidget* pageWidget(int page) const;
    bool tabVisible(int page) const;
    void setTabVisible(int page, bool visible);

    void ArrangeMainContent();
    void SetModeColour();
    std::uint32_t modeColour() const { return m_modeColour; }
    // How often the gradient was painted (it is painted only when the colour changes).
    int gradientPaintCount() const { return m_gradientPaints; }
    const QLabel* leftColorImage() const { return m_leftColorImage; }
    QWidget* bottomColorPanel() const { return m_bottomColorPanel; }
    QFrame* bevel() const { return m_bevel; }

    // F1: the help file of the current page on the help page; on the handover page its own help instead.
    void HelpF1Click();
    std::function<void()> transferHelp; // the handover-help command
    // Loads the file of the help folder in the current language; a missing file changes nothing.
    bool ShowHelpPage(const std::string& fileName);
    void RefreshHelpPage();
    const std::string& helpFileName() const { return m_helpFileName; }
    const std::string& helpFilePath() const { return m_helpFilePath; }

    void PaintToBitmap(QImage& bitmap) override;

    // The tab strip's popup: renaming the words of the kind of the page whose tab was clicked, the current page's
    // without one (buildings, doors, persons only).
    QMenu* tabPopup() const { return m_tabPopup; }
    void TabPopupPopup(int page = -1);
    void RenameTabMenuClick();

    // Text n of the window's table, translated; TextOfFmt replaces every "%1".
    static std::string TextOf(int n);
    static std::string TextOfFmt(int n, std::string_view value);

    // ---- start-up ----
    void afterFormCreate1(const TPgmParams& params);
    void afterFormCreate2();
    void UpdateMainCaption();
    bool SwitchProgramLanguage(TLngId language);
    QMenu* languageMenu() const { return m_languageMenu; }
    // The menu that afterFormCreate2 fills with one item per loaded language.
    void setLanguageMenu(QMenu* menu);
    // A language chosen in the menu; the code is stored as the setting "Lng" once the switch took place.
    void OnLanguageMenuClick(TLngId language, const std::string& code);
    // The language code chosen before ("Lng": the command line, the program settings, else the user's settings).
    static std::string StoredLanguageCode();

    // ---- closing ----
    // A close request as the close button makes it.
    TCloseAnswer FormCloseQuery();
    // The window goes: frames ended, databases freed, logs flushed.
    void FormDestroy();
    // A system suspend or standby: a forced logout unless the data are read-only. Answers whether it was granted.
    bool PowerSuspend();
    void LoaderEndTimerTimer();
    QTimer* loaderEndTimer() const { return m_loaderEndTimer; }

public slots:
    // logind's PrepareForSleep: true before the system sleeps.
    void prepareForSleep(bool starting);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void createMenus();
    void registerCallbacks();
    void unregisterCallbacks();
    void pageControlChanging(int newIndex);
    void pageControlChange(int index);
    void reloadForPageChange();
    void paintGradient();
    void connectSuspendSignal();
    void retitleTabs();
    void retitleKindMenuItems();
    TMainFormClosing closingSteps();

    TClavoraFormHooks m_hooks;
    TMainMenuHostFunctions m_menuHost;
    std::unique_ptr<TMainMenus> m_menus;
    QTabWidget* m_pageControl = nullptr;
    QWidget* m_bottomColorPanel = nullptr;
    QLabel* m_leftColorImage = nullptr;
    QFrame* m_bevel = nullptr;
    QMenu* m_languageMenu = nullptr;
    QMenu* m_tabPopup = nullptr;
    QAction* m_renameTabMenu = nullptr;
    QTimer* m_loaderEndTimer = nullptr;
    std::array<QPointer<QWidget>, kPageCount> m_pages{};
    int m_shownIndex = -1;
    bool m_contentVisible = true;
    // A faded picture of the pages while work that hides them runs.
    QPointer<QLabel> m_contentPicture;
    QPoint m_contentPictureOrigin; // the client area's place in the window when the picture was taken
    std::uint32_t m_modeColour = 0;
    std::uint32_t m_paintedColour = 0;
    bool m_gradientPainted = false;
    int m_gradientPaints = 0;
    std::string m_helpFileName;
    std::string m_helpFilePath;
    bool m_destroyed = false;
};

// The window a suspend logs out (set by afterFormCreate2, cleared when it goes).
extern TClavoraForm* PowerEventWindow;
