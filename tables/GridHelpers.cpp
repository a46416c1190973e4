/*
 * Works on a grid's texts and record objects by cell coordinates, where the first fixedRows rows
 * and fixedCols columns are headings and the rest is data. Column 0 carries the record object of a
 * row. Sorting writes the rows back from a full copy of the grid, whereas inserting shifts cells
 * in place. Tilting a table and splitting cells make room with the inserting routines first and
 * then fill it.
 */
#include "tables/GridHelpers.h"

#include "foundation/StringCuts.h"
#include "foundation/TextChars.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <numeric>

namespace
{

// An empty cell sorts after every text.
const std::string kEmptyCellKey(1, '\xFF');

// The whole text must be a number within 32 bits, so "12a" fails. value may have been overwritten
// even when the answer is false.
bool parseInteger(std::string_view s, long long& value)
{
    if (s.empty())
        return false;
    if (s.front() == '+')
        s.remove_prefix(1);
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size() && value >= INT32_MIN && value <= INT32_MAX;
}

// Empty cells (the key of code 255) sort last; other keys compare without case.
struct TSortEntry {
    QString key;
    bool empty = false;
    int row = 0;
};

bool sortsBefore(const TSortEntry& a, const TSortEntry& b)
{
    // Two empty cells answer false both ways, which keeps the ordering strict, as std::stable_sort
    // requires, and leaves their rows in the order they had.
    if (a.empty || b.empty)
        return !a.empty && b.empty;
    return a.key.compare(b.key, Qt::CaseInsensitive) < 0;
}

void copyRowCells(TGridCells& grid, const TGridCells& from, int fromRow, int toRow)
{
    for (int c = 0; c < grid.colCount(); ++c) {
        grid.setCell(c, toRow, from.cell(c, fromRow));
        grid.setObject(c, toRow, from.object(c, fromRow));
    }
}

} // namespace

void ClearGrid(TGridCells& grid)
{
    TGridUpdate update(grid);
    for (int r = grid.fixedRows(); r < grid.rowCount(); ++r)
        for (int c = grid.fixedCols(); c < grid.colCount(); ++c) {
            grid.setCell(c, r, {});
            grid.setObject(c, r, 0);
        }
    grid.setRowCount(grid.fixedRows() + 1);
    // The loop above skips column 0 when there are heading columns, so the record object there is
    // cleared here.
    grid.setObject(0, grid.fixedRows(), 0);
}

TGridObject GridSelectedObject(const TGridCells& grid)
{
    return grid.isDataRow(grid.row()) ? grid.object(0, grid.row()) : 0;
}

// Heading rows are searched too, and looking for 0 finds the first row without an object.
int GridRowOfObject(const TGridCells& grid, TGridObject object)
{
    for (int r = 0; r < grid.rowCount(); ++r)
        if (grid.object(0, r) == object)
            return r;
    return -1;
}

void GridClearSelection(TGridCells& grid)
{
    grid.setSelection({});
}

bool GridSelectRow(TGridCells& grid, int row)
{
    if (!grid.isDataRow(row))
        return false;
    TGridUpdate update(grid);
    grid.setSelection({grid.fixedCols(), row, grid.colCount() - 1, row});
    grid.setRow(row);
    return true;
}

bool GridSelectionIsOneRow(const TGridCells& grid)
{
    const TGridRect s = grid.selection();
    return s.top == s.bottom;
}

void GridRowPressSelect(TGridCells& grid, int row)
{
    if (GridSelectionIsOneRow(grid) && grid.isDataRow(row)) {
        TGridUpdate update(grid);
        grid.setSelection({});
        grid.setRow(row);
    }
}

std::string gridSortKey(std::string_view text)
{
    if (text.empty())
        return kEmptyCellKey;
    return padNumbersForSort(text);
}

