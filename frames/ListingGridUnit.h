#pragma once
// A listing grid without widgets: the records of one item kind as rows of a string grid, under a seek box, an
// optional building filter and a locking-system filter. The owner supplies which ids to show (the id collector)
// and how the columns are filled (the grid filler); this part only gathers the filters and lets the newest of
// overlapping refills write the grid. The widget is frames/ui/ListingGridFrameUnit.h.
#include "frames/ListingFilter.h"
#include "tables/GridCells.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TItemList;

inline constexpr std::int32_t kAllEntries = 2147483647; // the combos' "all" (and "without building") entry

// What a grid filler is handed.
struct TListingGridFill {
    TGridCells* grid = nullptr;
    std::int32_t record = 0;
    std::uint8_t itemKind = 0;
    const TItemList* ids = nullptr;
    const std::string* seekText = nullptr; // null: no seek box shown
    bool wholeText = false;
    std::int32_t keySystem = kAllEntries;
    const std::int32_t* refreshCounter = nullptr;
    // Filled by the filler when a seek box was given: the seek box's new drop-down items.
    std::vector<std::string> seekItems;
};

using TIdCollector = std::function<void(TItemList& ids)>;
using TGridFiller = std::function<void(TListingGridFill& fill)>;

// A data cell splits at its first tab into a part drawn left-aligned and a part drawn flush right (at most 126
// characters); a cell without tab is all left part.
std::pair<std::string, std::string> SplitTabbedCell(const std::string& text);

class TListingGrid
{
public:
    TListingGrid();

    // The cells written; the widget points this at its grid's cells.
    TGridCells* Grid = nullptr;
    std::int32_t Record = 0;
    std::uint8_t ItemKind = 0;
    bool BuildingFilterAllowed = false;
    bool SearchWholeText = false;
    TIdCollector CollectIds;
    TGridFiller FillGrid;
    // Lets pending messages run between collecting and filling (a newer refill may start there).
    std::function<void()> Pump;

    // What the filter boxes hold now; an unset member is a box that is hidden.
    std::optional<std::string> SeekText;
    std::optional<std::int32_t> Building;  // the building combo's entry (unset: hidden or none; 0: all)
    std::optional<std::int32_t> KeySystem; // the locking-system combo's selected entry (unset: hidden)
    bool KeySystemShown = false;

    // Collects, filters and hands over to the filler unless a newer refill started meanwhile. The seek box's new
    // items, when the filler gave some, are returned (nullopt when nothing was filled or no seek box is shown).
    std::optional<std::vector<std::string>> Refill();
    // Forgets the record and empties the grid.
    void ClearContents();

    const TFillSequence& fills() const { return m_fills; }

private:
    TGridCells m_ownCells{3, 2, 0, 1};
    TFillSequence m_fills;
};
