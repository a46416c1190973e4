#pragma once
// Number parsers that never raise: each answers a defined value for text that is not a number.
// Decimal text only, an optional leading sign, no blanks before or after.
#include <cstdint>
#include <string>
#include <string_view>

// The number, or -1 when the text is not a 64-bit number.
std::int64_t strToInt64M1(std::string_view s);
// The number when it is 0..255, else 0.
std::uint8_t strToByte0(std::string_view s);
// The number, or 0 when the UTF-16 text is not a 32-bit number.
std::int32_t strToIntW0(std::u16string_view s);

// Leading decimal digits with an optional "-"; characters after the digits are ignored. error is set (result 0)
// for a missing pointer, length < 1, no digit, more than 19 digits or a value beyond 64 bits.
std::int64_t strToInt64Checked(const char* p, int length, bool& error);

// The value of exactly count hex digits; 0 for count < 1; all bits set for a missing pointer, count > 8 or any
// character that is not a hex digit.
std::uint32_t hexToInt(const char* p, int count);
// 0..255 for two hex digits, else -1.
int hexByte(const char* p);

// "12-15" gives 12, 15 and width 2; "007" gives 7, 7 and width 3; "-5" gives -5, -5 and width 2. Only digits and
// "-" are allowed (a leading "-" is a sign, one further "-" separates); false when there is no digit. A part that
// does not parse becomes -1.
[[nodiscard]] bool parseNumberRange(std::string_view text, std::int32_t& first, std::int32_t& last,
                                    std::int32_t& width);
