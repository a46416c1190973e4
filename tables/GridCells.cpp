/*
 * Stores a grid sparsely, each row being a list of its non-empty cells sorted by column. A row
 * lives in one of three places: m_rows for the held rows, m_written for laid-out rows that were
 * written to, and m_laidOut for copies made by the layout on reading. Reads go through find and
 * rowCells, writes through make or clearPart and writableRow, which turns a laid-out row into a
 * held one. Changes of size or layout discard the copies, since these were made for the old shape.
 * Most changes end in changed(), which calls the listener or waits for the end of the update
 * bracket.
 */
#include "tables/GridCells.h"

#include <algorithm>

namespace
{

// Returned by reference for cells and rows that hold nothing, so they have to live as long as the
// program.
const std::string kEmpty;
const std::vector<TGridCells::TStoredCell> kNoCells;

bool beforeColumn(const TGridCells::TStoredCell& cell, int col)
{
    return cell.col < col;
}

} // namespace

// The sizes come first because the fixed counts are clamped against them. With the defaults 5, 5,
// 1, 1 the current cell starts at column 1, row 1.
TGridCells::TGridCells(int colCount, int rowCount, int fixedCols, int fixedRows)
{
    setColCount(colCount);
    setRowCount(rowCount);
    m_fixedCols = std::clamp(fixedCols, 0, m_colCount);
    m_fixedRows = std::clamp(fixedRows, 0, m_rowCount);
    m_row = m_fixedRows;
    m_col = m_fixedCols;
}

void TGridCells::setColCount(int n)
{
    n = std::max(0, n);
    // Only shrinking touches held rows. They are sorted by column, so everything from the first
    // cell at or beyond n can be cut in one piece.
    if (n < m_colCount) {
        const auto cut = [n](Row& row) {
            row.erase(std::lower_bound(row.begin(), row.end(), n, beforeColumn), row.end());
        };
        for (Row& row : m_rows)
            cut(row);
        for (auto& [row, cells] : m_written)
            cut(cells);
    }
    // Needed when growing too: layOut dropped the cells beyond the old width, and only a fresh
    // layout brings them back.
    forgetLaidOutRows();
    m_colCount = n;
    m_fixedCols = std::min(m_fixedCols, n);
    m_col = std::min(m_col, std::max(0, n - 1));
    changed();
}

void TGridCells::setRowCount(int n)
{
    // With a layout from row 1, a count of 1 leaves only the heading, so the layout ends and the
    // rows are plain held ones again.
    n = std::max(0, n);
    if (m_layout && n <= m_laidOutFrom)
        m_layout = {};
    m_rowCount = n;
    forgetLaidOutRows();
    // With a layout m_rows keeps its size, m_laidOutFrom, and only written rows beyond the new end
    // go; without one m_rows has exactly one entry per row.
    if (m_layout) {
        std::erase_if(m_written, [n](const auto& written) { return written.first >= n; });
    } else {
        m_written.clear();
        m_rows.resize(static_cast<std::size_t>(n));
    }
    // Gives memory back only after a large drop: with 10 rows left, a capacity above 36 is
    // released, so small changes do not reallocate.
    if (m_rows.capacity() > 2 * m_rows.size() + 16)
        m_rows.shrink_to_fit();
    m_fixedRows = std::min(m_fixedRows, n);
    m_row = std::min(m_row, std::max(0, n - 1));
    changed();
}

void TGridCells::setFixedCols(int n)
{
    m_fixedCols = std::clamp(n, 0, m_colCount);
    changed();
}

void TGridCells::setFixedRows(int n)
{
    m_fixedRows = std::clamp(n, 0, m_rowCount);
    changed();
}

// An earlier layout is dissolved first, whether or not a new one follows. Its rows that were never
// written to come back empty.
void TGridCells::setRowLayout(int firstRow, TRowLayout layout)
{
    forgetLaidOutRows();
    if (m_layout) {
        // The laid-out rows become held ones, with what was written to them.
        m_rows.resize(static_cast<std::size_t>(m_rowCount));
        for (auto& [row, cells] : m_written)
            m_rows[static_cast<std::size_t>(row)] = std::move(cells);
        m_written.clear();
        m_layout = {};
    }
    firstRow = std::clamp(firstRow, 0, m_rowCount);
    if (layout && firstRow < m_rowCount) {
        m_layout = std::move(layout);
        m_laidOutFrom = firstRow;
        // Whatever was held from firstRow on is dropped here, as the layout now supplies those
        // rows.
        m_rows.resize(static_cast<std::size_t>(firstRow));
        m_rows.shrink_to_fit();
    }
    changed();
}

// A laid-out row that was written to answers false, since its cells now last.
bool TGridCells::laidOut(int row) const
{
    return row >= 0 && row < m_rowCount && !heldRow(row);
}

