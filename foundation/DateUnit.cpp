/*
 * Converts packed dates to and from clock time, steps them by days and years, and renders them as
 * text. The display side shares three globals, order, separator and formatter, which
 * setDateFormatFromSample changes together; it runs once during static initialisation with the
 * locale's format and can be called again later. Calendar stepping works on the packed parts
 * directly, so partial dates with a zero day or month need their own exits before any arithmetic.
 */
#include "foundation/DateUnit.h"

#include "foundation/LngStrRec.h"
#include "foundation/LngUnit.h"

#include <QLocale>
#include <QString>

#include <chrono>
#include <cmath>
#include <optional>

char gDateOrder = 'Y';
char gDateSep = '-';
PackedDateFormatter gPackedDateToText = &packedDateToIsoText;

namespace
{

using namespace std::chrono;

std::optional<std::string> g_localeFormatOverride;

TPackedDate packedFromTimePoint(system_clock::time_point at)
{
    year_month_day ymd{floor<days>(at)};
    return packDate(static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                    static_cast<int>(static_cast<unsigned>(ymd.day())));
}

bool isLeapYear(int y)
{
    return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

// At least four digits, "-" before a negative year.
std::string yearText(int y)
{
    // Padding is done on the digits alone and the sign added last, so -44 becomes "-0044" instead
    // of having zeros before the minus.
    std::string digits = std::to_string(y < 0 ? -static_cast<long>(y) : y);
    if (digits.size() < 4)
        digits.insert(0, 4 - digits.size(), '0');
    return y < 0 ? "-" + digits : digits;
}

// Shared body of the two day and month orders. Missing parts shorten the text: a year alone gives
// "2024", and a month of a year gives "05/2024", with a slash whatever gDateSep holds.
std::string dayMonthText(TPackedDate d, bool dayFirst)
{
    if (d == 0)
        return {};
    int month = packedMonth(d);
    int day = packedDay(d);
    if (month == 0)
        return yearText(packedYear(d));
    if (day == 0)
        return twoDigitText(month) + "/" + yearText(packedYear(d));
    std::string first = twoDigitText(dayFirst ? day : month);
    std::string second = twoDigitText(dayFirst ? month : day);
    return first + gDateSep + second + gDateSep + yearText(packedYear(d));
}

// The locale's format is applied once when the program starts; the "DateFormat" setting replaces it later.
const bool g_formatApplied = [] {
    // The variables used here are defined higher up in this file, so they are initialised before
    // this runs.
    setDateFormatFromSample(localeShortDateFormat());
    return true;
}();

} // namespace

TPackedDate todayPacked()
{
    // The clock is read once and the bias asked for that same instant, so the date and its shift
    // belong together even at midnight or a clock change.
    system_clock::time_point utc = dateClock().now();
    std::optional<int> bias = dateClock().utcBiasMinutes(utc);
    return packedFromTimePoint(bias ? utc - minutes(*bias) : utc);
}

TPackedDate todayPackedUtc()
{
    return packedFromTimePoint(dateClock().now());
}

TPackedDate dateTimeToPacked(TDateTime dt)
{
    // Day numbers beyond the year 9999 either way are no calendar dates.
    if (!std::isfinite(dt) || std::fabs(dt) > 3000000.0)
        return 0;
    // Truncation drops the time of day: 2.75 is day 2, which is 1 January 1900. The range test
    // above has to come first, because converting a huge or non-finite double to long is
    // undefined.
    auto day = sys_days{year{1899} / December / 30} + days{static_cast<long>(std::trunc(dt))};
    return packedFromTimePoint(day);
}

TDateTime packedToDateTime(TPackedDate d)
{
    if (packedDay(d) == 0 || packedMonth(d) == 0 || packedYear(d) < 1900)
        return 0;
    // encodeDate refuses days that don't exist, and the fallback turns that into 0, the same
    // answer as for a partial date.
    return encodeDate(packedYear(d), packedMonth(d), packedDay(d)).value_or(0.0);
}

int daysInMonthOfPacked(TPackedDate d)
{
    // An unknown month 0 lands in the default and counts 31 days; the stepping functions below
    // return before asking about such a date.
    switch (packedMonth(d)) {
    case 2:
        return isLeapYear(packedYear(d)) ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    default:
        return 31;
    }
}

TPackedDate nextDayPacked(TPackedDate d)
{
    int y = packedYear(d), m = packedMonth(d), day = packedDay(d);
    if (m == 0 || day == 0)
        return d;
    if (day < daysInMonthOfPacked(d))
        return packDate(y, m, day + 1);
    // Past the last day the date moves to the first of the next month, and from December to
    // January of the next year: 31 December 2023 gives 1 January 2024.
    return m < 12 ? packDate(y, m + 1, 1) : packDate(y + 1, 1, 1);
}

TPackedDate previousDayPacked(TPackedDate d)
{
    int y = packedYear(d), m = packedMonth(d), day = packedDay(d);
    if (m == 0 || day == 0)
        return d;
    if (day > 1)
        return packDate(y, m, day - 1);
    // The first of the month before serves only to find that month's length. From 1 March 2024 it
    // is 1 February 2024, whose 29 days make the result 29 February.
    TPackedDate monthBefore = m > 1 ? packDate(y, m - 1, 1) : packDate(y - 1, 12, 1);
    return packDate(packedYear(monthBefore), packedMonth(monthBefore), daysInMonthOfPacked(monthBefore));
}

TPackedDate nextYearPacked(TPackedDate d)
{
    // "No date" stays no date rather than becoming the year 1.
    if (d == 0)
        return 0;
    return packDate(packedYear(d) + 1, packedMonth(d), packedDay(d));
}

void fixCenturyOfPackedDate(TPackedDate& d)
{
    int y = packedYear(d);
    if (y >= 1900 && y <= 1915)
        d = packDate(y + 100, packedMonth(d), packedDay(d));
}

// This and its MDY twin fix the dayFirst argument so that their addresses fit PackedDateFormatter,
// which takes the date alone.
std::string packedDateToTextDMY(TPackedDate d)
{
    return dayMonthText(d, true);
}

std::string packedDateToTextMDY(TPackedDate d)
{
    return dayMonthText(d, false);
}

std::string packedDateToIsoText(TPackedDate d)
{
    if (d == 0)
        return {};
    std::string text = yearText(packedYear(d));
    // Stops at the first missing part, so the results are "2024", "2024-05" or "2024-05-17".
    if (packedMonth(d) == 0)
        return text;
    text += "-" + twoDigitText(packedMonth(d));
    if (packedDay(d) != 0)
        text += "-" + twoDigitText(packedDay(d));
    return text;
}

std::string isoDateToDisplayText(std::string_view iso)
{
    if (iso.size() < 10)
        return {};
    const char sep = localeDateSeparator();
    // Parts are taken by position without checking that they are digits, and text after the tenth
    // character is ignored. With order 'D' and separator '.', "2024-05-17 10:30" becomes
    // "17.05.2024".
    std::string_view y = iso.substr(0, 4), m = iso.substr(5, 2), d = iso.substr(8, 2);
    switch (gDateOrder) {
    case 'D':
        return std::string(d) + sep + std::string(m) + sep + std::string(y);
    case 'M':
        return std::string(m) + sep + std::string(d) + sep + std::string(y);
    default:
        return std::string(iso.substr(0, 10));
    }
}

// Derives all three display globals from a pattern or a choice text: "dd.MM.yyyy" gives '.', 'D'
// and the DMY formatter, "M/d/yy" gives '/', 'M' and the MDY one. An empty sample keeps the
// present settings. The first letter is compared in upper case, so the case of the sample doesn't
// matter.
void setDateFormatFromSample(std::string_view sample)
{
    if (sample.empty())
        return;
    if (sample.find('/') != std::string_view::npos)
        gDateSep = '/';
    else if (sample.find('-') != std::string_view::npos)
        gDateSep = '-';
    else
        gDateSep = '.';
    char first = sample.front();
    gDateOrder = (first >= 'a' && first <= 'z') ? static_cast<char>(first - 'a' + 'A') : first;
    if (gDateOrder == 'D')
        gPackedDateToText = &packedDateToTextDMY;
    else if (gDateOrder == 'M')
        gPackedDateToText = &packedDateToTextMDY;
    else
        gPackedDateToText = &packedDateToIsoText;
}

// Appends to target without clearing it. The first two choices follow the current separator, while
// the ISO one keeps its hyphens.
void fillDateFormatChoices(std::vector<std::string>& target)
{
    target.push_back(std::string("DD") + gDateSep + "MM" + gDateSep + "YYYY");
    target.push_back(std::string("MM") + gDateSep + "DD" + gDateSep + "YYYY");
    target.push_back("YYYY-MM-DD");
}

namespace
{

// A short date format the program can show numeric dates in: day, month and year, separated by ".", "/" or "-".
// The C locale's "d MMM yyyy" is none: its blank would show "13 12 2026".
bool isUsableShortDateFormat(std::string_view format)
{
    // Letter case matters here, as Qt writes months with 'M' and minutes with 'm'. Three or more M
    // stand for a month name, which is no numeric date.
    const auto has = [&](char letter) { return format.find(letter) != std::string_view::npos; };
    if (!has('d') || !has('M') || !has('y') || format.find("MMM") != std::string_view::npos)
        return false;
    // The first character that is neither a letter nor an apostrophe decides. Apostrophes are
    // passed over because they enclose literal text in Qt formats.
    for (const char c : format) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && c != '\'')
            return c == '.' || c == '/' || c == '-';
    }
    return false;
}

