#pragma once
// Small text helpers shared by the holder-list sources; not for other units.
#include "foundation/DateUnit.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

class TMiniDB;

namespace holders
{

// The whole text as a decimal number (optional "-"), else 0.
inline std::int64_t numberOrZero(std::string_view text)
{
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && p == end ? value : 0;
}

// A record id: the number when it is 1 or more, else 0.
inline std::int64_t idOrZero(std::string_view text)
{
    std::int64_t value = numberOrZero(text);
    return value >= 1 ? value : 0;
}

// Texts in a holding never hold a separator: ";" becomes "," and "|" becomes "/".
inline std::string withoutSeparators(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c == ';')
            c = ',';
        else if (c == '|')
            c = '/';
    }
    return out;
}

// U+00FF in UTF-8: a remark or copy id beginning with it replaces the stored one instead of being added.
constexpr std::string_view kReplaceMark = "\xC3\xBF";
// The no-break space between date and time of a handover stamp.
constexpr std::string_view kNoBreakSpace = "\xC2\xA0";

// A stored "yyyy-mm-dd" as a packed date; 0 when it is no valid date.
TPackedDate isoTextToPacked(std::string_view text);

// The database holder lists work on: MainDB when it is open, else null.
TMiniDB* openDatabase();

} // namespace holders
