/*
 * Keeps one maker per page and a single help file opener in function-local statics, which exist
 * from their first use, so registering works even during static initialisation.
 */
#include "shell/ui/PageFrames.h"

#include "shell/ShellPages.h"

#include <array>

namespace
{

std::array<TPageFrameMaker, kPageCount>& makers()
{
    static std::array<TPageFrameMaker, kPageCount> table;
    return table;
}

} // namespace

void registerPageFrameMaker(int page, TPageFrameMaker maker)
{
    if (page >= 0 && page < kPageCount)
        makers()[static_cast<std::size_t>(page)] = std::move(maker);
}

const TPageFrameMaker& pageFrameMaker(int page)
{
    // The returned reference needs an object that outlives the call; this maker is empty, so test
    // it before calling.
    static const TPageFrameMaker none;
    return page >= 0 && page < kPageCount ? makers()[static_cast<std::size_t>(page)] : none;
}

namespace
{

THelpFileOpener& openerSlot()
{
    static THelpFileOpener opener;
    return opener;
}

} // namespace

void registerHelpFileOpener(THelpFileOpener opener)
{
    openerSlot() = std::move(opener);
}

const THelpFileOpener& helpFileOpener()
{
    return openerSlot();
}
