/*
 * Shows a TTable in a Qt table view whose rows can be marked and edited. The model reads and
 * writes texts through the grid, while the delegate asks cellLayout for colours and text places
 * and paints from those. The grid keeps its own row, column and fixed counts, so after a change to
 * the table's size RefreshFromTable has to run to take them over and reset the model. A mouse
 * press first settles the marks, then moves the current cell, and the release completes the click.
 * MarkedRows and MarkState share the marking: a list, where there is one, decides; without it
 * MarkState 1 marks the current row.
 */
#include "tables/ui/TableGridUnit.h"

#include "foundation/ItemListUnit.h"
#include "tables/TableUnit.h"
#include "tables/ui/FigureColumns.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{

const QColor kMarkedBrush(0x31, 0x6A, 0xC5); // $00C56A31
const QColor kEvenBrush(0xE8, 0xFF, 0xF0);   // $00F0FFE8
constexpr int kTextLeft = 6;
constexpr int kTextTop = 4;
constexpr int kNumberRight = 6;
constexpr int kTabGap = 8;
// Covers the margins cellLayout leaves on both sides of a number: kTextLeft 6 plus kNumberRight 6
// makes 12.
constexpr int kColumnPadding = 12;
constexpr int kAutoSizeMaxWidth = 300;

// Holds the grid's repaint back while its counts change, and repaints once at the end.
class TRepaintBlock
{
public:
    explicit TRepaintBlock(QWidget* w) : m_w(w), m_was(w->updatesEnabled()) { m_w->setUpdatesEnabled(false); }
    ~TRepaintBlock()
    {
        // Puts back the earlier state instead of plain true, because blocks nest: DeleteRows holds
        // one while RefreshFromTable opens another, and painting must resume only when the outer
        // one ends.
        m_w->setUpdatesEnabled(m_was);
        m_w->update();
    }
    TRepaintBlock(const TRepaintBlock&) = delete;
    TRepaintBlock& operator=(const TRepaintBlock&) = delete;

private:
    QWidget* m_w;
    bool m_was;
};

} // namespace

TTableGridModel::TTableGridModel(TTableGrid* grid) : QAbstractTableModel(grid), m_grid(grid) {}

int TTableGridModel::rowCount(const QModelIndex& parent) const
{
    // Cells have no children, so a valid parent has no rows; only the root answers with the grid's
    // count.
    return parent.isValid() ? 0 : m_grid->RowCount();
}

int TTableGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_grid->ColCount();
}

QVariant TTableGridModel::data(const QModelIndex& index, int role) const
{
    // Only the text goes through the model. Colours, bold and alignment reach the delegate through
    // cellLayout, so the other roles stay empty.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return QString::fromStdString(m_grid->GetEditText(index.column(), index.row()));
    return {};
}

bool TTableGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole)
        return false;
    // The grid may refuse the text; then nothing has changed and the views are not told of a
    // change.
    if (!m_grid->SetEditText(index.column(), index.row(), value.toString().toStdString()))
        return false;
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags TTableGridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled;
    // A cell takes typing only outside the fixed rows and columns, while the grid has edit
    // triggers, and if ColumnEditable agrees; with no ColumnEditable set each data column
    // qualifies.
    if (index.row() >= m_grid->FixedRows() && index.column() >= m_grid->FixedCols() &&
        m_grid->editTriggers() != QAbstractItemView::NoEditTriggers &&
        (!m_grid->ColumnEditable || m_grid->ColumnEditable(index.column())))
        f |= Qt::ItemIsEditable;
    return f;
}

void TTableGridModel::reset()
{
    // A reset makes the views drop their current index, so RefreshFromTable notes the current cell
    // before it and sets it again afterwards.
    beginResetModel();
    endResetModel();
}

