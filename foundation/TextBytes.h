#pragma once
// Byte strings, UTF-16 strings and UTF-8 validity: the conversions the parsers use at their edges.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// "&apos;", "&gt;", "&lt;", "&amp;", "&quot;" (written by markupEscaped), then "&#0;", "&#10;", "&#13;" (the XML
// reader uses all eight).
extern const std::array<std::u16string_view, 8> EntityTexts;

// Every byte becomes the UTF-16 unit of the same value (no code-page conversion).
std::u16string byteCharsToUnicode(std::string_view bytes);
// The units as single bytes when every one is below 128, else empty.
std::string asciiFromWide(const char16_t* p, std::int64_t count);
bool isAsciiStr(std::string_view s);
// Lead bytes and the count of continuation bytes that follow; overlong forms and surrogates are not tested.
bool isValidUtf8(const char* p, std::size_t length);
inline bool isValidUtf8(std::string_view s)
{
    return isValidUtf8(s.data(), s.size());
}

// The bytes as UTF-16LE units; false (out empty) for an odd byte count, true and empty for fewer than 2 bytes.
[[nodiscard]] bool utf16BytesToUnicode(std::string_view bytes, std::u16string& out);
// Replaces UTF-16LE bytes by the same text in UTF-8 (a lone surrogate becomes U+FFFD).
[[nodiscard]] bool utf16BytesToUtf8InPlace(std::string& s);

// The tag of a byte string that holds raw bytes in no code page.
constexpr std::uint16_t kCodePageRawBytes = 65535;
// Bytes in the given code page (0 = the ANSI code page) as UTF-8; UTF-8 and raw bytes pass unchanged. A code page
// the system cannot convert is read as Windows-1252, which keeps every byte.
std::string toUtf8Str(std::string s, std::uint16_t codePage);
