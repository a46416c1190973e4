#pragma once
// Locking systems. A record's "ks" names its system: 1..500 the client's named systems, whose names the data
// file's header line "KeysystemNames" keeps; above 1001 the own system of building (number - 1001), which the
// building marks with "ks" = "1001". Kind-9 records stand for locking systems made by the locking-plan import.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class TItemList;
class TMiniDB;
class TStringList;

constexpr std::int32_t kOwnKeySystemMark = 1001;
constexpr std::intptr_t kAllEntryObject = 2147483647;

// Sorted, duplicates ignored: "alle von <name>" with the locking-system number as object.
extern std::unique_ptr<TStringList> KeySystemFilterList;

// Slot name for 1..500, the building's display name above 1001, else empty.
std::string KeySystemName(std::int32_t number);
std::string KeySystemNameIn(TMiniDB& db, std::int32_t number);
std::string KeySystemNameOfItem(std::int32_t id);

// Every non-empty slot name with its number, in number order; with rights the user's hidden systems are skipped.
void AddNamedKeySystems(TStringList& list, bool rights);
// Every active building with its own system: display name with id + 1001; the same rights filter.
void AddBuildingKeySystems(TStringList& list, bool rights);
// The number of the named or building system (letter case ignored). A new name takes the first empty slot and the
// table is saved; 0 for an empty name, when every slot is taken, or when the table could not be saved.
std::int32_t KeySystemNumberOfName(std::string_view name);

// Reads the header value into the slots (writing "-" when it is missing). Before the first load of another data
// file, slots 1..3 go back to their default names, so that no name of the previous client is carried over.
void LoadKeySystemNames();
// How often the names were loaded in this run: lists made from them are stale once it moved on.
std::uint64_t KeySystemNamesLoadCount();
// Writes the slots, trailing empty ones dropped, into the header (which saves the file). False when the file
// could not be saved.
bool SaveKeySystemNames();
void FillKeySystemFilterList();
// "-" (object 0) and the visible named and building systems sorted by name; with extra entries language texts 185
// (object 0) and, above it, 186 (object 2147483647) in place of "-".
void FillKeySystemChoice(TStringList& items, bool extraEntries);

// The record's locking-system number in the database; a door without one takes its first cylinder's, else its
// first key's.
[[nodiscard]] std::int32_t KeySystemOfRecord(TMiniDB& db, std::int32_t id);
// Through its cylinders, else its own "ks" or that of its keys.
bool ItemUsesKeySystem(std::int32_t id, std::int32_t number);
// Whether any record of the list (null: every active record) has exactly this number in "ks".
bool KeySystemInUse(std::int32_t number, const TItemList* ids = nullptr);
// The first number 1..500 that no active record uses; 0 when all are used.
std::int32_t FreeKeySystemNumber();

// Kind-9 records (deleted ones included).
std::int32_t KeySystemRecordOfNumber(std::int32_t number);
std::int32_t KeySystemRecordForNumber(std::int32_t number, std::string_view name = {});
// The record whose "k103" is the name; else a new system in the first free number named so. 0 when none is free or
// the name could not be saved.
std::int32_t KeySystemRecordByName(std::string_view name);

// The default name of slot 1..3 ("Anlage1"...).
std::string DefaultKeySystemName(int slot);
