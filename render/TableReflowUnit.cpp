#include "render/TableReflowUnit.h"

#include "render/DOMUnit.h"
#include "render/OutputAdapterForCanvasUnit.h"
#include "render/StreamedRows.h"
#include "render/XmlAsListUnit.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

// The widest columns lowered to one common bound, the highest that lets the first row fit, none below its limit:
// the room is taken from the widest first, so a narrower column keeps what it has.
TColumnWidths widestToABound(const std::vector<TColumnLimits>& columns, std::size_t rowCells, std::int32_t target)
{
    const auto at = [&](std::size_t i, std::int64_t bound) {
        return std::max<std::int64_t>(columns[i].minimum, std::min<std::int64_t>(columns[i].maximum, bound));
    };
    const auto rowAt = [&](std::int64_t bound) {
        std::int64_t width = 0;
        for (std::size_t i = 0; i < rowCells; ++i)
            width += at(i, bound);
        return width;
    };
    std::int64_t low = 0;
    std::int64_t high = 0;
    for (const TColumnLimits& c : columns)
        high = std::max<std::int64_t>(high, c.maximum);
    while (low < high) {
        const std::int64_t mid = low + (high - low + 1) / 2;
        if (rowAt(mid) <= target)
            low = mid;
        else
            high = mid - 1;
    }
    TColumnWidths result;
    for (std::size_t i = 0; i < columns.size(); ++i)
        result.widths.push_back(static_cast<std::int32_t>(at(i, low)));
    result.tableWidth = static_cast<std::int32_t>(std::min<std::int64_t>(rowAt(low), INT32_MAX));
    return result;
}

} // namespace

TColumnWidths fitColumnWidths(std::vector<TColumnStages> columns, std::size_t firstRowCells, std::int32_t target,
                              std::int32_t cssWidth,
                              const std::function<void(std::vector<TColumnStages>&)>& measureBreaks,
                              TColumnStage* stage)
{
    const auto keepOrder = [&columns](std::size_t from) {
        for (TColumnStages& c : columns)
            for (std::size_t k = std::max<std::size_t>(from, 1); k < stageCount; ++k)
                c[k] = std::min(c[k], c[k - 1]);
    };
    const auto limitsOf = [&columns](std::size_t lower, std::size_t upper) {
        std::vector<TColumnLimits> limits;
        limits.reserve(columns.size());
        for (const TColumnStages& c : columns)
            limits.push_back({c[lower], c[upper]});
        return limits;
    };
    keepOrder(1);
    const std::size_t rowCells = std::min(firstRowCells, columns.size());
    std::int64_t maxima = 0;
    for (std::size_t i = 0; i < rowCells; ++i)
        maxima += columns[i][stageMaximum];
    if (maxima <= target || rowCells == 0) {
        if (stage)
            *stage = stageMaximum;
        return reflowColumnWidths(limitsOf(stageMaximum, stageMaximum), firstRowCells, target, cssWidth);
    }
    for (std::size_t k = stageHeadingWrapped; k < stageCount; ++k) {
        if (k == stageValuesBroken && measureBreaks) {
            measureBreaks(columns);
            keepOrder(stageValuesBroken);
        }
        const std::vector<TColumnLimits> limits = limitsOf(k, k - 1);
        // Wrapping takes the room evenly, one step for every column (the shrink); breaking words takes it from the
        // widest columns first, so that only the longest words break.
        const bool wraps = k == stageHeadingWrapped || k == stageValuesWrapped;
        TColumnWidths widths =
            wraps ? reflowColumnWidths(limits, firstRowCells, target, 0) : widestToABound(limits, rowCells, target);
        if (widths.tableWidth <= target || k + 1 == stageCount) {
            if (stage)
                *stage = static_cast<TColumnStage>(k);
            if (wraps && cssWidth > widths.tableWidth)
                return reflowColumnWidths(limits, firstRowCells, target, cssWidth);
            return widths;
        }
    }
    return {};
}

TColumnStages columnStages(const TCellNeeds& heading, const TCellNeeds& values)
{
    TColumnStages c{};
    c[stageMaximum] = std::max(heading.maximum, values.maximum);
    c[stageHeadingWrapped] = std::max(heading.minimum, values.maximum);
    c[stageValuesWrapped] = std::max(heading.minimum, values.minimum);
    c[stageValuesBroken] = std::max(heading.minimum, values.broken);
    c[stageHeadingBroken] = std::max(heading.broken, values.broken);
    c[stageCrumbs] = std::max(heading.crumbs, values.crumbs);
    return c;
}

