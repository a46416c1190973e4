// The string grid's fixed rows and columns: they stay at the top and left edge however far the other cells scroll,
// a point there names the fixed cell shown, the hint of the cell under the mouse, and a data cell brought into view
// comes out from under the fixed ones.
#include "tables/ui/StringGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QScrollBar>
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

} // namespace
