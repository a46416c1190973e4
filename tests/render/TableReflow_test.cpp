#include "render/DOMUnit.h"
#include "render/TableReflowUnit.h"
#include "render/WidthResolver.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>
#include <utility>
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

// The stages of a column: maximum, heading wrapped, headings over empty columns broken, values wrapped, wrapped at
// hyphens, heading broken, values broken.
struct FitCase {
    const char* name;
    std::vector<TColumnStages> columns;
    std::int32_t target;
    std::int32_t cssWidth;
    TTableRoom room;
    std::vector<std::int32_t> widths;
    TColumnStage stage;
    double zoom;
    bool breaksMeasured;
};

class FitColumnWidthsTest : public ::testing::TestWithParam<FitCase>
{
};

TEST_P(FitColumnWidthsTest, WidthsZoomAndTheStageTheyFitAt)
{
    const FitCase& c = GetParam();
    // The values' breaks are handed in late, as measuring them costs: before, they stand at the heading's.
    std::vector<TColumnStages> early = c.columns;
    for (TColumnStages& column : early)
        column[stageValuesBroken] = column[stageHeadingBroken];
    bool measured = false;
    TColumnStage stage = stageCount;
    const TColumnWidths result = fitColumnWidths(
        early, early.size(), c.target, c.cssWidth,
        [&](std::vector<TColumnStages>& columns) {
            EXPECT_FALSE(measured);
            measured = true;
            for (std::size_t i = 0; i < columns.size(); ++i)
                columns[i][stageValuesBroken] = c.columns[i][stageValuesBroken];
        },
        &stage, c.room);
    EXPECT_EQ(result.widths, c.widths);
    EXPECT_EQ(stage, c.stage);
    EXPECT_NEAR(result.zoom, c.zoom, 1e-9);
    EXPECT_EQ(measured, c.breaksMeasured);
    const std::int32_t room = c.room.width > 0 ? c.room.width : c.target;
    if (result.zoom < 1) {
        EXPECT_LE(result.tableWidth * result.zoom, room + 1e-6) << "drawn smaller, the table fits its room";
    }
}

// A list's page: 300 wide, drawn at half its size at the smallest.
constexpr TTableRoom kPage{300, 0.5};

