/*
 * Recognises a text's encoding from its leading mark, or from its content when asked, and converts
 * marked text to UTF-8. detectBOM is the common base: decodeTextByBOM reaches it through
 * detectTextEncoding with the content test off, and skipFileBOM feeds it the first bytes of a
 * file. The mark's length travels beside the type, so callers can step over it before they read
 * the body.
 */
#include "foundation/EncodingDetect.h"

#include "foundation/TextChars.h"
#include "foundation/Utf16.h"
#include "platform/CodePage.h"

#include <array>
#include <cerrno>
#include <unistd.h>

namespace
{

// Indexed by the numeric value of BOMType, so the texts must stay in the order of the enumeration.
constexpr std::array<const char*, 10> kBomTexts = {"not tested", "file error", "no BOM found", "Codepage", "UTF-8",
                                                   "UTF-8",      "UTF-16LE",   "UTF-16BE",     "UTF-32LE", "UTF-32BE"};

// UTF-16 code units of the given byte order as UTF-8; lone surrogates become U+FFFD.
bool utf16BytesToUtf8(std::string_view bytes, bool bigEndian, std::string& out)
{
    if (bytes.size() % 2 != 0)
        return false;
    if (!bigEndian) {
        out = utf16ToUtf8(utf16LEBytesToUnits(bytes));
        return true;
    }
    // utf16LEBytesToUnits reads the low byte first, so big-endian pairs are swapped in a copy. The
    // length is even here, since odd input was refused above.
    std::string swapped(bytes);
    for (std::size_t i = 0; i + 1 < swapped.size(); i += 2)
        std::swap(swapped[i], swapped[i + 1]);
    out = utf16ToUtf8(utf16LEBytesToUnits(swapped));
    return true;
}

bool utf32ToUtf8(std::string_view bytes, bool bigEndian, std::string& out)
{
    if (bytes.size() % 4 != 0)
        return false;
    out.clear();
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        char32_t cp = 0;
        for (int k = 0; k < 4; ++k) {
            // Bytes are taken from the most significant down, which for little-endian means from
            // index 3 back to 0: 41 00 00 00 builds 0x41.
            const auto b = static_cast<unsigned char>(bytes[i + (bigEndian ? k : 3 - k)]);
            cp = (cp << 8) | b;
        }
        appendUtf8(out, cp); // surrogates and values above U+10FFFF give U+FFFD
    }
    return true;
}

// Per cent of part in whole, rounded to the nearest integer with halves to the even one.
int roundedPercent(std::size_t part, std::size_t whole)
{
    const std::size_t num = part * 100;
    std::size_t q = num / whole;
    // Comparing twice the remainder with whole avoids fractions. 1 of 8 is 12 rest 4, a tie that
    // stays at the even 12; 3 of 8 is 37 rest 4 and goes up to 38. whole must not be 0.
    const std::size_t twiceRest = 2 * (num % whole);
    if (twiceRest > whole || (twiceRest == whole && q % 2 == 1))
        ++q;
    return static_cast<int>(q);
}

bool startsWith(std::string_view bytes, std::string_view mark)
{
    return bytes.substr(0, mark.size()) == mark;
}

} // namespace

std::string bomTypeText(BOMType type)
{
    const auto index = static_cast<std::size_t>(type);
    return index < kBomTexts.size() ? kBomTexts[index] : std::string();
}

BOMType detectBOM(std::string_view bytes, int& markLength)
{
    using namespace std::string_view_literals;
    markLength = 0;
    if (bytes.size() < 2)
        return BOMType::bomNoBOM;
    struct Mark {
        std::string_view bytes;
        BOMType type;
    };
    // Order matters: the UTF-32LE mark begins with the UTF-16LE one and must be tried before it.
    // The sv suffix keeps the zero bytes, at which a plain C string would end.
    static constexpr Mark kMarks[] = {{"\xFF\xFE\x00\x00"sv, BOMType::bomUTF32LE},
                                      {"\x00\x00\xFE\xFF"sv, BOMType::bomUTF32BE},
                                      {"\xEF\xBB\xBF"sv, BOMType::bomUTF8},
                                      {"\xFF\xFE"sv, BOMType::bomUTF16LE},
                                      {"\xFE\xFF"sv, BOMType::bomUTF16BE}};
    for (const Mark& mark : kMarks) {
        if (startsWith(bytes, mark.bytes)) {
            markLength = static_cast<int>(mark.bytes.size());
            return mark.type;
        }
    }
    return BOMType::bomNoBOM;
}

