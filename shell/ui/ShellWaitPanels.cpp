#include "shell/ui/ShellWaitPanels.h"

#include "foundation/ui/WaitPanelUnit.h"
#include "shell/UnitCV100Win.h"
#include "store/AccessProtectUnit.h"
#include "store/StoreWait.h"

#include <QAbstractEventDispatcher>

#include <QPointer>
#include <QTabBar>
#include <QTabWidget>

namespace
{

std::unique_ptr<IWaitPanel> panelOn(QWidget* parent, const std::string& text)
{
    return ownWaitPanel(showWaitPanel(parent, text));
}

} // namespace

void installShellWaitPanels(QWidget* mainWindow, QTabWidget* pageControl)
{
    QPointer<QWidget> window(mainWindow);
    QPointer<QTabWidget> tabs(pageControl);
    TShellContext& c = shellContext();
    c.mainWaitPanel = [window](const std::string& text) { return panelOn(window.data(), text); };
    c.enablePageControl = [tabs](bool enabled) {
        if (tabs)
            tabs->tabBar()->setEnabled(enabled);
    };
    // A write-access wait asked to show itself over a control does so there, not over whatever window is active.
    setStoreWaitPanel(mainWindow ? TStoreWaitPanel(&ShowPleaseWaitOn) : TStoreWaitPanel());
    // A cancelled write-access wait holds for the rest of the user's action: when the program waits for input
    // again, the next refused access asks again.
    if (auto* dispatcher = QAbstractEventDispatcher::instance(); dispatcher && mainWindow)
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, mainWindow,
                         [] { ForgetWriteAccessWaitGivenUp(); });
    // The panels the logic opens itself (imports, the floor plan's pictures, bulk changes) show over the active
    // window, or the main window while none is, saying "Bitte warten" where they name no text; without a main window
    // they stay silent.
    if (mainWindow)
        installWaitPanelFactory(mainWindow, [] { return ShellCoreText(45); });
    else
        setWaitPanelFactory({});
}

std::unique_ptr<IWaitPanel> ShowPleaseWaitOn(QWidget* control)
{
    return control ? panelOn(control, ShellCoreText(45)) : nullptr;
}
