#include "shell/ui/ShellWaitPanels.h"

#include "foundation/ui/WaitPanelUnit.h"
#include "shell/UnitCV100Win.h"

#include <QPointer>
#include <QTabWidget>

namespace
{

// Owns a panel that the window below may delete first.
class OwnedWaitPanel : public IWaitPanel
{
public:
    explicit OwnedWaitPanel(TWaitPanel* panel) : m_panel(panel) {}
    ~OwnedWaitPanel() override { delete m_panel.data(); }
    void setText(const std::string& message) override
    {
        if (m_panel)
            m_panel->setText(message);
    }
    void addCancelButton(const std::string& caption) override
    {
        if (m_panel)
            m_panel->addCancelButton(caption);
    }
    void setProgressMax(int n) override
    {
        if (m_panel)
            m_panel->setProgressMax(n);
    }
    void setProgressPos(int n) override
    {
        if (m_panel)
            m_panel->setProgressPos(n);
    }
    bool cancelled() const override { return m_panel && m_panel->cancelled(); }

private:
    QPointer<TWaitPanel> m_panel;
};

std::unique_ptr<IWaitPanel> panelOn(QWidget* parent, const std::string& text)
{
    TWaitPanel* panel = showWaitPanel(parent, text);
    return panel ? std::make_unique<OwnedWaitPanel>(panel) : nullptr;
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
}

std::unique_ptr<IWaitPanel> ShowPleaseWaitOn(QWidget* control)
{
    return control ? panelOn(control, ShellCoreText(45)) : nullptr;
}
