#include "foundation/ItemListUnit.h"

#include <algorithm>
#include <new>
#include <unordered_set>

const std::array<std::string_view, 13> TransferModeNames = {
    "", "Order", "Issuance", "Return", "Damaged", "Lost", "Found", "NotDamaged", "", "", "", "", "",
};

int TItemList::add(TItemValue value)
{
    if (m_count == m_capacity) {
        const int step = m_capacity <= 64 ? 16 : std::min(m_capacity / 4, 1000);
        if (std::int64_t{m_capacity} + step > kMaxCapacity || !setCapacity(m_capacity + step))
            return -1;
    }
    m_items[m_count] = value;
    return m_count++;
}

int TItemList::indexOf(TItemValue value) const
{
    for (int i = 0; i < m_count; ++i)
        if (m_items[i] == value)
            return i;
    return -1;
}

void TItemList::deleteAt(int index)
{
    if (index < 0 || index >= m_count)
        return;
    std::copy(m_items.get() + index + 1, m_items.get() + m_count, m_items.get() + index);
    --m_count;
}

int TItemList::remove(TItemValue value)
{
    const int index = indexOf(value);
    if (index >= 0)
        deleteAt(index);
    return index;
}

void TItemList::clear()
{
    m_items.reset();
    m_count = 0;
    m_capacity = 0;
}

bool TItemList::setCapacity(int n)
{
    if (n < m_count || n > kMaxCapacity)
        return false;
    if (n == m_capacity)
        return true;
    std::unique_ptr<TItemValue[]> fresh;
    if (n > 0) {
        fresh.reset(new (std::nothrow) TItemValue[static_cast<std::size_t>(n)]);
        if (!fresh)
            return false;
        std::copy(m_items.get(), m_items.get() + m_count, fresh.get());
    }
    m_items = std::move(fresh);
    m_capacity = n;
    return true;
}

bool TItemList::ensureCapacity(int n)
{
    return m_capacity < n ? setCapacity(n) : true;
}

bool TItemList::addList(const TItemList* other)
{
    if (!other || other->m_count == 0)
        return true;
    const std::int64_t total = std::int64_t{m_count} + other->m_count;
    if (total > kMaxCapacity || !ensureCapacity(static_cast<int>(total)))
        return false;
    // Reads through other after the reallocation, so adding a list to itself works too.
    std::copy(other->m_items.get(), other->m_items.get() + other->m_count, m_items.get() + m_count);
    m_count = static_cast<std::int32_t>(total);
    return true;
}

void TItemList::sort(const TItemCompare& compare)
{
    if (m_items && m_count > 0)
        quickSort(0, m_count - 1, compare);
}

void TItemList::quickSort(int low, int high, const TItemCompare& compare)
{
    TItemValue* items = m_items.get();
    while (low < high) {
        const TItemValue pivot = items[(low + high) / 2];
        int i = low;
        int j = high;
        do {
            // The bounds only matter for a compare function that contradicts itself; a consistent one stops at
            // the pivot's value before leaving the range.
            while (i < high && compare(items[i], pivot) < 0)
                ++i;
            while (j > low && compare(items[j], pivot) > 0)
                --j;
            if (i <= j) {
                std::swap(items[i], items[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        // The two parts are independent, so recursing into the smaller one gives the same order while keeping the
        // stack depth logarithmic.
        if (j - low < high - i) {
            if (low < j)
                quickSort(low, j, compare);
            low = i;
        } else {
            if (i < high)
                quickSort(i, high, compare);
            high = j;
        }
    }
}

void TItemList::removeDuplicates()
{
    std::unordered_set<TItemValue> seen;
    seen.reserve(static_cast<std::size_t>(m_count));
    int kept = 0;
    for (int i = 0; i < m_count; ++i)
        if (seen.insert(m_items[i]).second)
            m_items[kept++] = m_items[i];
    m_count = kept;
}

std::int32_t compareDescending(TItemValue a, TItemValue b)
{
    return b > a ? 1 : (b < a ? -1 : 0);
}

void clearIdsByKind(TIdsByKind& table)
{
    table.fill(0);
}
