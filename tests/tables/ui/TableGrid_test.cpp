/*
 * Drives a real table grid widget with simulated mouse clicks and direct calls, then compares what
 * it shows, marks, measures and edits with the table behind it. A table is filled first and handed
 * over with SetTable; the grid keeps its own row and column counts, so changes made to the table
 * in place appear only after RefreshFromTable. Cell calls on the table and grid take the column
 * before the row, while Qt model indexes take the row first. Marked rows are the state most calls
 * share: clicks build them, and deleting, replacing or clearing the table drops them.
 */
#include "tables/TableUnit.h"
#include "tables/ui/TableGridUnit.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{

// A table of n one-cell rows "r0" .. "r<n-1>".
TTable* numberedTable(int n)
{
    // The caller must pass the table on with ownership (the second argument of SetTable) or delete
    // it.
    auto* table = new TTable;
    for (int r = 0; r < n; ++r)
        table->SetText(0, r, "r" + std::to_string(r));
    return table;
}

std::vector<std::string> rowTexts(const TTable* table)
{
    std::vector<std::string> out;
    for (int r = 0; r < table->count(); ++r)
        out.push_back(table->row(r)->GetCellText(0));
    return out;
}

std::vector<int> listOf(const TIntegerList* list)
{
    // A null list, which the grid returns when nothing is marked, becomes an empty vector, so a
    // comparison fails cleanly instead of crashing. The copy also outlives the temporary pointer
    // the list often comes from.
    return list ? std::vector<int>(list->begin(), list->end()) : std::vector<int>{};
}

class TableGridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host = std::make_unique<QWidget>();
        host->resize(500, 600);
        // The host is the Qt parent and deletes the grid, so the raw pointer must never be deleted
        // or wrapped in a smart pointer.
        grid = new TTableGrid(host.get());
        grid->setGeometry(0, 0, 500, 600);
        host->show();
    }

    void show(int rows)
    {
        grid->SetTable(numberedTable(rows), true, true);
        // Runs the events still queued from showing and filling the grid before a test starts
        // clicking by cell position.
        QCoreApplication::processEvents();
    }

    void click(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Aims at the centre of the row's first cell. The event goes to the viewport because item
        // views receive mouse input there and visualRect is in viewport coordinates. The row has
        // to lie within the visible area for the click to hit it.
        const QRect r = grid->visualRect(grid->model()->index(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, r.center());
    }

    std::unique_ptr<QWidget> host;
    TTableGrid* grid = nullptr;
};

TEST_F(TableGridTest, CountsNeverFallBelowOneAndHeadingRowsAreCutFirst)
{
    // No table has been set by the test yet; even so the grid reports one row and one column, not
    // zero.
    grid->RefreshFromTable(false);
    EXPECT_EQ(grid->RowCount(), 1);
    EXPECT_EQ(grid->ColCount(), 1);
    EXPECT_EQ(grid->FixedRows(), 0);
    EXPECT_EQ(grid->FixedCols(), 0);

    TTable* headed = numberedTable(5);
    headed->FixedRows = 2;
    headed->FixedCols = 3; // more than the table's one column
    grid->SetTable(headed, true, true);
    EXPECT_EQ(grid->FixedRows(), 2);
    EXPECT_EQ(grid->FixedCols(), 1);

    // Down to one row while two heading rows are asked for: the fixed rows follow the row count.
    headed->Clear(false);
    headed->SetText(0, 0, "only");
    grid->RefreshFromTable(false);
    EXPECT_EQ(grid->RowCount(), 1);
    EXPECT_EQ(grid->FixedRows(), 1);
}

