/*
 * Converts text between UTF-8 and byte code pages. Each conversion first resolves page 0 to the
 * ANSI page and then takes one of three ways: UTF-8 is copied, a page with a SingleByteTable goes
 * through that table, and the remaining pages go to Qt's converters. A null from tableFor
 * therefore means multi-byte or unsupported, and the multi-byte helpers tell the two apart by the
 * converter name. Tables are built once per page and shared by all callers under a lock.
 */
#include "platform/CodePage.h"

#include "foundation/TextChars.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

// Read anew by each call that passes page 0, so a change applies from the next conversion on.
// Tables are kept by page number and need no rebuilding.
std::uint16_t gAnsiCodePage = kCodePageWindows1252;

namespace
{

constexpr char16_t kReplacementChar = 0xFFFD;

// Indexed by byte minus 0x80, for bytes 0x80 to 0x9F; the rest of Windows-1252 equals the Unicode
// number. The order is therefore part of the data: 0x2122 at index 25 is byte 0x99.
constexpr std::array<char16_t, 32> k1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// One byte -> one character pages; converting them through a table keeps large files fast.
struct SingleByteTable {
    // U+FFFD marks a byte the page does not define. Such bytes have no entry in fromUnicode, so
    // encoding cannot produce them.
    std::array<char16_t, 256> toUnicode{};
    std::map<char32_t, unsigned char> fromUnicode;
    bool keepsAscii = false; // bytes below 0x80 stand for themselves, so ASCII text passes unconverted
};

// The name the system's converter knows a code page by; empty when the program does not offer it.
const char* converterName(std::uint16_t cp, bool& singleByte)
{
    // singleByte stays true only for a name from the first switch. Pages 1252 and 28591 are absent
    // because makeTable fills them without a converter. A new page belongs in the switch that fits
    // its width, as that decides between table and converter.
    singleByte = true;
    switch (cp) {
    case 437:
        return "IBM437";
    case 850:
        return "IBM850";
    case 852:
        return "IBM852";
    case 866:
        return "IBM866";
    case 874:
        return "windows-874";
    case 1250:
        return "windows-1250";
    case 1251:
        return "windows-1251";
    case 1253:
        return "windows-1253";
    case 1254:
        return "windows-1254";
    case 1255:
        return "windows-1255";
    case 1256:
        return "windows-1256";
    case 1257:
        return "windows-1257";
    case 1258:
        return "windows-1258";
    case 20866:
        return "KOI8-R";
    case 21866:
        return "KOI8-U";
    case 28592:
        return "ISO-8859-2";
    case 28593:
        return "ISO-8859-3";
    case 28594:
        return "ISO-8859-4";
    case 28595:
        return "ISO-8859-5";
    case 28596:
        return "ISO-8859-6";
    case 28597:
        return "ISO-8859-7";
    case 28598:
        return "ISO-8859-8";
    case 28599:
        return "ISO-8859-9";
    case 28600:
        return "ISO-8859-10";
    case 28601:
        return "ISO-8859-11";
    case 28603:
        return "ISO-8859-13";
    case 28604:
        return "ISO-8859-14";
    case 28605:
        return "ISO-8859-15";
    default:
        break;
    }
    singleByte = false;
    switch (cp) {
    case 932:
        return "Shift_JIS";
    case 936:
        return "GBK";
    case 949:
        return "windows-949";
    case 950:
        return "Big5";
    case kCodePageUtf7:
        return "UTF-7";
    default:
        return "";
    }
}

// Returns a table the caller must take ownership of, or null when the page is not single-byte or
// the converter is not available.
const SingleByteTable* makeTable(std::uint16_t cp)
{
    auto table = std::make_unique<SingleByteTable>();
    if (cp == kCodePageWindows1252 || cp == kCodePageLatin1) {
        for (int b = 0; b < 256; ++b)
            table->toUnicode[b] =
                (cp == kCodePageWindows1252 && b >= 0x80 && b < 0xA0) ? k1252High[b - 0x80] : static_cast<char16_t>(b);
    } else {
        bool singleByte = false;
        const char* name = converterName(cp, singleByte);
        if (!singleByte)
            return nullptr;
        for (int b = 0; b < 256; ++b) {
            // A fresh decoder for each byte keeps hasError about that byte alone; an undefined
            // byte would otherwise mark those after it as bad too.
            QStringDecoder dec(name, QStringDecoder::Flag::Stateless);
            if (!dec.isValid())
                return nullptr;
            const char byte = static_cast<char>(b);
            QString s = dec.decode(QByteArrayView(&byte, 1));
            table->toUnicode[b] = (s.size() == 1 && !dec.hasError()) ? s.at(0).unicode() : kReplacementChar;
        }
    }
    table->keepsAscii = true;
    for (int b = 0; b < 0x80; ++b)
        table->keepsAscii = table->keepsAscii && table->toUnicode[b] == static_cast<char16_t>(b);
    // Runs downwards so that the lowest byte is stored last and wins where several bytes stand for
    // the same character.
    for (int b = 255; b >= 0; --b) {
        char16_t u = table->toUnicode[b];
        if (u != kReplacementChar)
            table->fromUnicode[u] = static_cast<unsigned char>(b);
    }
    return table.release();
}

// Tables are made on first use and live for the run.
const SingleByteTable* lockedTableFor(std::uint16_t cp)
{
    static std::mutex mutex;
    static std::map<std::uint16_t, std::unique_ptr<const SingleByteTable>> tables;
    std::lock_guard lock(mutex);
    auto it = tables.find(cp);
    // A null result is stored as well, so a multi-byte or unknown page is not tried again on every
    // call. Entries are never removed, which keeps the returned pointer valid after the lock is
    // released.
    if (it == tables.end())
        it = tables.emplace(cp, std::unique_ptr<const SingleByteTable>(makeTable(cp))).first;
    return it->second.get();
}

// The ANSI page is asked for every line of a file: its table is kept at hand without the lock.
const SingleByteTable* tableFor(std::uint16_t cp)
{
    // Initialised once, even when threads arrive together. Only page 1252 takes this short way;
    // another page set as gAnsiCodePage still goes through the lock.
    static const SingleByteTable* const windows1252 = lockedTableFor(kCodePageWindows1252);
    return cp == kCodePageWindows1252 ? windows1252 : lockedTableFor(cp);
}

// Reads one code point of UTF-8; an invalid sequence consumes one byte and gives U+FFFD.
char32_t nextCodePoint(std::string_view s, std::size_t& i)
{
    // Length 0 reports a malformed sequence. Stepping a single byte lets reading resume at the
    // next valid character, and i moves forward on each call, so the callers' loops end.
    const Utf8Sequence seq = wellFormedUtf8At(s, i);
    if (seq.length == 0) {
        ++i;
        return kReplacementChar;
    }
    i += seq.length;
    return seq.codePoint;
}

bool decodeMultiByte(std::string_view bytes, std::uint16_t cp, std::string& out)
{
    bool singleByte = false;
    const char* name = converterName(cp, singleByte);
    QStringDecoder dec(name, QStringDecoder::Flag::Stateless);
    // An unknown page has an empty name. out is left alone in that case, and the callers have
    // emptied it before.
    if (!*name || !dec.isValid())
        return false;
    QString s = dec.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    QByteArray u8 = s.toUtf8();
    out.assign(u8.constData(), static_cast<std::size_t>(u8.size()));
    return true;
}

bool encodeMultiByte(std::string_view utf8, std::uint16_t cp, std::string& out)
{
    bool singleByte = false;
    const char* name = converterName(cp, singleByte);
    QStringEncoder enc(name, QStringEncoder::Flag::Stateless);
    if (!*name || !enc.isValid())
        return false;
    QByteArray bytes = enc.encode(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
    out.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return true;
}

} // namespace

std::uint16_t resolveCodePage(std::uint16_t codePage)
{
    return codePage == 0 ? gAnsiCodePage : codePage;
}

bool isCodePageSupported(std::uint16_t codePage)
{
    const std::uint16_t cp = resolveCodePage(codePage);
    // UTF-8 has no table and no converter name here, so it is tested by itself. Page 1200 has
    // neither, and so counts as unsupported.
    if (cp == kCodePageUtf8 || tableFor(cp))
        return true;
    bool singleByte = false;
    const char* name = converterName(cp, singleByte);
    return *name && QStringDecoder(name).isValid();
}

char16_t windows1252ToUnicode(unsigned char byte)
{
    return (byte >= 0x80 && byte < 0xA0) ? k1252High[byte - 0x80] : static_cast<char16_t>(byte);
}

int unicodeToWindows1252(char32_t ch)
{
    // These ranges have the same number in both. The gap from 0x80 to 0x9F needs the search:
    // U+20AC is found at index 0 and gives 0x80, while U+0080 is not in the table and gives -1.
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return static_cast<int>(ch);
    for (int i = 0; i < 32; ++i)
        if (k1252High[i] == ch)
            return 0x80 + i;
    return -1;
}

// Empty text counts as ASCII. There is no early exit; 13 bytes are read as one word and five
// single bytes.
bool isAsciiText(std::string_view text)
{
    // Eight bytes at a time: a set top bit in any of them shows in the or of the words.
    const char* p = text.data();
    std::size_t n = text.size();
    std::uint64_t any = 0;
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t word = 0;
        // memcpy because the text may start at any address, where reading a 64-bit value directly
        // could be misaligned.
        std::memcpy(&word, p, 8);
        any |= word;
    }
    for (; n > 0; ++p, --n)
        any |= static_cast<unsigned char>(*p);
    return (any & 0x8080808080808080ULL) == 0;
}

