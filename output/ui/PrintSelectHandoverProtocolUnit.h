#pragma once
// The protocol dialog: the holder's handover protocol, or (from the issue overview) the protocols of every holder
// the key-holders page lists, printed into a folder. The protocols themselves are output/HandoverProtocols.
#include <cstdint>
#include <memory>

class TDoneTransfersList;
class TPrintOrder;

// The one protocol receiver of the run: the holder and the current order, kept until the next protocol so that the
// template chosen last is offered again.
class TSelWin_HandoverProtocol
{
public:
    TSelWin_HandoverProtocol() = default;
    ~TSelWin_HandoverProtocol();
    TSelWin_HandoverProtocol(const TSelWin_HandoverProtocol&) = delete;
    TSelWin_HandoverProtocol& operator=(const TSelWin_HandoverProtocol&) = delete;

    static TSelWin_HandoverProtocol& Instance();
    void Run(std::int64_t holder, std::unique_ptr<TDoneTransfersList> done, bool allHeldItems);

    std::int64_t Holder = 0;
    TPrintOrder* Order = nullptr; // owned
};

// Nothing for no holder or a record that is no key holder; a refused print right opens no dialog. A return
// done-transfers list gives the return overview, anything else the issue overview.
void PrintHandoverProtocols(std::int64_t holder, std::unique_ptr<TDoneTransfersList> done, bool allHeldItems);
