#include "tables/ui/StringGrid.h"

#include "tables/GridHelpers.h"

#include <QCursor>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPalette>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace
{

// The room the scrolling cells keep at least beside the fixed ones; with less the fixed ones scroll too.
constexpr int kMinScrollRoom = 48;

// A view of the grid's cells that stays over one edge of the grid's viewport. The mouse passes through it to the
// grid, which maps the point to the fixed cell shown there.
QTableView* makePane(TStringGrid* grid)
{
    auto* pane = new QTableView(grid);
    pane->setModel(grid->model());
    pane->setSelectionModel(grid->selectionModel());
    pane->setAttribute(Qt::WA_TransparentForMouseEvents);
    pane->setFocusPolicy(Qt::NoFocus);
    pane->setFrameShape(QFrame::NoFrame);
    pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pane->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    pane->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    pane->setAutoScroll(false);
    pane->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pane->horizontalHeader()->hide();
    pane->verticalHeader()->hide();
    pane->hide();
    return pane;
}

// Gives the pane's sections the sizes and hidden states of the grid's, for the first count sections.
void copySections(const QHeaderView* from, QHeaderView* to, int count)
{
    if (to->minimumSectionSize() != from->minimumSectionSize())
        to->setMinimumSectionSize(from->minimumSectionSize());
    if (to->defaultSectionSize() != from->defaultSectionSize())
        to->setDefaultSectionSize(from->defaultSectionSize());
    count = std::min({count, from->count(), to->count()});
    for (int i = 0; i < count; ++i) {
        const bool hidden = from->isSectionHidden(i);
        if (to->isSectionHidden(i) != hidden)
            to->setSectionHidden(i, hidden);
        if (!hidden && to->sectionSize(i) != from->sectionSize(i))
            to->resizeSection(i, from->sectionSize(i));
    }
}

// The room the first count sections of a header take.
int sectionsExtent(const QHeaderView* header, int count)
{
    int extent = 0;
    for (int i = 0; i < count; ++i)
        extent += header->sectionSize(i);
    return extent;
}

// The section among the first count that pos (from the viewport's edge) falls in; -1 when it lies beyond them.
int fixedSectionAt(const QHeaderView* header, int count, int pos)
{
    int end = 0;
    for (int i = 0; i < count && pos >= 0; ++i)
        if (pos < (end += header->sectionSize(i)))
            return i;
    return -1;
}

// Looks texts up by view as well as by string.
struct TTextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

TStringGrid* gridOf(QObject* sender)
{
    return qobject_cast<TStringGrid*>(sender);
}

} // namespace

TGridModel::TGridModel(TStringGrid* grid) : QAbstractTableModel(grid), m_grid(grid) {}

int TGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_cols;
}

QVariant TGridModel::data(const QModelIndex& index, int role) const
{
    const TGridCells& cells = m_grid->cells();
    // A cell may hold the lines of a memo (an export writes them as they are); the grid shows them on one line.
    if (role == Qt::DisplayRole)
        return QString::fromStdString(cells.cell(index.column(), index.row()))
            .replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (role == Qt::BackgroundRole && (index.row() < cells.fixedRows() || index.column() < cells.fixedCols()))
        return m_grid->palette().color(QPalette::Button);
    if (role == Qt::ToolTipRole && m_grid->cellHint) {
        const std::string hint = m_grid->cellHint(index.column(), index.row());
        if (!hint.empty())
            return QString::fromStdString(hint);
    }
    return {};
}

