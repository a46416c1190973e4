// Grid columns of figures keep their widest figure whole: widened once the rows are in and whenever a narrower width
// is set for them, never narrowed, the other columns left as they are.
#include "tables/ui/FigureColumns.h"

#include "tables/ui/StringGrid.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// Room the text of a cell of the view takes, as drawn.
int shown(const QTableView& view, int row, int column)
{
    return view.visualRect(view.model()->index(row, column)).width();
}

int advance(const QTableView& view, const QString& text)
{
    return QFontMetrics(view.font()).horizontalAdvance(text);
}

void fill(TStringGrid& grid, const std::vector<std::string>& figures)
{
    TGridCells& cells = grid.cells();
    const TGridUpdate update(cells);
    cells.setRowCount(1 + static_cast<int>(figures.size()));
    cells.setCell(1, 0, " verfügbar ");
    for (std::size_t r = 0; r < figures.size(); ++r) {
        cells.setCell(0, static_cast<int>(r) + 1, " Schlüssel mit einem langen Namen " + std::to_string(r));
        cells.setCell(1, static_cast<int>(r) + 1, figures[r]);
    }
}

// The stock overview's column at 24,000 and 110,000 sets showed "000 von 30000" for 6,000 available and
// "0 von 110000" for 10,000.
TEST(FigureColumns, AStringGridsFigureColumnHoldsItsWidestFigureWholeAndNeverNarrows)
{
    TStringGrid grid(nullptr, 2, 1);
    grid.resize(500, 300);
    grid.show();
    keepFiguresWhole(&grid, {1});
    grid.setColumnWidth(0, 60);
    grid.setColumnWidth(1, 94);
    fill(grid, {" 3 von   5 ", " 6000 von 30000 ", " 10000 von 110000 "});
    QApplication::processEvents();
    for (int row = 1; row <= 3; ++row)
        EXPECT_GE(shown(grid, row, 1), advance(grid, QString::fromStdString(grid.cells().cell(1, row)))) << row;
    EXPECT_EQ(grid.columnWidth(0), 60) << "a column of names is left as it is";

    // A width set afresh (the window's design on the next fill, a change of language) is widened at once.
    const int needed = grid.columnWidth(1);
    grid.setColumnWidth(1, 94);
    EXPECT_EQ(grid.columnWidth(1), needed);

    // Smaller figures leave the column as wide as it is.
    fill(grid, {" 1 von   2 "});
    QApplication::processEvents();
    EXPECT_EQ(grid.columnWidth(1), needed);
}

// The holders grids: a quantity column sized for its heading ("Anz") holds a cabinet's 100,000 pieces whole; a later
// call names the figure columns anew, and a hidden column stays hidden.
TEST(FigureColumns, ATableWidgetsQuantityColumnAndTheColumnsNamedAnew)
{
    QTableWidget grid(0, 3);
    grid.resize(500, 300);
    grid.show();
    keepFiguresWhole(&grid, {1});
    const int heading = advance(grid, QStringLiteral("AnzX"));
    grid.setColumnWidth(1, heading);
    grid.setColumnWidth(2, heading);
    grid.setRowCount(2);
    for (int row = 0; row < 2; ++row) {
        grid.setItem(row, 0, new QTableWidgetItem(QStringLiteral("Schrank Pforte")));
        grid.setItem(row, 1, new QTableWidgetItem(row == 0 ? QStringLiteral("1") : QStringLiteral("100000")));
        grid.setItem(row, 2, new QTableWidgetItem(QStringLiteral("250000")));
    }
    QApplication::processEvents();
    EXPECT_GE(shown(grid, 1, 1), advance(grid, QStringLiteral("100000")));
    EXPECT_EQ(grid.columnWidth(2), heading) << "not a figure column";

    grid.setColumnHidden(1, true);
    keepFiguresWhole(&grid, {1, 2});
    QApplication::processEvents();
    EXPECT_TRUE(grid.isColumnHidden(1));
    EXPECT_GE(shown(grid, 0, 2), advance(grid, QStringLiteral("250000")));
}

// A model that belongs to its view and empties itself as the view goes, after the view's headings went, as a table
// widget's own model does; it notes whether it is asked anything from then on.
class TEmptiedAtTheEnd : public QStandardItemModel
{
public:
    TEmptiedAtTheEnd(QTableView* view, bool& askedTooLate)
        : QStandardItemModel(3, 2, view), m_askedTooLate(askedTooLate)
    {
        for (int row = 0; row < 3; ++row)
            setItem(row, 1, new QStandardItem(QString::number(1000 * (row + 1))));
        view->setModel(this);
        connect(view->horizontalHeader(), &QObject::destroyed, this, [this] { m_headingsGone = true; });
    }
    ~TEmptiedAtTheEnd() override
    {
        beginResetModel();
        m_emptied = true;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return m_emptied ? 0 : QStandardItemModel::rowCount(parent);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        m_askedTooLate = m_askedTooLate || m_headingsGone;
        return QStandardItemModel::headerData(section, orientation, role);
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        m_askedTooLate = m_askedTooLate || m_headingsGone;
        return QStandardItemModel::data(index, role);
    }

private:
    bool& m_askedTooLate;
    bool m_headingsGone = false;
    bool m_emptied = false;
};

// A view of figure columns going with its page while the model it owns empties itself after the headings went: the
// columns are not measured then, with the headings' memory freed (a crash at random when the program or a test
// closed), and the model is asked nothing more.
TEST(FigureColumns, AViewGoingAsksNothingOfTheModelItOwnsOnceItsHeadingsWent)
{
    bool askedTooLate = false;
    auto* view = new QTableView;
    new TEmptiedAtTheEnd(view, askedTooLate);
    keepFiguresWhole(view, {1});
    EXPECT_GE(view->columnWidth(1), advance(*view, QStringLiteral("3000")));
    delete view;
    EXPECT_FALSE(askedTooLate);
}

// A view whose model is its own child (a QTableWidget's) resets that model on its way out, after the view's part is
// gone down to its widget: the watcher measures nothing then (the sanitizers' build reads a destroyed view otherwise).
TEST(FigureColumns, AGridKeepingItsFiguresWholeEndsCleanly)
{
    for (const bool shownFirst : {true, false}) {
        auto table = std::make_unique<QTableWidget>(2, 2);
        keepFiguresWhole(table.get(), {0, 1});
        for (int row = 0; row < 2; ++row)
            table->setItem(row, 1, new QTableWidgetItem(QStringLiteral("110000")));
        auto grid = std::make_unique<TStringGrid>(nullptr, 2, 1);
        keepFiguresWhole(grid.get(), {1});
        fill(*grid, {" 10000 von 110000 "});
        if (shownFirst) {
            table->show();
            grid->show();
            QApplication::processEvents();
        }
        EXPECT_GE(table->columnWidth(1), advance(*table, QStringLiteral("110000")));
        table.reset();
        grid.reset();
    }
}

} // namespace
