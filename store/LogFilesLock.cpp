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

// A process that shows a past state (a time travel, or the database after a rebuild) only reads the shared folder:
// the lock it holds is its own.
bool dataFolderWritable()
{
    return !(MainDB && MainDB->isOpen() && MainDB->loadState() == TMiniDB::kPastState);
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
    setLogFilesAccessLock(&startLogAccess, &finishLogAccess, &dataFolderWritable);
}

void uninstallLogFilesAccessLock()
{
    setLogFilesAccessLock(nullptr, nullptr);
}
