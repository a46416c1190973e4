#include "foundation/StringList.h"

#include "foundation/TextChars.h"

#include <algorithm>
#include <cstring>

namespace
{

const std::string kEmpty;

bool needsQuotes(std::string_view item)
{
    for (char c : item)
        if (static_cast<unsigned char>(c) <= 0x20 || c == '"' || c == ',')
            return true;
    return false;
}

} // namespace

const std::string& TStringList::strings(int index) const
{
    return validIndex(index) ? m_items[static_cast<std::size_t>(index)].text : kEmpty;
}

void TStringList::setString(int index, std::string text)
{
    if (!validIndex(index))
        return;
    m_items[static_cast<std::size_t>(index)].text = std::move(text);
    changed();
}

void* TStringList::objects(int index) const
{
    return validIndex(index) ? m_items[static_cast<std::size_t>(index)].object : nullptr;
}

void TStringList::setObject(int index, void* object)
{
    if (!validIndex(index))
        return;
    m_items[static_cast<std::size_t>(index)].object = object;
    changed();
}

int TStringList::addObject(std::string text, void* object)
{
    int index = count();
    if (m_sorted) {
        if (find(text, index) && m_duplicates == Duplicates::Ignore)
            return -1;
        // After equal entries, so that equal texts keep the order in which they came.
        while (index < count() && compareStrings(m_items[static_cast<std::size_t>(index)].text, text) == 0)
            ++index;
    }
    insertItem(index, std::move(text), object);
    return index;
}

void TStringList::addStrings(const TStringList& other)
{
    if (&other == this) {
        const TStringList copy(other);
        addStrings(copy);
        return;
    }
    beginUpdate();
    for (const Item& item : other.m_items)
        addObject(item.text, item.object);
    endUpdate();
}

bool TStringList::insert(int index, std::string text, void* object)
{
    if (m_sorted || index < 0 || index > count())
        return false;
    insertItem(index, std::move(text), object);
    return true;
}

void TStringList::insertItem(int index, std::string text, void* object)
{
    index = std::clamp(index, 0, count());
    if (index == count())
        m_items.push_back(Item{std::move(text), object});
    else
        m_items.insert(m_items.begin() + index, Item{std::move(text), object});
    changed();
}

void TStringList::erase(int index)
{
    if (!validIndex(index))
        return;
    m_items.erase(m_items.begin() + index);
    changed();
}

void TStringList::clear()
{
    if (m_items.empty())
        return;
    m_items.clear();
    changed();
}

void TStringList::exchange(int a, int b)
{
    if (!validIndex(a) || !validIndex(b) || a == b)
        return;
    std::swap(m_items[static_cast<std::size_t>(a)], m_items[static_cast<std::size_t>(b)]);
    changed();
}

void TStringList::move(int from, int to)
{
    if (!validIndex(from) || !validIndex(to) || from == to)
        return;
    Item item = std::move(m_items[static_cast<std::size_t>(from)]);
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + to, std::move(item));
    changed();
}

void TStringList::setCapacity(int capacity)
{
    if (capacity > count())
        m_items.reserve(static_cast<std::size_t>(capacity));
}

int TStringList::compareStrings(std::string_view a, std::string_view b) const
{
    if (m_caseSensitive)
        return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    return compareIgnoringAsciiCase(a, b);
}

int TStringList::indexOf(std::string_view text) const
{
    if (m_sorted) {
        int index = 0;
        return find(text, index) ? index : -1;
    }
    for (int i = 0; i < count(); ++i)
        if (compareStrings(m_items[static_cast<std::size_t>(i)].text, text) == 0)
            return i;
    return -1;
}

int TStringList::indexOfObject(const void* object) const
{
    for (int i = 0; i < count(); ++i)
        if (m_items[static_cast<std::size_t>(i)].object == object)
            return i;
    return -1;
}

int TStringList::indexOfName(std::string_view name) const
{
    for (int i = 0; i < count(); ++i) {
        const std::string& line = m_items[static_cast<std::size_t>(i)].text;
        const std::size_t pos = line.find(m_separator);
        if (pos != std::string::npos && compareStrings(std::string_view(line).substr(0, pos), name) == 0)
            return i;
    }
    return -1;
}

std::string TStringList::name(int index) const
{
    const std::string& line = strings(index);
    const std::size_t pos = line.find(m_separator);
    return pos == std::string::npos ? std::string() : line.substr(0, pos);
}

std::string TStringList::valueFromIndex(int index) const
{
    const std::string& line = strings(index);
    const std::size_t pos = line.find(m_separator);
    return pos == std::string::npos ? std::string() : line.substr(pos + 1);
}

std::string TStringList::value(std::string_view name) const
{
    return valueFromIndex(indexOfName(name));
}