std::string systemShortDateFormat()
{
    return g_localeFormatOverride ? *g_localeFormatOverride
                                  : QLocale::system().dateFormat(QLocale::ShortFormat).toStdString();
}

} // namespace

std::string localeShortDateFormat()
{
    std::string format = systemShortDateFormat();
    if (isUsableShortDateFormat(format))
        return format;
    // German until the program's language is known otherwise, as its texts are.
    const TLngId language = lngCurrentLanguage();
    return language == lngNone || language == lngGerman ? "dd.MM.yyyy" : "MM/dd/yyyy";
}

void setLocaleShortDateFormat(std::string_view format)
{
    if (format.empty())
        g_localeFormatOverride.reset();
    else
        g_localeFormatOverride = std::string(format);
}

char localeDateSeparator()
{
    // Without a numeric date of the system's locale there is no locale separator to follow: the program's own
    // stands in, so that dates in display order read as the program's date setting writes them.
    if (!isUsableShortDateFormat(systemShortDateFormat()))
        return gDateSep;
    for (char c : localeShortDateFormat()) {
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && c != '\'')
            return c;
    }
    return '/';
}

std::string twoDigitText(int n)
{
    if (n < 0)
        n = 0;
    int tens = n / 10 > 9 ? 9 : n / 10;
    return {static_cast<char>('0' + tens), static_cast<char>('0' + n % 10)};
}
