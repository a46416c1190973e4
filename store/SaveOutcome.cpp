#include "store/SaveOutcome.h"

#include "foundation/FileFaultText.h"
#include "foundation/HeldLocks.h"
#include "foundation/LogLineCodec.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "store/MiniDBUnit.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace
{

// The texts of one action, by what happened.
struct TActionTexts {
    int notSaved;             // a refused save: none of it in the data file (%1: why)
    int journalNotWritten;    // a refused save: the journal could not be written (%1: its path)
    int lineNotWritten;       // one history line of the saved change kept (%1: the log)
    int linesNotWritten;      // %2 history lines kept
    int changeLineNotWritten; // one change-log line kept
    int changeLinesNotWritten;
};

constexpr TActionTexts kChangeTexts{413, 414, 419, 420, 417, 418};
constexpr TActionTexts kHandoverTexts{451, 392, 391, 415, 393, 416};
constexpr TActionTexts kImportTexts{412, 452, 453, 454, 455, 456};
constexpr TActionTexts kDeletionTexts{457, 458, 459, 460, 461, 462};
// The lines an earlier change left due, found again at an opening or a later save.
constexpr int kTextDueLinesNotWritten = 396;
constexpr int kTextDueChangeLinesNotWritten = 397;

const TActionTexts& textsOf(TSaveAction action)
{
    switch (action) {
    case TSaveAction::Handover:
        return kHandoverTexts;
    case TSaveAction::Import:
        return kImportTexts;
    case TSaveAction::Deletion:
        return kDeletionTexts;
    case TSaveAction::Change:
        break;
    }
    return kChangeTexts;
}

std::string numberedWith(int number, const std::string& detail, std::size_t count = 0)
{
    std::string text = lngNumberedText(number);
    lngReplacePlaceholder(text, "%2", std::to_string(count));
    lngReplacePlaceholder(text, "%1", detail);
    lngReplacePlaceholder(text, "#13#", "\r");
    return text.empty() ? detail : text; // no language file
}

// The scopes of the user action under way.
struct TActionState {
    int nesting = 0;
    int callerTells = 0;
    TSaveAction action = TSaveAction::Change; // the outermost's
    struct TFailure {
        TKeptLines kept;
        bool ofThisChange = false;
    };
    std::vector<TFailure> failures; // per log file, in the order they came
    struct TNoChange {
        std::string text;
        std::vector<std::string> files;
    };
    std::vector<TNoChange> linesOfNoChange; // told after the failures, where they do not name the logs already
};

TActionState gAction;

// The groups this run told the user about already (their lines kept, or left due by a failed append).
std::set<std::string> gToldGroups;

void showKeptLines(const TKeptLines& kept, bool ofThisChange, TSaveAction action)
{
    int number = kept.changeLog ? kTextDueChangeLinesNotWritten : kTextDueLinesNotWritten;
    if (ofThisChange) {
        // A change of several lines (a bulk tool's returns, an import's rows, the records it changed) says how many
        // wait. A change the user did not name otherwise is a handover when it carried one.
        if (action == TSaveAction::Change && kept.handover)
            action = TSaveAction::Handover;
        const TActionTexts& texts = textsOf(action);
        const bool several = kept.linesOfThisChange > 1;
        number = kept.changeLog ? (several ? texts.changeLinesNotWritten : texts.changeLineNotWritten)
                                : (several ? texts.linesNotWritten : texts.lineNotWritten);
    }
    // The log named with why it could not be written (no rights, no room, ...), where an append said so.
    const std::string text =
        numberedWith(number, FileWithFaultText(kept.file, logAppendFault(kept.file)), kept.linesOfThisChange);
    // Settling runs under the write access: an open box would keep every other workstation out.
    showWhenLocksFree([text] { (void)showWarning(text); });
}

} // namespace

TSaveOutcome TSaveOutcome::refusedSave(bool journal, std::string detail, bool handover)
{
    TSaveOutcome outcome;
    outcome.m_refused = true;
    outcome.m_journal = journal;
    outcome.m_handover = handover;
    outcome.m_detail = std::move(detail);
    return outcome;
}

