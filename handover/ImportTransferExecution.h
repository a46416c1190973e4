#pragma once
// The handover engine's side of the table import: the handovers of imported rows become transfer orders.
#include "shell/ImportTransfers.h"

#include <memory>

class TTransferOrder;

// The transfer order of an imported handover. A return or loss without an issue date ends the source's oldest
// holding of the key that covers the quantity (the table names no document of it).
[[nodiscard]] std::unique_ptr<TTransferOrder> TransferOrderOfImport(const TImportTransfer& transfer);

// The implementation app/ installs as IImportTransfers.
IImportTransfers& importTransfersService();
