// The main window's start-up: placement and first showing, then the wiring of the running window; the language
// switch and the caption.
#include "shell/ui/ClavoraForm.h"

#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"
#include "foundation/MandantUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmParams.h"
#include "foundation/ProgramModes.h"
#include "foundation/ProcessStart.h"
#include "foundation/RootLanguages.h"
#include "foundation/SettingsFiles.h"
#include "foundation/ui/FormTranslator.h"
#include "foundation/ui/LngCaptions.h"
#include "foundation/ui/WindowActivation.h"
#include "foundation/ui/MsgDlgHost.h"
#include "shell/DataFileActions.h"
#include "shell/MainSettings.h"
#include "shell/InstallSetup.h"
#include "shell/MainWindowLayout.h"
#include "shell/UnitCV100Win.h"
#include "shell/ui/FocusHelpers.h"
#include "shell/ui/QtTranslations.h"
#include "shell/ui/WindowFrameUnit.h"
#include "shell/ui/WindowPlacement.h"
#include "store/CoreTexts.h"
#include "store/CoreWords.h"
#include "store/KindWords.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTimer>

namespace
{

constexpr int kMinScreenWidth = 800;

void setTabCaption(QTabWidget* tabs, int page, const TLngStrRec& word)
{
    if (!word.Text.empty())
        tabs->setTabText(page, QString::fromStdString(word.Text));
}

// The code of the language as the Language menu offers it: English is "EN", not the hidden row of its US variant.
std::string languageMenuCode(TLngId language)
{
    if (!gRootLanguages)
        return {};
    if (language == lngUSEnglish)
        language = lngEnglish;
    for (int i = 0; i < gRootLanguages->count(); ++i)
        if (const TRootLanguage* row = gRootLanguages->row(i); row->id == language && row->hidden == 0)
            return row->code;
    return gRootLanguages->codeOfId(language);
}

} // namespace

void TClavoraForm::afterFormCreate1(const TPgmParams& params)
{
    // The menu returns with the login.
    menuBar()->setVisible(false);
    if (StoredWindowState.empty())
        StoredWindowState = getRegistrySetting("WindowState").substr(0, kStoredWindowStateLength);
    if (params.getParamValue("window") == "small")
        SmallWindowSize(this);
    else
        RestoreWindowState(this, StoredWindowState);
    show();
}

void TClavoraForm::afterFormCreate2()
{
    lngRegisterForm(this, lngGerman);
    PowerEventWindow = this;
    m_bottomColorPanel->show();
    SetModeColour();
    connectSuspendSignal();
    LoadMainSettings();
    CreatePageFrame(pgLogin);
    if (m_languageMenu) {
        lngFillLanguageMenu(m_languageMenu, false, [this](const TRootLanguage* language) {
            if (language)
                OnLanguageMenuClick(language->id, language->code);
        });
    }
    if (const QRect area = workAreaOf(this); area.isValid() && area.width() < kMinScreenWidth)
        showError(TextOf(3));
    if (m_hooks.gotoLogin)
        m_hooks.gotoLogin(true);
    m_loaderEndTimer->start();
}

void TClavoraForm::createMenus()
{
    TMainMenuHostHooks& host = m_menuHost.hooks;
    // While a full-window tool hides the main window, the tool's own window is the last visible one: closing it
    // must not end the application, which goes on once the main window is back.
    host.hideMainWindow = [this] {
        QGuiApplication::setQuitOnLastWindowClosed(false);
        hide();
    };
    host.showMainWindow = [this] {
        show();
        QGuiApplication::setQuitOnLastWindowClosed(true);
        ReturnActivation(this);
    };
    host.closeMainWindow = [this] {
        QGuiApplication::setQuitOnLastWindowClosed(true);
        // Closing a hidden window closes no last visible window: the application is ended here instead.
        const bool hidden = !isVisible();
        if (close() && hidden)
            QCoreApplication::quit();
    };
    host.logout = [this](bool force) {
        if (m_hooks.logout)
            m_hooks.logout(force);
    };
    host.terminating = [] { return QCoreApplication::closingDown() || applicationTerminating(); };
    host.detachMainMenu = [this] { DetachMainMenu(this); };
    host.attachMainMenu = [this] {
        if (m_menus)
            ReattachMainMenu(this, m_menus->menuBar());
    };
    host.setSideImageVisible = [this](bool on) { m_leftColorImage->setVisible(on); };
    host.beep = [] { QApplication::beep(); };
    host.windowFrameModal = [this] { return TopModalFrame() != nullptr; };
    host.backdropVisible = [this] { return backdrop() && backdrop()->isVisible(); };
    host.pageControl = [this] { return m_pageControl; };
    host.optimalWindowSize = [this] { SmallWindowSize(this); };
    host.helpF1 = [this] { HelpF1Click(); };
    host.installSectionsPresent = [] { return ::installSectionsPresent(); };
    m_menus = std::make_unique<TMainMenus>(this, m_menuHost);
    if (TFormTranslator* translator = lngFindFormTranslator(this))
        translator->translateSubtree(m_menus->menuBar());
    m_languageMenu = m_menus->languageMenu();
    transferHelp = [this] { m_menus->commands().TransferHelp1Click(); };
}

