#pragma once
// The places the time travel writes: beside a client's data file the folder "TimeTravel" (with "-" and the client's
// short name when it has one), in it one folder per year, and in that per month "<yyyy-mm>.cvd" (the snapshot) and
// "<yyyy-mm>.tbl" (the change log). Names are compared without regard to case, as a share that ignores case finds
// them; paths are taken as given (the caller resolves links and "..").
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

constexpr std::string_view kTimeTravelFolderName = "TimeTravel";

// Whether name is "TimeTravel" or "TimeTravel-" + a short name; shortName (when given) receives the short name.
bool isTimeTravelFolderName(std::string_view name, std::string* shortName = nullptr);
// Whether the path ends in a time-travel folder, a year folder and that year's month snapshot, whether the file is
// there or not.
bool isMonthSnapshotPath(const std::filesystem::path& path);
// Whether the folder holds what the time travel writes: a year folder with a month's snapshot or change log. A folder
// of the time travel's name without any is a user's own.
bool holdsTimeTravelMonths(const std::filesystem::path& folder);
// Whether the file is another name (a hard link) of a month snapshot in a time-travel folder beside it or in one of
// the client folders (any "TimeTravel[-<short name>]" there): writing into it would write into the past. A snapshot
// in a folder not named is not found.
bool isHardLinkOfSnapshot(const std::filesystem::path& file, const std::vector<std::filesystem::path>& clientFolders);
