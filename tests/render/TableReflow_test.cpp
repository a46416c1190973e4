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
