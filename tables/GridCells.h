#pragma once
// The cells of a string grid: a text and an object per cell, heading rows and columns, the current cell and the
// range selection. List views keep the record id (or list object) of a row in the object of cell (0, row); row 0
// is the heading. The grid widget shows these cells; the grid helpers work on them alone. Only cells with a text or
// an object are held, so that a large grid of few entries (the locking-plan matrix) costs what it shows.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using TGridObject = std::intptr_t; // 0 = none

// Column and row bounds of a selection, inclusive; all -1 = no selection.
struct TGridRect {
    int left = -1;
    int top = -1;
    int right = -1;
    int bottom = -1;
    bool operator==(const TGridRect&) const = default;
};

class TGridCells
{
public:
    TGridCells(int colCount = 5, int rowCount = 5, int fixedCols = 1, int fixedRows = 1);

    int colCount() const { return m_colCount; }
    int rowCount() const { return m_rowCount; }
    // Texts and objects of cells inside the new size are kept.
    void setColCount(int n);
    void setRowCount(int n);
    int fixedCols() const { return m_fixedCols; }
    int fixedRows() const { return m_fixedRows; }
    void setFixedCols(int n);
    void setFixedRows(int n);

    // Cells outside the grid read empty and ignore writes.
    const std::string& cell(int col, int row) const;
    void setCell(int col, int row, std::string text);
    TGridObject object(int col, int row) const;
    void setObject(int col, int row, TGridObject object);
    std::vector<std::string> rowTexts(int row) const;

    // A cell that holds a text or an object.
    struct TStoredCell {
        int col = 0;
        std::string text;
        TGridObject object = 0;
    };
    // The held cells of a row in column order; the row's other cells are empty (none outside the grid).
    const std::vector<TStoredCell>& storedCells(int row) const;
    // How many cells of the grid hold a text or an object.
    std::size_t storedCellCount() const;
    // Gives back the room a filled row keeps for growth (its cells' and texts' spare capacity): a list of many rows
    // filled cell by cell would otherwise hold up to twice what it shows.
    void fitRow(int row);
    // Removes the columns flagged in removed (columns beyond its end stay); the others move left with their cells.
    void removeColumns(const std::vector<bool>& removed);

    int row() const { return m_row; }
    int col() const { return m_col; }
    void setRow(int row);
    void setCol(int col);
    bool isDataRow(int row) const { return row >= m_fixedRows && row < m_rowCount; }

    // Whether several rows can be selected at once.
    bool rangeSelect() const { return m_rangeSelect; }
    void setRangeSelect(bool on) { m_rangeSelect = on; }
    // Without a range the selection is the current row, from the first data column to the last.
    TGridRect selection() const;
    void setSelection(const TGridRect& rect);

    // Changes inside an update bracket are announced once, at the outermost end.
    void beginUpdate() { ++m_updateDepth; }
    void endUpdate();
    // The widget showing the cells listens here.
    std::function<void()> onChanged;

private:
    using Row = std::vector<TStoredCell>;
    const TStoredCell* find(int col, int row) const;
    // The held cell, made when missing; null outside the grid.
    TStoredCell* make(int col, int row);
    // Forgets the cell when it holds neither a text nor an object any more.
    void dropWhenEmpty(int col, int row);
    void changed();

    int m_colCount = 0;
    int m_rowCount = 0;
    int m_fixedCols = 0;
    int m_fixedRows = 0;
    std::vector<Row> m_rows; // the held cells of each row, in column order
    int m_row = 0;
    int m_col = 0;
    bool m_rangeSelect = false;
    TGridRect m_selection;
    int m_updateDepth = 0;
    bool m_pending = false;
};

class TGridUpdate
{
public:
    explicit TGridUpdate(TGridCells& grid) : m_grid(grid) { m_grid.beginUpdate(); }
    ~TGridUpdate() { m_grid.endUpdate(); }
    TGridUpdate(const TGridUpdate&) = delete;
    TGridUpdate& operator=(const TGridUpdate&) = delete;

private:
    TGridCells& m_grid;
};
