#include "handover/ImportTransferExecution.h"

#include "foundation/MsgDlgUnit.h"
#include "handover/TransferExecution.h"
#include "handover/TransferOrders.h"
#include "store/HolderLists.h"

#include <string>

namespace
{

// Keeps the boxes the engine would show: an import reports them as its row's failure, also when nobody watches.
class TCollectingDialogHost : public IDialogHost
{
public:
    TDialogAnswer execute(const TDialogRequest& request) override
    {
        if (!text.empty())
            text += "\r";
        text += request.text;
        return {};
    }
    std::string text;
};

bool heldBy(const TOwnerInfo& holding, const TTransferEndpoint& source)
{
    return holding.holderId == source.Id && (holding.holderType == source.Status ||
                                             (holding.holderType == kHolderNotSet &&
                                              (source.Status == kEndpointPerson || source.Status == kEndpointKeyRing)));
}

std::int64_t quantityOf(const TOwnerInfo& holding)
{
    try {
        return holding.quantity.empty() ? 1 : std::stoll(holding.quantity);
    } catch (...) {
        return 0;
    }
}

// Names the oldest holding of the source that covers the quantity (the list is sorted by date) in the order.
void nameHoldingToEnd(TTransferOrder& order)
{
    const std::unique_ptr<TOwnersInfoList> holdings = LoadHoldersOf(order.Key, 0, false);
    for (const auto& holding : *holdings)
        if (heldBy(*holding, order.Source) && quantityOf(*holding) >= order.Quantity) {
            order.PrevHoldingGuid = holding->guid;
            order.PrevDateText = holding->date;
            order.PrevDocNo = holding->documentNumber;
            return;
        }
}

class TImportTransfers : public IImportTransfers
{
public:
    bool ExecuteImportTransfer(const TImportTransfer& transfer, std::string& failure) override
    {
        failure.clear();
        const std::unique_ptr<TTransferOrder> order = TransferOrderOfImport(transfer);
        TCollectingDialogHost collected;
        bool done = false;
        {
            const TScopedDialogHost quiet(&collected);
            done = ExecuteTransferOrder(order.get());
        }
        if (!done)
            failure = collected.text;
        return done;
    }
};

} // namespace

std::unique_ptr<TTransferOrder> TransferOrderOfImport(const TImportTransfer& transfer)
{
    auto order = std::make_unique<TTransferOrder>();
    order->Kind = transfer.Kind;
    order->Key = transfer.Key;
    order->Source = {transfer.SourceStatus, transfer.SourceId};
    order->Dest = {transfer.DestStatus, transfer.DestId};
    order->Cabinet = transfer.Cabinet;
    order->Date = transfer.Date;
    order->DateTimeText = transfer.DateText;
    order->Deadline = transfer.Deadline;
    order->PrevDateText = transfer.PrevDateText;
    order->Quantity = transfer.Quantity;
    order->Sign = transfer.Sign;
    order->Marking = transfer.Marking;
    order->Remark = transfer.Remark;
    const bool endsHolding = transfer.Kind == tmReturn || transfer.Kind == tmLost;
    if (endsHolding && transfer.PrevDateText.empty())
        nameHoldingToEnd(*order);
    return order;
}

IImportTransfers& importTransfersService()
{
    static TImportTransfers service;
    return service;
}
