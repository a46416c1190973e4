#pragma once
// The document output's receipt printing (shell/ReceiptPrinting.h) for the pages, the handover page and the basket;
// app/ installs it. installOutputPrintServices installs the output's own helpers (the protocol folder chooser).
#include "shell/ReceiptPrinting.h"

class TOutputReceiptPrinting : public IReceiptPrinting
{
public:
    // The print dialog with the job's choices, the default columns of its record kind and its templates; then the
    // record list (or the job's table rows) as a document, and the after-output step.
    TPrintResult PrintList(const TPrintJob& job) override;
    bool PrintSingleReceipt(std::unique_ptr<TOwnerInfo> holding, std::unique_ptr<TDoneTransfersList> done) override;
    void PrintHandoverProtocols(std::int64_t holder, std::unique_ptr<TDoneTransfersList> done,
                                bool allHeldItems) override;
};
// The one the program uses (app/ installs it).
TOutputReceiptPrinting& receiptPrintingService();

// The default column set of a record kind (persons, keys, doors, cylinders); nil for other kinds.
class TTableCols;
TTableCols* DefaultColumnsOfKind(std::uint8_t recordKind);

// The folder chooser of the protocols' batch printing.
void installOutputPrintServices();
