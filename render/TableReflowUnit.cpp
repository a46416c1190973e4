#include "render/TableReflowUnit.h"

#include "render/DOMUnit.h"
#include "render/XmlAsListUnit.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{

// Widths after lowering every column's maximum by step, never below its minimum; shrinkable counts the columns
// that could go lower still.
std::int64_t shrunkRowWidth(const std::vector<TColumnLimits>& columns, std::size_t rowCells, std::int64_t step,
                            int& shrinkable)
{
    shrinkable = 0;
    std::int64_t width = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::int64_t lowered = static_cast<std::int64_t>(columns[i].maximum) - step;
        if (lowered > columns[i].minimum)
            ++shrinkable;
        if (i < rowCells)
            width += std::max<std::int64_t>(columns[i].minimum, lowered);
    }
    return width;
}

} // namespace

TColumnWidths reflowColumnWidths(const std::vector<TColumnLimits>& columns, std::size_t firstRowCells,
                                 std::int32_t target, std::int32_t cssWidth)
{
    TColumnWidths result;
    if (columns.empty() || firstRowCells == 0) {
        result.widths.assign(columns.size(), 0);
        return result;
    }
    const std::size_t rowCells = std::min(firstRowCells, columns.size());

    // The one-unit shrink rounds stop at the first step where nothing can shrink or the row fits; both only grow
    // more likely with the step, so that step is searched instead of counted.
    std::int64_t low = 0;
    std::int64_t high = 0;
    for (const TColumnLimits& c : columns)
        high = std::max<std::int64_t>(high, static_cast<std::int64_t>(c.maximum) - c.minimum);
    auto stops = [&](std::int64_t step) {
        int shrinkable = 0;
        const std::int64_t width = shrunkRowWidth(columns, rowCells, step, shrinkable);
        return shrinkable == 0 || width <= target;
    };
    while (low < high) {
        const std::int64_t mid = low + (high - low) / 2;
        if (stops(mid))
            high = mid;
        else
            low = mid + 1;
    }
    for (const TColumnLimits& c : columns)
        result.widths.push_back(
            static_cast<std::int32_t>(std::max<std::int64_t>(c.minimum, static_cast<std::int64_t>(c.maximum) - low)));
    auto rowWidth = [&] {
        std::int64_t width = 0;
        for (std::size_t i = 0; i < rowCells; ++i)
            width += result.widths[i];
        return static_cast<std::int32_t>(std::min<std::int64_t>(width, INT32_MAX));
    };
    result.tableWidth = rowWidth();

    if (result.tableWidth < cssWidth) {
        // Grown from the maxima only when they fit: a row that had to shrink can end a few units below the CSS
        // width (every round takes a unit from each column still shrinking), and its maxima are wider than the
        // table may get.
        if (low == 0)
            for (std::size_t i = 0; i < columns.size(); ++i)
                result.widths[i] = columns[i].maximum;
        const std::int64_t share =
            (static_cast<std::int64_t>(cssWidth) - rowWidth()) / static_cast<std::int64_t>(columns.size());
        if (share > 0)
            for (std::size_t i = 0; i < columns.size(); ++i)
                result.widths[i] = static_cast<std::int32_t>(columns[i].maximum + share);
        result.tableWidth = rowWidth();
    }
    return result;
}