Qt::ItemFlags TGridModel::flags(const QModelIndex& index) const
{
    const TGridCells& cells = m_grid->cells();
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
    // A row keeps its height: a text wider than its cell is cut with an ellipsis on one line, never wrapped onto a
    // second line the row has no room for ("Schmidt-" of a double name). A line break of the text's own stays one.
    setWordWrap(false);
    // Nothing is typed into the cells: Tab goes on to the next control, the arrows move inside.
    setTabKeyNavigation(false);
    // By pixels: the fixed rows may be far taller than the others (rotated headings), so scrolling by rows would
    // jump.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    for (QTableView*& pane : m_panes) {
        pane = makePane(this);
        connect(pane->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { followScrolling(); });
        connect(pane->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { followScrolling(); });
    }
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { followScrolling(); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { followScrolling(); });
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
    if (m_model->rowCount() != m_cells.rowCount() || m_model->columnCount() != m_cells.colCount())
        m_model->reset();
    else
        emit m_model->dataChanged(m_model->index(0, 0), m_model->index(m_cells.rowCount() - 1, m_cells.colCount() - 1));
    const TGridRect s = m_cells.selection();
    QItemSelection selection;
    if (s.top >= 0)
        selection.select(m_model->index(s.top, std::max(0, s.left)), m_model->index(s.bottom, std::max(0, s.right)));
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (m_cells.isDataRow(m_cells.row()))
        selectionModel()->setCurrentIndex(m_model->index(m_cells.row(), m_cells.col()), QItemSelectionModel::NoUpdate);
    m_syncing = false;
    layoutPanes();
}

