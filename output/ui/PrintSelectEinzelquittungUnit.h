#pragma once
// The receipt of one holding: the print dialog with the one receipt option, then the document and the window that
// offers to keep it. Called by the handover page, the basket and the key and key-holder pages.
#include <cstdint>
#include <memory>

class TDoneTransfersList;
class TOwnerInfo;
class TPrintOrder;

// One receipt run: the holder and the receipt's order, freed at the end of the call.
class TSelWin_Einzelquittung
{
public:
    TSelWin_Einzelquittung() = default;
    ~TSelWin_Einzelquittung();
    TSelWin_Einzelquittung(const TSelWin_Einzelquittung&) = delete;
    TSelWin_Einzelquittung& operator=(const TSelWin_Einzelquittung&) = delete;

    // The dialog and the output; true when the document was made.
    bool Run(std::unique_ptr<TOwnerInfo> holding, std::unique_ptr<TDoneTransfersList> done);

    std::int64_t Holder = 0;
    TPrintOrder* Order = nullptr; // owned
    std::unique_ptr<TOwnerInfo> Holding;
};

// Nothing for a nil holding; a refused print right opens no dialog. The order owns the done-transfers list, so the
// after-PDF window can still record the filed document with the handovers. True when the document was made.
bool PrintSingleReceipt(std::unique_ptr<TOwnerInfo> holding, std::unique_ptr<TDoneTransfersList> done);
