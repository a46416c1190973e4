#include "admin/BulkChange.h"

#include "foundation/BoxesAfterAccess.h"
#include "foundation/ItemListUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/LoopRun.h"
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/TextChars.h"
#include "shell/ShellPages.h"
#include "shell/UnitCV100Win.h"
#include "store/CoreGlobals.h"
#include "store/HistoryBracket.h"
#include "store/ItemLockUnit.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBTexts.h"
#include "store/MiniDBUnit.h"
#include "store/RecordLockSet.h"
#include "store/RecordLookups.h"
#include "store/SaveSteps.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace
{

constexpr int kBulkWaitText = 45;
constexpr int kCancelText = 148;

TLngUnitTexts& bulkTexts()
{
    static TLngUnitTexts table("BulkChange",
                               {{1, "Abgebrochen: es wurde nichts gespeichert."},
                                {2, "Das Programm wurde vom System beendet: es wurde nichts gespeichert."},
                                {3, "Das Programm wurde vom System beendet, bevor der Lauf fertig war: was er bis "
                                    "dahin geändert hatte, ist gespeichert."}});
    return table;
}

// No change-log lines while the object lives; when it ends, each record changed meanwhile is logged once by the next
// save (at once outside a bracket), with the state that save writes.
class TQuietChangeLog
{
public:
    TQuietChangeLog(TMiniDB& db, bool on) : m_db(db), m_on(on)
    {
        if (on)
            db.setIdNotLogged(TMiniDB::kLogNone);
    }
    ~TQuietChangeLog()
    {
        if (m_on)
            m_db.setIdNotLogged(0);
    }
    TQuietChangeLog(const TQuietChangeLog&) = delete;
    TQuietChangeLog& operator=(const TQuietChangeLog&) = delete;

private:
    TMiniDB& m_db;
    bool m_on;
};

// Immediate saving off for the run; on again on every path (an exception included).
class TDeferredSaving
{
public:
    explicit TDeferredSaving(TMiniDB& db) : m_db(db), m_before(db.saveAtOnce()) { db.setSaveAtOnce(false); }
    ~TDeferredSaving() { m_db.setSaveAtOnce(m_before); }
    TDeferredSaving(const TDeferredSaving&) = delete;
    TDeferredSaving& operator=(const TDeferredSaving&) = delete;

private:
    TMiniDB& m_db;
    bool m_before;
};

std::string otherLockHolder(const TMiniDB& db)
{
    return db.itemsLock() ? db.itemsLock()->findOtherHolder() : std::string();
}

TToolWaitPanel& waitWindow()
{
    static TToolWaitPanel open;
    return open;
}

// "Bitte warten" over the tool's window when it has one, else the program's own.
std::unique_ptr<IWaitPanel> toolWaitPanel()
{
    if (const TToolWaitPanel& open = waitWindow())
        if (auto panel = open())
            return panel;
    return openWaitPanel(ShellCoreText(kBulkWaitText));
}

} // namespace

TBulkWaitWindow::TBulkWaitWindow(TToolWaitPanel open) : m_previous(std::move(waitWindow()))
{
    waitWindow() = std::move(open);
}

TBulkWaitWindow::~TBulkWaitWindow()
{
    waitWindow() = std::move(m_previous);
}

TMiniDB* BulkDatabase()
{
    return MainDB && MainDB->isOpen() ? MainDB : nullptr;
}

bool RunBulkChange(const TBulkChange& how, const std::function<void(TMiniDB& db, IWaitPanel* panel)>& work)
{
    return RunBulkChangeEnd(how, work) == TBulkEnd::Saved;
}

