/*
 * Cuts, trims, maps and searches strings by value, in place or through views. The public routines
 * are thin: the cutting ones share copyLeftT and cutLeftT, and the searches for a character share
 * lastPosT, so byte and UTF-16 strings follow the same edge rules. Case mapping takes a quick path
 * for pure ASCII and goes through QString for the rest. Counts and positions are in bytes or
 * UTF-16 units, not in characters.
 */
#include "foundation/StringCuts.h"

#include "foundation/TextChars.h"

#include <QString>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <sodium.h>

namespace
{

template <typename Str> Str copyLeftT(Str s, std::int64_t n)
{
    // Counts below one are dealt with first, so the unsigned comparison below sees no negative
    // number.
    if (n <= 0)
        return {};
    if (static_cast<std::uint64_t>(n) < s.size())
        s.resize(static_cast<std::size_t>(n));
    return s;
}

template <typename Str> Str cutLeftT(Str s, std::int64_t n)
{
    if (n <= 0)
        return s;
    if (static_cast<std::uint64_t>(n) >= s.size())
        return {};
    s.erase(0, static_cast<std::size_t>(n));
    return s;
}

bool isAscii(std::string_view s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 128)
            return false;
    return true;
}

bool mapAsciiLetters(std::string& s, char from, char to)
{
    bool changed = false;
    for (char& c : s) {
        if (c >= from && c <= to) {
            // Upper and lower case ASCII letters differ in this one bit: 'a' is 0x61 and 'A' is
            // 0x41.
            c = static_cast<char>(c ^ 0x20);
            changed = true;
        }
    }
    return changed;
}

// Unicode case mapping of UTF-8 text; ASCII letters only when the bytes are not UTF-8.
std::string mapCase(std::string s, bool upper)
{
    const QString text = QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    const QByteArray back = text.toUtf8();
    // Bytes that are not UTF-8 become replacement characters and do not survive the way back: a
    // lone 0xFC returns as three bytes. The comparison thus tells whether the text was valid.
    if (back.size() != static_cast<qsizetype>(s.size()) || std::string_view(back.data(), back.size()) != s) {
        mapAsciiLetters(s, upper ? 'a' : 'A', upper ? 'z' : 'Z');
        return s;
    }
    const QByteArray mapped = upper ? text.toUpper().toUtf8() : text.toLower().toUtf8();
    return std::string(mapped.data(), static_cast<std::size_t>(mapped.size()));
}

template <typename Char> std::int64_t lastPosT(Char c, std::basic_string_view<Char> s, std::int64_t from)
{
    // Starts at the end when from lies beyond it; a from below one finds nothing. For 'a' in
    // "banana" from 5, the places 5 and 4 are looked at and 4 is returned.
    std::int64_t p = std::min<std::int64_t>(from, static_cast<std::int64_t>(s.size()));
    for (; p >= 1; --p)
        if (s[static_cast<std::size_t>(p - 1)] == c)
            return p;
    return 0;
}

} // namespace

std::string leftStr4(std::string s)
{
    return copyLeftT(std::move(s), 4);
}

std::string copyLeft(std::string s, std::int64_t n)
{
    return copyLeftT(std::move(s), n);
}

std::u16string copyLeftW(std::u16string s, std::int64_t n)
{
    return copyLeftT(std::move(s), n);
}

std::string copyFrom(std::string s, std::int64_t n)
{
    if (n <= 1)
        return s;
    // Keeping from character 3 on means cutting 2; n is above 1 here, so n - 1 cannot overflow.
    return cutLeftT(std::move(s), n - 1);
}

std::string cutLeft(std::string s, std::int64_t n)
{
    return cutLeftT(std::move(s), n);
}

std::u16string cutLeftW(std::u16string s, std::int64_t n)
{
    return cutLeftT(std::move(s), n);
}

void cutLeftInPlace(std::string& s, std::int64_t n)
{
    if (n <= 0)
        return;
    if (static_cast<std::uint64_t>(n) >= s.size())
        s.clear();
    else
        s.erase(0, static_cast<std::size_t>(n));
}

std::string cutFirstChar(std::string s)
{
    return cutLeftT(std::move(s), 1);
}

std::u16string cutFirstCharW(std::u16string s)
{
    return cutLeftT(std::move(s), 1);
}

std::string trimStr(std::string s)
{
    trimInPlace(s);
    return s;
}

void trimInPlace(std::string& s)
{
    std::size_t end = s.size();
    while (end > 0 && isBlankChar(s[end - 1]))
        --end;
    std::size_t begin = 0;
    while (begin < end && isBlankChar(s[begin]))
        ++begin;
    // The end is cut first, so that erasing at the front moves fewer bytes. An all-blank string
    // has end 0 and becomes empty here.
    if (end < s.size())
        s.resize(end);
    if (begin > 0)
        s.erase(0, begin);
}

