#pragma once
// The table import's record matching over indexes held for one pass: which records are an item's candidates (the
// records of its kind, of its locking system, the doors of its building or the doors of none) and the order of
// comparisons in which the first match wins. The answers are those of a search through the candidates in order;
// the indexes only spare reading every candidate for every item.
#include "import/ImportRecordIndex.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TMiniDB;
struct TSeekItem;

// The keys by which the matching rules take an item for a record: those the record would be filed under (filed) or
// those looked up for the item (sought), each led by the item's candidates (kind, locking system or building). An
// item names the record of an earlier one when one of its sought keys is among the earlier one's filed keys. The
// external id counts as well as the names; a name key of an item with an external id is marked with it, so that
// items with different external ids are not taken for one.
void SeekItemMatchKeys(const TSeekItem& item, bool sought, std::vector<std::string>& keys);

class TSeekLookups
{
public:
    explicit TSeekLookups(TMiniDB& db) : m_db(db) {}
    TSeekLookups(const TSeekLookups&) = delete;
    TSeekLookups& operator=(const TSeekLookups&) = delete;

    // The record the item names among its candidates, 0 when none. With doorsWithoutBuilding a door item's
    // candidates are the doors linked to no building.
    std::int32_t find(const TSeekItem& item, bool doorsWithoutBuilding);
    // The active building of that name (trimmed, any case), as the store's search by name finds it.
    std::int32_t buildingByName(std::string_view name);
    // The active records of the kind and locking system whose locking ("k603") is that one, by id.
    std::vector<std::int32_t> withLocking(std::uint8_t kind, std::int32_t keySystem, std::string_view locking);
    // About how many records of the kind the pass may make: the lookups over all records of that kind are made
    // large enough for them at once.
    void expectNew(std::uint8_t kind, std::size_t records)
    {
        m_expectedKind = kind;
        m_expected = records;
    }
    // The record was made or changed (name, external id, locking system, building, deleted): lookups see it as it
    // is now.
    void recordChanged(std::int32_t id);

private:
    enum class TScope { Kind, KeySystem, Building, NoBuilding, BuildingNames, Locking };
    struct TSet {
        std::uint8_t kind = 0;
        TScope scope = TScope::Kind;
        std::int32_t value = 0; // the locking system or the building
        std::unique_ptr<TImportRecordIndex> index;
    };
    TImportRecordIndex& setOf(std::uint8_t kind, TScope scope, std::int32_t value);
    bool belongs(const TSet& set, std::int32_t id);
    void keysOf(const TSet& set, std::int32_t id, TImportRecordIndex::TKeys& keys);

    // The texts a key is made of, kept from record to record so that making keys needs no new buffers.
    struct TTexts {
        std::string key, upper, upper2, loose, loose2, person, swapped;
    };

    TMiniDB& m_db;
    std::vector<std::unique_ptr<TSet>> m_sets;
    bool m_filling = false; // a building's doors are entered from its own list
    std::uint8_t m_expectedKind = 0;
    std::size_t m_expected = 0;
    TTexts m_sought;                         // find's
    TTexts m_filed;                          // keysOf's
    std::array<std::string, 4> m_nameKeys;   // find's by external id, exact, upper case, loose
    std::array<std::string, 4> m_personKeys; // the person names find tries at once
};
