#pragma once
// Repairs of misfiled and redundant links, and the move of all doors of one building to another.
#include <cstdint>

class TMiniDB;

// Ids in the link list of the link kind of every owner-kind record (deleted ones included) that belong to another
// kind; with repair each moves into the same record's list of its own kind (one side only). The count.
int FixMisfiledLinks(TMiniDB& db, std::uint8_t ownerKind, std::uint8_t linkKind, bool repair);
// Each its own bulk change: direct key-door links covered by the key's cylinders, and direct group-cylinder links
// covered by subgroups, are removed. The count, 0 when refused.
int RemoveRedundantDoorLinks();
int RemoveRedundantGroupLinks();
// Every active door whose first building is from (0: doors without building) is linked to to instead. The count,
// -1 when from equals to or when refused.
int MoveDoorsBetweenBuildings(std::int32_t from, std::int32_t to);

// ---- the window's buttons ----
void RepairLinksCommand();
void RemoveRedundantLinksCommand();
// Asks for the source and target building; true when the doors moved (the window then closes).
bool AssignDoorsCommand();
