#include "foundation/TextBytes.h"

const std::array<std::u16string_view, 8> EntityTexts = {
    u"&apos;", u"&gt;", u"&lt;", u"&amp;", u"&quot;", u"&#0;", u"&#10;", u"&#13;",
};

namespace {

void appendUtf8(std::string& out, char32_t ch)
{
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (ch >> 18));
        out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
}

std::string utf16UnitsToUtf8(std::u16string_view units)
{
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

// Windows-1252 0x80..0x9F; the five undefined bytes keep their C1 value so that every byte survives.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr std::uint16_t kCpLatin1 = 28591;

} // namespace

std::u16string byteCharsToUnicode(std::string_view bytes)
{
    std::u16string out(bytes.size(), u'\0');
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
    std::size_t i = 0;
    while (i < length) {
        const auto b = static_cast<unsigned char>(p[i]);
        std::size_t follow;
        if (b < 0x80)
            follow = 0;
        else if ((b & 0xE0) == 0xC0)
            follow = 1;
        else if ((b & 0xF0) == 0xE0)
            follow = 2;
        else if ((b & 0xF8) == 0xF0)
            follow = 3;
        else
            return false;
        if (follow > length - i - 1)
            return false;
        for (std::size_t k = 1; k <= follow; ++k)
            if ((static_cast<unsigned char>(p[i + k]) & 0xC0) != 0x80)
                return false;
        i += follow + 1;
    }
    return true;
}

bool utf16BytesToUnicode(std::string_view bytes, std::u16string& out)
{
    out.clear();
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
    s = utf16UnitsToUtf8(units);
    return ok;
}

std::string toUtf8Str(std::string s, std::uint16_t codePage)
{
    if (codePage == kCpUtf8Tag || codePage == kCpRawBytes || isAsciiStr(s))
        return s;
    std::string out;
    out.reserve(s.size() + s.size() / 2);
    for (char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 && b < 0xA0 && codePage != kCpLatin1)
            appendUtf8(out, kCp1252High[b - 0x80]);
        else
            appendUtf8(out, b);
    }
    return out;
}

std::u16string htmlEscapeW(std::u16string_view s)
{
    auto entityOf = [](char16_t c) -> int {
        switch (c) {
        case u'\'':
            return 0;
        case u'>':
            return 1;
        case u'<':
            return 2;
        case u'&':
            return 3;
        case u'"':
            return 4;
        default:
            return -1;
        }
    };
    std::size_t length = 0;
    for (char16_t c : s) {
        const int e = entityOf(c);
        length += e < 0 ? 1 : EntityTexts[static_cast<std::size_t>(e)].size();
    }
    std::u16string out;
    out.reserve(length);
    for (char16_t c : s) {
        const int e = entityOf(c);
        if (e < 0)
            out += c;
        else
            out.append(EntityTexts[static_cast<std::size_t>(e)]);
    }
    return out;
}
