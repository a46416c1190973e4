// The pin text of a cylinder: the read-only display rows and the editor's grid (cell characters, visible cells,
// chamber sums, the texts it returns and the key cuts of its rows).
#include "handover/PinningText.h"

#include "foundation/StringList.h"
#include "store/PinningTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

struct DisplayCase {
    const char* name;
    const char* pinText;
    std::vector<TPinDisplayRow> rows;
};

// A cylinder without anything to show still gets one row with a dash. This vector must stand
// before the case table, which copies it while being initialised.
const std::vector<TPinDisplayRow> kNone = {{"-", ""}};

// The pin text has tab-separated fields: lead, sums, rows. The rows are stored from the rotor
// upwards and shown the other way round, below the sums: "421;332;" gives 332 and then 421 under
// 753, since 4+3, 2+3 and 1+2 make 7, 5 and 3. If the sums are missing or no row has content, the
// dash row is shown instead.
const DisplayCase kDisplayCases[] = {
    {"Empty", "", kNone},
    {"NoSums", "lead\t\t43;21;", kNone},
    {"NoRows", "lead\t64\t", kNone},
    {"OnlyEmptyRows", "lead\t64\t;;", kNone},
    {"RotorOnly", "\t4 2\t4 2;", {{"Summe", "4 2"}, {"Rotorstifte", "4 2"}}},
    {"TopLayerFirst", "L\t753\t421;332;", {{"Summe", "753"}, {"Aufbaustifte", "332"}, {"Rotorstifte", "421"}}},
    {"ThreeLayers",
     "\t9\t1;2;3;3;",
     {{"Summe", "9"}, {"Aufbaustifte", "3"}, {"Aufbaustifte", "3"}, {"Aufbaustifte", "2"}, {"Rotorstifte", "1"}}},
    {"AfterThirdTabIgnored", "a\t5\t5;\tmore", {{"Summe", "5"}, {"Rotorstifte", "5"}}},
};

class PinDisplay : public testing::TestWithParam<DisplayCase>
{
};

