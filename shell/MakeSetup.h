#pragma once
// The start switch "MakeSetup" turns the program into its own setup builder: run in the build folder, it writes the
// setup pair onto the user's desktop: "Clavora_v2024-04b" (a copy of the running program file) and its bundle
// "Clavora_v2024-04b.bundle" with the program files, system and language files, the user guides and, when the
// build folder has it, the HTML-to-PDF library. Signing the program is done outside the program.
#include <string>
#include <vector>

class TCommandStr;

constexpr const char* kSetupVersion = "2024-04b";

// The setup program's name on the desktop (its bundle adds ".bundle").
std::string setupProgramName();

// Appends the name record ("3") and the data record ("4") of one file; an unreadable file shows "File not found"
// with its path in the plain message box and gives false.
bool AddFileRecords(TCommandStr& commands, const std::string& fullPath, const std::string& relativeName);
// The group of the files (full paths), named relative to the base folder (ending with "/"); empty when a file
// cannot be read, for no files or for an empty base folder.
std::string PackFileList(const std::vector<std::string>& files, const std::string& baseFolder);

// Builds the setup pair; true when both files were written. A failure shows its box, and reason says why. An
// existing setup on the desktop is replaced only by a complete new one.
bool makeSetup(std::string* reason = nullptr);
// The start mode: exit code 0 when the setup was written, else non-zero with the reason on standard error.
int RunMakeSetup();
