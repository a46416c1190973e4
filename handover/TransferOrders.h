#pragma once
// A transfer order: one key or key ring moving a quantity from a source endpoint to a destination endpoint on a
// date. Every handover of the program (the handover page, the basket, the holding shortcuts, the import, the
// maintenance tools, the demo data) is expressed as one and carried out by ExecuteTransferOrder.
#include "foundation/DateUnit.h"
#include "foundation/ListUnit.h"
#include "store/TypesUnit.h"
#include "store/HolderLists.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

// Endpoint statuses; they equal the holder types of holdings (store/HolderLists.h). 2 and 3 both mean stock or the
// key cabinet given by the id; 2, 3, 4 and 7 name a real record that is locked while the order runs.
constexpr std::int32_t kEndpointUnknown = kHolderNotSet;
constexpr std::int32_t kEndpointSupplier = kHolderSupplier;
constexpr std::int32_t kEndpointStock = kHolderStock;
constexpr std::int32_t kEndpointCabinet = kHolderCabinet;
constexpr std::int32_t kEndpointPerson = kHolderPerson;
constexpr std::int32_t kEndpointLost = kHolderLost;
constexpr std::int32_t kEndpointRetired = kHolderRetired;
constexpr std::int32_t kEndpointKeyRing = kHolderKeyRing;

struct TTransferEndpoint {
    std::int32_t Status = kEndpointUnknown;
    std::int64_t Id = 0;

    // A real record that execution locks: stock or cabinet, person or key ring, with an id.
    bool namesRecord() const;
    bool isStockOrCabinet() const { return Status == kEndpointStock || Status == kEndpointCabinet; }
    bool operator==(const TTransferEndpoint&) const = default;
};

// Upper limit the quantity input offers when the caller gives none.
constexpr std::int32_t kDefaultMaxQuantity = 999;

class TTransferOrder : public TObject
{
public:
    std::int32_t Kind = tmNone; // 1..7, 0 = nothing pending
    std::int64_t Key = 0;       // key or key ring
    std::string Marking;        // "Kennung" of the piece
    std::int64_t Cabinet = 0;   // the cabinet the piece leaves from or returns to; stored in the new holding
    std::string Remark;
    // Of the holding an order of kind 3, 5, 6 or 7 ends: its date ("yyyy-mm-dd"), document number and GUID.
    std::string PrevDateText;
    std::string PrevDocNo;
    std::string PrevHoldingGuid;
    std::int64_t Clerk = 0; // user record of the clerk
    TTransferEndpoint Source;
    TTransferEndpoint Dest;
    TPackedDate Date = 0;
    // "yyyy-mm-dd" + U+00A0 + "hh:nn" (or ":ss"); empty when only the date is known.
    std::string DateTimeText;
    TPackedDate Deadline = 0; // 0 none; negative clears the holding's deadline
    std::int32_t Quantity = 0;
    std::int32_t MaxQuantity = kDefaultMaxQuantity;
    std::int32_t Sign = 0; // +1 stock rises, -1 falls
    std::string DocNo;
    std::string ProtocolId;
    std::int32_t RowIndex = 0; // basket row the order was made from
    bool Executed = false;
    std::string NewHoldingGuid; // output: the holding created or changed
    // Asked by the execution when the key's stock count as the file has it under the locks (stock) is below what
    // the issues and damages take (and the key keeps a count); true goes on. Asked only after the locks were let go,
    // so that the other workstations can write while the question is open; the execution then takes them again and
    // goes on only while the count is still the accepted one. Empty: no question, as when the caller's user already
    // accepted a stock below zero.
    std::function<bool(std::int64_t key, std::int64_t stock)> AskShortOfStock;
    // The stock counts, by key, from which the user accepted a stock below zero.
    std::map<std::int64_t, std::int64_t> AcceptedShortStock;

    // Every field copied; Executed and NewHoldingGuid too.
    [[nodiscard]] std::unique_ptr<TTransferOrder> clone() const;
};

// Owns its orders.
class TTransferOrderList : public TObjectOwnerList
{
public:
    TTransferOrder* order(int index) const { return itemAs<TTransferOrder>(index); }
    TTransferOrder* addOrder(std::unique_ptr<TTransferOrder> order);
};

// The sign of a kind's stock change: +1 for order, return, found and damage revoked, -1 for issue, damaged and
// lost; 0 for no handover.
std::int32_t SignOfTransferKind(std::int32_t kind);

// A typed day of a handover date or deadline: the text read with a required day (years 1000..2100); 0 when it reads
// as none or names a day its month does not have (30.02.2025), which the tolerant date parser would keep.
[[nodiscard]] TPackedDate ExistingDateOfText(std::string_view text);
