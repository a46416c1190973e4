/*
 * Keeps an ordered list of UTF-16 lines, each paired with an object pointer that is stored but not
 * freed here. New lines all go in through insertItem, which makes room with growIfFull before it
 * touches the vector; the 8-bit calls convert from UTF-8 and then use the UTF-16 ones. SetTextStr
 * empties the list, lets the byte-order mark pick a decoder and splits the result into lines.
 * m_capacity is the list's own figure for planned room, kept at or above the number of lines and
 * apart from the vector's capacity.
 */
#include "foundation/WideSLUnit.h"

#include "foundation/EncodingDetect.h"
#include "foundation/LocaleCollator.h"
#include "foundation/StringList.h"
#include "foundation/Utf16.h"

#include <QString>

#include <iterator>
#include <utility>

int TWStringList::addW(std::u16string_view text)
{
    return addObjectW(text, nullptr);
}

int TWStringList::addObjectW(std::u16string_view text, void* object)
{
    // The text is copied into its own string before the vector can grow, so a view of one of this
    // list's own lines stays usable, as when AddStrings is given the list itself.
    insertItem(GetCount(), std::u16string(text), object);
    return GetCount() - 1;
}

void TWStringList::insertW(int index, std::u16string_view text, void* object)
{
    if (index < 0 || index > GetCount())
        return;
    insertItem(index, std::u16string(text), object);
}

const std::u16string& TWStringList::getW(int index) const
{
    // The static string lets an index out of range return a reference that outlives the call. A
    // reference to a real line holds only until the list changes.
    static const std::u16string empty;
    return validIndex(index) ? m_items[static_cast<std::size_t>(index)].text : empty;
}

int TWStringList::indexOfW(std::u16string_view text) const
{
    const QCollator& collator = localeCollator(m_caseSensitive);
    const QString wanted = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
    for (int i = 0; i < GetCount(); ++i) {
        const std::u16string& line = m_items[static_cast<std::size_t>(i)].text;
        // Identical units settle the match without a conversion. Both tests run on a line before
        // the next is looked at, so with case ignored a search for "abc" in "ABC", "abc" gives 0,
        // not 1.
        if (line == text)
            return i;
        if (collator.compare(QString::fromStdU16String(line), wanted) == 0)
            return i;
    }
    return -1;
}

std::string TWStringList::Get(int index) const
{
    return utf16ToUtf8(getW(index));
}

int TWStringList::AddObject(std::string_view text, void* object)
{
    return addObjectW(utf8ToUtf16(text), object);
}

void TWStringList::Insert(int index, std::string_view text)
{
    insertW(index, utf8ToUtf16(text), nullptr);
}

int TWStringList::IndexOf(std::string_view text) const
{
    return indexOfW(utf8ToUtf16(text));
}

std::string TWStringList::GetTextStr() const
{
    std::string text;
    for (const Item& item : m_items)
        text += utf16ToUtf8(item.text) + "\r\n";
    return text;
}

void TWStringList::SetTextStr(std::string_view text)
{
    Clear();
    if (text.empty())
        return;
    int markLength = 0;
    const BOMType mark = detectBOM(text, markLength);
    std::string_view rest = text.substr(static_cast<std::size_t>(markLength));
    switch (mark) {
    case BOMType::bomNoBOM: {
        std::size_t pos = 0;
        while (pos < rest.size()) {
            std::size_t end = rest.find_first_of("\r\n", pos);
            if (end == std::string_view::npos)
                end = rest.size();
            Insert(GetCount(), rest.substr(pos, end - pos));
            pos = end;
            // CR and an LF right after it are skipped as one end, but LF CR counts as two:
            // "a\n\rb" gives "a", "" and "b" here, and "a" and "b" in loadUtf16Lines.
            if (pos < rest.size() && rest[pos] == '\r')
                ++pos;
            if (pos < rest.size() && rest[pos] == '\n')
                ++pos;
        }
        break;
    }
    case BOMType::bomUTF8:
        loadUtf16Lines(utf8ToUtf16(rest));
        break;
    case BOMType::bomUTF16LE:
        loadUtf16Lines(utf16LEBytesToUnits(rest));
        break;
    default: // UTF-16BE and UTF-32 are not read
        break;
    }
}

