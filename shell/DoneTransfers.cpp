// The done-transfer lists: what a run of orders carried out, and the filing of receipts in the holdings.
#include "shell/DoneTransfers.h"

#include "foundation/ItemListUnit.h"
#include "foundation/TextChars.h"
#include "foundation/LogFilesUnit.h"
#include "shell/ShellPages.h"
#include "shell/UnitCV100Win.h"
#include "store/CoreGlobals.h"
#include "store/DoubleLocks.h"
#include "store/HistoryBracket.h"
#include "store/HistoryUnit.h"
#include "store/HolderLists.h"
#include "store/ItemLockUnit.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"
#include "store/RecordLockSet.h"
#include "store/ReceiptIndex.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

namespace
{

TMiniDB* openDatabase()
{
    return MainDB && MainDB->isOpen() ? MainDB : nullptr;
}

} // namespace

// The unique_ptr gives up the entry only after add() has accepted it, so a refused entry is
// deleted here. The pointer returned is borrowed and valid only while the list keeps the entry.
TDoneTransfer* TDoneTransfersList::addEntry(std::unique_ptr<TDoneTransfer> entry)
{
    TDoneTransfer* raw = entry.get();
    if (!raw || add(raw) < 0)
        return nullptr;
    (void)entry.release(); // the list owns it now
    return raw;
}

// The extra text lands in PrevHoldingGuid whatever it contains. The remaining fields keep their
// defaults, so Quantity is 0 here, unlike in AddHolding.
TDoneTransfer* TDoneTransfersList::AddTransfer(std::int64_t key, const TGUID& holdingGuid, const std::string& extraText)
{
    if (key == 0 || (holdingGuid.isNull() && extraText.empty()))
        return nullptr;
    auto entry = std::make_unique<TDoneTransfer>();
    entry->Key = key;
    entry->HoldingGuid = holdingGuid;
    entry->PrevHoldingGuid = extraText;
    return addEntry(std::move(entry));
}

TDoneTransfer* TDoneTransfersList::AddHolding(const TOwnerInfo& holding)
{
    const TGUID guid = strToGuid(holding.guid);
    if (holding.item == 0 || guid.isNull())
        return nullptr;
    auto entry = std::make_unique<TDoneTransfer>();
    entry->Key = holding.item;
    entry->HoldingGuid = guid;
    entry->Marking = holding.copyId;
    entry->Cabinet = holding.cabinetId;
    // A holding written without a quantity holds one piece, as its receipt says.
    const std::string_view pieces = trimBlanks(holding.quantity);
    // The preset 1 stands only for blank text. Leading digits are enough: "12 x" gives 12, while
    // "abc" or a number too large for the field gives 0.
    entry->Quantity = 1;
    if (!pieces.empty() &&
        std::from_chars(pieces.data(), pieces.data() + pieces.size(), entry->Quantity).ec != std::errc())
        entry->Quantity = 0;
    entry->Date = textToPackedDate(holding.date, true);
    entry->Deadline = holding.deadline.empty() ? 0 : textToPackedDate(holding.deadline, true);
    entry->DocNo = holding.documentNumber;
    entry->Remark = holding.remark;
    return addEntry(std::move(entry));
}

bool TDoneTransfersList::doAction(std::uint8_t code, TObject* subject)
{
    // A cross-cast: the subject's class must derive from both TObject and IFiledReceipt. A null
    // subject casts to null and is turned down with the unsuitable ones.
    const auto* receipt = dynamic_cast<const IFiledReceipt*>(subject);
    if (code == 0 || !receipt)
        return false;
    RecordReceipt(receipt->receiptDocumentNumber(), receipt->receiptDate(), receipt->receiptPdfGuid(),
                  receipt->receiptTransferKind());
    // True means the subject was a receipt and was passed on; RecordReceipt reports no result, so
    // it may have stored nothing.
    return true;
}