void TStringGrid::takeSelection()
{
    if (m_syncing || !m_cells.rangeSelect())
        return;
    const QModelIndexList rows = selectionModel()->selectedRows();
    TGridRect rect;
    for (const QModelIndex& index : rows) {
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

int TStringGrid::fixedHeight(int rows) const
{
    return sectionsExtent(verticalHeader(), rows);
}

int TStringGrid::fixedWidth(int cols) const
{
    return sectionsExtent(horizontalHeader(), cols);
}

void TStringGrid::layoutPanes()
{
    // The view lays itself out while it is being made, before the panes exist.
    if (m_layingOut || !m_panes[kCornerPane])
        return;
    m_layingOut = true;
    const int rows = std::min(m_cells.fixedRows(), m_model->rowCount());
    const int cols = std::min(m_cells.fixedCols(), m_model->columnCount());
    const QRect area = viewport()->geometry();
    const int height = fixedHeight(rows);
    const int width = fixedWidth(cols);
    m_frozenRows = rows > 0 && height + kMinScrollRoom <= area.height() ? rows : 0;
    m_frozenCols = cols > 0 && width + kMinScrollRoom <= area.width() ? cols : 0;
    const QRect places[kPaneCount] = {{area.left(), area.top(), area.width(), height},
                                      {area.left(), area.top(), width, area.height()},
                                      {area.left(), area.top(), width, height}};
    const bool shown[kPaneCount] = {m_frozenRows > 0, m_frozenCols > 0, m_frozenRows > 0 && m_frozenCols > 0};
    for (int i = 0; i < kPaneCount; ++i) {
        QTableView* pane = m_panes[static_cast<std::size_t>(i)];
        if (!shown[i]) {
            pane->hide();
            continue;
        }
        // The panes draw like the grid: its delegates, lines and section sizes.
        pane->setShowGrid(showGrid());
        pane->setGridStyle(gridStyle());
        pane->setWordWrap(wordWrap());
        pane->setTextElideMode(textElideMode());
        if (pane->itemDelegate() != itemDelegate())
            pane->setItemDelegate(itemDelegate());
        for (int col = 0; col < m_model->columnCount(); ++col)
            if (pane->itemDelegateForColumn(col) != itemDelegateForColumn(col))
                pane->setItemDelegateForColumn(col, itemDelegateForColumn(col));
        copySections(horizontalHeader(), pane->horizontalHeader(), i == kTopPane ? m_model->columnCount() : cols);
        copySections(verticalHeader(), pane->verticalHeader(), i == kLeftPane ? m_model->rowCount() : rows);
        pane->setGeometry(places[i]);
        pane->show();
        pane->raise();
    }
    m_layingOut = false;
    followScrolling();
}

void TStringGrid::followScrolling()
{
    QTableView* top = m_panes[kTopPane];
    QTableView* left = m_panes[kLeftPane];
    if (!m_panes[kCornerPane])
        return;
    top->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
    top->verticalScrollBar()->setValue(0);
    left->horizontalScrollBar()->setValue(0);
    left->verticalScrollBar()->setValue(verticalScrollBar()->value());
    m_panes[kCornerPane]->horizontalScrollBar()->setValue(0);
    m_panes[kCornerPane]->verticalScrollBar()->setValue(0);
}

void TStringGrid::updateGeometries()
{
    QTableView::updateGeometries();
    layoutPanes();
}

bool TStringGrid::viewportEvent(QEvent* event)
{
    // The panes show state the cells' painters read elsewhere (a selected column, a crosshair): whatever repaints
    // the scrolling cells repaints them too. A repaint only under the panes comes from them and stops here.
    if (event->type() == QEvent::Paint) {
        QRegion covered;
        for (QTableView* pane : m_panes)
            if (pane && pane->isVisible())
                covered += pane->geometry().translated(-viewport()->pos());
        if (!(static_cast<QPaintEvent*>(event)->region() - covered).isEmpty())
            for (QTableView* pane : m_panes)
                if (pane && pane->isVisible())
                    pane->viewport()->update();
    }
    return QTableView::viewportEvent(event);
}

int TStringGrid::rowAtY(int y) const
{
    const int fixed = fixedSectionAt(verticalHeader(), m_frozenRows, y);
    return fixed >= 0 ? fixed : rowAt(y);
}

int TStringGrid::colAtX(int x) const
{
    const int fixed = fixedSectionAt(horizontalHeader(), m_frozenCols, x);
    return fixed >= 0 ? fixed : columnAt(x);
}

QModelIndex TStringGrid::indexAt(const QPoint& point) const
{
    const int row = rowAtY(point.y());
    const int col = colAtX(point.x());
    return row < 0 || col < 0 ? QModelIndex() : m_model->index(row, col);
}

QRect TStringGrid::visualRect(const QModelIndex& index) const
{
    QRect rect = QTableView::visualRect(index);
    if (!index.isValid() || rect.isEmpty())
        return rect;
    if (index.row() < m_frozenRows)
        rect.moveTop(verticalHeader()->sectionPosition(index.row()));
    if (index.column() < m_frozenCols)
        rect.moveLeft(horizontalHeader()->sectionPosition(index.column()));
    return rect;
}

void TStringGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    const int wasTop = verticalScrollBar()->value();
    const int wasLeft = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    if (!index.isValid())
        return;
    // A fixed cell is always in view along its fixed direction; a scrolling one must come out from under the fixed
    // ones.
    const QRect rect = QTableView::visualRect(index);
    if (index.row() < m_frozenRows)
        verticalScrollBar()->setValue(wasTop);
    else if (const int under = fixedHeight(m_frozenRows) - rect.top(); m_frozenRows > 0 && under > 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - under);
    if (index.column() < m_frozenCols)
        horizontalScrollBar()->setValue(wasLeft);
    else if (const int under = fixedWidth(m_frozenCols) - rect.left(); m_frozenCols > 0 && under > 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - under);
}

QModelIndex TStringGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex target = QTableView::moveCursor(action, modifiers);
    const int fixedRows = m_cells.fixedRows();
    const int fixedCols = m_cells.fixedCols();
    if (!target.isValid() || m_model->rowCount() <= fixedRows || m_model->columnCount() <= fixedCols)
        return target;
    return m_model->index(std::max(target.row(), fixedRows), std::max(target.column(), fixedCols));
}

