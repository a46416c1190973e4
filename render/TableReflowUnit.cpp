#include "render/TableReflowUnit.h"

#include "foundation/TextChars.h"
#include "render/DOMUnit.h"
#include "render/FontStoreUnit.h"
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

// How much larger wrapping the values must draw a table that is drawn smaller either way.
constexpr double kWrapGain = 1.1;

std::size_t stageBefore(std::size_t k)
{
    // The headings over empty columns break only where that alone keeps every value on one line: the values wrap
    // from the headings whole.
    return k == stageValuesWrapped ? stageHeadingWrapped : k - 1;
}

} // namespace

TColumnWidths fitColumnWidths(std::vector<TColumnStages> columns, std::size_t firstRowCells, std::int32_t target,
                              std::int32_t cssWidth,
                              const std::function<void(std::vector<TColumnStages>&)>& measureBreaks,
                              TColumnStage* stage, const TTableRoom& room)
{
    const auto keepOrder = [&columns](std::size_t from) {
        for (TColumnStages& c : columns)
            for (std::size_t k = std::max<std::size_t>(from, 1); k < stageCount; ++k)
                c[k] = std::min(c[k], c[stageBefore(k)]);
    };
    const auto limitsOf = [&columns](std::size_t lower, std::size_t upper) {
        std::vector<TColumnLimits> limits;
        limits.reserve(columns.size());
        for (const TColumnStages& c : columns)
            limits.push_back({c[lower], c[upper]});
        return limits;
    };
    const auto foundAt = [stage](TColumnWidths widths, std::size_t k) {
        if (stage)
            *stage = static_cast<TColumnStage>(k);
        return widths;
    };
    keepOrder(1);
    const std::size_t rowCells = std::min(firstRowCells, columns.size());
    std::int64_t maxima = 0;
    for (std::size_t i = 0; i < rowCells; ++i)
        maxima += columns[i][stageMaximum];
    if (maxima <= target || rowCells == 0)
        return foundAt(reflowColumnWidths(limitsOf(stageMaximum, stageMaximum), firstRowCells, target, cssWidth),
                       stageMaximum);
    const std::int32_t roomWidth = room.width > 0 ? room.width : target;
    // The values wrap only where that draws the table noticeably larger: a row of two lines takes twice the paper
    // for a few hundredths of size. Where every value on one line needs the table drawn at most a tenth smaller than
    // with them wrapped (at its size, or smaller either way), they stay on one line.
    TColumnWidths oneLine; // every value on one line, at its narrowest
    const auto oneLineRather = [&](double wrappedZoom) {
        oneLine.zoom = static_cast<double>(roomWidth) / std::max(oneLine.tableWidth, 1);
        return roomWidth == target && oneLine.zoom < 1.0 && oneLine.zoom >= room.smallestZoom &&
               oneLine.zoom * kWrapGain > wrappedZoom;
    };
    // Wrapping takes the room evenly, one step for every column (the shrink).
    TColumnWidths whole;
    for (std::size_t k = stageHeadingWrapped; k <= stageHyphensWrapped; ++k) {
        const std::vector<TColumnLimits> limits = limitsOf(k, stageBefore(k));
        whole = reflowColumnWidths(limits, firstRowCells, target, 0);
        if (whole.tableWidth <= target) {
            if (k >= stageValuesWrapped && oneLineRather(1.0))
                return foundAt(oneLine, stageEmptyHeadingsBroken);
            return foundAt(
                cssWidth > whole.tableWidth ? reflowColumnWidths(limits, firstRowCells, target, cssWidth) : whole, k);
        }
        if (k == stageEmptyHeadingsBroken)
            oneLine = whole;
    }
    // Every column at its narrowest with its words whole: a row the room holds overflows only its target; a wider
    // one is drawn smaller as far as that keeps its text readable.
    if (whole.tableWidth <= roomWidth || roomWidth <= 0)
        return foundAt(whole, stageHyphensWrapped);
    whole.zoom = static_cast<double>(roomWidth) / whole.tableWidth;
    if (oneLine.widths != whole.widths && oneLineRather(whole.zoom))
        return foundAt(oneLine, stageEmptyHeadingsBroken);
    if (whole.zoom >= room.smallestZoom)
        return foundAt(whole, stageHyphensWrapped);
    // At the smallest zoom words break, the widest columns first: the room is taken from them, so a narrower column
    // keeps its words whole.
    const double smallest = std::clamp(room.smallestZoom, 0.01, 1.0);
    const auto atFloor = static_cast<std::int32_t>(std::min<double>(INT32_MAX, std::floor(roomWidth / smallest)));
    for (std::size_t k = stageHeadingBroken; k < stageCount; ++k) {
        if (k == stageValuesBroken && measureBreaks) {
            measureBreaks(columns);
            keepOrder(stageValuesBroken);
        }
        TColumnWidths broken = widestToABound(limitsOf(k, stageBefore(k)), rowCells, atFloor);
        const bool fits = broken.tableWidth <= atFloor;
        // Too wide at the floor even with every word in pieces: every column at its narrowest broken, drawn only as
        // much smaller as that needs (whole words would need far more).
        if (fits || k + 1 == stageCount) {
            broken.zoom = broken.tableWidth > roomWidth ? static_cast<double>(roomWidth) / broken.tableWidth : 1.0;
            return foundAt(broken, k);
        }
    }
    return foundAt(whole, stageHyphensWrapped);
}

