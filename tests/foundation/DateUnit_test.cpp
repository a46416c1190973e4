/*
 * Pins down dates packed into one integer: parsing typed text, stepping by day or year, converting
 * to day numbers and formatting for display. The code under test reads shared globals for order,
 * separator, formatter, clock and language, so the DateTest fixture saves or resets most of them
 * around each test. A fixed clock makes "today" 15 May 2024 unless a test installs its own. Most
 * tests walk a table of inputs and expected values and name the failing input in the message.
 */
#include "foundation/DateUnit.h"

#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"
#include "foundation/PgmSet.h"
#include "foundation/TypedDateSteps.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>

using namespace std::chrono;

namespace
{

// Builds a UTC instant from calendar parts. The sum is done in chrono types, so the milliseconds
// survive up to the clock's own resolution.
system_clock::time_point utcAt(int y, unsigned m, unsigned d, int h = 0, int min = 0, int s = 0, int ms = 0)
{
    return sys_days{year{y} / month{m} / day{d}} + hours{h} + minutes{min} + seconds{s} + milliseconds{ms};
}

// Keeps the date setting and the clock of one test from leaking into the next.
class DateTest : public ::testing::Test
{
protected:
    // The three globals must be saved before setDateFormatFromSample() overwrites them, otherwise
    // TearDown() would restore the test's own setting.
    void SetUp() override
    {
        m_order = gDateOrder;
        m_sep = gDateSep;
        m_formatter = gPackedDateToText;
        setDateClock(&m_clock);
        setDateFormatFromSample("DD.MM.YYYY");
    }
    void TearDown() override
    {
        gDateOrder = m_order;
        gDateSep = m_sep;
        gPackedDateToText = m_formatter;
        // The clock is handed over by address. Clocks local to a test body are already destroyed
        // when TearDown() runs, and m_clock follows soon after, so the pointer has to be dropped
        // here.
        setDateClock(nullptr);
        // SetUp() does not touch the locale format, so tests that set one rely on this reset to
        // keep it from the next test.
        setLocaleShortDateFormat("");
    }

