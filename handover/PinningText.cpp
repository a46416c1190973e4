/*
 * Turns a cylinder's pin text into rows for reading or cells for editing, and the cells back into
 * text. SplitPinText cuts the text at its TABs; PinningDisplayRows shows its sums and rows, while
 * TPinGrid::load takes the rows field alone. On the way back PinTextOfGrid computes the sums anew
 * from the cells and puts them after the kept leading field, so sums stored earlier do not reach
 * the new text.
 */
#include "handover/PinningText.h"

#include "foundation/StringList.h"
#include "store/PinningTree.h"

namespace
{

bool skippedPin(char c)
{
    return c == '-' || c == '/' || c == 'X' || c == 'x';
}

// The methods at and set go through this test, so reading outside the 9 x 7 cells gives 0 and
// writing there does nothing.
bool inGrid(int row, int chamber)
{
    return row >= 0 && row < kPinRows && chamber >= 0 && chamber < kPinChambers;
}

// The non-empty ";"-separated items in order.
std::vector<std::string_view> rowItems(std::string_view field)
{
    // The items are views into field, so the string behind it must outlive them. Empty items drop
    // out: "12;;34;" gives "12" and "34".
    std::vector<std::string_view> items;
    std::size_t start = 0;
    while (start <= field.size()) {
        std::size_t end = field.find(';', start);
        if (end == std::string_view::npos)
            end = field.size();
        if (end > start)
            items.push_back(field.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

} // namespace

TPinTextFields SplitPinText(std::string_view text)
{
    TPinTextFields fields;
    std::string* targets[] = {&fields.lead, &fields.sums, &fields.rows};
    for (std::string* target : targets) {
        // Without a further TAB, npos makes substr take all that is left, and the fields after it
        // stay empty.
        const std::size_t tab = text.find('\t');
        *target = std::string(text.substr(0, tab));
        if (tab == std::string_view::npos)
            break;
        text.remove_prefix(tab + 1);
    }
    return fields;
}

std::string JoinPinText(const TPinTextFields& fields)
{
    return fields.lead + '\t' + fields.sums + '\t' + fields.rows;
}

std::string TrimRightBelow33(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.back()) < 33)
        text.remove_suffix(1);
    return std::string(text);
}

std::vector<TPinDisplayRow> PinningDisplayRows(std::string_view pinText)
{
    const TPinTextFields fields = SplitPinText(pinText);
    const std::vector<std::string_view> rows = rowItems(fields.rows);
    std::vector<TPinDisplayRow> shown;
    if (!fields.sums.empty() && !rows.empty()) {
        shown.push_back({std::string(kPinCaptionSum), fields.sums});
        // The index is unsigned: the test for empty rows above keeps size() - 1 from wrapping
        // round, and stopping at 1 leaves row 0 to the rotor line. A single row gives no layer
        // line.
        for (std::size_t i = rows.size() - 1; i >= 1; --i)
            shown.push_back({std::string(kPinCaptionLayer), std::string(rows[i])});
        shown.push_back({std::string(kPinCaptionRotor), std::string(rows.front())});
    }
    if (shown.empty())
        shown.push_back({std::string(kPinCaptionNone), {}});
    return shown;
}

char PinCellChar(char typed)
{
    if (typed >= 'a' && typed <= 'z')
        return static_cast<char>(typed - 'a' + 'A');
    const bool kept = typed == '-' || typed == '/' || typed == '?' || (typed >= '0' && typed <= '9') ||
                      (typed >= 'A' && typed <= 'Z');
    return kept ? typed : 0;
}

char TPinGrid::at(int row, int chamber) const
{
    return inGrid(row, chamber) ? m_cells[row][chamber] : 0;
}

void TPinGrid::set(int row, int chamber, char c)
{
    if (inGrid(row, chamber))
        m_cells[row][chamber] = c;
}

void TPinGrid::load(std::string_view rowsField)
{
    clear();
    int row = 0;
    for (std::string_view item : rowItems(rowsField)) {
        if (row >= kPinRows)
            break;
        for (int chamber = 0; chamber < kPinChambers && chamber < static_cast<int>(item.size()); ++chamber) {
            // Characters go in as they stand, without PinCellChar, so a stored small x stays
            // small; skippedPin accepts both.
            const char c = item[chamber];
            if (static_cast<unsigned char>(c) >= 33)
                m_cells[row][chamber] = c;
        }
        ++row;
    }
}

bool TPinGrid::visible(int row, int chamber) const
{
    if (!inGrid(row, chamber))
        return false;
    return row == 0 || at(row - 1, chamber) != 0 || at(row, chamber) != 0;
}

std::string TPinGrid::sumText(int chamber) const
{
    int sum = 0;
    int digits = 0;
    bool invalid = false;
    for (int row = 0; row < kPinRows; ++row) {
        const char c = at(row, chamber);
        if (c == 0 || skippedPin(c))
            continue;
        if (c < '0' || c > '9') {
            invalid = true;
            break;
        }
        sum += c - '0';
        ++digits;
    }
    if (digits == 0)
        return {};
    // A sum of 10 still counts and shows its last digit: 4 and 6 give "0", 5 and 6 give "?".
    if (invalid || sum > 10)
        return "?";
    return std::string(1, static_cast<char>('0' + sum % 10));
}

std::string TPinGrid::sumsText() const
{
    std::string sums;
    for (int chamber = 0; chamber < kPinChambers; ++chamber) {
        const std::string s = sumText(chamber);
        // The blank holds the chamber's place: the labels 5, none and 3 give "5 3", so the third
        // character still belongs to the third chamber.
        sums += s.empty() ? std::string(" ") : s;
    }
    return TrimRightBelow33(sums);
}

std::string TPinGrid::rowsText() const
{
    std::string rows;
    for (int row = 0; row < kPinRows; ++row) {
        std::string line;
        for (int chamber = 0; chamber < kPinChambers; ++chamber)
            line += m_cells[row][chamber] ? m_cells[row][chamber] : ' ';
        line = TrimRightBelow33(line);
        if (!line.empty())
            rows += line + ';';
    }
    return rows;
}

std::string PinTextOfGrid(std::string_view lead, const TPinGrid& grid)
{
    return JoinPinText({std::string(lead), grid.sumsText(), grid.rowsText()});
}

void PinningKeyCuts(const TPinGrid& grid, TStringList& lines)
{
    FillPinningTree(grid.rowsText(), false, lines);
}
