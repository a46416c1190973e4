/*
 * Pins down how tables, rows, cells and columns behave at their edges: which calls create what is
 * absent, which ignore a bad index, and who frees attached data. Row calls that write grow the row
 * up to the index, while reading a text leaves it as it is. Cells compute their text from kind and
 * value when asked, and look to the table's columns for alignment. Column settings live in Cols,
 * apart from the rows, so the two can differ in length.
 */
#include "tables/TableUnit.h"

#include "foundation/DateUnit.h"
#include "foundation/ItemListUnit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// The texts of a table, one vector per row.
std::vector<std::vector<std::string>> texts(const TTable& t)
{
    // Each row is read to its own length, so rows of different lengths compare as they are,
    // without padding.
    std::vector<std::vector<std::string>> out;
    for (int r = 0; r < t.count(); ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < t.row(r)->count(); ++c)
            row.push_back(t.row(r)->GetCellText(c));
        out.push_back(row);
    }
    return out;
}

// An empty inner vector writes nothing: such a row comes into being only when a later row is
// written, and at the end of the list not at all.
void fillRows(TTable& t, const std::vector<std::vector<std::string>>& rows)
{
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            t.SetText(static_cast<int>(c), static_cast<int>(r), rows[r][c]);
}

using TableRows = std::vector<std::vector<std::string>>;

// Frees itself and counts how often; shows that attached data is freed exactly once.
struct CountedData : TObject {
    // The counter lives in the test, so it can still be read after the object is gone.
    explicit CountedData(int& freed) : m_freed(freed) {}
    ~CountedData() override { ++m_freed; }
    int& m_freed;
};

struct WideRow : TTableRow {
    explicit WideRow(TTable* table) : TTableRow(table) {}
    int extra = 7;
};

} // namespace

TEST(TableRow, ReadingOutsideTheRowCreatesNothingWritingGrowsIt)
{
    TTable t;
    TTableRow* row = t.GetRow(0);
    EXPECT_EQ(row->GetCellText(-1), "");
    EXPECT_EQ(row->GetCellText(3), "");
    EXPECT_EQ(row->count(), 0);
    EXPECT_EQ(row->GetCell(-1), nullptr);

    // Writing to index 5 of an empty row creates six cells; the five before it are empty text
    // cells that already point back to their row.
    row->SetCellText(5, "x");
    ASSERT_EQ(row->count(), 6);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(row->cell(i)->Kind, kCellText);
        EXPECT_EQ(row->cell(i)->Text, "");
        EXPECT_EQ(row->cell(i)->Row, row);
    }
    EXPECT_EQ(row->GetCellText(5), "x");
    TTableCell* added = row->AddCell();
    EXPECT_EQ(row->count(), 7);
    EXPECT_EQ(added, row->cell(6));
}

TEST(TableRow, SettingATextKeepsFlagsAndValue)
{
    TTable t;
    TTableRow* row = t.GetRow(0);
    row->SetCellInt(0, -42);
    row->cell(0)->Bold = true;
    row->SetCellText(0, "a");
    EXPECT_EQ(row->cell(0)->Kind, kCellText);
    EXPECT_TRUE(row->cell(0)->Bold);
    // Only the kind and the text change; the number from SetCellInt stays behind in Value.
    EXPECT_EQ(row->cell(0)->Value, -42);
    EXPECT_EQ(row->GetCellText(0), "a");
}

TEST(TableCell, TextOfEveryKind)
{
    // Both settings are global and decide how dates are shown, so they are saved here and put back
    // at the end for the tests that follow.
    const char savedOrder = gDateOrder;
    const std::string savedFormat = localeShortDateFormat();
    setLocaleShortDateFormat("dd.MM.yyyy");
    gDateOrder = 'D';

    TTable t;
    TTableRow* row = t.GetRow(0);
    // Written as a subtraction because 2147483648 does not fit an int, so its negation would have
    // a wider type.
    row->SetCellInt(0, -2147483647 - 1);
    row->SetCellDate(1, packedToDateTime(packDate(2024, 3, 5)));
    TTableCell* big = row->GetCell(2);
    big->Kind = kCellInt64;
    big->Value = 9000000000LL;
    // The kind decides whether Text is used at all: with kind 9 the filled Text is not shown.
    row->GetCell(3)->Kind = 9;
    row->cell(3)->Text = "hidden";

    EXPECT_EQ(row->GetCellText(0), "-2147483648");
    EXPECT_EQ(row->GetCellText(1), "05.03.2024");
    EXPECT_EQ(row->cell(1)->GetSortText(), "2024-03-05");
    EXPECT_EQ(row->GetCellText(2), "9000000000");
    EXPECT_EQ(row->GetCellText(3), "");

    // The cell is not touched, yet its text turns from 05.03.2024 into 03.05.2024, as it is made
    // afresh on each call.
    gDateOrder = 'M';
    EXPECT_EQ(row->GetCellText(1), "03.05.2024");

    gDateOrder = savedOrder;
    setLocaleShortDateFormat(savedFormat);
}

