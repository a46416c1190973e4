#include "render/TableReflowUnit.h"
#include "render/WidthResolver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// The one-unit rounds as a user of the layout would count them, to hold the searched step against.
std::vector<std::int32_t> shrinkByRounds(const std::vector<TColumnLimits>& columns, std::size_t rowCells,
                                         std::int32_t target)
{
    std::vector<std::int32_t> widths(columns.size());
    for (std::int32_t step = 0;; ++step) {
        int shrinkable = 0;
        std::int32_t row = 0;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            widths[i] = std::max(columns[i].minimum, columns[i].maximum - step);
            if (columns[i].maximum - step > columns[i].minimum)
                ++shrinkable;
            if (i < rowCells)
                row += widths[i];
        }
        if (shrinkable == 0 || row <= target)
            return widths;
    }
}

struct ReflowCase {
    const char* name;
    std::vector<TColumnLimits> columns;
    std::size_t firstRowCells;
    std::int32_t target;
    std::int32_t cssWidth;
    std::vector<std::int32_t> widths;
    std::int32_t tableWidth;
};

class ReflowColumnWidthsTest : public ::testing::TestWithParam<ReflowCase>
{
};

TEST_P(ReflowColumnWidthsTest, WidthsAndTableWidth)
{
    const ReflowCase& c = GetParam();
    const TColumnWidths result = reflowColumnWidths(c.columns, c.firstRowCells, c.target, c.cssWidth);
    EXPECT_EQ(result.widths, c.widths);
    EXPECT_EQ(result.tableWidth, c.tableWidth);
    if (c.cssWidth == 0 && !c.columns.empty() && c.firstRowCells > 0) {
        EXPECT_EQ(result.widths, shrinkByRounds(c.columns, c.firstRowCells, c.target));
    }
}

