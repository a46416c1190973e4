#include "tables/ui/FigureColumns.h"

#include "tables/ui/StringGrid.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>

#include <algorithm>
#include <climits>
#include <map>
#include <string>
#include <utility>

namespace
{

// The texts of a column that are longest, by characters: in a column of figures these are the widest (digits
// share one width in the common faces); a few of them are measured.
constexpr int kLongestMeasured = 8;

template <class Text> void keepLongest(std::vector<Text>& longest, std::size_t& length, Text text, std::size_t size)
{
    if (size == 0 || size < length)
        return;
    if (size > length) {
        length = size;
        longest.clear();
    }
    if (static_cast<int>(longest.size()) < kLongestMeasured &&
        std::find(longest.begin(), longest.end(), text) == longest.end())
        longest.push_back(std::move(text));
}

// The width the rows from first to last (inclusive) need in the column.
int neededWidth(const QTableView* view, int column, int first, int last)
{
    const QAbstractItemModel* model = view->model();
    QStringList longest;
    if (const QVariant named = model->headerData(column, Qt::Horizontal, kFigureTextsRole); named.isValid()) {
        longest = named.toStringList();
    } else if (const auto* grid = qobject_cast<const TStringGrid*>(view)) {
        // The grid's own texts below its headings, without making a string of each for the view.
        const TGridCells& cells = grid->cells();
        std::vector<std::string> texts;
        std::size_t length = 0;
        for (int row = std::max(first, cells.fixedRows()); row <= last && row < cells.rowCount(); ++row) {
            const std::string& text = cells.cell(column, row);
            keepLongest(texts, length, text, text.size());
        }
        for (const std::string& text : texts)
            longest << QString::fromStdString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    } else {
        std::vector<QString> texts;
        std::size_t length = 0;
        for (int row = std::max(first, 0); row <= last && row < model->rowCount(); ++row) {
            QString text = model->index(row, column).data(Qt::DisplayRole).toString();
            const auto size = static_cast<std::size_t>(text.size());
            keepLongest(texts, length, std::move(text), size);
        }
        longest = QStringList(texts.begin(), texts.end());
    }
    if (longest.isEmpty())
        return 0;
    int widest = 0;
    for (const QString& text : longest)
        widest = std::max(widest, cellTextWidth(view, text));
    return widest;
}

// Keeps the columns wide enough: whenever rows change, and whenever a narrower width is set for one of them.
class TFigureColumns : public QObject
{
public:
    static constexpr const char* kName = "FigureColumns";

    TFigureColumns(QTableView* view, std::vector<int> columns) : QObject(view), m_columns(std::move(columns))
    {
        setObjectName(kName);
        // A width set for the column (the design's, a user's) is checked against what its rows need as last
        // measured: a long list is not read again for each step of a drag.
        connect(view->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
            const auto needed = m_needed.find(column);
            if (!m_widening && needed != m_needed.end() && width > 0 && width < needed->second)
                widen(column, needed->second);
        });
        if (QAbstractItemModel* model = view->model()) {
            // Rows made anew are measured afresh; changed or added ones can only add to what is needed.
            connect(model, &QAbstractItemModel::modelReset, this, [this] { fitAll(); });
            connect(model, &QAbstractItemModel::layoutChanged, this, [this] { fitAll(); });
            connect(model, &QAbstractItemModel::rowsInserted, this,
                    [this](const QModelIndex&, int first, int last) { fit(first, last, 0, INT_MAX); });
            connect(model, &QAbstractItemModel::dataChanged, this,
                    [this](const QModelIndex& from, const QModelIndex& to) {
                        fit(from.row(), to.row(), from.column(), to.column());
                    });
        }
        fitAll();
    }

    void setColumns(std::vector<int> columns)
    {
        m_columns = std::move(columns);
        fitAll();
    }

private:
    // The view while it is one: a view whose own model is its child (a QTableWidget's) is already destroyed down to
    // its widget when that model resets on its way out; nothing is measured then. Asked through the object, whose
    // type is the part still standing, never through a pointer to the view's part that is gone.
    QTableView* view() const { return qobject_cast<QTableView*>(parent()); }

    void fitAll()
    {
        m_needed.clear();
        fit(0, INT_MAX, 0, INT_MAX);
    }
    void fit(int firstRow, int lastRow, int firstColumn, int lastColumn)
    {
        QTableView* const table = view();
        if (!table)
            return;
        for (const int column : m_columns) {
            if (column < firstColumn || column > lastColumn)
                continue;
            int& needed = m_needed[column];
            needed = std::max(needed, neededWidth(table, column, firstRow, lastRow));
            if (!table->isColumnHidden(column) && table->columnWidth(column) < needed)
                widen(column, needed);
        }
    }
    void widen(int column, int width)
    {
        QTableView* const table = view();
        if (!table)
            return;
        m_widening = true;
        table->setColumnWidth(column, width);
        m_widening = false;
    }

    std::vector<int> m_columns;
    std::map<int, int> m_needed; // column -> the width its rows need, as measured since they were made anew
    bool m_widening = false;
};

} // namespace

int cellTextWidth(const QTableView* view, const QString& text)
{
    // A view that draws its cells itself names the room it keeps beside their text.
    if (const QVariant padding = view->property(kCellTextPaddingProperty); padding.isValid())
        return QFontMetrics(view->font()).horizontalAdvance(text) + padding.toInt();
    // The margins the view's cells keep on both sides of their text, and the grid line.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    return QFontMetrics(view->font()).horizontalAdvance(text) + 2 * margin + (view->showGrid() ? 1 : 0);
}

void keepFiguresWhole(QTableView* view, std::vector<int> columns)
{
    if (!view)
        return;
    if (auto* kept = view->findChild<QObject*>(TFigureColumns::kName, Qt::FindDirectChildrenOnly))
        static_cast<TFigureColumns*>(kept)->setColumns(std::move(columns));
    else
        new TFigureColumns(view, std::move(columns)); // the view owns it
}

int figureColumnWidth(const QTableView* view, int column)
{
    const QAbstractItemModel* model = view ? view->model() : nullptr;
    if (!model || column < 0 || column >= model->columnCount())
        return 0;
    return neededWidth(view, column, 0, INT_MAX);
}
