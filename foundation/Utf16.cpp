#include "foundation/Utf16.h"

#include "foundation/TextChars.h"
#include "platform/CodePage.h"

namespace
{

constexpr char16_t kReplacementChar = 0xFFFD;

} // namespace

std::u16string utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const Utf8Sequence seq = wellFormedUtf8At(utf8, i);
        if (seq.length == 0) {
            out += kReplacementChar;
            ++i;
            continue;
        }
        i += seq.length;
        char32_t cp = seq.codePoint;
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
        } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
                   utf16[i + 1] <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
            ++i;
        } else {
            appendUtf8(out, u); // a lone surrogate becomes U+FFFD there
        }
    }
}

std::string utf16ToUtf8(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size());
    appendUtf16AsUtf8(out, utf16);
    return out;
}

bool isWellFormedUtf8(std::string_view bytes)
{
    return consistsOfUtf8(bytes, wellFormedUtf8At);
}

std::u16string utf16LEBytesToUnits(std::string_view bytes)
{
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
