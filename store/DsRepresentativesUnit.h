#pragma once
// Per-record cached values that are costly to find: for a key, the door that represents it (the door it opens,
// preferably in a given building) and that door's building. An entry is computed again only when its database's
// change counter moved or another building is asked for.
#include <cstdint>
#include <memory>
#include <vector>

class TMiniDB;
class TAllDsRepresentatives;

class TDsRepresentative
{
public:
    TDsRepresentative(TMiniDB* database, std::int32_t recordId, TAllDsRepresentatives* owner);
    TDsRepresentative(const TDsRepresentative&) = delete;
    TDsRepresentative& operator=(const TDsRepresentative&) = delete;

    // contextId: a record whose first building is preferred (0 = none, keeps the last computation's preference).
    std::int32_t getBuilding(std::int32_t contextId);
    std::int32_t getRepresentativeItem(std::int32_t contextId);

    std::int32_t recordId = 0;
    TMiniDB* database = nullptr;
    std::int32_t kind = 0;
    TAllDsRepresentatives* owner = nullptr;
    std::int32_t changeCount = -1; // never a counter value: the first question computes
    std::int32_t contextId = 0;
    std::int32_t building = 0;
    std::int32_t representativeItem = 0;
    int computations = 0; // how often the values were computed

private:
    void refresh(std::int32_t context);
};

class TAllDsRepresentatives
{
public:
    // The entry of this database and record, made when missing.
    TDsRepresentative* getFor(TMiniDB* database, std::int32_t recordId);
    // Entries of the old database get the new one; with none they keep their last values for good.
    void replaceDatabase(const TMiniDB* oldDatabase, TMiniDB* newDatabase);
    // Destroys the entry.
    void remove(TDsRepresentative* entry);
    int count() const { return static_cast<int>(m_items.size()); }
    void clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<TDsRepresentative>> m_items;
};

// The one list of the program; it outlives every database object.
extern TAllDsRepresentatives& gDsRepresentatives;
