#pragma once
// The questions the views and imports ask the database again and again: which record has this name or number,
// which records lie in a locking system or building, which door stands for a key, and the value lists of choice
// boxes. Every routine reads MainDB. Lookups answer the first match in id-list order, or 0; the excluded id is
// never answered.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class TItemList;
class TStringList;

// Trimmed, upper-cased, every run of blanks reduced to one blank.
std::string NormalizeName(std::string_view text);

std::int32_t BuildingIdByName(std::string_view text);
std::int32_t FindByDisplayName(std::string_view text, std::uint8_t kind, std::int32_t excluded);
std::int32_t FindByNameInKeySystem(std::string_view text, std::uint8_t kind, std::int32_t keySystem,
                                   std::int32_t excluded);
std::int32_t FindByDisplayNameInKeySystem(std::string_view text, std::uint8_t kind, std::int32_t keySystem,
                                          std::int32_t excluded);
// Active doors of the building (any building for 0) by "n".
std::int32_t FindDoorByName(std::string_view text, std::int32_t building, std::int32_t excluded);
// No exclusion; an empty name is compared like any other.
std::int32_t FindCylinderByNameAndLength(std::string_view name, std::int32_t keySystem, std::string_view length);
// Upper-cased, not trimmed; an empty number finds the first person without one.
std::int32_t FindPersonByNr(std::string_view number, std::int32_t excluded);

// Each first clears the list. The plain forms include deleted records, the "2" forms only active ones.
void IdsInKeySystem(std::uint8_t kind, std::int32_t keySystem, TItemList& list);
void IdsInKeySystem2(std::uint8_t kind, std::int32_t keySystem, TItemList& list);
void IdsInBuilding(std::uint8_t kind, std::int32_t building, TItemList& list);
void IdsInBuilding2(std::uint8_t kind, std::int32_t building, TItemList& list);

// The door that represents a key: the first it opens in the building (any building for 0), else the first with a
// building, else the first. Both 0 when the key opens no door.
void KeyDoorInBuilding(std::int32_t key, std::int32_t building, std::int32_t& door, std::int32_t& doorBuilding);
// "n" of the representative door; empty for records that are not keys.
std::string KeyDoorName(std::int32_t key, std::int32_t building);
bool KeyDoorRoom(std::int32_t key, std::int32_t building, std::string& roomNumber, std::string& room);
std::string KeyDoorBuildingName(std::int32_t key, std::int32_t building);

std::int32_t BuildingOfItem(std::int32_t record);
// The record's floor (first kind-18 link); building and "flr" from the floor when there is one, else from the
// record itself.
std::int32_t FloorOfItem(std::int32_t record, std::int32_t& building, std::string& floorText);
// Display names of the cabinets linked to the record (all active cabinets for 0), sorted, duplicates kept, the
// cabinet id as object.
std::unique_ptr<TStringList> CabinetList(std::int32_t record);

// Value lists for choice boxes: the list is made sorted, case-insensitive and duplicate-free, and added to.
void FillFloorsOfBuilding(std::int32_t building, TStringList& list);
void FillAreaList(TStringList& list);
void FillDepartmentList(TStringList& list);
void FillFirmList(TStringList& list);
