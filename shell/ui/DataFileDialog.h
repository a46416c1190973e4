#pragma once
// The dialog that chooses a client's data file.
#include <string>

// Shows the open dialog for a data file ("Data.cvd" or "Data.cvdX"; with anyName any name before the extension),
// starting at the open database's file. True with the chosen file's full name after OK; false (and an empty name)
// when cancelled.
bool SelectDataFileDialog(std::string& fileName, bool anyName);