TTableGridDelegate::TTableGridDelegate(TTableGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

void TTableGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const TTableCellLayout layout = m_grid->cellLayout(index.column(), index.row(), option.rect);
    painter->save();
    // Fill is set for data cells; the fixed ones take the palette's button colours, so they look
    // like headings.
    if (layout.Fill)
        painter->fillRect(option.rect, layout.Background);
    else
        painter->fillRect(option.rect, m_grid->palette().color(QPalette::Button));
    // The same font and weight with which cellLayout measured the first text of a two-part cell;
    // another one here would shift the gap between the parts.
    QFont font = m_grid->font();
    font.setBold(layout.Bold);
    painter->setFont(font);
    painter->setPen(layout.Fill ? layout.TextColor : m_grid->palette().color(QPalette::ButtonText));
    for (const TTableCellPart& part : layout.Parts)
        painter->drawText(part.Rect, static_cast<int>(part.Align | Qt::TextSingleLine), part.Text);
    // In a grid whose cells take typing the cell that would take it is framed: the marked row alone did not say
    // which of its cells a key typed goes into.
    if ((option.state & QStyle::State_HasFocus) && m_grid->editTriggers() != QAbstractItemView::NoEditTriggers) {
        painter->setPen(
            QPen(layout.Fill ? layout.TextColor : m_grid->palette().color(QPalette::ButtonText), 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option.rect.adjusted(1, 1, -2, -2));
    }
    painter->restore();
}

QWidget* TTableGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // The limit can only be put on a line edit; other editors, and cells for which FigureCell
    // gives no limit, stay as the base class made them.
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && m_grid->FigureCell)
        if (const std::optional<TFigureLimit> limit = m_grid->FigureCell(index.column(), index.row()))
            setFigureLimit(line, *limit);
    return editor;
}

TTableGrid::TTableGrid(QWidget* parent)
    : QTableView(parent), Table(new TTable(&makeTableRow<TTableRow>)), OwnsTable(true),
      m_model(new TTableGridModel(this))
{
    setModel(m_model);
    setItemDelegate(new TTableGridDelegate(this));
    // The room its cells keep beside their text, for a figure column kept wide enough.
    setProperty(kCellTextPaddingProperty, kColumnPadding);
    horizontalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(0);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize() + 4);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditing(false);
    // The marked row can be the current row itself, and its colour spans all columns, so a move to
    // another row repaints the whole viewport and not just the two cells concerned.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, viewport(), [this] { viewport()->update(); });
    RefreshFromTable(false);
}

TTableGrid::~TTableGrid()
{
    MarkedRows.reset();
    if (OwnsTable)
        delete Table;
}

bool TTableGrid::isEditableCell(int col, int row) const
{
    // The bounds are tested first, so the model is asked only about cells that exist. Hidden rows
    // and columns do not count as editable, which keeps Tab from stopping where nothing is seen.
    return row >= m_fixedRows && row < m_rowCount && col >= m_fixedCols && col < m_colCount && !isRowHidden(row) &&
           !isColumnHidden(col) && (m_model->flags(m_model->index(row, col)) & Qt::ItemIsEditable) != 0;
}

QModelIndex TTableGrid::editableCellFrom(bool next) const
{
    const QModelIndex current = currentIndex();
    const int cols = m_colCount - m_fixedCols;
    // Data cells are numbered row by row from 0, leaving out the fixed ones. If every row or
    // column is fixed there are none, and the division by cols below is not reached.
    const int cells = (m_rowCount - m_fixedRows) * cols;
    if (cells <= 0)
        return {};
    // Cell by cell in reading order; with no current cell Tab starts at the first, Shift+Tab at the last.
    int at = !current.isValid() ? (next ? -1 : cells)
                                : (std::max(current.row(), m_fixedRows) - m_fixedRows) * cols +
                                      std::max(current.column(), m_fixedCols) - m_fixedCols;
    // With 5 rows and 4 columns, one of each fixed, cols is 3 and cells 12. From row 2, column 3
    // the number is (2-1)*3+(3-1)=5; the next, 6, gives row 1+6/3=3 and column 1+6%3=1, the start
    // of the following row.
    for (at += next ? 1 : -1; at >= 0 && at < cells; at += next ? 1 : -1) {
        const int row = m_fixedRows + at / cols;
        const int col = m_fixedCols + at % cols;
        if (isEditableCell(col, row))
            return m_model->index(row, col);
    }
    return {};
}

QModelIndex TTableGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // Only the Tab moves of an editable grid are replaced, so that they skip cells that take no
    // typing; arrow and page keys keep the view's behaviour.
    if ((action != MoveNext && action != MovePrevious) || editTriggers() == NoEditTriggers)
        return QTableView::moveCursor(action, modifiers);
    return editableCellFrom(action == MoveNext);
}

