/*
 * Gathers a grid's filters into one fill request and passes it to the owner's filler. Refill takes
 * a ticket first, collects and narrows the ids, lets the pump run, and then gives way if another
 * refill has begun since. CollectIds, Pump and FillGrid may each be unset; without a filler
 * nothing is written.
 */
#include "frames/ListingGridUnit.h"

#include "foundation/ItemListUnit.h"
#include "tables/GridHelpers.h"
#include "store/RecordLookups.h"

std::pair<std::string, std::string> SplitTabbedCell(const std::string& text)
{
    const std::size_t tab = text.find('\t');
    if (tab == std::string::npos)
        return {text, std::string()};
    // Later tabs stay in the right part, so a, tab, b, tab, c gives "a" and "b", tab, "c"; after a
    // tab at the very end it is empty.
    return {text.substr(0, tab), text.substr(tab + 1, 126)};
}

TListingGrid::TListingGrid() : Grid(&m_ownCells) {}

std::optional<std::vector<std::string>> TListingGrid::Refill()
{
    const std::int32_t ticket = m_fills.begin();
    const bool seekShown = SeekText.has_value();
    TItemList ids;
    if (CollectIds)
        CollectIds(ids);
    if (Building && *Building != 0) {
        // The "without building" entry keeps exactly the records that have none.
        const std::int32_t wanted = *Building == kAllEntries ? 0 : *Building;
        TItemList kept;
        for (TItemValue v : ids)
            if (BuildingOfItem(static_cast<std::int32_t>(v)) == wanted)
                (void)kept.add(v);
        ids.clear();
        (void)ids.addList(&kept);
    }
    const std::int32_t system = KeySystemShown && KeySystem ? *KeySystem : kAllEntries;
    if (Pump)
        Pump();
    if (m_fills.superseded(ticket) || !FillGrid || !Grid)
        return std::nullopt;
    TListingGridFill fill;
    fill.grid = Grid;
    fill.record = Record;
    fill.itemKind = ItemKind;
    fill.ids = &ids;
    const std::string seek = SeekText.value_or(std::string());
    fill.seekText = seekShown ? &seek : nullptr;
    fill.wholeText = SearchWholeText;
    fill.keySystem = system;
    fill.refreshCounter = m_fills.counter();
    FillGrid(fill);
    // A refill begun during the filling makes these seek items outdated, so they are dropped.
    if (!seekShown || m_fills.superseded(ticket))
        return std::nullopt;
    return std::move(fill.seekItems);
}

void TListingGrid::ClearContents()
{
    Record = 0;
    if (Grid)
        ClearGrid(*Grid);
}
