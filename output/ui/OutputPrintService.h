#pragma once
// The document output's services for the views below it: the print service of the master-data pages, the
// receipt and protocol printing of the handover page, and the printer of list tables and grids. InstallOutputViews
// installs them.
#include "frames/PrintService.h"
#include "handover/HandoverApply.h"

class TOutputPrintService : public IPrintService
{
public:
    // The print dialog with the job's choices, the default columns of its record kind and its templates; then the
    // record list (or the job's table rows) as a document, and the after-output step.
    TPrintResult PrintList(const TPrintJob& job) override;
    bool PrintSingleReceipt(std::int32_t record, const TOwnerInfo& holding) override;
};

class TOutputHandoverPrinting : public IHandoverPrinting
{
public:
    void PrintSingleReceipt(std::unique_ptr<TOwnerInfo> holding, std::unique_ptr<TDoneTransfersList> done) override;
    // Without the list (a receipt took it) the protocol lists everything the holder holds now.
    void PrintHandoverProtocols(std::int64_t holder, std::unique_ptr<TDoneTransfersList> done) override;
};

// The default column set of a record kind (persons, keys, doors, cylinders); nil for other kinds.
class TTableCols;
TTableCols* DefaultColumnsOfKind(std::uint8_t recordKind);

// Installs both services, the table printer and the grid printer.
void installOutputPrintServices();
