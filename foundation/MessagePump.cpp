/*
 * Runs the installed pump and counts how deeply and in which mode it is running. Each mode raises
 * its own counter around ProcessMessagesCounted, so the pump can ask for the mode while it works.
 * Counters rather than flags let pumps nest: an inner one that ends leaves the outer one's mode
 * standing.
 */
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

namespace
{

// Raises a pump mode's counter for one pump, however it ends.
class TModeHold
{
public:
    explicit TModeHold(int& counter) : m_counter(counter) { ++m_counter; }
    ~TModeHold() { --m_counter; }
    TModeHold(const TModeHold&) = delete;
    TModeHold& operator=(const TModeHold&) = delete;

private:
    int& m_counter;
};

} // namespace

void ProcessMessagesWithoutInputCounted()
{
    const TModeHold hold(gInputHolds);
    ProcessMessagesCounted();
}

bool messagePumpHoldsInput()
{
    return gInputHolds > 0;
}

void ProcessMessagesForWaitPanelCounted()
{
    const TModeHold only(gPanelInputOnly);
    ProcessMessagesCounted();
}

bool messagePumpInputForWaitPanelsOnly()
{
    // A full hold anywhere in the nesting wins, so the two mode queries are never true together.
    return gPanelInputOnly > 0 && gInputHolds == 0;
}
