/*
 * Splits comma text into items and writes a single item in that form. splitCommaText is the one
 * parser: commaTextToWords and commaTextUnquote only rejoin its items in different ways, and
 * commaTextQuote adds the quoting that it removes.
 */
#include "foundation/CommaText.h"

#include "foundation/StringCuts.h"

namespace
{

// NUL is not a blank here and also stops an unquoted item, so splitCommaText must cut the text
// before it: a NUL left in would stall its loop. The unsigned cast keeps UTF-8 bytes from 0x80 up
// from counting as blanks.
bool isSpaceOrControl(char c)
{
    return c != '\0' && static_cast<unsigned char>(c) <= ' ';
}

} // namespace

std::vector<std::string> splitCommaText(std::string_view s)
{
    // A NUL ends the text, as it ends the character buffer the format was designed around.
    if (const auto nul = s.find('\0'); nul != std::string_view::npos)
        s = s.substr(0, nul);
    std::vector<std::string> items;
    std::size_t p = 0;
    auto skipBlanks = [&] {
        while (p < s.size() && isSpaceOrControl(s[p]))
            ++p;
    };
    skipBlanks();
    while (p < s.size()) {
        std::string item;
        if (s[p] == '"') {
            ++p;
            while (p < s.size()) {
                if (s[p] == '"') {
                    // A doubled quote stands for one literal quote, a single one closes the item.
                    // Without a closing quote the item runs to the end of the text.
                    if (p + 1 < s.size() && s[p + 1] == '"') {
                        item += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += s[p++];
            }
        } else {
            const std::size_t start = p;
            // On a comma this takes nothing, so "a,,b" yields an empty item between a and b; the
            // comma itself is consumed below.
            while (p < s.size() && static_cast<unsigned char>(s[p]) > ' ' && s[p] != ',')
                ++p;
            item.assign(s.substr(start, p - start));
        }
        items.push_back(std::move(item));
        skipBlanks();
        if (p < s.size() && s[p] == ',') {
            // A comma as the last byte still has an item behind it: "a," gives "a" and an empty
            // item.
            if (p + 1 == s.size())
                items.emplace_back();
            ++p;
            skipBlanks();
        }
    }
    return items;
}

std::string commaTextQuote(std::string_view s)
{
    // An empty text becomes nothing rather than a pair of quotes, so it splits into no item at
    // all.
    if (s.empty())
        return {};
    bool needsQuotes = false;
    for (char c : s) {
        if (static_cast<unsigned char>(c) <= ' ' || c == ',' || c == '"') {
            needsQuotes = true;
            break;
        }
    }
    if (!needsQuotes)
        return std::string(s);
    std::string out = "\"";
    for (char c : s) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string commaTextToWords(std::string_view s)
{
    std::string out;
    for (std::string& item : splitCommaText(s)) {
        trimInPlace(item);
        if (item.empty())
            continue;
        if (!out.empty())
            out += ' ';
        out += item;
    }
    return out;
}

std::string commaTextUnquote(std::string_view s)
{
    std::vector<std::string> items = splitCommaText(s);
    if (items.size() == 1)
        return std::move(items.front());
    std::string out;
    for (const std::string& item : items) {
        out += item;
        out += "\r\n";
    }
    return out;
}