TColumnStages columnStages(const TCellNeeds& heading, const TCellNeeds& values)
{
    TColumnStages c{};
    c[stageMaximum] = std::max(heading.maximum, values.maximum);
    c[stageHeadingWrapped] = std::max(heading.minimum, values.maximum);
    c[stageEmptyHeadingsBroken] = values.empty ? std::max(heading.broken, values.maximum) : c[stageHeadingWrapped];
    c[stageValuesWrapped] = std::max(heading.minimum, values.minimum);
    c[stageHyphensWrapped] = std::max(heading.hyphens, values.hyphens);
    c[stageHeadingBroken] = std::max(heading.broken, values.hyphens);
    c[stageValuesBroken] = std::max(heading.broken, values.broken);
    return c;
}

double smallestZoomFor(std::int32_t smallestTextPt)
{
    return smallestTextPt > kSmallestTextPt ? static_cast<double>(kSmallestTextPt) / smallestTextPt : 1.0;
}

bool isNumberLike(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isLetterCharacter(char32_t c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // Latin-1's signs, the general punctuation, symbols, arrows and dingbats, CJK and full-width punctuation.
    const bool sign = c <= 0xBF || c == 0xD7 || c == 0xF7 || (c >= 0x2000 && c <= 0x2BFF) ||
                      (c >= 0x3000 && c <= 0x303F) || (c >= 0xFE10 && c <= 0xFE6F) || (c >= 0xFF01 && c <= 0xFF20) ||
                      (c >= 0xFF3B && c <= 0xFF40) || (c >= 0xFF5B && c <= 0xFF65);
    return !sign;
}

TWordCharacters wordCharacters(std::string_view text, const std::function<double(std::string_view)>& measure)
{
    TWordCharacters characters;
    characters.widthsUpTo.push_back(0);
    characters.lettersUpTo.push_back(0);
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t end = TWort::characterEnd(text, i);
        const Utf8Sequence first = utf8ShapeAt(text, i);
        characters.ends.push_back(end);
        characters.widthsUpTo.push_back(characters.widthsUpTo.back() + std::max(0.0, measure(text.substr(i, end - i))));
        characters.lettersUpTo.push_back(characters.lettersUpTo.back() +
                                         (first.length != 0 && isLetterCharacter(first.codePoint) ? 1 : 0));
        i = end;
    }
    characters.hyphen = std::max(0.0, measure("-"));
    return characters;
}

