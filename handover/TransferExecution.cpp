// Carrying out one transfer order, and a list of them under one lock.
#include "handover/TransferExecution.h"

#include "foundation/ItemListUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "handover/DoneTransferOrders.h"
#include "shell/DoneTransfers.h"
#include "handover/TransferTexts.h"
#include "handover/MarkedCopyRecords.h"
#include "shell/UnitCV100Win.h"
#include "store/DoubleLocks.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBTexts.h"
#include "store/MiniDBUnit.h"
#include "store/RecordLockSet.h"
#include "store/StockUnit.h"

#include <algorithm>
#include <map>
#include <vector>

namespace
{

using transfer::numberOrZero;

// Numbered text of the language files: the person was deleted meanwhile.
constexpr int kTextReceiverDeleted = 49;

// Key, destination and source, as far as they name records.
void addLockIds(const TTransferOrder& order, std::vector<std::int32_t>& ids)
{
    if (order.Key != 0)
        ids.push_back(static_cast<std::int32_t>(order.Key));
    if (order.Dest.namesRecord())
        ids.push_back(static_cast<std::int32_t>(order.Dest.Id));
    if (order.Source.namesRecord())
        ids.push_back(static_cast<std::int32_t>(order.Source.Id));
}

bool needsActiveKey(std::int32_t kind)
{
    return kind == tmOrder || kind == tmIssue || kind == tmDamaged;
}

// The holding belongs to the order's source: same holder and holder type (an old holding without a type stands for
// a person or a key ring).
bool heldBySource(const TOwnerInfo& holding, const TTransferEndpoint& source)
{
    if (holding.holderId != source.Id)
        return false;
    if (holding.holderType == source.Status)
        return true;
    return holding.holderType == kHolderNotSet &&
           (source.Status == kEndpointPerson || source.Status == kEndpointKeyRing);
}

// The holding an order of kind 3, 5, 6 or 7 ends, as the current file holds it: by its GUID when the order carries
// one, else the holder's last holding that matches every identifying field the order carries (date, document number
// or both), so that a stale order does not fall back on another holding of the holder. Only an order carrying
// neither takes the holder's last holding. Null when it is gone or belongs to another holder.
const TOwnerInfo* holdingToEnd(const TOwnersInfoList& holdings, const TTransferOrder& order)
{
    if (!order.PrevHoldingGuid.empty()) {
        const TOwnerInfo* holding = holdings.findByGuid(order.PrevHoldingGuid);
        return holding && heldBySource(*holding, order.Source) ? holding : nullptr;
    }
    const TPackedDate prevDate = textToPackedDate(order.PrevDateText, true);
    const std::string date = prevDate > 0 ? packedDateToIsoText(prevDate) : order.PrevDateText;
    const TOwnerInfo* found = nullptr;
    for (const auto& holding : holdings) {
        if (!heldBySource(*holding, order.Source))
            continue;
        if (!date.empty() && holding->date != date)
            continue;
        if (!order.PrevDocNo.empty() && holding->documentNumber != order.PrevDocNo)
            continue;
        found = holding.get();
    }
    return found;
}

// Finds the holding the order ends and names it by its GUID in the order (giving it one when it has none), so that
// the change, the history line and the done entry all mean that holding. False when it is gone or holds less than
// the quantity: taking from it would leave a negative holding while the counts rise.
bool pinHoldingToEnd(TTransferOrder& order)
{
    // Only the source's holdings: a key issued to thousands is not copied whole for each of its returns.
    auto holdings = LoadHoldersOf(order.Key, order.Source.Id, true);
    const TOwnerInfo* holding = holdingToEnd(*holdings, order);
    if (!holding || numberOrZero(holding->quantity) < order.Quantity)
        return false;
    if (!order.PrevHoldingGuid.empty())
        return true;
    std::string guid = holding->guid;
    if (guid.empty() && (!AssignHoldingGuid(order.Key, holding->text, guid) || guid.empty()))
        return false;
    order.PrevHoldingGuid = guid;
    return true;
}

// An issue's receiver as the current file has it: not deleted meanwhile, and not made to hold both keys of a double
// lock by a key issued meanwhile at another workstation. Shows the refusal.
bool receiverMayTake(TMiniDB& db, const TTransferOrder& order)
{
    if (order.Dest.Status != kEndpointPerson && order.Dest.Status != kEndpointKeyRing)
        return true;
    const auto receiver = static_cast<std::int32_t>(order.Dest.Id);
    if (receiver == 0)
        return true;
    if (!db.isActive(receiver)) {
        (void)showErrorNumbered(kTextReceiverDeleted);
        return false;
    }
    TItemList keys;
    (void)keys.add(static_cast<TItemValue>(order.Key));
    std::int32_t lock = FindDoubleLockFor(keys, receiver);
    if (lock == 0)
        lock = DoubleLockOfItem(receiver, &keys);
    if (lock != 0) {
        ShowLinkedRecordsMsg(lock);
        return false;
    }
    return true;
}

// What refuses the order on the current file; shows the refusal. True when the order may run.
bool orderMayRun(TMiniDB& db, TTransferOrder& order)
{
    if (order.Kind <= tmNone) {
        ShowProgramIncompleteMsg(2);
        return false;
    }
    if (order.Kind > kLastTransferKind) {
        ShowProgramIncompleteMsg(3);
        return false;
    }
    if (order.Quantity < 1) {
        (void)showError(transfer::TransferText(transfer::kQuantityBelowOne));
        return false;
    }
    const auto key = static_cast<std::int32_t>(order.Key);
    if (needsActiveKey(order.Kind) && !db.isActive(key)) {
        (void)showError(transfer::TransferTextParam(transfer::kKeyNotActive, db.getDisplayName(key)));
        return false;
    }
    if (order.Kind == tmIssue && !receiverMayTake(db, order))
        return false;
    if (transfer::endsHolding(order.Kind) && !pinHoldingToEnd(order)) {
        (void)showError(transfer::TransferTextParam(transfer::kHoldingGone, db.getDisplayName(key)));
        return false;
    }
    return true;
}

bool newHolding(TTransferOrder& order, std::int64_t cabinet)
{
    std::string guid;
    const bool written = ChangeHolding(guid, order.Key, false, {order.Dest.Status, order.Dest.Id}, order.Quantity,
                                       order.Date, order.Deadline, order.Remark, order.DocNo, order.Marking,
                                       order.ProtocolId, order.DateTimeText, cabinet, "");
    order.NewHoldingGuid = guid;
    return written;
}

bool takeFromHolding(TTransferOrder& order)
{
    const bool withStamp = order.Kind != tmLost;
    std::string guid;
    const bool written =
        ChangeHolding(guid, order.Key, true, {order.Source.Status, order.Source.Id},
                      -static_cast<std::int64_t>(order.Quantity), textToPackedDate(order.PrevDateText, true), 0, "",
                      order.PrevDocNo, "", withStamp ? std::string_view(order.ProtocolId) : std::string_view(),
                      withStamp ? std::string_view(order.DateTimeText) : std::string_view(),
                      order.Kind == tmFound ? order.Cabinet : 0, order.PrevHoldingGuid);
    order.NewHoldingGuid = guid;
    return written;
}

// A loss: the holder's holding gives the pieces to a lost holding of the same holder. When the second change
// fails, the first is undone (the holder list and the holder's link as they were), so nothing is saved half.
bool loseHolding(TMiniDB& db, TTransferOrder& order)
{
    const auto key = static_cast<std::int32_t>(order.Key);
    const auto holder = static_cast<std::int32_t>(order.Source.Id);
    const std::uint8_t keyKind = db.kindOfId(key);
    const std::uint8_t holderKind = order.Source.Status == kEndpointKeyRing ? 14 : 5;
    const bool linkedBefore = holder != 0 && db.isLinked(key, holderKind, holder);
    if (!takeFromHolding(order))
        return false;
    if (newHolding(order, 0))
        return true;
    (void)UndoLastHoldingChange(key);
    if (linkedBefore && !db.isLinked(key, holderKind, holder))
        db.link(key, holder, keyKind, holderKind);
    order.NewHoldingGuid.clear();
    return false;
}

// Link counters of one endpoint; stock without cabinet and pseudo endpoints have none.
void addLinkAmounts(std::int32_t key, const TTransferEndpoint& end, std::int32_t ct, std::int32_t tl)
{
    if (!end.isStockOrCabinet() || end.Id == 0)
        return;
    const auto cabinet = static_cast<std::int32_t>(end.Id);
    if (ct != 0)
        AddCabinetLinkCt(key, cabinet, ct);
    if (tl != 0)
        AddCabinetLinkTl(key, cabinet, tl);
}

bool takesStock(std::int32_t kind)
{
    return kind == tmIssue || kind == tmDamaged;
}

// Under the locks: true when no stock question is open; none is asked again while they are held, since nothing can
// change the counts meanwhile. An open question goes to open, to be asked once the locks are let go; without open
// (the caller's write access encloses this one) it is asked here.
bool stockSettled(TMiniDB& db, const std::vector<TTransferOrder*>& orders, TShortStock* open)
{
    for (TShortStock shortStock = UnsettledShortStock(db, orders); shortStock.order;
         shortStock = UnsettledShortStock(db, orders)) {
        if (open) {
            *open = shortStock;
            return false;
        }
        if (!AskShortStock(shortStock, orders))
            return false;
    }
    for (TTransferOrder* order : orders)
        if (order)
            order->AskShortOfStock = nullptr;
    return true;
}

// Runs attempt (which takes the write access and the locks and lets them go) until no stock question is open: a
// question the attempt found is asked with nothing held, and a Yes runs the attempt again, which checks the count
// again.
template <typename Attempt> bool askingOutsideLocks(const std::vector<TTransferOrder*>& orders, Attempt attempt)
{
    for (;;) {
        TShortStock open;
        const bool done = attempt(open);
        if (!open.order)
            return done;
        if (!AskShortStock(open, orders))
            return false;
    }
}

// Inside a caller's write access a question cannot wait until the access ends: it is asked in place.
bool insideCallersAccess()
{
    const TMiniDB* db = transfer::openDatabase();
    return db && db->hasWriteAccess();
}

// Steps 7 to 11 under the locks and the update bracket. False when nothing (or not all) was written.
bool applyOrder(TMiniDB& db, const TUpdateBracket& change, TTransferOrder& order)
{
    if (!orderMayRun(db, order))
        return false;
    const auto key = static_cast<std::int32_t>(order.Key);
    std::int64_t cnt = numberOrZero(db.getField(key, "cnt"));
    std::int64_t total = numberOrZero(db.getField(key, "total"));
    const std::int32_t d = order.Quantity * order.Sign;
    std::int32_t sourceCt = 0, sourceTl = 0, destCt = 0, destTl = 0;
    bool held = true;
    switch (order.Kind) {
    case tmOrder:
        cnt += d;
        total += d;
        destCt = destTl = d;
        break;
    case tmIssue:
        cnt += d;
        held = newHolding(order, order.Cabinet);
        sourceCt = d;
        break;
    case tmReturn:
    case tmFound:
        cnt += d;
        held = takeFromHolding(order);
        destCt = d;
        break;
    case tmDamaged:
        cnt += d;
        held = newHolding(order, order.Cabinet);
        sourceCt = sourceTl = d;
        break;
    case tmLost:
        // The person's holding ends and a lost holding of the same holder takes its place, in one step.
        held = loseHolding(db, order);
        break;
    case tmNotDamaged:
        cnt += d;
        held = takeFromHolding(order);
        destCt = destTl = d;
        break;
    default:
        return false;
    }
    if (!held)
        return false;
    db.setField(key, "cnt", std::to_string(cnt));
    db.setField(key, "total", std::to_string(total));
    if (order.Kind == tmIssue && !order.Marking.empty()) {
        SetStampEntry(key, order.Marking, "");
        (void)EnsureKeyPiece(key, order.Marking);
    }
    addLinkAmounts(key, order.Source, sourceCt, sourceTl);
    addLinkAmounts(key, order.Dest, destCt, destTl);
    order.Executed = true;
    WriteTransferHistoryLine(change, order);
    return true;
}

// Runs apply under a fresh write access, the record locks of ids and one update bracket. A refused access or a record
// held by another workstation refuses, with its message, before apply runs. False also when the file could not be
// saved (saveFailed tells it): nothing of apply stays then.
template <typename Apply> bool underLocks(const std::vector<std::int32_t>& ids, Apply apply, bool* saveFailed = nullptr)
{
    const transfer::TMessagesAfterAccess messages;
    transfer::TFreshWriteAccess access;
    TMiniDB* db = access.db();
    if (!db)
        return false;
    TTransferCommit commit(*db);
    TRecordLockSet locks(*db);
    const std::string conflict = locks.lockAllOrRecords(ids);
    if (!conflict.empty()) {
        access.end();
        ShowDbAccessRefused(conflict, true);
        return false;
    }
    TUpdateBracket update(*db);
    const bool done = apply(*db, update);
    update.end();
    const bool saved = commit.settle();
    if (saveFailed)
        *saveFailed = !saved;
    locks.unlock();
    access.end();
    return done && saved;
}

} // namespace