// CR LF and LF CR end one line; CR CR and LF LF end two, the second empty.
void TWStringList::loadUtf16Lines(std::u16string_view text)
{
    auto isLineEnd = [](char16_t unit) { return unit == u'\r' || unit == u'\n'; };
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (!isLineEnd(text[i])) {
            ++i;
            continue;
        }
        addW(text.substr(start, i - start));
        // In "a\n\n\rb" the first LF meets its like and ends "a" alone; the second pairs with the
        // CR and ends an empty line; "b" follows.
        if (i + 1 < text.size() && isLineEnd(text[i + 1]) && text[i + 1] != text[i])
            i += 2;
        else
            i += 1;
        start = i;
    }
    // A text that closes with a line end has start at its size here and gets no extra empty line.
    if (start < text.size())
        addW(text.substr(start));
}

void* TWStringList::GetObject(int index) const
{
    return validIndex(index) ? m_items[static_cast<std::size_t>(index)].object : nullptr;
}

void TWStringList::PutObject(int index, void* object)
{
    if (validIndex(index))
        m_items[static_cast<std::size_t>(index)].object = object;
}

void TWStringList::SetCapacity(int capacity)
{
    if (capacity < GetCount() || capacity == m_capacity)
        return;
    // reserve() never shrinks a vector, so a smaller capacity needs a new one that the lines are
    // moved into.
    if (capacity < static_cast<int>(m_items.capacity())) {
        std::vector<Item> resized;
        resized.reserve(static_cast<std::size_t>(capacity));
        std::move(m_items.begin(), m_items.end(), std::back_inserter(resized));
        m_items.swap(resized);
    } else {
        m_items.reserve(static_cast<std::size_t>(capacity));
    }
    m_capacity = capacity;
}

void TWStringList::AddStrings(const TWStringList& other)
{
    const int otherCount = other.GetCount(); // fixed first: the other list may be this one
    if (GetCount() + otherCount > m_capacity)
        SetCapacity(GetCount() + otherCount);
    for (int i = 0; i < otherCount; ++i)
        addObjectW(other.getW(i), other.GetObject(i));
}

void TWStringList::AddStrings(const TStringList& other)
{
    for (const TStringList::Item& item : other.items())
        AddObject(item.text, item.object);
}

void TWStringList::Clear()
{
    m_items.clear();
    // clear() alone would keep the memory. With m_capacity back at 0 the next insertion grows to 4
    // again.
    m_items.shrink_to_fit();
    m_capacity = 0;
}

void TWStringList::Delete(int index)
{
    if (validIndex(index))
        m_items.erase(m_items.begin() + index);
}

void TWStringList::Exchange(int i, int j)
{
    if (validIndex(i) && validIndex(j))
        std::swap(m_items[static_cast<std::size_t>(i)], m_items[static_cast<std::size_t>(j)]);
}

void TWStringList::Move(int from, int to)
{
    // An index outside the list would otherwise insert an empty line.
    if (from == to || !validIndex(from) || !validIndex(to))
        return;
    Item item = std::move(m_items[static_cast<std::size_t>(from)]);
    m_items.erase(m_items.begin() + from);
    // The erase has shifted later lines down, yet "to" needs no correction, as it names the final
    // place: Move(0, 2) on A B C D leaves B C D, then B C A D.
    m_items.insert(m_items.begin() + to, std::move(item));
}

void TWStringList::growIfFull()
{
    if (GetCount() < m_capacity)
        return;
    // Small lists grow by fixed steps, larger ones by a quarter: 0, 4, 8, 12, 28, 44, 60, 76, 95.
    int step = m_capacity < 9 ? 4 : m_capacity < 65 ? 16 : m_capacity / 4;
    SetCapacity(m_capacity + step);
}

void TWStringList::insertItem(int index, std::u16string text, void* object)
{
    growIfFull();
    m_items.insert(m_items.begin() + index, Item{std::move(text), object});
}