TEST(TableCell, RightAlignment)
{
    TTable t;
    // Only columns 0 and 1 exist here. The cells in columns 2 to 4 have no column to ask, so their
    // kind or their own flag decides.
    t.Cols->GetCol(1)->RightAligned = true;
    TTableRow* row = t.GetRow(0);
    row->SetCellText(0, "text");
    row->SetCellText(1, "in a right column");
    row->SetCellInt(2, 5);
    row->SetCellDate(3, packedToDateTime(packDate(2024, 3, 5)));
    row->SetCellText(4, "flagged");
    row->cell(4)->RightAlign = true;

    EXPECT_FALSE(row->cell(0)->IsRightAligned());
    EXPECT_TRUE(row->cell(1)->IsRightAligned());
    EXPECT_TRUE(row->cell(2)->IsRightAligned());
    EXPECT_FALSE(row->cell(3)->IsRightAligned());
    EXPECT_TRUE(row->cell(4)->IsRightAligned());

    // A row without a table has no columns to look in, and its cell falls back to left alignment.
    TTableRow loose(nullptr);
    loose.SetCellText(0, "x");
    EXPECT_FALSE(loose.cell(0)->IsRightAligned());
}

TEST(TableRow, SwapReplaceAndCaptions)
{
    TTable t;
    TTableRow* row = t.GetRow(0);
    row->SetCellText(0, "Straße");
    // The row has one cell and grows to four, so the text moves to index 3 and an empty cell takes
    // its place.
    row->SwapCells(0, 3);
    EXPECT_EQ(row->count(), 4);
    EXPECT_EQ(row->GetCellText(0), "");
    EXPECT_EQ(row->GetCellText(3), "Straße");
    // A negative index or two equal ones must neither swap nor grow anything.
    row->SwapCells(-1, 2);
    row->SwapCells(2, 2);
    EXPECT_EQ(row->count(), 4);

    row->SetCellText(1, "WEG");
    row->SetCellText(2, "Wege");
    row->SetCellText(0, "weg");
    // Upper and lower case are ignored: both "weg" and "WEG" become "Pfad".
    row->ReplaceText("Weg", "Pfad");
    row->SetCellInt(2, 1);
    // The integer cell shows "1" but is no text cell, so it keeps its kind and value.
    row->ReplaceText("1", "eins");
    EXPECT_EQ(texts(t), (TableRows{{"Pfad", "Pfad", "1", "Straße"}}));
    EXPECT_EQ(row->cell(2)->Kind, kCellInt32);

    TTableCols cols;
    row->CopyTextsToCaptions(&cols);
    ASSERT_EQ(cols.count(), 4);
    cols.col(0)->Caption = "kept";
    // An empty text does not overwrite a caption, so "kept" survives the second copy.
    row->SetCellText(0, "");
    row->CopyTextsToCaptions(&cols);
    EXPECT_EQ(cols.col(0)->Caption, "kept");
    EXPECT_EQ(cols.col(1)->Caption, "Pfad");
    EXPECT_EQ(cols.col(2)->Caption, "1");
    EXPECT_EQ(cols.col(3)->Caption, "Straße");
}

