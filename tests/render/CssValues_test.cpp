/*
 * Pins the CSS value helpers with tables of cases: property names become ids, texts become
 * lengths, colours or keyword indices, and lengths become device units or whole points. A length
 * is first read into a number and a unit, which then meet a TLengthContext, and a result kept as
 * an integer is rounded and held within 32 bits. Parameterised suites run one test per table row;
 * the plain tests cover steps that reuse one object or output variable, where a refused input must
 * leave a certain value behind. The locale test changes process-wide state, so it does that
 * through a guard object.
 */
#include "render/CssValues.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace
{

// The name is handed to propertyId as written, with its blanks and capitals, so a row can also
// test trimming and case.
struct PropertyCase {
    const char* name;
    std::int32_t id;
};

class PropertyIdTest : public ::testing::TestWithParam<PropertyCase>
{
};

TEST_P(PropertyIdTest, GivesTheIdByNameOrRule)
{
    EXPECT_EQ(propertyId(GetParam().name), GetParam().id) << GetParam().name;
}

// An exact side after the first "-" selects the side's own id. Otherwise the general margin or
// border rule applies: "border-top-width" leaves "top-width", which is no side, and ends as
// cssBorderWidth.
INSTANTIATE_TEST_SUITE_P(Names, PropertyIdTest,
                         ::testing::ValuesIn(std::vector<PropertyCase>{
                             {"text-align", cssTextAlign},
                             {" Font-Size ", cssFontSize},
                             {"background", cssBackground},
                             {"border", cssBorder},
                             {"border-style", cssBorderStyle},
                             {"border-color", cssBorderColor},
                             {"border-width", cssBorderWidth},
                             {"margin", cssMargin},
                             {"margin-top", cssMarginTop},
                             {"margin-left", cssMarginLeft},
                             {"marginx", cssMargin},       // any name beginning with margin
                             {"margin-topper", cssMargin}, // the suffix must be exactly a side
                             {"padding-bottom", cssPaddingBottom},
                             {"border-top", cssBorderTop},
                             {"border-left", cssBorderLeft},
                             {"border-top-width", cssBorderWidth}, // not exactly a side after the first "-"
                             {"border-radius", cssBorderWidth},
                             {"foo", cssUnknown},
                             {"x", cssUnknown}, // shorter than two characters
                             {"", cssUnknown},
                             {"fontsize", cssUnknown},
                         }));

// The table above runs as Names/PropertyIdTest, so this plain TEST can use the same suite name
// without mixing two fixtures.
TEST(PropertyIdTest, RefusesOverlongNames)
{
    // "margin" has 6 characters, so this name has 256 and is refused, while the next one has 255
    // and still falls under the margin prefix rule.
    EXPECT_EQ(propertyId("margin" + std::string(250, 'x')), cssUnknown);
    EXPECT_EQ(propertyId("margin" + std::string(249, 'x')), cssMargin);
}

// The number is compared in refused rows too, the unit just in accepted ones.
struct LengthCase {
    const char* text;
    bool ok;
    float number;
    std::int32_t unit;
};

class ParseLengthTest : public ::testing::TestWithParam<LengthCase>
{
};

TEST_P(ParseLengthTest, ReadsNumberAndUnit)
{
    const LengthCase& c = GetParam();
    // Starting at -1 shows whether parseLength wrote the number: refused rows expect 0, so a
    // failure must overwrite it too.
    float number = -1;
    std::int32_t unit = -1;
    EXPECT_EQ(parseLength(c.text, number, unit), c.ok) << c.text;
    EXPECT_FLOAT_EQ(number, c.number) << c.text;
    // After a refusal the unit is left open, so the unit column of those rows binds nothing.
    if (c.ok) {
        EXPECT_EQ(unit, c.unit) << c.text;
    }
}

// Outer blanks, capitals and a closing ";" are tolerated, as in " 3 PX ;". A comma, an unknown
// unit, a missing number and the words for infinity and NaN refuse the whole text.
INSTANTIATE_TEST_SUITE_P(Texts, ParseLengthTest,
                         ::testing::ValuesIn(std::vector<LengthCase>{
                             {"12", true, 12, unitNone},
                             {"12.5pt", true, 12.5f, unitPt},
                             {" 3 PX ;", true, 3, unitPx},
                             {"50%", true, 50, unitPercent},
                             {"2em", true, 2, unitEm},
                             {"1.5cm", true, 1.5f, unitCm},
                             {"5mm", true, 5, unitMm},
                             {".5in", true, 0.5f, unitIn},
                             {"-4px", true, -4, unitPx},
                             {"12,5pt", false, 0, 0},
                             {"12ex", false, 0, unitInvalid},
                             {"pt", false, 0, 0},
                             {"", false, 0, unitInvalid},
                             {"infpt", false, 0, 0},
                             {"nan", false, 0, unitInvalid},
                             {"1e39pt", false, 0, 0}, // beyond a 32-bit float
                         }));

// Sets a German numeric locale (decimal comma) for the test's lifetime: the system's when installed, otherwise one
// compiled into a temporary folder from the system's locale sources.
class GermanNumericLocale
{
public:
    // A null name asks for the current locale without changing it. The answer is copied because a
    // later setlocale call may overwrite the C library's string.
    GermanNumericLocale() : m_before(std::setlocale(LC_NUMERIC, nullptr))
    {
        // setlocale returns null and changes nothing when a name isn't installed, so the second
        // spelling can be tried right after the first.
        if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "de_DE"))
            return;
        // The last part of this path is also the locale's name: LOCPATH names the folder around
        // it, and setlocale looks for the name in there.
        const std::string target = m_dir.file("de_DE.ISO-8859-1");
        // Without localedef or the locale sources the command fails and the locale stays as it
        // was; active() then tells the test to skip.
        if (std::system(("localedef -i de_DE -f ISO-8859-1 '" + target + "' >/dev/null 2>&1").c_str()) != 0)
            return;
        // The value is copied before setenv runs, which may invalidate the pointer from getenv.
        const char* before = std::getenv("LOCPATH");
        m_locPath = before ? before : "";
        m_hadLocPath = before != nullptr;
        // This has to come before setlocale, which consults LOCPATH when it looks for the locale.
        setenv("LOCPATH", m_dir.path().c_str(), 1);
        std::setlocale(LC_NUMERIC, "de_DE.ISO-8859-1");
    }
    ~GermanNumericLocale()
    {
        std::setlocale(LC_NUMERIC, m_before.c_str());
        if (m_hadLocPath)
            setenv("LOCPATH", m_locPath.c_str(), 1);
        else
            unsetenv("LOCPATH");
    }
    // The C library reads "12,5" as 12.5.
    bool active() const { return std::strtod("12,5", nullptr) == 12.5; }