bool TTableGrid::focusNextPrevChild(bool next)
{
    // The view's version keeps Tab inside the grid and moves the cell. Once no editable cell is
    // left in that direction the plain widget version is used, or the focus could not leave the
    // grid by Tab.
    if (editTriggers() != NoEditTriggers && tabKeyNavigation() && editableCellFrom(next).isValid())
        return QTableView::focusNextPrevChild(next);
    return QWidget::focusNextPrevChild(next);
}

void TTableGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Tab in the last cell's editor ends the editing and goes on to the next control.
    const bool forward = hint == QAbstractItemDelegate::EditNextItem;
    if ((forward || hint == QAbstractItemDelegate::EditPreviousItem) && !editableCellFrom(forward).isValid()) {
        // The hint is dropped so that the view does not look for a next cell to edit; the focus
        // change follows once the editor is closed.
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        (void)QWidget::focusNextPrevChild(forward);
        return;
    }
    QTableView::closeEditor(editor, hint);
}

void TTableGrid::setEditing(bool on)
{
    // The edit triggers also serve as the sign that editing is on: the cell flags, the Tab
    // handling and the focus frame all test them.
    setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed
                       : QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(on);
}

// Without a current cell the first data row stands in, so callers get a row number in either case.
int TTableGrid::Row() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : m_fixedRows;
}

void TTableGrid::setRow(int row)
{
    // A row outside the grid is ignored and the current cell stays.
    if (row < 0 || row >= m_rowCount)
        return;
    const QModelIndex current = currentIndex();
    // The column is kept but moved out of the fixed ones. If all columns are fixed, m_fixedCols
    // equals m_colCount and the min below brings it back to the last column.
    const int col = std::max(m_fixedCols, current.isValid() ? current.column() : 0);
    selectionModel()->setCurrentIndex(m_model->index(row, std::min(col, m_colCount - 1)),
                                      QItemSelectionModel::NoUpdate);
}

void TTableGrid::SetTable(TTable* table, bool owns, bool freeOld)
{
    // For the table already shown only the ownership changes. Going on would delete it, when owned
    // and freeOld is set, and then keep using it.
    if (table == Table) {
        OwnsTable = owns;
        return;
    }
    // Marks are row numbers of the old table and mean nothing in the new one.
    MarkedRows.reset();
    MarkState = 0;
    // A table the grid does not own is left alone whatever freeOld says.
    if (freeOld && OwnsTable)
        delete Table;
    Table = table;
    OwnsTable = owns;
    RefreshFromTable(false);
}

void TTableGrid::ClearTable(bool alsoText)
{
    MarkState = 0;
    MarkedRows.reset();
    if (Table)
        Table->Clear(alsoText);
    RefreshFromTable(false);
}

void TTableGrid::setFixedRowsCut(int n)
{
    m_fixedRows = std::max(0, n);
}

void TTableGrid::RefreshFromTable(bool autoSize)
{
    {
        TRepaintBlock update(this);
        // Read before the counts change and the model is reset, since the reset loses the current
        // cell.
        const int oldRow = Row();
        const int oldCol = currentIndex().isValid() ? currentIndex().column() : 0;
        // A missing or empty table still gives one row, and below one column, so the grid has at
        // least one cell.
        const int rows = std::max(1, Table ? Table->count() : 0);
        // The fixed counts are cut before the counts so that no moment has more fixed rows than rows.
        if (rows < m_fixedRows)
            setFixedRowsCut(rows);
        m_rowCount = rows;
        const int cols = std::max(1, Table ? Table->MaxRowLength() : 0);
        if (cols < m_fixedCols)
            m_fixedCols = cols;
        m_colCount = cols;
        m_fixedCols = std::clamp(Table ? Table->FixedCols : 0, 0, m_colCount);
        m_fixedRows = std::clamp(Table ? Table->FixedRows : 0, 0, m_rowCount);
        // The views must learn the new size before a cell of that size is made current.
        m_model->reset();
        const int row = std::clamp(oldRow, m_fixedRows, m_rowCount - 1);
        selectionModel()->setCurrentIndex(m_model->index(row, std::clamp(oldCol, m_fixedCols, m_colCount - 1)),
                                          QItemSelectionModel::NoUpdate);
        // Done inside the repaint block, so the new contents and widths appear in one repaint.
        if (autoSize)
            AutoSizeColumns(true, kAutoSizeMaxWidth);
    }
    viewport()->update();
}