TEST_F(TableGridTest, CtrlClicksMarkScatteredRowsAndTheCurrentOneAndDeleteExactlyThose)
{
    show(10);
    grid->setRangeSelect(true);
    click(3);
    // A plain click sets the current row, and the ctrl-clicks below build on it: row 3 enters the
    // marks although it was never ctrl-clicked.
    ASSERT_EQ(grid->GetSelectedRow(), 3);
    click(5, Qt::ControlModifier);
    click(2, Qt::ControlModifier);
    click(8, Qt::ControlModifier);
    auto marked = grid->GetMarkedRows();
    // The list keeps the order in which rows were marked, not ascending order, so DeleteRows is
    // given an unsorted list here.
    EXPECT_EQ(listOf(marked.get()), (std::vector<int>{3, 5, 2, 8}));
    for (int r : {2, 3, 5, 8})
        EXPECT_TRUE(grid->IsRowMarked(r)) << r;
    EXPECT_FALSE(grid->IsRowMarked(4));

    grid->DeleteRows(marked.get());
    // Indexes refer to the table before any deletion. Removing 2 and then 3 naively would take r4
    // at the second step, as it has moved up to index 3; r4 must survive.
    EXPECT_EQ(rowTexts(grid->table()), (std::vector<std::string>{"r0", "r1", "r4", "r6", "r7", "r9"}));
    EXPECT_EQ(grid->RowCount(), 6);
    EXPECT_EQ(grid->GetMarkedRows(), nullptr);
}

TEST_F(TableGridTest, CtrlClickOnTheOnlyMarkedRowLeavesNothingMarked)
{
    show(6);
    grid->setRangeSelect(true);
    click(2);
    click(4, Qt::ControlModifier); // marks 2 and 4
    click(2, Qt::ControlModifier);
    ASSERT_EQ(listOf(grid->GetMarkedRows().get()), (std::vector<int>{4}));
    click(4, Qt::ControlModifier);
    EXPECT_EQ(grid->markState(), 0);
    EXPECT_EQ(grid->GetMarkedRows(), nullptr);
    EXPECT_FALSE(grid->IsRowMarked(4));

    // A first ctrl-click on the current row itself unmarks it at once.
    click(1);
    click(1, Qt::ControlModifier);
    EXPECT_EQ(grid->GetMarkedRows(), nullptr);
    // Unmarking the current row also gives up the current row, reported as -1.
    EXPECT_EQ(grid->GetSelectedRow(), -1);
}

TEST_F(TableGridTest, ShiftClickMarksTheRangeAndPlainClicksOnlyTheCurrentRow)
{
    show(8);
    click(6);
    click(2, Qt::ShiftModifier); // without range select a shift-click is a plain click
    EXPECT_EQ(listOf(grid->GetMarkedRows().get()), (std::vector<int>{2}));

    grid->setRangeSelect(true);
    click(6);
    click(3, Qt::ShiftModifier);
    // The range runs upward from the current row 6 to the clicked row 3, both included, yet it is
    // listed in ascending order.
    EXPECT_EQ(listOf(grid->GetMarkedRows().get()), (std::vector<int>{3, 4, 5, 6}));

    grid->MarkAllRows();
    EXPECT_EQ(grid->GetMarkedRows()->count(), 8);
    grid->ClearMarks();
    EXPECT_EQ(grid->GetMarkedRows(), nullptr);
}

TEST_F(TableGridTest, ClicksOnHeadingRowsDoNothing)
{
    TTable* table = numberedTable(5);
    table->FixedRows = 1;
    grid->SetTable(table, true, true);
    // Row 3 is selected first so that a click on heading row 0 that did anything would show as a
    // changed selection.
    click(3);
    click(0);
    EXPECT_EQ(grid->GetSelectedRow(), 3);
}

class TableGridDeleteTest : public TableGridTest, public ::testing::WithParamInterface<std::vector<int>>
{
};

TEST_P(TableGridDeleteTest, DeleteRowsRemovesTheListedRowsWhateverTheirOrder)
{
    show(8);
    TIntegerList rows;
    for (int r : GetParam())
        rows.add(r);
    // The list stays on the test's stack, so DeleteRows may only read it and must not take
    // ownership.
    grid->DeleteRows(&rows);
    EXPECT_EQ(rowTexts(grid->table()), (std::vector<std::string>{"r0", "r2", "r3", "r5", "r6"}));
}