TWordCharacters measureCharacters(const TWort& word, TOutputAdapter& adapter)
{
    TFontProps* const before = adapter.currentFont();
    adapter.SetFont(word.style.font, false);
    TWordCharacters characters =
        wordCharacters(word.text, [&adapter](std::string_view character) { return adapter.textWidth(character); });
    adapter.style.font = before;
    return characters;
}

namespace
{

constexpr std::size_t kShortestPiece = 4;

// The width of the characters from i to j of a part ending at to as a piece, with the hyphen it shows (pieceHyphen).
double pieceWidth(const TWordCharacters& characters, std::size_t i, std::size_t j, std::size_t to)
{
    return characters.width(i, j) + (pieceHyphen(characters, j, to) ? characters.hyphen : 0.0);
}

// How narrow the characters from..to get in pieces of kShortestPiece letters or more, each with its hyphen; as wide
// as they are when too few to break.
double narrowestPieces(const TWordCharacters& characters, std::size_t from, std::size_t to)
{
    const std::size_t n = to - from;
    if (characters.letters(from, to) < 2 * kShortestPiece)
        return characters.width(from, to);
    // A piece of twice the shortest or more splits into two, each narrower: the narrowest pieces are made of pieces
    // shorter than that. best[i]: the widest piece of the narrowest way to break the characters from i on.
    constexpr double kNone = std::numeric_limits<double>::infinity();
    std::vector<double> best(n + 1, kNone);
    best[n] = 0;
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = i + 1; j <= n; ++j) {
            const std::size_t letters = characters.letters(from + i, from + j);
            if (letters >= 2 * kShortestPiece)
                break;
            if (letters >= kShortestPiece)
                best[i] = std::min(best[i], std::max(pieceWidth(characters, from + i, from + j, to), best[j]));
        }
    return best[0];
}

// The ends of the pieces (to the last) of the characters from..to, each of kShortestPiece letters or more and as
// long as fits the room with its hyphen; empty when that cannot be.
std::vector<std::size_t> piecesThatFit(const TWordCharacters& characters, std::size_t from, std::size_t to, double room)
{
    const std::size_t n = to - from;
    if (characters.letters(from, to) < 2 * kShortestPiece)
        return {};
    // The characters alone grow with j; the last piece shows no hyphen, so it is tried even where the one before
    // with its hyphen did not fit.
    const auto within = [&](std::size_t i, std::size_t j) { return characters.width(from + i, from + j) <= room; };
    const auto fitsRoom = [&](std::size_t i, std::size_t j) {
        return pieceWidth(characters, from + i, from + j, to) <= room;
    };
    const auto longEnough = [&](std::size_t i, std::size_t j) {
        return characters.letters(from + i, from + j) >= kShortestPiece;
    };
    // fits[i]: the characters from i on break into pieces that fit.
    std::vector<char> fits(n + 1, 0);
    fits[n] = 1;
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = i + 1; j <= n && within(i, j); ++j)
            if (fits[j] && longEnough(i, j) && fitsRoom(i, j)) {
                fits[i] = 1;
                break;
            }
    if (!fits[0])
        return {};
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i < n;) {
        std::size_t end = i;
        for (std::size_t j = i + 1; j <= n && within(i, j); ++j)
            if (fits[j] && longEnough(i, j) && fitsRoom(i, j))
                end = j;
        ends.push_back(from + end);
        i = end;
    }
    return ends;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

bool pieceHyphen(const TWordCharacters& characters, std::size_t end, std::size_t partEnd)
{
    return end > 0 && end < partEnd && characters.letters(end - 1, end) == 1;
}