TShortStock UnsettledShortStock(TMiniDB& db, const std::vector<TTransferOrder*>& orders)
{
    std::map<std::int64_t, std::int64_t> taken;
    for (const TTransferOrder* order : orders)
        if (order && takesStock(order->Kind))
            taken[order->Key] -= std::int64_t{order->Quantity} * order->Sign;
    for (TTransferOrder* order : orders) {
        if (!order || !order->AskShortOfStock || !takesStock(order->Kind))
            continue;
        const auto key = static_cast<std::int32_t>(order->Key);
        const std::string cntText = db.getField(key, "cnt");
        const std::int64_t cnt = numberOrZero(cntText);
        if (cnt - taken[order->Key] >= 0)
            continue;
        if (cntText.empty() && db.getField(key, "total").empty())
            continue; // a key without a count is never short
        const auto accepted = order->AcceptedShortStock.find(order->Key);
        if (accepted != order->AcceptedShortStock.end() && accepted->second == cnt)
            continue;
        return {order, order->Key, cnt};
    }
    return {};
}

bool AskShortStock(const TShortStock& open, const std::vector<TTransferOrder*>& orders)
{
    if (!open.order || !open.order->AskShortOfStock || !open.order->AskShortOfStock(open.key, open.stock))
        return false;
    for (TTransferOrder* order : orders)
        if (order)
            order->AcceptedShortStock[open.key] = open.stock;
    return true;
}

