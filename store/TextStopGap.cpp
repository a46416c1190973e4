/*
 * Converts text between UTF-8, UTF-16 and Windows-1252, writes and reads numeric character
 * references, and shifts ASCII characters by their position in a way that can be undone. UTF-16 is
 * the middle form: utf8ToCp1252 and decodeNumCharRefs both go through utf8ToUtf16, while
 * appendUtf8 serves the two directions that end in UTF-8. Nothing keeps state between calls. The
 * two shift functions mirror each other, so a changed range, modulus or mask in one has to be
 * changed in the other.
 */
#include "store/TextStopGap.h"

#include <array>

namespace storegap {

namespace {

// Code points of the bytes 0x80..0x9F in Windows-1252; the five unassigned bytes map to the C1 controls.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The size of the code point decides the number of bytes; each byte after the first carries six
// bits. 0x20AC becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The result is at most 7 or 15 and so smaller than the modulus of the range it is used for;
// shiftUnscramble relies on that. With mask 7, position 8 gives 0 and leaves its character
// unchanged.
int shiftOf(int pos, int mask) { return pos & mask; }

} // namespace

// The first byte alone decides how many bytes follow; a byte below 0xC0 stands for its own value.
// The inner loop also stops at the end of the text, so a cut-off sequence reads nothing beyond it.
std::u16string utf8ToUtf16(std::string_view s)
{
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp = c;
        int extra = 0;
        if (c >= 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else if (c >= 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if (c >= 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        }
        ++i;
        for (int k = 0; k < extra && i < s.size(); ++k, ++i)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
        // U+1F600 less 0x10000 is 0xF600, which gives the pair D83D DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        // Only a high unit directly followed by a low one is joined. A lone surrogate is written
        // as three bytes, which utf8ToUtf16 turns back into the same unit.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        appendUtf8(out, cp);
    }
    return out;
}

// With ";" as extra, "a;é" gives "a&#59;&#233;". A character above 0xFFFF becomes two references,
// one for each surrogate. "&" stays as it is unless extra holds it, so a text that itself contains
// "&#59;" only survives decoding when the caller lists "&".
std::string encodeNumCharRefs(std::u16string_view s, std::string_view extra, bool withMarker)
{
    std::string out;
    bool any = false;
    for (char16_t u : s) {
        if (u < 32 || u > 127 || (u < 128 && extra.find(static_cast<char>(u)) != std::string_view::npos)) {
            out += "&#" + std::to_string(static_cast<unsigned>(u)) + ";";
            any = true;
        } else {
            out += static_cast<char>(u);
        }
    }
    // A 0x1E of the text itself was written as "&#30;" above, so a leading 0x1E in the result can
    // only be the marker.
    if (any && withMarker)
        out.insert(out.begin(), '\x1E');
    return out;
}

bool decodeNumCharRefs(std::string_view s, std::u16string& out)
{
    out.clear();
    // On this early exit out stays empty; it does not get the converted text.
    if (s.empty() || (s[0] != '\x1E' && s.find('&') == std::string_view::npos))
        return false;
    bool result = false;
    std::size_t i = 0;
    if (s[0] == '\x1E') {
        result = true;
        i = 1;
    }
    // Ordinary bytes are collected and converted together, so a multi-byte character is not torn
    // apart. They are flushed before each decoded reference to keep the order.
    std::string plain;
    auto flushPlain = [&] {
        out += utf8ToUtf16(plain);
        plain.clear();
    };
    while (i < s.size()) {
        if (s[i] == '&' && i + 1 < s.size() && s[i + 1] == '#') {
            std::size_t semi = s.find(';', i + 2);
            if (semi != std::string_view::npos) {
                std::string_view num = s.substr(i + 2, semi - i - 2);
                int base = 10;
                if (!num.empty() && (num[0] == 'x' || num[0] == 'X')) {
                    base = 16;
                    num.remove_prefix(1);
                }
                long value = 0;
                // Eight digits, even hexadecimal ones, stay within a 64-bit long.
                bool ok = !num.empty() && num.size() <= 8;
                for (char c : num) {
                    int d = (c >= '0' && c <= '9') ? c - '0'
                            : (base == 16 && c >= 'a' && c <= 'f') ? c - 'a' + 10
                            : (base == 16 && c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                                   : -1;
                    if (d < 0) {
                        ok = false;
                        break;
                    }
                    value = value * base + d;
                }
                // A reference stands for one UTF-16 unit; a larger number stays in the text as
                // written.
                if (ok && value <= 65535) {
                    flushPlain();
                    out += static_cast<char16_t>(value);
                    i = semi + 1;
                    result = true;
                    continue;
                }
            }
        }
        // After a reference that does not parse only its "&" is copied, so one starting inside it
        // is still found: "&#x&#65;" gives "&#xA".
        plain += s[i++];
    }
    flushPlain();
    return result;
}

// Each character moves within its own range and the others stay, so the length is kept: "Ab9"
// becomes "Bd2". Positions count bytes from 1, so a text must be undone as a whole, not in pieces.
std::string shiftScramble(std::string_view text)
{
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        int pos = static_cast<int>(i + 1);
        int c = static_cast<unsigned char>(out[i]);
        if (c >= 32 && c <= 47)
            c = 32 + (c - 32 + shiftOf(pos, 7)) % 16;
        else if (c >= 48 && c <= 57)
            c = 48 + (c - 48 + shiftOf(pos, 7)) % 10;
        else if (c >= 65 && c <= 90)
            c = 65 + (c - 65 + shiftOf(pos, 15)) % 26;
        else if (c >= 97 && c <= 122)
            c = 97 + (c - 97 + shiftOf(pos, 15)) % 26;
        out[i] = static_cast<char>(c);
    }
    return out;
}

std::string shiftUnscramble(std::string_view text)
{
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        int pos = static_cast<int>(i + 1);
        int c = static_cast<unsigned char>(out[i]);
        // The modulus is added before the remainder because C++ gives a negative remainder for a
        // negative number: "2" at position 3 is (2 - 3 + 10) % 10 = 9.
        if (c >= 32 && c <= 47)
            c = 32 + (c - 32 - shiftOf(pos, 7) + 16) % 16;
        else if (c >= 48 && c <= 57)
            c = 48 + (c - 48 - shiftOf(pos, 7) + 10) % 10;
        else if (c >= 65 && c <= 90)
            c = 65 + (c - 65 - shiftOf(pos, 15) + 26) % 26;
        else if (c >= 97 && c <= 122)
            c = 97 + (c - 97 - shiftOf(pos, 15) + 26) % 26;
        out[i] = static_cast<char>(c);
    }
    return out;
}

std::string cp1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        unsigned char b = static_cast<unsigned char>(ch);
        if (b < 0x80)
            out += ch;
        else if (b < 0xA0)
            appendUtf8(out, kCp1252High[b - 0x80]);
        else
            appendUtf8(out, b);
    }
    return out;
}

std::string utf8ToCp1252(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    bool ascii = true;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            ascii = false;
    if (ascii)
        return std::string(text);
    std::u16string wide = utf8ToUtf16(text);
    for (char16_t u : wide) {
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out += static_cast<char>(u);
            continue;
        }
        char mapped = '?';
        for (std::size_t k = 0; k < kCp1252High.size(); ++k)
            if (kCp1252High[k] == u)
                mapped = static_cast<char>(0x80 + k);
        out += mapped;
    }
    return out;
}

} // namespace storegap
