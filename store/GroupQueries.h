#pragma once
// Key groups and the keys that reach a record through them. A group lists its cylinders (link kind 6) and keys
// (kind 4); groups linked with each other (kind 7 on both) share their keys, so the queries follow group links in
// both directions and transitively. Lists are new lists that the caller owns.
#include <cstdint>
#include <memory>

class TItemList;

// Every other group (deleted ones included) whose group links contain the group.
std::unique_ptr<TItemList> GroupsLinkingGroup(std::int32_t group);
// Every group reachable through group links; visited (the caller's) guards against cycles.
std::unique_ptr<TItemList> GroupsAboveGroup(std::int32_t group, TItemList& visited);
// The keys of the group and of every group reachable from it.
std::unique_ptr<TItemList> KeysOfGroupWithParents(std::int32_t group);
// Adds the groups linked with the listed groups, round after round, until a round adds nothing.
void AddSubgroups(TItemList& groups);
// The record's keys and those of its groups with their reachable groups: for a cylinder, every key that opens it.
std::unique_ptr<TItemList> KeysOfItemWithGroups(std::int32_t record);
std::unique_ptr<TItemList> GroupsOfItemKeys(std::int32_t record);
std::unique_ptr<TItemList> CylindersOfItemKeys(std::int32_t record);
// The first of the record's keys of type 0 or 1; count receives how many there are, stopping at 2.
std::int32_t FirstSingleLockKey(std::int32_t record, int& count);
// The record when it has keys; else the first active person with keys; else with fallback the record itself (when
// not 0) or the last active person; else 0.
std::int32_t PersonWithKeys(std::int32_t record, bool fallback);
// Removes the key's direct door links to doors it opens through its cylinders; answers how many went.
int RemoveDoorLinksCoveredByCylinders(std::int32_t key);
// Removes the group's direct cylinder links to cylinders it reaches through its linked groups.
int RemoveCylinderLinksCoveredByGroups(std::int32_t group);
