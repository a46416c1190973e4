/*
 * Keeps one cached entry per database and record, found by a linear search and filled on the first
 * question. Both getters go through the same refresh, so one computation serves the building and
 * the representative item alike.
 */
#include "store/DsRepresentativesUnit.h"

#include "store/ItemKinds.h"
#include "store/LinkQueries.h"
#include "store/MiniDBUnit.h"

#include <algorithm>

// Made once and never destroyed: databases that are static objects detach from it when they are destroyed.
TAllDsRepresentatives& gDsRepresentatives = *new TAllDsRepresentatives;

TDsRepresentative::TDsRepresentative(TMiniDB* database, std::int32_t recordId, TAllDsRepresentatives* owner)
    : recordId(recordId), database(database), kind(database ? database->kindOfId(recordId) : 0), owner(owner)
{
}

void TDsRepresentative::refresh(std::int32_t context)
{
    if (!database)
        return;
    // Context 0 accepts whatever is stored while the counter stands still. After a question with
    // context 12, context 0 gets the values found for 12, while context 15 computes anew. Once the
    // counter has moved, context 0 computes without a preferred building.
    if (database->changeCounter() == changeCount && (context == 0 || context == contextId))
        return;
    const std::int32_t preferred = context != 0 ? database->firstLink(context, kKindBuilding) : 0;
    (void)keyDoorInBuilding(*database, recordId, preferred, representativeItem, building);
    contextId = context;
    changeCount = database->changeCounter();
    ++computations;
}

std::int32_t TDsRepresentative::getBuilding(std::int32_t context)
{
    refresh(context);
    return building;
}

std::int32_t TDsRepresentative::getRepresentativeItem(std::int32_t context)
{
    refresh(context);
    return representativeItem;
}

TDsRepresentative* TAllDsRepresentatives::getFor(TMiniDB* database, std::int32_t recordId)
{
    for (const auto& entry : m_items)
        if (entry->database == database && entry->recordId == recordId)
            return entry.get();
    // Entries are held by pointer, so those handed out earlier stay valid when the vector grows,
    // until remove or clear destroys them.
    m_items.push_back(std::make_unique<TDsRepresentative>(database, recordId, this));
    return m_items.back().get();
}

void TAllDsRepresentatives::replaceDatabase(const TMiniDB* oldDatabase, TMiniDB* newDatabase)
{
    for (const auto& entry : m_items)
        if (entry->database == oldDatabase)
            entry->database = newDatabase;
}

void TAllDsRepresentatives::remove(TDsRepresentative* entry)
{
    auto it = std::find_if(m_items.begin(), m_items.end(), [entry](const auto& e) { return e.get() == entry; });
    if (it != m_items.end())
        m_items.erase(it);
}
