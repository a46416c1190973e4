#pragma once
// The lists that choice boxes are filled from: the locking systems (the global KeySystemList and the variants the
// pages' combos and filters show), the buildings, records of a kind and distinct field values. Entries carry a
// record id or a number as object: 0 is "-" (none) or "all buildings", 1001 a building's own locking system (a
// building with its own system is listed as its id + 1001), 1 to 500 a named locking system, 2147483647 the
// "all" entry of a filter (in building filters: records without a building).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class TItemList;
class TStringList;

// "-" (0), then the named locking systems and the buildings with their own system the user may see, by text.
// Made by the first build and rebuilt in place; other units read it.
extern std::unique_ptr<TStringList> KeySystemList;

// What one build hands to the pages' combos.
struct TKeySystemChoices {
    std::unique_ptr<TStringList> buildingCombo; // "-", "eigene Anlage" (1001), the named systems
    std::unique_ptr<TStringList> doorCombo;     // "-", "am Gebäude" (1001), the named systems
    std::unique_ptr<TStringList> recordCombo;   // a copy of KeySystemList (keys, cylinders, groups)
    std::unique_ptr<TStringList> filter;        // "all" (2147483647), "no locking system" (0), the systems
};

// Rebuilds KeySystemList and answers the lists of the pages' locking-system combos and filters.
TKeySystemChoices BuildKeySystemLists();
// A copy of KeySystemList (built when missing); without withNone the "-" goes when other entries exist; never empty.
std::unique_ptr<TStringList> KeySystemChoiceList(bool withNone);
// The number of the locking system whose entry (after the first) matches the trimmed name in any letter case;
// 0 when none.
std::int32_t FindKeySystemByName(std::string_view name);

// The display names of all active buildings with their ids, by text; onlyAllowed drops the user's hidden
// buildings; withAll puts "alle Gebäude" (0) first. The caller owns it.
std::unique_ptr<TStringList> NewBuildingList(bool withAll, bool onlyAllowed);
// The building filter of the doors and key-holder lists: NewBuildingList (true, true) with "ohne
// Gebäude-Zuordnung" (2147483647) second.
std::unique_ptr<TStringList> BuildingFilterWithoutBuilding();

// The display names of the listed records that are active or equal currentId, in the order of names
// (CompareNames; one entry per name); withNone puts "-" (0) first.
std::unique_ptr<TStringList> RecordChoiceList(const TItemList* ids, bool withNone, std::int32_t currentId);
// The buildings that belong to the locking system (all for 0): one with its own system ("ks" 1001) for 1001 or its
// id + 1001, any other by its "ks".
void BuildingsOfKeySystem(std::int32_t keySystem, TItemList& ids);

// Numbered language text n, or its German wording when the language files have none (185, 186, 267 to 270).
std::string ListText(int n);
