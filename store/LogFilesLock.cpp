#include "store/LogFilesLock.h"

#include "foundation/LogFilesUnit.h"
#include "store/AccessProtectUnit.h"
#include "store/CoreGlobals.h"
#include "store/MiniDBUnit.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace
{

// The lock object each ticket came from: the current lock changes when a client is opened, and a ticket must go
// back to the object that issued it.
std::vector<std::pair<std::int32_t, TAccessProtection*>>& issued()
{
    static std::vector<std::pair<std::int32_t, TAccessProtection*>> tickets;
    return tickets;
}

bool startLogAccess(std::int32_t& ticket)
{
    TAccessProtection* lock = CurrentDataAccessLock();
    if (!StartAccess(lock, nullptr, ticket))
        return false;
    issued().emplace_back(ticket, lock);
    return true;
}

void finishLogAccess(std::int32_t ticket)
{
    auto& tickets = issued();
    const auto it = std::find_if(tickets.begin(), tickets.end(), [ticket](const auto& t) { return t.first == ticket; });
    if (it == tickets.end())
        return;
    TAccessProtection* lock = it->second;
    tickets.erase(it);
    lock->Finish(ticket);
}

} // namespace

TAccessProtection* CurrentDataAccessLock()
{
    if (MainDB && MainDB->isOpen() && MainDB->writeAccess())
        return MainDB->writeAccess();
    return GlobalAccessProtection;
}

void installLogFilesAccessLock()
{
    setLogFilesAccessLock(&startLogAccess, &finishLogAccess);
}

void uninstallLogFilesAccessLock()
{
    setLogFilesAccessLock(nullptr, nullptr);
}