// Each list must remove exactly r1, r4 and r7. The repeated 4 counts once: deleting index 4 twice
// would also take r5, which moves into its place. 99 and -1 lie outside the eight rows and are
// ignored.
INSTANTIATE_TEST_SUITE_P(Orders, TableGridDeleteTest,
                         ::testing::Values(std::vector<int>{1, 4, 7}, std::vector<int>{7, 1, 4},
                                           std::vector<int>{4, 7, 1, 4}, std::vector<int>{7, 4, 1, 99, -1}));

TEST_F(TableGridTest, DeleteRowsWithNothingListedKeepsTheMarks)
{
    show(4);
    grid->MarkAllRows();
    // Null means nothing to delete, not "delete the marked rows", although all four are marked at
    // this point.
    grid->DeleteRows(nullptr);
    TIntegerList empty;
    grid->DeleteRows(&empty);
    EXPECT_EQ(grid->table()->count(), 4);
    EXPECT_EQ(grid->GetMarkedRows()->count(), 4);
}

TEST_F(TableGridTest, ColumnSizingSkipsHiddenCellsAndMeasuresBoldCellsWider)
{
    auto* table = new TTable;
    table->SetText(0, 0, "short");
    table->SetText(0, 1, "a much longer hidden text");
    table->GetCell(0, 1)->HideText = true;
    table->SetText(1, 0, "bold text here");
    table->GetCell(1, 0)->Bold = true;
    table->SetText(2, 0, std::string(200, 'W'));
    grid->SetTable(table, true, true);
    grid->AutoSizeColumns(false, 300);
    const QFontMetrics fm(grid->font());
    // A column is as wide as its widest visible text plus 12, so the longer hidden text in row 1
    // does not count.
    EXPECT_EQ(grid->columnWidth(0), fm.horizontalAdvance("short") + 12);
    const int bold = fm.horizontalAdvance("bold text here");
    // Bold is estimated as the plain width plus an eighth, in integer division: a text of 80
    // pixels gives 80 + 10 + 12 = 102.
    EXPECT_EQ(grid->columnWidth(1), bold + bold / 8 + 12);
    // The limit of 300 applies to the text alone and the 12 is added afterwards, giving 312.
    EXPECT_EQ(grid->columnWidth(2), 300 + 12);

    // Stretched: the last column takes what is left of the grid's width.
    grid->setGeometry(0, 0, 1000, 300);
    grid->AutoSizeColumns(true, 300);
    const int sum = grid->columnWidth(0) + grid->columnWidth(1) + grid->columnWidth(2);
    EXPECT_EQ(sum, 1000 - 2 * 3 - 20);
}

// A long table repeats its texts and shows a text plain in one row and bold in another: every column still fits its
// widest text, a text many rows repeat measured once, and the progress reported runs up to all rows read.
TEST_F(TableGridTest, ColumnSizingOfALongTableFitsTheWidestTextsAndReportsItsProgress)
{
    auto* table = new TTable;
    constexpr int kRows = 9000;
    for (int r = 0; r < kRows; ++r) {
        table->SetText(0, r, r % 2 ? "Ausgabe" : "Verlust");
        table->SetText(1, r, "Anna " + std::to_string(r));
        // Fifteen narrow letters against three wide ones: the longer string need not be the wider
        // one, so columns must be compared by pixels and not by character count.
        table->SetText(2, r, r == 7000 ? "lllllllllllllll" : "WWW");
    }
    // Row 8001 is odd and so holds "Ausgabe", which thousands of earlier rows show plain. A width
    // remembered by text alone would miss the wider bold one.
    table->GetCell(0, 8001)->Bold = true;
    table->SetText(1, 4321, "Wilhelmine Weißenbach");
    grid->SetTable(table, true, true);
    std::vector<std::pair<std::int64_t, std::int64_t>> reports;
    grid->AutoSizeColumns(false, 300,
                          [&reports](std::int64_t done, std::int64_t total) { reports.emplace_back(done, total); });
    const QFontMetrics fm(grid->font());
    const int bold = fm.horizontalAdvance("Ausgabe");
    EXPECT_EQ(grid->columnWidth(0), std::max(bold + bold / 8, fm.horizontalAdvance("Verlust")) + 12);
    EXPECT_EQ(grid->columnWidth(1), fm.horizontalAdvance(QString::fromUtf8("Wilhelmine Weißenbach")) + 12);
    EXPECT_EQ(grid->columnWidth(2),
              std::max(fm.horizontalAdvance("lllllllllllllll"), fm.horizontalAdvance("WWW")) + 12);
    // Stops the test here if too few reports came, since back() on an empty vector is undefined.
    ASSERT_GT(reports.size(), 10u);
    // Pairs compare by their first value first, so this checks that the rows done never go
    // backwards; equal reports in a row are allowed.
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(reports.back(), std::make_pair(std::int64_t{kRows}, std::int64_t{kRows}));
}

