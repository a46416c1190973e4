/*
 * Turns decimal and hexadecimal text into integers and reports failure through a fallback value,
 * an error flag or a false result. The decimal parsers with a fixed fallback and the parts of a
 * number range share one template, which checks the whole text against its caller's limits. The
 * parsers that take a pointer run their own loops.
 */
#include "foundation/NumberParse.h"

#include "foundation/TextChars.h"

#include <limits>

namespace
{

// out is written only on success; an empty text, a lone sign or a stray character fails.
template <typename Char>
bool parseDecimal(std::basic_string_view<Char> s, std::int64_t minValue, std::int64_t maxValue, std::int64_t& out)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == Char('-') || s[i] == Char('+'))) {
        negative = s[i] == Char('-');
        ++i;
    }
    if (i >= s.size())
        return false;
    // Accumulate as a negative number so that the smallest value fits.
    std::int64_t value = 0;
    const std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    for (; i < s.size(); ++i) {
        const auto c = s[i];
        if (c < Char('0') || c > Char('9'))
            return false;
        const int d = static_cast<int>(c - Char('0'));
        // Tested before multiplying, because signed overflow is undefined. Division rounds toward
        // zero, which gives the exact bound: at -922337203685477580 a further 8 still fits and
        // reaches the minimum, while a 9 is refused.
        if (value < (lowest + d) / 10)
            return false;
        value = value * 10 - d;
    }
    if (!negative) {
        // The minimum has no positive counterpart, so 9223372036854775808 without a minus sign is
        // refused before negating it could overflow.
        if (value == lowest)
            return false;
        value = -value;
    }
    if (value < minValue || value > maxValue)
        return false;
    out = value;
    return true;
}

std::int32_t parsePart(std::string_view part)
{
    std::int64_t v = 0;
    if (!parseDecimal<char>(part, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(),
                            v))
        return -1;
    return static_cast<std::int32_t>(v);
}

} // namespace

std::int64_t strToInt64M1(std::string_view s)
{
    std::int64_t v = 0;
    if (!parseDecimal<char>(s, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), v))
        return -1;
    return v;
}

std::uint8_t strToByte0(std::string_view s)
{
    std::int64_t v = 0;
    if (!parseDecimal<char>(s, 0, 255, v))
        return 0;
    return static_cast<std::uint8_t>(v);
}

std::int32_t strToIntW0(std::u16string_view s)
{
    std::int64_t v = 0;
    if (!parseDecimal<char16_t>(s, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(),
                                v))
        return 0;
    return static_cast<std::int32_t>(v);
}

std::int64_t strToInt64Checked(const char* p, int length, bool& error)
{
    // Set first so that every early return reports failure; cleared only once digits were read and
    // the value fits.
    error = true;
    if (!p || length < 1)
        return 0;
    int i = 0;
    bool negative = false;
    if (p[0] == '-') {
        negative = true;
        ++i;
    }
    std::uint64_t value = 0;
    int digits = 0;
    constexpr std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    for (; i < length && p[i] >= '0' && p[i] <= '9'; ++i) {
        // Leading zeros count too, so twenty zeros are an error.
        if (++digits > 19)
            return 0;
        value = value * 10 + static_cast<std::uint64_t>(p[i] - '0');
        // 19 digits fit in 64 unsigned bits, so checking after each step is enough.
        if (value > limit + (negative ? 1 : 0))
            return 0;
    }
    if (digits == 0)
        return 0;
    error = false;
    // Unsigned subtraction wraps, so a magnitude of 2^63 becomes the smallest 64-bit value without
    // signed overflow.
    if (negative)
        return static_cast<std::int64_t>(0 - value);
    return static_cast<std::int64_t>(value);
}

std::uint32_t hexToInt(const char* p, int count)
{
    // The failure value equals the result for "FFFFFFFF", so callers cannot tell the two apart.
    if (!p || count > 8)
        return 0xFFFFFFFFu;
    if (count < 1)
        return 0;
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        const int d = hexDigitValue(p[i]);
        if (d < 0)
            return 0xFFFFFFFFu;
        value = (value << 4) | static_cast<std::uint32_t>(d);
    }
    return value;
}

int hexByte(const char* p)
{
    if (!p)
        return -1;
    const int hi = hexDigitValue(p[0]);
    if (hi < 0)
        return -1;
    // Read only after the first character proved to be a digit, so an empty zero-terminated text
    // is not read past its end.
    const int lo = hexDigitValue(p[1]);
    if (lo < 0)
        return -1;
    return hi * 16 + lo;
}

bool parseNumberRange(std::string_view text, std::int32_t& first, std::int32_t& last, std::int32_t& width)
{
    first = last = width = 0;
    text = trimBlanks(text);

    std::size_t separator = std::string_view::npos;
    bool anyDigit = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            anyDigit = true;
        } else if (c == '-') {
            if (i == 0)
                continue;
            // Only the first part can carry a sign: "-5-7" gives -5, 7 and width 2, whereas "5--3"
            // fails here.
            if (separator != std::string_view::npos)
                return false;
            separator = i;
        } else {
            return false;
        }
    }
    if (!anyDigit)
        return false;
    if (separator == std::string_view::npos) {
        first = last = parsePart(text);
        width = static_cast<std::int32_t>(text.size());
    } else {
        first = parsePart(text.substr(0, separator));
        // "5-" is accepted, and its empty second part becomes -1.
        last = parsePart(text.substr(separator + 1));
        width = static_cast<std::int32_t>(separator);
    }
    return true;
}
