/*
 * Keeps a table view and a separate cell store in step, in both directions. Changes in the cells
 * arrive through onChanged and are pushed to the view by showCells, while row and range changes in
 * the view are written back to the cells. Both directions share m_syncing, which stops one side's
 * update from coming back as a change of the other. The model holds no text: it reads the cells
 * through the grid on each request.
 */
#include "shell/ui/StringGrid.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>

TGridModel::TGridModel(TStringGrid* grid) : QAbstractTableModel(grid), m_grid(grid) {}

int TGridModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so a valid parent gets 0.
    return parent.isValid() ? 0 : m_rows;
}

int TGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_cols;
}

QVariant TGridModel::data(const QModelIndex& index, int role) const
{
    const TGridCells& cells = m_grid->cells();
    // The cells take the column first: the index at row 2, column 1 reads cell(1, 2).
    if (role == Qt::DisplayRole)
        return QString::fromStdString(cells.cell(index.column(), index.row()));
    if (role == Qt::BackgroundRole && (index.row() < cells.fixedRows() || index.column() < cells.fixedCols()))
        return m_grid->palette().color(QPalette::Button);
    return {};
}

Qt::ItemFlags TGridModel::flags(const QModelIndex& index) const
{
    const TGridCells& cells = m_grid->cells();
    // Heading cells stay enabled but cannot be selected.
    if (index.row() < cells.fixedRows() || index.column() < cells.fixedCols())
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void TGridModel::reset()
{
    beginResetModel();
    m_rows = m_grid->cells().rowCount();
    m_cols = m_grid->cells().colCount();
    endResetModel();
}

TStringGrid::TStringGrid(QWidget* parent, int colCount, int rowCount)
    : QTableView(parent), m_cells(colCount, rowCount, 1, 1), m_model(new TGridModel(this))
{
    setModel(m_model);
    horizontalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(0);
    verticalHeader()->hide();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Connected before the first showCells, which gives the still empty model its size.
    m_cells.onChanged = [this] { showCells(); };
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        if (!m_syncing && current.isValid()) {
            m_syncing = true;
            m_cells.setRow(current.row());
            m_syncing = false;
        }
    });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { takeSelection(); });
    showCells();
}

void TStringGrid::showCells()
{
    if (m_syncing)
        return;
    m_syncing = true;
    setSelectionMode(m_cells.rangeSelect() ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    // A changed size needs a full reset, which also drops the view's selection; with an equal
    // size, announcing new data is enough. The selection is therefore set again below in either
    // case.
    if (m_model->rowCount() != m_cells.rowCount() || m_model->columnCount() != m_cells.colCount())
        m_model->reset();
    else
        emit m_model->dataChanged(m_model->index(0, 0), m_model->index(m_cells.rowCount() - 1, m_cells.colCount() - 1));
    const TGridRect s = m_cells.selection();
    QItemSelection selection;
    if (s.top >= 0)
        selection.select(m_model->index(s.top, std::max(0, s.left)), m_model->index(s.bottom, std::max(0, s.right)));
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // NoUpdate moves the current cell without touching the selection just made.
    if (m_cells.isDataRow(m_cells.row()))
        selectionModel()->setCurrentIndex(m_model->index(m_cells.row(), m_cells.col()), QItemSelectionModel::NoUpdate);
    m_syncing = false;
}

void TStringGrid::takeSelection()
{
    if (m_syncing || !m_cells.rangeSelect())
        return;
    const QModelIndexList rows = selectionModel()->selectedRows();
    TGridRect rect;
    for (const QModelIndex& index : rows) {
        // Selected rows arrive in no fixed order, so the range grows to the lowest and highest:
        // rows 5, 2 and 3 give top 2 and bottom 5.
        rect.top = rect.top < 0 ? index.row() : std::min(rect.top, index.row());
        rect.bottom = std::max(rect.bottom, index.row());
    }
    if (rect.top >= 0) {
        rect.left = m_cells.fixedCols();
        rect.right = m_cells.colCount() - 1;
    }
    m_syncing = true;
    m_cells.setSelection(rect);
    m_syncing = false;
}

void TStringGrid::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // The handler may delete the grid; nothing of it may be used after that.
    QPointer<TStringGrid> self(this);
    if (onMouseDown)
        onMouseDown(event->button(), p.x(), p.y());
    if (!self)
        return;
    // The heading rows are cells too: a press there must not move the current row.
    if (rowAt(p.y()) < m_cells.fixedRows()) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}