void GridSortByColumn(TGridCells& grid, int column, bool toggle)
{
    if (column < 0 || column >= grid.colCount() || grid.rowCount() <= grid.fixedRows())
        return;
    TGridCells snapshot(0, 0, 0, 0);
    CopyGrid(grid, snapshot);

    std::vector<TSortEntry> entries;
    for (int r = grid.fixedRows(); r < grid.rowCount(); ++r) {
        const std::string key = gridSortKey(grid.cell(column, r));
        // Emptiness is decided on the bytes, since a lone 0xFF is not valid UTF-8 and does not
        // survive the conversion to QString.
        entries.push_back({QString::fromStdString(key), key == kEmptyCellKey, r});
    }
    std::stable_sort(entries.begin(), entries.end(), sortsBefore);
    // The sort is stable, so row numbers still in sequence mean that the column was ascending
    // already.
    const bool ascending =
        toggle && std::is_sorted(entries.begin(), entries.end(),
                                 [](const TSortEntry& a, const TSortEntry& b) { return a.row < b.row; });

    TGridUpdate update(grid);
    const int n = static_cast<int>(entries.size());
    for (int j = 0; j < n; ++j) {
        const int target = ascending ? grid.rowCount() - 1 - j : grid.fixedRows() + j;
        copyRowCells(grid, snapshot, entries[static_cast<std::size_t>(j)].row, target);
    }
}

void CopyGrid(const TGridCells& grid, TGridCells& copy)
{
    TGridUpdate update(copy);
    copy.setColCount(grid.colCount());
    copy.setRowCount(grid.rowCount());
    copy.setFixedCols(grid.fixedCols());
    copy.setFixedRows(grid.fixedRows());
    for (int r = 0; r < grid.rowCount(); ++r)
        copyRowCells(copy, grid, r, r);
}

void InsertGridRows(TGridCells& grid, int atRow, int count, bool fromFixedCols)
{
    if (count <= 0)
        return;
    TGridUpdate update(grid);
    grid.setRowCount(grid.rowCount() + count);
    const int firstCol = fromFixedCols ? grid.fixedCols() : 0;
    // Goes from the bottom up so that each cell is read before it is overwritten. Inserting 2 rows
    // at row 2 of 5 makes 7: row 6 takes row 4, row 4 takes row 2, then rows 2 and 3 are emptied.
    for (int r = grid.rowCount() - 1; r >= atRow + count; --r)
        for (int c = firstCol; c < grid.colCount(); ++c) {
            grid.setCell(c, r, grid.cell(c, r - count));
            grid.setObject(c, r, grid.object(c, r - count));
        }
    for (int r = atRow; r < atRow + count; ++r)
        for (int c = firstCol; c < grid.colCount(); ++c) {
            grid.setCell(c, r, {});
            grid.setObject(c, r, 0);
        }
}

void InsertGridColumns(TGridCells& grid, int atCol, int count, bool fromFixedRows)
{
    if (count <= 0)
        return;
    TGridUpdate update(grid);
    grid.setColCount(grid.colCount() + count);
    const int firstRow = fromFixedRows ? grid.fixedRows() : 0;
    for (int r = firstRow; r < grid.rowCount(); ++r) {
        for (int c = grid.colCount() - 1; c >= atCol + count; --c) {
            grid.setCell(c, r, grid.cell(c - count, r));
            grid.setObject(c, r, grid.object(c - count, r));
        }
        for (int c = atCol; c < atCol + count; ++c) {
            grid.setCell(c, r, {});
            grid.setObject(c, r, 0);
        }
    }
}

void AddGridRows(TGridCells& grid, int n)
{
    if (n > 0)
        grid.setRowCount(grid.rowCount() + n);
}

void AddGridColumns(TGridCells& grid, int n)
{
    if (n > 0)
        grid.setColCount(grid.colCount() + n);
}

void AddGridColumn(TGridCells& grid)
{
    AddGridColumns(grid, 1);
}

