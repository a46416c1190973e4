#include "shell/PagePrints.h"

#include "foundation/MsgDlgUnit.h"
#include "shell/Services.h"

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
        showNotAvailable();
        return false;
    }
    // A copy: the print may run a modal loop during which a page registers again.
    const TPagePrint print = found->second;
    return print(exportList);
}