bool isNumberLike(std::string_view text)
{
    bool digit = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (std::string_view(".,:;/-+%'()").find(c) == std::string_view::npos)
            return false;
    }
    return digit;
}

TWordCharacters measureCharacters(const TWort& word, TOutputAdapter& adapter)
{
    TFontProps* const before = adapter.currentFont();
    adapter.SetFont(word.style.font, false);
    TWordCharacters characters;
    characters.widthsUpTo.push_back(0);
    const std::string_view text = word.text;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t end = TWort::characterEnd(text, i);
        characters.ends.push_back(end);
        characters.widthsUpTo.push_back(characters.widthsUpTo.back() +
                                        std::max(0.0, adapter.textWidth(text.substr(i, end - i))));
        i = end;
    }
    adapter.style.font = before;
    return characters;
}

namespace
{

constexpr std::size_t kShortestPiece = 3;

} // namespace

double narrowestWord(const TWort& word, TOutputAdapter& adapter, bool anywhere)
{
    if (isNumberLike(word.text))
        return word.width;
    const TWordCharacters characters = measureCharacters(word, adapter);
    const std::size_t n = characters.count();
    if (anywhere) {
        double widest = 0;
        for (std::size_t i = 0; i < n; ++i)
            widest = std::max(widest, characters.width(i, i + 1));
        return widest;
    }
    if (n < 2 * kShortestPiece)
        return characters.width(0, n);
    // A piece longer than five characters splits into pieces of three or more, each narrower: the narrowest
    // pieces of three or more are made of pieces of three to five. best[i]: the widest piece of the narrowest way
    // to break the characters from i on.
    constexpr double kNone = std::numeric_limits<double>::infinity();
    std::vector<double> best(n + 1, kNone);
    best[n] = 0;
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t length = kShortestPiece; length < 2 * kShortestPiece && i + length <= n; ++length)
            best[i] = std::min(best[i], std::max(characters.width(i, i + length), best[i + length]));
    return best[0];
}

std::vector<std::size_t> piecesOfThree(const TWordCharacters& characters, double room)
{
    const std::size_t n = characters.count();
    // fits[i]: the characters from i on break into pieces of three or more that fit.
    std::vector<char> fits(n + 1, 0);
    fits[n] = 1;
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = i + kShortestPiece; j <= n && characters.width(i, j) <= room; ++j)
            if (fits[j]) {
                fits[i] = 1;
                break;
            }
    std::vector<std::size_t> ends;
    if (n < 2 * kShortestPiece || !fits[0])
        return ends;
    for (std::size_t i = 0; i < n;) {
        std::size_t end = i;
        for (std::size_t j = i + kShortestPiece; j <= n && characters.width(i, j) <= room; ++j)
            if (fits[j])
                end = j;
        if (end == i)
            return {};
        if (end < n)
            ends.push_back(end);
        i = end;
    }
    return ends;
}

namespace
{

bool isCell(const TBlockElement* block)
{
    return block && (block->tagId() == tagTd || block->tagId() == tagTh);
}

bool standsInCell(const TBlockElement& block)
{
    for (const TBlockElement* b = block.parent; b; b = b->parent)
        if (isCell(b))
            return true;
    return false;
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

// How narrow the cell's content gets when its own words break: into pieces of three or more characters, or with
// anywhere between any characters (numbers and dates whole either way); any other inline element at its width, a
// nested block at its minimum (its words do not break).
std::int32_t narrowestContent(const TBlockElement& cell, TOutputAdapter& adapter, bool anywhere)
{
    const TElementsOfBlock* children = cell.children();
    const TFullLines* lines = children ? children->fullLines() : nullptr;
    if (!lines)
        return 0;
    double result = 0;
    for (const TFullLines::Item& item : lines->items()) {
        double width = 0;
        if (item.block) {
            width = static_cast<double>(item.block->widthResolver().minContent());
        } else {
            for (const TDrawElementBasis* element : item.text->elements) {
                const auto* word = dynamic_cast<const TWort*>(element);
                width = std::max(width,
                                 word ? narrowestWord(*word, adapter, anywhere) : static_cast<double>(element->width));
            }
        }
        result = lines->horizontal() ? result + width : std::max(result, width);
    }
    return roundToInt32(static_cast<float>(std::ceil(result)));
}

} // namespace

std::int32_t narrowestCellContent(const TBlockElement& cell, TOutputAdapter& adapter, bool anywhere)
{
    return narrowestContent(cell, adapter, anywhere);
}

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
        m_rows.push_back(rowOf(*item.block));
    }
}

