#pragma once
// The dialog that chooses a client's data file.
#include <string>

// Shows the open dialog for a data file: every file the program writes as a database (".cvd", ".cvdX", any name
// before the extension: a client's, a sandbox's, an export's), starting at the open database's file. True with the
// chosen file's full name after OK; false (and an empty name) when cancelled. Every window choosing a database uses
// it, so that each offers the same files.
bool SelectDataFileDialog(std::string& fileName);
