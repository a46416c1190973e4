#include "tables/GridCells.h"

#include <algorithm>

namespace
{

const std::string kEmpty;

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
    m_colCount = n;
    for (auto& row : m_rows)
        row.resize(static_cast<std::size_t>(n));
    m_fixedCols = std::min(m_fixedCols, n);
    m_col = std::min(m_col, std::max(0, n - 1));
    changed();
}

void TGridCells::setRowCount(int n)
{
    n = std::max(0, n);
    m_rowCount = n;
    m_rows.resize(static_cast<std::size_t>(n), std::vector<Cell>(static_cast<std::size_t>(m_colCount)));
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

TGridCells::Cell* TGridCells::at(int col, int row)
{
    if (col < 0 || row < 0 || col >= m_colCount || row >= m_rowCount)
        return nullptr;
    return &m_rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

const std::string& TGridCells::cell(int col, int row) const
{
    const Cell* c = const_cast<TGridCells*>(this)->at(col, row);
    return c ? c->text : kEmpty;
}

void TGridCells::setCell(int col, int row, std::string text)
{
    if (Cell* c = at(col, row)) {
        c->text = std::move(text);
        changed();
    }
}

TGridObject TGridCells::object(int col, int row) const
{
    const Cell* c = const_cast<TGridCells*>(this)->at(col, row);
    return c ? c->object : 0;
}

void TGridCells::setObject(int col, int row, TGridObject object)
{
    if (Cell* c = at(col, row))
        c->object = object;
}

std::vector<std::string> TGridCells::rowTexts(int row) const
{
    std::vector<std::string> texts;
    for (int c = 0; c < m_colCount; ++c)
        texts.push_back(cell(c, row));
    return texts;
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
