#include "store/SaveSteps.h"

#include "foundation/LngUnit.h"
#include "store/MiniDBGuards.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace
{

std::function<void(TSaveStep)>& hook()
{
    static std::function<void(TSaveStep)> h;
    return h;
}

TAskedLinesHook& askedLinesHook()
{
    static TAskedLinesHook h;
    return h;
}

TWorkProgress& listener()
{
    static TWorkProgress progress;
    return progress;
}

// The share of a save's work (thousandths) done at each step, as measured on a large import's save: laying out the
// journal's lines takes the most, appending them to the change log the next most. A change of every record in place
// (a tool's reassignment) logs its records first, as long again as laying them out.
constexpr std::int64_t kSaveWork = 1000;
constexpr std::int64_t kRecordsLogged = 300;
// Taking the buffered lines over costs about half as much as laying them out.
constexpr std::int64_t kLinesTaken = 400;
constexpr std::int64_t kJournalLaidOut = 600;
constexpr std::int64_t kDataFileWritten = 700;
constexpr std::int64_t kChangeLogWritten = 950;
// A deletion of every key of a large client writes as many history lines, seconds again.
constexpr std::int64_t kHistoryWritten = 990;

std::int64_t shareAt(TSaveStep step)
{
    switch (step) {
    case TSaveStep::DataFileBefore:
        return 650;
    case TSaveStep::DataFileWritten:
        return kDataFileWritten;
    case TSaveStep::ChangeLogWritten:
        return kChangeLogWritten;
    case TSaveStep::HistoryLineWritten:
        return kHistoryWritten;
    case TSaveStep::JournalRemoved:
    default:
        return kSaveWork;
    }
}

// Told when a save of the data file begins, before any of its progress.
std::function<void()>& beginListener()
{
    static std::function<void()> begins;
    return begins;
}

TLngUnitTexts& saveTexts()
{
    static TLngUnitTexts table("SaveSteps", {{1, "Wird gespeichert ..."}});
    return table;
}

} // namespace

void setSaveStepHook(std::function<void(TSaveStep)> h)
{
    hook() = std::move(h);
}

void reachSaveStep(TSaveStep step)
{
    if (listener())
        listener()(shareAt(step), kSaveWork);
    if (hook())
        hook()(step);
}

void setAskedLinesHook(TAskedLinesHook h)
{
    askedLinesHook() = std::move(h);
}

void reachHistoryLineAsked(std::string_view yearKey, std::string_view line)
{
    if (askedLinesHook().asked)
        askedLinesHook().asked(yearKey, line);
}

void reachAskedLinesDropped()
{
    if (askedLinesHook().dropped)
        askedLinesHook().dropped();
}

TSaveProgress::TSaveProgress(TWorkProgress progress) : m_previous(std::exchange(listener(), std::move(progress))) {}

TSaveProgress::~TSaveProgress()
{
    listener() = std::move(m_previous);
}

void reachSaveBegin()
{
    if (beginListener())
        beginListener()();
    if (listener())
        listener()(0, kSaveWork);
}

namespace
{

void reachShare(std::int64_t from, std::int64_t to, std::int64_t done, std::int64_t total)
{
    if (listener() && total > 0)
        listener()(from + (to - from) * std::clamp<std::int64_t>(done, 0, total) / total, kSaveWork);
}

} // namespace

void reachLoggedRecord(std::size_t done, std::size_t total)
{
    reachShare(0, kRecordsLogged, static_cast<std::int64_t>(done), static_cast<std::int64_t>(total));
}

void reachChangeLineTaken(std::int64_t done, std::int64_t total)
{
    reachShare(kRecordsLogged, kLinesTaken, done, total);
}

void reachJournalLine(std::size_t done, std::size_t total)
{
    reachShare(kLinesTaken, kJournalLaidOut, static_cast<std::int64_t>(done), static_cast<std::int64_t>(total));
}

void reachChangeLogLine(std::int64_t done, std::int64_t total)
{
    reachShare(kDataFileWritten, kChangeLogWritten, done, total);
}

void reachHistoryLine(std::int64_t done, std::int64_t total)
{
    reachShare(kChangeLogWritten, kHistoryWritten, done, total);
}

std::string SavingText()
{
    return saveTexts().text(1);
}

TPanelFollowsSave::TPanelFollowsSave(IWaitPanel* panel, TTurn when, int from)
    : m_panel(panel), m_from(std::clamp(from, 0, 100))
{
    if (!panel)
        return;
    if (when == Now) {
        turn();
        m_saving = std::make_unique<TSaveProgress>(m_bar);
        return;
    }
    // Only a save of the data file turns it: a bracket's end that writes no file (change-log lines alone) does not.
    m_previousBegin = std::exchange(beginListener(), [this] {
        if (!m_bar)
            turn();
    });
    m_watching = true;
    m_saving = std::make_unique<TSaveProgress>([this](std::int64_t done, std::int64_t total) {
        if (m_bar)
            m_bar(done, total);
    });
}

TPanelFollowsSave::~TPanelFollowsSave()
{
    if (m_watching)
        beginListener() = std::move(m_previousBegin);
    m_saving.reset();
    if (m_bar)
        m_bar(1, 1);
}

void TPanelFollowsSave::turn()
{
    m_panel->removeCancelButton();
    m_panel->setText(SavingText());
    m_panel->setProgressPos(m_from);
    m_bar = partOfProgress(panelProgress(m_panel), m_from, 100);
}

void endUpdateFollowedOnBar(TUpdateBracket& update, IWaitPanel& panel)
{
    const TPanelFollowsSave saving(&panel);
    update.end();
}
