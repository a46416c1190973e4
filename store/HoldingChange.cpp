// Changing holdings: the one writer used by every handover, giving GUIDs to old holdings, and keeping the record
// links of issued holdings in step with the lists.
#include "store/HolderLists.h"

#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "store/CoreTexts.h"
#include "store/HolderListsInternal.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBTexts.h"
#include "store/MiniDBUnit.h"

#include <set>

namespace
{

bool isLinkedHolder(std::int32_t holderType)
{
    return holderType == kHolderPerson || holderType == kHolderKeyRing;
}

std::uint8_t kindOfHolderType(std::int32_t holderType)
{
    return holderType == kHolderKeyRing ? 14 : 5;
}

// Reloads under the write access just begun, so that what follows reads the current file; shows a refusal.
bool beginCurrentWrite(TMiniDB& db, const TWriteAccess& access)
{
    if (!access.held()) {
        ShowWriteAccessRefused();
        return false;
    }
    (void)db.reloadDB();
    return true;
}

void addRemark(std::string& stored, std::string_view given)
{
    if (given.empty())
        return;
    if (given.substr(0, holders::kReplaceMark.size()) == holders::kReplaceMark) {
        stored = std::string(given.substr(holders::kReplaceMark.size()));
    } else if (stored.empty()) {
        stored = std::string(given);
    } else if ((" " + stored + " ").find(" " + std::string(given) + " ") == std::string::npos) {
        stored += " / ";
        stored += given;
    }
    stored = holders::withoutSeparators(stored);
}

// Steps 4 to 8 of a change on the kept list, read under the write access. Answers the holding (null when it left
// the list); what it was before goes to the list's undo.
TOwnerInfo* applyChange(holders::TKeptList& kept, std::int64_t item, bool matchExisting, THolderRef holderRef,
                        std::int64_t quantityChange, TPackedDate date, TPackedDate deadline, std::string_view remark,
                        std::string_view documentNumber, std::string_view copyId, std::string_view protocolId,
                        std::string_view time, std::int64_t cabinetId, std::string_view matchGuid)
{
    TOwnersInfoList& list = kept.list;
    const std::string holderKey = HolderKeyOf(holderRef.holderType, holderRef.holderId);
    TOwnerInfo* holding = nullptr;
    if (matchExisting) {
        if (!matchGuid.empty())
            holding = list.findByGuid(matchGuid);
        if (!holding)
            holding = list.findBestMatch(holderKey, packedDateToIsoText(date), documentNumber);
    }
    std::unique_ptr<TOwnerInfo> made;
    if (!holding) {
        made = std::make_unique<TOwnerInfo>();
        made->item = item;
        made->holderType = holderRef.holderType;
        made->holderId = holderRef.holderId;
        made->holderKey = holderKey;
        holding = made.get();
        kept.undo = holders::TKeptList::TUndo::Added;
        kept.undoBefore.reset();
    } else {
        kept.undo = holders::TKeptList::TUndo::Changed;
        kept.undoBefore = holding->Clone();
    }
    kept.undoHolding = holding;

    if (holding->time.empty() && !time.empty()) {
        const std::size_t nbsp = time.find(holders::kNoBreakSpace);
        holding->time = holders::withoutSeparators(
            nbsp == std::string_view::npos ? time : time.substr(nbsp + holders::kNoBreakSpace.size()));
    }
    const std::int64_t quantity = holders::numberOrZero(holding->quantity) + quantityChange;
    holding->quantity = std::to_string(quantity);
    if (quantity == 0) {
        if (made) {
            kept.undo = holders::TKeptList::TUndo::None;
            return nullptr; // freed with `made`: the list is as it was
        }
        // The undo keeps the holding as it was before the change.
        kept.undo = holders::TKeptList::TUndo::Removed;
        kept.undoIndex = list.indexOf(holding);
        list.remove(holding);
        return nullptr;
    }

    if (date == 0) {
        if (holding->date.empty())
            holding->date = packedDateToIsoText(todayPacked());
    } else {
        const std::string iso = packedDateToIsoText(date);
        if (holding->date.empty() || iso < holding->date)
            holding->date = iso; // a holding keeps its earliest handover date
    }
    if (deadline < 0)
        holding->deadline.clear();
    else if (deadline > 0)
        holding->deadline = packedDateToIsoText(deadline);
    addRemark(holding->remark, remark);
    if (!documentNumber.empty())
        holding->documentNumber = holders::withoutSeparators(documentNumber);
    if (!protocolId.empty())
        holding->protocolId = holders::withoutSeparators(protocolId);
    if (!copyId.empty()) {
        holding->copyId = copyId.substr(0, holders::kReplaceMark.size()) == holders::kReplaceMark
                              ? std::string()
                              : holders::withoutSeparators(copyId);
    }
    if (cabinetId != 0)
        holding->cabinetId = cabinetId;
    if (made)
        list.add(std::move(made));
    return holding;
}

} // namespace

