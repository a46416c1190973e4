/*
 * Keeps track of the wait panels that stand and routes progress reports to them. A panel enters
 * the list in its base constructor and leaves it in the destructor; TStandingPanelBar borrows the
 * newest one that tells its bar's place, or reports into the stretch a TLentProgress lends, which
 * comes first. The list, the innermost stretch, the count of keepers, the factory and the probe
 * are statics shared by all callers and held without a lock. Lent stretches form a chain and must
 * end in the reverse order of their making.
 */
#include "foundation/WaitPanelUnit.h"

#include "foundation/MessagePump.h"

#include <algorithm>
#include <tuple>
#include <vector>

namespace
{

// The panels alive, in the order they were opened.
std::vector<IWaitPanel*>& standingPanels()
{
    static std::vector<IWaitPanel*> panels;
    return panels;
}

// Leaves progressMax at the base's -1, so TStandingPanelBar passes it over and can borrow from an
// older panel beneath it.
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

// The stretch lent last that still lives.
TLentProgress*& lentProgress()
{
    static TLentProgress* lent = nullptr;
    return lent;
}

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

TWaitPlaceProbe& placeProbe()
{
    static TWaitPlaceProbe probe;
    return probe;
}

} // namespace

IWaitPanel::IWaitPanel()
{
    standingPanels().push_back(this);
}

IWaitPanel::~IWaitPanel()
{
    std::vector<IWaitPanel*>& panels = standingPanels();
    // Searched from the newest. A reverse iterator's base points one element further on, hence the
    // step before base() to erase the panel itself.
    if (const auto it = std::find(panels.rbegin(), panels.rend(), this); it != panels.rend())
        panels.erase(std::next(it).base());
}

void setWaitPanelFactory(TWaitPanelFactory f)
{
    factory() = std::move(f);
    placeProbe() = {}; // the factory's own, told after it
}

void setWaitPlaceProbe(TWaitPlaceProbe probe)
{
    placeProbe() = std::move(probe);
}

const void* waitPlaceNow()
{
    return placeProbe() ? placeProbe()() : nullptr;
}

std::unique_ptr<IWaitPanel> openWaitPanel(const std::string& message, const std::string& cancelCaption)
{
    // A factory that answers null also ends at the silent panel, which keeps the promise of a
    // result that is never null.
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
        // done is clamped before the division: 50 of 200 gives 25, 300 of 200 gives 100, and a
        // total of 0 or less gives 0. As shown starts at -1, a first report of 0 still reaches the
        // panel.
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
        // Scaled by the total to stay in whole numbers: with from 20 and to 60, 1 of 4 reports 20
        // * 4 + 40 * 1 = 120 of 400, which is 30 percent. Without a usable total it reports from
        // itself.
        whole(from * of + (to - from) * part, 100 * of);
    };
}

TLentProgress::TLentProgress(TWorkProgress report, int from, int to)
    : m_report(std::move(report)), m_reached(std::int64_t{from} * kUnits / 100), m_to(std::int64_t{to} * kUnits / 100),
      m_outer(lentProgress())
{
    lentProgress() = this;
}

TLentProgress::TLentProgress(int share) : m_outer(lentProgress())
{
    m_lent = m_outer != nullptr;
    if (!m_lent)
        return;
    m_report = m_outer->m_report;
    m_reached = m_outer->m_reached;
    // With the outer stretch at 2000 of 6000, a share of 50 ends this one at 4000.
    m_to = m_reached + std::max<std::int64_t>(0, m_outer->m_to - m_reached) * std::clamp(share, 0, 100) / 100;
    lentProgress() = this;
}

TLentProgress::~TLentProgress()
{
    // One that lent nothing never became the innermost, so it must not touch the chain.
    if (!m_lent)
        return;
    lentProgress() = m_outer;
    // Hands on the position without a report, so that the next step in the outer stretch starts
    // there.
    if (m_outer)
        m_outer->reached(m_reached);
}

std::pair<std::int64_t, std::int64_t> TLentProgress::nextPart() const
{
    // Half of what is left, so room remains for however many steps follow: from 2000 to 6000 the
    // first gets 2000 to 4000, the next 4000 to 5000 if the first was completed.
    return {m_reached, m_reached + std::max<std::int64_t>(0, m_to - m_reached) / 2};
}

void TLentProgress::report(std::int64_t position)
{
    reached(position);
    if (m_report)
        m_report(m_reached, kUnits);
}

TStandingPanelBar::TStandingPanelBar()
{
    // With neither a panel nor a stretch taken, progress() gives an empty report.
    if (barsKept() > 0)
        return;
    if (TLentProgress* lent = lentProgress()) {
        m_lent = lent;
        std::tie(m_from, m_to) = lent->nextPart();
        return;
    }
    const std::vector<IWaitPanel*>& panels = standingPanels();
    const auto lends =
        std::find_if(panels.rbegin(), panels.rend(), [](const IWaitPanel* p) { return p->progressMax() >= 0; });
    if (lends == panels.rend())
        return;
    m_panel = *lends;
    // Remembered before anything moves, for the destructor to put back.
    m_maxBefore = m_panel->progressMax();
    m_posBefore = m_panel->progressPos();
}

TStandingPanelBar::~TStandingPanelBar()
{
    // A lent stretch's next step starts where this one got.
    if (m_lent)
        return;
    IWaitPanel* panel = standing();
    // m_shown below 0 means no report moved the bar, so there is nothing to give back.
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
    // Only the pointer is compared; a panel that is gone is never called.
    return m_panel && std::find(panels.begin(), panels.end(), m_panel) != panels.end() ? m_panel : nullptr;
}

TWorkProgress TStandingPanelBar::progress()
{
    if (m_lent) {
        // Both reports returned here hold this, so they must not be called after the bar is
        // destroyed.
        return [this](std::int64_t done, std::int64_t total) {
            const std::int64_t part = total > 0 ? std::clamp<std::int64_t>(done, 0, total) : 0;
            // A part from 2000 to 4000 with 1 of 4 done gives 2500. m_shown counts in
            // TLentProgress::kUnits here, in hundredths in the panel's report below.
            const std::int64_t position = m_from + (m_to - m_from) * part / std::max<std::int64_t>(total, 1);
            if (position > m_shown) {
                m_shown = static_cast<int>(position);
                m_lent->report(position);
            }
        };
    }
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
        // The panel's own scale is replaced at the first move, not earlier, so a step that reports
        // nothing leaves the bar untouched.
        if (m_shown < 0)
            panel->setProgressMax(kBarSteps);
        m_shown = share;
        panel->setProgressPos(share);
    };
}

TStandingPanelBarsKept::TStandingPanelBarsKept(bool keep) : m_keep(keep)
{
    // Counted rather than flagged, so that an inner keeper's end does not lift an outer one's
    // hold.
    if (m_keep)
        ++barsKept();
}

TStandingPanelBarsKept::~TStandingPanelBarsKept()
{
    if (m_keep)
        --barsKept();
}
