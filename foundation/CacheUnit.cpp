#include "foundation/CacheUnit.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {

// The system's ANSI code page. Windows-1252 unless the platform setting says otherwise.
// TODO(wiring): read the program-wide ANSI code page once the basic routines provide it.
std::uint16_t defaultAnsiCodePage()
{
    return 1252;
}

constexpr std::uint16_t kCp1252 = 1252;
constexpr std::uint16_t kCpLatin1 = 28591;

// Windows-1252 bytes 0x80..0x9F; the five unassigned bytes map to the C1 control of the same number, as Windows
// does, so that they survive a round trip.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool isSupported(std::uint16_t codePage)
{
    return codePage == kCodePageUtf8 || codePage == kCp1252 || codePage == kCpLatin1;
}

void appendUtf16(std::u16string& out, char32_t cp)
{
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

// Malformed sequences become U+FFFD, one per offending byte.
std::u16string utf8ToUtf16(std::string_view s)
{
    std::u16string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        char32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < s.size() + (extra == 0 ? 1 : 0);
        for (int k = 1; ok && k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            ok = (c & 0xC0) == 0x80;
            cp = (cp << 6) | (c & 0x3F);
        }
        static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (ok && (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        appendUtf16(out, cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

std::u16string singleByteToUtf16(std::string_view s, std::uint16_t codePage)
{
    std::u16string out;
    out.reserve(s.size());
    for (char c : s) {
        const auto b = static_cast<unsigned char>(c);
        out.push_back(codePage == kCp1252 && b >= 0x80 && b <= 0x9F ? kCp1252High[b - 0x80] : char16_t{b});
    }
    return out;
}

std::u16string toUtf16(std::string_view s, std::uint16_t codePage)
{
    return codePage == kCodePageUtf8 ? utf8ToUtf16(s) : singleByteToUtf16(s, codePage);
}

void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

char encodeSingleByte(char32_t cp, std::uint16_t codePage)
{
    if (cp < 0x80 || (cp < 0x100 && (codePage == kCpLatin1 || cp >= 0xA0)))
        return static_cast<char>(cp);
    if (codePage == kCp1252)
        for (int i = 0; i < 32; ++i)
            if (kCp1252High[i] == cp)
                return static_cast<char>(0x80 + i);
    return '?'; // what Windows writes for a character the code page lacks
}

// Lone surrogates become U+FFFD (UTF-8) or "?" (single-byte pages).
std::string fromUtf16(std::u16string_view s, std::uint16_t codePage)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (codePage == kCodePageUtf8)
            appendUtf8(out, cp);
        else
            out.push_back(encodeSingleByte(cp, codePage));
    }
    return out;
}

} // namespace

TGrowingMem::TGrowingMem(std::int32_t growStep) : m_growStep(growStep <= 0 ? kDefaultGrowStep : growStep) {}

bool TGrowingMem::grow(std::int64_t n)
{
    if (n <= 0)
        return true;
    try {
        m_buffer.resize(m_buffer.size() + static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

bool TGrowingMem::reserve(std::int64_t n)
{
    if (bufferLength() >= n)
        return true;
    return grow(n - bufferLength());
}

bool TGrowingMem::appendParts(std::initializer_list<std::string_view> parts)
{
    std::int64_t total = 0;
    for (std::string_view p : parts)
        total += static_cast<std::int64_t>(p.size());
    if (total == 0)
        return true;
    if (free() < total && !grow(total + m_growStep))
        return false;
    for (std::string_view p : parts) {
        std::memcpy(m_buffer.data() + m_used, p.data(), p.size());
        m_used += static_cast<std::int64_t>(p.size());
    }
    return true;
}

bool TGrowingMem::appendBytes(const void* bytes, std::int64_t n)
{
    if (n < 0 || (!bytes && n > 0))
        return false;
    return appendParts({std::string_view(static_cast<const char*>(bytes), static_cast<std::size_t>(n))});
}

bool TGrowingMem::appendStr(std::string_view bytes)
{
    return appendParts({bytes});
}

bool TGrowingMem::appendChar(char byte)
{
    if (free() == 0 && !grow(std::int64_t{m_growStep} + 4))
        return false;
    m_buffer[static_cast<std::size_t>(m_used++)] = byte;
    return true;
}

bool TGrowingMem::append2(std::string_view a, std::string_view b)
{
    return appendParts({a, b});
}

bool TGrowingMem::append3(std::string_view a, std::string_view b, std::string_view c)
{
    return appendParts({a, b, c});
}

void TGrowingMem::setText(std::string_view bytes)
{
    if (bytes.empty()) {
        reset();
        return;
    }
    if (bufferLength() < static_cast<std::int64_t>(bytes.size())) {
        const std::string keep(bytes); // bytes may point into the buffer being released
        releaseBuffer();
        if (!reserve(static_cast<std::int64_t>(keep.size()) + m_growStep))
            return;
        std::memcpy(m_buffer.data(), keep.data(), keep.size());
    } else {
        std::memmove(m_buffer.data(), bytes.data(), bytes.size());
    }
    m_used = static_cast<std::int64_t>(bytes.size());
}

const std::string& TGrowingMem::takeString()
{
    static const std::string empty;
    if (m_used == 0)
        return empty;
    m_buffer.resize(static_cast<std::size_t>(m_used));
    return m_buffer;
}

void TGrowingMem::reset()
{
    m_used = 0;
}

void TGrowingMem::releaseBuffer()
{
    std::string().swap(m_buffer);
    m_used = 0;
}

const char* TGrowingMem::byteAt(std::int64_t position) const
{
    if (position < 1 || position > bufferLength())
        return nullptr;
    return m_buffer.data() + (position - 1);
}

TGrowingString::TGrowingString(std::int32_t growStep, std::uint16_t codePage) : TGrowingMem(growStep)
{
    m_codePage = codePage == 0 ? defaultAnsiCodePage() : codePage;
}

bool TGrowingString::appendConv(std::string_view text, std::uint16_t sourceCodePage)
{
    if (text.empty())
        return true;
    if (m_codePage != kCodePageNone) {
        const std::uint16_t source = sourceCodePage == 0 ? defaultAnsiCodePage() : sourceCodePage;
        // A code page this build cannot convert keeps its bytes rather than losing the text.
        if (source != m_codePage && source != kCodePageNone && isSupported(source) && isSupported(m_codePage))
            return appendUnicode(toUtf16(text, source));
    }
    return appendStr(text);
}

bool TGrowingString::appendUnicode(std::u16string_view text)
{
    if (text.empty())
        return true;
    const std::uint16_t target = m_codePage == kCodePageNone || !isSupported(m_codePage) ? kCodePageUtf8 : m_codePage;
    return appendStr(fromUtf16(text, target));
}

bool TGrowingString::appendSubstr(std::string_view text, std::int64_t index, std::int64_t count,
                                  std::uint16_t sourceCodePage)
{
    index = std::max<std::int64_t>(index, 1);
    if (count <= 0 || index > static_cast<std::int64_t>(text.size()))
        return true;
    return appendConv(text.substr(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count)),
                      sourceCodePage);
}