TDomTable::Row TDomTable::rowOf(TBlockElement& block)
{
    Row row{&block, {}};
    if (TElementsOfBlock* cells = block.children(); cells && cells->fullLines())
        for (const TFullLines::Item& cell : cells->fullLines()->items())
            if (isCell(cell.block))
                row.cells.push_back(cell.block);
    return row;
}

void TDomTable::assignWidths(const Row& row, const std::vector<std::int32_t>& widths, TOutputAdapter* adapter)
{
    for (std::size_t i = 0; i < row.cells.size(); ++i) {
        TBlockElement& cell = *row.cells[i];
        assignCell(cell, widths[i]);
        cell.breakWordsAnywhere = adapter && cell.innerWidth < cell.widthResolver().minContent();
    }
    assignRow(row);
}

void TColumnGather::addRow(const TDomTable::Row& row, TOutputAdapter* adapter)
{
    const bool first = m_rows++ == 0;
    for (std::size_t i = 0; i < row.cells.size(); ++i) {
        TBlockElement& cell = *row.cells[i];
        const TWidthResolver& r = cell.widthResolver();
        const std::int32_t minimum = r.minContent() + r.extras();
        // As the shrink keeps every cell at its minimum, a maximum CSS holds lower does not count below it.
        const std::int32_t maximum = std::max(minimum, r.resolveOuter(TWidthResolver::maximum));
        if (first) {
            const std::int32_t broken =
                adapter && r.minContent() > 0 ? narrowestContent(cell, *adapter, false) + r.extras() : minimum;
            m_first.push_back({minimum, maximum, broken, cell.tagId() == tagTh});
            continue;
        }
        if (m_valuesMinimum.size() <= i) {
            m_valuesMinimum.resize(i + 1, 0);
            m_valuesMaximum.resize(i + 1, 0);
        }
        m_valuesMinimum[i] = std::max(m_valuesMinimum[i], minimum);
        m_valuesMaximum[i] = std::max(m_valuesMaximum[i], maximum);
    }
}

bool TColumnGather::heading() const
{
    return m_rows > 1 && !m_first.empty() &&
           std::all_of(m_first.begin(), m_first.end(), [](const Cell& c) { return c.th; });
}

std::vector<TColumnStages> TColumnGather::stages() const
{
    const bool isHeading = heading();
    std::vector<TColumnStages> columns;
    for (std::size_t i = 0; i < std::max(m_first.size(), m_valuesMinimum.size()); ++i) {
        std::int32_t headingMinimum = 0;
        std::int32_t headingMaximum = 0;
        std::int32_t valuesMinimum = i < m_valuesMinimum.size() ? m_valuesMinimum[i] : 0;
        std::int32_t valuesMaximum = i < m_valuesMaximum.size() ? m_valuesMaximum[i] : 0;
        if (i < m_first.size()) {
            if (isHeading) {
                headingMinimum = m_first[i].minimum;
                headingMaximum = m_first[i].maximum;
            } else {
                valuesMinimum = std::max(valuesMinimum, m_first[i].minimum);
                valuesMaximum = std::max(valuesMaximum, m_first[i].maximum);
            }
        }
        // The breaks are measured only when needed: until then they stand at the words whole.
        columns.push_back(columnStages({headingMaximum, headingMinimum, headingMinimum, headingMinimum},
                                       {valuesMaximum, valuesMinimum, valuesMinimum, valuesMinimum}));
    }
    return columns;
}

std::int32_t TColumnGather::firstRowBroken(std::size_t column) const
{
    return column < m_first.size() ? m_first[column].broken : 0;
}

std::int32_t TColumnGather::headingMinimum(std::size_t column) const
{
    return heading() && column < m_first.size() ? m_first[column].minimum : 0;
}

