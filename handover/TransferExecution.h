#pragma once
// Carrying out transfer orders on MainDB: the stock count and total of the key, its holder list, the counters of
// its cabinet links, the marking list and the stamped copies, and one history line per order. The one place where
// a handover changes data. It tests no right or text rule: the callers that need those (the handover page, the basket
// with the list checks below) run them first. What another workstation may change meanwhile (a deleted receiver, a
// double lock, the holding to end) it tests again under the write access.
#include "foundation/WaitPanelUnit.h"
#include "handover/TransferOrders.h"
#include "store/SaveOutcome.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TDoneTransfersList;
class TItemList;
class TMiniDB;
class TUpdateBracket;
class TOwnerInfo;

// Carries one order out under the write access and the record locks of key, source and destination (both nest
// inside a caller's). True when the fields were written; sets Executed and NewHoldingGuid. Refuses, with a message
// and nothing written: a refused write access, a record held by another workstation, kind 0 or above 7, a quantity
// below 1, an order, issue or damage of a key that is no longer active, an issue to a person or key ring deleted
// meanwhile or one that would then hold both keys of a double lock, and an order ending a holding that no longer
// exists, belongs to another holder than the source or holds less than the quantity.
bool ExecuteTransferOrder(TTransferOrder* order);
// Carries the orders out in list order under one write access and one lock of all their records; every executed
// order adds its done entry (when a list is given). Stops at the first failure, whose index failedIndex receives
// (-1 when none failed). A lock held elsewhere refuses the whole list before anything runs. Saves once, after
// ordersDone was told the last order carried out (done of all orders, after each).
bool ExecuteTransferOrderList(TTransferOrderList* orders, int& failedIndex, TDoneTransfersList* done,
                              const TWorkProgress& ordersDone = {});
// A key whose stock count, as the file has it, cannot give what the issues and damages of the orders take.
struct TShortStock {
    TTransferOrder* order = nullptr; // the order whose AskShortOfStock asks; null: nothing is short
    std::int64_t key = 0;
    std::int64_t stock = 0; // the count as the file has it
};
// Under the write access: the first key of the orders that asks (AskShortOfStock) whose count cannot give what all
// the orders take from it and whose orders did not accept that very count; none when every count is settled.
[[nodiscard]] TShortStock UnsettledShortStock(TMiniDB& db, const std::vector<TTransferOrder*>& orders);
// Asks the question of a short stock (with no write access or lock held, so that the other workstations can go on
// while it is open); on Yes every one of the orders notes the count as accepted for the key.
[[nodiscard]] bool AskShortStock(const TShortStock& open, const std::vector<TTransferOrder*>& orders);
// The history line of an executed order, to the log of the year of its date: written by the save of the handover,
// whose bracket it takes (see AddHistoryLine).
void WriteTransferHistoryLine(const TUpdateBracket& change, const TTransferOrder& order);

// Encloses executions whose outcome waits for the save of the file that holds their changes. Scopes nest; the
// outermost one settles, once the caller's update bracket has ended: it tells whether the file was saved (or another
// caller's bracket still encloses it, or the file's state never saves), and a failed save leaves nothing of the
// handover in memory.
class TTransferCommit
{
public:
    explicit TTransferCommit(TMiniDB& db);
    ~TTransferCommit();
    TTransferCommit(const TTransferCommit&) = delete;
    TTransferCommit& operator=(const TTransferCommit&) = delete;
    // False when the save failed (only the outermost scope can tell); settles once.
    [[nodiscard]] bool settle();

private:
    TMiniDB& m_db;
    TActionSaves m_saves;
    bool m_settled = false;
    bool m_saved = true;
};

// ---- holding shortcuts ----
// A return of the whole holding to its cabinet (or stock); date 0 means now. False without holding or item, or
// when its quantity is not a positive whole number.
bool ExecuteReturnOfHolding(const TOwnerInfo* holding, std::string_view remark, TPackedDate date);
// Revokes a damage: the holding goes back to its cabinet, dated now.
bool ExecuteNotDamaged(const TOwnerInfo* holding, std::string_view remark);
// Returns every holding of the item (only the holder's when holderFilter is given) under one write access and
// one update bracket; true when all succeeded or the item is 0.
bool ReturnAllHoldingsOfItem(std::int64_t item, std::int64_t holderFilter, std::string_view remark, TPackedDate date,
                             const TWorkProgress& progress = {});
// ReturnAllHoldingsOfItem for every key and key ring linked to the holder, under one bracket.
bool ReturnAllHoldingsOfHolder(std::int64_t holder, std::string_view remark, TPackedDate date);

// ---- dates typed by the user ----
// "date [time]": the date with a day (years 1000..2100); a time part after the first blank must read as hour and
// minute and gives dateTimeText "yyyy-mm-dd" + U+00A0 + "hh:nn"; without one dateTimeText is empty.
[[nodiscard]] bool ParseDateTimeText(std::string_view text, TPackedDate& date, std::string& dateTimeText);
// The date before the first blank (when the blank is not the first character), with a day; 0 when invalid.
TPackedDate DateOfDateText(std::string_view text);

// ---- checks over a list of orders (read only) ----
// Kind, destination and date for every order; a return to stock or cabinet sends each piece back to its own
// cabinet.
void SetKindForOrders(TTransferOrderList& orders, std::int32_t kind, TTransferEndpoint dest, TPackedDate date);
// Every marking and remark passes the holder-text rule (CheckNameChars shows its message); false at the first
// failure.
bool CheckOrderTexts(const TTransferOrderList& orders);
// The keys (first appearance) that are not active, or whose "cnt" is below the sum of their orders' quantities
// when they carry a "cnt" or "total"; null when none.
[[nodiscard]] std::unique_ptr<TItemList> ListKeysShortOfStock(const TTransferOrderList& orders);
// The keys of orders without cabinet although the key lies in key cabinets; null when none.
[[nodiscard]] std::unique_ptr<TItemList> ListKeysNeedingCabinet(const TTransferOrderList& orders);
// The orders' cabinets the logged-in user has no right for in the kind's rights area; null when none.
[[nodiscard]] std::unique_ptr<TItemList> ListCabinetsWithoutRight(const TTransferOrderList& orders, std::int32_t kind);
// CR, key name, three blanks and marking per order whose marking is already out; "..." after six such lines.
std::string ListMarkingsAlreadyOut(const TTransferOrderList& orders);
// The double lock the receiver would break by taking the orders' keys; 0 when none.
std::int32_t FindDoubleLockConflict(const TTransferOrderList& orders, std::int64_t receiver);
// The source id shared by all orders; 0 when they differ or there are none.
std::int64_t CommonSourceOfOrders(const TTransferOrderList& orders);
