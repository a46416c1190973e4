#pragma once
// What long-running logic sees of the wait panel: a message, an optional progress bar and an optional cancel
// button laid over a window. The widget layer installs the factory; without one the panel is a silent stand-in.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

// Every panel is listed among the standing panels while it lives (see TStandingPanelBar).
class IWaitPanel
{
public:
    IWaitPanel();
    virtual ~IWaitPanel();
    IWaitPanel(const IWaitPanel&) = delete;
    IWaitPanel& operator=(const IWaitPanel&) = delete;
    virtual void setText(const std::string& message) = 0;
    virtual void addCancelButton(const std::string& caption) = 0;
    // The work has come to what cannot be left half-way (its save): the Cancel button goes, so that none is shown that
    // nothing reads. A panel without one stays as it is.
    virtual void removeCancelButton() {}
    virtual void setProgressMax(int n) = 0; // negative counts as 0
    virtual void setProgressPos(int n) = 0;
    // Read by the working loop after letting messages run (ProcessMessagesCounted).
    virtual bool cancelled() const = 0;
    // Where the bar stands (a maximum of 0: no bar shown), so that a step that borrows it can give it back. A panel
    // that does not tell (-1) lends its bar to no such step.
    virtual int progressMax() const { return -1; }
    virtual int progressPos() const { return 0; }
};

// message, cancel caption (empty: no button). The panel goes when the returned object is destroyed.
using TWaitPanelFactory = std::function<std::unique_ptr<IWaitPanel>(const std::string&, const std::string&)>;

void setWaitPanelFactory(TWaitPanelFactory factory);
// Where a panel opened now would stand (its window, as an identity only); the widget layer tells it with the
// factory, after it (a new factory forgets it). Null while nobody tells.
using TWaitPlaceProbe = std::function<const void*()>;
void setWaitPlaceProbe(TWaitPlaceProbe probe);
const void* waitPlaceNow();
// Never null: without a factory a panel that shows nothing and is never cancelled.
std::unique_ptr<IWaitPanel> openWaitPanel(const std::string& message, const std::string& cancelCaption = {});

// How far a long piece of work got: done of total steps. Logic reports through it without knowing who shows it;
// empty when nobody listens.
using TWorkProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// A report that moves the panel's bar in hundredths of the work (its maximum set to 100 here), only when the share
// rises, and lets the panel paint while the user's input stays queued: the window stays as it is until the work
// ends. Empty for a null panel. The panel must outlive the work reported.
TWorkProgress panelProgress(IWaitPanel* panel);
// The report of one piece of a larger work: it moves whole from the share from to the share to (hundredths) as the
// piece goes from nothing done to all done. Empty when whole is.
TWorkProgress partOfProgress(const TWorkProgress& whole, int from, int to);

// A step deep inside a piece of work that knows nothing of the panel standing over it (the reread of the data file
// when a change is dropped) takes seconds on a large client: while one lives, its reports move the bar of the panel
// opened last that still stands and tells where its bar stands, from empty to full, and the bar goes back to where the
// work had it when it ends.
// No messages run (the work's memory is not whole meanwhile): the panel paints itself at each move. It reports
// nowhere while no panel stands.
// Where a work that reports its own progress lends a stretch of it (TLentProgress), the steps inside report there
// instead, and the bar only rises.
class TLentProgress;
class TStandingPanelBar
{
public:
    TStandingPanelBar();
    ~TStandingPanelBar();
    TStandingPanelBar(const TStandingPanelBar&) = delete;
    TStandingPanelBar& operator=(const TStandingPanelBar&) = delete;
    // Empty while no panel stands and no stretch is lent.
    TWorkProgress progress();

private:
    IWaitPanel* standing() const;
    IWaitPanel* m_panel = nullptr;
    int m_maxBefore = 0;
    int m_posBefore = 0;
    int m_shown = -1;
    TLentProgress* m_lent = nullptr;
    std::int64_t m_from = 0; // the lent stretch's part this step moves across (in TLentProgress::kUnits)
    std::int64_t m_to = 0;
};

// A work that reports its progress in stages (a document's conversion: parse, tree, layout, pages, file) lends the
// steps inside a stage the stage's stretch of its report, from to to (hundredths of its work): while one lives, each
// step that borrows the standing bar (TStandingPanelBar) moves across half of what is left of the stretch, from
// where the step before got (a step over nothing takes nothing). The bar the work moves then only rises, through
// every stage, whatever the number of steps inside one; the work's own report at the stage's end takes it on from
// there. A part of a stage (one pass of several) may be lent on in turn: share hundredths of what is left of the
// stretch lent now (nothing while none is).
class TLentProgress
{
public:
    static constexpr std::int64_t kUnits = 10'000; // the stretch's positions: hundredths of a percent
    TLentProgress(TWorkProgress report, int from, int to);
    explicit TLentProgress(int share);
    ~TLentProgress();
    TLentProgress(const TLentProgress&) = delete;
    TLentProgress& operator=(const TLentProgress&) = delete;

    // The part of the stretch the next step moves across; the step reports within it and gives back where it got.
    std::pair<std::int64_t, std::int64_t> nextPart() const;
    void report(std::int64_t position);
    void reached(std::int64_t position) { m_reached = std::max(m_reached, position); }

private:
    TWorkProgress m_report;
    std::int64_t m_reached = 0;
    std::int64_t m_to = 0;
    TLentProgress* m_outer;
    bool m_lent = true; // a part lent while no stretch was lends nothing
};

// While one that keeps lives, steps deep inside a piece of work borrow no bar (TStandingPanelBar reports nowhere): a
// short work would only make the bar flicker and the panel repaint, and one whose panel counts something else (a
// batch's documents) must leave that count standing.
class TStandingPanelBarsKept
{
public:
    explicit TStandingPanelBarsKept(bool keep);
    ~TStandingPanelBarsKept();
    TStandingPanelBarsKept(const TStandingPanelBarsKept&) = delete;
    TStandingPanelBarsKept& operator=(const TStandingPanelBarsKept&) = delete;

private:
    bool m_keep;
};
