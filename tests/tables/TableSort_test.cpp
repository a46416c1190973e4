/*
 * Checks the order that rows take when a TTable is sorted by one column. The tests follow one
 * path: fill the rows, let MakeSortKeys store a folded text in each body row's SortKey, then let
 * SortRows or BubbleSortRows reorder the rows by those keys. The keys are stored, so they must be
 * made again once another column or the tags are to decide. The order is then read back from the
 * cell texts.
 */
#include "tables/TableUnit.h"

#include "foundation/DateUnit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using ColumnTexts = std::vector<std::string>;

void fillColumn0(TTable& t, const ColumnTexts& column0)
{
    // The row number is taken from count() each time, one past the last row, so every write
    // appends a row.
    for (const std::string& s : column0)
        t.SetText(0, t.count(), s);
}

ColumnTexts columnTexts(const TTable& t, int col = 0)
{
    ColumnTexts out;
    for (int r = 0; r < t.count(); ++r)
        out.push_back(t.row(r)->GetCellText(col));
    return out;
}

std::u16string keyOf(const TTable& t, int row)
{
    return t.row(row)->SortKey;
}

struct SortCase {
    // Becomes part of the generated test's name, so it must be unique and hold only letters and
    // digits.
    const char* name;
    ColumnTexts input;
    ColumnTexts sorted;
};

// GoogleTest prints the parameter through this operator; without it a failure would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& os, const SortCase& c)
{
    return os << c.name;
}

class TableSortCase : public ::testing::TestWithParam<SortCase>
{
};

} // namespace

TEST_P(TableSortCase, SortsByTheFoldedKey)
{
    TTable t;
    for (const std::string& s : GetParam().input)
        t.SetText(0, t.count(), s);
    t.MakeSortKeys(0, false, false);
    t.SortRows();
    EXPECT_EQ(columnTexts(t), GetParam().sorted);
}

// Übung folds to UEBUNG and so follows UBZ. 9 and 09 count as the same number, which leaves the
// trailing "a" to put "Raum 09a" second. Strasse and Straße share a key, as do "b" and "B", and
// such ties keep their input order.
INSTANTIATE_TEST_SUITE_P(Texts, TableSortCase,
                         ::testing::ValuesIn(std::vector<SortCase>{
                             {"Umlauts", {"Übung", "Ubz", "ubb"}, {"ubb", "Ubz", "Übung"}},
                             {"NumbersByValue",
                              {"Raum 10", "Raum 9", "Raum 100", "Raum 09a"},
                              {"Raum 9", "Raum 09a", "Raum 10", "Raum 100"}},
                             {"SharpS", {"Strasse", "Straße", "Strasze"}, {"Strasse", "Straße", "Strasze"}},
                             {"PrefixFirst", {"ab", "a", "", "b"}, {"", "a", "ab", "b"}},
                             {"CaseIgnored", {"b", "A", "a", "B"}, {"A", "a", "b", "B"}},
                         }),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TableSort, KeysFoldUmlautsAndUpperCase)
{
    TTable t;
    for (const char* s : {"Übung", "Ubz", "ubb", "Öl äöß"})
        t.SetText(0, t.count(), s);
    t.MakeSortKeys(0, false, false);
    EXPECT_EQ(keyOf(t, 0), u"UEBUNG");
    EXPECT_EQ(keyOf(t, 1), u"UBZ");
    EXPECT_EQ(keyOf(t, 2), u"UBB");
    EXPECT_EQ(keyOf(t, 3), u"OEL AEOESS");
}

