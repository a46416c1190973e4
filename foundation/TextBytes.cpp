/*
 * Converts byte strings, UTF-16 units and UTF-8 into one another and tests text for ASCII or UTF-8
 * shape. The in-place conversion goes through utf16BytesToUnicode and then back to bytes.
 * toUtf8Str settles the cases that need no conversion first, isAsciiStr among them, and only then
 * asks for a code-page conversion.
 */
#include "foundation/TextBytes.h"

#include "foundation/TextChars.h"
#include "foundation/Utf16.h"
#include "platform/CodePage.h"

const std::array<std::u16string_view, 8> EntityTexts = {
    u"&apos;", u"&gt;", u"&lt;", u"&amp;", u"&quot;", u"&#0;", u"&#10;", u"&#13;",
};

std::u16string byteCharsToUnicode(std::string_view bytes)
{
    std::u16string out(bytes.size(), u'\0');
    // Without the unsigned cast a byte such as 0xE4 could sign-extend to 0xFFE4 instead of 0x00E4.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        out[i] = static_cast<unsigned char>(bytes[i]);
    return out;
}

std::string asciiFromWide(const char16_t* p, std::int64_t count)
{
    if (!p || count <= 0)
        return {};
    std::string out;
    for (std::int64_t i = 0; i < count; ++i) {
        // One unit of 128 or more discards what was collected, so no partial text is returned.
        if (p[i] >= 128)
            return {};
        out += static_cast<char>(p[i]);
    }
    return out;
}

bool isAsciiStr(std::string_view s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 128)
            return false;
    return true;
}

bool isValidUtf8(const char* p, std::size_t length)
{
    if (!p)
        return length == 0;
    return hasUtf8Shape(std::string_view(p, length));
}

bool utf16BytesToUnicode(std::string_view bytes, std::u16string& out)
{
    out.clear();
    // This test precedes the parity test: a single byte succeeds with empty text, three bytes
    // fail.
    if (bytes.size() < 2)
        return true;
    if (bytes.size() % 2 != 0)
        return false;
    out.resize(bytes.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                       (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return true;
}

bool utf16BytesToUtf8InPlace(std::string& s)
{
    std::u16string units;
    const bool ok = utf16BytesToUnicode(s, units);
    // Runs after a failure too; units is empty then, so the odd bytes do not stay in s.
    s = utf16ToUtf8(units);
    return ok;
}

std::string toUtf8Str(std::string s, std::uint16_t codePage)
{
    if (codePage == kCodePageRawBytes || resolveCodePage(codePage) == kCodePageUtf8 || isAsciiStr(s))
        return s;
    std::string out;
    if (codePageToUtf8(s, codePage, out))
        return out;
    return codePageToUtf8(s, kCodePageWindows1252);
}
