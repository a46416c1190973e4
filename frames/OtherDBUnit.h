#pragma once
// A key holder's link to the data of another client ("otherDB": a database file or a data folder) and opening
// that data in a second instance of the program, logged in as the same user. The login travels as a one-time token
// in a file only the user can read (deleted when the other instance reads it or the start fails), never on the
// command line; the other instance accepts it only for the same user with the same password there.
#include <cstdint>
#include <string>
#include <vector>

std::string GetOtherDB(std::int32_t holder);
// Stores the path (empty clears it) under the holder's lock; needs the right to edit key holders. False when
// nothing was written (also for an unchanged path).
bool SetOtherDB(std::int32_t holder, const std::string& path);

enum class TOtherDbTarget { None, File, Folder };
TOtherDbTarget OtherDbTargetOf(const std::string& path);

// "window=small", then "datafile=" or "datapath=" with the path, and "autoLoginFile=" with the login file when one
// is given; each a single argument, whatever blanks the path holds.
std::vector<std::string> OtherDbArguments(const std::string& path, TOtherDbTarget target, const std::string& loginFile);
// The file the other instance would refuse to open, empty when none: a file that IsOpenableDataFile refuses, or the
// data file of a folder that MayOpenClientFile refuses (a time-travel folder, a "Data.cvd" that is no database).
std::string OtherDbRefusedFile(const std::string& path, TOtherDbTarget target);
// A folder or a file the other instance opens (no refused file).
bool OtherDbCanStart(const std::string& path);
// Starts the second instance on the path (with "multistart"); the logged-in user's login token goes into a one-time
// file of the instance's temporary folder. Shows the path error and starts nothing for a path that is neither a file
// nor a folder, and refuses a file that cannot be opened as a database with the sentence Select database shows.
// True when started.
bool StartOtherDatabase(const std::string& path);
// The error for a path that names neither a file nor a folder.
std::string OtherDbPathErrorText();
// Text n of the dialog's own table (1: the error above).
std::string OtherDbText(int n);
