// The history line of an executed transfer order, and the run's notice of backdated handovers.
#include "handover/TransferExecution.h"

#include "foundation/LogLineCodec.h"
#include "handover/HandoverSession.h"
#include "handover/TransferTexts.h"
#include "store/HistoryJournal.h"
#include "store/HistoryUnit.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"
#include "store/StoreSession.h"

#include <utility>
#include <vector>

namespace
{

int gCommitDepth = 0;
// The dates of the handovers executed inside the outermost commit scope, noted once their save is known.
std::vector<TPackedDate> gWaitingDates;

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

void WriteTransferHistoryLine(const TUpdateBracket& change, const TTransferOrder& order)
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
    // The line joins the save's journal: it reaches the log after the data file, or goes with a save that fails. The
    // date waits for the save's outcome.
    if (!AddHistoryLine(change, std::string_view(when).substr(0, 4), line))
        return;
    noteHandoverInJournal(*db);
    const TPackedDate date = textToPackedDate(std::string_view(when).substr(0, 10), true);
    if (gCommitDepth > 0)
        gWaitingDates.push_back(date);
    else
        noteBackdating(date);
}

TTransferCommit::TTransferCommit(TMiniDB& db) : m_db(db), m_saves(db, TSaveAction::Handover, false)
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
    std::vector<TPackedDate> dates;
    dates.swap(gWaitingDates);
    // Nothing was executed: a change of another kind is not this scope's to judge. A file that may not be saved takes
    // no handover's line, so that its refused save decides.
    if (dates.empty() && !m_db.savingRefusedForFault())
        return m_saved = true;
    // Inside a bracket around this one its save decides; else the save is over. A refused save has returned memory
    // to the file already (also one refused for a file that may not be saved); a demo or past state never saves.
    if (m_db.updateNesting() == 0 && (m_db.loadState() == TMiniDB::kLoadOk || m_db.savingRefusedForFault())) {
        m_saved = m_saves.outcome().saved() && !m_db.isModified();
        if (!m_saved) {
            if (m_db.isModified())
                (void)m_db.rereadAfterFailedSave();
            return false;
        }
    }
    for (const TPackedDate date : dates)
        noteBackdating(date);
    return m_saved = true;
}