std::u16string trimRightW(std::u16string s)
{
    std::size_t end = s.size();
    while (end > 0 && isBlankChar(s[end - 1]))
        --end;
    if (end < s.size())
        s.resize(end);
    return s;
}

bool hasVisibleChar(std::string_view s)
{
    for (char c : s)
        if (!isBlankChar(c))
            return true;
    return false;
}

std::string blankPlusTrimRight(std::string_view s)
{
    std::size_t end = s.size();
    while (end > 0 && isBlankChar(s[end - 1]))
        --end;
    if (end == 0)
        return {};
    std::string result;
    result.reserve(end + 1);
    result += ' ';
    result.append(s.substr(0, end));
    return result;
}

std::string surroundWithBlanks(std::string_view s)
{
    std::string result;
    result.reserve(s.size() + 2);
    result += ' ';
    result.append(s);
    result += ' ';
    return result;
}

std::string upperCaseQuick(std::string s)
{
    if (!isAscii(s))
        return mapCase(std::move(s), true);
    mapAsciiLetters(s, 'a', 'z');
    return s;
}

std::string lowerCaseQuick(std::string s)
{
    if (!isAscii(s))
        return mapCase(std::move(s), false);
    mapAsciiLetters(s, 'A', 'Z');
    return s;
}

void upperCaseInPlace(std::string& s)
{
    // Bytes of 128 and above stay as they are, unlike in upperCaseQuick.
    mapAsciiLetters(s, 'a', 'z');
}

void lowerCaseInPlace(std::string& s)
{
    mapAsciiLetters(s, 'A', 'Z');
}

bool isPrefixOf(std::string_view prefix, std::string_view s)
{
    return !prefix.empty() && s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

std::int64_t lastPosChar(char c, std::string_view s, std::int64_t from)
{
    return lastPosT(c, s, from);
}

std::int64_t lastPosCharW(char16_t c, std::u16string_view s, std::int64_t from)
{
    return lastPosT(c, s, from);
}

std::int64_t lastPosStr(std::string_view part, std::string_view s, std::int64_t from)
{
    if (part.empty() || part.size() > s.size())
        return 0;
    // The last place where part still fits: for "ab" in "abab" it is 4 - 2 + 1 = 3. The length
    // check above keeps the subtraction from wrapping.
    std::int64_t p = std::min<std::int64_t>(from, static_cast<std::int64_t>(s.size() - part.size() + 1));
    for (; p >= 1; --p)
        if (s.compare(static_cast<std::size_t>(p - 1), part.size(), part) == 0)
            return p;
    return 0;
}

std::string padNumbersForSort(std::string_view s)
{
    constexpr std::size_t width = 7;
    std::string result;
    result.reserve(s.size() + 8);
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] < '0' || s[i] > '9') {
            result += s[i++];
            continue;
        }
        std::size_t end = i;
        while (end < s.size() && s[end] >= '0' && s[end] <= '9')
            ++end;
        // "room 12" becomes "room 0000012"; a run of 7 digits or more passes unchanged.
        if (end - i < width)
            result.append(width - (end - i), '0');
        result.append(s.substr(i, end - i));
        i = end;
    }
    return result;
}

bool trySetLength(std::string& s, std::int64_t n)
{
    if (n < 0 || static_cast<std::uint64_t>(n) > s.max_size())
        return false;
    // A failed resize leaves the string as it was, which the result false relies on.
    try {
        s.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

bool trySetLengthUtf8(std::string& s, std::int64_t n)
{
    return trySetLength(s, n);
}

void wipeString(std::string& s)
{
    // Spare room may still hold older, longer contents.
    s.resize(s.capacity());
    // sodium_memzero is used since a plain memset ahead of clear() might be optimised away.
    sodium_memzero(s.data(), s.size());
    s.clear();
    s.shrink_to_fit();
}

namespace
{

// The position at or before at that begins a UTF-8 character.
std::size_t characterEdge(std::string_view text, std::size_t at)
{
    // Bytes of the form 10xxxxxx continue a character, so the loop steps back to its first byte.
    while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        --at;
    return at;
}

} // namespace

std::string withLongLinesCut(std::string_view text, std::size_t most)
{
    std::string shown;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        if (line.size() <= most || most < 8) {
            shown.append(line);
        } else {
            // With most at 1000, a line of 5000 ASCII bytes keeps 500 at each side and 5 bytes of
            // ellipsis and blanks between, 1005 in all. Stepping back to a character's edge
            // shortens the head and lengthens the tail by a few bytes at most.
            const std::size_t half = most / 2;
            shown.append(line.substr(0, characterEdge(line, half)));
            shown.append(" \u2026 ");
            shown.append(line.substr(characterEdge(line, line.size() - half)));
        }
        if (end == text.size())
            break;
        // CR LF passes as two ends with an empty line between, so both bytes are copied.
        shown.push_back(text[end]);
        start = end + 1;
    }
    return shown;
}