TBulkEnd RunBulkChangeEnd(const TBulkChange& how, const std::function<void(TMiniDB& db, IWaitPanel* panel)>& work)
{
    if (how.activeInputTest && ActiveInputPending())
        return TBulkEnd::NotSaved;
    TMiniDB* db = BulkDatabase();
    if (!db)
        return TBulkEnd::NotSaved;
    // A run saved once, at the end of its bracket, can be left: its panel's Cancel or a window's close button stop
    // the work at its next record, and the bracket drops all of it.
    const bool savedOnce = how.variant == TBulkVariant::A || how.deferSaving;
    // The display's death while the run waits (for the write access, at a question of its work) ends the program
    // with the run on the stack: the core's end at exit closes the database without saving a bracket still open, and
    // saves what a run with immediate saving changed so far. Once its bracket ends the run tells its own outcome.
    bool begun = false;
    bool over = false;
    const TAccountIfCutOff cutOff(
        [&] {
            // Cut off in its save, the run may be in the file or not: nothing is claimed.
            if (over || (begun && savedOnce && db->updateNesting() == 0 && db->isModified()))
                return TToldText();
            if (begun && !savedOnce)
                return TToldText::ofTable(bulkTexts(), 3);
            return how.toldWhenEndedBySystem.empty() ? TToldText::ofTable(bulkTexts(), 2) : how.toldWhenEndedBySystem;
        },
        TMsgDlgType::Information);
    {
        // The work's notices, the handover engine's among them, show once the access and the locks are given back.
        const TBoxesAfterAccess boxes;
        TWriteAccess access(*db, how.waitOwner);
        if (!access.held()) {
            ShowFileAccessBlockedMsg();
            return TBulkEnd::NotSaved;
        }
        TRecordLockSet all(*db);
        // Taken before the run, so that the whole-database lock stands in the file for others to see while it lasts.
        if (how.variant == TBulkVariant::C) {
            if (const std::string other = all.lockAll(); !other.empty()) {
                access.end();
                ShowExclusiveAccessRefused(other);
                return TBulkEnd::NotSaved;
            }
        }
        // The work locks record by record; one copy of the lock file serves them all.
        std::optional<TRecordLockRun> run(std::in_place, *db);
        if (how.variant != TBulkVariant::C) {
            if (const std::string other = otherLockHolder(*db); !other.empty()) {
                run.reset();
                access.end();
                ShowExclusiveAccessRefused(other);
                return TBulkEnd::NotSaved;
            }
        }
        // A file found damaged can take no change: the work would only run in memory, and its count would
        // report what is never saved. The reload names the file; an earlier finding is named again here, once the
        // locks are given back.
        if (const ReloadResult reloaded = db->reloadDB(); db->loadError()) {
            run.reset();
            all.unlock();
            access.end();
            if (reloaded != ReloadResult::LoadError)
                showError(db->getLoadErrorText());
            return TBulkEnd::NotSaved;
        }
        // Ended inside the run, before its final save: that save writes the run's change-log lines with its records
        // and journal, so a crash after the data file loses none of them.
        std::optional<TQuietChangeLog> quiet(std::in_place, *db, how.quietChangeLog);
        // A refused save returns memory to the file as it is: the tool says that nothing of it was saved, and why,
        // and lines its logs did not take are told once, for the whole run.
        std::optional<TActionSaves> saves(std::in_place, *db, how.action, true);
        std::unique_ptr<IWaitPanel> panel;
        std::optional<TLoopRun> loop;
        if (how.waitPanel) {
            panel = toolWaitPanel();
            if (savedOnce) {
                panel->addCancelButton(ShellCoreText(kCancelText));
                loop.emplace();
            }
        }
        // Read once the work is done, before the save: a click on Cancel since the work's last step still stops it.
        const auto stopped = [&] {
            if (!loop)
                return false;
            ProcessMessagesCounted();
            return loop->stopped() || panel->cancelled();
        };
        bool cancelled = false;
        // The save of a run that changed every record takes seconds too, and cannot be left: the panel drops its
        // Cancel, says so and its bar follows the save.
        std::optional<TPanelFollowsSave> saving;
        const auto followTheSave = [&] {
            if (!cancelled)
                saving.emplace(panel.get());
        };
        begun = true;
        if (how.variant == TBulkVariant::A) {
            TUpdateBracket update(*db);
            std::optional<THistoryBracket> history;
            if (how.historyBuffer)
                history.emplace();
            work(*db, panel.get());
            if ((cancelled = stopped()))
                update.abandon();
            quiet.reset();
            history.reset();
            followTheSave();
        } else if (how.deferSaving) {
            {
                // The bracket keeps the brackets and record locks the work takes inside from saving on their own.
                TUpdateBracket update(*db);
                TDeferredSaving deferred(*db);
                work(*db, panel.get());
                if ((cancelled = stopped()))
                    update.abandon();
                quiet.reset();
                followTheSave();
            }
            db->flushCacheAndSaveDB();
        } else {
            work(*db, panel.get());
            quiet.reset();
            followTheSave();
            db->flushCacheAndSaveDB();
        }
        over = true;
        saving.reset();
        run.reset();
        all.unlock();
        access.end();
        loop.reset();
        panel.reset();
        if (cancelled) {
            // Stopped as the system ends the program: said so rather than that the user cancelled, and kept for the
            // next start, as nobody reads it now.
            const bool bySystem = ProgramEndedBySystem();
            const TToldText& told = bySystem ? how.toldWhenEndedBySystem : how.toldWhenCancelled;
            tellOutcome(TMsgDlgType::Information,
                        told.empty() ? TToldText::ofTable(bulkTexts(), bySystem ? 2 : 1) : told);
            if (how.refreshViews)
                RefreshAllViews(false);
            return TBulkEnd::Cancelled;
        }
        if (saves->outcome().refused()) {
            const TToldText told = saves->refusalTold();
            saves.reset();
            tellOutcome(TMsgDlgType::Error, told);
            if (how.refreshViews)
                RefreshAllViews(false);
            return TBulkEnd::NotSaved;
        }
    }
    if (how.refreshViews)
        RefreshAllViews(false);
    return TBulkEnd::Saved;
}

