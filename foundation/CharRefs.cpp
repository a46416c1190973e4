/*
 * Writes UTF-16 text as single-byte characters with decimal references such as "&#252;" and reads
 * such references back. Encoding measures the output in one pass and writes it in a second. Both
 * decoders share one scanner and differ only in how they take over a plain character: the byte
 * version has to recognise UTF-8 sequences and ANSI bytes, the wide one copies the unit. The
 * convenience functions at the end fall back to converting the whole text when the scanner reports
 * nothing decoded.
 */
#include "foundation/CharRefs.h"

#include "foundation/TextChars.h"
#include "foundation/Utf16.h"
#include "platform/CodePage.h"

#include <charconv>

namespace
{

bool unitInSet(char16_t unit, std::string_view set)
{
    // Each byte of the set stands for the unit of the same number, so a set can only name units 0
    // to 255.
    for (char c : set)
        if (unit == static_cast<unsigned char>(c))
            return true;
    return false;
}

int decimalDigits(unsigned value)
{
    int digits = 1;
    while (value >= 10)
        value /= 10, ++digits;
    return digits;
}

// Parses the text between "#" and ";": decimal, or hexadecimal after "x". False unless it is a number 0..65535.
template <typename Char> bool parseReference(const Char* begin, const Char* end, char16_t& unit)
{
    int base = 10;
    if (begin < end && (*begin == Char('x') || *begin == Char('X'))) {
        base = 16;
        ++begin;
    }
    // Refuses "&#;" and "&#x;", which carry no digits.
    if (begin == end)
        return false;
    unsigned value = 0;
    for (const Char* p = begin; p < end; ++p) {
        const int digit = digitValue(*p, base);
        if (digit < 0)
            return false;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        // Checked after each digit, so value cannot overflow however long the digit run is: it
        // reaches at most 65535 * 16 + 15 before the test.
        if (value > 0xFFFF)
            return false;
    }
    unit = static_cast<char16_t>(value);
    return true;
}

// Scans for references; plain characters are handed to emitPlain (index of the unit, out).
template <typename Char, typename EmitPlain>
bool decodeCore(std::basic_string_view<Char> text, std::u16string& out, EmitPlain&& emitPlain)
{
    bool found = false;
    std::size_t i = 0;
    // A leading 0x1E is dropped and counts as found by itself, so the result is true even when no
    // reference follows.
    if (!text.empty() && text[0] == Char(0x1E)) {
        found = true;
        i = 1;
    }
    while (i < text.size()) {
        if (text[i] == Char('&') && i + 1 < text.size() && text[i + 1] == Char('#')) {
            const std::size_t semicolon = text.find(Char(';'), i + 2);
            char16_t unit = 0;
            if (semicolon != std::basic_string_view<Char>::npos &&
                parseReference(text.data() + i + 2, text.data() + semicolon, unit)) {
                // One reference gives one UTF-16 unit; a character beyond U+FFFF comes as two,
                // "&#55357;&#56832;" for U+1F600.
                out += unit;
                i = semicolon + 1;
                found = true;
                continue;
            }
        }
        // A malformed reference such as "&#12a;" also lands here: its "&" is taken as a plain
        // character and the scan goes on right behind it.
        i = emitPlain(i, out);
    }
    return found;
}

} // namespace

