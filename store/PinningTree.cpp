/*
 * Lists the cuts of a pinning. FillPinningTree() splits the text into codes and finds the longest;
 * BuildPinningLevel() then recurses one chamber deeper per digit and adds a line when the prefix
 * is complete.
 */
#include "store/PinningTree.h"

#include "foundation/StringList.h"

void BuildPinningLevel(const std::vector<std::string>& codes, const std::string& prefix, std::size_t position,
                       std::size_t maxLength, TStringList& lines)
{
    // The prefix is empty here only when there were no codes at all; no blank line is added then.
    if (position > maxLength) {
        if (!prefix.empty())
            lines.add(prefix);
        return;
    }
    int sum = 0;
    for (const std::string& code : codes) {
        // Ends the stack instead of skipping the code, since later segments sit on this one. For
        // "12;3" the first chamber offers 1 and 1 + 3 = 4, the second only 2: "12" and "42".
        if (code.size() < position)
            break;
        const char c = code[position - 1];
        if (c < '0' || c > '9')
            break;
        sum += c - '0';
        BuildPinningLevel(codes, prefix + static_cast<char>('0' + sum % 10), position + 1, maxLength, lines);
    }
}

void FillPinningTree(std::string_view text, bool withPrefixFields, TStringList& lines)
{
    lines.clear();
    if (withPrefixFields) {
        const std::size_t first = text.find('\t');
        const std::size_t second = first == std::string_view::npos ? first : text.find('\t', first + 1);
        if (second == std::string_view::npos)
            return;
        text = text.substr(second + 1);
    }
    std::vector<std::string> codes;
    std::size_t maxLength = 0;
    std::size_t start = 0;
    // The "<=" lets the last code through when no ";" follows; empty codes between separators are
    // dropped.
    while (start <= text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start) {
            codes.emplace_back(text.substr(start, end - start));
            maxLength = std::max(maxLength, end - start);
        }
        start = end + 1;
    }
    BuildPinningLevel(codes, {}, 1, maxLength, lines);
}
