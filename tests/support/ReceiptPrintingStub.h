#pragma once
// A receipt-printing service that prints nothing; test fakes derive from it and override the calls they watch.
#include "shell/DoneTransfers.h"
#include "shell/ReceiptPrinting.h"
#include "store/HolderLists.h"

#include <cstdint>
#include <memory>

class TReceiptPrintingStub : public IReceiptPrinting
{
public:
    TPrintResult PrintList(const TPrintJob&) override { return {TPrintOutcome::Cancelled, {}}; }
    bool PrintSingleReceipt(std::unique_ptr<TOwnerInfo>, std::unique_ptr<TDoneTransfersList>) override { return false; }
    void PrintHandoverProtocols(std::int64_t, std::unique_ptr<TDoneTransfersList>, bool) override {}
};
