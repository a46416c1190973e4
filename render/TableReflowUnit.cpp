#include "render/TableReflowUnit.h"

#include "render/DOMUnit.h"
#include "render/XmlAsListUnit.h"

#include <algorithm>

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

} // namespace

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

void TDomTable::reflow(TBlockElement& table, std::int32_t offeredWidth)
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
            limits.minimum = std::max(limits.minimum, r.minContent() + r.extras());
            limits.maximum = std::max(limits.maximum, r.resolveOuter(TWidthResolver::maximum));
            found = true;
        }
        if (!found)
            break;
        columns.push_back(limits);
    }

    TWidthResolver& tableWidth = table.widthResolver();
    std::int32_t cssWidth = tableWidth.resolve(TWidthResolver::cssOnly) - tableWidth.extras();
    if (cssWidth > 0)
        table.box.width.setFixed(cssWidth);
    else
        cssWidth = 0;
    const std::int32_t target = cssWidth > 0 && cssWidth < offeredWidth ? cssWidth : offeredWidth;
    const std::size_t firstRowCells = m_rows.empty() ? 0 : m_rows.front().cells.size();
    const TColumnWidths widths = reflowColumnWidths(columns, firstRowCells, target, cssWidth);

    for (const Row& row : m_rows) {
        for (std::size_t i = 0; i < row.cells.size(); ++i)
            assignCell(*row.cells[i], widths.widths[i]);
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
            cell->innerHeight = std::max(height - cell->verticalExtras, cell->cssHeight);
        }
        row.row->innerHeight = std::max(height, row.row->cssHeight);
        row.row->outerHeight = row.row->innerHeight + row.row->verticalExtras;
        sum += row.row->outerHeight;
    }
    table.innerHeight = static_cast<std::int32_t>(std::min<std::int64_t>(sum, INT32_MAX));
    table.outerHeight = table.innerHeight + table.verticalExtras;
}
