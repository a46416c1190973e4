#include "store/SaveSteps.h"

#include <utility>

namespace
{

std::function<void(TSaveStep)>& hook()
{
    static std::function<void(TSaveStep)> h;
    return h;
}

} // namespace

void setSaveStepHook(std::function<void(TSaveStep)> h)
{
    hook() = std::move(h);
}

void reachSaveStep(TSaveStep step)
{
    if (hook())
        hook()(step);
}