bool ExecuteTransferOrder(TTransferOrder* order)
{
    if (!order)
        return false;
    std::vector<std::int32_t> ids;
    addLockIds(*order, ids);
    const std::vector<TTransferOrder*> orders{order};
    const bool nested = insideCallersAccess();
    bool saveFailed = false;
    const bool done = askingOutsideLocks(orders, [&](TShortStock& open) {
        return underLocks(
            ids,
            [&](TMiniDB& db, const TUpdateBracket& change) {
                return stockSettled(db, orders, nested ? nullptr : &open) && applyOrder(db, change, *order);
            },
            &saveFailed);
    });
    if (saveFailed) {
        order->Executed = false;
        order->NewHoldingGuid.clear();
    }
    return done;
}

bool ExecuteTransferOrderList(TTransferOrderList* orders, int& failedIndex, TDoneTransfersList* done,
                              const TWorkProgress& ordersDone)
{
    failedIndex = -1;
    if (!orders || orders->count() == 0)
        return false;
    std::vector<std::int32_t> ids;
    for (int i = 0; i < orders->count(); ++i)
        if (const TTransferOrder* order = orders->order(i))
            addLockIds(*order, ids);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    std::vector<TTransferOrder*> all;
    for (int i = 0; i < orders->count(); ++i)
        all.push_back(orders->order(i));
    const bool nested = insideCallersAccess();
    const int doneBefore = done ? done->count() : 0;
    bool saveFailed = false;
    // The counts are asked about once for the whole list, before any order runs.
    const bool allDone = askingOutsideLocks(all, [&](TShortStock& open) {
        return underLocks(
            ids,
            [&](TMiniDB& db, const TUpdateBracket&) {
                if (!stockSettled(db, all, nested ? nullptr : &open))
                    return false;
                for (int i = 0; i < orders->count(); ++i) {
                    TTransferOrder* order = orders->order(i);
                    if (!ExecuteTransferOrder(order)) {
                        failedIndex = i;
                        return false;
                    }
                    if (done)
                        (void)AddFromOrder(*done, *order);
                    if (ordersDone)
                        ordersDone(i + 1, orders->count());
                }
                return true;
            },
            &saveFailed);
    });
    if (saveFailed) {
        // The file never got the list: no order counts as done.
        failedIndex = 0;
        for (int i = 0; i < orders->count(); ++i)
            if (TTransferOrder* order = orders->order(i))
                order->Executed = false;
        while (done && done->count() > doneBefore)
            done->deleteAndFree(done->count() - 1);
    }
    return allDone;
}