bool hyphenMayEndLine(std::string_view text, std::size_t at)
{
    if (at == 0 || at + 1 >= text.size() || text[at] != '-' || text[at - 1] == '-' || text[at + 1] == '-' ||
        isDigit(text[at + 1]))
        return false;
    if (!isNumberLike(text))
        return true;
    const auto isName = [](std::string_view part) {
        if (isNumberLike(part))
            return false;
        std::size_t letters = 0;
        for (std::size_t i = 0; i < part.size() && letters < 2;) {
            const Utf8Sequence character = utf8ShapeAt(part, i);
            if (character.length != 0 && isLetterCharacter(character.codePoint))
                ++letters;
            i += std::max<std::size_t>(character.length, 1);
        }
        return letters >= 2;
    };
    const std::size_t before = text.rfind('-', at - 1);
    const std::size_t partStart = before == std::string_view::npos ? 0 : before + 1;
    const std::size_t after = text.find('-', at + 1);
    const std::size_t partEnd = after == std::string_view::npos ? text.size() : after;
    return isName(text.substr(partStart, at - partStart)) && isName(text.substr(at + 1, partEnd - at - 1));
}

std::vector<std::size_t> hyphenEnds(std::string_view text, const TWordCharacters& characters)
{
    std::vector<std::size_t> ends;
    for (std::size_t k = 1; k + 1 < characters.count(); ++k) {
        const std::size_t at = characters.ends[k - 1];
        if (characters.ends[k] == at + 1 && hyphenMayEndLine(text, at))
            ends.push_back(k + 1);
    }
    return ends;
}

double narrowestWord(const TWort& word, TOutputAdapter& adapter, bool broken)
{
    const std::string_view text = word.text;
    // A word of fewer bytes than two pieces has fewer characters too.
    const bool breaks = broken && text.size() >= 2 * kShortestPiece;
    if (isNumberLike(text) || (!breaks && text.find('-') == std::string_view::npos))
        return word.width;
    const TWordCharacters characters = measureCharacters(word, adapter);
    std::vector<std::size_t> parts = hyphenEnds(text, characters);
    parts.push_back(characters.count());
    double widest = 0;
    std::size_t from = 0;
    for (const std::size_t to : parts) {
        widest = std::max(widest, broken ? narrowestPieces(characters, from, to) : characters.width(from, to));
        from = to;
    }
    return widest;
}

std::vector<std::size_t> wordLineEnds(const TWordCharacters& characters, const std::vector<std::size_t>& hyphens,
                                      double room)
{
    const std::size_t n = characters.count();
    std::vector<std::size_t> stops = hyphens;
    stops.push_back(n);
    std::vector<std::size_t> ends;
    std::size_t next = 0; // the first stop after the line's start
    for (std::size_t start = 0; start < n;) {
        while (stops[next] <= start)
            ++next;
        std::size_t end = start;
        for (std::size_t s = next; s < stops.size() && characters.width(start, stops[s]) <= room; ++s)
            end = stops[s];
        if (end == start) {
            // The part alone is wider than the room: its pieces end lines, the last one begins the next.
            const std::vector<std::size_t> pieces = piecesThatFit(characters, start, stops[next], room);
            if (pieces.size() >= 2) {
                ends.insert(ends.end(), pieces.begin(), pieces.end() - 1);
                start = pieces[pieces.size() - 2];
                continue;
            }
            end = stops[next];
        }
        if (end < n)
            ends.push_back(end);
        start = end;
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

// How narrow the cell's content gets when its own words wrap after their hyphens, or break into pieces as well
// (numbers and dates whole either way); a picture drawn as narrow as the cell (it gives way before the page is drawn
// smaller), any other inline element at its width, a nested block at its minimum (its words do not break).
std::int32_t narrowestContent(const TBlockElement& cell, TOutputAdapter& adapter, bool broken)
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
                if (isKind(element, TDrawKind::picture))
                    continue;
                const auto* word = asWord(element);
                width =
                    std::max(width, word ? narrowestWord(*word, adapter, broken) : static_cast<double>(element->width));
            }
        }
        result = lines->horizontal() ? result + width : std::max(result, width);
    }
    return roundToInt32(static_cast<float>(std::ceil(result)));
}

} // namespace

