#pragma once
// The cells of a string grid: a text and an object per cell, heading rows and columns, the current cell and the
// range selection. List views keep the record id (or list object) of a row in the object of cell (0, row); row 0
// is the heading. The grid widget shows these cells; the grid helpers work on them alone. Only cells with a text or
// an object are held, so that a large grid of few entries (the locking-plan matrix) costs what it shows. A long list
// made from entries of its own (a month's changes) lays its rows out on demand instead: the grid makes a row's cells
// when they are read (shown, measured, exported) and holds only the rows read last, so the list costs its entries.
#include "tables/RecentRows.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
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

    // Cells outside the grid read empty and ignore writes. A laid-out row's texts last while fewer than
    // kLaidOutRowsHeld other laid-out rows are read.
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
    // How many cells the grid holds now: those with a text or an object, and those of the laid-out rows held.
    std::size_t storedCellCount() const;

    // Makes the cells of a row from the lister's own entries: appends them in column order, each with a text or an
    // object.
    using TRowLayout = std::function<void(int row, std::vector<TStoredCell>& cells)>;
    // The rows from firstRow up to the row count are laid out on demand by layout; the rows above stay held. A write
    // to a laid-out row makes it a held row with its cells. Ended by an empty layout (the rows then hold nothing) and
    // by a row count that leaves no row to lay out.
    void setRowLayout(int firstRow, TRowLayout layout);
    // The row's cells are made on demand: what is read of them does not last.
    bool laidOut(int row) const;
    // How many laid-out rows the grid holds at most, the ones read last.
    static constexpr std::size_t kLaidOutRowsHeld = 64;
    // Each row from fromRow on with its cells, in order, while visit answers true; a laid-out row that is not held is
    // made for the call alone, so a pass over a long list holds one row at a time. Answers whether every row was
    // visited.
    bool forEachRow(int fromRow,
                    const std::function<bool(int row, const std::vector<TStoredCell>& cells)>& visit) const;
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
    // The held cells of a row inside the grid; null for a laid-out row not written to.
    const Row* heldRow(int row) const;
    // The cells of a row inside the grid, laid out when needed.
    const Row& rowCells(int row) const;
    // The row's own held cells for a write, a laid-out row becoming held with its cells.
    Row& writableRow(int row);
    void layOut(int row, Row& cells) const;
    const Row& laidOutRow(int row) const;
    void forgetLaidOutRows();
    const TStoredCell* find(int col, int row) const;
    // The held cell, made when missing; null outside the grid.
    TStoredCell* make(int col, int row);
    // Empties the cell's text (or its object); a cell left with neither is forgotten.
    void clearPart(int col, int row, bool text);
    void changed();

    int m_colCount = 0;
    int m_rowCount = 0;
    int m_fixedCols = 0;
    int m_fixedRows = 0;
    std::vector<Row> m_rows; // the held cells of each row up to the laid-out rows, in column order
    TRowLayout m_layout;
    int m_laidOutFrom = 0;                  // the first laid-out row, with a layout
    std::unordered_map<int, Row> m_written; // laid-out rows written to, held since
    mutable TRecentRows<Row, kLaidOutRowsHeld> m_laidOut;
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
