#pragma once
// The user's autostart entry that runs the deadline check at login: a desktop entry in the XDG autostart folder.
#include <string>
#include <string_view>
#include <vector>

// $XDG_CONFIG_HOME/autostart/ (default ~/.config/autostart/), created when missing; empty when it cannot be made.
std::string AutostartFolder();

// The entry's file name, always one name inside the folder: slashes, backslashes and control characters become
// "_", an empty, "." or ".." name gets "Clavora" before it, and ".desktop" is appended unless it ends so already.
std::string AutostartFileName(std::string_view name);

// The Exec value that starts the program with "DeadlineCheck" and the further arguments, each quoted as desktop
// entries require.
std::string AutostartExecLine(std::string_view programFile, const std::vector<std::string>& arguments = {});

// The further arguments of the deadline check for this run: a data folder given on the command line goes with it
// ("datapath=" and the base data folder, whose register lists the clients), since the check would otherwise look
// in the default folder, and so does the language the program shows ("Lng=").
std::vector<std::string> DeadlineCheckArguments();

// Writes the entry, named after the program's installation (deadlineCheckLauncherName) and titled name, replacing an
// older one of that name; true when it was written completely.
[[nodiscard]] bool CreateDeadlineCheckAutostart(const std::string& folder, std::string_view name,
                                                std::string_view programFile,
                                                const std::vector<std::string>& arguments = {});