TEST(TableGridNoParent, ColumnSizingWithoutAParentChangesNothing)
{
    TTableGrid grid;
    auto* table = new TTable;
    table->SetText(0, 0, "some text of a width");
    grid.SetTable(table, true, true);
    // Taken after SetTable, so that only the sizing call could account for a difference.
    const int before = grid.columnWidth(0);
    grid.AutoSizeColumns(true, 300);
    EXPECT_EQ(grid.columnWidth(0), before);
}

TEST_F(TableGridTest, ATabSplitsTheCellAndTheNumberIsDrawnRightAlignedInTheSameCell)
{
    auto* table = new TTable;
    table->SetText(0, 0, "name\t12");
    table->SetText(0, 1, "only\t");
    // This row is written before any SetText has reached it, and its integer cell has no tab, so
    // the right alignment comes from the kind of cell.
    table->GetRow(2)->SetCellInt(0, 42);
    table->SetText(0, 3, "gone");
    table->GetCell(0, 3)->HideText = true;
    grid->SetTable(table, true, true);
    const QRect cell(10, 20, 200, 30);

    const TTableCellLayout split = grid->cellLayout(0, 0, cell);
    ASSERT_EQ(split.Parts.size(), 2u);
    EXPECT_EQ(split.Parts[0].Text, "name");
    EXPECT_TRUE(split.Parts[0].Align & Qt::AlignLeft);
    EXPECT_EQ(split.Parts[0].Rect.left(), cell.left() + 6);
    EXPECT_EQ(split.Parts[1].Text, "12");
    EXPECT_TRUE(split.Parts[1].Align & Qt::AlignRight);
    // The second part starts 8 pixels after the end of the first, whose left edge is at 10 + 6 =
    // 16.
    EXPECT_EQ(split.Parts[1].Rect.left(), cell.left() + 6 + QFontMetrics(grid->font()).horizontalAdvance("name") + 8);
    // QRect::right() is left + width - 1, here 209, so the split number ends at 207, while the
    // plain number further down ends at 203.
    EXPECT_EQ(split.Parts[1].Rect.right(), cell.right() - 2);

    const TTableCellLayout endsInTab = grid->cellLayout(0, 1, cell);
    ASSERT_EQ(endsInTab.Parts.size(), 1u);
    // Nothing follows the tab, so no empty second part is produced.
    EXPECT_EQ(endsInTab.Parts[0].Text, "only");

    const TTableCellLayout number = grid->cellLayout(0, 2, cell);
    ASSERT_EQ(number.Parts.size(), 1u);
    EXPECT_TRUE(number.Parts[0].Align & Qt::AlignRight);
    EXPECT_EQ(number.Parts[0].Rect.right(), cell.right() - 6);

    EXPECT_TRUE(grid->cellLayout(0, 3, cell).Parts.empty());
    // Column 5 does not exist in the table; the layout is then empty instead of an error.
    EXPECT_TRUE(grid->cellLayout(5, 0, cell).Parts.empty());
}