TEST(TableSort, DatesSortByIsoTextWhateverTheDisplayOrder)
{
    const char savedOrder = gDateOrder;
    gDateOrder = 'D';
    TTable t;
    // As day-first texts, 04.01.2024 would come before 31.12.2023; the ISO key puts the year
    // first.
    t.GetRow(0)->SetCellDate(0, packedToDateTime(packDate(2024, 1, 5)));
    t.GetRow(1)->SetCellDate(0, packedToDateTime(packDate(2023, 12, 31)));
    t.GetRow(2)->SetCellDate(0, packedToDateTime(packDate(2024, 1, 4)));
    t.MakeSortKeys(0, false, false);
    EXPECT_EQ(keyOf(t, 0), u"2024-01-05");
    t.SortRows();
    EXPECT_EQ(t.row(0)->cell(0)->GetSortText(), "2023-12-31");
    EXPECT_EQ(t.row(1)->cell(0)->GetSortText(), "2024-01-04");
    EXPECT_EQ(t.row(2)->cell(0)->GetSortText(), "2024-01-05");
    gDateOrder = savedOrder;
}

TEST(TableSort, TagsBreakTiesAndEqualKeysKeepTheirOrder)
{
    TTable t;
    const std::vector<std::pair<std::string, std::int64_t>> rows = {{"B", 2}, {"A", 3}, {"B", 1}, {"A", 1}};
    for (const auto& [text, tag] : rows) {
        TTableRow* r = t.GetRow(t.count());
        r->SetCellText(0, text);
        // The tag is repeated as text in column 1 to show which of the equally named rows went
        // where.
        r->SetCellText(1, std::to_string(tag));
        r->Tag1 = tag;
        r->Tag2 = -1;
    }
    t.MakeSortKeys(0, false, false);
    t.SortRows();
    EXPECT_EQ(columnTexts(t, 1), (ColumnTexts{"3", "1", "2", "1"}));

    t.MakeSortKeys(0, true, false);
    // The tag is appended as 16 hexadecimal digits, so that comparing texts compares numbers; -1
    // becomes sixteen F.
    EXPECT_EQ(keyOf(t, 0), u"A0000000000000003");
    t.SortRows();
    EXPECT_EQ(columnTexts(t, 1), (ColumnTexts{"1", "3", "1", "2"}));

    t.MakeSortKeys(0, true, true);
    EXPECT_EQ(keyOf(t, 0), u"A0000000000000001FFFFFFFFFFFFFFFF");
}

TEST(TableSort, HeadingRowsStayOnTop)
{
    TTable t;
    fillColumn0(t, {"Name", "Sub", "c", "a", "b"});
    t.row(0)->Kind = kRowHeading;
    t.row(1)->Kind = kRowHeading;
    t.MakeSortKeys(0, false, false);
    EXPECT_TRUE(t.row(0)->SortKey.empty());
    t.SortRows();
    EXPECT_EQ(columnTexts(t), (ColumnTexts{"Name", "Sub", "a", "b", "c"}));
    EXPECT_EQ(t.row(0)->Kind, kRowHeading);
}

TEST(TableSort, ShortRowsGetTheSortedCell)
{
    TTable t;
    t.SetText(2, 0, "b");
    t.SetText(0, 1, "x");
    // Row 1 has one cell and is grown to three; its empty key then sorts ahead of "B".
    t.MakeSortKeys(2, false, false);
    EXPECT_EQ(t.row(1)->count(), 3);
    t.SortRows();
    EXPECT_EQ(columnTexts(t), (ColumnTexts{"x", ""}));
}

TEST(TableSort, BubbleSortKeepsHeadingAndFooterRowsInPlace)
{
    TTable t;
    fillColumn0(t, {"H", "c", "a", "b", "F2", "F1"});
    t.row(0)->Kind = kRowHeading;
    t.row(4)->Kind = kRowFooter;
    t.row(5)->Kind = kRowFooter;
    t.MakeSortKeys(0, false, false);
    // An empty key would sort to the front, so F2 staying fifth shows that the bubble sort goes by
    // Kind.
    t.row(4)->SortKey.clear();
    t.BubbleSortRows();
    EXPECT_EQ(columnTexts(t), (ColumnTexts{"H", "a", "b", "c", "F2", "F1"}));
    // The bucket sort takes the footer rows along with the body rows.
    t.SortRows();
    EXPECT_EQ(columnTexts(t), (ColumnTexts{"H", "F2", "a", "b", "c", "F1"}));
}
