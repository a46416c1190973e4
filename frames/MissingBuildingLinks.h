#pragma once
// The link repair the buildings page runs after a building was deleted: records of one kind whose first building
// is gone lose that building link. It belongs with the administration's link repairs, but the buildings page
// calls it and the administration folder lies above the pages, so it lives here.
#include <cstdint>

class TMiniDB;

// Unlinks every active record of the kind from its first building when that building is not active. Returns the
// number of links removed, -1 when the write access is refused or another workstation holds record locks. Shows
// no message and refreshes no view.
int RemoveLinksToMissingBuildings(TMiniDB& db, std::uint8_t kind);
