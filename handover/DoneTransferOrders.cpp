/*
 * Builds a done-list entry from an executed transfer order by copying its fields, and gives the
 * list ownership of it through the moved pointer.
 */
#include "handover/DoneTransferOrders.h"

#include "handover/TransferOrders.h"
#include "shell/DoneTransfers.h"

#include <memory>

TDoneTransfer* AddFromOrder(TDoneTransfersList& list, const TTransferOrder& order)
{
    if (order.NewHoldingGuid.empty() && order.PrevHoldingGuid.empty())
        return nullptr;
    auto entry = std::make_unique<TDoneTransfer>();
    entry->Key = order.Key;
    entry->HoldingGuid = strToGuid(order.NewHoldingGuid);
    entry->PrevHoldingGuid = order.PrevHoldingGuid;
    entry->RowIndex = order.RowIndex;
    entry->Marking = order.Marking;
    entry->Cabinet = order.Cabinet;
    entry->Quantity = order.Quantity;
    entry->Deadline = order.Deadline;
    entry->DocNo = order.DocNo;
    entry->Remark = order.Remark;
    // In a return, order.Date is the day the key came back, so it becomes ReturnDate, and Date
    // comes from PrevDateText; other kinds leave ReturnDate untouched.
    if (order.Kind == tmReturn) {
        entry->Date = textToPackedDate(order.PrevDateText, true);
        entry->ReturnDate = order.Date;
    } else {
        entry->Date = order.Date;
    }
    return list.addEntry(std::move(entry));
}
