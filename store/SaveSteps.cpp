#include "store/SaveSteps.h"

#include "store/MiniDBGuards.h"

#include <cstdint>
#include <utility>

namespace
{

std::function<void(TSaveStep)>& hook()
{
    static std::function<void(TSaveStep)> h;
    return h;
}

TWorkProgress& listener()
{
    static TWorkProgress progress;
    return progress;
}

// The share of a save's work (thousandths) done at each step, as measured on a large import's save: laying out the
// journal's lines takes the most, appending them to the change log the next most.
constexpr std::int64_t kSaveWork = 1000;
constexpr std::int64_t kJournalLaidOut = 600;

std::int64_t shareAt(TSaveStep step)
{
    switch (step) {
    case TSaveStep::DataFileBefore:
        return 650;
    case TSaveStep::DataFileWritten:
        return 700;
    case TSaveStep::ChangeLogWritten:
        return 950;
    case TSaveStep::HistoryLineWritten:
        return 970;
    case TSaveStep::JournalRemoved:
    default:
        return kSaveWork;
    }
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

TSaveProgress::TSaveProgress(TWorkProgress progress) : m_previous(std::exchange(listener(), std::move(progress))) {}

TSaveProgress::~TSaveProgress()
{
    listener() = std::move(m_previous);
}

void reachJournalLine(std::size_t done, std::size_t total)
{
    if (listener() && total > 0)
        listener()(kJournalLaidOut * static_cast<std::int64_t>(done) / static_cast<std::int64_t>(total), kSaveWork);
}

void endUpdateFollowedOnBar(TUpdateBracket& update, IWaitPanel& panel)
{
    const TWorkProgress bar = panelProgress(&panel);
    panel.setProgressPos(0);
    const TSaveProgress saving(bar);
    update.end();
    bar(1, 1);
}
