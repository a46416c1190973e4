/*
 * Converts integers to base-32 text and back, five bits per digit. The writers work on the value's
 * unsigned bit pattern and give either a fixed width or the shortest form, with a sign on request;
 * the readers share one parser and cast its masked result back to the signed type. Doubles pass
 * through the 64-bit pair as raw bits, so nothing is rounded.
 */
#include "foundation/Base32.h"

#include <bit>

namespace
{

constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";

std::string allDigits(std::uint64_t value, int count)
{
    std::string text(static_cast<std::size_t>(count), '0');
    for (int i = count - 1; i >= 0; --i) {
        text[static_cast<std::size_t>(i)] = kDigits[value & 31u];
        value >>= 5;
    }
    return text;
}

std::string shortDigits(std::uint64_t value)
{
    // Filled from the back; a 64-bit value needs at most 13 digits, so 16 bytes suffice. 1000 = 31
    // * 32 + 8 gives "V8", and the do loop still writes one digit for 0.
    char buf[16];
    int pos = 16;
    do {
        buf[--pos] = kDigits[value & 31u];
        value >>= 5;
    } while (value != 0);
    return std::string(buf + pos, static_cast<std::size_t>(16 - pos));
}

int base32DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'V')
        return c - 'A' + 10;
    return -1;
}

// Unsigned wrap-around arithmetic throughout, so that a lost high bit or the negation of the smallest value
// never becomes undefined behaviour.
std::uint64_t parseBase32(std::string_view text, std::size_t maxDigits, std::uint64_t mask)
{
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    // The sign is already cut off here, so it does not count towards maxDigits, and a lone "-"
    // ends as 0.
    if (text.empty() || text.size() > maxDigits)
        return 0;
    std::uint64_t value = 0;
    for (char c : text) {
        const int d = base32DigitValue(c);
        if (d < 0)
            return 0;
        value = ((value << 5) | static_cast<std::uint64_t>(d)) & mask;
    }
    // With the 32-bit mask "-1" becomes 0xFFFFFFFF, which the cast in base32ToInt turns into -1.
    if (negative)
        value = (0 - value) & mask;
    return value;
}

} // namespace

std::string intToBase32Digits(std::int32_t value)
{
    return allDigits(static_cast<std::uint32_t>(value), 7);
}

std::string int64ToBase32Digits(std::int64_t value)
{
    return allDigits(static_cast<std::uint64_t>(value), 13);
}

std::string intToBase32(std::int32_t value, bool isSigned)
{
    // Negating INT32_MIN would overflow, so it falls through to its bit pattern "2000000", which
    // base32ToInt reads back as the same value.
    if (isSigned && value < 0 && value != INT32_MIN)
        return "-" + shortDigits(static_cast<std::uint32_t>(-value));
    return shortDigits(static_cast<std::uint32_t>(value));
}

std::string int64ToBase32(std::int64_t value, bool isSigned)
{
    if (isSigned && value < 0 && value != INT64_MIN)
        return "-" + shortDigits(static_cast<std::uint64_t>(-value));
    return shortDigits(static_cast<std::uint64_t>(value));
}

std::int32_t base32ToInt(std::string_view text)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(parseBase32(text, 7, 0xFFFFFFFFu)));
}

std::int64_t base32ToInt64(std::string_view text)
{
    return static_cast<std::int64_t>(parseBase32(text, 13, ~std::uint64_t{0}));
}

std::string doubleToBase32(double dateTime)
{
    return int64ToBase32(std::bit_cast<std::int64_t>(dateTime), false);
}

double base32ToDouble(std::string_view text)
{
    return std::bit_cast<double>(base32ToInt64(text));
}
