#pragma once
// The steps of reading a typed date (textToPackedDate), open to tests for the rules each step holds.
#include "foundation/DateUnit.h"

#include <string>
#include <string_view>

namespace typeddate
{

// The typed text up to the first character that belongs to no date, with its separators (",", ".", "/") and
// dashes counted.
struct DateText {
    std::string text;
    int separators = 0;
    int dashes = 0;
};
DateText dateCharacters(std::string_view text);

// A leading dash, or the one dash among one or two separators ("7.5.-500"), is a minus sign before the year:
// dropped from the text; true when there was one.
bool takeMinus(DateText& t);

// Every separator becomes a dot; the number of dots.
int unifySeparators(std::string& s);

// A number without separators: with requireDay the day of today's month, else a year alone ("0" and "0000" the
// first of January of year 0).
TPackedDate numberOnlyDate(const std::string& s, bool negative, bool requireDay, bool anyYear, TPackedDate today);

// Year first ("2024.5.7", "2024.5"): the form "yyyy.mm.dd" (day "00" for a month alone); empty when no date.
std::string yearFirstForm(std::string s, int dots);

// Day first in the user's order ("7.5.24", "7.5.", "7.", "5.2024"): the form "dd.mm.yyyy"; a missing month or year
// is today's, a two-digit year above 80 is of the 1900s, else of the 2000s; empty when no date.
std::string dayFirstForm(std::string s, int dots, bool anyYear, TPackedDate today);

} // namespace typeddate
