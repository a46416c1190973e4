#pragma once
// A cylinder's pinning as one text, the pin text kept in "cp" of the cylinder's locksmith counterpart: a leading
// field (kept, not interpreted), TAB, the sums (one character per chamber), TAB, the rows. Rows are ";"-terminated,
// one character per chamber (a blank for an empty cell): row 0 the rotor pins, rows 1..8 the build-up layers.
// This file holds the display rows and the editor's grid without widgets.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TStringList;

inline constexpr int kPinChambers = 7;
inline constexpr int kPinRows = 9;

struct TPinTextFields {
    std::string lead;
    std::string sums;
    std::string rows;
};
// The three fields; anything after a third TAB is ignored, missing fields are empty.
TPinTextFields SplitPinText(std::string_view text);
std::string JoinPinText(const TPinTextFields& fields);
// Without the characters below 33 at its end.
std::string TrimRightBelow33(std::string_view text);

// One row of the read-only display: caption (German source word, translated by the display) and value.
struct TPinDisplayRow {
    std::string caption;
    std::string value;
    bool operator==(const TPinDisplayRow&) const = default;
};
inline constexpr std::string_view kPinCaptionSum = "Summe";
inline constexpr std::string_view kPinCaptionLayer = "Aufbaustifte";
inline constexpr std::string_view kPinCaptionRotor = "Rotorstifte";
inline constexpr std::string_view kPinCaptionNone = "-";
// "Summe", then the top layer down to the first layer, then "Rotorstifte"; a single "-" row with an empty value
// when the text has no sums or no rows.
std::vector<TPinDisplayRow> PinningDisplayRows(std::string_view pinText);

// The character a cell keeps for a typed one: letters in capitals, "-", "/", digits, "?" and "A"-"Z" as they are;
// 0 (empty cell) for anything else.
char PinCellChar(char typed);

// The editor's 7 x 9 cells (0 = empty).
class TPinGrid
{
public:
    void clear() { m_cells = {}; }
    char at(int row, int chamber) const;
    void set(int row, int chamber, char c);
    // Fills the rows in order from the ";"-separated items of a rows field: empty items use no row, characters below
    // 33 leave their cell empty, at most 7 characters per row and 9 rows are used.
    void load(std::string_view rowsField);

    // Row 0 is always shown; a cell of a lower row when the cell above it or the cell itself holds a character.
    bool visible(int row, int chamber) const;
    // The sum label of a chamber: empty when no digit counts, "?" when a letter or "?" makes it invalid or the sum
    // is above 10, else the last digit of the sum. "-", "/", "X" and "x" are skipped.
    std::string sumText(int chamber) const;
    // The sums field: the labels in chamber order (empty as a blank), trimmed right.
    std::string sumsText() const;
    // The rows field: each non-empty row (empty cells as blanks, trimmed right) followed by ";".
    std::string rowsText() const;
    bool operator==(const TPinGrid&) const = default;

private:
    std::array<std::array<char, kPinChambers>, kPinRows> m_cells{};
};

// The pin text the editor returns: the kept leading field, the recomputed sums and the rows of the grid.
std::string PinTextOfGrid(std::string_view lead, const TPinGrid& grid);
// Every key cut the grid's rows accept, one per line.
void PinningKeyCuts(const TPinGrid& grid, TStringList& lines);
