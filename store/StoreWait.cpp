/*
 * Holds two replaceable hooks, for pausing and for opening the wait panel; each call tests its
 * hook, and an empty one selects the default.
 */
#include "store/StoreWait.h"

#include "foundation/WaitPanelUnit.h"
#include "store/CoreTexts.h"

#include <chrono>
#include <thread>

namespace
{

// Built on first call, so setting a hook during another unit's static initialisation works.
std::function<void(int)>& waitFn()
{
    static std::function<void(int)> fn;
    return fn;
}

TStoreWaitPanel& panelFn()
{
    static TStoreWaitPanel fn;
    return fn;
}

} // namespace

void storeWait(int milliseconds)
{
    if (waitFn())
        waitFn()(milliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void setStoreWait(std::function<void(int)> wait)
{
    waitFn() = std::move(wait);
}

void setStoreWaitPanel(TStoreWaitPanel open)
{
    panelFn() = std::move(open);
}

std::unique_ptr<IWaitPanel> openStoreWaitPanel(QWidget* control)
{
    if (panelFn())
        return panelFn()(control);
    return openWaitPanel(CoreText(45));
}
