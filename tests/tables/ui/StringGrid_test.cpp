// The string grid's fixed rows and columns: they stay at the top and left edge however far the other cells scroll,
// a point there names the fixed cell shown, the hint of the cell under the mouse, and a data cell brought into view
// comes out from under the fixed ones; and the grid's mouse, wheel and column-width helpers.
#include "tables/ui/StringGrid.h"

#include "tables/GridHelpers.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <string>

namespace
{

constexpr int kCols = 40;
constexpr int kRows = 200;
constexpr int kFixedCols = 2;
constexpr int kFixedRows = 2;
constexpr int kWidth = 50;
constexpr int kHeight = 20;
const QColor kFixedColour(0xC0, 0x20, 0x20);
const QColor kDataColour(0xFF, 0xFF, 0xFF);

std::string label(int col, int row)
{
    return std::to_string(col) + "/" + std::to_string(row);
}

class StringGridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QPalette palette = grid.palette();
        palette.setColor(QPalette::Button, kFixedColour);
        palette.setColor(QPalette::Base, kDataColour);
        grid.setPalette(palette);
        TGridCells& cells = grid.cells();
        const TGridUpdate update(cells);
        cells.setColCount(kCols);
        cells.setRowCount(kRows);
        cells.setFixedCols(kFixedCols);
        cells.setFixedRows(kFixedRows);
        grid.horizontalHeader()->setDefaultSectionSize(kWidth);
        grid.verticalHeader()->setDefaultSectionSize(kHeight);
        grid.setShowGrid(false);
        grid.cellHint = [](int col, int row) { return label(col, row); };
        grid.resize(420, 320);
        grid.show();
        QApplication::processEvents();
    }
    void scrollTo(int left, int top)
    {
        grid.horizontalScrollBar()->setValue(left);
        grid.verticalScrollBar()->setValue(top);
        QApplication::processEvents();
    }
    // The cell a point of the viewport names, as "col/row".
    std::string cellAt(int x, int y) const
    {
        const QModelIndex index = grid.indexAt(QPoint(x, y));
        return index.isValid() ? label(index.column(), index.row()) : "-";
    }
    // The colour the user sees at a point of the viewport, panes included.
    QColor shownAt(const QImage& shot, int x, int y) const
    {
        const QPoint at = grid.viewport()->mapTo(&grid, QPoint(x, y));
        return shot.pixelColor(at);
    }

    TStringGrid grid{nullptr, kCols, kRows};
};

TEST_F(StringGridTest, FixedRowsAndColumnsStayWhileTheOthersScroll)
{
    const int maxLeft = grid.horizontalScrollBar()->maximum();
    const int maxTop = grid.verticalScrollBar()->maximum();
    ASSERT_GT(maxLeft, 3 * kWidth);
    ASSERT_GT(maxTop, 3 * kHeight);
    EXPECT_EQ(grid.frozenRows(), kFixedRows);
    EXPECT_EQ(grid.frozenCols(), kFixedCols);
    const int dataX = kFixedCols * kWidth + 5;
    const int dataY = kFixedRows * kHeight + 5;
    struct Place {
        int left, top;
    };
    for (const Place& p : {Place{0, 0}, Place{maxLeft, 0}, Place{0, maxTop}, Place{3 * kWidth + 7, 3 * kHeight + 3},
                           Place{maxLeft, maxTop}}) {
        SCOPED_TRACE(std::to_string(p.left) + "," + std::to_string(p.top));
        scrollTo(p.left, p.top);
        // The scrolling cell at (dataX, dataY) and the fixed cells beside it.
        const int col = (p.left + dataX) / kWidth;
        const int row = (p.top + dataY) / kHeight;
        EXPECT_EQ(cellAt(dataX, dataY), label(col, row));
        EXPECT_EQ(cellAt(5, 5), "0/0");
        EXPECT_EQ(cellAt(dataX, kHeight + 5), label(col, 1));
        EXPECT_EQ(cellAt(kWidth + 5, dataY), label(1, row));
        EXPECT_EQ(grid.visualRect(grid.model()->index(1, 1)), QRect(kWidth, kHeight, kWidth, kHeight));

        const QImage shot = grid.grab().toImage();
        EXPECT_EQ(shownAt(shot, 5, 5), kFixedColour);
        EXPECT_EQ(shownAt(shot, dataX + 3 * kWidth, 5), kFixedColour);
        EXPECT_EQ(shownAt(shot, 5, dataY + 3 * kHeight), kFixedColour);
        EXPECT_EQ(shownAt(shot, dataX + 3 * kWidth, dataY + 3 * kHeight), kDataColour);
    }
}

