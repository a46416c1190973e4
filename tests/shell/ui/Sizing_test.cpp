// The proportional layout of frames, the grid widget's mouse and column helpers, and the word-wrapped text area.
#include "shell/ui/FramesSizingUnit.h"
#include "tables/GridHelpers.h"
#include "tables/ui/StringGrid.h"
#include "shell/ui/WordWrapUnit.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

TEST(ProportionalLayout, ControlsStretchByTheirShareAndFollowTheirAnchors)
{
    QWidget frame;
    frame.resize(400, 300);
    auto* list = new QWidget(&frame);
    list->setGeometry(10, 10, 200, 100);
    auto* memo = new QWidget(&frame);
    memo->setGeometry(10, 120, 200, 50); // 10 below the list
    auto* side = new QWidget(&frame);
    side->setGeometry(215, 10, 80, 20); // 5 right of the list

    FrameSizingRec rec;
    rec.RefWidth = 400;
    rec.RefHeight = 300;
    // The memo is added before the list it depends on: the list is laid out first all the same.
    ComponentSizingRec* memoEntry = FindOrAddComponentSizing(rec, memo);
    SizingAnchorBottom(memoEntry, list);
    memoEntry->WidthPercent = 100;
    ComponentSizingRec* listEntry = FindOrAddComponentSizing(rec, list);
    listEntry->WidthPercent = 50;
    listEntry->HeightPercent = 25;
    SizingAnchorRight(FindOrAddComponentSizing(rec, side), list);
    EXPECT_EQ(FindOrAddComponentSizing(rec, list), listEntry);
    EXPECT_EQ(FindOrAddComponentSizing(rec, nullptr), nullptr);
    EXPECT_EQ(memoEntry->BelowGap, 10);

    ResizeByPercent(rec, 600, 340);
    EXPECT_EQ(rec.DeltaWidth, 200);
    EXPECT_EQ(list->size(), QSize(300, 110));
    EXPECT_EQ(memo->geometry(), QRect(10, 130, 400, 50));
    EXPECT_EQ(side->pos(), QPoint(315, 10));

    ResizeByPercent(rec, 397, 300); // shrinking truncates toward zero: -3 * 50 / 100 = -1
    EXPECT_EQ(list->width(), 199);

    // At the reference size nothing moves.
    list->resize(1, 1);
    ResizeByPercent(rec, 400, 300);
    EXPECT_EQ(list->size(), QSize(1, 1));
}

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

TEST(TextArea, WrapsWordsIntoLabelsAndKeepsACursor)
{
    QWidget parent;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    const int wordWidth = metrics.horizontalAdvance(QStringLiteral("Schlüssel"));
    const int twoWords = wordWidth + metrics.horizontalAdvance(QStringLiteral(" Schlüssel"));
    TTextArea area;
    area.Init(&parent, font, 10, 20, twoWords);
    EXPECT_EQ(area.lineStep(), area.lineHeight() + area.lineHeight() / 4);

    area.AddWrapped("Schlüssel Schlüssel Schlüssel");
    std::vector<QLabel*> labels = area.labels();
    ASSERT_EQ(labels.size(), 2U);
    EXPECT_EQ(labels[0]->text(), QStringLiteral("Schlüssel Schlüssel"));
    EXPECT_EQ(labels[0]->pos(), QPoint(10, 20));
    EXPECT_EQ(labels[1]->text(), QStringLiteral("Schlüssel"));
    EXPECT_EQ(labels[1]->pos(), QPoint(10, 20 + area.lineStep()));
    EXPECT_EQ(area.cursorX(), 10 + wordWidth);
    EXPECT_EQ(area.maxX(), 10 + metrics.horizontalAdvance(QStringLiteral("Schlüssel Schlüssel")));

    // A first empty line: the next line starts as a new paragraph.
    area.Clear();
    EXPECT_TRUE(area.labels().empty());
    EXPECT_EQ(area.cursorY(), 20);
    area.AddText("\r\nzweite Zeile");
    labels = area.labels();
    ASSERT_EQ(labels.size(), 1U);
    EXPECT_EQ(labels[0]->pos(), QPoint(10, 20 + area.lineStep()));

    area.AddLabel(std::string(60, 'W'), true); // too wide for the rest of the line
    EXPECT_EQ(area.lastLabel()->pos(), QPoint(10, 20 + 2 * area.lineStep()));
    area.AddLabel("OK", false);
    area.AlignLastRight(5);
    EXPECT_EQ(area.lastLabel()->x(), twoWords - area.lastWidth() - 5);

    const int y = area.cursorY();
    area.NewParagraphGap();
    EXPECT_EQ(area.cursorY(), y + 2 * area.lineStep());
    EXPECT_EQ(area.cursorX(), 10);
    area.AddSpaces(3);
    EXPECT_EQ(area.cursorX(), 10 + 3 * metrics.horizontalAdvance(QLatin1Char(' ')));
}
