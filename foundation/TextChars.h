#pragma once

// Character-level helpers shared by the text routines of every layer: hex digits, ASCII case folding, blanks and
// one step of UTF-8. Header only and free of other project headers, so that even platform/ may use it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace textchars_detail
{

template <typename Char> constexpr std::uint32_t unitValue(Char c)
{
    return static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Char>>(c));
}

} // namespace textchars_detail

// The value of a hex digit (either case); -1 for any other character.
template <typename Char> constexpr int hexDigitValue(Char c)
{
    const std::uint32_t u = textchars_detail::unitValue(c);
    if (u >= '0' && u <= '9')
        return static_cast<int>(u - '0');
    if (u >= 'A' && u <= 'F')
        return static_cast<int>(u - 'A' + 10);
    if (u >= 'a' && u <= 'f')
        return static_cast<int>(u - 'a' + 10);
    return -1;
}

// The value of a digit in base 10 or 16; -1 for any other character.
template <typename Char> constexpr int digitValue(Char c, int base)
{
    const int value = hexDigitValue(c);
    return value < base ? value : -1;
}

// Case folding of the ASCII letters only: every other unit, UTF-8 bytes included, stays as it is.
template <typename Char> constexpr Char asciiUpper(Char c)
{
    return c >= Char('a') && c <= Char('z') ? static_cast<Char>(c - Char('a') + Char('A')) : c;
}

template <typename Char> constexpr Char asciiLower(Char c)
{
    return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

namespace textchars_detail
{

template <typename Char>
constexpr bool equalIgnoringAsciiCase(std::basic_string_view<Char> a, std::basic_string_view<Char> b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiUpper(a[i]) != asciiUpper(b[i]))
            return false;
    return true;
}

} // namespace textchars_detail

inline std::string asciiUpperCopy(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = asciiUpper(c);
    return out;
}

inline std::string asciiLowerCopy(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = asciiLower(c);
    return out;
}

// Ordinal comparison after folding ASCII letters to upper case; -1, 0 or 1.
inline int compareIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(asciiUpper(a[i]));
        const auto cb = static_cast<unsigned char>(asciiUpper(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

inline bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return textchars_detail::equalIgnoringAsciiCase(a, b);
}

inline bool equalsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b)
{
    return textchars_detail::equalIgnoringAsciiCase(a, b);
}

inline bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && equalsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

inline bool endsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && equalsIgnoringAsciiCase(text.substr(text.size() - suffix.size()), suffix);
}

// Blank in the program's sense: the space and every control character below it.
template <typename Char> constexpr bool isBlankChar(Char c)
{
    return textchars_detail::unitValue(c) <= 0x20;
}

// The text without leading and trailing blanks; a view into the same characters.
template <typename Char> constexpr std::basic_string_view<Char> trimBlanks(std::basic_string_view<Char> s)
{
    while (!s.empty() && isBlankChar(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlankChar(s.back()))
        s.remove_suffix(1);
    return s;
}

constexpr std::string_view trimBlanks(std::string_view s)
{
    return trimBlanks<char>(s);
}

constexpr std::u16string_view trimBlanks(std::u16string_view s)
{
    return trimBlanks<char16_t>(s);
}

// Appends the text in double quotes with each double quote inside doubled, as comma texts and command strings
// write a value that holds blanks, separators or quotes.
inline void appendDoubleQuoted(std::string& out, std::string_view text)
{
    out += '"';
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

// One UTF-8 sequence read at a position: its length in bytes (0 when no sequence stands there) and its code point.
struct Utf8Sequence {
    std::size_t length = 0;
    char32_t codePoint = 0;
};

// The sequence at s[i] by its shape alone: a lead byte, the continuation bytes it announces, all inside s.
// Overlong forms and surrogates pass; wellFormedUtf8At() refuses them.
constexpr Utf8Sequence utf8ShapeAt(std::string_view s, std::size_t i)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80)
        return {1, b0};
    std::size_t len = 0;
    char32_t cp = 0;
    if ((b0 & 0xE0) == 0xC0)
        len = 2, cp = b0 & 0x1F;
    else if ((b0 & 0xF0) == 0xE0)
        len = 3, cp = b0 & 0x0F;
    else if ((b0 & 0xF8) == 0xF0)
        len = 4, cp = b0 & 0x07;
    else
        return {};
    if (len > s.size() - i)
        return {};
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return {};
        cp = (cp << 6) | (b & 0x3F);
    }
    return {len, cp};
}

// The sequence at s[i] when it is well-formed UTF-8: shortest form, no surrogate, at most U+10FFFF.
constexpr Utf8Sequence wellFormedUtf8At(std::string_view s, std::size_t i)
{
    const Utf8Sequence seq = utf8ShapeAt(s, i);
    constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (seq.length == 0 || seq.codePoint < kShortest[seq.length] || seq.codePoint > 0x10FFFF ||
        (seq.codePoint >= 0xD800 && seq.codePoint <= 0xDFFF))
        return {};
    return seq;
}

// True when s is nothing but sequences that read (utf8ShapeAt or wellFormedUtf8At) accepts.
constexpr bool consistsOfUtf8(std::string_view s, Utf8Sequence (*read)(std::string_view, std::size_t))
{
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t len = read(s, i).length;
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

// True when every byte of s belongs to a sequence of the right shape (see utf8ShapeAt()).
constexpr bool hasUtf8Shape(std::string_view s)
{
    return consistsOfUtf8(s, utf8ShapeAt);
}