bool codePageKeepsAscii(std::uint16_t codePage)
{
    const std::uint16_t cp = resolveCodePage(codePage);
    if (cp == kCodePageUtf8)
        return true;
    // Multi-byte pages have no table and so answer false, even when they are supported.
    const SingleByteTable* table = tableFor(cp);
    return table && table->keepsAscii;
}

bool fitsCodePage(std::string_view utf8, std::uint16_t codePage)
{
    const std::uint16_t cp = resolveCodePage(codePage);
    // ASCII text is taken to fit any supported page, which spares the table lookups and the round
    // trip below.
    if (isAsciiText(utf8))
        return isCodePageSupported(cp);
    if (cp == kCodePageUtf8)
        return true; // passed on unchanged
    const SingleByteTable* table = tableFor(cp);
    if (!table) {
        // Multi-byte pages: the text fits when it comes back unchanged.
        std::string bytes;
        std::string back;
        return encodeMultiByte(utf8, cp, bytes) && decodeMultiByte(bytes, cp, back) && back == utf8;
    }
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t ch = nextCodePoint(utf8, i);
        // U+FFFD is what nextCodePoint gives for malformed input, and no table holds it, so broken
        // text and a real U+FFFD are both refused.
        if (ch == kReplacementChar || table->fromUnicode.find(ch) == table->fromUnicode.end())
            return false;
    }
    return true;
}

