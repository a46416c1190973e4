/*
 * Keeps at most one print function per page number and has the PrintPage entry point look it up
 * there; a page without one gets a notice instead.
 */
#include "frames/PagePrints.h"

#include "foundation/MsgDlgUnit.h"
#include "shell/MainCommands.h"

#include <map>

namespace
{

std::map<int, TPagePrint>& prints()
{
    static std::map<int, TPagePrint> registered;
    return registered;
}

} // namespace

void registerPagePrint(int page, TPagePrint print)
{
    // An empty function removes the entry, so whatever is stored can be called without a test.
    if (print)
        prints()[page] = std::move(print);
    else
        prints().erase(page);
}

bool hasPagePrint(int page)
{
    return prints().count(page) != 0;
}

bool RunPagePrint(int page, bool exportList)
{
    const auto found = prints().find(page);
    if (found == prints().end()) {
        (void)showInfo(notAvailableText());
        return false;
    }
    // A copy: the print may run a modal loop during which a page registers again.
    const TPagePrint print = found->second;
    return print(exportList);
}

void InstallPagePrintEntry()
{
    registerEntryPoint(entry::PrintPage,
                       [](const TEntryArgs& args) { return TEntryResult{RunPagePrint(args.page, args.flag)}; });
}