void TTableGrid::AutoSizeColumns(bool stretchLast, int maxWidth, const TWorkProgress& progress)
{
    if (!parentWidget())
        return;
    const QFontMetrics fm(font());
    // Row by row, so that a table making its rows on demand makes each once; a column is no longer measured once it
    // is past the maximum. A long list repeats most of its texts (dates, actions, a key's name and locking system in
    // each of its holders' rows): each column measures a text once and remembers its width, up to a bound after
    // which it starts remembering afresh.
    constexpr std::size_t kWidthsKept = 4096;
    const auto cols = static_cast<std::size_t>(std::max(0, m_colCount));
    std::vector<int> widths(cols, 0);
    std::vector<std::unordered_map<std::string, int>> measured(cols);
    // Counts the columns not yet past maxWidth. At 0 no further row can change a width, and the
    // loop ends early.
    int open = m_colCount;
    const int rows = Table ? m_rowCount : 0;
    for (int r = 0; r < rows && open > 0; ++r) {
        if (progress)
            progress(r, rows);
        const TTableRow* row = Table->row(r);
        if (!row)
            continue;
        for (int c = 0; c < m_colCount && c < row->count(); ++c) {
            int& width = widths[static_cast<std::size_t>(c)];
            const TTableCell* cell = row->cell(c);
            // Skipping a column already past the maximum also ensures that it is taken off open
            // only once.
            if (width > maxWidth || !cell || cell->HideText)
                continue;
            std::string text = cell->GetText();
            if (text.empty())
                continue;
            std::unordered_map<std::string, int>& known = measured[static_cast<std::size_t>(c)];
            int w = 0;
            if (const auto it = known.find(text); it != known.end()) {
                w = it->second;
            } else {
                w = fm.horizontalAdvance(QString::fromStdString(text));
                // Emptying the map costs only repeated measuring; the widths found so far are kept
                // in widths.
                if (known.size() >= kWidthsKept)
                    known.clear();
                known.emplace(std::move(text), w);
            }
            // The map holds the width of the plain text, shared by bold and normal cells. Bold
            // adds an eighth as an estimate: 80 becomes 90.
            if (cell->Bold)
                w += w / 8;
            width = std::max(width, w);
            if (width > maxWidth)
                --open;
        }
    }
    // Reports the end even when the loop stopped early or there were no rows.
    if (progress)
        progress(rows, rows);
    int sum = 0;
    for (int c = 0; c < m_colCount; ++c) {
        // The limit applies to the text and the padding comes on top: with maxWidth 300 a text of
        // 350 gives 312, one of 100 gives 112, and a column without text 12.
        int width = std::min(widths[static_cast<std::size_t>(c)], maxWidth);
        width += kColumnPadding;
        setColumnWidth(c, width);
        sum += width;
    }
    if (stretchLast) {
        // For a grid 500 wide with three columns summing to 400, spare is 500-(400+6+20)=74, which
        // goes to the last column. If the columns already fill the grid, nothing is shrunk.
        const int spare = this->width() - (sum + 2 * m_colCount + 20);
        if (spare > 0)
            setColumnWidth(m_colCount - 1, columnWidth(m_colCount - 1) + spare);
    }
}

void TTableGrid::MarkAllRows()
{
    MarkedRows = std::make_unique<TIntegerList>();
    for (int r = m_fixedRows; r < m_rowCount; ++r)
        MarkedRows->add(r);
    MarkState = 1;
    viewport()->update();
}

void TTableGrid::ClearMarks()
{
    if (MarkState != 0 || MarkedRows) {
        MarkState = 0;
        MarkedRows.reset();
        viewport()->update();
    }
}

// A list takes precedence even when empty, and then no row is marked; the current row counts only
// without a list.
bool TTableGrid::IsRowMarked(int row) const
{
    if (MarkedRows)
        return MarkedRows->indexOf(row) >= 0;
    return MarkState == 1 && row == Row();
}

