/*
 * Turns a list of strings into one comma-separated line and back, and looks up "key=value" items
 * in the parsed list. Writing quotes whatever would confuse the reader, so a list passed through
 * makeCommaText and then parseCommaText comes back item for item, empty ones included. The lookups
 * work on that parsed list, and parseDecimal checks number texts on its own. Nothing here keeps
 * state between calls.
 */
#include "store/CommaText.h"

namespace {

// The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there and
// count as blank.
bool isBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

bool needsQuotes(std::string_view item)
{
    for (char c : item)
        if (isBlank(c) || c == '"' || c == ',')
            return true;
    return false;
}

} // namespace

std::string commaTextItem(std::string_view item)
{
    if (!needsQuotes(item))
        return std::string(item);
    std::string out;
    out.reserve(item.size() + 2);
    out += '"';
    for (char c : item) {
        // An inner quote is written twice: a"b becomes "a""b".
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string makeCommaText(const std::vector<std::string>& items)
{
    // A single empty item must survive as such, not as an empty line.
    if (items.size() == 1 && items[0].empty())
        return "\"\"";
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ',';
        out += commaTextItem(items[i]);
    }
    return out;
}

// Malformed text is never refused: an unclosed quote runs to the end of the text, and "a"b gives
// the two items a and b.
std::vector<std::string> parseCommaText(std::string_view text)
{
    std::vector<std::string> items;
    std::size_t p = 0;
    const std::size_t n = text.size();
    auto skipBlanks = [&] {
        while (p < n && isBlank(text[p]))
            ++p;
    };
    skipBlanks();
    while (p < n) {
        std::string item;
        if (text[p] == '"') {
            ++p;
            while (p < n) {
                if (text[p] == '"') {
                    if (p + 1 < n && text[p + 1] == '"') {
                        item += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            std::size_t start = p;
            while (p < n && !isBlank(text[p]) && text[p] != ',')
                ++p;
            item.assign(text.substr(start, p - start));
        }
        items.push_back(std::move(item));
        skipBlanks();
        if (p < n && text[p] == ',') {
            // Only a comma as the very last character adds an empty item: "a," gives two items,
            // "a, " one. In "a,,b" the middle item comes from the unquoted branch, which stops at
            // once on the second comma.
            if (p + 1 == n)
                items.emplace_back();
            ++p;
            skipBlanks();
        }
    }
    return items;
}

namespace {

bool startsWithKeyNoCase(std::string_view item, std::string_view key)
{
    // The length test comes first so that item[key.size()] exists; "ks=" passes with an empty
    // value, "ks" alone does not.
    if (item.size() <= key.size() || item[key.size()] != '=')
        return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        char a = item[i], b = key[i];
        if (a >= 'a' && a <= 'z')
            a = static_cast<char>(a - 32);
        if (b >= 'a' && b <= 'z')
            b = static_cast<char>(b - 32);
        if (a != b)
            return false;
    }
    return true;
}

} // namespace

// The pointer leads into items and holds only as long as that vector is unchanged. With duplicate
// keys the first one wins.
const std::string* findItem(const std::vector<std::string>& items, std::string_view key)
{
    if (key.empty() || key.size() > 30)
        return nullptr;
    for (const auto& item : items)
        if (startsWithKeyNoCase(item, key))
            return &item;
    return nullptr;
}

// A missing key and an empty value both give an empty string; findItem tells them apart.
std::string itemValue(const std::vector<std::string>& items, std::string_view key)
{
    const std::string* item = findItem(items, key);
    return item ? item->substr(key.size() + 1) : std::string();
}

bool parseDecimal(std::string_view text, long long& value)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Ten digits at most keep v far from overflow before the range check. Leading zeros count too,
    // so 00000000001 is refused.
    if (i == text.size() || text.size() - i > 10)
        return false;
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
    }
    v = negative ? -v : v;
    // Checked after the sign is applied: -2147483648 passes, 2147483648 does not. On failure value
    // keeps what it held.
    if (v < -2147483648LL || v > 2147483647LL)
        return false;
    value = v;
    return true;
}