TEST_F(StringGridTest, TheHintNamesTheCellShownUnderTheMouse)
{
    scrollTo(4 * kWidth, 6 * kHeight);
    const int dataY = kFixedRows * kHeight + 5;
    for (const auto& [x, y, expected] :
         {std::tuple{5, 5, std::string("0/0")}, std::tuple{kFixedCols * kWidth + 5, 5, std::string("6/0")},
          std::tuple{5, dataY, std::string("0/8")}}) {
        const QPoint at(x, y);
        QHelpEvent help(QEvent::ToolTip, at, grid.viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid.viewport(), &help);
        EXPECT_EQ(QToolTip::text().toStdString(), expected);
        QToolTip::hideText();
    }
}

TEST_F(StringGridTest, ADataCellBroughtIntoViewComesOutFromUnderTheFixedOnes)
{
    scrollTo(grid.horizontalScrollBar()->maximum(), grid.verticalScrollBar()->maximum());
    const QModelIndex cell = grid.model()->index(kFixedRows, kFixedCols);
    grid.scrollTo(cell);
    QApplication::processEvents();
    const QRect rect = grid.visualRect(cell);
    EXPECT_EQ(rect.topLeft(), QPoint(kFixedCols * kWidth, kFixedRows * kHeight));
    EXPECT_EQ(cellAt(rect.center().x(), rect.center().y()), label(kFixedCols, kFixedRows));
    // A fixed cell leaves the scrolled direction alone.
    const int maxLeft = grid.horizontalScrollBar()->maximum();
    scrollTo(maxLeft, 0);
    grid.scrollTo(grid.model()->index(kRows - 1, 0));
    EXPECT_EQ(grid.horizontalScrollBar()->value(), maxLeft);
    EXPECT_EQ(grid.verticalScrollBar()->value(), grid.verticalScrollBar()->maximum());
}

// The keys that go to the grid's start or its first row or column stop at the first data cell and bring it into
// view: Ctrl+Home after Ctrl+End went to the heading corner, which stays in place, and the view stayed at the end.
TEST_F(StringGridTest, KeysTowardsTheStartStopAtTheFirstDataCellAndShowIt)
{
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int startCol, startRow;
        int col, row;
        bool top, left; // scrolled back to the top or the left edge
    };
    const int last = kRows - 1;
    const Case cases[] = {
        {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, kCols - 1, last, kFixedCols, kFixedRows, true, true},
        {"Home", Qt::Key_Home, Qt::NoModifier, kCols - 1, last, kFixedCols, last, false, true},
        {"Up", Qt::Key_Up, Qt::NoModifier, kFixedCols + 3, kFixedRows, kFixedCols + 3, kFixedRows, true, false},
        {"Left", Qt::Key_Left, Qt::NoModifier, kFixedCols, kFixedRows + 3, kFixedCols, kFixedRows + 3, false, true},
        {"PageUp", Qt::Key_PageUp, Qt::NoModifier, kFixedCols, kFixedRows + 2, kFixedCols, kFixedRows, true, true},
    };
    grid.setSelectionBehavior(QAbstractItemView::SelectItems);
    grid.setFocus();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
        ASSERT_EQ(grid.currentIndex(), grid.model()->index(last, kCols - 1)) << "Ctrl+End";
        grid.setCurrentIndex(grid.model()->index(c.startRow, c.startCol));
        QTest::keyClick(&grid, c.key, c.modifiers);
        EXPECT_EQ(grid.currentIndex().row(), c.row);
        EXPECT_EQ(grid.currentIndex().column(), c.col);
        if (c.top) {
            EXPECT_EQ(grid.verticalScrollBar()->value(), 0);
        }
        if (c.left) {
            EXPECT_EQ(grid.horizontalScrollBar()->value(), 0);
        }
        const QRect rect = grid.visualRect(grid.currentIndex());
        EXPECT_EQ(cellAt(rect.center().x(), rect.center().y()), label(c.col, c.row)) << "the cell is in view";
    }
}

} // namespace

