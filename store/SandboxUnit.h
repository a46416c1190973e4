#pragma once
// Sandbox copies: a dated copy of the open client's data (its data file and yearly history files) in a folder
// "Sandbox yyyy-mm-dd hh.nn.ss" of the base data folder, registered as a client of its own with the sandbox flag, in
// which a user can try things out. The shell offers to drop it again when the user logs out of it.
#include "foundation/MandantUnit.h"

#include <functional>
#include <optional>
#include <string>

// Copies the client's yearly history files into a folder; the history unit installs its backup here. Until then
// the year files "<prefix><yyyy>.cvl" of the data folder are copied as they lie on disk.
using THistoryBackup = std::function<bool(const std::string& targetFolder)>;
void setSandboxHistoryBackup(THistoryBackup backup);

// Makes the sandbox folder, fills it and registers it as a client and as the last used client. False when no folder
// could be made, filling failed or the client could not be registered.
bool StartSandbox();
// The sandbox the last StartSandbox of this run made, until taken: a login that shows no client list (the data
// folder or file given on the command line) enters it in place of the original. Taking it forgets it.
std::optional<TMandantInfoRec> TakeSandboxToEnter();
// Under the write-access lock of the open data file: saves it, copies its records to folder + its file name and then
// its yearly history files. The folder is made with its missing parents. False without an open database or folder,
// when the lock is refused (the folder stays, empty) or a copy failed.
bool FillSandboxFolder(const std::string& folder);
// When the current client entry is a sandbox, deletes its folder with everything in it and removes the entry from
// the client register. Only a real folder (no symbolic link) that is a direct child of the base data folder named
// "Sandbox yyyy-mm-dd hh.nn.ss" and used by no other client is deleted. True when the sandbox was dropped.
bool DropSandbox();
// Whether DropSandbox may delete the folder of that data path (with or without trailing "/").
bool IsDroppableSandboxFolder(const std::string& dataPath);
