#pragma once
// Connects the log files of the foundation library to the data store's write-access lock: every append and read
// of a log file then happens while this process holds the lock of the client database that is open now and the lock
// of the logs themselves (LogAccessLockFile), and a log is rewritten only there and never while that database shows a
// past state.
#include <string>
#include <string_view>

class TAccessProtection;

// The log lock's file beside the client's logs: the history log's prefix (its trailing blank dropped) + this.
constexpr std::string_view kLogLockFileExtension = ".wpl";

void installLogFilesAccessLock();
// Back to granting every request (tests).
void uninstallLogFilesAccessLock();

// The write-access lock guarding the shared data folder now: that of MainDB while it is open (a client switch
// moves it along), else GlobalAccessProtection. History logs, other log files and sandbox copies take it.
TAccessProtection* CurrentDataAccessLock();

// The file of the lock every writer of the open client's logs takes besides its data file's write access: named after
// the logs' own place (their folder resolved, their prefix), not after the data file, which a link or another name
// may open too. Empty while none is taken (no database open, a past state, no history log).
std::string LogAccessLockFile();
