/*
 * Finds out how the bytes of a document are encoded and decodes them to UTF-16. A byte-order mark
 * decides first, then a charset name found near the start of the text, then the hint from
 * looksLikeUtf8. codePageOfDocument reports the result as a number, while decodeTextByCharset
 * follows the same order and decodes at once, with the ANSI code page as its last resort. The
 * functions share no state, so they can be called in any order.
 */
#include "foundation/TextEncoding.h"

#include "foundation/EncodingDetect.h"
#include "foundation/TextChars.h"
#include "foundation/Utf16.h"
#include "platform/CodePage.h"

namespace
{

// The marks this unit decodes; UTF-16BE and UTF-32 marks are recognised but have no decoder here.
enum class Mark { None, Utf8, Utf16LE, Other };

// Sets length to the size detectBOM reports for the mark, so that callers can cut the mark off
// before decoding.
Mark detectMark(std::string_view bytes, std::size_t& length)
{
    int markLength = 0;
    const BOMType type = detectBOM(bytes, markLength);
    length = static_cast<std::size_t>(markLength);
    switch (type) {
    case BOMType::bomUTF8:
        return Mark::Utf8;
    case BOMType::bomUTF16LE:
        return Mark::Utf16LE;
    case BOMType::bomUTF16BE:
    case BOMType::bomUTF32LE:
    case BOMType::bomUTF32BE:
        return Mark::Other;
    default:
        return Mark::None;
    }
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

std::u16string toUnicodeCP(std::string_view bytes, std::uint16_t codePage)
{
    // The conversion takes two steps, code page to UTF-8 and UTF-8 to UTF-16; a failed first step
    // ends with empty text.
    std::string utf8;
    if (bytes.empty() || !codePageToUtf8(bytes, codePage, utf8))
        return {};
    return utf8ToUtf16(utf8);
}

std::u16string toUnicodeByCodePage(std::string_view bytes, std::uint16_t codePage)
{
    // Code page 0 means UTF-8 here, but the ANSI code page in toUnicodeCP, so it must be caught
    // before that call.
    if (codePage == 0 || codePage == kCodePageUtf8)
        return utf8ToUtf16(bytes);
    return toUnicodeCP(bytes, codePage);
}

Status bytesToUnicodeByBOM(std::string_view bytes, std::u16string& out)
{
    std::size_t length = 0;
    switch (detectMark(bytes, length)) {
    case Mark::Utf8:
        out = utf8ToUtf16(bytes.substr(length));
        return Status::Ok;
    case Mark::Utf16LE:
        out = utf16LEBytesToUnits(bytes.substr(length));
        return Status::Ok;
    case Mark::Other:
        out.clear();
        return Status::InvalidEncoding;
    case Mark::None:
        break;
    }
    // No mark was found, so nothing is cut off and decoding starts at the first byte.
    out = utf16LEBytesToUnits(bytes);
    return Status::Ok;
}

std::uint16_t charsetNameToCodePage(std::string_view name)
{
    name = trimBlanks(name);
    std::string upper;
    upper.reserve(name.size());
    for (char c : name)
        upper += asciiUpper(c);
    if (upper.empty())
        return 0;

    switch (upper[0]) {
    case 'I':
        if (upper.starts_with("ISO-8859-")) {
            unsigned number = 0;
            // Reading stops at the first character that is no digit, so "ISO-8859-8-I" gives 8 and
            // thus 28598. The bound on number ends the loop before a long run of digits can
            // overflow.
            for (std::size_t i = 9; i < upper.size() && isDigit(upper[i]) && number <= 65535; ++i)
                number = number * 10 + static_cast<unsigned>(upper[i] - '0');
            // The sum must fit 16 bits: 15 gives 28605, while 40000 would give 68590 and yields 0.
            return number + 28590 <= 65535 ? static_cast<std::uint16_t>(28590 + number) : 0;
        }
        return 0;
    case 'U':
        if (upper == "UTF-7")
            return kCodePageUtf7;
        if (upper == "UTF-8")
            return kCodePageUtf8;
        if (upper == "UTF-16")
            return kCodePageUtf16LE;
        return 0;
    case 'W':
        if (upper.starts_with("WINDOWS-") && upper.size() > 8) {
            unsigned number = 0;
            // Unlike the ISO branch, this one refuses trailing characters: "WINDOWS-1252" gives
            // 1252, "WINDOWS-1252X" gives 0. The range test after each digit keeps number from
            // overflowing.
            for (std::size_t i = 8; i < upper.size(); ++i) {
                if (!isDigit(upper[i]))
                    return 0;
                number = number * 10 + static_cast<unsigned>(upper[i] - '0');
                if (number > 65535)
                    return 0;
            }
            return static_cast<std::uint16_t>(number);
        }
        return 0;
    default:
        return 0;
    }
}

std::string findDeclaredCharset(std::string_view bytes)
{
    std::string text;
    const std::size_t limit = bytes.size() < 4000 ? bytes.size() : 4000;
    text.reserve(limit);
    // Bytes below 33 are dropped, so "charset = utf-8" is searched as "CHARSET=UTF-8". Positions
    // in text therefore do not match positions in bytes.
    for (std::size_t i = 0; i < limit; ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 33)
            text += asciiUpper(bytes[i]);
    if (text.size() < 10)
        return {};

    std::string_view word = "CHARSET=";
    std::size_t found = text.find(word);
    // "ENCODING=" is tried only when "CHARSET=" occurs nowhere in the text searched.
    if (found == std::string::npos) {
        word = "ENCODING=";
        found = text.find(word);
    }
    while (found != std::string::npos) {
        const std::size_t start = found + word.size();
        // The window of 20 characters includes opening quotes. From encoding="utf-8"?> it holds
        // "UTF-8"?> with its quotes; the front quote is removed and the scan stops at the closing
        // one, leaving UTF-8.
        std::string_view candidate = std::string_view(text).substr(start, 20);
        while (!candidate.empty() && (candidate.front() == '"' || candidate.front() == '\''))
            candidate.remove_prefix(1);
        std::size_t end = 0;
        while (end < candidate.size() &&
               (candidate[end] == '-' || isDigit(candidate[end]) || (candidate[end] >= 'A' && candidate[end] <= 'Z')))
            ++end;
        candidate = candidate.substr(0, end);
        if (candidate.starts_with("ISO-") || candidate.starts_with("WINDOWS-") || candidate.starts_with("UTF-"))
            return std::string(candidate);
        // A name of another family does not end the search; it goes on behind this occurrence of
        // the same word.
        found = text.find(word, start);
    }
    return {};
}

bool looksLikeUtf8(std::string_view bytes)
{
    for (std::size_t i = 1; i < bytes.size(); ++i) {
        const auto prev = static_cast<unsigned char>(bytes[i - 1]);
        const auto cur = static_cast<unsigned char>(bytes[i]);
        // The pair C3 A4 matches; C4 followed by a plain ASCII letter does not.
        if (prev >= 192 && cur >= 128 && cur <= 191)
            return true;
    }
    return false;
}

std::uint16_t codePageOfDocument(std::string_view bytes)
{
    std::size_t length = 0;
    const Mark mark = detectMark(bytes, length);
    if (mark == Mark::Utf16LE)
        return kCodePageUtf16LE;
    if (mark == Mark::Utf8)
        return kCodePageUtf8;
    const std::uint16_t cp = charsetNameToCodePage(findDeclaredCharset(bytes));
    // The hint counts only when no usable charset was declared; a declared one wins even if the
    // bytes look like UTF-8.
    if (cp == 0 && looksLikeUtf8(bytes))
        return kCodePageUtf8;
    return cp;
}

std::u16string decodeTextByCharset(std::string_view bytes)
{
    std::size_t length = 0;
    const Mark mark = detectMark(bytes, length);
    // Only marks with a decoder are handled here, so the status dropped below can only be Ok.
    // Mark::Other goes on to the declared charset, whereas bytesToUnicodeByBOM refuses it.
    if (mark == Mark::Utf8 || mark == Mark::Utf16LE) {
        std::u16string out;
        (void)bytesToUnicodeByBOM(bytes, out);
        return out;
    }
    const std::uint16_t cp = charsetNameToCodePage(findDeclaredCharset(bytes));
    if (cp == kCodePageUtf8)
        return utf8ToUtf16(bytes);
    // If this declared code page cannot be converted the result is empty; the hint and the ANSI
    // code page are not tried afterwards.
    if (cp != 0)
        return toUnicodeCP(bytes, cp);
    if (looksLikeUtf8(bytes))
        return utf8ToUtf16(bytes);
    return toUnicodeCP(bytes, 0);
}