// Adds to out without clearing it. U+20AC takes the three-byte branch and gives E2 82 AC.
void appendUtf8(std::string& out, char32_t ch)
{
    // Replaced before the length is chosen, since surrogates would otherwise pass through the
    // three-byte branch as invalid UTF-8.
    if ((ch >= 0xD800 && ch <= 0xDFFF) || ch > 0x10FFFF)
        ch = kReplacementChar;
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

bool codePageToUtf8(std::string_view bytes, std::uint16_t codePage, std::string& out)
{
    // Emptied first so that a false return leaves nothing behind; bytes must therefore not be a
    // view into out.
    out.clear();
    const std::uint16_t cp = resolveCodePage(codePage);
    if (cp == kCodePageUtf8) {
        out.assign(bytes);
        return true;
    }
    const SingleByteTable* table = tableFor(cp);
    if (!table)
        return decodeMultiByte(bytes, cp, out);
    if (table->keepsAscii && isAsciiText(bytes)) {
        out.assign(bytes);
        return true;
    }
    // A guess for mostly ASCII text: 800 bytes reserve 900. Characters above 0x7F take two or
    // three bytes, and the string grows by itself when there are more of them.
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
            out += c;
        else
            appendUtf8(out, table->toUnicode[b]);
    }
    return true;
}

// Drops the success flag: an unsupported page gives an empty string, just as empty input does.
std::string codePageToUtf8(std::string_view bytes, std::uint16_t codePage)
{
    std::string out;
    (void)codePageToUtf8(bytes, codePage, out);
    return out;
}

bool utf8ToCodePage(std::string_view utf8, std::uint16_t codePage, std::string& out)
{
    out.clear();
    const std::uint16_t cp = resolveCodePage(codePage);
    if (cp == kCodePageUtf8) {
        out.assign(utf8);
        return true;
    }
    const SingleByteTable* table = tableFor(cp);
    if (!table)
        return encodeMultiByte(utf8, cp, out);
    if (table->keepsAscii && isAsciiText(utf8)) {
        out.assign(utf8);
        return true;
    }
    // Enough without growing, as every character takes at least one byte of UTF-8 and gives
    // exactly one byte here.
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        // In page 1252 the bytes C3 A9 become the single byte E9. A malformed sequence advances
        // one byte at a time, so FF FE becomes two question marks.
        const char32_t ch = nextCodePoint(utf8, i);
        auto it = table->fromUnicode.find(ch);
        out += (ch != kReplacementChar && it != table->fromUnicode.end()) ? static_cast<char>(it->second) : '?';
    }
    return true;
}

// An empty result may mean an unsupported page as well as empty text; callers that must tell them
// apart need the overload returning bool.
std::string utf8ToCodePage(std::string_view utf8, std::uint16_t codePage)
{
    std::string out;
    (void)utf8ToCodePage(utf8, codePage, out);
    return out;
}