void TDoneTransfersList::RecordReceipt(const std::string& documentNumber, TPackedDate date, const TGUID& pdfGuid,
                                       std::int32_t transferKind)
{
    if (documentNumber.empty() && pdfGuid.isNull())
        return;
    TMiniDB* db = openDatabase();
    if (!db)
        return;
    TWriteAccess access(*db);
    if (!access.held()) {
        ShowFileAccessBlockedMsg();
        return;
    }
    // Under the whole-database lock nobody else can have changed the file.
    if (!db->itemsLock() || db->itemsLock()->allNesting() == 0)
        (void)db->reloadDB();
    // Opened after the reload and closed before the write access ends, so that every change of the
    // loop lies within both.
    TUpdateBracket update(*db);
    THistoryBracket history;
    const std::string pdfGuidText = guidToStr(pdfGuid);
    const std::string dateText = packedDateToIsoText(date);
    for (int i = 0; i < count(); ++i) {
        const TDoneTransfer* done = entry(i);
        if (!done)
            continue;
        // Loaded afresh for each entry, because the list may be older than the database; the GUID,
        // not the position, identifies the holding.
        auto holdings = LoadHoldersOf(done->Key, 0, true);
        const std::string holdingGuid = guidToStr(done->HoldingGuid);
        TOwnerInfo* holding = holdingGuid.empty() ? nullptr : holdings->findByGuid(holdingGuid);
        if (!holding) {
            // Ended meanwhile (a return): the line still ties the receipt to the ended holding.
            (void)HistoryLogPdf(update, done->PrevHoldingGuid, pdfGuidText, dateText, documentNumber, transferKind);
            continue;
        }
        const auto key = static_cast<std::int32_t>(done->Key);
        // Scoped to one pass of the loop, so each entry asks for the lock of its own key only, and
        // a refusal costs that entry alone.
        TRecordLockSet lock(*db);
        if (!lock.lockRecords({key}).empty())
            continue; // edited at another workstation: that holding goes without the receipt, and without its line
        // Number and PDF are stored independently: an empty number leaves the holding's earlier
        // number standing, and a null GUID leaves its earlier receipt GUID and date.
        if (!documentNumber.empty())
            holding->documentNumber = documentNumber;
        if (!pdfGuid.isNull()) {
            holding->receiptGuid = pdfGuidText;
            holding->receiptDate = dateText;
        }
        (void)holdings->save();
        // Written by the save that stores the receipt in the holding.
        (void)HistoryLogPdf(update, holding->guid, pdfGuidText, dateText, documentNumber, transferKind);
    }
    // Update bracket first, then the write access, and only then the display, so the pages are
    // redrawn after the access has been given up.
    update.end();
    access.end();
    RedisplayCurrentItems();
}

// Null comes back only for holder 0. With no open database the result is an empty list that
// already has Holder and HeldNow set, so callers must tell the two apart.
std::unique_ptr<TDoneTransfersList> CollectTransfersOfHolder(std::int64_t holder, bool openOnly)
{
    if (holder == 0)
        return nullptr;
    auto list = std::make_unique<TDoneTransfersList>();
    list->Holder = holder;
    list->HeldNow = true;
    TMiniDB* db = openDatabase();
    if (!db)
        return list;
    // Both live outside the loop, so write access is requested at most once per call, and not at
    // all when every holding has a GUID. If the second of three keys is the first to lack one, it
    // is requested there and the third key reuses it.
    std::optional<TWriteAccess> access;
    std::optional<TUpdateBracket> update;
    const auto keys = KeysAndKeyRings(static_cast<std::int32_t>(holder));
    for (TItemValue key : *keys) {
        auto holdings = LoadHoldersOf(key, holder, true);
        if (holdings->hasHoldingWithoutGuid()) {
            // Tests whether access was requested, not whether it was granted. After a refusal the
            // optional stays filled, so the message appears once and later keys skip the repair;
            // their holdings without GUID are then left out by AddHolding.
            if (!access) {
                access.emplace(*db);
                if (access->held()) {
                    (void)db->reloadDB();
                    update.emplace(*db);
                } else {
                    ShowFileAccessBlockedMsg();
                }
            }
            if (access->held()) {
                std::string guid;
                for (const auto& holding : *holdings)
                    if (holding->guid.empty()) {
                        (void)AssignHoldingGuid(key, holding->text, guid);
                        break; // one call gives every holding of the key its GUID
                    }
                // The objects loaded before still carry empty GUIDs, so the key is read again
                // before its holdings are listed.
                holdings = LoadHoldersOf(key, holder, true);
            }
        }
        for (const auto& holding : *holdings) {
            if (openOnly && !holding->receiptGuid.empty())
                continue;
            (void)list->AddHolding(*holding);
        }
    }
    // The bracket is closed before the access it works under; an early exit would keep this order
    // too, since locals are destroyed in reverse.
    update.reset();
    access.reset();
    return list;
}

