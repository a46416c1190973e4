#pragma once
// A string grid: a table view over TGridCells. Heading rows and columns are drawn as cells of their own (the
// view's own headers stay hidden), so row 0 is the heading row as the list views expect. The fixed rows and columns
// stay at the top and left edge while the other cells scroll beneath them; points keep the viewport's coordinates,
// so a point near the top is a heading cell however far the grid is scrolled.
#include "foundation/WaitPanelUnit.h"
#include "tables/GridCells.h"

#include <QAbstractTableModel>
#include <QTableView>

#include <array>
#include <functional>
#include <string>

class TStringGrid;

class TGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TGridModel(TStringGrid* grid);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Announces the cells' current size to the views.
    void reset();

private:
    TStringGrid* m_grid;
    // The size the views were last told: the cells change size without signals, so the model answers this one
    // until the next reset.
    int m_rows = 0;
    int m_cols = 0;
};

class TStringGrid : public QTableView
{
    Q_OBJECT
public:
    explicit TStringGrid(QWidget* parent = nullptr, int colCount = 5, int rowCount = 5);

    TGridCells& cells() { return m_cells; }
    const TGridCells& cells() const { return m_cells; }
    // The cell under a point of the viewport, fixed cells where they are shown; -1 outside.
    int rowAtY(int y) const;
    int colAtX(int x) const;
    QModelIndex indexAt(const QPoint& point) const override;
    QRect visualRect(const QModelIndex& index) const override;
    // A data cell scrolled under the fixed rows or columns is not in view.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    // The fixed rows and columns that currently stay in place; they scroll with the rest while they would leave no
    // room for it.
    int frozenRows() const { return m_frozenRows; }
    int frozenCols() const { return m_frozenCols; }

    // The grid's mouse-down event, in viewport coordinates, before the view reacts.
    std::function<void(Qt::MouseButton button, int x, int y)> onMouseDown;
    // The text shown while the mouse rests on a cell; empty for none.
    std::function<std::string(int col, int row)> cellHint;

protected:
    // Keys towards the start stop at the first data cell: the fixed cells are headings, not places to go to, and
    // stay in view wherever the others are scrolled, so going there would not bring the start into view.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void mousePressEvent(QMouseEvent* event) override;
    void updateGeometries() override;
    bool viewportEvent(QEvent* event) override;

private:
    void showCells();
    void takeSelection();
    void layoutPanes();
    void followScrolling();
    int fixedHeight(int rows) const;
    int fixedWidth(int cols) const;

    TGridCells m_cells;
    TGridModel* m_model;
    bool m_syncing = false;
    // Views of the same cells over the viewport's edges: the fixed rows, the fixed columns and their corner.
    enum { kTopPane, kLeftPane, kCornerPane, kPaneCount };
    std::array<QTableView*, kPaneCount> m_panes{};
    int m_frozenRows = 0;
    int m_frozenCols = 0;
    bool m_layingOut = false;
};

// The string-grid routines that need the widget (mouse, wheel, column widths), on top of those of GridHelpers.h.
// With a one-row selection the data row under the mouse becomes the current row.
void GridMouseDownSelect(TStringGrid* grid, int x, int y);
// Left button on the heading sorts by the clicked column (a second click reverses); right button on a data row
// makes it current.
void GridMouseDownSortOrSelect(TStringGrid* grid, Qt::MouseButton button, int x, int y);
// The mouse cursor is over row 0 of a string grid.
bool GridMouseOnHeader(QObject* sender);
// On a grid whose current row is no data row the wheel does nothing.
void GridWheelHandled(QObject* sender, bool& handled);
// Each column as wide as its widest text (at most maxWidth) plus 8; with fillLast the last takes the room left.
void AutoSizeGridColumns(TStringGrid* grid, bool fillLast, int maxWidth, const TWorkProgress& progress = {});
