// Reading dates and times of day as users type them: "7.5.", "07.05.24", "5.2024", "2024-05-07", "#" for today.
#include "foundation/DateUnit.h"
#include "foundation/TypedDateSteps.h"

#include "foundation/TextChars.h"

#include <limits>
#include <utility>

namespace
{

// A decimal integer with an optional sign and nothing else, or the default.
int toIntDef(std::string_view s, int def)
{
    std::size_t i = 0;
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        i = 1;
    }
    // An empty text or a sign alone holds no number.
    if (i >= s.size())
        return def;
    long long value = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            return def;
        value = value * 10 + (s[i] - '0');
        // One more than the largest int is let through so that "-2147483648" can still be read; a
        // positive 2147483648 is refused after the sign is applied. Stopping here also keeps value
        // from overflowing on a long run of digits.
        if (value > std::numeric_limits<int>::max() + 1LL)
            return def;
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<int>::max())
        return def;
    return static_cast<int>(value);
}

std::string fourDigitYear(int y)
{
    // Padded to the four places finishDate cuts out: 987 gives "0987". y must not be negative.
    std::string text = std::to_string(y);
    if (text.size() < 4)
        text.insert(0, 4 - text.size(), '0');
    return text;
}

bool charAt(const std::string& s, std::size_t index, char c)
{
    // A text too short for index answers false, so callers can probe fixed places without checking
    // the length first.
    return index < s.size() && s[index] == c;
}

// Years 1000 to 2100, or any year a packed date holds when any year goes.
bool yearAllowed(int year, bool anyYear)
{
    if (!anyYear && (year < 1000 || year > 2100))
        return false;
    // The range of a signed 16-bit number holds even with anyYear.
    return year >= -32768 && year <= 32767;
}

// Reads a normalised text of 10 characters and checks the ranges.
TPackedDate finishDate(const std::string& s, bool yearFirst, bool negative, bool requireDay, bool anyYear)
{
    // The parts are views into s at fixed places, so s must have its 10 characters; the callers
    // see to that. What stands between the parts is not looked at.
    std::string_view all(s);
    std::string_view yearPart, monthPart, dayPart;
    if (yearFirst) {
        yearPart = all.substr(0, 4);
        monthPart = all.substr(5, 2);
        dayPart = all.substr(8, 2);
    } else {
        dayPart = all.substr(0, 2);
        monthPart = all.substr(3, 2);
        yearPart = all.substr(6, 4);
        if (gDateOrder == 'M')
            std::swap(dayPart, monthPart);
    }
    // The defaults steer a part that is no number into the checks below: month 0 and day -1 are
    // refused there, year 0 unless anyYear is set.
    int year = toIntDef(yearPart, 0);
    int month = toIntDef(monthPart, 0);
    int day = toIntDef(dayPart, -1);
    if (negative)
        year = -year;
    if (!yearAllowed(year, anyYear))
        return 0;
    // Day 0 stands for a month without a day, as in "2024.05.00", and passes only where no day is
    // required.
    if (day < 0 || day > 31 || (day == 0 && requireDay))
        return 0;
    if (month < 1 || month > 12)
        return 0;
    return packDate(year, month, day);
}

} // namespace