// Null comes back only while a layout is set, which is why callers may then call layOut. They
// check the row's range beforehand.
const TGridCells::Row* TGridCells::heldRow(int row) const
{
    if (static_cast<std::size_t>(row) < m_rows.size())
        return &m_rows[static_cast<std::size_t>(row)];
    const auto written = m_written.find(row);
    return written != m_written.end() ? &written->second : nullptr;
}

void TGridCells::layOut(int row, Row& cells) const
{
    m_layout(row, cells);
    // Cells beyond the grid are not in it.
    std::erase_if(cells, [this](const TStoredCell& c) { return c.col < 0 || c.col >= m_colCount; });
}

// The row is made in a local list and stored afterwards, so a layout that throws leaves no
// half-filled copy behind.
const TGridCells::Row& TGridCells::laidOutRow(int row) const
{
    if (Row* kept = m_laidOut.find(row))
        return *kept;
    Row cells;
    layOut(row, cells);
    // Held without spare room: the rows in view are what the list costs.
    for (TStoredCell& c : cells)
        c.text.shrink_to_fit();
    cells.shrink_to_fit();
    Row& slot = m_laidOut.take(row);
    slot = std::move(cells);
    return slot;
}

void TGridCells::forgetLaidOutRows()
{
    m_laidOut.clear();
}

const TGridCells::Row& TGridCells::rowCells(int row) const
{
    const Row* held = heldRow(row);
    return held ? *held : laidOutRow(row);
}

TGridCells::Row& TGridCells::writableRow(int row)
{
    if (static_cast<std::size_t>(row) < m_rows.size())
        return m_rows[static_cast<std::size_t>(row)];
    const auto written = m_written.find(row);
    if (written != m_written.end())
        return written->second;
    // The whole row is laid out before the write, otherwise setting one cell would lose its
    // neighbours.
    Row cells;
    layOut(row, cells);
    // The row is held from now on: its laid-out copy would hide the write.
    m_laidOut.drop(row);
    return m_written.emplace(row, std::move(cells)).first->second;
}

// The pass itself adds nothing to the recent rows. Rows made on the way share one buffer, so visit
// must not keep a reference to the cells.
bool TGridCells::forEachRow(int fromRow,
                            const std::function<bool(int row, const std::vector<TStoredCell>& cells)>& visit) const
{
    Row made;
    for (int row = std::max(0, fromRow); row < m_rowCount; ++row) {
        const Row* cells = heldRow(row);
        if (!cells) {
            if (const Row* read = m_laidOut.peek(row)) {
                cells = read;
            } else {
                made.clear();
                layOut(row, made);
                cells = &made;
            }
        }
        if (!visit(row, *cells))
            return false;
    }
    return true;
}

// Binary search, which relies on the column order. With cells in columns 0, 3 and 7, a search for
// 5 lands on 7 and gives null.
const TGridCells::TStoredCell* TGridCells::find(int col, int row) const
{
    if (col < 0 || row < 0 || col >= m_colCount || row >= m_rowCount)
        return nullptr;
    const Row& cells = rowCells(row);
    const auto it = std::lower_bound(cells.begin(), cells.end(), col, beforeColumn);
    return it != cells.end() && it->col == col ? &*it : nullptr;
}

// The pointer holds only until the row changes again, as a further insertion may move its cells.
TGridCells::TStoredCell* TGridCells::make(int col, int row)
{
    if (col < 0 || row < 0 || col >= m_colCount || row >= m_rowCount)
        return nullptr;
    Row& cells = writableRow(row);
    // Rows are mostly filled from left to right.
    if (cells.empty() || cells.back().col < col) {
        cells.push_back({col, {}, 0});
        return &cells.back();
    }
    const auto it = std::lower_bound(cells.begin(), cells.end(), col, beforeColumn);
    if (it != cells.end() && it->col == col)
        return &*it;
    return &*cells.insert(it, {col, {}, 0});
}

void TGridCells::clearPart(int col, int row, bool text)
{
    // The lookup comes before writableRow so that clearing a cell that is not there does not turn
    // a laid-out row into a held one.
    if (col < 0 || row < 0 || col >= m_colCount || row >= m_rowCount || !find(col, row))
        return;
    Row& cells = writableRow(row);
    // Searched again because writableRow may have dropped the copy that find looked at and laid
    // the row out anew, possibly with other cells.
    const auto it = std::lower_bound(cells.begin(), cells.end(), col, beforeColumn);
    if (it == cells.end() || it->col != col)
        return;
    if (text)
        it->text.clear();
    else
        it->object = 0;
    // A cell that holds neither is forgotten.
    if (it->text.empty() && it->object == 0)
        cells.erase(it);
}

