#pragma once
// Actions on the open client's data file as a whole: write access with a reload, the exclusive test against other
// workstations' record locks, renaming a department in every key holder, the reload check of a view, copying one
// record into the data files of all other clients, and restarting the program on another data folder.
#include "foundation/SLUnit.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TMiniDB;

// The database these actions work on: the open client's. Set by the code that opens the client.
TMiniDB* mainDatabase();
void setMainDatabase(TMiniDB* database);

// A client the copy reaches: its register name and its data file.
struct TClientTarget {
    std::string name;
    std::string folder;   // data folder
    std::string baseName; // data file name without extension
};

// What these actions need of the views, the record layer, the client register and the settings. Each service is
// installed by the code that provides it; tests install their own.
struct TDataFileServices {
    // Reloads the database and refreshes all views when it was reloaded.
    std::function<void(TMiniDB&)> reloadDatabase;
    std::function<void()> refreshAllViews;
    // An input is active somewhere (its page and message are shown).
    std::function<bool()> activeInputPending;
    // Renews a record's text in the record lists.
    std::function<void(TMiniDB&, std::int32_t)> updateListText;
    // The record's GUID, given one first when it has none; empty on failure.
    std::function<std::string(TMiniDB&, std::int32_t)> ensureGuid;
    // The record's fields as name=value lines.
    std::function<bool(TMiniDB&, std::int32_t, TQStringList&)> copyFields;
    // The record of that GUID (or a new one of that kind with that GUID) receives the fields.
    std::function<bool(TMiniDB&, std::uint8_t, const std::string&, const TQStringList&)> importRecord;
    // The register's clients other than the open one.
    std::function<std::vector<TClientTarget>()> otherClients;
    // Writes the program-wide setting "DataPath"; false when it cannot be written.
    std::function<bool(const std::string&)> storeDataPath;
    // Tells the application to terminate.
    std::function<void()> terminate;
};
TDataFileServices& dataFileServices();
void resetDataFileServices();

// Begins write access to the main database and reloads it. False, after the message, without an open database or
// when another workstation blocks the access; the caller ends the access with the ticket.
[[nodiscard]] bool BeginDatabaseWrite(std::int32_t& ticket);
// True when write access can be had and no other workstation holds record locks; write access is ended again.
bool TestDatabaseLock();
// Sets "Abt" of every active key holder whose department is exactly oldValue to newValue, in one save, with the
// exclusive test in place of record locks. False when refused.
bool RenameDepartment(std::string_view oldValue, std::string_view newValue);
// Reloads; false (after refreshing the views and telling the user) when the reload counter is no longer
// reloadCount. True without a database.
bool ReloadAndCheckCount(std::int32_t reloadCount);

struct TCopyReport {
    int copies = 0;
    std::vector<std::string> failed; // register names of the clients not reached
    bool started = false;            // false: refused before any client was touched
};
// Copies the record into the data file of every other client: each target is changed under its own write access,
// after a reload, and saved before its access ends. The result is shown; the report is answered too.
TCopyReport CopyItemToOtherDatabases(std::int32_t id);

// The arguments a restart on another data folder passes: "wait:2", "multistart", "DataPath=" and the path, the
// program folder's part cut off (a data folder inside the program folder is stored relative to it).
std::vector<std::string> RestartArguments(std::string_view dataPath);
// Stores the data path as the setting "DataPath" and starts the program anew on it, then ends this instance.
// False for an empty path or when the program cannot be started.
bool RestartWithDataPath(std::string_view path);
// Starts the program anew on that data file ("wait:2", "multistart", "DataFile=" and the file), then ends this
// instance. The stored "DataPath" stays: a file that is not its folder's own data file is opened for this run.
// False for an empty name or when the program cannot be started.
bool RestartWithDataFile(std::string_view file);

// The file the start switch "datafile" names, made absolute against the program's folder; empty without it.
std::string DataFileOfCommandLine();
// A file the program can open as a client's database: a data file it writes (".cvd", ".cvdX", any name) that begins
// as its databases begin, is no other application's database (the locksmith's lies in the data folder too) and is no
// part of a time-travel folder (LiesInTimeTravelFolder), whose month snapshots only the time-travel instance opens,
// read-only. Only read: any other file would be taken for a client, given lock files and header lines at once and
// written over by the first save.
bool IsOpenableDataFile(const std::string& file);
// Whether the path, resolved through links, "." and "..", is what the time travel writes: a month snapshot
// (<client folder>/TimeTravel[-<short name>]/<yyyy>/<yyyy-mm>.cvd, there already or not), anything below a
// time-travel folder that holds months, or another name (a hard link) of a snapshot beside it or of the client open.
// A user's folder of that name without months is no time-travel folder.
bool LiesInTimeTravelFolder(const std::string& path);
// Whether the program may open the file as a client's live database, which writes lock files beside it and saves into
// it: never below a time-travel folder; a file that is there must begin as a database of this program. A file the
// user named (named) must be one IsOpenableDataFile takes; a folder's own file may also have no bytes, which the store
// reads as a new database, as it reads a file that is not there yet. Only read.
bool MayOpenClientFile(const std::string& file, bool named);
// Says that the file cannot be opened as a database, naming it.
void ShowNotADataFile(const std::string& file);
