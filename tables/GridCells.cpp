#include "tables/GridCells.h"

#include <algorithm>

namespace
{

const std::string kEmpty;
const std::vector<TGridCells::TStoredCell> kNoCells;

bool beforeColumn(const TGridCells::TStoredCell& cell, int col)
{
    return cell.col < col;
}

} // namespace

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
    if (n < m_colCount)
        for (Row& row : m_rows)
            row.erase(std::lower_bound(row.begin(), row.end(), n, beforeColumn), row.end());
    m_colCount = n;
    m_fixedCols = std::min(m_fixedCols, n);
    m_col = std::min(m_col, std::max(0, n - 1));
    changed();
}

void TGridCells::setRowCount(int n)
{
    n = std::max(0, n);
    m_rowCount = n;
    m_rows.resize(static_cast<std::size_t>(n));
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

const TGridCells::TStoredCell* TGridCells::find(int col, int row) const
{
    if (col < 0 || row < 0 || col >= m_colCount || row >= m_rowCount)
        return nullptr;
    const Row& cells = m_rows[static_cast<std::size_t>(row)];
    const auto it = std::lower_bound(cells.begin(), cells.end(), col, beforeColumn);
    return it != cells.end() && it->col == col ? &*it : nullptr;
}

TGridCells::TStoredCell* TGridCells::make(int col, int row)
{
    if (col < 0 || row < 0 || col >= m_colCount || row >= m_rowCount)
        return nullptr;
    Row& cells = m_rows[static_cast<std::size_t>(row)];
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

void TGridCells::dropWhenEmpty(int col, int row)
{
    Row& cells = m_rows[static_cast<std::size_t>(row)];
    const auto it = std::lower_bound(cells.begin(), cells.end(), col, beforeColumn);
    if (it != cells.end() && it->col == col && it->text.empty() && it->object == 0)
        cells.erase(it);
}

const std::string& TGridCells::cell(int col, int row) const
{
    const TStoredCell* c = find(col, row);
    return c ? c->text : kEmpty;
}

void TGridCells::setCell(int col, int row, std::string text)
{
    if (col < 0 || row < 0 || col >= m_colCount || row >= m_rowCount)
        return;
    if (text.empty()) {
        if (TStoredCell* c = const_cast<TStoredCell*>(find(col, row))) {
            c->text.clear();
            dropWhenEmpty(col, row);
        }
    } else {
        make(col, row)->text = std::move(text);
    }
    changed();
}

TGridObject TGridCells::object(int col, int row) const
{
    const TStoredCell* c = find(col, row);
    return c ? c->object : 0;
}

void TGridCells::setObject(int col, int row, TGridObject object)
{
    if (object == 0) {
        if (TStoredCell* c = const_cast<TStoredCell*>(find(col, row))) {
            c->object = 0;
            dropWhenEmpty(col, row);
        }
    } else if (TStoredCell* c = make(col, row)) {
        c->object = object;
    }
}

std::vector<std::string> TGridCells::rowTexts(int row) const
{
    std::vector<std::string> texts;
    for (int c = 0; c < m_colCount; ++c)
        texts.push_back(cell(c, row));
    return texts;
}

const std::vector<TGridCells::TStoredCell>& TGridCells::storedCells(int row) const
{
    return row >= 0 && row < m_rowCount ? m_rows[static_cast<std::size_t>(row)] : kNoCells;
}

std::size_t TGridCells::storedCellCount() const
{
    std::size_t count = 0;
    for (const Row& row : m_rows)
        count += row.size();
    return count;
}

void TGridCells::fitRow(int row)
{
    if (row < 0 || row >= m_rowCount)
        return;
    Row& cells = m_rows[static_cast<std::size_t>(row)];
    for (TStoredCell& c : cells)
        c.text.shrink_to_fit();
    cells.shrink_to_fit();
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
    for (Row& row : m_rows) {
        auto out = row.begin();
        for (TStoredCell& c : row) {
            const int to = target[static_cast<std::size_t>(c.col)];
            if (to < 0)
                continue;
            c.col = to;
            if (&*out != &c)
                *out = std::move(c);
            ++out;
        }
        row.erase(out, row.end());
    }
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
