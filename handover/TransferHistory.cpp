// The history line of an executed transfer order, and the run's notice of backdated handovers.
#include "handover/TransferExecution.h"

#include "foundation/LogLineCodec.h"
#include "handover/HandoverSession.h"
#include "handover/TransferTexts.h"
#include "store/HistoryJournal.h"
#include "store/HistoryUnit.h"
#include "store/MiniDBUnit.h"
#include "store/StoreSession.h"

#include <utility>
#include <vector>

namespace
{

// A history line held back until the file holding its change is saved.
struct TWaitingLine {
    std::string year;
    std::string line;
    TPackedDate date = 0;
};

int gCommitDepth = 0;
std::vector<TWaitingLine> gWaitingLines;
bool gJournalKept = false; // the waiting lines are in the journal beside the data file

bool namesHolder(const TTransferEndpoint& end)
{
    return end.Status == kEndpointPerson || end.Status == kEndpointKeyRing;
}

// A second handover dated before an earlier backdated one of this run raises the notice flag, once per run.
void noteBackdating(TPackedDate date)
{
    if (date == 0 || date >= todayPacked())
        return;
    THandoverSession& session = handoverSession();
    if (session.EarliestBackdate != 0 && date < session.EarliestBackdate && session.BackdateNoticeFlag == 0)
        session.BackdateNoticeFlag = 1;
    if (session.EarliestBackdate == 0 || date < session.EarliestBackdate)
        session.EarliestBackdate = date;
}

} // namespace

void WriteTransferHistoryLine(const TTransferOrder& order)
{
    TMiniDB* db = transfer::openDatabase();
    if (!db)
        return;
    const auto key = static_cast<std::int32_t>(order.Key);
    std::string line;
    AppendHistoryItem(line, "a", "Trans" + std::to_string(order.Kind));
    const std::string when = order.DateTimeText.empty() ? packedDateToIsoText(order.Date) : order.DateTimeText;
    AppendHistoryItem(line, "d", when);
    std::string written;
    nowStampNbsp(written);
    AppendHistoryItem(line, "d2", written);
    std::string head;
    // Class 4 also for a key ring: the history view lists every handed-over item under keys.
    HistoryHead(head, 4, key, db->getField(key, "n"));
    AppendHistoryItem(line, "o", head);
    if (namesHolder(order.Source)) {
        HistoryHeadOfItem(head, static_cast<std::int32_t>(order.Source.Id));
        AppendHistoryItem(line, "src", head);
    }
    if (namesHolder(order.Dest)) {
        HistoryHeadOfItem(head, static_cast<std::int32_t>(order.Dest.Id));
        AppendHistoryItem(line, "dest", head);
    }
    if (order.Clerk != 0) {
        const auto clerk = static_cast<std::int32_t>(order.Clerk);
        HistoryHead(head, 1, clerk, db->getField(clerk, "n"));
        AppendHistoryItem(line, "u2", head);
    }
    AppendOptionalHistoryItem(line, "u", storeSession().gHistoryUser);
    if (order.Quantity != 0)
        AppendHistoryItem(line, "cnt", std::to_string(order.Quantity));
    AppendHistoryItem(line, "stock", db->getField(key, "cnt") + "/" + db->getField(key, "total"));
    AppendOptionalHistoryItem(line, "emb", order.Marking);
    std::string utc;
    todayAsBase32(utc);
    AppendHistoryItem(line, "utc", utc);
    AppendOptionalHistoryItem(line, "protid", order.ProtocolId);
    AppendOptionalHistoryItem(line, "sqnr", order.DocNo);
    AppendOptionalHistoryItem(line, "lig", order.NewHoldingGuid);
    AppendOptionalHistoryItem(line, "prelig", order.PrevHoldingGuid);
    AppendOptionalHistoryItem(line, "r", order.Remark);
    TWaitingLine waiting{std::string(std::string_view(when).substr(0, 4)), std::move(line),
                         textToPackedDate(std::string_view(when).substr(0, 10), true)};
    if (gCommitDepth > 0) {
        // In the journal before the file is saved, so that a crash or a failed append leaves them due. A bracket
        // around several handovers (an import, a bulk tool) saves them once: they share the journal begun first.
        if (gWaitingLines.empty())
            gJournalKept = journalWritesChangeLog(*db) || beginHistoryJournal(*db);
        if (gJournalKept)
            keepInHistoryJournal({{waiting.year, waiting.line}});
        gWaitingLines.push_back(std::move(waiting));
        return;
    }
    (void)AddHistoryLine(waiting.year, waiting.line, true);
    noteBackdating(waiting.date);
}

TTransferCommit::TTransferCommit(TMiniDB& db) : m_db(db)
{
    ++gCommitDepth;
}

TTransferCommit::~TTransferCommit()
{
    (void)settle();
}

bool TTransferCommit::settle()
{
    if (m_settled)
        return m_saved;
    m_settled = true;
    if (--gCommitDepth > 0)
        return m_saved;
    std::vector<TWaitingLine> lines;
    lines.swap(gWaitingLines);
    const bool journalKept = std::exchange(gJournalKept, false);
    if (lines.empty()) // nothing was executed: a change of another kind is not this scope's to judge
        return m_saved = true;
    if (m_db.updateNesting() > 0) {
        // A bracket around this one saves the file: its save writes the journal and appends the lines after the
        // data file, or drops them when it fails. Without a journal they wait in the history log's buffer.
        for (const TWaitingLine& waiting : lines) {
            if (!journalKept)
                (void)AddHistoryLine(waiting.year, waiting.line, true);
            noteBackdating(waiting.date);
        }
        return m_saved = true;
    }
    // The save is over: with a journal its lines are appended (or kept in the journal, and only there, for the next
    // opening or handover of any workstation, the user told) or dropped with a failed save. A demo or past state
    // never saves.
    m_saved = m_db.loadState() != TMiniDB::kLoadOk || !m_db.isModified();
    if (!m_saved) {
        (void)m_db.rereadAfterFailedSave();
        return false;
    }
    for (const TWaitingLine& waiting : lines) {
        if (!journalKept)
            (void)AddHistoryLine(waiting.year, waiting.line, true);
        noteBackdating(waiting.date);
    }
    return true;
}