const FitCase kFitCases[] = {
    {"MaximaFitAndGrow",
     {{50, 50, 50, 20, 20, 10, 10}, {60, 60, 60, 30, 30, 10, 10}},
     200,
     130,
     {},
     {60, 70},
     stageMaximum,
     1,
     false},
    // A list's heading over a column left empty ("Department") breaks into pieces before the values beside it
    // ("Employee 1") wrap: the column gives the room it holds nothing in.
    {"AHeadingOverAnEmptyColumnGivesWayBeforeValuesWrap",
     {{80, 80, 50, 80, 80, 50, 50}, {100, 100, 100, 70, 70, 40, 40}},
     160,
     0,
     {},
     {60, 100},
     stageEmptyHeadingsBroken,
     1,
     false},
    // Where that alone cannot keep the values on one line, the heading stays whole and the values wrap.
    {"WhereThatIsNotEnoughTheHeadingStaysWholeAndTheValuesWrap",
     {{80, 80, 50, 80, 80, 50, 50}, {100, 100, 100, 60, 60, 40, 40}},
     145,
     0,
     {},
     {80, 65},
     stageValuesWrapped,
     1,
     false},
    {"AHeadingWrapsBeforeItsWordsBreak",
     {{120, 70, 70, 50, 50, 50, 20}, {100, 100, 100, 70, 70, 40, 40}},
     180,
     0,
     {},
     {80, 100},
     stageHeadingWrapped,
     1,
     false},
    {"ValuesWrapBeforeAnyOfTheirWordsBreaks",
     {{300, 300, 300, 100, 100, 60, 60}, {120, 120, 120, 80, 80, 60, 60}},
     300,
     0,
     kPage,
     {220, 80},
     stageValuesWrapped,
     1,
     false},
    // Every value on one line needs the page drawn only 6 % smaller: it is, rather than each row taking two lines.
    {"ValuesStayOnOneLineWhereThatTakesLittleSize",
     {{160, 160, 160, 100, 100, 100, 100}, {160, 160, 160, 160, 160, 160, 160}},
     300,
     0,
     kPage,
     {160, 160},
     stageEmptyHeadingsBroken,
     300.0 / 320,
     false},
    // A tenth or more smaller: the values wrap, at the table's size.
    {"ValuesWrapWhereOneLineTakesMoreSize",
     {{160, 160, 160, 100, 100, 100, 100}, {180, 180, 180, 180, 180, 180, 180}},
     300,
     0,
     kPage,
     {120, 180},
     stageValuesWrapped,
     1,
     false},
    // "Müller-Lüdenscheidt" wraps after its hyphen before the page is drawn smaller.
    {"WordsWrapAfterTheirHyphensBeforeThePageIsDrawnSmaller",
     {{200, 200, 200, 200, 120, 120, 60}, {100, 100, 100, 100, 100, 100, 60}},
     250,
     0,
     kPage,
     {150, 100},
     stageHyphensWrapped,
     1,
     false},
    // Too wide with every word whole: drawn at three quarters, nothing breaks and nothing is measured.
    {"DrawnSmallerBeforeAnyWordBreaks",
     {{300, 300, 300, 300, 300, 90, 90}, {100, 100, 100, 100, 100, 60, 60}},
     300,
     0,
     kPage,
     {300, 100},
     stageHyphensWrapped,
     0.75,
     false},
    // A table wider than its own narrow CSS width but within the page overflows that width, its words whole.
    {"WithinThePageOnlyItsOwnWidthOverflows",
     {{300, 300, 300, 300, 300, 90, 90}, {100, 100, 100, 100, 100, 60, 60}},
     300,
     0,
     {500, 0.5},
     {300, 100},
     stageHyphensWrapped,
     1,
     false},
    // At the floor the heading's words break first ("Schließ/anlage" over "HS 1"), the values' stay whole.
    {"AtTheFloorTheHeadingsWordsBreakFirst",
     {{90, 90, 90, 90, 90, 40, 40}, {300, 300, 300, 120, 120, 120, 60}},
     100,
     0,
     {100, 0.5},
     {80, 120},
     stageHeadingBroken,
     0.5,
     false},
    {"TheValuesWordsBreakWhereTheHeadingsGiveNoMoreRoom",
     {{90, 90, 90, 90, 90, 40, 40}, {300, 300, 300, 120, 120, 120, 60}},
     70,
     0,
     {70, 0.5},
     {40, 100},
     stageValuesBroken,
     0.5,
     true},
    // Even broken the row is wider than the page at the floor: it keeps its words in pieces and is drawn only as much
    // smaller as they need (whole, the words would need 40 / 210).
    {"TooWideEvenBrokenKeepsItsPiecesAndIsDrawnOnlyAsSmallAsTheyNeed",
     {{90, 90, 90, 90, 90, 40, 40}, {300, 300, 300, 120, 120, 120, 60}},
     40,
     0,
     {40, 0.5},
     {40, 60},
     stageValuesBroken,
     40.0 / 100,
     true},
    // Without a zoom (a table in a cell, a word processor's table) words break within the target.
    {"WithoutAZoomWordsBreakWithinTheTarget",
     {{300, 300, 300, 300, 300, 90, 90}, {100, 100, 100, 100, 100, 60, 60}},
     200,
     0,
     {},
     {100, 100},
     stageHeadingBroken,
     1,
     false},
    // A later stage wider than an earlier one (a cell's CSS width) is held to the earlier.
    {"StagesNeverWiden",
     {{100, 100, 100, 100, 100, 150, 150}, {100, 100, 100, 100, 100, 20, 20}},
     150,
     0,
     {},
     {100, 50},
     stageHeadingBroken,
     1,
     false},
};