void TiltGrid(TGridCells& grid, int col, int row)
{
    if (col < grid.fixedCols() || row < grid.fixedRows())
        return;
    TGridUpdate update(grid);
    // The start cell has to lie on the diagonal of the data area. With one heading row and one
    // heading column, column 1 and row 3 give d = 2, so two columns are inserted and the cell
    // moves to column 3.
    const int d = (row - grid.fixedRows()) - (col - grid.fixedCols());
    if (d > 0) {
        InsertGridColumns(grid, col, d, true);
        col += d;
    } else if (d < 0) {
        InsertGridRows(grid, row, -d, true);
        row += -d;
    }
    const int dataCols = grid.colCount() - grid.fixedCols();
    const int dataRows = grid.rowCount() - grid.fixedRows();
    // The data area is made square, so that row stays inside the grid while the loop below follows
    // the diagonal.
    if (dataCols < dataRows)
        AddGridColumns(grid, dataRows - dataCols);
    else if (dataRows < dataCols)
        AddGridRows(grid, dataCols - dataRows);
    // Each step swaps the part of a row left of the diagonal with the part of the column above it.
    // Data cells that lie before the start cell in both directions stay untouched, and only texts
    // are swapped, not objects.
    for (; col < grid.colCount(); ++col, ++row)
        for (int i = grid.fixedCols(); i < col; ++i) {
            const int otherRow = i + grid.fixedRows() - grid.fixedCols();
            std::string a = grid.cell(i, row);
            grid.setCell(i, row, grid.cell(col, otherRow));
            grid.setCell(col, otherRow, std::move(a));
        }
}

void ExpandNumberRange(std::string_view text, std::vector<std::string>& list)
{
    const std::size_t dash = text.find('-');
    long long first = 0;
    long long last = 0;
    // A leading dash leaves an empty left part, which parseInteger refuses, so "-3" stays text. In
    // "1-2-3" the right part "2-3" fails as well.
    if (dash != std::string_view::npos && parseInteger(trimBlanks(text.substr(0, dash)), first) &&
        parseInteger(trimBlanks(text.substr(dash + 1)), last) && first <= last) {
        for (long long n = first; n <= last; ++n)
            list.push_back(std::to_string(n));
        return;
    }
    list.emplace_back(text);
}

void SplitGridColumnCells(TGridCells& grid, int col)
{
    TGridUpdate update(grid);
    // From the bottom up, so the rows inserted below the current one are not visited and those
    // still to come keep their numbers.
    for (int row = grid.rowCount() - 1; row >= grid.fixedRows(); --row) {
        std::string text(trimBlanks(grid.cell(col, row)));
        if (text.rfind("ES ", 0) == 0)
            text = std::string(trimBlanks(std::string_view(text).substr(3)));
        grid.setCell(col, row, text);
        std::vector<std::string> values;
        std::string_view rest = text;
        while (true) {
            const std::size_t comma = rest.find(',');
            ExpandNumberRange(trimBlanks(rest.substr(0, comma)), values);
            if (comma == std::string_view::npos)
                break;
            rest.remove_prefix(comma + 1);
        }
        if (values.size() <= 1)
            continue;
        const int extra = static_cast<int>(values.size()) - 1;
        // "ES 1,3-4" gives the values 1, 3 and 4, so two rows are inserted. They receive the texts
        // of the split row, but their objects stay 0.
        InsertGridRows(grid, row + 1, extra, false);
        for (int i = 1; i <= extra; ++i)
            for (int c = 0; c < grid.colCount(); ++c)
                grid.setCell(c, row + i, grid.cell(c, row));
        for (int i = 0; i <= extra; ++i)
            grid.setCell(col, row + i, values[static_cast<std::size_t>(i)]);
    }
}

std::vector<int> gridRowsToCopy(const TGridCells& grid, int fromRow, bool onlySelected)
{
    std::vector<int> rows;
    const TGridRect s = grid.selection();
    const bool all = !onlySelected || s.bottom < grid.fixedRows();
    // fromRow can cut off heading rows too. With one heading row, rows 3 to 4 selected,
    // onlySelected set and fromRow 0, the result is 0, 3, 4.
    for (int r = std::max(0, fromRow); r < grid.rowCount(); ++r)
        if (all || r < grid.fixedRows() || (r >= s.top && r <= s.bottom))
            rows.push_back(r);
    return rows;
}
