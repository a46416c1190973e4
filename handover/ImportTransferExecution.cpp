#include "handover/ImportTransferExecution.h"

#include "foundation/HeldLocks.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "handover/HoldingDates.h"
#include "handover/TransferExecution.h"
#include "handover/TransferOrders.h"
#include "store/CoreTexts.h"
#include "store/HolderLists.h"
#include "store/StockUnit.h"

#include <string>
#include <vector>

namespace
{

// Core text: "Der neue Bestand wird negativ (kleiner Null).#13#Trotzdem fortsetzen? (nicht empfohlen!)".

// Keeps the boxes the engine would show: an import reports them as its row's failure, also when nobody watches.
class TCollectingDialogHost : public IDialogHost
{
public:
    TDialogAnswer execute(const TDialogRequest& request) override
    {
        if (!text.empty())
            text += "\r";
        text += request.text;
        requests.push_back(request);
        return {};
    }
    std::string text;
    std::vector<TDialogRequest> requests;
};

bool heldBy(const TOwnerInfo& holding, const TTransferEndpoint& source)
{
    return holding.holderId == source.Id && (holding.holderType == source.Status ||
                                             (holding.holderType == kHolderNotSet &&
                                              (source.Status == kEndpointPerson || source.Status == kEndpointKeyRing)));
}

std::int64_t holdingQuantity(const TOwnerInfo& holding)
{
    try {
        return holding.quantity.empty() ? 1 : std::stoll(holding.quantity);
    } catch (...) {
        return 0;
    }
}

// The handover page's question before a key's stock goes below zero, asked of the user (host); an unattended import
// has nobody to ask and refuses. A refusal gives the question's statement as the reason. While this workstation holds
// the write access or a lock, the question stays open (open) rather than keep the other workstations waiting.
bool importStockBelowZeroAccepted(std::int64_t key, IDialogHost* host, bool unattended, std::string& reason, bool& open)
{
    if (!WarnNegativeStock(static_cast<std::int32_t>(key)))
        return true;
    const std::string text = StockBelowZeroQuestion();
    if (!unattended && boxesMustWait()) {
        open = true;
        return false;
    }
    bool accepted = false;
    if (!unattended) {
        const TScopedDialogHost asking(host);
        // Asked per row of an import: No refuses this row alone, Cancel ends the import's rows there.
        accepted = msgDlg(text, TMsgDlgType::Error, mbYes | mbNo | mbCancel) == mrYes;
    }
    if (!accepted)
        reason = text.substr(0, text.find('\r'));
    return accepted;
}

// Names the oldest holding of the source that covers the quantity (the list is sorted by date) in the order.
void nameHoldingToEnd(TTransferOrder& order)
{
    const std::unique_ptr<TOwnersInfoList> holdings = LoadHoldersOf(order.Key, order.Source.Id, false);
    for (const auto& holding : *holdings)
        if (heldBy(*holding, order.Source) && holdingQuantity(*holding) >= order.Quantity) {
            order.PrevHoldingGuid = holding->guid;
            order.PrevDateText = holding->date;
            order.PrevDocNo = holding->documentNumber;
            return;
        }
}

// A row dated before the day the holding it ends began fails, where the handover page asks: its date comes from the
// table, and the row error names the key and that day, so that the row can be corrected.
bool datedWithinHolding(const TTransferOrder& order, std::string& reason)
{
    if (!DatedBeforeEndedHolding(order, order.Date))
        return true;
    reason = DatedBeforeHoldingReason(EndedHoldingLine(order));
    return false;
}

class TImportTransfers : public IImportTransfers
{
public:
    TImportTransferResult ExecuteImportTransfer(const TImportTransfer& transfer, std::string& failure) override
    {
        failure.clear();
        const std::unique_ptr<TTransferOrder> order = TransferOrderOfImport(transfer);
        if (!datedWithinHolding(*order, failure))
            return TImportTransferResult::Refused;
        // Asked as the handover page and the basket ask it, on the count the execution changes.
        std::string stockReason;
        bool questionOpen = false;
        order->AskShortOfStock = [user = dialogHost(), &transfer, &stockReason, &questionOpen](std::int64_t key,
                                                                                               std::int64_t) {
            return importStockBelowZeroAccepted(key, user, transfer.Unattended, stockReason, questionOpen);
        };
        TCollectingDialogHost collected;
        bool done = false;
        {
            const TScopedDialogHost quiet(&collected);
            done = ExecuteTransferOrder(order.get());
        }
        if (done) {
            // A saved handover's own boxes (a history line it could not write) came once nothing was held any more,
            // as for a row booked after the stock question: they are the user's, not a failure of the row.
            if (!transfer.Unattended)
                for (const TDialogRequest& request : collected.requests)
                    if (request.kind == TMsgDlgType::Warning)
                        if (IDialogHost* host = dialogHost())
                            (void)host->execute(request);
            return TImportTransferResult::Done;
        }
        if (questionOpen)
            return TImportTransferResult::StockQuestionOpen;
        failure = stockReason.empty() ? collected.text : stockReason;
        return TImportTransferResult::Refused;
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