// Null means that no row is marked, so a list handed out is not empty. It is a copy owned by the
// caller and outlasts ClearMarks, which DeleteRows calls before reading the list it was given.
std::unique_ptr<TIntegerList> TTableGrid::GetMarkedRows() const
{
    if (MarkedRows) {
        if (MarkedRows->count() == 0)
            return nullptr;
        auto copy = std::make_unique<TIntegerList>();
        (void)copy->addList(MarkedRows.get());
        return copy;
    }
    if (MarkState != 1)
        return nullptr;
    auto current = std::make_unique<TIntegerList>();
    current->add(Row());
    return current;
}

// Goes by MarkState alone: after MarkAllRows it still answers the current row, and -1 unless the
// state is 1.
int TTableGrid::GetSelectedRow() const
{
    return MarkState == 1 ? Row() : -1;
}

void TTableGrid::MarkRange(int from, int to)
{
    if (MarkedRows)
        MarkedRows->clear();
    else
        MarkedRows = std::make_unique<TIntegerList>();
    // Both ends are first raised to the data rows, then put in order, so a range pulled upwards
    // works too: from 7 to 3 marks 3, 4, 5, 6 and 7.
    from = std::max(from, m_fixedRows);
    to = std::max(to, m_fixedRows);
    if (from > to)
        std::swap(from, to);
    for (int r = from; r <= to; ++r)
        MarkedRows->add(r);
}

void TTableGrid::ToggleMark(int row)
{
    // The first toggle turns the current row into a list: with row 3 current, toggling 5 leaves 3
    // and 5 marked, while toggling 3 itself leaves the list empty.
    if (!MarkedRows || MarkedRows->count() == 0) {
        MarkedRows = std::make_unique<TIntegerList>();
        MarkedRows->add(Row()); // the current selection is one row
    }
    if (MarkedRows->indexOf(row) >= 0)
        MarkedRows->remove(row);
    else
        MarkedRows->add(row);
    if (MarkedRows->count() == 0) {
        MarkedRows.reset();
        // State 0 would not do here: gridClick turns 0 into 1, which would mark the row just
        // unmarked, but turns 2 into 0.
        MarkState = 2; // the click that follows leaves nothing marked
    }
}

// Leaves MarkState at 0, so the row becomes current but is not marked yet; in a mouse click
// gridClick marks it on release. A row outside the data rows only clears the marks.
void TTableGrid::SelectSingleRow(int row)
{
    ClearMarks();
    if (row >= m_fixedRows && row < m_rowCount)
        setRow(row);
}

void TTableGrid::DeleteRows(const TIntegerList* rows)
{
    if (!rows || rows->count() == 0)
        return;
    {
        TRepaintBlock update(this);
        ClearMarks();
        if (Table) {
            // The table gets each existing row once, in ascending order: from 5, 2, 5 and 99 in a
            // table of 10 rows it gets 2 and 5.
            std::vector<int> indexes(rows->begin(), rows->end());
            std::sort(indexes.begin(), indexes.end());
            indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
            TItemList ascending;
            for (int i : indexes)
                if (i >= 0 && i < Table->count())
                    ascending.add(i);
            Table->DeleteRows(&ascending);
        }
        // Needed even though the table has changed already, because the grid's counts and the
        // model still describe the old number of rows.
        RefreshFromTable(false);
    }
}

std::string TTableGrid::GetEditText(int col, int row) const
{
    const TTableCell* cell = Table ? Table->GetCell(col, row) : nullptr;
    return cell ? cell->GetText() : std::string();
}

bool TTableGrid::SetEditText(int col, int row, std::string text)
{
    if (!Table)
        return false;
    bool accept = true;
    // The handler runs before the table is touched and can refuse the text by clearing accept;
    // without a handler each text is accepted.
    if (OnEditorDone)
        OnEditorDone(this, col, row, text, accept);
    if (!accept)
        return false;
    Table->SetText(col, row, text);
    return true;
}

