#pragma once
// How a table spreads the width it may take over its columns: shrink every column towards its minimum until the
// first row fits, then, with a CSS width the row falls short of, grow every column by an equal share of the rest
// (from its maximum when the maxima fit). Where the maxima do not fit, the columns give way in steps, the cheapest
// first: a heading row wraps, then the values wrap, then the values' words break into pieces of three letters or
// more; a heading's words break only where the values' give no more room, and only when even that leaves the row
// too wide do words break into smaller pieces. Numbers and dates never break: a table still wider than its room
// asks the device to draw the document smaller (TOutputAdapter::zoom), so that nothing stands beyond the page.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class TBlockElement;
class TOutputAdapter;
class TWort;
struct TTablePlacement;

struct TColumnLimits {
    std::int32_t minimum = 0; // largest cell minimum + extras
    std::int32_t maximum = 0; // largest cell outer width at its maximum
};

struct TColumnWidths {
    std::vector<std::int32_t> widths; // outer widths of the cells per column
    std::int32_t tableWidth = 0;      // the first row's width
};

// firstRowCells: the first row's cell count (its cells are the first columns); target: the width the table aims
// at; cssWidth: the table's CSS width without extras, 0 without one. Without a column or a cell in the first row
// the table gets width 0.
TColumnWidths reflowColumnWidths(const std::vector<TColumnLimits>& columns, std::size_t firstRowCells,
                                 std::int32_t target, std::int32_t cssWidth);

// The outer widths a column can give way to, in the order it gives way, each no wider than the one before.
enum TColumnStage : std::size_t {
    stageMaximum = 0,    // every cell on one line
    stageHeadingWrapped, // the heading row wraps between its words; the values stay on one line
    stageValuesWrapped,  // the values wrap between their words too
    stageValuesBroken,   // the values' words break into pieces of three letters or more; the heading's stay whole
    stageHeadingBroken,  // the heading's words break into pieces of three letters or more as well
    stageCrumbs,         // words break between any characters
    stageCount
};
using TColumnStages = std::array<std::int32_t, stageCount>;

// What a column's cells need at most and at least: on one line; with their words whole; with the words broken into
// pieces of three; broken between any characters (numbers and dates whole in both).
struct TCellNeeds {
    std::int32_t maximum = 0;
    std::int32_t minimum = 0;
    std::int32_t broken = 0;
    std::int32_t crumbs = 0;
};
// A column's stages from what its heading and its values need (a column without a heading: all 0 for it).
TColumnStages columnStages(const TCellNeeds& heading, const TCellNeeds& values);

// Widths for the first row's columns that fit the target at the first stage that can: within a stage every column
// goes from its width of the stage before towards the stage's by one step for all (the shrink above), so the room
// is taken evenly. The last three stages measure every cell's characters: measureBreaks fills them, asked only when
// the row fits no earlier stage. When even the last stage does not fit, the columns keep its widths and the row
// overflows. stage: where the widths were found (stageMaximum when the maxima fit, the grow applying then).
TColumnWidths fitColumnWidths(std::vector<TColumnStages> columns, std::size_t firstRowCells, std::int32_t target,
                              std::int32_t cssWidth,
                              const std::function<void(std::vector<TColumnStages>&)>& measureBreaks,
                              TColumnStage* stage = nullptr);

// A word of digits and the marks between them (a number, a date, a time, an amount), which never breaks.
bool isNumberLike(std::string_view text);

// The characters of a word in its font: where each ends and the width of the text up to there (the widths of a
// text's characters add up to the text's width).
struct TWordCharacters {
    std::vector<std::size_t> ends;  // byte offset after each character
    std::vector<double> widthsUpTo; // width of the characters before, one more entry than ends (from 0)
    double width(std::size_t from, std::size_t to) const { return widthsUpTo[to] - widthsUpTo[from]; }
    std::size_t count() const { return ends.size(); }
};
TWordCharacters measureCharacters(const TWort& word, TOutputAdapter& adapter);
// How narrow the word gets when it breaks into pieces of at least three characters (a shorter word, a number or a
// date stays whole), or, with anywhere, between any characters (a number or a date still whole).
double narrowestWord(const TWort& word, TOutputAdapter& adapter, bool anywhere);
// How narrow a cell's content gets when its own words break (pieces of three, or with anywhere between any
// characters); a nested block at its minimum.
std::int32_t narrowestCellContent(const TBlockElement& cell, TOutputAdapter& adapter, bool anywhere);
// Where a word breaks to fit room: the end of each piece but the last, every piece at least three characters and as
// long as fits; empty when that cannot be (the caller then breaks it between any characters).
std::vector<std::size_t> piecesOfThree(const TWordCharacters& characters, double room);

// The rows and cells of a table block, found among its flow items ("tr" blocks, their "td" and "th" blocks).
class TDomTable
{
public:
    struct Row {
        TBlockElement* row = nullptr;
        std::vector<TBlockElement*> cells;
    };

    TDomTable();
    ~TDomTable();
    TDomTable(const TDomTable&) = delete;
    TDomTable& operator=(const TDomTable&) = delete;

    void build(TBlockElement& table);
    // The row and its cells, from a "tr" block's flow items.
    static Row rowOf(TBlockElement& row);
    // Gives the row's cells the columns' outer widths, and the row their sum; a cell narrower than its longest
    // word breaks its words (only with an adapter to measure them).
    static void assignWidths(const Row& row, const std::vector<std::int32_t>& widths, TOutputAdapter* adapter);
    // Spreads the offered width over the columns and assigns the widths to cells, rows and the table; the adapter
    // measures the characters of words that may have to break (without one, no word breaks).
    void reflow(TBlockElement& table, std::int32_t offeredWidth, TOutputAdapter* adapter);
    // Every cell of a row as high as the row's tallest cell; the table as high as its rows.
    void equaliseRowHeights(TBlockElement& table);
    // The same for one row; its outer height.
    static std::int32_t equaliseRow(const Row& row);

    const std::vector<Row>& rows() const { return m_rows; }

    // The pieces of the words its cells broke, which their wrapped lines show in place of the words.
    std::vector<std::unique_ptr<TWort>> wordPieces;
    // Set while and after the rows are positioned as they are wrapped: the table's drawing order then stands for
    // its freed lines.
    std::unique_ptr<TTablePlacement> placement;

private:
    std::vector<Row> m_rows;
};

// What the reflow reads of a table's rows, gathered row by row: the first row's cells apart (a heading when all are
// "th" and more rows follow), the largest minimum and maximum of every column below it.
class TColumnGather
{
public:
    void addRow(const TDomTable::Row& row, TOutputAdapter* adapter);
    std::size_t rows() const { return m_rows; }
    std::size_t firstRowCells() const { return m_first.size(); }
    bool heading() const;
    // Per column up to the widest row: the widths of each stage but the last three (measured only when needed).
    std::vector<TColumnStages> stages() const;
    // The first row's narrowest with its words broken into pieces of three; the heading's narrowest with its words
    // whole (0 without a heading).
    std::int32_t firstRowBroken(std::size_t column) const;
    std::int32_t headingMinimum(std::size_t column) const;

private:
    struct Cell {
        std::int32_t minimum = 0;
        std::int32_t maximum = 0;
        std::int32_t broken = 0; // the minimum with the words broken into pieces of three
        bool th = false;
    };
    std::size_t m_rows = 0;
    std::vector<Cell> m_first;
    std::vector<std::int32_t> m_valuesMinimum; // the rows after the first
    std::vector<std::int32_t> m_valuesMaximum;
};