namespace
{

// The highest value up to high at which the first row, each column as wide as columnAt gives for the value (never
// wider for a lower one), fits the target; 0 when none does.
std::int64_t highestThatFits(std::size_t rowCells, std::int64_t high, std::int32_t target,
                             const std::function<std::int64_t(std::size_t, std::int64_t)>& columnAt)
{
    auto rowAt = [&](std::int64_t value) {
        std::int64_t width = 0;
        for (std::size_t i = 0; i < rowCells; ++i)
            width += columnAt(i, value);
        return width;
    };
    std::int64_t low = 0;
    while (low < high) {
        const std::int64_t mid = low + (high - low + 1) / 2;
        if (rowAt(mid) <= target)
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

// The first step of lowering, where the rows below the first keep their words whole: the columns whose minimum the
// first row alone sets (a heading over short values or over none) give way, the widest first, to one common bound,
// the highest that lets the row fit, each no lower than the widest of its floor and the rest. So the headings share
// the room evenly: one a little wider than its values stays whole, and none is left a letter wide while another
// beside it keeps its room above its values. False, changing nothing, when even their lowest widths leave the row
// too wide.
bool lowerFirstRowMinimaToFit(std::vector<TColumnLimits>& columns,
                              const std::function<std::int32_t(std::size_t)>& floorOf, std::size_t rowCells,
                              std::int32_t target)
{
    std::vector<std::int64_t> lowest(rowCells, -1);
    std::int64_t least = 0;
    std::int64_t widest = 0;
    for (std::size_t i = 0; i < rowCells; ++i) {
        const TColumnLimits& c = columns[i];
        if (c.restMinimum >= 0 && c.restMinimum < c.minimum) {
            lowest[i] = std::min<std::int64_t>(c.minimum, std::max(c.restMinimum, floorOf(i)));
            widest = std::max<std::int64_t>(widest, c.minimum);
        }
        least += lowest[i] >= 0 ? lowest[i] : c.minimum;
    }
    if (least > target)
        return false;
    auto lowered = [&](std::size_t i, std::int64_t bound) {
        return lowest[i] >= 0 ? std::max(lowest[i], std::min<std::int64_t>(columns[i].minimum, bound))
                              : columns[i].minimum;
    };
    const std::int64_t bound = highestThatFits(rowCells, widest, target, lowered);
    for (std::size_t i = 0; i < rowCells; ++i)
        columns[i].minimum = static_cast<std::int32_t>(lowered(i, bound));
    return true;
}

} // namespace

bool lowerMinimaToFit(std::vector<TColumnLimits>& columns, const std::function<std::int32_t(std::size_t)>& floorOf,
                      std::size_t firstRowCells, std::int32_t target)
{
    const std::size_t rowCells = std::min(firstRowCells, columns.size());
    std::int64_t widest = 0;
    std::int64_t minima = 0;
    for (std::size_t i = 0; i < rowCells; ++i) {
        widest = std::max<std::int64_t>(widest, columns[i].minimum);
        minima += columns[i].minimum;
    }
    if (minima <= target)
        return false;
    if (lowerFirstRowMinimaToFit(columns, floorOf, rowCells, target))
        return true;
    std::vector<std::optional<std::int32_t>> floors(rowCells);
    auto lowered = [&](std::size_t i, std::int64_t bound) {
        const std::int64_t floor = floors[i] ? std::min(*floors[i], columns[i].minimum) : 0;
        return std::max(floor, std::min<std::int64_t>(columns[i].minimum, bound));
    };
    // A floor not yet known counts as 0, which only makes the bound higher; every column found above it is asked for
    // its floor and the bound sought again, until every column above the bound has its floor.
    std::int64_t bound = 0;
    for (bool asked = true; asked;) {
        bound = highestThatFits(rowCells, widest, target, lowered);
        asked = false;
        for (std::size_t i = 0; i < rowCells; ++i)
            if (columns[i].minimum > bound && !floors[i]) {
                floors[i] = std::max(0, floorOf(i));
                asked = true;
            }
    }
    bool any = false;
    for (std::size_t i = 0; i < rowCells; ++i) {
        const auto minimum = static_cast<std::int32_t>(lowered(i, bound));
        if (minimum < columns[i].minimum) {
            columns[i].minimum = minimum;
            any = true;
        }
    }
    return any;
}

namespace
{

bool isCell(const TBlockElement* block)
{
    return block && (block->tagId() == tagTd || block->tagId() == tagTh);
}

// Gives the cell an outer width; its inner width follows.
void assignCell(TBlockElement& cell, std::int32_t outerWidth)
{
    TWidthResolver& r = cell.widthResolver();
    r.assign(outerWidth);
    cell.innerWidth = r.resolve(TWidthResolver::minimum);
    cell.outerWidth = cell.innerWidth + r.extras();
}

std::int32_t assignRow(const TDomTable::Row& row)
{
    std::int64_t width = 0;
    for (TBlockElement* cell : row.cells)
        width += cell->widthResolver().assignedOuter().value_or(0);
    const auto clamped = static_cast<std::int32_t>(std::min<std::int64_t>(width, INT32_MAX));
    assignCell(*row.row, clamped);
    return clamped;
}

// How narrow the cell's content gets when its own words break anywhere: the widest character of a word, the width
// of any other inline element, a nested block at its minimum (its words do not break).
std::int32_t narrowestContent(const TBlockElement& cell, TOutputAdapter& adapter)
{
    const TElementsOfBlock* children = cell.children();
    const TFullLines* lines = children ? children->fullLines() : nullptr;
    if (!lines)
        return 0;
    float result = 0;
    for (const TFullLines::Item& item : lines->items()) {
        float width = 0;
        if (item.block) {
            width = static_cast<float>(item.block->widthResolver().minContent());
        } else {
            for (const TDrawElementBasis* element : item.text->elements) {
                const auto* word = dynamic_cast<const TWort*>(element);
                width = std::max(width, word ? word->widestCharacter(adapter) : element->width);
            }
        }
        result = lines->horizontal() ? result + width : std::max(result, width);
    }
    return roundToInt32(std::ceil(result));
}

} // namespace

TDomTable::TDomTable() = default;

TDomTable::~TDomTable() = default;

void TDomTable::build(TBlockElement& table)
{
    m_rows.clear();
    TElementsOfBlock* children = table.children();
    if (!children || !children->fullLines())
        return;
    for (const TFullLines::Item& item : children->fullLines()->items()) {
        if (!item.block || item.block->tagId() != tagTr)
            continue;
        Row row{item.block, {}};
        if (TElementsOfBlock* cells = item.block->children(); cells && cells->fullLines())
            for (const TFullLines::Item& cell : cells->fullLines()->items())
                if (isCell(cell.block))
                    row.cells.push_back(cell.block);
        m_rows.push_back(std::move(row));
    }
}

void TDomTable::reflow(TBlockElement& table, std::int32_t offeredWidth, TOutputAdapter* adapter)
{
    std::vector<TColumnLimits> columns;
    for (Row& row : m_rows)
        for (TBlockElement* cell : row.cells)
            cell->widthResolver().clearAssigned();
    for (std::size_t i = 0;; ++i) {
        bool found = false;
        TColumnLimits limits;
        for (const Row& row : m_rows) {
            if (i >= row.cells.size())
                continue;
            TWidthResolver& r = row.cells[i]->widthResolver();
            const std::int32_t minimum = r.minContent() + r.extras();
            limits.minimum = std::max(limits.minimum, minimum);
            limits.maximum = std::max(limits.maximum, r.resolveOuter(TWidthResolver::maximum));
            // A cell without content below the first row leaves its column empty there (0).
            if (&row != &m_rows.front())
                limits.restMinimum = std::max(limits.restMinimum, r.minContent() > 0 ? minimum : 0);
            found = true;
        }
        if (!found)
            break;
        columns.push_back(limits);
    }

    TWidthResolver& tableWidth = table.widthResolver();
    std::int32_t cssWidth = tableWidth.resolve(TWidthResolver::cssOnly) - tableWidth.extras();
    if (cssWidth > 0)
        table.fixBoxWidth(cssWidth);
    else
        cssWidth = 0;
    const std::int32_t target = cssWidth > 0 && cssWidth < offeredWidth ? cssWidth : offeredWidth;
    const std::size_t firstRowCells = m_rows.empty() ? 0 : m_rows.front().cells.size();
    // A column's floor: its widest cell when the cells' words break anywhere. A cell cannot go below its minimum,
    // so cells whose minimum is no more than the floor so far are not measured.
    auto floorOf = [&](std::size_t column) {
        std::int32_t floor = 0;
        for (const Row& row : m_rows) {
            if (column >= row.cells.size())
                continue;
            TBlockElement& cell = *row.cells[column];
            const TWidthResolver& r = cell.widthResolver();
            if (r.minContent() + r.extras() > floor)
                floor = std::max(floor, narrowestContent(cell, *adapter) + r.extras());
        }
        return floor;
    };
    const bool lowered = adapter && lowerMinimaToFit(columns, floorOf, firstRowCells, target);
    const TColumnWidths widths = reflowColumnWidths(columns, firstRowCells, target, cssWidth);

    for (const Row& row : m_rows) {
        for (std::size_t i = 0; i < row.cells.size(); ++i) {
            TBlockElement& cell = *row.cells[i];
            assignCell(cell, widths.widths[i]);
            cell.breakWordsAnywhere = lowered && cell.innerWidth < cell.widthResolver().minContent();
        }
        assignRow(row);
    }
    tableWidth.assign(widths.tableWidth);
}

void TDomTable::equaliseRowHeights(TBlockElement& table)
{
    std::int64_t sum = 0;
    for (const Row& row : m_rows) {
        std::int32_t height = 0;
        for (TBlockElement* cell : row.cells)
            height = std::max(height, cell->outerHeight);
        for (TBlockElement* cell : row.cells) {
            cell->outerHeight = height;
            cell->innerHeight = std::max(height - cell->verticalExtras(), cell->cssHeight);
        }
        row.row->innerHeight = std::max(height, row.row->cssHeight);
        row.row->outerHeight = row.row->innerHeight + row.row->verticalExtras();
        sum += row.row->outerHeight;
    }
    table.innerHeight = static_cast<std::int32_t>(std::min<std::int64_t>(sum, INT32_MAX));
    table.outerHeight = table.innerHeight + table.verticalExtras();
}