TTableCellLayout TTableGrid::cellLayout(int col, int row, const QRect& cellRect) const
{
    TTableCellLayout layout;
    if (row >= m_fixedRows && col >= m_fixedCols) {
        layout.Fill = true;
        if (IsRowMarked(row)) {
            layout.TextColor = Qt::white;
            layout.Background = kMarkedBrush;
        } else {
            layout.TextColor = Qt::black;
            // The stripes follow the row number, not the position on screen, so a row keeps its
            // colour while scrolling.
            layout.Background = row % 2 ? QColor(Qt::white) : kEvenBrush;
        }
    }
    const TTableCell* cell = Table ? Table->GetCell(col, row) : nullptr;
    // The colours are already set at this point, so a missing cell or one with hidden text is
    // still painted as part of its row, just without text.
    if (!cell || cell->HideText)
        return layout;
    layout.Bold = cell->Bold;
    QRect rect = cellRect.adjusted(kTextLeft, kTextTop, 0, 0);
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    if (cell->Kind == kCellInt32 || cell->Kind == kCellInt64) {
        align = Qt::AlignRight | Qt::AlignTop;
        rect.setRight(rect.right() - kNumberRight);
    }
    const QString text = QString::fromStdString(cell->GetText());
    // Only the first tab splits the text; the part after it is drawn at the right edge of the same
    // cell.
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    if (tab < 0) {
        layout.Parts.push_back({rect, text, align});
        return layout;
    }
    const QString first = text.left(tab);
    const QString second = text.mid(tab + 1);
    layout.Parts.push_back({rect, first, align});
    if (!second.isEmpty()) {
        QFont font = this->font();
        font.setBold(cell->Bold);
        // Measured with the cell's own weight, so the second part starts clear of the first. In a
        // cell starting at 0 with a first part 50 wide, it may begin at 6+50+8=64.
        const int drawn = QFontMetrics(font).horizontalAdvance(first);
        QRect rest = rect;
        rest.setLeft(rect.left() + drawn + kTabGap);
        rest.setRight(rect.right() - 2);
        layout.Parts.push_back({rest, second, Qt::AlignRight | Qt::AlignTop});
    }
    return layout;
}

void TTableGrid::gridMouseDown(Qt::KeyboardModifiers modifiers, int row)
{
    // Row() is still the row current before this press, as the view moves the current cell only
    // afterwards; that makes it the start of the range. Shift wins over Ctrl, and without
    // m_rangeSelect both act as a plain click.
    if (m_rangeSelect && (modifiers & Qt::ShiftModifier))
        MarkRange(Row(), row);
    else if (m_rangeSelect && (modifiers & Qt::ControlModifier))
        ToggleMark(row);
    else
        SelectSingleRow(row);
    viewport()->update();
}

void TTableGrid::gridClick()
{
    // Completes what the press began: 0 becomes 1, so the current row counts as marked, and 2,
    // left by ToggleMark when it emptied the list, becomes 0.
    if (MarkState == 0)
        MarkState = 1;
    else if (MarkState == 2)
        MarkState = 0;
    viewport()->update();
    // Called last, when the marks are settled, so the handler can ask for the marked rows; nothing
    // of the grid is used after it.
    if (OnClick)
        OnClick();
}

void TTableGrid::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const int row = rowAt(p.y());
    const int col = columnAt(p.x());
    m_pressed = false;
    // A press on a fixed row or beside the cells ends here: marks and current cell stay, and with
    // m_pressed false its release makes no click. A press in a fixed column still counts for its
    // row.
    if (row < 0 || col < 0 || row < m_fixedRows) {
        event->accept();
        return;
    }
    // Turns null if the grid is destroyed during gridMouseDown, whose row change runs connected
    // handlers; the view's part must not run then.
    QPointer<TTableGrid> self(this);
    gridMouseDown(event->modifiers(), row);
    if (!self)
        return;
    // The grid's own reaction: the clicked cell becomes the current one.
    QTableView::mousePressEvent(event);
    m_pressed = true;
}

void TTableGrid::mouseReleaseEvent(QMouseEvent* event)
{
    // Taken and cleared before the view reacts, so one press gives at most one click.
    const bool pressed = m_pressed;
    m_pressed = false;
    QTableView::mouseReleaseEvent(event);
    // Letting go outside the grid makes no click: MarkState is not moved on and OnClick is not
    // called.
    if (pressed && rect().contains(event->position().toPoint()))
        gridClick();
}
