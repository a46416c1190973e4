#pragma once
// The search window, the link to another database and linking a file to the current page's record (the file
// dialog of the linking included).
#include "shell/FeatureServices.h"

#include <cstdint>

// Installs the file dialog of the linking.
void InstallFindAndLinkedFiles();
// The search window; a holding hit is shown here (record 0 then), another hit is returned for its page.
TRecordJump ShowFindWindow();
// The key holder shown on the key-holders page gets a link to another client database.
void LinkPersonToExtraDB();
// Asks for a file and links it to the record; true when linked.
bool LinkFileToRecord(std::int32_t record);
