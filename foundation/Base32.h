#pragma once
// Base-32 text of integers and of date-time values: digits "0".."9" and "A".."V", most significant first.
// UTC time stamps travel in this form (change logs, purged records, log files, the time-travel switch).
#include <cstdint>
#include <string>
#include <string_view>

// All 7 digits of a 32-bit value taken as unsigned, leading zeros kept.
std::string intToBase32Digits(std::int32_t value);
// All 13 digits of a 64-bit value taken as unsigned, leading zeros kept.
std::string int64ToBase32Digits(std::int64_t value);

// The digits without leading zeros ("0" for 0). With isSigned a negative value other than the smallest one is
// written as "-" and its absolute value; otherwise the unsigned bit pattern is written.
std::string intToBase32(std::int32_t value, bool isSigned = false);
std::string int64ToBase32(std::int64_t value, bool isSigned = false);

// An optional "-" and at most 7 (13) upper-case digits; anything else, too many digits or an empty text gives 0.
// Bits shifted out above 32 (64) are lost.
std::int32_t base32ToInt(std::string_view text);
std::int64_t base32ToInt64(std::string_view text);

// A date-time is written as the unsigned 64-bit pattern of its double, so it comes back bit for bit.
std::string doubleToBase32(double dateTime);
double base32ToDouble(std::string_view text);