// When no GUID can be assigned, because the database is closed or access is refused, AddHolding
// turns the holding away and the caller gets an empty list, not null. HeldNow stays false, unlike
// in CollectTransfersOfHolder.
std::unique_ptr<TDoneTransfersList> DoneTransferOfHolding(TOwnerInfo& holding)
{
    if (holding.item == 0)
        return nullptr;
    auto list = std::make_unique<TDoneTransfersList>();
    list->Holder = holding.holderId;
    if (holding.guid.empty())
        if (TMiniDB* db = openDatabase()) {
            TWriteAccess access(*db);
            if (access.held()) {
                (void)db->reloadDB();
                TUpdateBracket update(*db);
                std::string guid;
                // The new GUID goes straight into the caller's object, so no second load is needed
                // before AddHolding reads it.
                if (AssignHoldingGuid(holding.item, holding.text, guid))
                    holding.guid = guid;
            } else {
                ShowFileAccessBlockedMsg();
            }
        }
    (void)list->AddHolding(holding);
    return list;
}

std::unique_ptr<TOwnerInfo> HoldingOfDoneTransfer(const TDoneTransfer& entry, std::int64_t holderFilter)
{
    const std::string guid = guidToStr(entry.HoldingGuid);
    if (guid.empty())
        return nullptr;
    auto holdings = LoadHoldersOf(entry.Key, holderFilter, true);
    const TOwnerInfo* found = holdings->findByGuid(guid);
    // The pointer found belongs to the local list, which is destroyed on return; extract hands the
    // holding over so that it outlives the list.
    return found ? holdings->extract(found) : nullptr;
}

// Source and target must be different lists: copying a list onto itself would raise count() with
// each entry added and the loop would not end. GUIDs, dates, document number and remark are not
// carried over.
void CopyDoneTransfers(TDoneTransfersList& target, const TDoneTransfersList& source)
{
    for (int i = 0; i < source.count(); ++i) {
        const TDoneTransfer* from = source.entry(i);
        if (!from || from->Key == 0)
            continue;
        auto copy = std::make_unique<TDoneTransfer>();
        copy->Key = from->Key;
        copy->Marking = from->Marking;
        copy->Cabinet = from->Cabinet;
        copy->Quantity = from->Quantity;
        (void)target.addEntry(std::move(copy));
    }
}

// Gives one index per entry in list order, including the default 0 of entries whose row was never
// set.
void DoneTransferRowIndexes(const TDoneTransfersList& list, TItemList& rows)
{
    for (int i = 0; i < list.count(); ++i)
        if (const TDoneTransfer* done = list.entry(i))
            (void)rows.add(done->RowIndex);
}

void DoneTransferKeys(const TDoneTransfersList& list, TItemList& keys)
{
    for (int i = 0; i < list.count(); ++i) {
        const TDoneTransfer* done = list.entry(i);
        // The search also covers what the caller's list held before: entries with keys 5, 0, 5 and
        // 9 added to a list holding 9 give 9, 5.
        if (done && done->Key != 0 && keys.indexOf(static_cast<TItemValue>(done->Key)) < 0)
            (void)keys.add(static_cast<TItemValue>(done->Key));
    }
}