TEST(GridWidget, HeadingClickSortsAndRightClickSelects)
{
    QWidget form;
    form.resize(400, 300);
    auto* grid = new TStringGrid(&form, 2, 4);
    grid->setGeometry(0, 0, 400, 300);
    form.show();
    TGridCells& cells = grid->cells();
    const char* names[] = {"Name", "Tür 10", "Tür 9", ""};
    for (int r = 0; r < 4; ++r) {
        cells.setCell(1, r, names[r]);
        cells.setObject(0, r, r);
    }
    const QRect heading = grid->visualRect(grid->model()->index(0, 1));
    GridMouseDownSortOrSelect(grid, Qt::LeftButton, heading.center().x(), heading.center().y());
    EXPECT_EQ(cells.cell(1, 1), "Tür 9");
    EXPECT_EQ(cells.cell(1, 3), "");
    EXPECT_EQ(grid->model()->data(grid->model()->index(1, 1)).toString(), QStringLiteral("Tür 9"));

    const QRect third = grid->visualRect(grid->model()->index(3, 1));
    GridMouseDownSortOrSelect(grid, Qt::RightButton, third.center().x(), third.center().y());
    EXPECT_EQ(cells.row(), 3);
    EXPECT_EQ(grid->currentIndex().row(), 3);
    GridMouseDownSelect(grid, heading.center().x(), heading.center().y());
    EXPECT_EQ(cells.row(), 3) << "the heading never becomes current";

    // Clicking a row with the mouse makes it current in the cells.
    const QRect second = grid->visualRect(grid->model()->index(2, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(cells.row(), 2);
    EXPECT_EQ(GridSelectedObject(cells), cells.object(0, 2));

    bool handled = false;
    GridWheelHandled(grid, handled);
    EXPECT_FALSE(handled);
    cells.setRow(0);
    GridWheelHandled(grid, handled);
    EXPECT_TRUE(handled);
}

TEST(GridWidget, ColumnsSizeToTheirTextsWithinTheLimit)
{
    QWidget form;
    auto* grid = new TStringGrid(&form, 3, 2);
    grid->resize(2000, 200);
    TGridCells& cells = grid->cells();
    cells.setCell(0, 0, "Nr");
    cells.setCell(1, 1, std::string(400, 'W'));
    cells.setCell(2, 1, "kurz");
    AutoSizeGridColumns(grid, false, 300);
    const QFontMetrics metrics(grid->font());
    EXPECT_EQ(grid->columnWidth(0), metrics.horizontalAdvance(QStringLiteral("Nr")) + 8);
    EXPECT_EQ(grid->columnWidth(1), 308);
    const int sum = grid->columnWidth(0) + grid->columnWidth(1) + grid->columnWidth(2);
    AutoSizeGridColumns(grid, true, 300);
    EXPECT_EQ(grid->columnWidth(2), metrics.horizontalAdvance(QStringLiteral("kurz")) + 8 + 2000 - (sum + 6 + 20));
}

// Texts repeated down a column, a column that reaches the limit before its last rows and an empty column size as if
// every cell were measured.
TEST(GridWidget, ColumnsOfRepeatedTextsSizeToTheirWidestText)
{
    QWidget form;
    auto* grid = new TStringGrid(&form, 3, 7);
    TGridCells& cells = grid->cells();
    const std::string texts[] = {"Tür 1", "Tür 1", "iii", "Tür 1", "WWWWWW Halle", "Tür 1", "iii"};
    for (int row = 0; row < cells.rowCount(); ++row) {
        cells.setCell(0, row, texts[row]);
        cells.setCell(1, row, row == 2 ? std::string(400, 'W') : texts[row]);
    }
    AutoSizeGridColumns(grid, false, 300);
    const QFontMetrics metrics(grid->font());
    EXPECT_EQ(grid->columnWidth(0), metrics.horizontalAdvance(QString::fromUtf8("WWWWWW Halle")) + 8);
    EXPECT_EQ(grid->columnWidth(1), 308);
    EXPECT_EQ(grid->columnWidth(2), 8);
}

// The cells change size without telling the view; the grid announces the new size when the change is shown, also
// when it was made inside an update bracket.
TEST(GridWidget, RowsAndColumnsAddedLaterAreShown)
{
    QWidget form;
    auto* grid = new TStringGrid(&form, 2, 2);
    grid->resize(400, 300);
    TGridCells& cells = grid->cells();
    {
        TGridUpdate update(cells);
        cells.setRowCount(5);
        cells.setColCount(3);
        cells.setCell(2, 4, "neu");
    }
    ASSERT_EQ(grid->model()->rowCount(), 5);
    ASSERT_EQ(grid->model()->columnCount(), 3);
    EXPECT_TRUE(grid->visualRect(grid->model()->index(4, 2)).isValid());
    EXPECT_EQ(grid->model()->index(4, 2).data().toString().toStdString(), "neu");
    cells.setRowCount(2);
    EXPECT_EQ(grid->model()->rowCount(), 2);
    EXPECT_FALSE(grid->visualRect(grid->model()->index(4, 2)).isValid());
}
