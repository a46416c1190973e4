#include "shell/ui/ShellServices.h"

#include "foundation/DateUnit.h"
#include "foundation/MandantUnit.h"
#include "shell/FeatureServices.h"
#include "shell/KeySystemList.h"
#include "shell/ProgramFiles.h"
#include "shell/ShellPages.h"
#include "shell/TimeTravelStart.h"
#include "shell/UnitCV100Win.h"
#include "shell/UsersLogic.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ContactForm.h"
#include "shell/ui/ControlLayout.h"
#include "shell/ui/DemoTour.h"
#include "shell/ui/HiddenLists.h"
#include "shell/ui/InstallForm.h"
#include "shell/ui/LoginView.h"
#include "shell/ui/MainMenus.h"
#include "shell/ui/PageCombos.h"
#include "shell/ui/ShellWaitPanels.h"
#include "shell/ui/UsersView.h"
#include "store/CoreGlobals.h"
#include "store/DataFileUnit.h"
#include "store/HistoryUnit.h"
#include "store/SandboxUnit.h"
#include "store/StockUnit.h"

#include <QApplication>
#include <QEvent>
#include <QGroupBox>

void InstallShellServices()
{
    HistoryUnitStartup();
    TShellContext& context = shellContext();
    // Lines a failed write left in memory are tried again, or kept beside the data file, before anything is refused
    // for them: nothing else would try them.
    context.historyBuffered = [] { return KeepUnwrittenHistoryLines(false); };
    context.userNice = [] { return UserNice(); };
    context.timeTravelDateText = [] { return TimeTravelDateText(); };
    context.belowMinimumStock = [](std::int32_t id) { return BelowMinimumStock(id, false); };
    programFileHooks().findDocumentFile = [](std::string_view name, std::string_view first, std::string_view second,
                                             bool reportMissing) {
        return FindDocumentFile(name, first, second, reportMissing);
    };
    TUserServices& users = userServices();
    users.logNew = [](const TUpdateBracket& change, std::uint8_t kind, std::int32_t id, std::string_view name,
                      std::string_view stock) { (void)HistoryLogNew(change, kind, id, name, stock); };
    users.logRename = [](const TUpdateBracket& change, std::uint8_t kind, std::int32_t id, std::string_view oldName,
                         std::string_view name) { (void)HistoryLogRename(change, kind, id, oldName, name); };
    users.logDelete = [](const TUpdateBracket& change, std::uint8_t kind, std::int32_t id, std::string_view name) {
        (void)HistoryLogDelete(change, kind, id, name);
    };
    users.showHistoryOf = [](std::uint8_t kind, std::int32_t id, std::string_view name) {
        ShowHistoryOf(kind, id, std::string(name));
    };
    TRestrictionHooks& restrictions = restrictionHooks();
    restrictions.buildKeySystemList = [] { BuildKeySystemList(); };
    restrictions.refreshBuildingCombos = [] { RefreshBuildingFilters(); };
}

namespace
{

// The main window's own windows for the commands; the page shortcuts reach the window InstallFormServices was given.
class TShellWindows : public IShellWindows
{
public:
    void setForm(TClavoraForm* form) { m_form = form; }
    bool StartSandbox() override { return ::StartSandbox(); }
    bool ShowInstallForm() override { return showCVInstallWin(); }
    void ShowContactForm() override { ShowContactWindow(); }
    // Ctrl+N / Ctrl+E / Ctrl+S and their Edit menu items reach the page shown; each page with an editor takes
    // them here.
    bool HandleShortcutKey(int page, char key) override
    {
        if (!m_form)
            return false;
        if (auto* users = qobject_cast<TFrameUsers*>(m_form->pageWidget(page)))
            return users->HandleKeyDown(key);
        if (IPageView* view = PageFrame(page))
            return view->handleShortcutKey(key);
        return false;
    }
    void StartDemoTour() override { ::StartDemoTour(); }
    void EndDemoTour() override { ::EndDemoTour(); }

private:
    TClavoraForm* m_form = nullptr;
};

TShellWindows& shellWindows()
{
    static TShellWindows windows;
    return windows;
}

// The login page shows its client list while no client is open (the default while there is no login page yet).
bool clientListShown(TClavoraForm& form)
{
    const auto* login = qobject_cast<const TFrameLogin*>(form.pageWidget(pgLogin));
    return !login || !login->MandantPanel->isHidden();
}

} // namespace

IShellWindows& shellWindowsService()
{
    return shellWindows();
}

void InstallFormServices(TClavoraForm& form)
{
    installShellWaitPanels(&form, form.PageControl());
    SetLayoutMainWindow(&form);
    form.hooks().flushHistoryLogs = [] { FlushHistoryLogs(); };
    form.hooks().renameKindWords = [](std::uint8_t kind) {
        IAdminViews* admin = serviceOrNotice<IAdminViews>();
        return admin && admin->EditTabWording(kind);
    };
    // F10 and "Logout" with a client chosen go back to the client list; only the list itself ends the program.
    form.menuHost().clientRegisterHasEntries = [] { return gClientRegister.size() > 1; };
    form.menuHost().clientListShown = [&form] { return clientListShown(form); };
    // The shell's own windows reached from the commands (IShellWindows) act on this window.
    shellWindows().setForm(&form);
    form.hooks().languageSwitched = [&form] {
        if (auto* login = qobject_cast<TFrameLogin*>(form.pageWidget(pgLogin)))
            login->ApplyLanguage();
        for (int page = 0; page < kPageCount; ++page)
            if (IPageView* view = PageFrame(page))
                view->applyLanguage();
        DemoTourLanguageChanged();
        BuildKeySystemList();
        RefreshBuildingFilters();
        if (IBasketWindows* basket = service<IBasketWindows>())
            basket->ApplyBasketLanguage();
        // Texts a control makes itself in the language shown (hints, menu items of its own) follow Qt's event.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            QEvent change(QEvent::LanguageChange);
            QCoreApplication::sendEvent(window, &change);
        }
    };
    InstallDemoTour(form);
}

void RemoveFormServices()
{
    RemoveDemoTour();
    shellWindows().setForm(nullptr);
    installShellWaitPanels(nullptr, nullptr);
    SetLayoutMainWindow(nullptr);
}
