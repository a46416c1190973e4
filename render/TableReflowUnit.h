#pragma once
// How a table spreads the width it may take over its columns: shrink every column towards its minimum until the
// first row fits, then, with a CSS width the row falls short of, grow every column by an equal share of the rest
// (from its maximum when the maxima fit). Where the maxima do not fit, the columns give way in steps, the cheapest
// first: a heading row wraps between its words, then a heading over a column left empty breaks where that alone keeps
// every value on one line, then the values wrap, then every cell wraps after the hyphens inside its words. A table
// still wider than the room there is is drawn smaller (TDomTable::zoom), down to a floor where its smallest text
// stands at 6 pt (its values stay on one line, drawn smaller, unless wrapping them draws it at least a tenth larger);
// only a table too wide even there breaks words, its heading's first, then its values', into pieces of four letters
// or more (punctuation not counted). Numbers, dates, times and codes with digits never break. A table that does not
// fit at the floor even with its words broken keeps them in pieces and is drawn only as much smaller still as they
// need, so that nothing stands beyond the page. The zoom is the table's alone: the rest of the document keeps its
// size.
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
    // How much smaller the table must be drawn to fit its room (1: at its size); its width times the zoom fits.
    double zoom = 1.0;
};

// firstRowCells: the columns the table's width counts, the first ones (the engine counts them all: a table is as
// wide as its widest row); target: the width the table aims at; cssWidth: the table's CSS width without extras, 0
// without one. Without a column or a counted one the table gets width 0.
TColumnWidths reflowColumnWidths(const std::vector<TColumnLimits>& columns, std::size_t firstRowCells,
                                 std::int32_t target, std::int32_t cssWidth);

// The outer widths a column can give way to, in the order it gives way, each no wider than the one before.
enum TColumnStage : std::size_t {
    stageMaximum = 0,         // every cell on one line
    stageHeadingWrapped,      // the heading row wraps between its words; the values stay on one line
    stageEmptyHeadingsBroken, // the heading over a column left empty breaks into pieces of four letters or more, a
                              // column giving its room by its contents; taken only where every value then stays on
                              // one line (the later stages start from the stage before it)
    stageValuesWrapped,       // the values wrap between their words too
    stageHyphensWrapped,      // every cell wraps after the hyphens inside its words as well; every word still whole
    stageHeadingBroken,       // the heading's words break into pieces of four letters or more; the values' stay whole
    stageValuesBroken,        // the values' words break into such pieces as well
    stageCount
};
using TColumnStages = std::array<std::int32_t, stageCount>;

// What a column's cells need at most and at least: on one line; wrapped between their words; wrapped after the
// hyphens inside words too; with the words broken into pieces of four letters or more (numbers and dates whole).
struct TCellNeeds {
    std::int32_t maximum = 0;
    std::int32_t minimum = 0;
    std::int32_t hyphens = 0;
    std::int32_t broken = 0;
    bool empty = false; // no cell holds anything (the values of a column left empty)
};
// A column's stages from what its heading and its values need (a column without a heading: all 0 for it).
TColumnStages columnStages(const TCellNeeds& heading, const TCellNeeds& values);

// The room a table is drawn in: a table wider than it is drawn smaller, as far as the smallest zoom, before its
// words break.
struct TTableRoom {
    std::int32_t width = 0;   // the widest the table may stand at its size; 0: the target
    double smallestZoom = 1.; // how much smaller it may be drawn with its words whole (1: not at all)
};
// Text is drawn smaller for a table no further than to this size, before a word breaks.
inline constexpr std::int32_t kSmallestTextPt = 6;
// The smallest zoom that keeps text of the given size (points; 0 for none) at kSmallestTextPt or above.
double smallestZoomFor(std::int32_t smallestTextPt);