const ReflowCase kReflowCases[] = {
    {"MaximaFit", {{10, 50}, {20, 60}}, 2, 200, 0, {50, 60}, 110},
    {"ShrinkUntilTheRowFits", {{10, 50}, {20, 60}}, 2, 100, 0, {45, 55}, 100},
    {"OneColumnAtItsMinimumTheOtherGoesOn", {{40, 50}, {10, 100}}, 2, 100, 0, {40, 60}, 100},
    {"MinimaExceedTheWidthAndOverflow", {{80, 90}, {70, 100}}, 2, 100, 0, {80, 70}, 150},
    {"GrowByAnEqualShare", {{10, 50}, {20, 60}}, 2, 500, 301, {145, 155}, 300},
    // Both columns shrink a unit a round and land a unit below the CSS width: the row stays as it fits.
    {"ShrunkBelowTheCssWidthKeepsItsWidths", {{10, 50}, {20, 60}}, 2, 99, 99, {44, 54}, 98},
    {"ShareBelowOneUnitStaysUnused", {{10, 50}, {20, 60}}, 2, 500, 111, {50, 60}, 110},
    {"NoColumn", {}, 0, 500, 300, {}, 0},
    {"RowsWithoutCells", {{10, 50}}, 0, 500, 300, {0}, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReflowColumnWidthsTest, ::testing::ValuesIn(kReflowCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReflowColumnWidths, SearchedStepEqualsTheRoundsOnManyColumns)
{
    std::vector<TColumnLimits> columns;
    for (int i = 0; i < 12; ++i)
        columns.push_back({5 + (i * 7) % 23, 40 + (i * 31) % 97});
    for (std::int32_t target : {0, 100, 300, 500, 700, 2000})
        EXPECT_EQ(reflowColumnWidths(columns, 10, target, 0).widths, shrinkByRounds(columns, 10, target)) << target;
}

struct LowerCase {
    const char* name;
    std::vector<TColumnLimits> columns;
    std::vector<std::int32_t> floors;
    std::size_t firstRowCells;
    std::int32_t target;
    std::vector<std::int32_t> minima; // afterwards
    std::vector<std::size_t> asked;   // the columns whose floor was asked for, in order
};

class LowerMinimaToFitTest : public ::testing::TestWithParam<LowerCase>
{
};

TEST_P(LowerMinimaToFitTest, MinimaAndTheFloorsAskedFor)
{
    const LowerCase& c = GetParam();
    std::vector<TColumnLimits> columns = c.columns;
    std::vector<std::size_t> asked;
    const bool lowered = lowerMinimaToFit(
        columns,
        [&](std::size_t column) {
            asked.push_back(column);
            return c.floors.at(column);
        },
        c.firstRowCells, c.target);
    std::vector<std::int32_t> minima;
    bool changed = false;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        minima.push_back(columns[i].minimum);
        changed = changed || columns[i].minimum != c.columns[i].minimum;
        EXPECT_EQ(columns[i].maximum, c.columns[i].maximum) << i;
    }
    EXPECT_EQ(minima, c.minima);
    EXPECT_EQ(lowered, changed);
    EXPECT_EQ(asked, c.asked);
}

const LowerCase kLowerCases[] = {
    {"MinimaFitAndStay", {{40, 50}, {60, 80}}, {5, 5}, 2, 100, {40, 60}, {}},
    {"TheWidestTakesWhatTheOthersLeave", {{1500, 1500}, {60, 80}, {60, 80}}, {8, 8, 8}, 3, 500, {380, 60, 60}, {0}},
    {"TwoWideColumnsShareTheRest", {{1500, 1500}, {900, 900}, {60, 80}}, {8, 8, 8}, 3, 500, {220, 220, 60}, {0, 1}},
    {"NeverBelowTheFloor", {{1500, 1500}, {300, 300}}, {8, 280}, 2, 500, {220, 280}, {0, 1}},
    {"FloorsTooWideForTheRowAllAtTheirFloors",
     {{1500, 1500}, {300, 300}, {50, 50}},
     {400, 200, 40},
     3,
     500,
     {400, 200, 40},
     {0, 1, 2}},
    {"ColumnsPastTheFirstRowDoNotCount", {{1500, 1500}, {60, 80}, {900, 900}}, {8, 8, 8}, 2, 500, {440, 60, 900}, {0}},
    // A heading over short values (or over none) gives way before the values below: down to them, or to its floor,
    // the headings to one width.
    {"HeadingsGiveWayBeforeTheValues",
     {{60, 60, 20}, {50, 50, 0}, {100, 150, 100}},
     {15, 30, 8},
     3,
     180,
     {40, 40, 100},
     {0, 1}},
    // A heading over wide values gives up the room above them before a heading over none goes below two letters.
    {"AHeadingOverWideValuesGivesItsRoomFirst",
     {{40, 40, 0}, {100, 100, 60}, {200, 200, 200}},
     {10, 10, 10},
     3,
     280,
     {20, 60, 200},
     {0, 1}},
    // The one far wider than its values gives the room; the one a little wider stays whole.
    {"TheHeadingFarWiderGivesTheRoom",
     {{90, 90, 20}, {52, 52, 50}, {100, 150, 100}},
     {15, 8, 8},
     3,
     220,
     {68, 52, 100},
     {0, 1}},
    {"HeadingsDownToTheValuesOrTheirFloor",
     {{60, 60, 20}, {50, 50, 0}, {100, 150, 100}},
     {15, 30, 8},
     3,
     150,
     {20, 30, 100},
     {0, 1}},
    // When that is not enough, the widest minima are lowered as before, the headings whole beside them.
    {"ValuesBreakOnlyWhenHeadingsCannotMakeRoom", {{60, 60, 20}, {200, 200, 200}}, {15, 8}, 2, 150, {60, 90}, {0, 1}},
};

INSTANTIATE_TEST_SUITE_P(Cases, LowerMinimaToFitTest, ::testing::ValuesIn(kLowerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TCssLength length(std::int32_t value)
{
    TCssLength l;
    l.setFixed(value);
    return l;
}

TEST(WidthResolver, OwnContentAssignedAndCss)
{
    TWidthResolver r;
    r.setExtras(10);
    EXPECT_EQ(r.resolve(TWidthResolver::minimum), 0);
    r.setOwnWidth(100);
    r.setMinContent(150);
    r.setMaxContent(300);
    EXPECT_EQ(r.resolve(TWidthResolver::minimum), 150);
    EXPECT_EQ(r.resolve(TWidthResolver::maximum), 300);
    EXPECT_EQ(r.resolve(TWidthResolver::cssOnly), 100);
    EXPECT_EQ(r.resolveOuter(TWidthResolver::maximum), 310);

    const TCssLength width = length(200);
    const TCssLength maxWidth = length(120);
    const TCssLength minWidth = length(130);
    r.setCss(&width, nullptr, &maxWidth);
    EXPECT_EQ(r.resolve(TWidthResolver::maximum), 120); // the CSS width raises, max-width lowers
    r.setCss(&width, &minWidth, &maxWidth);
    EXPECT_EQ(r.resolve(TWidthResolver::maximum), 130); // min-width wins over max-width

    EXPECT_FALSE(r.assignedOuter().has_value());
    r.assign(80);
    EXPECT_EQ(r.resolve(TWidthResolver::minimum), 70); // an assigned width answers at once
    EXPECT_EQ(r.resolve(TWidthResolver::cssOnly), 130);
    EXPECT_EQ(r.assignedOuter(), 80);
}

TEST(WidthResolver, KeywordsAndUnresolvedLengthsDoNotCount)
{
    TWidthResolver r;
    r.setOwnWidth(50);
    TCssLength keyword;
    ASSERT_TRUE(keyword.parse("max-content"));
    TCssLength unresolved;
    ASSERT_TRUE(unresolved.parse("50%"));
    r.setCss(&keyword, &unresolved, &unresolved);
    EXPECT_EQ(r.resolve(TWidthResolver::cssOnly), 50);
}

} // namespace
