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

// The stages of a column: maximum, heading wrapped, values wrapped, values broken, heading broken, crumbs.
struct FitCase {
    const char* name;
    std::vector<TColumnStages> columns;
    std::int32_t target;
    std::int32_t cssWidth;
    std::vector<std::int32_t> widths;
    TColumnStage stage;
    bool breaksMeasured;
};

class FitColumnWidthsTest : public ::testing::TestWithParam<FitCase>
{
};

TEST_P(FitColumnWidthsTest, WidthsAndTheStageTheyFitAt)
{
    const FitCase& c = GetParam();
    // The break stages are handed in late, as measuring them costs: before, they stand at the values wrapped.
    std::vector<TColumnStages> early = c.columns;
    for (TColumnStages& column : early)
        column[stageValuesBroken] = column[stageHeadingBroken] = column[stageCrumbs] = column[stageValuesWrapped];
    bool measured = false;
    TColumnStage stage = stageCount;
    const TColumnWidths result = fitColumnWidths(
        early, early.size(), c.target, c.cssWidth,
        [&](std::vector<TColumnStages>& columns) {
            EXPECT_FALSE(measured);
            measured = true;
            for (std::size_t i = 0; i < columns.size(); ++i)
                for (const TColumnStage k : {stageValuesBroken, stageHeadingBroken, stageCrumbs})
                    columns[i][k] = c.columns[i][k];
        },
        &stage);
    EXPECT_EQ(result.widths, c.widths);
    EXPECT_EQ(stage, c.stage);
    EXPECT_EQ(measured, c.breaksMeasured);
}

const FitCase kFitCases[] = {
    {"MaximaFitAndGrow", {{50, 50, 20, 10, 10, 5}, {60, 60, 30, 10, 10, 5}}, 200, 130, {60, 70}, stageMaximum, false},
    // A list's heading over no values ("Department", an empty column) keeps its word whole while the values beside
    // it ("Employee 1") wrap: before, the heading broke ("Depa/rtment") to keep the values on one line.
    {"AHeadingOverNoValuesStaysWholeWhileValuesWrap",
     {{80, 80, 80, 80, 50, 20}, {100, 100, 70, 40, 40, 10}},
     160,
     0,
     {80, 80},
     stageValuesWrapped,
     false},
    // A heading of two words over short values wraps before any word breaks.
    {"AHeadingWrapsBeforeItsWordsBreak",
     {{120, 70, 50, 50, 50, 20}, {100, 100, 70, 40, 40, 10}},
     180,
     0,
     {80, 100},
     stageHeadingWrapped,
     false},
    {"ValuesWrapBeforeAnyOfTheirWordsBreaks",
     {{300, 300, 100, 60, 60, 10}, {120, 120, 80, 60, 60, 10}},
     300,
     0,
     {220, 80},
     stageValuesWrapped,
     false},
    // Words break into pieces of three letters or more, in the widest column first: the narrow one keeps its
    // words whole.
    {"WordsBreakIntoPiecesOfThreeEachColumnByItsContent",
     {{300, 300, 300, 90, 90, 20}, {100, 100, 100, 60, 60, 15}},
     300,
     0,
     {200, 100},
     stageValuesBroken,
     true},
    // "Schließanlage" over short values beside a column of long words: the values' words break, the heading's only
    // where they give no more room.
    {"AHeadingBreaksOnlyWhereTheValuesGiveNoMoreRoom",
     {{90, 90, 90, 90, 40, 20}, {300, 300, 120, 60, 60, 15}},
     200,
     0,
     {90, 110},
     stageValuesBroken,
     true},
    {"AHeadingBreaksWhereNothingElseGives",
     {{90, 90, 90, 90, 40, 20}, {300, 300, 120, 60, 60, 15}},
     140,
     0,
     {80, 60},
     stageHeadingBroken,
     true},
    // Pieces of one or two letters only where pieces of three leave the row too wide.
    {"CrumbsOnlyWherePiecesOfThreeCannotFit",
     {{300, 300, 300, 90, 90, 20}, {100, 100, 100, 60, 60, 15}},
     100,
     0,
     {50, 50},
     stageCrumbs,
     true},
    {"TooWideEvenInCrumbsOverflows",
     {{300, 300, 300, 90, 90, 50}, {100, 100, 100, 60, 60, 40}},
     50,
     0,
     {50, 40},
     stageCrumbs,
     true},
    // A later stage wider than an earlier one (a cell's CSS width) is held to the earlier.
    {"StagesNeverWiden",
     {{100, 100, 100, 150, 150, 150}, {100, 100, 100, 20, 20, 10}},
     150,
     0,
     {100, 50},
     stageValuesBroken,
     true},
};

INSTANTIATE_TEST_SUITE_P(Cases, FitColumnWidthsTest, ::testing::ValuesIn(kFitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Characters of width 1 each.
TWordCharacters unitCharacters(std::size_t count)
{
    TWordCharacters characters;
    for (std::size_t i = 0; i <= count; ++i) {
        if (i > 0)
            characters.ends.push_back(i);
        characters.widthsUpTo.push_back(static_cast<double>(i));
    }
    return characters;
}

TEST(WordPieces, ThreeCharactersOrMoreEachAsLongAsFits)
{
    struct Case {
        std::size_t characters;
        double room;
        std::vector<std::size_t> ends; // empty: no pieces of three fit
    };
    const Case cases[] = {
        {12, 6, {6}},    // "Hauptg/ebäude", not "Hauptg/ebäud/e"
        {12, 5, {5, 9}}, // the last piece three, not one or two
        {8, 7, {5}},     // "Buildin/g" becomes "Build/ing"
        {7, 3, {}},      // 3 + 3 leaves one
        {4, 2, {}},      // "K/en/n" cannot be
        {5, 4, {}},      {9, 3, {3, 6}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(piecesOfThree(unitCharacters(c.characters), c.room), c.ends) << c.characters << " in " << c.room;
}

TEST(WordPieces, NumbersAndDatesAreNumberLike)
{
    for (const char* text : {"2026-12-15", "19:02", "1.000,50", "7443", "-5", "15.12.2026", "(0)"})
        EXPECT_TRUE(isNumberLike(text)) << text;
    for (const char* text : {"Z10", "-", "", "Employee", "10a", "GS"})
        EXPECT_FALSE(isNumberLike(text)) << text;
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
