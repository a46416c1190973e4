#include "foundation/MessagePump.h"

namespace
{

TMessagePumpFn gPump = nullptr;
int gPumpDepth = 0;
int gInputHolds = 0;
int gPanelInputOnly = 0;

struct DepthGuard {
    DepthGuard() { ++gPumpDepth; }
    ~DepthGuard() { --gPumpDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

} // namespace

void setMessagePump(TMessagePumpFn pump)
{
    gPump = pump;
}

TMessagePumpFn messagePump()
{
    return gPump;
}

void ProcessMessagesCounted()
{
    DepthGuard guard;
    if (gPump)
        gPump();
}

int messagePumpDepth()
{
    return gPumpDepth;
}

void ProcessMessagesWithoutInputCounted()
{
    struct InputHold {
        InputHold() { ++gInputHolds; }
        ~InputHold() { --gInputHolds; }
        InputHold(const InputHold&) = delete;
        InputHold& operator=(const InputHold&) = delete;
    } hold;
    ProcessMessagesCounted();
}

bool messagePumpHoldsInput()
{
    return gInputHolds > 0;
}

void ProcessMessagesForWaitPanelCounted()
{
    struct PanelOnly {
        PanelOnly() { ++gPanelInputOnly; }
        ~PanelOnly() { --gPanelInputOnly; }
        PanelOnly(const PanelOnly&) = delete;
        PanelOnly& operator=(const PanelOnly&) = delete;
    } only;
    ProcessMessagesCounted();
}

bool messagePumpInputForWaitPanelsOnly()
{
    return gPanelInputOnly > 0 && gInputHolds == 0;
}
