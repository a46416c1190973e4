#pragma once
// A grid that shows a TTable instead of keeping texts of its own: it draws the table's cells itself (zebra rows,
// marked rows, bold and hidden cells, right-aligned numbers, a right-aligned second text after a tab), edits cells
// into the table and keeps its own marks of single rows, ranges and scattered rows. Grid row r is table row r and
// grid column c is cell c; the table's heading rows and columns are the grid's fixed ones.
#include "foundation/IntegerListUnit.h"
#include "foundation/WaitPanelUnit.h"
#include "foundation/ui/FigureField.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TTable;
class TTableGrid;

class TTableGridModel : public QAbstractTableModel
{
public:
    explicit TTableGridModel(TTableGrid* grid);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void reset();

private:
    TTableGrid* m_grid;
};

class TTableGridDelegate : public QStyledItemDelegate
{
public:
    explicit TTableGridDelegate(TTableGrid* grid);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A cell that holds a figure gets an editor that takes figures within its limit only, and says the limit where
    // it refuses a keystroke.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TTableGrid* m_grid;
};

// What drawing one cell puts where: its fill (data cells only) and up to two text parts.
struct TTableCellPart {
    QRect Rect;
    QString Text;
    Qt::Alignment Align;
};
struct TTableCellLayout {
    bool Fill = false; // a data cell: the rectangle is filled with Background
    QColor Background;
    QColor TextColor;
    bool Bold = false;
    std::vector<TTableCellPart> Parts; // empty for a missing or hidden cell
};

class TTableGrid : public QTableView
{
public:
    using TEditorDone = std::function<void(TTableGrid* grid, int col, int row, std::string& text, bool& accept)>;

    explicit TTableGrid(QWidget* parent = nullptr);
    ~TTableGrid() override;

    TTable* table() const { return Table; }
    bool ownsTable() const { return OwnsTable; }
    int markState() const { return MarkState; }

    void SetTable(TTable* table, bool owns, bool freeOld);
    void ClearTable(bool alsoText);
    void RefreshFromTable(bool autoSize);
    // Each column as wide as its widest shown text (bold a little wider) and the padding, at most maxWidth and the
    // padding; with stretchLast the last column takes the room left. Reads every row: progress hears how far it got.
    void AutoSizeColumns(bool stretchLast, int maxWidth, const TWorkProgress& progress = {});

    void MarkAllRows();
    void ClearMarks();
    bool IsRowMarked(int row) const;
    // A new list the caller owns, or nil.
    std::unique_ptr<TIntegerList> GetMarkedRows() const;
    int GetSelectedRow() const;
    void MarkRange(int from, int to);
    void ToggleMark(int row);
    void SelectSingleRow(int row);
    // Removes exactly the listed rows; every index counts in the numbering before the deletion.
    void DeleteRows(const TIntegerList* rows);

    // The toolkit's grid state the marks and the table are mapped onto.
    int RowCount() const { return m_rowCount; }
    int ColCount() const { return m_colCount; }
    int FixedRows() const { return m_fixedRows; }
    int FixedCols() const { return m_fixedCols; }
    int Row() const;
    void setRow(int row);
    // Shift and ctrl marking need range select; editing lets the user edit data cells into the table.
    void setRangeSelect(bool on) { m_rangeSelect = on; }
    bool rangeSelect() const { return m_rangeSelect; }
    void setEditing(bool on);

    // The editor's text of a cell (empty for a missing cell) and storing an edited text through OnEditorDone;
    // false when the handler refused.
    std::string GetEditText(int col, int row) const;
    bool SetEditText(int col, int row, std::string text);

    TTableCellLayout cellLayout(int col, int row, const QRect& cellRect) const;

    TEditorDone OnEditorDone;
    // After the grid's own click handling (the marks are up to date then).
    std::function<void()> OnClick;
    // The figures a cell's editor takes where the cell holds a figure; none: any text.
    std::function<std::optional<TFigureLimit>(int col, int row)> FigureCell;
    // Which data columns the editor may open in; all while unset.
    std::function<bool(int col)> ColumnEditable;
    // A shown data cell the editor may open in.
    bool isEditableCell(int col, int row) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Tab and Shift+Tab go from one cell the editor may open in to the next, row after row, past the cells typed
    // text could not go into; past the last such cell (before the first) there is none.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    // Tab leaves the grid after its last cell that takes text, Shift+Tab before its first, and a grid that is not
    // edited at once: the controls around it are reached by the keys.
    bool focusNextPrevChild(bool next) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void gridMouseDown(Qt::KeyboardModifiers modifiers, int row);
    void gridClick();
    void setFixedRowsCut(int n);
    // The next cell the editor may open in after (next) or before the current one; invalid when there is none.
    QModelIndex editableCellFrom(bool next) const;

    TTable* Table = nullptr;
    bool OwnsTable = false;
    int MarkState = 0;
    std::unique_ptr<TIntegerList> MarkedRows;

    TTableGridModel* m_model;
    int m_rowCount = 1;
    int m_colCount = 1;
    int m_fixedRows = 0;
    int m_fixedCols = 0;
    bool m_rangeSelect = false;
    bool m_pressed = false;
};