bool encodeNumCharRefs(std::u16string_view text, std::string_view extraSet, std::string_view exceptSet,
                       std::string& out, bool withMarker)
{
    out.clear();
    if (text.empty())
        return false;
    auto encoded = [&](char16_t u) {
        // exceptSet wins over both the range and extraSet. A unit left plain is therefore 32 to
        // 127 or named in exceptSet, so it fits the cast to one byte below.
        return (u < 32 || u > 127 || unitInSet(u, extraSet)) && !unitInSet(u, exceptSet);
    };

    // First pass sizes the output, so that the second writes it with one allocation.
    std::size_t length = 0;
    std::size_t count = 0;
    for (char16_t u : text) {
        if (encoded(u)) {
            // Three for "&#" and ";" plus the digits: unit 252 becomes "&#252;", six characters.
            length += 3 + static_cast<std::size_t>(decimalDigits(u));
            ++count;
        } else {
            length += 1;
        }
    }
    // Nothing to encode: out still receives the plain text, without a marker even if one was asked
    // for, and false tells the caller so.
    if (count == 0) {
        out.reserve(text.size());
        for (char16_t u : text)
            out += static_cast<char>(u);
        return false;
    }
    out.reserve(length + (withMarker ? 1 : 0));
    if (withMarker)
        out += kCharRefMarker;
    // The largest unit, 65535, has five digits.
    char digits[8];
    for (char16_t u : text) {
        if (!encoded(u)) {
            out += static_cast<char>(u);
            continue;
        }
        out += "&#";
        const auto result = std::to_chars(digits, digits + sizeof digits, static_cast<unsigned>(u));
        out.append(digits, result.ptr);
        out += ';';
    }
    return true;
}

bool encodeNumCharRefs(std::string_view utf8, std::string_view extraSet, std::string_view exceptSet, std::string& out,
                       bool withMarker)
{
    return encodeNumCharRefs(std::u16string_view(utf8ToUtf16(utf8)), extraSet, exceptSet, out, withMarker);
}

std::string asciiWithCharRefs(std::u16string_view text)
{
    std::string out;
    // "&" is encoded as well, as "&#38;", so that a literal "&#" in the text is not taken for a
    // reference when decoded. The result can be ignored because out is filled either way.
    encodeNumCharRefs(text, "&", {}, out, false);
    return out;
}

std::string asciiWithCharRefs(std::string_view utf8)
{
    return asciiWithCharRefs(std::u16string_view(utf8ToUtf16(utf8)));
}

bool decodeNumCharRefs(std::string_view text, std::u16string& out)
{
    out.clear();
    // This shortcut leaves out empty, whereas a text with "&" but no valid reference also gives
    // false with out filled; on false a caller has to convert the text itself.
    if (text.empty() || (text[0] != kCharRefMarker && text.find('&') == std::string_view::npos))
        return false;
    out.reserve(text.size());
    std::string scratch;
    return decodeCore<char>(text, out, [&](std::size_t i, std::u16string& o) -> std::size_t {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            o += static_cast<char16_t>(b);
            return i + 1;
        }
        // A UTF-8 sequence of the program's own text, else one byte of the ANSI code page.
        const std::size_t len = wellFormedUtf8At(text, i).length;
        if (len > 1) {
            o += utf8ToUtf16(text.substr(i, len));
            return i + len;
        }
        scratch.clear();
        // A byte the ANSI code page cannot convert becomes U+FFFD, so decoding goes on instead of
        // failing.
        if (codePageToUtf8(text.substr(i, 1), 0, scratch) && !scratch.empty())
            o += utf8ToUtf16(scratch);
        else
            o += u'\uFFFD';
        return i + 1;
    });
}

bool decodeNumCharRefsW(std::u16string_view text, std::u16string& out)
{
    out.clear();
    out.reserve(text.size());
    // There is no shortcut here, so out holds the complete text even when the answer is false.
    return decodeCore<char16_t>(text, out, [&](std::size_t i, std::u16string& o) -> std::size_t {
        o += text[i];
        return i + 1;
    });
}

std::u16string decodeOrConvert(std::string_view text)
{
    std::u16string out;
    if (decodeNumCharRefs(text, out))
        return out;
    // Without references the text is judged as a whole: one ill-formed sequence makes all of it
    // ANSI, while decodeNumCharRefs decides sequence by sequence.
    if (isWellFormedUtf8(text))
        return utf8ToUtf16(text);
    return utf8ToUtf16(codePageToUtf8(text, 0));
}

std::string decodeOrConvertUtf8(std::string_view text)
{
    return utf16ToUtf8(decodeOrConvert(text));
}