private:
    std::string m_before;
    // Members are destroyed after the destructor's body, so the folder object is still there while
    // the locale is switched back.
    testsupport::TempDir m_dir;
    std::string m_locPath;
    bool m_hadLocPath = false;
};

TEST(ParseLengthTest, IgnoresTheNumericLocale)
{
    GermanNumericLocale german;
    // With a decimal point in force strtod stops at the comma and gives 12. The test then skips,
    // as it would pass without having tried anything.
    if (!german.active())
        GTEST_SKIP() << "no German locale available";
    float number = 0;
    std::int32_t unit = 0;
    EXPECT_TRUE(parseLength("12.5pt", number, unit));
    EXPECT_FLOAT_EQ(number, 12.5f);
    EXPECT_FALSE(parseLength("12,5pt", number, unit));
}

struct DeviceCase {
    float number;
    std::int32_t unit;
    float device;
};

class LengthToDeviceTest : public ::testing::TestWithParam<DeviceCase>
{
};

TEST_P(LengthToDeviceTest, ConvertsAt72UnitsPerInch)
{
    // The first value is the device units per inch, the second the length that 100% stands for:
    // 50% of 400 gives 200.
    const TLengthContext context{72, 400, 8};
    float device = -1;
    ASSERT_TRUE(lengthToDevice(GetParam().number, GetParam().unit, &context, device));
    EXPECT_NEAR(device, GetParam().device, 1e-4);
}

// Lengths without a unit and pixels pass unchanged. The others go through the inch: 2 mm / 25.4 *
// 72 = 5.669291, and 2.54 cm is one inch, so 72.
INSTANTIATE_TEST_SUITE_P(Units, LengthToDeviceTest,
                         ::testing::ValuesIn(std::vector<DeviceCase>{
                             {7, unitNone, 7},
                             {7, unitPx, 7},
                             {50, unitPercent, 200},
                             {2, unitEm, 16}, // em is 8 points whatever the font
                             {2.54f, unitCm, 72},
                             {2, unitMm, 5.669291f},
                             {1, unitIn, 72},
                             {12, unitPt, 12},
                         }));

TEST(LengthToDeviceTest, NeedsAContextExceptForDeviceUnits)
{
    float device = 0;
    // Pixels are device units already, so nothing is read from a context and null will do.
    EXPECT_TRUE(lengthToDevice(5, unitPx, nullptr, device));
    EXPECT_FLOAT_EQ(device, 5);
    EXPECT_FALSE(lengthToDevice(50, unitPercent, nullptr, device));
    EXPECT_FALSE(lengthToDevice(1, unitPt, nullptr, device));
    // A resolution of 0 rules out points, which need it, but not percentages, which use just the
    // second value.
    const TLengthContext noResolution{0, 100, 8};
    EXPECT_FALSE(lengthToDevice(1, unitPt, &noResolution, device));
    EXPECT_TRUE(lengthToDevice(50, unitPercent, &noResolution, device));
    const TLengthContext context{};
    EXPECT_FALSE(lengthToDevice(1, unitInvalid, &context, device));
}

