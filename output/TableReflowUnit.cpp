#include "output/TableReflowUnit.h"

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