    TFixedDateClock m_clock{utcAt(2024, 5, 15, 10, 0)};

private:
    char m_order = 0;
    char m_sep = 0;
    PackedDateFormatter m_formatter = nullptr;
};

// One typed text with the settings it is read under. With requireDay a lone "7" becomes 7 May, and
// texts without a day such as "5.2024" are refused with 0. With anyYear years such as 2200 or -500
// are accepted, which otherwise give 0.
struct TypedCase {
    const char* text;
    bool requireDay;
    bool anyYear;
    char order;
    TPackedDate expected;
};

// GoogleTest uses this operator to print the parameter, so a failing row shows its text and
// settings instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const TypedCase& c)
{
    return os << '"' << c.text << "\" requireDay=" << c.requireDay << " anyYear=" << c.anyYear << " order=" << c.order;
}

class TypedDateTest : public DateTest, public ::testing::WithParamInterface<TypedCase>
{
};

// The rows fix several less obvious rules. Two-digit years split between 80 and 81: "07.05.80" is
// 2080, "07.05.81" is 1981. The day is checked only against 31, so "31.02.2024" is accepted as
// typed, while day 32 or month 13 gives 0. A missing year or month comes from the clock, so "7.5"
// and "7." both mean 7 May 2024.
TEST_P(TypedDateTest, ParsesAsTyped)
{
    const TypedCase& c = GetParam();
    // Only the order changes; separator and formatter stay as SetUp() left them, so the rows show
    // that parsing follows gDateOrder.
    gDateOrder = c.order;
    EXPECT_EQ(textToPackedDate(c.text, c.requireDay, c.anyYear), c.expected);
}

constexpr TPackedDate kMay7 = packDate(2024, 5, 7);
// Day 0 marks a date known only to the month; month 0 and day 0 together mark a bare year.
constexpr TPackedDate kMayOnly = packDate(2024, 5, 0);

// Today is 15 May 2024.
const TypedCase kTypedCases[] = {
    {"#", false, false, 'D', packDate(2024, 5, 15)},
    {"  #\t", false, false, 'D', packDate(2024, 5, 15)},
    {"", false, false, 'D', 0},
    {" \t ", false, false, 'D', 0},
    {"7", false, false, 'D', 0},
    {"7", true, false, 'D', kMay7},
    {"32", true, false, 'D', 0},
    {"2024", false, false, 'D', packDate(2024, 0, 0)},
    {"2024", false, true, 'D', packDate(2024, 0, 0)},
    {"2101", false, false, 'D', 0},
    {"999", false, false, 'D', 0},
    {"7.5.", false, false, 'D', kMay7},
    {"7.5", false, false, 'D', kMay7},
    {"7.", false, false, 'D', kMay7},
    {"07.05.24", false, false, 'D', kMay7},
    {"07.05.81", false, false, 'D', packDate(1981, 5, 7)},
    {"07.05.80", false, false, 'D', packDate(2080, 5, 7)},
    {"7/5/2024", false, false, 'D', kMay7},
    {"7-5-2024", false, false, 'D', kMay7},
    {"7,5,2024", false, false, 'D', kMay7},
    {"5.2024", false, false, 'D', kMayOnly},
    {"05.2024", false, false, 'D', kMayOnly},
    {"2024-5", false, false, 'D', kMayOnly},
    {"2024.05", false, false, 'D', kMayOnly},
    {"5.2024", true, false, 'D', 0},
    {"05.2024", true, false, 'D', 0},
    {"2024-5", true, false, 'D', 0},
    {"2024-05-07", false, false, 'D', kMay7},
    {"2024.5.7", false, false, 'D', kMay7},
    {"2024.05.07 12:30", false, false, 'D', kMay7},
    {"07.05.2024x", false, false, 'D', kMay7},
    {"31.02.2024", false, false, 'D', packDate(2024, 2, 31)},
    {"32.01.2024", false, false, 'D', 0},
    {"01.13.2024", false, false, 'D', 0},
    {"00.01.2024", false, false, 'D', packDate(2024, 1, 0)},
    {"00.01.2024", true, false, 'D', 0},
    {"01.01.2200", false, false, 'D', 0},
    {"01.01.2200", false, true, 'D', packDate(2200, 1, 1)},
    {"-500", false, false, 'D', 0},
    {"-500", false, true, 'D', packDate(-500, 0, 0)},
    {"-07.05.0500", false, true, 'D', packDate(-500, 5, 7)},
    {"7.5.-0500", false, true, 'D', packDate(-500, 5, 7)},
    {"7.5.-0500", false, false, 'D', 0},
    {"0", false, true, 'D', packDate(0, 1, 1)},
    {"0000", false, true, 'D', packDate(0, 1, 1)},
    {"0", false, false, 'D', 0},
    {"40000", false, true, 'D', 0},
    {"5.24", false, true, 'D', packDate(24, 5, 0)},
    {"abc", false, false, 'D', 0},
    {"123.4", false, false, 'D', 0},
    {"1.2.3.4", false, false, 'D', 0},
    {"2024.05.07.", false, false, 'D', 0},
    // Month-first order swaps day and month of every day-first text.
    {"05.07.2024", false, false, 'M', kMay7},
    {"5/7", false, false, 'M', kMay7},
    {"7.", false, false, 'M', 0},
    {"05.2024", false, false, 'M', 0},
    {"2024-05-07", false, false, 'M', kMay7},
    {"07.05.2024", false, false, 'Y', kMay7},
};

INSTANTIATE_TEST_SUITE_P(Table, TypedDateTest, ::testing::ValuesIn(kTypedCases));

// The minus sign: leading, or the one dash among one or two separators; more dashes are separators.
TEST(TypedDateSteps, MinusSignBeforeTheYear)
{
    // rest is the text that must remain once a minus has been taken out; without a minus it equals
    // what was typed.
    struct Case {
        const char* typed;
        bool negative;
        const char* rest;
    };
    // In "2024.05-07" the single dash among two separators counts as the sign, and removing it
    // joins the digits to "0507". "2024-05-07" has two dashes, so both stay as separators.
    const Case cases[] = {
        {"-500", true, "500"},
        {"-07.05.0500", true, "07.05.0500"},
        {"7.5.-0500", true, "7.5.0500"},
        {"2024.05-07", true, "2024.0507"},
        {"2024-05-07", false, "2024-05-07"},
        {"7-5-2024", false, "7-5-2024"},
        {"7.-5-2024", false, "7.-5-2024"},
        {"7.5.2024", false, "7.5.2024"},
    };
    for (const Case& c : cases) {
        // takeMinus() edits the text in place, so it has to run before t.text is compared.
        typeddate::DateText t = typeddate::dateCharacters(c.typed);
        EXPECT_EQ(typeddate::takeMinus(t), c.negative) << c.typed;
        EXPECT_EQ(t.text, c.rest) << c.typed;
    }
}

TEST_F(DateTest, TodayFollowsTheLocalZone)
{
    m_clock.set(utcAt(2024, 5, 15, 23, 30));
    // The offset is the number of minutes to add to local time to reach UTC, so places east of
    // Greenwich are negative. 23:30 UTC minus -120 minutes is 01:30 the next day, which is the 90
    // * 60 seconds expected below.
    TFixedDateClock east(utcAt(2024, 5, 15, 23, 30), -120); // UTC+2: already 16 May locally
    setDateClock(&east);
    EXPECT_EQ(todayPacked(), packDate(2024, 5, 16));
    EXPECT_EQ(todayPackedUtc(), packDate(2024, 5, 15));
    EXPECT_EQ(textToPackedDate("#"), packDate(2024, 5, 16));
    EXPECT_EQ(secondsOfDayNow(), 90 * 60);
}

TEST_F(DateTest, PackedValuesSortAndSplit)
{
    // The year sits above bit 16, the month in bits 8 to 15 and the day in the low byte, so 7 May
    // 2024 is 132646151. With the year highest, plain integer comparison sorts by date.
    EXPECT_EQ(packDate(2024, 5, 7), (2024 << 16) | (5 << 8) | 7);
    EXPECT_LT(packDate(2024, 5, 31), packDate(2024, 6, 1));
    EXPECT_LT(packDate(2023, 12, 31), packDate(2024, 1, 1));
    // A negative year makes the whole value negative, yet month and day must still read back
    // unchanged from the low bytes.
    TPackedDate negative = packDate(-500, 5, 7);
    EXPECT_LT(negative, 0);
    EXPECT_EQ(packedYear(negative), -500);
    EXPECT_EQ(packedMonth(negative), 5);
    EXPECT_EQ(packedDay(negative), 7);
}

TEST_F(DateTest, DayArithmetic)
{
    struct Case {
        TPackedDate from, next, previous;
    };
    // The February rows cover the leap-year rule: 1900 has no 29 February because it divides by
    // 100 but not by 400, while 2000 has one. Dates without a day or month, and 0, come back
    // unchanged in both directions.
    const Case cases[] = {
        {packDate(2024, 12, 31), packDate(2025, 1, 1), packDate(2024, 12, 30)},
        {packDate(2024, 3, 1), packDate(2024, 3, 2), packDate(2024, 2, 29)},
        {packDate(2023, 3, 1), packDate(2023, 3, 2), packDate(2023, 2, 28)},
        {packDate(2024, 2, 28), packDate(2024, 2, 29), packDate(2024, 2, 27)},
        {packDate(1900, 2, 28), packDate(1900, 3, 1), packDate(1900, 2, 27)},
        {packDate(2000, 2, 28), packDate(2000, 2, 29), packDate(2000, 2, 27)},
        {packDate(2024, 1, 1), packDate(2024, 1, 2), packDate(2023, 12, 31)},
        {packDate(2024, 4, 30), packDate(2024, 5, 1), packDate(2024, 4, 29)},
        {packDate(2024, 5, 0), packDate(2024, 5, 0), packDate(2024, 5, 0)},
        {packDate(2024, 0, 0), packDate(2024, 0, 0), packDate(2024, 0, 0)},
        {0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nextDayPacked(c.from), c.next) << packedDateToIsoText(c.from);
        EXPECT_EQ(previousDayPacked(c.from), c.previous) << packedDateToIsoText(c.from);
    }
    // Only the year field moves, so 29 February 2024 becomes 29 February 2025, a day that does not
    // exist. Callers that need a real calendar day have to check the result.
    EXPECT_EQ(nextYearPacked(packDate(2024, 2, 29)), packDate(2025, 2, 29));
    EXPECT_EQ(nextYearPacked(packDate(2024, 5, 0)), packDate(2025, 5, 0));
    EXPECT_EQ(nextYearPacked(0), 0);
    // Without a month there is no real length, and the answer is the longest possible, 31.
    EXPECT_EQ(daysInMonthOfPacked(packDate(2024, 0, 0)), 31);
}

TEST_F(DateTest, FixCenturyMovesOnlyTheEarlyNineteenHundreds)
{
    // The years 1900 to 1915 move forward by 100 and 1916 is the first to stay. A bare year moves
    // too, and the empty date 0 is left alone.
    const std::pair<TPackedDate, TPackedDate> cases[] = {
        {packDate(1900, 1, 1), packDate(2000, 1, 1)},     {packDate(1915, 12, 31), packDate(2015, 12, 31)},
        {packDate(1915, 0, 0), packDate(2015, 0, 0)},     {packDate(1916, 1, 1), packDate(1916, 1, 1)},
        {packDate(1899, 12, 31), packDate(1899, 12, 31)}, {0, 0},
    };
    for (auto [from, expected] : cases) {
        // The function changes its argument, so it works on a copy and the message can still show
        // the starting date.
        TPackedDate d = from;
        fixCenturyOfPackedDate(d);
        EXPECT_EQ(d, expected) << packedDateToIsoText(from);
    }
}

TEST_F(DateTest, DateTimeConversions)
{
    // Day numbers count from 30 December 1899, so 1 January 1900 is 2. That first day gives 0.0,
    // the same result as an impossible or incomplete date, so 0.0 alone does not tell the two
    // apart.
    EXPECT_EQ(packedToDateTime(packDate(1899, 12, 30)), 0.0);
    EXPECT_EQ(packedToDateTime(packDate(1900, 1, 1)), 2.0);
    EXPECT_EQ(packedToDateTime(packDate(2024, 5, 7)), 45419.0);
    EXPECT_EQ(packedToDateTime(packDate(2024, 2, 30)), 0.0);
    EXPECT_EQ(packedToDateTime(packDate(2024, 5, 0)), 0.0);
    EXPECT_EQ(packedToDateTime(packDate(2024, 0, 0)), 0.0);
    // The fraction is the time of day, here 18:00, and is cut off rather than rounded up to 8 May.
    EXPECT_EQ(dateTimeToPacked(45419.75), packDate(2024, 5, 7));
    EXPECT_EQ(dateTimeToPacked(0.0), packDate(1899, 12, 30));
    EXPECT_EQ(dateTimeToPacked(packedToDateTime(packDate(2100, 12, 31))), packDate(2100, 12, 31));
}

TEST_F(DateTest, ClockValues)
{
    m_clock.set(utcAt(2024, 5, 7, 18, 0, 0, 250));
    // 18:00 is three quarters of a day, and the 250 milliseconds add their share of the day's
    // 86400000.
    EXPECT_DOUBLE_EQ(nowUtc(), 45419.75 + 250.0 / 86400000.0);
    // Here 300 minutes are subtracted from UTC, so 18:00 becomes 13:00 local time and msOfDayNow()
    // gives 46800000.
    TFixedDateClock west(utcAt(2024, 5, 7, 18, 0), 300); // UTC-5
    setDateClock(&west);
    EXPECT_DOUBLE_EQ(utcToLocal(45419.75), 45419.75 - 300.0 / 1440.0);
    EXPECT_DOUBLE_EQ(nowLocal(), 45419.75 - 300.0 / 1440.0);
    EXPECT_EQ(msOfDayNow(), 13 * 3600 * 1000);
    // An offset without a value stands for an unknown zone, and UTC is then passed through as
    // local time.
    TFixedDateClock unknownZone(utcAt(2024, 5, 7, 18, 0), std::nullopt);
    setDateClock(&unknownZone);
    EXPECT_DOUBLE_EQ(utcToLocal(45419.75), 45419.75);
}

TEST_F(DateTest, CurrentYearCheckedFallsBackOnAWrongClock)
{
    EXPECT_EQ(currentYearChecked(), 2024);
    // New Year's Eve west of Greenwich: the UTC year is already the larger one.
    TFixedDateClock west(utcAt(2025, 1, 1, 2, 0), 300);
    setDateClock(&west);
    // 02:00 UTC on 1 January is still 21:00 on 31 December 2024 locally, and the later of the two
    // years is expected.
    EXPECT_EQ(currentYearChecked(), 2025);
    // A clock showing 2010 is taken as wrong: the year falls back to 2022 and the reading is
    // reported through the message sink.
    TFixedDateClock wrong(utcAt(2010, 6, 1));
    setDateClock(&wrong);
    // The sink lambda captures nothing, so it can reach this string only because it is static.
    static std::string shown;
    setDebugMessageSink([](const std::string& text) { shown = text; });
    EXPECT_EQ(currentYearChecked(), 2022);
    // TearDown() of this fixture does not reset the sink, so the test removes it itself.
    setDebugMessageSink(nullptr);
    EXPECT_EQ(shown, "Date error: Year 2010");
}

TEST_F(DateTest, FormattersPerOrder)
{
    struct Case {
        TPackedDate date;
        const char *dmy, *mdy, *iso;
    };
    // Years are padded to four digits, with any minus in front: 33 gives "0033" and -500 gives
    // "-0500". A month without a day is written with "/" in both display orders although the
    // separator is ".". The empty date gives an empty text.
    const Case cases[] = {
        {packDate(2024, 5, 7), "07.05.2024", "05.07.2024", "2024-05-07"},
        {packDate(2024, 5, 0), "05/2024", "05/2024", "2024-05"},
        {packDate(2024, 0, 0), "2024", "2024", "2024"},
        {packDate(33, 1, 2), "02.01.0033", "01.02.0033", "0033-01-02"},
        {packDate(-500, 0, 0), "-0500", "-0500", "-0500"},
        {0, "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(packedDateToTextDMY(c.date), c.dmy);
        EXPECT_EQ(packedDateToTextMDY(c.date), c.mdy);
        EXPECT_EQ(packedDateToIsoText(c.date), c.iso);
    }
}

TEST_F(DateTest, FormatSampleChoosesOrderSeparatorAndFormatter)
{
    struct Case {
        const char* sample;
        char order, sep;
        const char* may7;
    };
    // Single letters or "yy" in the sample do not shorten the output: "M/d/yy" still writes
    // "05/07/2024". With the year first, gDateSep takes the sample's "." but the formatter keeps
    // writing dashes.
    const Case cases[] = {
        {"DD.MM.YYYY", 'D', '.', "07.05.2024"}, {"dd/MM/yyyy", 'D', '/', "07/05/2024"},
        {"M/d/yy", 'M', '/', "05/07/2024"},     {"MM-DD-YYYY", 'M', '-', "05-07-2024"},
        {"YYYY-MM-DD", 'Y', '-', "2024-05-07"}, {"yyyy.MM.dd", 'Y', '.', "2024-05-07"},
    };
    for (const Case& c : cases) {
        setDateFormatFromSample(c.sample);
        EXPECT_EQ(gDateOrder, c.order) << c.sample;
        EXPECT_EQ(gDateSep, c.sep) << c.sample;
        EXPECT_EQ(gPackedDateToText(packDate(2024, 5, 7)), c.may7) << c.sample;
    }
    // An empty sample selects the year-first order.
    setDateFormatFromSample("");
    EXPECT_EQ(gDateOrder, 'Y');
}

TEST_F(DateTest, FormatChoicesUseTheCurrentSeparator)
{
    setDateFormatFromSample("dd/MM/yyyy");
    // The entry already in the list must survive, since the choices are appended to it.
    std::vector<std::string> choices{"kept"};
    fillDateFormatChoices(choices);
    EXPECT_EQ(choices, (std::vector<std::string>{"kept", "DD/MM/YYYY", "MM/DD/YYYY", "YYYY-MM-DD"}));
}

TEST_F(DateTest, IsoTextInDisplayOrderUsesTheLocaleSeparator)
{
    setLocaleShortDateFormat("dd/MM/yyyy"); // while the setting's separator is "."
    // The text after the tenth character, here the time, is dropped.
    EXPECT_EQ(isoDateToDisplayText("2024-05-07 12:00"), "07/05/2024");
    // The order is changed directly, leaving gDateSep and the formatter alone, to show that this
    // conversion goes by gDateOrder.
    gDateOrder = 'M';
    EXPECT_EQ(isoDateToDisplayText("2024-05-07"), "05/07/2024");
    gDateOrder = 'Y';
    EXPECT_EQ(isoDateToDisplayText("2024-05-07 12:00"), "2024-05-07");
    // Nine characters are too few for a full ISO date, so the result is empty rather than a
    // partial date.
    EXPECT_EQ(isoDateToDisplayText("2024-05-0"), "");
    setLocaleShortDateFormat("d.M.yy");
    EXPECT_EQ(localeDateSeparator(), '.');
}

// A locale without a usable short date (the C locale's "d MMM yyyy") falls back to the program language's form.
TEST_F(DateTest, LocaleWithoutNumericShortDateFallsBackByLanguage)
{
    // These formats have a month name, blanks as separators or a year alone. Each is replaced as a
    // whole by the day-first form with dots.
    for (const char* format : {"d MMM yyyy", "dd MM yyyy", "yyyy", "d. MMMM yyyy"}) {
        setLocaleShortDateFormat(format);
        EXPECT_EQ(localeShortDateFormat(), "dd.MM.yyyy") << format;
        EXPECT_EQ(isoDateToDisplayText("2026-12-13"), "13.12.2026") << format;
    }
    setLocaleShortDateFormat("d MMM yyyy");
    TLngEnvironment env;
    env.setUserLanguage(lngEnglish);
    // gLngEnv is pointed at a local object and must be put back before that object goes out of
    // scope. The checks in between use EXPECT, which does not leave the test early and skip the
    // restore.
    TLngEnvironment* const saved = gLngEnv;
    gLngEnv = &env;
    EXPECT_EQ(localeShortDateFormat(), "MM/dd/yyyy");
    gDateOrder = 'M';
    gDateSep = '/';
    EXPECT_EQ(isoDateToDisplayText("2026-12-13"), "12/13/2026");
    gLngEnv = saved;
    setLocaleShortDateFormat("dd/MM/yy");
    EXPECT_EQ(localeShortDateFormat(), "dd/MM/yy") << "a usable format stays";
}

// Without a locale date the display order's dates take the program setting's separator, as its formatter does: a
// receipt's dates and its footer's "today" read alike whatever the program's language.
TEST_F(DateTest, WithoutALocaleDateIsoTextTakesTheSettingsSeparator)
{
    setLocaleShortDateFormat("d MMM yyyy");
    TLngEnvironment env;
    env.setUserLanguage(lngEnglish);
    TLngEnvironment* const saved = gLngEnv;
    gLngEnv = &env;
    for (const char* sample : {"DD.MM.YYYY", "DD/MM/YYYY", "MM-DD-YYYY"}) {
        setDateFormatFromSample(sample);
        // Both sides must agree for each setting, for example "14/12/2026" for the second sample
        // and "12-14-2026" for the third, although the language is English throughout.
        EXPECT_EQ(isoDateToDisplayText("2026-12-14"), gPackedDateToText(packDate(2026, 12, 14))) << sample;
    }
    gLngEnv = saved;
}

TEST_F(DateTest, TwoDigitText)
{
    EXPECT_EQ(twoDigitText(0), "00");
    EXPECT_EQ(twoDigitText(7), "07");
    EXPECT_EQ(twoDigitText(59), "59");
    // The result stays two characters above 99: 123 gives "93", which fits a tens digit held at 9
    // and the unit 3.
    EXPECT_EQ(twoDigitText(123), "93");
}

TEST_F(DateTest, HourMinute)
{
    struct Case {
        const char* text;
        bool ok;
        int hour, minute;
    };
    // A colon, dot or comma may separate the parts, with blanks around it. The hour may have one
    // digit but the minute needs two, so "09.5" fails while "9:05" passes.
    const Case cases[] = {
        {"9:05", true, 9, 5}, {" 23 . 59 ", true, 23, 59}, {"0,00", true, 0, 0},   {"09.5", false, 0, 0},
        {"905", false, 0, 0}, {"24:00", false, 0, 0},      {"12:60", false, 0, 0}, {"123:00", false, 0, 0},
        {":30", false, 0, 0}, {"ab:cd", false, 0, 0},      {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        // Starting at -1 shows that a refused text sets both values to 0 instead of leaving them
        // untouched.
        int h = -1, m = -1;
        EXPECT_EQ(textToHourMinute(c.text, h, m), c.ok) << c.text;
        EXPECT_EQ(h, c.hour) << c.text;
        EXPECT_EQ(m, c.minute) << c.text;
    }
}

} // namespace
