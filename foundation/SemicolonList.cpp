/*
 * Treats one string as a list of items between semicolons: searching, adding, removing, and
 * converting to and from a string list. Membership and removal wrap both list and item in
 * semicolons, so that "ab" is not found inside "abc". The splitting functions share one template
 * that consumes the rest string from the front, which lets a caller walk a list by calling until
 * the rest is empty.
 */
#include "foundation/SemicolonList.h"

namespace
{

// Head and rest must be two different strings, as head is overwritten while rest is still being
// read. "a;b;c" gives head "a" and rest "b;c"; the separator itself is dropped.
template <typename Str, typename Char> void cutAt(Str& head, Str& rest, Char ch)
{
    const auto pos = rest.find(ch);
    if (pos == Str::npos) {
        head = std::move(rest);
        // A moved-from string has an unspecified value, so it is cleared explicitly; loops that
        // wait for an empty rest depend on this.
        rest.clear();
        return;
    }
    head.assign(rest, 0, pos);
    rest.erase(0, pos + 1);
}

// A list that already ends in ";" gets no second one, so "a" and "a;" both become "a;b".
void appendItem(std::string& list, std::string_view item)
{
    if (!list.empty() && list.back() != ';')
        list += ';';
    list.append(item);
}

} // namespace

// An empty item searches for ";;", so it is found in an empty list and wherever two separators
// meet.
bool isInSemicolonList(std::string_view item, std::string_view list)
{
    std::string needle;
    needle.reserve(item.size() + 2);
    needle += ';';
    needle.append(item);
    needle += ';';
    std::string haystack;
    haystack.reserve(list.size() + 2);
    haystack += ';';
    haystack.append(list);
    haystack += ';';
    return haystack.find(needle) != std::string::npos;
}

void appendToSemicolonList(std::string& list, std::string_view text)
{
    const auto start = text.find_first_not_of(';');
    if (start == std::string_view::npos)
        return;
    text.remove_prefix(start);
    // From ";;x;y" this takes "x"; what follows the next separator is ignored.
    const std::string_view item = text.substr(0, text.find(';'));
    appendItem(list, item);
}

bool addToSemicolonListOnce(std::string& list, std::string_view item)
{
    if (item.empty() || isInSemicolonList(item, list))
        return false;
    appendItem(list, item);
    return true;
}

void removeFromSemicolonList(std::string& list, std::string_view item)
{
    std::string bare;
    for (char c : item)
        if (c != ';')
            bare += c;
    if (bare.empty())
        return;
    const std::string needle = ";" + bare + ";";
    std::string text = ";" + list + ";";
    // Searching again from the kept ";" also catches neighbours such as "a;a".
    for (auto pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos))
        text.erase(pos, needle.size() - 1);
    // The helper semicolons go here together with empty items at the ends; empty items in the
    // middle stay.
    const auto first = text.find_first_not_of(';');
    if (first == std::string::npos) {
        list.clear();
        return;
    }
    const auto last = text.find_last_not_of(';');
    list = text.substr(first, last - first + 1);
}

void nextSemicolonItem(std::string& item, std::string& rest)
{
    cutAt(item, rest, ';');
}

void cutAtChar(std::string& head, std::string& rest, char ch)
{
    cutAt(head, rest, ch);
}

void cutAtDot(std::string& head, std::string& rest)
{
    cutAt(head, rest, '.');
}

void cutAtCharW(std::u16string& head, std::u16string& rest, char16_t ch)
{
    cutAt(head, rest, ch);
}

// For n = 1 in "a;b;c" the loop moves start to 2 and the next separator is at 3, giving "b". The
// last item runs to the end of the text.
std::string getNthItem(int n, char ch, std::string_view text)
{
    if (n < 0)
        return {};
    std::size_t start = 0;
    for (int i = 0; i < n; ++i) {
        const auto pos = text.find(ch, start);
        if (pos == std::string_view::npos)
            return {};
        start = pos + 1;
    }
    const auto end = text.find(ch, start);
    return std::string(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

// "a;;b;" gives "a", an empty line and "b": after "b" the rest is empty and the loop ends.
void semicolonListToStrings(std::string_view list, TStringList& strings)
{
    strings.beginUpdate();
    strings.clear();
    std::string rest(list);
    std::string item;
    while (!rest.empty()) {
        nextSemicolonItem(item, rest);
        strings.add(item);
    }
    strings.endUpdate();
}

std::string stringsToSemicolonList(const TStringList& strings)
{
    std::string result;
    for (int i = 0; i < strings.count(); ++i) {
        if (i > 0)
            result += ';';
        result += strings.strings(i);
    }
    return result;
}