void TStringGrid::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    QPointer<TStringGrid> self(this);
    if (onMouseDown)
        onMouseDown(event->button(), p.x(), p.y());
    if (!self)
        return;
    // The heading rows are cells too: a press there must not move the current row.
    if (rowAtY(p.y()) < m_cells.fixedRows()) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void GridMouseDownSelect(TStringGrid* grid, int, int y)
{
    if (grid)
        GridRowPressSelect(grid->cells(), grid->rowAtY(y));
}

void GridMouseDownSortOrSelect(TStringGrid* grid, Qt::MouseButton button, int x, int y)
{
    if (!grid || !GridSelectionIsOneRow(grid->cells()))
        return;
    const int row = grid->rowAtY(y);
    if (button == Qt::LeftButton && row == 0)
        GridSortByColumn(grid->cells(), grid->colAtX(x), true);
    else if (button == Qt::RightButton)
        GridRowPressSelect(grid->cells(), row);
}

bool GridMouseOnHeader(QObject* sender)
{
    TStringGrid* grid = gridOf(sender);
    if (!grid)
        return false;
    const QPoint p = grid->viewport()->mapFromGlobal(QCursor::pos());
    return grid->viewport()->rect().contains(p) && grid->rowAtY(p.y()) == 0;
}

void GridWheelHandled(QObject* sender, bool& handled)
{
    if (TStringGrid* grid = gridOf(sender); grid && grid->cells().row() < grid->cells().fixedRows())
        handled = true;
}

void AutoSizeGridColumns(TStringGrid* grid, bool fillLast, int maxWidth, const TWorkProgress& progress)
{
    if (!grid || !grid->parentWidget())
        return;
    const TGridCells& cells = grid->cells();
    const QFontMetrics metrics(grid->font());
    const int cols = cells.colCount();
    const std::int64_t rows = cells.rowCount();
    // Row by row, so that a list whose rows are laid out on demand lays each out once. Measuring a text lays it
    // out, which costs far more than looking it up: a long list repeats the same few texts (a key's name on each of
    // its doors, a field's label in every other column), so each text is measured once whatever its column, and a
    // column stops being measured once it is as wide as allowed.
    std::vector<int> widest(static_cast<std::size_t>(cols), 0);
    int open = cols;
    std::unordered_map<std::string, int, TTextHash, std::equal_to<>> widths;
    // The texts of a long list may be nearly all different: the widths known are forgotten now and then, to measure
    // again rather than hold the list a second time.
    constexpr std::size_t kWidthsKept = 1 << 16;
    // A long list takes a while: told every so many rows.
    constexpr int kRowsTold = 4096;
    (void)cells.forEachRow(0, [&](int row, const std::vector<TGridCells::TStoredCell>& stored) {
        if (progress && row % kRowsTold == 0)
            progress(row, rows);
        for (const TGridCells::TStoredCell& c : stored) {
            if (c.col >= cols || widest[static_cast<std::size_t>(c.col)] >= maxWidth)
                continue;
            auto known = widths.find(std::string_view(c.text));
            if (known == widths.end()) {
                if (widths.size() >= kWidthsKept)
                    widths.clear();
                // Measured as drawn: a memo's lines on one line.
                known = widths
                            .emplace(c.text, metrics.horizontalAdvance(QString::fromStdString(c.text).replace(
                                                 QLatin1Char('\n'), QLatin1Char(' '))))
                            .first;
            }
            int& width = widest[static_cast<std::size_t>(c.col)];
            if (known->second > width && (width = known->second) >= maxWidth)
                --open;
        }
        return open > 0;
    });
    int sum = 0;
    for (int c = 0; c < cols; ++c) {
        const int width = std::min(widest[static_cast<std::size_t>(c)], maxWidth) + 8;
        grid->setColumnWidth(c, width);
        sum += width;
    }
    if (fillLast && cols > 0) {
        const int room = grid->width() - (sum + 2 * cols + 20);
        if (room > 0)
            grid->setColumnWidth(cols - 1, grid->columnWidth(cols - 1) + room);
    }
    if (progress)
        progress(rows, rows);
}