void TDomTable::reflow(TBlockElement& table, std::int32_t offeredWidth, TOutputAdapter* adapter)
{
    for (Row& row : m_rows)
        for (TBlockElement* cell : row.cells)
            cell->widthResolver().clearAssigned();
    TStreamedRows* const streamed = table.streamedRows();
    TColumnGather gathered;
    for (const Row& row : m_rows)
        gathered.addRow(row, adapter);
    const TColumnGather& gather = streamed ? streamed->columns() : gathered;
    std::vector<TColumnStages> columns = gather.stages();

    TWidthResolver& tableWidth = table.widthResolver();
    std::int32_t cssWidth = tableWidth.resolve(TWidthResolver::cssOnly) - tableWidth.extras();
    if (cssWidth > 0)
        table.fixBoxWidth(cssWidth);
    else
        cssWidth = 0;
    const std::int32_t target = cssWidth > 0 && cssWidth < offeredWidth ? cssWidth : offeredWidth;
    const std::size_t firstRowCells = gather.firstRowCells();
    // A column's narrowest when its cells' words break: a cell cannot go below it where its minimum is no more than
    // the column's so far, so such a cell is not measured (a long list's cells are mostly short).
    const auto measureBreaks = [&](std::vector<TColumnStages>& stages) {
        if (streamed) {
            streamed->measureBreaks(stages, *adapter);
        } else {
            for (std::size_t i = 0; i < stages.size(); ++i) {
                for (const TColumnStage stage : {stageHeadingBroken, stageCrumbs}) {
                    std::int32_t floor = 0;
                    for (const Row& row : m_rows) {
                        if (i >= row.cells.size())
                            continue;
                        TBlockElement& cell = *row.cells[i];
                        const TWidthResolver& r = cell.widthResolver();
                        if (r.minContent() + r.extras() > floor)
                            floor =
                                std::max(floor, narrowestContent(cell, *adapter, stage == stageCrumbs) + r.extras());
                    }
                    stages[i][stage] = floor;
                }
            }
        }
        // Every word in pieces of three, the heading's too; before that stage the heading's words stay whole.
        for (std::size_t i = 0; i < stages.size(); ++i) {
            stages[i][stageHeadingBroken] = std::max(stages[i][stageHeadingBroken], gather.firstRowBroken(i));
            stages[i][stageValuesBroken] = std::max(stages[i][stageHeadingBroken], gather.headingMinimum(i));
        }
    };
    const TColumnWidths widths =
        fitColumnWidths(std::move(columns), firstRowCells, target, cssWidth,
                        adapter ? std::function<void(std::vector<TColumnStages>&)>(measureBreaks) : nullptr);

    // Even its narrowest is wider than the room around it: the document is drawn smaller, as much as this table
    // needs. A table narrower than that room keeps overflowing only its own CSS width, as before; one in a cell
    // leaves it to the table around it.
    if (adapter && offeredWidth > 0 && widths.tableWidth > offeredWidth && !standsInCell(table))
        adapter->zoom = std::min(adapter->zoom, static_cast<double>(offeredWidth) / widths.tableWidth);

    for (const Row& row : m_rows)
        assignWidths(row, widths.widths, adapter);
    if (streamed)
        streamed->setColumnWidths(widths.widths, adapter);
    tableWidth.assign(widths.tableWidth);
}

std::int32_t TDomTable::equaliseRow(const Row& row)
{
    std::int32_t height = 0;
    for (TBlockElement* cell : row.cells)
        height = std::max(height, cell->outerHeight);
    for (TBlockElement* cell : row.cells) {
        cell->outerHeight = height;
        cell->innerHeight = std::max(height - cell->verticalExtras(), cell->cssHeight);
    }
    row.row->innerHeight = std::max(height, row.row->cssHeight);
    row.row->outerHeight = row.row->innerHeight + row.row->verticalExtras();
    return row.row->outerHeight;
}

void TDomTable::equaliseRowHeights(TBlockElement& table)
{
    std::int64_t sum = table.streamedRows() ? table.streamedRows()->heightSum() : 0;
    for (const Row& row : m_rows)
        sum += equaliseRow(row);
    table.innerHeight = static_cast<std::int32_t>(std::min<std::int64_t>(sum, INT32_MAX));
    table.outerHeight = table.innerHeight + table.verticalExtras();
}