const std::string& TGridCells::cell(int col, int row) const
{
    const TStoredCell* c = find(col, row);
    return c ? c->text : kEmpty;
}

void TGridCells::setCell(int col, int row, std::string text)
{
    // Checked here so that make cannot return null below and a write outside the grid announces
    // nothing.
    if (col < 0 || row < 0 || col >= m_colCount || row >= m_rowCount)
        return;
    if (text.empty())
        clearPart(col, row, true);
    else
        make(col, row)->text = std::move(text);
    changed();
}

TGridObject TGridCells::object(int col, int row) const
{
    const TStoredCell* c = find(col, row);
    return c ? c->object : 0;
}

// Unlike setCell, this does not call changed().
void TGridCells::setObject(int col, int row, TGridObject object)
{
    if (object == 0)
        clearPart(col, row, false);
    else if (TStoredCell* c = make(col, row))
        c->object = object;
}

// Gives one text per column, empty ones included, so positions match column numbers; a row outside
// the grid gives only empty texts.
std::vector<std::string> TGridCells::rowTexts(int row) const
{
    std::vector<std::string> texts;
    for (int c = 0; c < m_colCount; ++c)
        texts.push_back(cell(c, row));
    return texts;
}

const std::vector<TGridCells::TStoredCell>& TGridCells::storedCells(int row) const
{
    return row >= 0 && row < m_rowCount ? rowCells(row) : kNoCells;
}

// No row is counted twice, because writableRow drops the laid-out copy when a row becomes held.
std::size_t TGridCells::storedCellCount() const
{
    std::size_t count = 0;
    for (const Row& row : m_rows)
        count += row.size();
    for (const auto& [row, cells] : m_written)
        count += cells.size();
    m_laidOut.forEach([&count](const Row& cells) { count += cells.size(); });
    return count;
}

void TGridCells::removeColumns(const std::vector<bool>& removed)
{
    // Where each column goes, -1 for the removed ones.
    std::vector<int> target(static_cast<std::size_t>(m_colCount));
    int kept = 0;
    for (int col = 0; col < m_colCount; ++col) {
        const bool gone = static_cast<std::size_t>(col) < removed.size() && removed[static_cast<std::size_t>(col)];
        target[static_cast<std::size_t>(col)] = gone ? -1 : kept++;
    }
    if (kept == m_colCount)
        return;
    // The table is captured by value because the wrapped layout below still uses it after this
    // method has returned. Kept columns retain their order, so rows stay sorted.
    const auto moveLeft = [target](Row& row) {
        auto out = row.begin();
        for (TStoredCell& c : row) {
            const int to = c.col < static_cast<int>(target.size()) ? target[static_cast<std::size_t>(c.col)] : -1;
            if (to < 0)
                continue;
            c.col = to;
            // Moving a string onto itself could lose its text, so cells that stay in place are
            // skipped.
            if (&*out != &c)
                *out = std::move(c);
            ++out;
        }
        row.erase(out, row.end());
    };
    for (Row& row : m_rows)
        moveLeft(row);
    for (auto& [row, cells] : m_written)
        moveLeft(cells);
    // The lister goes on using its old column numbers; each later removal wraps the layout once
    // more.
    if (m_layout)
        m_layout = [layout = std::move(m_layout), moveLeft](int row, Row& cells) {
            layout(row, cells);
            moveLeft(cells);
        };
    // Comes last, once all cells carry their new columns; it also discards copies with the old
    // ones.
    setColCount(kept);
}

void TGridCells::setRow(int row)
{
    if (row < 0 || row >= m_rowCount)
        return;
    m_row = row;
    changed();
}

void TGridCells::setCol(int col)
{
    if (col < 0 || col >= m_colCount)
        return;
    m_col = col;
    changed();
}

// A stored range counts only while range selection is on. Otherwise, with 5 columns, 1 of them
// fixed, and current row 3, the result is left 1, top 3, right 4, bottom 3; on a heading row it is
// no selection.
TGridRect TGridCells::selection() const
{
    if (m_rangeSelect && m_selection.top >= 0)
        return m_selection;
    if (!isDataRow(m_row))
        return {};
    return {m_fixedCols, m_row, m_colCount - 1, m_row};
}

void TGridCells::setSelection(const TGridRect& rect)
{
    m_selection = rect;
    changed();
}

void TGridCells::endUpdate()
{
    // An end without a matching begin does nothing. The pending flag is cleared before the call,
    // so a bracket the listener opens itself starts fresh and does not announce the same change
    // again.
    if (m_updateDepth > 0 && --m_updateDepth == 0 && m_pending) {
        m_pending = false;
        if (onChanged)
            onChanged();
    }
}

void TGridCells::changed()
{
    if (m_updateDepth > 0) {
        m_pending = true;
        return;
    }
    if (onChanged)
        onChanged();
}