bool ChangeHolding(std::string& guid, std::int64_t item, bool matchExisting, THolderRef holderRef,
                   std::int64_t quantityChange, TPackedDate date, TPackedDate deadline, std::string_view remark,
                   std::string_view documentNumber, std::string_view copyId, std::string_view protocolId,
                   std::string_view time, std::int64_t cabinetId, std::string_view matchGuid)
{
    guid.clear();
    TMiniDB* db = holders::openDatabase();
    if (!db || item <= 0)
        return false;
    // The list is read only after the reload under the write access: a list read earlier could lack holdings
    // another workstation added, and saving it would drop them.
    TWriteAccess access(*db);
    if (!beginCurrentWrite(*db, access))
        return false;
    // The list is kept for the save this change belongs to (its own, when it runs alone) and written once with it.
    TUpdateBracket update(*db);
    const auto itemId = static_cast<std::int32_t>(item);
    holders::TKeptList* kept = holders::keptListOf(*db, item);
    if (!kept)
        return false;
    bool held = false;
    {
        // The record lock the save of the list takes: refused while another workstation edits the record.
        TRecordLock lock(*db, itemId, true, access);
        if (!lock.locked())
            return false;
        kept = holders::keptListOf(*db, item);
        if (!kept)
            return false;
        TOwnerInfo* holding = applyChange(*kept, item, matchExisting, holderRef, quantityChange, date, deadline, remark,
                                          documentNumber, copyId, protocolId, time, cabinetId, matchGuid);
        holders::noteKeptChange(*kept);
        held = holding != nullptr;
        if (holding) {
            (void)holding->toText(true, true); // its GUID, which the history lines name
            guid = holding->guid;
        }
        // Sorted in when the list is next read; written where the change left it, as each save wrote it.
        kept->unsettled = holding;
    }
    if (isLinkedHolder(holderRef.holderType) && holderRef.holderId > 0) {
        const auto holderId = static_cast<std::int32_t>(holderRef.holderId);
        const std::uint8_t itemKind = db->kindOfId(itemId);
        const std::uint8_t holderKind = kindOfHolderType(holderRef.holderType);
        if (held)
            db->link(itemId, holderId, itemKind, holderKind);
        else if (holders::TKeptList* now = holders::keptListOf(*db, item);
                 now && !now->list.containsHolder(HolderKeyOf(holderRef.holderType, holderRef.holderId)))
            db->unlink(itemId, holderId, itemKind, holderKind);
    }
    return true;
}

bool UndoLastHoldingChange(std::int64_t item)
{
    TMiniDB* db = holders::openDatabase();
    holders::TKeptList* kept =
        db && db->fieldKept(static_cast<std::int32_t>(item)) ? holders::keptListOf(*db, item) : nullptr;
    if (!kept || kept->undo == holders::TKeptList::TUndo::None)
        return false;
    TOwnersInfoList& list = kept->list;
    switch (kept->undo) {
    case holders::TKeptList::TUndo::Added:
        list.remove(kept->undoHolding);
        break;
    case holders::TKeptList::TUndo::Removed:
        (void)list.insert(kept->undoIndex, std::move(kept->undoBefore));
        break;
    case holders::TKeptList::TUndo::Changed: {
        TOwnerInfo& holding = *kept->undoHolding;
        TOwnersInfoList* owner = holding.owner;
        holding = *kept->undoBefore;
        holding.owner = owner;
        kept->unsettled = &holding;
        break;
    }
    case holders::TKeptList::TUndo::None:
        break;
    }
    kept->undo = holders::TKeptList::TUndo::None;
    kept->undoBefore.reset();
    ++kept->version;
    return true;
}

bool AssignHoldingGuid(std::int64_t item, std::string_view holdingText, std::string& guid)
{
    guid.clear();
    TMiniDB* db = holders::openDatabase();
    if (!db || item <= 0)
        return false;
    const auto id = static_cast<std::int32_t>(item);
    TWriteAccess access(*db);
    if (!access.held()) {
        ShowWriteAccessRefused();
        return false;
    }
    TRecordLock lock(*db, id, false, access);
    if (!lock.locked())
        return false;
    (void)db->reloadDB();
    TUpdateBracket update(*db);
    holders::TKeptList* kept = holders::keptListOf(*db, item);
    if (!kept)
        return false;
    const TOwnerInfo* found = kept->list.findByText(holdingText);
    if (kept->list.hasHoldingWithoutGuid())
        holders::noteKeptChange(*kept); // gives every holding its GUID
    if (found)
        guid = found->guid;
    return true;
}

int RepairHolderLinks(std::int64_t item)
{
    TMiniDB* db = holders::openDatabase();
    if (!db || item <= 0)
        return 0;
    TWriteAccess access(*db);
    if (!beginCurrentWrite(*db, access))
        return 0;
    TUpdateBracket update(*db);
    const auto itemId = static_cast<std::int32_t>(item);
    const std::uint8_t itemKind = db->kindOfId(itemId);
    TOwnersInfoList list;
    (void)list.loadOf(item);
    std::set<std::pair<std::int32_t, std::uint8_t>> holderIds;
    for (const auto& holding : list)
        if (isLinkedHolder(holding->holderType) && holding->holderId > 0)
            holderIds.emplace(static_cast<std::int32_t>(holding->holderId), kindOfHolderType(holding->holderType));

    int repairs = 0;
    for (const auto& [holderId, holderKind] : holderIds) {
        if (db->isLinked(itemId, holderKind, holderId) && db->isLinked(holderId, itemKind, itemId))
            continue;
        db->link(itemId, holderId, itemKind, holderKind);
        ++repairs;
    }
    TItemList persons;
    db->getLinks(itemId, 5, persons);
    for (TItemValue value : persons) {
        const auto person = static_cast<std::int32_t>(value);
        if (holderIds.count({person, 5}) == 0) {
            db->unlink(itemId, person, itemKind, 5);
            ++repairs;
        }
    }
    return repairs;
}

int RepairHolderLinksOfClass(std::uint8_t kind)
{
    TMiniDB* db = holders::openDatabase();
    if (!db)
        return 0;
    TItemList ids;
    (void)db->listActiveIdsOfClass(kind, ids);
    int repairs = 0;
    int index = 0;
    for (TItemValue id : ids) {
        if (++index % 8 == 0)
            ProcessMessagesCounted();
        repairs += RepairHolderLinks(id);
    }
    return repairs;
}

int RepairAllHolderLinks()
{
    return RepairHolderLinksOfClass(4) + RepairHolderLinksOfClass(14);
}
