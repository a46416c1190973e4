#include "admin/ChangeLogPrint.h"

#include "admin/ChangeLogUnit.h"
#include "foundation/StringCuts.h"
#include "tables/TableUnit.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace changelog
{

namespace
{

// A change's date and its time joined by a blank that does not break: one figure, which the print keeps on one line
// where the page has room for it. Between its other columns' longer words a list's values wrap evenly, and the date
// column's share broke it after the date.
std::string onOneLine(const std::string& dateTime)
{
    constexpr std::string_view kUnbreakableBlank = "\xC2\xA0";
    std::string text;
    for (const char c : trimStr(dateTime)) {
        if (c != ' ')
            text += c;
        else if (!text.ends_with(kUnbreakableBlank))
            text += kUnbreakableBlank;
    }
    return text;
}

} // namespace

void PrintTableOfRows(const TGridCells& cells, const std::function<void(const TPrintRowVisit&)>& forEachDataRow,
                      TTable& table)
{
    constexpr int kColumns = 6;
    using TLine = std::array<std::string, kColumns>;
    std::vector<TLine> lines;
    std::vector<std::size_t> changeStarts; // the line each change starts with
    std::vector<std::string> change;       // the texts of a change's first row, by column
    std::vector<std::string> previous;     // its previous values' row in two-line mode
    const auto at = [](const std::vector<std::string>& texts, std::size_t col) {
        return col < texts.size() ? texts[col] : std::string();
    };
    const auto flush = [&] {
        if (change.empty())
            return;
        changeStarts.push_back(lines.size());
        TLine first{onOneLine(at(change, 0)), at(change, 1), at(change, 2), at(change, 3), {}, {}};
        bool any = false;
        for (std::size_t col = 4; col < std::max(change.size(), previous.size()); col += 2) {
            if (at(change, col).empty() && at(change, col + 1).empty())
                continue;
            TLine line = any ? TLine{} : first;
            line[4] = at(change, col);
            line[5] = at(change, col + 1);
            lines.push_back(std::move(line));
            any = true;
            if (!at(previous, col).empty()) {
                TLine before{};
                before[4] = at(previous, col);
                before[5] = at(previous, col + 1);
                lines.push_back(std::move(before));
            }
        }
        if (!any)
            lines.push_back(std::move(first));
        change.clear();
        previous.clear();
    };
    const auto textsOf = [](const std::vector<TGridCells::TStoredCell>& rowCells) {
        std::vector<std::string> texts;
        for (const TGridCells::TStoredCell& cell : rowCells) {
            if (cell.col < 0)
                continue;
            if (static_cast<std::size_t>(cell.col) >= texts.size())
                texts.resize(static_cast<std::size_t>(cell.col) + 1);
            texts[static_cast<std::size_t>(cell.col)] = trimStr(cell.text);
        }
        return texts;
    };
    forEachDataRow([&](int, const std::vector<TGridCells::TStoredCell>& rowCells) {
        std::vector<std::string> texts = textsOf(rowCells);
        // A change's first row holds its date; the row of its previous values none.
        if (!at(texts, 0).empty()) {
            flush();
            change = std::move(texts);
        } else if (!change.empty()) {
            previous = std::move(texts);
        }
        return true;
    });
    flush();

    std::array<bool, kColumns> used{};
    for (const TLine& line : lines)
        for (std::size_t col = 0; col < used.size(); ++col)
            used[col] = used[col] || !line[col].empty();
    const auto put = [&used](TTableRow& row, const TLine& line) {
        int index = 0;
        for (std::size_t col = 0; col < used.size(); ++col)
            if (used[col])
                row.SetCellText(index++, line[col]);
    };
    table.Clear(false);
    TTableRow* heading = table.GetRow(0);
    heading->Kind = kRowHeading;
    TLine headings;
    for (std::size_t col = 0; col < headings.size(); ++col)
        headings[col] = trimStr(cells.cell(static_cast<int>(col), 0));
    put(*heading, headings);
    // Each change a group of rows the page ends keep together: its date, type and record stand with its fields.
    std::size_t nextStart = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        TTableRow& row = *table.GetRow(table.count());
        put(row, lines[i]);
        if (nextStart < changeStarts.size() && changeStarts[nextStart] == i) {
            row.StartsGroup = true;
            ++nextStart;
        }
    }
}

void PrintTableOfGrid(const TGridCells& cells, TTable& table)
{
    PrintTableOfRows(
        cells, [&cells](const TPrintRowVisit& visit) { (void)cells.forEachRow(cells.fixedRows(), visit); }, table);
}

} // namespace changelog
