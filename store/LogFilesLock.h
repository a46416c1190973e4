#pragma once
// Connects the log files of the foundation library to the data store's write-access lock: every append and read
// of a log file then happens while this process holds GlobalAccessProtection.
void installLogFilesAccessLock();
// Back to granting every request (tests).
void uninstallLogFilesAccessLock();