TEST(Table, AccessAndCounts)
{
    TTable t;
    EXPECT_EQ(t.GetRow(-1), nullptr);
    EXPECT_EQ(t.MaxRowLength(), 0);
    // The bad column is noticed before the row is created; otherwise three rows would be left
    // behind.
    t.SetText(-1, 2, "never");
    EXPECT_EQ(t.count(), 0);
    t.SetText(2, 3, "c");
    EXPECT_EQ(t.count(), 4);
    EXPECT_EQ(t.MaxRowLength(), 3);
    EXPECT_EQ(t.GetCell(2, 3)->Text, "c");
    // Unlike GetCell of a row, GetCell of the table only looks: it returns null past the end, and
    // the count stays at 4.
    EXPECT_EQ(t.GetCell(3, 3), nullptr);
    EXPECT_EQ(t.GetCell(0, 4), nullptr);
    EXPECT_EQ(t.GetCell(-1, 3), nullptr);
    EXPECT_EQ(t.count(), 4);
    EXPECT_EQ(t.ColAt(0), nullptr);

    t.row(0)->Kind = kRowHeading;
    t.row(1)->Kind = kRowHeading;
    t.row(3)->Kind = kRowFooter;
    EXPECT_EQ(t.HeaderRowCount(), 2);
    EXPECT_EQ(t.FooterRowCount(), 1);
    EXPECT_EQ(t.BodyRowCount(), 1);
    EXPECT_EQ(t.FindHeaderRow(), t.row(0));
    // HeaderRowCount counts the unbroken run of headings from the top, so a body row at the top
    // makes it 0, while FindHeaderRow searches on and finds row 1.
    t.row(0)->Kind = kRowBody;
    EXPECT_EQ(t.HeaderRowCount(), 0);
    EXPECT_EQ(t.FindHeaderRow(), t.row(1));

    t.Title = "T";
    t.Cols->GetCol(0);
    t.Clear(false);
    EXPECT_EQ(t.count(), 0);
    EXPECT_EQ(t.Title, "T");
    EXPECT_EQ(t.Cols->count(), 1);
    t.Clear(true);
    EXPECT_EQ(t.Title, "");
}

TEST(Table, RowsOfTheTablesRowClass)
{
    TTable t(&makeTableRow<WideRow>);
    TTableRow* row = t.GetRow(1);
    ASSERT_NE(dynamic_cast<WideRow*>(row), nullptr);
    // The value 7 is there only if the factory really built a WideRow.
    EXPECT_EQ(static_cast<WideRow*>(row)->extra, 7);
    EXPECT_EQ(row->Table, &t);
    EXPECT_EQ(row->Kind, kRowBody);
}

TEST(Table, AttachedDataIsFreedOnceWithItsRow)
{
    int freed = 0;
    {
        TTable t;
        t.GetRow(0)->SetData(new CountedData(freed));
        auto* second = new CountedData(freed);
        t.GetRow(1)->SetData(second);
        // Setting the same pointer again must not free it, or the row would hold a dead object;
        // only the different object set below frees it.
        t.row(1)->SetData(second);
        EXPECT_EQ(freed, 0);
        t.row(1)->SetData(new CountedData(freed));
        EXPECT_EQ(freed, 1);
        t.DeleteRows(nullptr);
        TItemList first;
        (void)first.add(0);
        t.DeleteRows(&first);
        EXPECT_EQ(freed, 2);
    }
    // One was freed by replacement, one with the deleted row 0, and the last goes with the table.
    EXPECT_EQ(freed, 3);
}

TEST(Table, SwapColumns)
{
    TTable t;
    fillRows(t, {{"a", "b", "c"}, {"d"}});
    t.Cols->GetCol(0)->Caption = "A";
    // The short row {"d"} is grown to three cells first, so "d" can move to index 2. With false
    // the column settings stay where they are.
    t.SwapColumns(0, 2, false);
    EXPECT_EQ(texts(t), (TableRows{{"c", "b", "a"}, {"", "", "d"}}));
    EXPECT_EQ(t.Cols->count(), 1);

    t.SwapColumns(0, 1, true);
    EXPECT_EQ(texts(t), (TableRows{{"b", "c", "a"}, {"", "", "d"}}));
    ASSERT_EQ(t.Cols->count(), 2);
    EXPECT_EQ(t.Cols->col(1)->Caption, "A");

    t.SwapColumns(4, 5, true); // neither column exists: the columns stay
    EXPECT_EQ(t.Cols->count(), 2);
    // The rows do grow to six cells, even though the columns are left alone.
    EXPECT_EQ(t.row(0)->count(), 6);
    t.SwapColumns(-1, 0, true);
    t.SwapColumns(1, 1, true);
    EXPECT_EQ(t.Cols->col(1)->Caption, "A");
}