std::string TSaveOutcome::text(TSaveAction action) const
{
    return told(action).shown();
}

TToldText TSaveOutcome::told(TSaveAction action) const
{
    if (!m_refused)
        return {};
    if (action == TSaveAction::Change && m_handover)
        action = TSaveAction::Handover;
    const TActionTexts& texts = textsOf(action);
    return TToldText::numbered(m_journal ? texts.journalNotWritten : texts.notSaved, {m_detail});
}

TActionSaves::TActionSaves(TMiniDB& db, TSaveAction action, bool callerTellsRefusal)
    : m_db(db), m_action(action), m_callerTells(callerTellsRefusal), m_failedBefore(db.failedSaves())
{
    if (gAction.nesting++ == 0)
        gAction.action = action;
    if (m_callerTells)
        ++gAction.callerTells;
}

TActionSaves::~TActionSaves()
{
    if (m_callerTells)
        --gAction.callerTells;
    if (--gAction.nesting > 0)
        return;
    const TSaveAction action = std::exchange(gAction.action, TSaveAction::Change);
    const std::vector<TActionState::TFailure> failures = std::exchange(gAction.failures, {});
    for (const TActionState::TFailure& failure : failures)
        showKeptLines(failure.kept, failure.ofThisChange, action);
    std::set<std::string> told;
    for (const TActionState::TFailure& failure : failures)
        told.insert(failure.kept.file);
    for (TActionState::TNoChange& notice : std::exchange(gAction.linesOfNoChange, {})) {
        const bool named = std::all_of(notice.files.begin(), notice.files.end(),
                                       [&told](const std::string& file) { return told.contains(file); });
        if (!named && told.insert(notice.text).second)
            showWhenLocksFree([text = std::move(notice.text)] { (void)showWarning(text); });
    }
}

TSaveOutcome TActionSaves::outcome() const
{
    return m_db.failedSaves() == m_failedBefore ? TSaveOutcome() : m_db.lastSaveOutcome();
}

void tellRefusedSave(const TSaveOutcome& outcome)
{
    if (!outcome.refused() || gAction.callerTells > 0)
        return;
    // Shown once the write access is given back, also a caller's around this save: an open box must not keep the
    // other workstations out. A data file that could not be written alone says so as it always did.
    // Where the system ends the program meanwhile, nobody reads it: it is kept for the next start.
    const TToldText told = gAction.nesting == 0 && !outcome.journalRefused()
                               ? TToldText::asItStands(outcome.detail())
                               : outcome.told(gAction.nesting > 0 ? gAction.action : TSaveAction::Change);
    showWhenLocksFree([told] { tellOutcome(TMsgDlgType::Error, told); });
}

void tellKeptLines(const TKeptLines& kept, bool ofThisChange)
{
    if (gAction.nesting == 0) {
        showKeptLines(kept, ofThisChange, TSaveAction::Change);
        return;
    }
    // A later save of the same action fails at the same log: its lines join those the box will count.
    for (TActionState::TFailure& earlier : gAction.failures) {
        if (earlier.kept.file == kept.file) {
            earlier.kept.linesOfThisChange += kept.linesOfThisChange;
            earlier.kept.handover = earlier.kept.handover || kept.handover;
            earlier.ofThisChange = earlier.ofThisChange || ofThisChange;
            return;
        }
    }
    gAction.failures.push_back({kept, ofThisChange});
}

void tellLinesOfNoChange(const std::string& text, const std::vector<std::string>& files)
{
    if (gAction.nesting > 0) {
        gAction.linesOfNoChange.push_back({text, files});
        return;
    }
    // Shown once the write access is given back: an open box would keep every other workstation out.
    showWhenLocksFree([text] { (void)showWarning(text); });
}

void noteToldGroup(const std::string& token)
{
    gToldGroups.insert(token);
}

bool toldGroup(const std::string& token)
{
    return gToldGroups.contains(token);
}

void forgetToldHistoryGroupsForTesting()
{
    gToldGroups.clear();
}
