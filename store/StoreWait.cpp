#include "store/StoreWait.h"

#include <chrono>
#include <thread>

namespace {

std::function<void(int)>& waitFn()
{
    static std::function<void(int)> fn;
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

void setStoreWait(std::function<void(int)> wait) { waitFn() = std::move(wait); }
