#pragma once
// A string grid: a table view over TGridCells. Heading rows and columns are drawn as cells of their own (the
// view's own headers stay hidden), so row 0 is the heading row as the list views expect.
#include "shell/GridCells.h"

#include <QAbstractTableModel>
#include <QTableView>

#include <functional>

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
    // The cell under a point of the viewport; -1 outside.
    int rowAtY(int y) const { return rowAt(y); }
    int colAtX(int x) const { return columnAt(x); }

    // The grid's mouse-down event, in viewport coordinates, before the view reacts.
    std::function<void(Qt::MouseButton button, int x, int y)> onMouseDown;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void showCells();
    void takeSelection();

    TGridCells m_cells;
    TGridModel* m_model;
    bool m_syncing = false;
};