TEST(DeviceToPointsTest, RoundsTiesToEvenAndConvertsThroughTheResolution)
{
    const TLengthContext at72{72, 400, 8};
    const TLengthContext at144{144, 400, 8};
    std::int32_t points = -1;
    // Points and bare numbers need no context here. An em is measured in points, so 2 em stay 16
    // at either resolution, while 24 pixels at 144 per inch are 24 * 72 / 144 = 12 points.
    struct {
        float number;
        std::int32_t unit;
        const TLengthContext* context;
        std::int32_t points;
    } const cases[] = {
        {2.5f, unitPt, nullptr, 2},     {3.5f, unitPt, nullptr, 4},  {0.5f, unitNone, nullptr, 0},
        {-2.5f, unitNone, nullptr, -2}, {12, unitNone, nullptr, 12}, {2, unitEm, &at72, 16},
        {2, unitEm, &at144, 16},        {24, unitPx, &at144, 12},    {5, unitPx, &at144, 2}, // 2.5 ties to 2
        {150, unitPercent, &at72, 600},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(deviceToPoints(c.number, c.unit, c.context, points)) << c.number;
        EXPECT_EQ(points, c.points) << c.number << " unit " << c.unit;
    }
    // Pixels become points through the resolution, so unlike in lengthToDevice a null context is
    // refused.
    EXPECT_FALSE(deviceToPoints(5, unitPx, nullptr, points));
}