TEST_F(TableGridTest, MarkedRowsAndZebraRowsTakeTheirColours)
{
    TTable* table = numberedTable(4);
    table->FixedRows = 1;
    grid->SetTable(table, true, true);
    // Both ends are included, so this marks row 2 alone. It is a tinted zebra row, which shows
    // that the mark colour wins over the zebra colour until ClearMarks.
    grid->MarkRange(2, 2);
    const QRect cell(0, 0, 50, 20);
    EXPECT_FALSE(grid->cellLayout(0, 0, cell).Fill); // a heading keeps the grid's background
    EXPECT_EQ(grid->cellLayout(0, 1, cell).Background, QColor(Qt::white));
    EXPECT_EQ(grid->cellLayout(0, 2, cell).Background, QColor(0x31, 0x6A, 0xC5));
    EXPECT_EQ(grid->cellLayout(0, 2, cell).TextColor, QColor(Qt::white));
    EXPECT_EQ(grid->cellLayout(0, 3, cell).Background, QColor(Qt::white));
    grid->ClearMarks();
    EXPECT_EQ(grid->cellLayout(0, 2, cell).Background, QColor(0xE8, 0xFF, 0xF0));
    grid->grab(); // the delegate paints every kind of cell
}

TEST_F(TableGridTest, SetTableWithTheShownTableOnlyChangesOwnership)
{
    show(3);
    TTable* shown = grid->table();
    // Writing to row 5 makes the table six rows long, while the grid goes on counting three until
    // it is refreshed.
    shown->SetText(0, 5, "added in place");
    // From here the test owns the table and has to delete it, which it does once the grid shows
    // another one.
    grid->SetTable(shown, false, true);
    EXPECT_FALSE(grid->ownsTable());
    EXPECT_EQ(grid->RowCount(), 3); // nothing refilled
    grid->RefreshFromTable(true);
    EXPECT_EQ(grid->RowCount(), 6);

    // A new table: the marks go, the old one stays with its owner.
    grid->MarkAllRows();
    auto* next = numberedTable(2);
    grid->SetTable(next, true, true);
    EXPECT_EQ(grid->GetMarkedRows(), nullptr);
    EXPECT_EQ(grid->RowCount(), 2);
    // Reading the old table after the switch works only because the grid, no longer its owner, did
    // not delete it.
    EXPECT_EQ(shown->count(), 6);
    delete shown;

    grid->MarkAllRows();
    grid->ClearTable(true);
    EXPECT_EQ(grid->table()->count(), 0);
    EXPECT_EQ(grid->RowCount(), 1);
    EXPECT_EQ(grid->GetMarkedRows(), nullptr);
}

TEST_F(TableGridTest, EditedTextsGoThroughTheHandlerIntoTheTable)
{
    show(3);
    grid->table()->GetRow(1)->SetCellInt(1, 7);
    // The new cell adds a second column, which the grid learns of only through this refresh.
    grid->RefreshFromTable(false);
    EXPECT_EQ(grid->GetEditText(1, 1), "7");
    EXPECT_EQ(grid->GetEditText(4, 4), "");
    // The handler receives the text and the accept flag by reference: it can rewrite what is
    // stored or refuse it. It stays set for the edit through the model further down.
    grid->OnEditorDone = [](TTableGrid*, int, int, std::string& text, bool& accept) {
        if (text == "no")
            accept = false;
        else
            text += "!";
    };
    EXPECT_FALSE(grid->SetEditText(1, 1, "no"));
    // A refused edit leaves the cell an integer; an accepted one turns it into a text cell, even
    // if it held a number before.
    EXPECT_EQ(grid->table()->GetCell(1, 1)->Kind, kCellInt32);
    EXPECT_TRUE(grid->SetEditText(1, 1, "yes"));
    EXPECT_EQ(grid->table()->GetCell(1, 1)->Kind, kCellText);
    EXPECT_EQ(grid->GetEditText(1, 1), "yes!");

    // Through the view's model, as the cell editor stores it.
    grid->setEditing(true);
    // Row 2, column 0 here is the same cell as GetEditText(0, 2) below.
    const QModelIndex index = grid->model()->index(2, 0);
    EXPECT_TRUE(grid->model()->flags(index) & Qt::ItemIsEditable);
    EXPECT_TRUE(grid->model()->setData(index, "typed", Qt::EditRole));
    EXPECT_EQ(grid->GetEditText(0, 2), "typed!");
}

} // namespace
