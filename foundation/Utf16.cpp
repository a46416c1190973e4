/*
 * Converts text between UTF-8, UTF-16 code units and UTF-16LE bytes. The conversions between UTF-8
 * and UTF-16 don't fail: what is malformed comes out as U+FFFD, and surrogate pairs are joined or
 * split on the way. The two byte functions only regroup bytes and units and do not look at
 * surrogates. The functions share no state, so they can be called in any order.
 */
#include "foundation/Utf16.h"

#include "foundation/TextChars.h"
#include "platform/CodePage.h"

namespace
{

constexpr char16_t kReplacementChar = 0xFFFD;

// A high surrogate at i followed by a low one.
bool isSurrogatePairAt(std::u16string_view utf16, std::size_t i)
{
    // i must lie within the text; the length is checked before the unit after it is read.
    return utf16[i] >= 0xD800 && utf16[i] <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
           utf16[i + 1] <= 0xDFFF;
}

} // namespace

std::u16string utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const Utf8Sequence seq = wellFormedUtf8At(utf8, i);
        // Going on by a single byte lets a good sequence right after a broken one still be found.
        if (seq.length == 0) {
            out += kReplacementChar;
            ++i;
            continue;
        }
        i += seq.length;
        char32_t cp = seq.codePoint;
        // U+1F600 less 0x10000 is 0xF600: its upper bits, 0x3D, give 0xD83D and its lower ten,
        // 0x200, give 0xDE00.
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

void appendUtf16AsUtf8(std::string& out, std::u16string_view utf16)
{
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char16_t u = utf16[i];
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (isSurrogatePairAt(utf16, i)) {
            appendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
            // The low surrogate was used up with the high one; without this step it would be
            // written again as a lone one.
            ++i;
        } else {
            appendUtf8(out, u); // a lone surrogate becomes U+FFFD there
        }
    }
}

std::string utf16ToUtf8(std::u16string_view utf16)
{
    // Made at its exact size (a text held for long, such as a display name, keeps no unused room) and written in
    // place. Only the count constructor allocates exactly: reserve would round a short string's room up to twice
    // the small-string buffer.
    std::size_t length = 0;
    // This pass must count exactly what the second one writes, case by case: the writing goes
    // through a bare pointer with no check of the room left.
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char16_t u = utf16[i];
        if (u < 0x80) {
            length += 1;
        } else if (u < 0x800) {
            length += 2;
        } else if (isSurrogatePairAt(utf16, i)) {
            length += 4;
            ++i;
        } else {
            length += 3; // a lone surrogate becomes U+FFFD, three bytes too
        }
    }
    std::string out(length, '\0');
    char* p = out.data();
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        if (cp < 0x80) {
            *p++ = static_cast<char>(cp);
            continue;
        }
        if (isSurrogatePairAt(utf16, i)) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char32_t>(utf16[i + 1]) - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacementChar;
        }
        // The lead byte and any middle bytes are written here, the last continuation byte after
        // the branches, shared by all three. U+20AC gives E2 82, then AC.
        if (cp < 0x800) {
            *p++ = static_cast<char>(0xC0 | (cp >> 6));
        } else if (cp < 0x10000) {
            *p++ = static_cast<char>(0xE0 | (cp >> 12));
            *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        } else {
            *p++ = static_cast<char>(0xF0 | (cp >> 18));
            *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        }
        *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

bool isWellFormedUtf8(std::string_view bytes)
{
    // The same check that utf8ToUtf16 goes by, so a text that passes converts without replacements
    // for broken bytes.
    return consistsOfUtf8(bytes, wellFormedUtf8At);
}

std::u16string utf16LEBytesToUnits(std::string_view bytes)
{
    // Halving the size drops an odd last byte. The casts to unsigned char below matter where char
    // is signed: a byte from 0x80 up would otherwise fill the upper bits of the unit. The bytes AC
    // 20 give 0x20AC.
    std::u16string out(bytes.size() / 2, u'\0');
    for (std::size_t k = 0; k < out.size(); ++k)
        out[k] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * k]) |
                                       (static_cast<unsigned char>(bytes[2 * k + 1]) << 8));
    return out;
}

std::string unitsToUtf16LEBytes(std::u16string_view units)
{
    std::string out;
    out.reserve(units.size() * 2);
    for (char16_t u : units) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    }
    return out;
}