// Widths for the first row's columns. The row fits the target at the first stage of wrapping that can: within a
// stage every column goes from its width of the stage before towards the stage's by one step for all (the shrink
// above), so the room is taken evenly. A row wider than the target even with every column at its narrowest with
// its words whole keeps those widths: within the room's width it overflows only its target; wider, its zoom draws
// it smaller, down to the room's smallest zoom. A row whose values would wrap (to fit at its size, or drawn smaller
// either way) keeps them on one line (stageEmptyHeadingsBroken, drawn smaller) unless wrapping them draws it at least
// a tenth larger: a wrapped row takes twice the paper for a few hundredths of size. Only where that is not enough do
// words break, the heading's first, the widest columns giving way first (each lowered to one common bound), within the
// room at the smallest zoom; measureBreaks fills stageValuesBroken, asked only then (measuring it costs). A row that
// does not fit even there keeps every column at its narrowest with its words broken and takes the zoom that needs,
// below the smallest (for a room without a zoom, such as a word processor's table: how much smaller its text must be
// set). stage: where the widths were found (stageMaximum when the maxima fit, the grow applying then;
// stageHyphensWrapped for a row at its narrowest with its words whole; stageValuesBroken for one too wide at the floor
// even broken).
TColumnWidths fitColumnWidths(std::vector<TColumnStages> columns, std::size_t firstRowCells, std::int32_t target,
                              std::int32_t cssWidth,
                              const std::function<void(std::vector<TColumnStages>&)>& measureBreaks,
                              TColumnStage* stage = nullptr, const TTableRoom& room = {});

// A word that never breaks nor wraps inside: one with a digit in it (a number, a date, a time or date-time such as
// "2026-09-28T14:28", an amount, a code such as "S-12" or "GS1"), which broken would read as another.
bool isNumberLike(std::string_view text);

// Whether the character is a letter (with its marks): a piece of a broken word counts its letters, not its
// punctuation ("khe," is a piece of three).
bool isLetterCharacter(char32_t codePoint);

// The characters of a word in its font: where each ends and the width of the text up to there (the widths of a
// text's characters add up to the text's width), and how many of them are letters.
struct TWordCharacters {
    std::vector<std::size_t> ends;        // byte offset after each character
    std::vector<double> widthsUpTo;       // width of the characters before, one more entry than ends (from 0)
    std::vector<std::size_t> lettersUpTo; // letters among the characters before, as widthsUpTo
    double hyphen = 0;                    // the hyphen a piece ending inside a part shows at its end
    double width(std::size_t from, std::size_t to) const { return widthsUpTo[to] - widthsUpTo[from]; }
    std::size_t letters(std::size_t from, std::size_t to) const { return lettersUpTo[to] - lettersUpTo[from]; }
    std::size_t count() const { return ends.size(); }
};
// The characters of text with their letters, each of the width measure gives it, and the hyphen's width.
TWordCharacters wordCharacters(std::string_view text, const std::function<double(std::string_view)>& measure);
TWordCharacters measureCharacters(const TWort& word, TOutputAdapter& adapter);
// Whether a piece of a word ending after the given count of characters, inside a part ending at partEnd, shows a
// hyphen: after a letter, so that "Abte-" over "ilung" reads as one word ("Lager/" shows its break already).
bool pieceHyphen(const TWordCharacters& characters, std::size_t end, std::size_t partEnd);
// Whether a line may end after the hyphen at byte at of the word: one with a character before it and neither a
// digit nor another hyphen after it ("Müller-/Lüdenscheidt", "Gebäude-/Nr.", not "S-12" or "-5"); in a word with a
// digit only one between two names, each of two letters or more and without a digit ("Werkstatt-/Halle-14-Tor"), so
// that a figure stays whole with the letters it joins ("2026-12-15", "K-47585-Ü", "[Z-7]", "Ebene-3-A").
bool hyphenMayEndLine(std::string_view text, std::size_t at);
// Where a line may end inside the word (hyphenMayEndLine): the counts of characters up to and including each such
// hyphen.
std::vector<std::size_t> hyphenEnds(std::string_view text, const TWordCharacters& characters);
// How narrow the word gets wrapped after its hyphens (broken false) or with the parts between them broken into
// pieces of four characters or more as well (a number or a date, and a part too short to break, stay whole).
double narrowestWord(const TWort& word, TOutputAdapter& adapter, bool broken);
// Where a word that is wider than room ends its lines: after hyphens, as many parts on a line as fit; a part wider
// than the room alone breaks into pieces of four characters or more, each as long as fits with the hyphen it then
// shows, or stays whole when it cannot. The counts of characters before each line's end but the last; empty when the
// word stays whole.
std::vector<std::size_t> wordLineEnds(const TWordCharacters& characters, const std::vector<std::size_t>& hyphens,
                                      double room);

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
    // Gives the row's cells the columns' outer widths (a cell over several columns their sum), and the row their
    // sum; a cell narrower than its longest word wraps such a word after its hyphens or breaks it (only with an
    // adapter to measure them).
    static void assignWidths(const Row& row, const std::vector<std::int32_t>& widths, TOutputAdapter* adapter);
    // Spreads the offered width over the columns and assigns the widths to cells, rows and the table; a table wider
    // than the offered width is drawn smaller (zoom; not one in a cell, which the table around it holds), no further
    // than its smallest text stands at kSmallestTextPt. The adapter measures the characters of words that may have
    // to break (without one, no word breaks).
    void reflow(TBlockElement& table, std::int32_t offeredWidth, TOutputAdapter* adapter);
    // Every cell of a row as high as the row's tallest cell; the table as high as its rows.
    void equaliseRowHeights(TBlockElement& table);
    // The same for one row; its outer height.
    static std::int32_t equaliseRow(const Row& row);

    const std::vector<Row>& rows() const { return m_rows; }

    // How much smaller the table and its content are drawn than laid out, towards its corner (1: at its size). It
    // then takes its width and height times the zoom in its parent's flow.
    double zoom = 1.0;
    // The pieces of the words its cells broke, which their wrapped lines show in place of the words.
    std::vector<std::unique_ptr<TWort>> wordPieces;
    // Set while and after the rows are positioned as they are wrapped: the table's drawing order then stands for
    // its freed lines.
    std::unique_ptr<TTablePlacement> placement;