void narrowestBroken(const TDomTable::Row& row, TOutputAdapter& adapter, std::vector<std::int32_t>& narrowest)
{
    std::size_t column = 0;
    for (TBlockElement* cell : row.cells) {
        const std::size_t span = cell->columnSpan();
        const std::size_t first = column;
        column += span;
        if (first >= narrowest.size())
            break;
        const std::size_t end = std::min(column, narrowest.size());
        const TWidthResolver& r = cell->widthResolver();
        // A cell cannot widen its columns where its minimum is no more than their narrowest so far: not measured (a
        // long list's cells are mostly short).
        if (spanShare(r.minContent() + r.extras(), span) <=
            *std::min_element(narrowest.begin() + static_cast<std::ptrdiff_t>(first),
                              narrowest.begin() + static_cast<std::ptrdiff_t>(end)))
            continue;
        const std::int32_t share = spanShare(narrowestContent(*cell, adapter, true) + r.extras(), span);
        for (std::size_t c = first; c < end; ++c)
            narrowest[c] = std::max(narrowest[c], share);
    }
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

std::int32_t spanShare(std::int32_t width, std::size_t span)
{
    const auto columns = static_cast<std::int64_t>(std::max<std::size_t>(span, 1));
    return static_cast<std::int32_t>((static_cast<std::int64_t>(width) + columns - 1) / columns);
}

void TDomTable::assignWidths(const Row& row, const std::vector<std::int32_t>& widths, TOutputAdapter* adapter)
{
    std::size_t column = 0;
    for (TBlockElement* cell : row.cells) {
        const std::size_t span = cell->columnSpan();
        std::int64_t width = 0;
        for (std::size_t c = column; c < column + span && c < widths.size(); ++c)
            width += widths[c];
        column += span;
        assignCell(*cell, static_cast<std::int32_t>(std::min<std::int64_t>(width, INT32_MAX)));
        cell->breakWordsAnywhere = adapter && cell->innerWidth < cell->widthResolver().minContent();
    }
    assignRow(row);
}

void TColumnGather::addRow(const TDomTable::Row& row, TOutputAdapter* adapter)
{
    const bool first = m_rows++ == 0;
    std::size_t column = 0;
    for (TBlockElement* spanning : row.cells) {
        TBlockElement& cell = *spanning;
        // A cell over several columns asks of each an even share of what it needs.
        const std::size_t span = cell.columnSpan();
        const std::size_t i = column;
        column += span;
        const TWidthResolver& r = cell.widthResolver();
        const bool held = r.resolve(TWidthResolver::maximum) > 0;
        const std::int32_t minimum = r.minContent() + r.extras();
        // As the shrink keeps every cell at its minimum, a maximum CSS holds lower does not count below it.
        const std::int32_t maximum = std::max(minimum, r.resolveOuter(TWidthResolver::maximum));
        if (r.minContent() > 0) {
            const std::int32_t size = fontSizeOf(cell.style.font);
            m_smallestText = m_smallestText > 0 ? std::min(m_smallestText, size) : size;
        }
        const bool measure = adapter && r.minContent() > 0;
        if (first) {
            const std::int32_t hyphens = measure ? narrowestContent(cell, *adapter, false) + r.extras() : minimum;
            const std::int32_t broken = measure ? narrowestContent(cell, *adapter, true) + r.extras() : minimum;
            m_first.insert(m_first.end(), span,
                           {spanShare(minimum, span), spanShare(maximum, span), spanShare(hyphens, span),
                            spanShare(broken, span), cell.tagId() == tagTh, held});
            continue;
        }
        if (m_valuesMinimum.size() < column) {
            m_valuesMinimum.resize(column, 0);
            m_valuesMaximum.resize(column, 0);
            m_valuesHyphens.resize(column, 0);
            m_valuesHeld.resize(column, 0);
        }
        if (held)
            std::fill(m_valuesHeld.begin() + static_cast<std::ptrdiff_t>(i),
                      m_valuesHeld.begin() + static_cast<std::ptrdiff_t>(column), 1);
        const std::int32_t minimumShare = spanShare(minimum, span);
        for (std::size_t c = i; c < column; ++c) {
            m_valuesMinimum[c] = std::max(m_valuesMinimum[c], minimumShare);
            m_valuesMaximum[c] = std::max(m_valuesMaximum[c], spanShare(maximum, span));
        }
        // A cell whose minimum is no wider than its columns' so far cannot widen them: not measured.
        if (minimumShare > *std::min_element(m_valuesHyphens.begin() + static_cast<std::ptrdiff_t>(i),
                                             m_valuesHyphens.begin() + static_cast<std::ptrdiff_t>(column))) {
            const std::int32_t hyphens =
                spanShare(measure ? narrowestContent(cell, *adapter, false) + r.extras() : minimum, span);
            for (std::size_t c = i; c < column; ++c)
                m_valuesHyphens[c] = std::max(m_valuesHyphens[c], hyphens);
        }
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
        TCellNeeds heading;
        TCellNeeds values;
        values.empty = true;
        if (i < m_valuesMinimum.size())
            values = {m_valuesMaximum[i], m_valuesMinimum[i], m_valuesHyphens[i], 0, !m_valuesHeld[i]};
        if (i < m_first.size()) {
            const Cell& c = m_first[i];
            if (isHeading) {
                heading = {c.maximum, c.minimum, c.hyphens, c.broken};
            } else {
                values.maximum = std::max(values.maximum, c.maximum);
                values.minimum = std::max(values.minimum, c.minimum);
                values.hyphens = std::max(values.hyphens, c.hyphens);
                values.empty = values.empty && !c.held;
            }
        }
        // The values' breaks are measured only when needed: until then they stand at the words whole.
        values.broken = values.hyphens;
        columns.push_back(columnStages(heading, values));
    }
    return columns;
}

std::int32_t TColumnGather::firstRowBroken(std::size_t column) const
{
    return column < m_first.size() ? m_first[column].broken : 0;
}

void TDomTable::reflow(TBlockElement& table, std::int32_t offeredWidth, TOutputAdapter* adapter)
{
    zoom = 1.0;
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
    // A declared width takes at most the room there is: only content that cannot stand in it draws the page
    // smaller.
    if (offeredWidth > 0)
        cssWidth = std::min(cssWidth, offeredWidth);
    if (cssWidth > 0)
        table.fixBoxWidth(cssWidth);
    else
        cssWidth = 0;
    const std::int32_t target = cssWidth > 0 && cssWidth < offeredWidth ? cssWidth : offeredWidth;
    // The table is as wide as its widest row, whichever row that is.
    const std::size_t rowCells = columns.size();
    // Every word of a column in pieces: a cell cannot go below the column's narrowest so far where its minimum is no
    // more than that, so such a cell is not measured (a long list's cells are mostly short).
    const auto measureBreaks = [&](std::vector<TColumnStages>& stages) {
        if (streamed) {
            streamed->measureBreaks(stages, *adapter);
        } else {
            std::vector<std::int32_t> narrowest(stages.size(), 0);
            for (const Row& row : m_rows)
                narrowestBroken(row, *adapter, narrowest);
            for (std::size_t i = 0; i < stages.size(); ++i)
                stages[i][stageValuesBroken] = narrowest[i];
        }
        for (std::size_t i = 0; i < stages.size(); ++i)
            stages[i][stageValuesBroken] = std::max(stages[i][stageValuesBroken], gather.firstRowBroken(i));
    };
    // A table in a cell is held by the table around it, which is drawn smaller where it must, with it.
    const bool mayZoom = adapter && offeredWidth > 0 && !standsInCell(table);
    // Only the table is drawn smaller: its own smallest text keeps to the floor, the rest of the document its size.
    const TTableRoom room{offeredWidth, mayZoom ? smallestZoomFor(gather.smallestText()) : 1.0};
    const TColumnWidths widths = fitColumnWidths(
        std::move(columns), rowCells, target, cssWidth,
        adapter ? std::function<void(std::vector<TColumnStages>&)>(measureBreaks) : nullptr, nullptr, room);
    if (mayZoom && widths.zoom < 1.0)
        zoom = widths.zoom;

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
