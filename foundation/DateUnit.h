#pragma once
// Packed dates: year, month and day kept apart in one 32-bit integer, so that partial dates (a year, a month of a
// year) and the absence of a date are stored and compared as plain numbers; their typed-text parser and display.
#include "foundation/DateClock.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// year shl 16 or month shl 8 or day. Day 0: a month-only date; month and day 0: a year-only date; 0: no date.
using TPackedDate = std::int32_t;

constexpr TPackedDate packDate(int year, int month, int day)
{
    return static_cast<TPackedDate>((static_cast<std::uint32_t>(year) << 16) |
                                    (static_cast<std::uint32_t>(month) << 8) | static_cast<std::uint32_t>(day));
}
constexpr int packedYear(TPackedDate d)
{
    return d >> 16;
}
constexpr int packedMonth(TPackedDate d)
{
    return (d >> 8) & 0x0F;
}
constexpr int packedDay(TPackedDate d)
{
    return d & 0x1F;
}

// Date display setting: the order ('D' day first, 'M' month first, anything else ISO), the separator and the
// formatter of that order. Start-up applies the locale's short date format; the "DateFormat" setting replaces it.
using PackedDateFormatter = std::string (*)(TPackedDate);
extern char gDateOrder;
extern char gDateSep;
extern PackedDateFormatter gPackedDateToText;

TPackedDate todayPacked();
TPackedDate todayPackedUtc();
TPackedDate dateTimeToPacked(TDateTime dt);
// 0 for partial dates, years below 1900 and dates that do not exist (30 February).
TDateTime packedToDateTime(TPackedDate d);

int daysInMonthOfPacked(TPackedDate d);
// Partial dates come back unchanged.
TPackedDate nextDayPacked(TPackedDate d);
TPackedDate previousDayPacked(TPackedDate d);
TPackedDate nextYearPacked(TPackedDate d);
// A date of the years 1900 to 1915 moves 100 years forward (2000 to 2015); other values stay.
void fixCenturyOfPackedDate(TPackedDate& d);

// The tolerant parser of typed dates; 0 when the text is no date. requireDay refuses partial dates, anyYear lifts
// the 1000-2100 range and allows negative years.
TPackedDate textToPackedDate(std::string_view text, bool requireDay = false, bool anyYear = false);

std::string packedDateToTextDMY(TPackedDate d);
std::string packedDateToTextMDY(TPackedDate d);
std::string packedDateToIsoText(TPackedDate d);
// A text beginning with "yyyy-mm-dd" in the display order with the locale's separator; empty below 10 characters.
std::string isoDateToDisplayText(std::string_view iso);

void setDateFormatFromSample(std::string_view sample);
// The three choices offered for the "DateFormat" setting.
void fillDateFormatChoices(std::vector<std::string>& target);

// The short date format of the user's locale ("dd.MM.yyyy", "M/d/yy"...), read from the system locale unless
// set; an empty text returns to the system's. Its first non-letter is the locale's date separator. A locale without
// a numeric short date separated by ".", "/" or "-" (the C locale) gives "dd.MM.yyyy" in German and "MM/dd/yyyy"
// in another language.
std::string localeShortDateFormat();
void setLocaleShortDateFormat(std::string_view format);
char localeDateSeparator();

// The two decimal digits of n (0 to 99; the tens digit stops at 9).
std::string twoDigitText(int n);
// "h:mm", "hh.mm" or "hh,mm"; false for any other shape or range, hour and minute then 0.
[[nodiscard]] bool textToHourMinute(std::string_view text, int& hour, int& minute);