TEST(Table, DeleteRowsWalksTheListBackwards)
{
    TTable t;
    fillRows(t, {{"0"}, {"1"}, {"2"}, {"3"}, {"4"}});
    TItemList indexes;
    for (int i : {1, 3, 9})
        (void)indexes.add(i);
    // Going backwards keeps the remaining indexes valid: 9 is out of range and skipped, then 3 and
    // 1 go. Forwards, removing 1 would shift the rows, and index 3 would then hit "4".
    t.DeleteRows(&indexes);
    EXPECT_EQ(texts(t), (TableRows{{"0"}, {"2"}, {"4"}}));
}

TEST(Table, TakeRowsMovesEveryRowAndKeepsTheOthersTitle)
{
    TTable t;
    fillRows(t, {{"a"}});
    int freed = 0;
    {
        TTable other;
        other.Title = "Other";
        fillRows(other, {{"b"}, {"c"}});
        other.row(0)->SetData(new CountedData(freed));
        other.row(1)->Kind = kRowHeading;
        t.TakeRows(&other);
        EXPECT_EQ(other.count(), 0);
        EXPECT_EQ(other.Title, "Other");
    }
    // The other table is gone but the data lives on, so the rows were handed over together with
    // their ownership.
    EXPECT_EQ(freed, 0);
    EXPECT_EQ(texts(t), (TableRows{{"a"}, {"b"}, {"c"}}));
    EXPECT_EQ(t.row(2)->Kind, kRowHeading);
    // The taken rows read this table's columns now.
    t.Cols->GetCol(0)->RightAligned = true;
    EXPECT_TRUE(t.GetCell(0, 1)->IsRightAligned());
    // Taking from itself or from null changes nothing.
    t.TakeRows(&t);
    t.TakeRows(nullptr);
    EXPECT_EQ(t.count(), 3);
}

TEST(Table, RemoveEmptyRows)
{
    TTable t;
    fillRows(t, {{}, {"a"}, {}, {}, {"b"}, {}});
    // The trailing empty entry created no row, so row 5 is added here to have an empty one at the
    // end.
    t.GetRow(5);
    // One cell, even with an empty text, is enough for a row to be kept.
    t.row(3)->SetCellText(0, "");
    t.RemoveEmptyRows();
    EXPECT_EQ(texts(t), (TableRows{{"a"}, {""}, {"b"}}));
}

TEST(TableCols, LookupAndGrowth)
{
    TTableCols cols;
    EXPECT_EQ(cols.GetCol(-1), nullptr);
    // A column that does not exist counts as visible, but VisibleCount counts existing columns
    // only: two of three here.
    EXPECT_TRUE(cols.IsVisible(0));
    cols.GetCol(2)->Hidden = true;
    EXPECT_EQ(cols.count(), 3);
    EXPECT_TRUE(cols.IsVisible(1));
    EXPECT_FALSE(cols.IsVisible(2));
    EXPECT_TRUE(cols.IsVisible(3));
    EXPECT_EQ(cols.VisibleCount(), 2);

    // Names are trimmed and put in lower case both when stored and when looked up; a name that is
    // blank after trimming finds and adds nothing.
    TTableCol* room = cols.GetOrAddName("  Door.ROOM\t");
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->Name, "door.room");
    EXPECT_EQ(cols.count(), 4);
    EXPECT_EQ(cols.GetOrAddName("door.room"), room);
    EXPECT_EQ(cols.FindByName(" DOOR.Room "), room);
    EXPECT_EQ(cols.FindByName("door"), nullptr);
    EXPECT_EQ(cols.FindByName("  "), nullptr);
    EXPECT_EQ(cols.GetOrAddName(" "), nullptr);
    EXPECT_EQ(cols.count(), 4);

    auto* field = reinterpret_cast<TField*>(&cols); // only compared, never read
    EXPECT_EQ(cols.FindByField(field), nullptr);
    EXPECT_EQ(cols.FindByField(nullptr), nullptr); // the name columns are bound to no field
    EXPECT_EQ(cols.GetOrAddField(nullptr), nullptr);
    TTableCol* bound = cols.GetOrAddField(field);
    EXPECT_EQ(bound->Field, field);
    EXPECT_EQ(cols.GetOrAddField(field), bound);
    EXPECT_EQ(cols.FindByField(field), bound);
    EXPECT_EQ(cols.count(), 5);

    cols.SwapCols(7, 8);
    EXPECT_EQ(cols.count(), 5);
    // Column 6 does not exist yet, so the list grows to seven before the bound column moves there
    // from index 4.
    cols.SwapCols(4, 6);
    EXPECT_EQ(cols.count(), 7);
    EXPECT_EQ(cols.col(6), bound);
}