void BulkProgressMax(IWaitPanel* panel, std::size_t candidates)
{
    if (panel)
        panel->setProgressMax(static_cast<int>(candidates) - 1);
}

void BulkProgressAt(IWaitPanel* panel, std::size_t index, std::size_t every)
{
    if (every == 0 || index % every != 0)
        return;
    if (panel)
        panel->setProgressPos(static_cast<int>(index));
    ProcessMessagesCounted();
}

namespace
{
// Fine enough that every pixel of the widest bar can move, coarse enough that the panel is seldom touched.
constexpr int kWeightedBarSteps = 1000;
} // namespace

TWeightedBar::TWeightedBar(IWaitPanel* panel, const std::vector<std::int64_t>& weights) : m_panel(panel)
{
    m_starts.reserve(weights.size() + 1);
    std::int64_t sum = 0;
    for (const std::int64_t weight : weights) {
        m_starts.push_back(sum);
        sum += std::max<std::int64_t>(weight, 1);
    }
    m_starts.push_back(sum);
    if (m_panel)
        m_panel->setProgressMax(kWeightedBarSteps);
}

void TWeightedBar::at(std::size_t index, std::int64_t done, std::int64_t total)
{
    if (!m_panel || index + 1 >= m_starts.size() || m_starts.back() <= 0)
        return;
    const std::int64_t weight = m_starts[index + 1] - m_starts[index];
    const std::int64_t within = total > 0 ? weight * std::clamp<std::int64_t>(done, 0, total) / total : 0;
    const auto shown = static_cast<int>((m_starts[index] + within) * kWeightedBarSteps / m_starts.back());
    if (shown == m_shown)
        return;
    m_shown = shown;
    m_panel->setProgressPos(shown);
}

std::int64_t HoldingsWeight(TMiniDB& db, std::int32_t key)
{
    // Holdings are stored one after the other, separated by ';': counting those is enough for a share of the bar.
    const std::string holdings = db.peekField(key, "own");
    if (holdings.empty())
        return 1;
    return 2 + std::count(holdings.begin(), holdings.end(), ';');
}

std::vector<std::int32_t> idsOf(const TItemList& list)
{
    std::vector<std::int32_t> ids;
    ids.reserve(static_cast<std::size_t>(list.count()));
    for (const TItemValue id : list)
        ids.push_back(static_cast<std::int32_t>(id));
    return ids;
}

std::vector<std::int32_t> activeIdsOf(TMiniDB& db, std::uint8_t kind)
{
    TItemList list;
    (void)db.listActiveIdsOfClass(kind, list);
    return idsOf(list);
}

std::vector<std::int32_t> activeIdsInKeySystem(TMiniDB& db, std::uint8_t kind, std::int32_t keySystem)
{
    if (keySystem == 0)
        return activeIdsOf(db, kind);
    TItemList list;
    IdsInKeySystem2(kind, keySystem, list);
    return idsOf(list);
}

std::vector<std::int32_t> allIdsOf(TMiniDB& db, std::uint8_t kind)
{
    TItemList list;
    (void)db.listIdsOfClass(kind, list);
    return idsOf(list);
}

std::vector<std::int32_t> linksOf(TMiniDB& db, std::int32_t id, std::uint8_t kind)
{
    TItemList list;
    db.getLinks(id, kind, list);
    return idsOf(list);
}

std::int64_t numberOr(const std::string& text, std::int64_t fallback)
{
    const std::string t = trimmed(text);
    std::int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    return ec == std::errc() && ptr == t.data() + t.size() && !t.empty() ? value : fallback;
}

std::string trimmed(const std::string& text)
{
    return std::string(trimBlanks(text));
}