void TStringList::setValue(std::string_view name, std::string_view value)
{
    const int index = indexOfName(name);
    if (value.empty()) {
        erase(index);
        return;
    }
    std::string line = std::string(name) + m_separator + std::string(value);
    if (index >= 0)
        setString(index, std::move(line));
    else
        add(std::move(line));
}

void TStringList::setSorted(bool sorted)
{
    if (sorted && !m_sorted) {
        m_sorted = true;
        sort();
    }
    m_sorted = sorted;
}

void TStringList::setCaseSensitive(bool caseSensitive)
{
    if (caseSensitive == m_caseSensitive)
        return;
    m_caseSensitive = caseSensitive;
    if (m_sorted)
        sort();
}

void TStringList::sort()
{
    std::stable_sort(m_items.begin(), m_items.end(),
                     [this](const Item& a, const Item& b) { return compareStrings(a.text, b.text) < 0; });
    changed();
}

void TStringList::customSort(const std::function<int(const TStringList&, int, int)>& compare)
{
    // The comparison works on indexes of this list, so sort a permutation and apply it afterwards.
    std::vector<int> order(m_items.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(*this, a, b) < 0; });
    std::vector<Item> sortedItems;
    sortedItems.reserve(m_items.size());
    for (int i : order)
        sortedItems.push_back(std::move(m_items[static_cast<std::size_t>(i)]));
    m_items = std::move(sortedItems);
    changed();
}

bool TStringList::find(std::string_view text, int& index) const
{
    int lo = 0;
    int hi = count() - 1;
    bool found = false;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = compareStrings(m_items[static_cast<std::size_t>(mid)].text, text);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0)
                found = true; // keep going left: the first of equal entries
        }
    }
    index = lo;
    return found;
}

std::string TStringList::commaText() const
{
    if (count() == 1 && m_items[0].text.empty())
        return "\"\"";
    std::string out;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (i > 0)
            out += ',';
        const std::string& item = m_items[i].text;
        if (!needsQuotes(item)) {
            out += item;
            continue;
        }
        appendDoubleQuoted(out, item);
    }
    return out;
}

void TStringList::setCommaText(std::string_view text)
{
    // Each item's end is found by scanning and the item is made in one piece; the strings of the items held before
    // are reused, so that parsing line after line into one list allocates almost nothing.
    const bool wasEmpty = m_items.empty();
    std::size_t used = 0;
    auto nextItem = [&]() -> std::string& {
        if (used == m_items.size())
            m_items.emplace_back();
        Item& item = m_items[used++];
        item.object = nullptr;
        item.text.clear();
        return item.text;
    };
    const char* data = text.data();
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && isBlankChar(data[i]))
        ++i;
    while (i < n) {
        std::string& item = nextItem();
        if (data[i] == '"') {
            ++i;
            while (i < n) {
                const void* quote = std::memchr(data + i, '"', n - i);
                const std::size_t end = quote ? static_cast<std::size_t>(static_cast<const char*>(quote) - data) : n;
                item.append(data + i, end - i);
                i = end;
                if (i >= n)
                    break;
                if (i + 1 < n && data[i + 1] == '"') {
                    item += '"';
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
        } else {
            std::size_t end = i;
            while (end < n && data[end] != ',' && !isBlankChar(data[end]))
                ++end;
            item.assign(data + i, end - i);
            i = end;
        }
        while (i < n && isBlankChar(data[i]))
            ++i;
        if (i < n && data[i] == ',') {
            // A comma at the very end still separates an empty last item.
            ++i;
            if (i >= n)
                (void)nextItem();
            while (i < n && isBlankChar(data[i]))
                ++i;
        }
    }
    m_items.resize(used);
    if (m_sorted) {
        // A sorted list takes the items at their sorted places, dropping duplicates when it ignores them.
        std::vector<Item> parsed = std::move(m_items);
        m_items.clear();
        beginUpdate();
        for (Item& item : parsed)
            (void)addObject(std::move(item.text), nullptr);
        endUpdate();
    }
    if (!wasEmpty || used > 0)
        changed();
}

std::string TStringList::text() const
{
    std::string out;
    for (const Item& item : m_items) {
        out += item.text;
        out += "\r\n";
    }
    return out;
}

void TStringList::setText(std::string_view text)
{
    beginUpdate();
    clear();
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        add(std::string(text.substr(start, i - start)));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        add(std::string(text.substr(start)));
    endUpdate();
}

void TStringList::endUpdate()
{
    if (m_updateCount == 0)
        return;
    if (--m_updateCount == 0 && m_changedInUpdate) {
        m_changedInUpdate = false;
        if (onChange)
            onChange(*this);
    }
}

void TStringList::changed()
{
    if (m_updateCount > 0) {
        m_changedInUpdate = true;
        return;
    }
    if (onChange)
        onChange(*this);
}