private:
    std::vector<Row> m_rows;
};

// The share of a width each of span columns takes for a cell over them to hold it (rounded up).
std::int32_t spanShare(std::int32_t width, std::size_t span);
// Raises each column's narrowest with the row's cells' words broken into pieces (numbers and dates whole; a nested
// block at its minimum), a cell over several columns by an even share.
void narrowestBroken(const TDomTable::Row& row, TOutputAdapter& adapter, std::vector<std::int32_t>& narrowest);

// What the reflow reads of a table's rows, gathered row by row: the first row's cells apart (a heading when all are
// "th" and more rows follow), the largest minimum, maximum and minimum at hyphens of every column below it. A cell
// over several columns (colspan) asks each of them for an even share.
class TColumnGather
{
public:
    void addRow(const TDomTable::Row& row, TOutputAdapter* adapter);
    std::size_t rows() const { return m_rows; }
    bool heading() const;
    // Per column up to the widest row: the widths of each stage; stageValuesBroken stands at the stage before
    // until it is measured.
    std::vector<TColumnStages> stages() const;
    // The first row's narrowest with its words broken into pieces (its share of a cell over several columns).
    std::int32_t firstRowBroken(std::size_t column) const;
    // The size of the smallest text in the cells (points; 0 without text).
    std::int32_t smallestText() const { return m_smallestText; }

private:
    struct Cell {
        std::int32_t minimum = 0;
        std::int32_t maximum = 0;
        std::int32_t hyphens = 0; // the minimum with the words wrapped after their hyphens
        std::int32_t broken = 0;  // the minimum with the words broken into pieces
        bool th = false;
        bool held = false; // it holds something
    };
    std::size_t m_rows = 0;
    std::vector<Cell> m_first;
    std::vector<std::int32_t> m_valuesMinimum; // the rows after the first
    std::vector<std::int32_t> m_valuesMaximum;
    std::vector<std::int32_t> m_valuesHyphens;
    std::vector<char> m_valuesHeld; // a cell of the column holds something
    std::int32_t m_smallestText = 0;
};
