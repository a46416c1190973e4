#include "store/RecordFieldText.h"

#include "foundation/DateClock.h"
#include "foundation/TextChars.h"
#include "store/MiniDBUnit.h"
#include "store/RecordParseCount.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
std::atomic<std::int64_t> lineCharsScanned{0};
} // namespace

std::int64_t StoredLineCharsScanned()
{
    return lineCharsScanned.load(std::memory_order_relaxed);
}

namespace recordtext
{

void noteLineCharsScanned(std::size_t count)
{
    lineCharsScanned.fetch_add(static_cast<std::int64_t>(count), std::memory_order_relaxed);
}

bool parseInt32(std::string_view text, std::int32_t& value)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    if (i == text.size())
        return false;
    std::int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
        if (v > static_cast<std::int64_t>(INT32_MAX) + 1)
            return false;
    }
    if (negative)
        v = -v;
    if (v > INT32_MAX || v < INT32_MIN)
        return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

std::int32_t int32Or0(std::string_view text)
{
    std::int32_t v = 0;
    return parseInt32(text, v) ? v : 0;
}

std::int32_t idOf(std::string_view text)
{
    std::int32_t v = 0;
    return parseInt32(text, v) && v > 0 ? v : 0;
}

std::string linkKey(std::uint8_t kind)
{
    return "l" + std::to_string(kind);
}

std::string attrKey(std::int32_t partner)
{
    return "o" + std::to_string(partner);
}

int linkKindOfKey(std::string_view key)
{
    if (key.size() < 2 || key.size() > 4 || (key[0] != 'l' && key[0] != 'L'))
        return -1;
    int kind = 0;
    for (std::size_t i = 1; i < key.size(); ++i) {
        if (key[i] < '0' || key[i] > '9')
            return -1;
        kind = kind * 10 + (key[i] - '0');
    }
    return kind <= 255 ? kind : -1;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    return equalsIgnoringAsciiCase(a, b);
}

std::string_view keyOfItem(std::string_view item)
{
    std::size_t eq = item.find('=');
    return eq == std::string_view::npos ? item : item.substr(0, eq);
}

namespace
{

// The end of an unquoted item: the first comma or blank (a character up to 0x20) from start on.
std::size_t plainItemEnd(std::string_view line, std::size_t start)
{
    // Sixteen characters at a time: a long link list (a key's thousands of holders) is passed over at the speed of
    // memory when a field behind it, or one the line lacks, is read.
    std::size_t i = start;
#if defined(__SSE2__)
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i blank = _mm_set1_epi8(0x20);
    while (i + 16 <= line.size()) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + i));
        // A comma, or a character up to 0x20 (the smaller of it and 0x20 is itself).
        const __m128i ends =
            _mm_or_si128(_mm_cmpeq_epi8(chars, comma), _mm_cmpeq_epi8(_mm_min_epu8(chars, blank), chars));
        if (const int found = _mm_movemask_epi8(ends); found != 0)
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(found)));
        i += 16;
    }
#endif
    while (i < line.size() && line[i] != ',' && static_cast<unsigned char>(line[i]) > 0x20)
        ++i;
    return i;
}

// The end of the quoted item starting at start (its opening quote): past its closing quote, a doubled quote being
// one quote of the text. A long quoted list is passed over at the speed of memory.
std::size_t quotedItemEnd(std::string_view line, std::size_t start)
{
    const std::size_t n = line.size();
    std::size_t i = start;
    for (++i; i < n; ++i) {
        i = std::min(line.find('"', i), n);
        if (i >= n)
            break;
        if (i + 1 < n && line[i + 1] == '"')
            ++i;
        else
            break;
    }
    return i < n ? i + 1 : i;
}

// From the end of an item to the start of the next: blanks, one comma, blanks.
std::size_t nextItemStart(std::string_view line, std::size_t i)
{
    const auto blank = [&](std::size_t at) { return static_cast<unsigned char>(line[at]) <= 0x20; };
    while (i < line.size() && blank(i))
        ++i;
    if (i < line.size() && line[i] == ',')
        ++i;
    while (i < line.size() && blank(i))
        ++i;
    return i;
}

} // namespace

