#include "store/LogFilesLock.h"

#include "foundation/LogFilesUnit.h"
#include "store/AccessProtectUnit.h"
#include "store/CoreGlobals.h"
#include "store/HistoryUnit.h"
#include "store/MiniDBUnit.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// A process that shows a past state (a time travel, or the database after a rebuild) only reads the shared folder:
// the lock it holds is its own.
bool dataFolderWritable()
{
    return !(MainDB && MainDB->isOpen() && MainDB->loadState() == TMiniDB::kPastState);
}

// The log lock: the file its holder locks lies beside the client's logs and is named after them, the folder resolved,
// so that every data file that writes these logs - under whatever name or link it was opened - takes the same one.
// Empty while no client's logs are written here (nothing open, a past state).
std::string logLockFilePath()
{
    if (!MainDB || !MainDB->isOpen() || !dataFolderWritable() || HistoryDataFolder().empty())
        return {};
    std::error_code error;
    fs::path folder = fs::weakly_canonical(fs::path(HistoryDataFolder()), error);
    if (error)
        folder = fs::path(HistoryDataFolder());
    std::string name = HistoryLogPrefix();
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return (folder / (name + std::string(kLogLockFileExtension))).string();
}

// The lock objects each ticket came from: the current locks change when a client is opened, and a ticket must go
// back to the objects that issued it.
struct TIssued {
    std::int32_t ticket;
    TAccessProtection* dataLock;
    TAccessProtection* logLock; // nullptr: none taken
    std::int32_t logTicket;
};

std::vector<TIssued>& issued()
{
    static std::vector<TIssued> tickets;
    return tickets;
}

// The data file's write access first, as every version takes it, then the log lock: always in this order, so two
// workstations never wait for each other crosswise.
bool startLogAccess(std::int32_t& ticket)
{
    TAccessProtection* lock = CurrentDataAccessLock();
    if (!StartAccess(lock, nullptr, ticket))
        return false;
    // A reference of its own for each access: the object outlives a client switch until its ticket is back.
    TAccessProtection* place = nullptr;
    std::int32_t placeTicket = 0;
    if (const std::string path = logLockFilePath(); !path.empty()) {
        GetAccessProtection(path, place);
        // Made by whoever writes a line first: as open to the other users as the data file's write lock.
        place->setRightsOf(lock->lockFilePath());
        if (!place->Start(nullptr, placeTicket)) {
            ReleaseAccessProtection(place);
            lock->Finish(ticket);
            return false;
        }
    }
    issued().push_back({ticket, lock, place, placeTicket});
    return true;
}

void finishLogAccess(std::int32_t ticket)
{
    auto& tickets = issued();
    const auto it =
        std::find_if(tickets.begin(), tickets.end(), [ticket](const TIssued& t) { return t.ticket == ticket; });
    if (it == tickets.end())
        return;
    TIssued taken = *it;
    tickets.erase(it);
    if (taken.logLock) {
        taken.logLock->Finish(taken.logTicket);
        ReleaseAccessProtection(taken.logLock);
    }
    taken.dataLock->Finish(ticket);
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

std::string LogAccessLockFile()
{
    return logLockFilePath();
}