INSTANTIATE_TEST_SUITE_P(Cases, FitColumnWidthsTest, ::testing::ValuesIn(kFitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ColumnStages, OnlyAHeadingOverAColumnLeftEmptyBreaksBeforeTheValuesWrap)
{
    const TCellNeeds heading{100, 100, 100, 40};
    const TCellNeeds empty{12, 12, 12, 12, true};
    EXPECT_EQ(columnStages(heading, empty), (TColumnStages{100, 100, 40, 100, 100, 40, 40}));
    const TCellNeeds shortValues{20, 20, 20, 20};
    EXPECT_EQ(columnStages(heading, shortValues), (TColumnStages{100, 100, 100, 100, 100, 40, 40}));
}

TEST(FitColumnWidths, TheFloorKeepsTextAtSixPoints)
{
    EXPECT_DOUBLE_EQ(smallestZoomFor(12), 0.5);
    EXPECT_DOUBLE_EQ(smallestZoomFor(8), 0.75);
    EXPECT_DOUBLE_EQ(smallestZoomFor(6), 1);
    EXPECT_DOUBLE_EQ(smallestZoomFor(5), 1) << "text already smaller is drawn no smaller";
    EXPECT_DOUBLE_EQ(smallestZoomFor(0), 1) << "a table without text";
}

// Letters of width 1 each.
TWordCharacters unitCharacters(std::size_t count)
{
    TWordCharacters characters;
    for (std::size_t i = 0; i <= count; ++i) {
        if (i > 0)
            characters.ends.push_back(i);
        characters.widthsUpTo.push_back(static_cast<double>(i));
        characters.lettersUpTo.push_back(i);
    }
    return characters;
}

TEST(WordPieces, LinesEndAfterHyphensElseInPiecesOfFourOrMore)
{
    struct Case {
        std::size_t characters;
        std::vector<std::size_t> hyphens;
        double room;
        std::vector<std::size_t> ends; // empty: the word stays whole
    };
    const Case cases[] = {
        {12, {}, 6, {6}},       // "Hauptg/ebäude"
        {12, {}, 5, {4, 8}},    // the last piece four, not two
        {8, {}, 7, {4}},        // "Buildin/g" becomes "Buil/ding"
        {7, {}, 3, {}},         // too short to break: whole
        {9, {}, 4, {}},         // 4 + 4 leaves one
        {4, {}, 2, {}},         // "K/en/n" cannot be
        {19, {7}, 12, {7}},     // "Müller-/Lüdenscheidt"
        {19, {7}, 8, {7, 15}},  // "Müller-/Lüdensch/eidt"
        {15, {5, 9}, 9, {9}},   // "Nord-Süd-/Gebäude": as many parts on a line as fit
        {14, {10}, 5, {5, 10}}, // a part broken, its last piece beginning the next line
    };
    for (const Case& c : cases)
        EXPECT_EQ(wordLineEnds(unitCharacters(c.characters), c.hyphens, c.room), c.ends)
            << c.characters << " in " << c.room;
}

// Each character of the text of width 1.
TWordCharacters charactersOf(std::string_view text)
{
    return wordCharacters(text, [](std::string_view) { return 1.0; });
}

// The lines a word in a table cell stands on when its cell is room characters wide, as the wrapping lays it out: a
// piece ending inside a part with the hyphen it shows.
std::vector<std::string> linesOfWord(const std::string& text, double room)
{
    if (isNumberLike(text))
        return {text};
    const TWordCharacters characters = charactersOf(text);
    std::vector<std::size_t> ends = wordLineEnds(characters, hyphenEnds(text, characters), room);
    ends.push_back(characters.count());
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (const std::size_t end : ends) {
        const std::size_t first = from == 0 ? 0 : characters.ends[from - 1];
        lines.push_back(text.substr(first, characters.ends[end - 1] - first));
        if (pieceHyphen(characters, end, characters.count()))
            lines.back() += '-';
        from = end;
    }
    return lines;
}

// Where a word may end a line in a cell too narrow for it: numbers, dates, times, date-times, amounts and codes
// with digits never; other words after their hyphens, else in pieces of four letters or more, punctuation not
// counted.
TEST(WordPieces, WhereABreakMayFallInATableOfTokens)
{
    const std::pair<const char*, double> whole[] = {
        {"2026-09-28T14:28", 5}, {"14:28", 3},        {"1.234,50", 4},   {"1.234,50€", 4},
        {"28.09.2026", 4},       {"58721425641", 5},  {"KEY0004711", 5}, {"S-12", 2},
        {"Gebäude-Nr.12", 6},    {"GS-ZB-000123", 4}, {"Kenn,", 3},      {"Schließ", 4},
        {"(Lager)", 4},
    };
    for (const auto& [text, room] : whole)
        EXPECT_EQ(linesOfWord(text, room), std::vector<std::string>{text}) << text << " in " << room;

    // A piece ending after a letter inside a part shows a hyphen, measured with it.
    const std::tuple<const char*, double, std::vector<std::string>> broken[] = {
        {"Schlüsseltyp", 7, {"Schlüs-", "seltyp"}},
        {"Schlüsseltyp", 6, {"Schl-", "üsse-", "ltyp"}},           // "Schlü-" would leave seven letters
        {"Schornsteinfeger,", 7, {"Schorn-", "steinf-", "eger,"}}, // not "ger," with three letters
        {"Müller-Lüdenscheidt", 8, {"Müller-", "Lüdensc-", "heidt"}},
        {"Nord-Süd-Verbindung", 9, {"Nord-Süd-", "Verbin-", "dung"}},
        {"(Hauptgebäude)", 8, {"(Hauptg-", "ebäude)"}},
        {"Lager/Archiv", 6, {"Lager/", "Archiv"}},
        {"Verwaltung…", 7, {"Verwal-", "tung…"}},
    };
    for (const auto& [text, room, lines] : broken)
        EXPECT_EQ(linesOfWord(text, room), lines) << text << " in " << room;
}

TEST(WordPieces, ThePiecesOfAWordCountItsLettersNotItsPunctuation)
{
    const TWordCharacters characters = charactersOf("Ab.,cd–ef\u00bbü");
    EXPECT_EQ(characters.letters(0, characters.count()), 7u);
    for (const char32_t letter : {U'a', U'Z', U'ß', U'é', U'Ω', U'ж'})
        EXPECT_TRUE(isLetterCharacter(letter)) << static_cast<std::uint32_t>(letter);
    for (const char32_t sign : {U'1', U',', U'-', U'(', U'–', U'…', U'«', U'€', U'×', U'\u00a0'})
        EXPECT_FALSE(isLetterCharacter(sign)) << static_cast<std::uint32_t>(sign);
}

TEST(WordPieces, ALineEndsAfterAHyphenBetweenWordsNotInANumber)
{
    const std::pair<const char*, std::vector<std::size_t>> cases[] = {
        {"Müller-Lüdenscheidt", {7}},
        {"Gebäude-Nr.", {8}},
        {"Nord-Süd-Verbindung", {5, 9}},
        {"S-12", {}},
        {"2026-12-15", {}},
        {"-5", {}},
        {"Nord-", {}},
        {"A--B", {}},
        // In a word with a digit only between two names: the figure stays whole with the letters it joins.
        {"Werkstatt-Halle-14-Tor", {10}},
        {"Tiefgarage-Ebene-3-A", {11}},
        {"Z-Schlüssel-Kellerraum", {2, 12}},
        {"K-47585-Ü", {}},
        {"[Z-7]", {}},
        {"S1-Nord-Süd", {8}},
    };
    for (const auto& [text, ends] : cases)
        EXPECT_EQ(hyphenEnds(text, charactersOf(text)), ends) << text;
}

TEST(WordPieces, WordsWithDigitsAreNumberLike)
{
    for (const char* text : {"2026-12-15", "19:02", "1.000,50", "7443", "-5", "15.12.2026", "(0)", "2026-09-28T14:28",
                             "14:28h", "1.234,50€", "Z10", "10a", "GS1", "S-12"})
        EXPECT_TRUE(isNumberLike(text)) << text;
    for (const char* text : {"-", "", "Employee", "GS", "Nord-Süd", "T:"})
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