TEST(DeviceToPointsTest, HugeSizesSaturate)
{
    std::int32_t points = 0;
    // 3e38 still fits a float but not a 32-bit integer, and a plain cast of it would be undefined;
    // the result has to stop at the limit.
    ASSERT_TRUE(deviceToPoints(3e38f, unitPt, nullptr, points));
    EXPECT_EQ(points, std::numeric_limits<std::int32_t>::max());
    ASSERT_TRUE(deviceToPoints(-3e38f, unitNone, nullptr, points));
    EXPECT_EQ(points, std::numeric_limits<std::int32_t>::min());
    const TLengthContext context{72, 0, 8};
    ASSERT_TRUE(deviceToPoints(3e38f, unitIn, &context, points)); // the float product overflows to infinity
    EXPECT_EQ(points, std::numeric_limits<std::int32_t>::max());
    // NaN lies neither above nor below a limit, so clamping alone wouldn't settle it; the expected
    // result is 0.
    EXPECT_EQ(roundToInt32(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(CssLengthTest, ParsesLengthsAndWidthKeywordsAndResolves)
{
    const TLengthContext context{72, 300, 8};
    // One object goes through all the steps below, so each expectation also depends on what the
    // earlier calls left in it.
    TCssLength length;
    EXPECT_FALSE(length.isGiven());

    ASSERT_TRUE(length.parse("50%"));
    EXPECT_EQ(length.kind, TCssLength::kLength);
    EXPECT_TRUE(length.isGiven());
    // 50% of the context's 300 gives the 150 expected below.
    ASSERT_TRUE(length.resolve(&context));
    EXPECT_EQ(length.value, 150);

    EXPECT_FALSE(length.parse("12ex")); // an unreadable length leaves the value
    EXPECT_EQ(length.value, 150);

    // A width keyword counts as given but has no number, so resolve refuses it even with a full
    // context.
    ASSERT_TRUE(length.parse("max-content"));
    EXPECT_EQ(length.kind, 6);
    EXPECT_TRUE(length.isGiven());
    EXPECT_FALSE(length.resolve(&context));

    // "unset" is accepted, yet the length then counts as not given: the result of parse and
    // isGiven answer different questions.
    ASSERT_TRUE(length.parse("unset"));
    EXPECT_FALSE(length.isGiven());
    // Unlike the unreadable length above, an unknown word must leave the kind at widthInitial.
    EXPECT_FALSE(length.parse("wide"));
    EXPECT_EQ(length.kind, widthInitial);
    EXPECT_FALSE(length.isGiven());

    // A fixed value is resolved at once and needs no context.
    length.setFixed(42);
    EXPECT_EQ(length.kind, TCssLength::kLength);
    EXPECT_TRUE(length.resolved);
    EXPECT_EQ(length.value, 42);

    // 1e30 * 72 still fits a float, so here it's the rounding to 32 bits that saturates.
    ASSERT_TRUE(length.parse("1e30in"));
    ASSERT_TRUE(length.resolve(&context));
    EXPECT_EQ(length.value, std::numeric_limits<std::int32_t>::max());
}

struct ColorCase {
    const char* text;
    bool ok;
    std::int32_t state;
    std::uint32_t color;
};

class ParseColorTest : public ::testing::TestWithParam<ColorCase>
{
};

TEST_P(ParseColorTest, ReadsHexNamesAndTransparent)
{
    const ColorCase& c = GetParam();
    // The colour is filled in beforehand so that a refused text can be seen to leave both fields
    // alone, and "transparent" to change the state but keep 0xABCDEF.
    TCssColor color{0xABCDEF, 0, colorSet};
    EXPECT_EQ(parseCssColor(c.text, color), c.ok) << c.text;
    EXPECT_EQ(color.state, c.state) << c.text;
    EXPECT_EQ(color.color, c.color) << c.text;
}

// The largest colour is 0xFFFFFF: "#1000000" is one more and is refused, as are twenty digits,
// which no 32-bit number holds. One wrong digit, as in "#12G", refuses the whole text.
INSTANTIATE_TEST_SUITE_P(Texts, ParseColorTest,
                         ::testing::ValuesIn(std::vector<ColorCase>{
                             {"#FFF", true, colorSet, 0x000FFF}, // one number, not the short form
                             {"#808080", true, colorSet, 0x808080},
                             {" black ", true, colorSet, 0},
                             {"Red", true, colorSet, 0xFF0000},
                             {"lightgray", true, colorSet, 0xD3D3D3},
                             {"transparent", true, colorTransparent, 0xABCDEF},
                             {"rgb(1,2,3)", false, colorSet, 0xABCDEF},
                             {"orange", false, colorSet, 0xABCDEF},
                             {"#", false, colorSet, 0xABCDEF},
                             {"#1000000", false, colorSet, 0xABCDEF},
                             {"#FFFFFFFFFFFFFFFFFFFF", false, colorSet, 0xABCDEF},
                             {"#12G", false, colorSet, 0xABCDEF},
                         }));

TEST(KeywordTablesTest, IndicesAsListed)
{
    EXPECT_EQ(parseTextAlign(" Center "), alignCenter);
    EXPECT_EQ(parseTextAlign("justify"), alignJustify);
    EXPECT_EQ(parseTextAlign("centre"), alignNone);
    EXPECT_EQ(parseTextAlign(""), alignNone);
    EXPECT_EQ(parseVerticalAlign("middle"), valignMiddle);
    EXPECT_EQ(parseVerticalAlign("BASELINE"), valignBaseline);
    EXPECT_EQ(parseVerticalAlign("top bottom"), valignNone); // whole words only

    // Spans run from 1 to 1000. Text that isn't a whole number gives 1, so "2.5" isn't cut to 2,
    // and a number too big for 32 bits gives 1000.
    for (const auto& [colspan, span] : std::vector<std::pair<const char*, std::int32_t>>{{"3", 3},
                                                                                         {" 2 ", 2},
                                                                                         {"1", 1},
                                                                                         {"0", 1},
                                                                                         {"", 1},
                                                                                         {"-2", 1},
                                                                                         {"2.5", 1},
                                                                                         {"zwei", 1},
                                                                                         {"99999999999", 1000}})
        EXPECT_EQ(parseColumnSpan(colspan), span) << colspan;

    std::int32_t index = -1;
    EXPECT_TRUE(parseBorderStyle("solid", index));
    EXPECT_EQ(index, 4);
    EXPECT_TRUE(parseBorderStyle("outset", index));
    EXPECT_EQ(index, 11);
    // A refused word must reset the index to 0, not leave the 11 of the call before.
    EXPECT_FALSE(parseBorderStyle("wavy", index));
    EXPECT_EQ(index, 0);

    EXPECT_TRUE(parseDisplay("Block", index));
    EXPECT_EQ(index, displayBlock);
    EXPECT_TRUE(parseDisplay("table-row-group", index));
    EXPECT_EQ(index, 16);
    EXPECT_FALSE(parseDisplay("flex", index));
    EXPECT_EQ(index, 0);

    EXPECT_TRUE(parseWidthKeyword("intrinsic", index));
    EXPECT_EQ(index, 8);
    // Blank text is accepted as widthInitial, while "auto" is refused with the same index, so just
    // the return value tells them apart.
    EXPECT_TRUE(parseWidthKeyword("  ", index));
    EXPECT_EQ(index, widthInitial);
    EXPECT_FALSE(parseWidthKeyword("auto", index));
    EXPECT_EQ(index, widthInitial);
}

} // namespace
