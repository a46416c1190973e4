#pragma once
// Read-only questions about the locking model, answered from the link lists: which keys a record has, which doors a
// key opens (directly, through its cylinders, through key groups, or every door of its locking system for a general
// master key), which doors a key ring opens, the buildings of those doors, and whether a record reaches a building.
// Lists are new id lists that the caller owns.
#include <cstdint>
#include <memory>

class TItemList;
class TMiniDB;

// Stands for "no building" in hasDoorInBuilding: matches records without a building.
constexpr std::int32_t kNoBuilding = 2147483647;

// "ks" of a general master key ("kt" = "5"); 0 for every other record.
std::int32_t keySystemOfItem(TMiniDB& db, std::int32_t id);
// The daughters (kind 11), with withSelf followed by the record itself. Empty for id 0.
std::unique_ptr<TItemList> getLinks11(TMiniDB& db, std::int32_t id, bool withSelf);
std::unique_ptr<TItemList> getLinkedKeys(TMiniDB& db, std::int32_t id);
// The keys; withRings adds the key rings, or with ringKeys the keys on those rings instead.
std::unique_ptr<TItemList> keysOfItem(TMiniDB& db, std::int32_t id, bool withRings, bool ringKeys);
// The cylinders, direct and/or through the linked key groups and every group linked to those (each visited once).
std::unique_ptr<TItemList> getCylindersOf(TMiniDB& db, std::int32_t id, bool direct, bool viaGroups);
void addDoorsOfCylinder(TMiniDB& db, std::int32_t cylinder, TItemList& doors);
// Every active door of the locking system, by its own "ks" or that of its first cylinder.
std::unique_ptr<TItemList> doorsOfKeySystem(TMiniDB& db, std::int32_t keySystem);
std::unique_ptr<TItemList> getDoorsOfKey(TMiniDB& db, std::int32_t key);
std::unique_ptr<TItemList> doorsOfKeyRing(TMiniDB& db, std::int32_t ring);
std::unique_ptr<TItemList> getDoorsOf(TMiniDB& db, std::int32_t id);
// The doors a record stands for or reaches, by its kind; empty for kinds without doors.
std::unique_ptr<TItemList> doorsOfItem(TMiniDB& db, std::int32_t id);
// The distinct buildings of the doors of the record's keys (ring keys included); null when it has no keys.
std::unique_ptr<TItemList> buildingsOfItemKeys(TMiniDB& db, std::int32_t id);
bool itemKeysReachBuilding(TMiniDB& db, std::int32_t id, const TItemList* buildings);
bool buildingInList(TMiniDB& db, std::int32_t id, const TItemList* buildings);
// True when one of the record's doors (a key holder stands for itself) lies in the building or in the list.
bool hasDoorInBuilding(TMiniDB& db, std::int32_t id, std::int32_t building, const TItemList* buildings);
// The representative door of a key: the first door it opens in the building (any building for 0), else the first
// door with a building, else the first door. Both 0 when the key opens no door; false then.
bool keyDoorInBuilding(TMiniDB& db, std::int32_t key, std::int32_t building, std::int32_t& door,
                       std::int32_t& doorBuilding);