bool looksLikeUtf16LE(std::string_view bytes)
{
    const std::size_t pairs = bytes.size() / 2;
    if (pairs == 0)
        return false;
    std::size_t zeroFirst = 0;
    std::size_t zeroSecond = 0;
    for (std::size_t i = 0; i < pairs; ++i) {
        zeroFirst += bytes[2 * i] == '\0';
        zeroSecond += bytes[2 * i + 1] == '\0';
    }
    // Latin text in UTF-16LE has its zeros in the second bytes. With 10 pairs, 8 zero second bytes
    // and 1 zero first byte pass as 80 and 10 per cent; exactly 20 or 70 fails. An odd last byte
    // isn't counted.
    return roundedPercent(zeroFirst, pairs) < 20 && roundedPercent(zeroSecond, pairs) > 70;
}

bool hasUtf8Structure(std::string_view bytes)
{
    return hasUtf8Shape(bytes);
}

BOMType detectEncodingWithoutBOM(std::string_view bytes)
{
    if (bytes.empty())
        return BOMType::bomNoBOM;
    // Has to come before the UTF-8 test, because ASCII characters stored as UTF-16LE are all bytes
    // below 0x80 and would count as UTF-8 too.
    if (looksLikeUtf16LE(bytes))
        return BOMType::bomUTF16LE;
    return hasUtf8Structure(bytes) ? BOMType::bomNoBOM_useUtf8 : BOMType::bomNoBOM_useCodepage;
}

BOMType detectTextEncoding(std::string_view bytes, bool testContent, int& markLength)
{
    markLength = 0;
    if (bytes.size() < 2)
        return BOMType::bomNoBOM;
    const BOMType type = detectBOM(bytes, markLength);
    // Relies on the enumeration's order: values up to bomNoBOM mean that no mark was found. A mark
    // is never overruled by the content.
    if (type <= BOMType::bomNoBOM && testContent)
        return detectEncodingWithoutBOM(bytes);
    return type;
}

BOMType decodeTextByBOM(std::string& text)
{
    int markLength = 0;
    const BOMType type = detectTextEncoding(text, false, markLength);
    // A view into text, so text must stay untouched until the conversion into out is finished.
    const std::string_view body = std::string_view(text).substr(static_cast<std::size_t>(markLength));
    std::string out;
    bool ok = true;
    switch (type) {
    case BOMType::bomUTF8:
    case BOMType::bomNoBOM_useUtf8:
        out = body;
        break;
    case BOMType::bomUTF16LE:
        ok = utf16BytesToUtf8(body, false, out);
        break;
    case BOMType::bomUTF16BE:
        ok = utf16BytesToUtf8(body, true, out);
        break;
    case BOMType::bomUTF32LE:
        ok = utf32ToUtf8(body, false, out);
        break;
    case BOMType::bomUTF32BE:
        ok = utf32ToUtf8(body, true, out);
        break;
    default:
        // Reached by text without a mark, including text shorter than two bytes.
        ok = codePageToUtf8(body, 0, out); // the ANSI code page setting
        break;
    }
    if (!ok) {
        text.clear();
        return BOMType::bomFileErr;
    }
    text = std::move(out);
    return type;
}

BOMType skipFileBOM(int fd, std::int64_t fileSize, int& markLength)
{
    markLength = 0;
    if (fd < 0)
        return BOMType::bomFileErr;
    if (fileSize < 2)
        return BOMType::bomNoBOM;
    char buf[4];
    // A file of two or three bytes is read whole, so one that holds nothing but a UTF-8 mark is
    // still recognised.
    const std::size_t want = fileSize < 4 ? static_cast<std::size_t>(fileSize) : 4;
    ssize_t got;
    do {
        // pread leaves the file position alone, so a read interrupted by a signal can simply be
        // repeated from offset 0.
        got = ::pread(fd, buf, want, 0);
    } while (got < 0 && errno == EINTR);
    // Fewer bytes than the given size promised count as a file error, and the position goes back
    // to the start.
    if (got != static_cast<ssize_t>(want)) {
        ::lseek(fd, 0, SEEK_SET);
        return BOMType::bomFileErr;
    }
    const BOMType type = detectBOM(std::string_view(buf, want), markLength);
    ::lseek(fd, markLength, SEEK_SET);
    return type;
}
