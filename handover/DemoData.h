#pragma once
// Invented records for a client that has no keys or no key holders yet: keys, key holders with departments, three
// office doors and some keys handed out, so that a new user sees every page filled. The open database is switched
// into the demo state first: nothing reaches the data file, the history logs or the change log, and the records
// live in memory until the database is closed. The record makers serve the generator of numbered test records too.
#include "store/MiniDBUnit.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TItemList;

// The demo state of the open database (load state 5: never saved).
inline constexpr int kDemoDataLoadState = TMiniDB::kDemoState;

// Fills MainDB when it has no active key or no active key holder; nothing otherwise, and nothing when the
// client's data file cannot be opened.
void CreateDemoData();

// Each answers the new record's id, or 0 when a record of that name exists already (or none could be made); with
// nameChecked the caller has made sure that none exists, and the makers do not search.
// The key's stock is 1 for key type 5, else 2 to 5; with cylinders it is linked to one (key type 1) or up to five
// cylinders of its locking system.
std::int32_t NewDemoKey(std::string_view name, std::int32_t keySystem, std::int32_t keyType, std::int32_t k603,
                        std::string_view remark, const TItemList* cylinders, bool nameChecked = false);
// An empty name draws given name, surname and department. randomKeys hands out at most two of the keys by chance,
// otherwise every key is handed out.
std::int32_t NewDemoPerson(std::string_view name, std::string_view remark, bool withDepartment, std::int32_t building,
                           const TItemList* keys, bool randomKeys, bool nameChecked = false);
std::int32_t NewDemoDoor(std::string_view name, std::string_view remark, std::int32_t building, std::int32_t room,
                         const TItemList* cylinders, bool nameChecked = false);
std::int32_t NewDemoCylinder(std::string_view name, std::int32_t keySystem, std::int32_t k603, std::string_view remark,
                             const TItemList* keys, const TItemList* doors, bool nameChecked = false);

// The random generator is seeded from the system at its first use unless a seed was given before (tests).
void SeedDemoRandom(std::uint32_t seed);
// A number below n, uniformly drawn (0 for n below 1).
int DemoRandom(int n);

// The name lists of the interface language: German for German, English for every other language.
const std::vector<std::string>& DemoSurnames();
const std::vector<std::string>& DemoGivenNames();
std::string DemoDepartment(int index);