void TClavoraForm::keyPressEvent(QKeyEvent* event)
{
    if (m_menus && (m_menus->FormKeyDown(event) || m_menus->FormKeyPress(event)))
        return;
    TContentForm::keyPressEvent(event);
}

void TClavoraForm::setLanguageMenu(QMenu* menu)
{
    m_languageMenu = menu;
}

void TClavoraForm::UpdateMainCaption()
{
    const std::string label = PgmParams().getParamValue("multistart");
    const std::string client = gCurrentClientEntry ? gCurrentClientEntry->title : std::string();
    std::string text = !label.empty() && !client.empty() ? label + "  -  " + client : label + client;
    // A file opened by its name, not as its folder's own, is named: the window says which file it shows.
    if (const std::string file = DataFileOfCommandLine(); !file.empty() && !TimeTravelActive)
        text = text.empty() ? file : text + "  -  " + file;
    setWindowTitle(QString::fromStdString(MainCaption(text)));
    setApplicationTitleText(ApplicationTitle(text));
}

bool TClavoraForm::SwitchProgramLanguage(TLngId language)
{
    bool switched = false;
    if (gLngEnv && gLngEnv->fileCount() > 0) {
        if (language == lngNone)
            language = gLngEnv->defaultLanguage();
        gLngEnv->switchLanguage(language, lngEnglish);
        switched = true;
        (void)FollowQtTranslations(lngCurrentLanguageCode());
        // The time travel, a restart on another data file and a second instance show what this window shows.
        SetInstanceLanguage(languageMenuCode(gLngEnv->currentLanguage()));
    }
    InitCoreWords();
    // The translator gave the window its bare caption: the client and the user logged in belong to it.
    UpdateMainCaption();
    retitleTabs();
    retitleKindMenuItems();
    if (m_languageMenu) {
        lngSetLanguageMenuCaption(m_languageMenu->menuAction());
        lngMarkCurrentLanguage(m_languageMenu);
    }
    RefreshHelpPage();
    if (m_hooks.languageSwitched)
        m_hooks.languageSwitched();
    return switched;
}

void TClavoraForm::retitleTabs()
{
    setTabCaption(m_pageControl, pgBuildings, ItemKindWord(2, true));
    setTabCaption(m_pageControl, pgDoors, ItemKindWord(3, true));
    setTabCaption(m_pageControl, pgCylinders, ItemKindWord(6, true));
    setTabCaption(m_pageControl, pgKeys, ItemKindWord(4, true));
    setTabCaption(m_pageControl, pgPersons, ItemKindWord(5, true));
    setTabCaption(m_pageControl, pgUsers, ItemKindWord(1, true));
    // Pages without their view yet show their tab's caption.
    for (int page = 0; page < kPageCount; ++page)
        if (QWidget* frame = m_pages[static_cast<std::size_t>(page)])
            if (auto* label = frame->findChild<QLabel*>(QStringLiteral("PlaceholderLabel")))
                label->setText(m_pageControl->tabText(page));
}

// The View and Edit items that name a kind carry the client's words, as the tabs do.
void TClavoraForm::retitleKindMenuItems()
{
    if (!m_menus)
        return;
    const std::string users = ItemKindWord(1, true).Text;
    const std::string lockCylinders = TextLockCylinders().Text;
    const std::pair<const char*, std::string> captions[] = {
        {"ViewBuildings1", ItemKindWord(2, true).Text},
        {"ViewUsers1", users},
        {"ViewCylinders1", lockCylinders},
        {"Users1", users + " ..."},
        {"EditCylinders1", lockCylinders + " ..."},
    };
    for (const auto& [name, caption] : captions)
        if (QAction* item = m_menus->item(name); item && !caption.empty())
            lngSetCaption(item, caption, lngFinal);
}

void TClavoraForm::OnLanguageMenuClick(TLngId language, const std::string& code)
{
    if (!SwitchProgramLanguage(language))
        return;
    const TLngId now = gLngEnv ? gLngEnv->currentLanguage() : lngGerman;
    if (now != lngGerman && now != lngEnglish && gLngEnv)
        showInfo(gLngEnv->numberedTextCR(128).Text);
    // Without a program settings file the choice would be lost with the run; the user's own settings keep it.
    if (!setSettingValue(0, "Lng", code))
        setRegistrySetting("Lng", code);
}

std::string TClavoraForm::StoredLanguageCode()
{
    return StationLanguageCode();
}