bool findPlainItem(std::string_view line, std::string_view key, std::size_t& begin, std::size_t& end)
{
    const auto blank = [&](std::size_t i) { return static_cast<unsigned char>(line[i]) <= 0x20; };
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (i < n && blank(i))
        ++i;
    while (i < n) {
        const std::size_t start = i;
        if (line[i] == '"') {
            if (line.size() - i > key.size() && equalsNoCase(line.substr(i + 1, key.size()), key))
                return false;
            i = quotedItemEnd(line, i);
        } else {
            i = plainItemEnd(line, i);
            if (i - start >= key.size() && equalsNoCase(line.substr(start, key.size()), key)) {
                begin = start;
                end = i;
                noteLineCharsScanned(i);
                return true;
            }
        }
        i = nextItemStart(line, i);
    }
    noteLineCharsScanned(n);
    begin = end = n;
    return true;
}

std::string storedItemValue(std::string_view line, std::string_view key)
{
    const std::size_t n = line.size();
    std::size_t i = nextItemStart(line, 0);
    while (i < n) {
        if (line[i] == '"') {
            // A key holds no quote: the item is wanted when its text right after the quote starts with the key.
            const bool wanted = n - i > key.size() && equalsNoCase(line.substr(i + 1, key.size()), key);
            std::string text;
            for (++i; i < n;) {
                const std::size_t quote = std::min(line.find('"', i), n);
                if (wanted)
                    text.append(line.substr(i, quote - i));
                i = quote + 1;
                if (quote >= n || i >= n || line[i] != '"')
                    break;
                if (wanted)
                    text += '"'; // a doubled quote is one quote of the text
                ++i;
            }
            if (wanted)
                return text.erase(0, key.size());
        } else {
            const std::size_t start = i;
            i = plainItemEnd(line, i);
            if (i - start >= key.size() && equalsNoCase(line.substr(start, key.size()), key)) {
                noteLineCharsScanned(i);
                return std::string(line.substr(start + key.size(), i - start - key.size()));
            }
        }
        i = nextItemStart(line, i);
    }
    noteLineCharsScanned(n);
    return {};
}

std::vector<ItemSpan> itemSpansOfLine(std::string_view line)
{
    std::vector<ItemSpan> spans;
    const std::size_t n = line.size();
    std::size_t i = nextItemStart(line, 0);
    while (i < n) {
        ItemSpan span;
        span.begin = i;
        i = line[i] == '"' ? quotedItemEnd(line, i) : plainItemEnd(line, i);
        span.end = i;
        // A key holds neither a quote nor a blank: the "=" looked for lies before the first of them.
        const std::size_t from = span.begin + (line[span.begin] == '"' ? 1 : 0);
        const std::size_t eq = line.substr(0, span.end).find_first_of("=\"", from);
        if (eq != std::string_view::npos && line[eq] == '=')
            span.keyEnd = eq + 1;
        spans.push_back(span);
        i = nextItemStart(line, i);
    }
    noteLineCharsScanned(n);
    return spans;
}

bool isLongLine(std::size_t length)
{
    return length >= 4096;
}

std::int32_t longLineToReadInPlace(const TMiniDB& db, std::int32_t id, std::string_view key)
{
    const TQStringList* records = db.recordList();
    if (id <= 0 || id == db.currentRecordId() || !records || key.empty() || key.size() > TQStringList::kMaxNameLength)
        return -1;
    const std::int32_t index = db.lineOfId(id);
    return index >= 0 && isLongLine(records->lengthOf(index)) ? index : -1;
}

std::string utcStampNow()
{
    using namespace std::chrono;
    const auto now = floor<seconds>(dateClock().now());
    const auto day = floor<days>(now);
    const year_month_day ymd{day};
    const hh_mm_ss<seconds> time{now - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

} // namespace recordtext
