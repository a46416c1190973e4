/*
 * Carries the plain data side of a transfer order: deep copying, list ownership, the test for a
 * valid day and the direction of the stock change. An endpoint counts as a record only with a
 * non-zero id and a stock, cabinet, person or key ring status, so supplier, lost and retired ends
 * never do.
 */
#include "handover/TransferOrders.h"

#include "handover/TransferTexts.h"

#include <utility>

bool TTransferEndpoint::namesRecord() const
{
    return Id != 0 && (Status == kEndpointStock || Status == kEndpointCabinet || Status == kEndpointPerson ||
                       Status == kEndpointKeyRing);
}

// Copied field by field, so a new field of the order must be added here too or the copy keeps its
// default.
std::unique_ptr<TTransferOrder> TTransferOrder::clone() const
{
    auto copy = std::make_unique<TTransferOrder>();
    copy->Kind = Kind;
    copy->Key = Key;
    copy->Marking = Marking;
    copy->Cabinet = Cabinet;
    copy->Remark = Remark;
    copy->PrevDateText = PrevDateText;
    copy->PrevDocNo = PrevDocNo;
    copy->PrevHoldingGuid = PrevHoldingGuid;
    copy->Clerk = Clerk;
    copy->Source = Source;
    copy->Dest = Dest;
    copy->Date = Date;
    copy->DateTimeText = DateTimeText;
    copy->Deadline = Deadline;
    copy->Quantity = Quantity;
    copy->MaxQuantity = MaxQuantity;
    copy->Sign = Sign;
    copy->DocNo = DocNo;
    copy->ProtocolId = ProtocolId;
    copy->RowIndex = RowIndex;
    copy->Executed = Executed;
    copy->NewHoldingGuid = NewHoldingGuid;
    copy->AskShortOfStock = AskShortOfStock;
    copy->AcceptedShortStock = AcceptedShortStock;
    return copy;
}

TTransferOrder* TTransferOrderList::addOrder(std::unique_ptr<TTransferOrder> order)
{
    return transfer::addOwned(*this, std::move(order));
}

TPackedDate ExistingDateOfText(std::string_view text)
{
    // The parser can pass day 31 in a month of 30 days; comparing with the month's length turns
    // that into 0.
    const TPackedDate date = textToPackedDate(text, true);
    return date != 0 && packedDay(date) <= daysInMonthOfPacked(date) ? date : 0;
}

std::int32_t SignOfTransferKind(std::int32_t kind)
{
    switch (kind) {
    case tmOrder:
    case tmReturn:
    case tmFound:
    case tmNotDamaged:
        return 1;
    case tmIssue:
    case tmDamaged:
    case tmLost:
        return -1;
    default:
        return 0;
    }
}