TEST_P(PinDisplay, RowsFromSumTopLayerDownToRotorPins)
{
    EXPECT_EQ(PinningDisplayRows(GetParam().pinText), GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(PinTexts, PinDisplay, testing::ValuesIn(kDisplayCases),
                         [](const testing::TestParamInfo<DisplayCase>& info) { return info.param.name; });

TEST(PinCell, TypedCharactersKeptCapitalisedOrRefused)
{
    // 0 stands for a refused character. The last one is a lead byte of a two-byte UTF-8 character,
    // so a part of an umlaut isn't taken for a letter.
    const std::pair<char, char> cases[] = {
        {'a', 'A'}, {'z', 'Z'}, {'X', 'X'}, {'5', '5'}, {'0', '0'}, {'-', '-'}, {'/', '/'},
        {'?', '?'}, {'+', 0},   {' ', 0},   {'.', 0},   {';', 0},   {'\t', 0},  {'\xc3', 0},
    };
    for (const auto& [typed, kept] : cases)
        EXPECT_EQ(PinCellChar(typed), kept) << "typed '" << typed << "'";
}

// One chamber filled from row 0 down with the characters of column.
TPinGrid chamber0(const std::string& column)
{
    TPinGrid grid;
    // Row 0 is the rotor pin. A blank in the text leaves its cell empty, which lets "1 2" describe
    // a chamber with a gap.
    for (std::size_t row = 0; row < column.size(); ++row)
        grid.set(static_cast<int>(row), 0, column[row] == ' ' ? 0 : column[row]);
    return grid;
}

struct SumCase {
    const char* column;
    const char* sum;
};

class ChamberSum : public testing::TestWithParam<SumCase>
{
};

TEST_P(ChamberSum, DigitsAddUpSkippingNoPinMarks)
{
    EXPECT_EQ(chamber0(GetParam().column).sumText(0), GetParam().sum) << "chamber " << GetParam().column;
}

// The sums have one character for each chamber, so 10 is written as "0" (4+3+3 or 4+6) and
// anything above as "?" (4+7). The marks X, - and / add nothing: "4X3" is 7. Another letter or a
// question mark above a digit makes the sum unknown, but a letter in the rotor row, as in "A4",
// leaves it empty.
const SumCase kSumCases[] = {
    {"", ""},     {"4", "4"},  {"433", "0"}, {"4331", "?"}, {"X", ""},   {"x", ""},   {"4-3", "7"}, {"4/3", "7"},
    {"4X3", "7"}, {"4A", "?"}, {"4?", "?"},  {"A4", ""},    {"46", "0"}, {"47", "?"}, {"1 2", "3"}, {"111111111", "9"},
};

INSTANTIATE_TEST_SUITE_P(Columns, ChamberSum, testing::ValuesIn(kSumCases));

// A cell below row 0 is visible if it is filled itself or the cell directly above it is filled.
// Row 0 is visible in each chamber, so there is a place to start typing.
TEST(PinGrid, LayerOpensBelowAFilledCellAndClearingHidesTheEmptyCellBelow)
{
    TPinGrid grid;
    for (int chamber = 0; chamber < kPinChambers; ++chamber) {
        EXPECT_TRUE(grid.visible(0, chamber));
        EXPECT_FALSE(grid.visible(1, chamber));
    }
    grid.set(0, 2, '4');
    EXPECT_TRUE(grid.visible(1, 2));
    EXPECT_FALSE(grid.visible(2, 2));
    EXPECT_FALSE(grid.visible(1, 3));
    grid.set(1, 2, '3');
    EXPECT_TRUE(grid.visible(2, 2));

    // Clearing the rotor pin: the filled cell below stays, the empty one below that goes.
    grid.set(0, 2, 0);
    EXPECT_TRUE(grid.visible(1, 2));
    EXPECT_TRUE(grid.visible(2, 2));
    grid.set(1, 2, 0);
    // With both cells cleared, row 1 has nothing above it and row 2 has lost the filled cell that
    // kept it open.
    EXPECT_FALSE(grid.visible(1, 2));
    EXPECT_FALSE(grid.visible(2, 2));
    // kPinRows is one past the last row, and asking for it gives false.
    EXPECT_FALSE(grid.visible(kPinRows, 0));
}

TEST(PinGrid, RowsSavedAndLoadedAgainFillTheSameRows)
{
    TPinGrid grid;
    grid.load("4231;3 22;1;");
    EXPECT_EQ(grid.at(0, 0), '4');
    EXPECT_EQ(grid.at(1, 1), 0) << "a blank leaves the cell empty";
    EXPECT_EQ(grid.at(2, 0), '1');
    EXPECT_EQ(grid.at(3, 0), 0);
    EXPECT_EQ(grid.rowsText(), "4231;3 22;1;");
    // By chamber: 4+3+1 = 8, 2 alone because of the blank = 2, 3+2 = 5 and 1+2 = 3.
    EXPECT_EQ(grid.sumsText(), "8253");

    TPinGrid again;
    again.load(grid.rowsText());
    EXPECT_EQ(again, grid);
}

TEST(PinGrid, LoadingSkipsEmptyItemsAndKeepsToTheGrid)
{
    TPinGrid grid;
    // Empty items don't use up a row: 34 moves to row 1, directly above 12.
    grid.load(";12;;34;");
    EXPECT_EQ(grid.rowsText(), "12;34;");

    // Loading replaces the former content, so nothing of 12 and 34 remains. Characters past the
    // seventh chamber are dropped.
    grid.load("123456789;");
    EXPECT_EQ(grid.rowsText(), "1234567;") << "seven chambers";

    grid.load("1;2;3;4;5;6;7;8;9;0;1;");
    EXPECT_EQ(grid.rowsText(), "1;2;3;4;5;6;7;8;9;") << "nine rows";
    EXPECT_EQ(grid.at(8, 0), '9');

    grid.load("");
    EXPECT_EQ(grid, TPinGrid());
}

TEST(PinGrid, TextsKeepTheLeadAndTrimTheRight)
{
    TPinGrid grid;
    grid.set(0, 1, '4');
    grid.set(0, 3, 'X');
    grid.set(1, 1, '3');
    // The position in the text is the chamber, so the leading blank has to stay. Chamber 3 with
    // its X has no sum, and that blank end is trimmed.
    EXPECT_EQ(grid.sumsText(), " 7");
    EXPECT_EQ(grid.rowsText(), " 4 X; 3;");
    EXPECT_EQ(PinTextOfGrid("KS 12", grid), "KS 12\t 7\t 4 X; 3;");
    // Even an empty grid gives both tabs, so the fields keep their places.
    EXPECT_EQ(PinTextOfGrid("", TPinGrid()), "\t\t");

    const TPinTextFields fields = SplitPinText("KS 12\t 7\t 4 X; 3;\tignored");
    EXPECT_EQ(fields.lead, "KS 12");
    EXPECT_EQ(fields.sums, " 7");
    EXPECT_EQ(fields.rows, " 4 X; 3;");
    EXPECT_EQ(SplitPinText("only").lead, "only");
    EXPECT_TRUE(SplitPinText("only").rows.empty());
}

TEST(PinGrid, KeyCutsAreThePinningTreeOfTheRows)
{
    TPinGrid grid;
    grid.load("123;11;");
    TStringList cuts;
    PinningKeyCuts(grid, cuts);
    std::vector<std::string> lines;
    for (int i = 0; i < cuts.count(); ++i)
        lines.push_back(cuts[i]);
    // Each chamber can be cut at the rotor pin or at the rotor pin plus the pin above: 1 or 2,
    // then 2 or 3, and only 3 in the last one. That makes 2 x 2 x 1 = 4 cuts, with the rightmost
    // choice changing first.
    EXPECT_EQ(lines, (std::vector<std::string>{"123", "133", "223", "233"}));

    TStringList expected;
    grid.load("21;38;5;");
    FillPinningTree(grid.rowsText(), false, expected);
    // The list still holds the four cuts from above. The equal count below shows that they are
    // replaced, not added to.
    PinningKeyCuts(grid, cuts);
    ASSERT_EQ(cuts.count(), expected.count());
    for (int i = 0; i < cuts.count(); ++i)
        EXPECT_EQ(cuts[i], expected[i]);
}

} // namespace
