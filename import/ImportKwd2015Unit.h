#pragma once
// The import of a KWD file into the locking system the file names: a check pass, then the import pass, which
// creates or updates cylinders (with a door for each new one), keys and key groups and links them; new items and
// changed quantities go into an import journal that is saved in the client's journal folder and shown.
#include <string>

// The menu entry: the open dialog, then ImportKwdPlanFile. False when cancelled.
bool ImportKwdFile();
// The whole import of that file with its messages, journal file and journal window; true when the check pass
// succeeded.
bool ImportKwdPlanFile(const std::string& fileName);