namespace typeddate
{

DateText dateCharacters(std::string_view text)
{
    DateText t;
    t.text = std::string(text);
    // Text after the date is cut off, not refused: "7.5.24 abc" leaves "7.5.24". Separators and
    // dashes are counted apart because takeMinus tells a minus sign from a separating dash by the
    // two counts.
    for (std::size_t i = 0; i < t.text.size(); ++i) {
        const char c = t.text[i];
        if (c >= '0' && c <= '9')
            continue;
        if (c == ',' || c == '.' || c == '/') {
            ++t.separators;
        } else if (c == '-') {
            ++t.dashes;
        } else {
            t.text.resize(i);
            break;
        }
    }
    return t;
}

bool takeMinus(DateText& t)
{
    if (t.dashes > 0 && t.text[0] == '-') {
        t.text.erase(0, 1);
        return true;
    }
    // "7.5.-0500" has two separators and one dash, so the dash is a sign and "7.5.0500" is left.
    // "2024-05-07" has no separators, so its dashes stay and are turned into dots later.
    if ((t.separators == 1 || t.separators == 2) && t.dashes == 1) {
        t.text.erase(t.text.find('-'), 1);
        return true;
    }
    return false;
}

int unifySeparators(std::string& s)
{
    int dots = 0;
    for (char& c : s) {
        if (c == ',' || c == '-' || c == '/')
            c = '.';
        if (c == '.')
            ++dots;
    }
    return dots;
}

TPackedDate numberOnlyDate(const std::string& s, bool negative, bool requireDay, bool anyYear, TPackedDate today)
{
    if (requireDay) {
        const int day = toIntDef(s, 0);
        if (day < 1 || day > 31)
            return 0;
        // "15" typed in May 2024 becomes "2024.05.15".
        const std::string full =
            fourDigitYear(packedYear(today)) + "." + twoDigitText(packedMonth(today)) + "." + twoDigitText(day);
        return finishDate(full, true, negative, requireDay, anyYear);
    }
    if (s == "0" || s == "0000")
        return finishDate("0000.01.01", true, negative, requireDay, anyYear);
    // The smallest int marks a text that is no number, since 0 is a year. Typed text without date
    // characters, such as "abc", arrives here empty and ends the same way. With the marker ruled
    // out, the negation below cannot overflow.
    int year = toIntDef(s, std::numeric_limits<int>::min());
    if (year == std::numeric_limits<int>::min())
        return 0;
    if (negative)
        year = -year;
    if (!yearAllowed(year, anyYear))
        return 0;
    return packDate(year, 0, 0);
}

std::string yearFirstForm(std::string s, int dots)
{
    // A month alone: "2024.5" becomes "2024.05", then "2024.05.00".
    if (dots == 1 && (s.size() == 6 || s.size() == 7)) {
        if (s.size() == 6)
            s.insert(5, "0");
        return s + ".00";
    }
    // Filled from left to right, since each inserted zero moves what follows to its fixed place:
    // "2024.5.7" becomes "2024.05.7", then "2024.05.07".
    if (charAt(s, 6, '.'))
        s.insert(5, "0");
    if (!charAt(s, 7, '.'))
        return {};
    if (s.size() == 9)
        s.insert(8, "0");
    return s.size() == 10 ? s : std::string();
}

std::string dayFirstForm(std::string s, int dots, bool anyYear, TPackedDate today)
{
    if (charAt(s, 1, '.'))
        s.insert(0, "0");
    if (!charAt(s, 2, '.'))
        return {};
    if (dots == 1) {
        const std::size_t len = s.size();
        if (len == 3) {
            // With the month first, a single number and a dot name no day.
            if (gDateOrder == 'M')
                return {};
            // "7." arrives here as "07." and, in May 2024, becomes "07.05.2024".
            s += twoDigitText(packedMonth(today)) + "." + fourDigitYear(packedYear(today));
        } else if ((len == 4 || len == 5) && !anyYear) {
            // Without anyYear two short numbers are day and month: "7.5" becomes "07.05" and gets
            // today's year. With anyYear the same text goes to the next branch and is read as
            // month and year.
            if (len == 4)
                s.insert(3, "0");
            s += "." + fourDigitYear(packedYear(today));
        } else if (len >= 4 && len <= 7) {
            // At most four digits follow the dot here, so the padding count cannot go below zero.
            // "5.2024" arrives as "05.2024" and becomes "00.05.2024".
            std::string yearDigits = s.substr(3);
            yearDigits.insert(0, 4 - yearDigits.size(), '0');
            s = "00." + s.substr(0, 3) + yearDigits;
        } else {
            return {};
        }
    } else {
        if (charAt(s, 4, '.'))
            s.insert(3, "0");
        if (charAt(s, 5, '.')) {
            if (s.size() == 6) {
                s += fourDigitYear(packedYear(today));
            } else if (s.size() == 8) {
                // 80 gives 2080 and 81 gives 1981, with anyYear too.
                const int twoDigits = toIntDef(std::string_view(s).substr(6, 2), 0);
                s.insert(6, twoDigits > 80 ? "19" : "20");
            }
        }
    }
    // finishDate cuts by position, so only a text with both dots in place may leave here.
    if (s.size() != 10 || s[2] != '.' || s[5] != '.')
        return {};
    return s;
}

} // namespace typeddate

TPackedDate textToPackedDate(std::string_view text, bool requireDay, bool anyYear)
{
    using namespace typeddate;
    const std::string_view typed = trimBlanks(text).substr(0, 15);
    if (typed.empty())
        return 0;
    if (typed == "#")
        return todayPacked();

    // 1. Keep the date's characters, up to the first one that belongs to no date.
    DateText t = dateCharacters(typed);
    // 2. A minus sign before the year; negative years only where any year goes.
    const bool negative = takeMinus(t);
    if (negative && !anyYear)
        return 0;
    // 3. Every separator becomes a dot.
    const int dots = unifySeparators(t.text);
    // 4. A number alone, 5. year first, 6. day (or month) first, each read against today.
    const TPackedDate today = todayPacked();
    if (dots == 0)
        return numberOnlyDate(t.text, negative, requireDay, anyYear, today);
    // The first dot after exactly four characters means the year leads. The minus sign is gone by
    // now, so "-0500.5.7" counts as year first as well.
    const bool yearFirst = t.text.find('.') == 4;
    const std::string form = yearFirst ? yearFirstForm(t.text, dots) : dayFirstForm(t.text, dots, anyYear, today);
    return form.empty() ? 0 : finishDate(form, yearFirst, negative, requireDay, anyYear);
}

bool textToHourMinute(std::string_view text, int& hour, int& minute)
{
    // Both are cleared first, so a text that is refused leaves 0:00 behind.
    hour = 0;
    minute = 0;
    std::size_t cut = text.find_first_of(",.:");
    if (cut == std::string_view::npos)
        return false;
    std::string_view hourPart = trimBlanks(text.substr(0, cut));
    std::string_view minutePart = trimBlanks(text.substr(cut + 1));
    // Minutes need both digits: "8:05" is read, "8.5" is not. A second separator stays in the
    // minute part and makes it too long, so "8:30:15" is refused too.
    if (minutePart.size() != 2 || hourPart.empty() || hourPart.size() > 2)
        return false;
    int h = toIntDef(hourPart, -1);
    int m = toIntDef(minutePart, -1);
    if (h < 0 || h > 23 || m < 0 || m > 59)
        return false;
    hour = h;
    minute = m;
    return true;
}
