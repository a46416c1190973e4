#include "foundation/WaitPanelUnit.h"

#include "foundation/MessagePump.h"

#include <algorithm>
#include <vector>

namespace
{

// The panels alive, in the order they were opened.
std::vector<IWaitPanel*>& standingPanels()
{
    static std::vector<IWaitPanel*> panels;
    return panels;
}

class SilentWaitPanel : public IWaitPanel
{
public:
    void setText(const std::string&) override {}
    void addCancelButton(const std::string&) override {}
    void setProgressMax(int) override {}
    void setProgressPos(int) override {}
    bool cancelled() const override { return false; }
};

// The steps of a bar lent to a step deep inside a piece of work (TStandingPanelBar).
constexpr int kBarSteps = 100;

// How many TStandingPanelBarsKept that keep are alive.
int& barsKept()
{
    static int kept = 0;
    return kept;
}

TWaitPanelFactory& factory()
{
    static TWaitPanelFactory f;
    return f;
}

} // namespace

IWaitPanel::IWaitPanel()
{
    standingPanels().push_back(this);
}

IWaitPanel::~IWaitPanel()
{
    std::vector<IWaitPanel*>& panels = standingPanels();
    if (const auto it = std::find(panels.rbegin(), panels.rend(), this); it != panels.rend())
        panels.erase(std::next(it).base());
}

void setWaitPanelFactory(TWaitPanelFactory f)
{
    factory() = std::move(f);
}

std::unique_ptr<IWaitPanel> openWaitPanel(const std::string& message, const std::string& cancelCaption)
{
    if (factory())
        if (auto panel = factory()(message, cancelCaption))
            return panel;
    return std::make_unique<SilentWaitPanel>();
}

TWorkProgress panelProgress(IWaitPanel* panel)
{
    if (!panel)
        return {};
    constexpr int kSteps = 100;
    panel->setProgressMax(kSteps);
    return [panel, shown = -1](std::int64_t done, std::int64_t total) mutable {
        const int share = total > 0 ? static_cast<int>(std::clamp<std::int64_t>(done, 0, total) * kSteps / total) : 0;
        if (share <= shown)
            return;
        shown = share;
        panel->setProgressPos(share);
        ProcessMessagesWithoutInputCounted();
    };
}

TWorkProgress partOfProgress(const TWorkProgress& whole, int from, int to)
{
    if (!whole)
        return {};
    return [whole, from, to](std::int64_t done, std::int64_t total) {
        const std::int64_t part = total > 0 ? std::clamp<std::int64_t>(done, 0, total) : 0;
        const std::int64_t of = total > 0 ? total : 1;
        whole(from * of + (to - from) * part, 100 * of);
    };
}

TStandingPanelBar::TStandingPanelBar()
{
    if (barsKept() > 0)
        return;
    const std::vector<IWaitPanel*>& panels = standingPanels();
    const auto lends =
        std::find_if(panels.rbegin(), panels.rend(), [](const IWaitPanel* p) { return p->progressMax() >= 0; });
    if (lends == panels.rend())
        return;
    m_panel = *lends;
    m_maxBefore = m_panel->progressMax();
    m_posBefore = m_panel->progressPos();
}

TStandingPanelBar::~TStandingPanelBar()
{
    IWaitPanel* panel = standing();
    if (!panel || m_shown < 0)
        return;
    // A panel that showed no bar before keeps it full, not at the share of the step's last report: a maximum of 0
    // would turn it into a busy indicator.
    if (m_maxBefore <= 0) {
        panel->setProgressPos(kBarSteps);
        return;
    }
    panel->setProgressMax(m_maxBefore);
    panel->setProgressPos(m_posBefore);
}

IWaitPanel* TStandingPanelBar::standing() const
{
    // Gone meanwhile (the step let nothing run, but a panel may close in it all the same): nothing is reported.
    const std::vector<IWaitPanel*>& panels = standingPanels();
    return m_panel && std::find(panels.begin(), panels.end(), m_panel) != panels.end() ? m_panel : nullptr;
}

TWorkProgress TStandingPanelBar::progress()
{
    if (!m_panel)
        return {};
    return [this](std::int64_t done, std::int64_t total) {
        const int share =
            total > 0 ? static_cast<int>(std::clamp<std::int64_t>(done, 0, total) * kBarSteps / total) : 0;
        if (share <= m_shown)
            return;
        IWaitPanel* panel = standing();
        if (!panel)
            return;
        if (m_shown < 0)
            panel->setProgressMax(kBarSteps);
        m_shown = share;
        panel->setProgressPos(share);
    };
}

TStandingPanelBarsKept::TStandingPanelBarsKept(bool keep) : m_keep(keep)
{
    if (m_keep)
        ++barsKept();
}

TStandingPanelBarsKept::~TStandingPanelBarsKept()
{
    if (m_keep)
        --barsKept();
}
