#pragma once
// Connects the log files of the foundation library to the data store's write-access lock: every append and read
// of a log file then happens while this process holds the lock of the client database that is open now, and a log
// is rewritten only there and never while that database shows a past state.
class TAccessProtection;

void installLogFilesAccessLock();
// Back to granting every request (tests).
void uninstallLogFilesAccessLock();

// The write-access lock guarding the shared data folder now: that of MainDB while it is open (a client switch
// moves it along), else GlobalAccessProtection. History logs, other log files and sandbox copies take it.
TAccessProtection* CurrentDataAccessLock();
