/*
 * Keeps 32-bit integers in one heap block whose first m_count of m_capacity slots are in use. Both
 * add and addList grow it through setCapacity, which reports a refused size or allocation as false
 * and leaves the list unchanged.
 */
#include "foundation/IntegerListUnit.h"

#include <algorithm>
#include <new>

int TIntegerList::add(std::int32_t value)
{
    if (m_count == m_capacity) {
        // A full list of 64 grows by 16 to 80, then by a quarter to 100; from 4000 on the step
        // stays 1000.
        const int step = m_capacity <= 64 ? 16 : std::min(m_capacity / 4, 1000);
        if (std::int64_t{m_capacity} + step > kMaxCapacity || !setCapacity(m_capacity + step))
            return -1;
    }
    m_items[m_count] = value;
    return m_count++;
}

int TIntegerList::indexOf(std::int32_t value) const
{
    for (int i = 0; i < m_count; ++i)
        if (m_items[i] == value)
            return i;
    return -1;
}

void TIntegerList::deleteAt(int index)
{
    if (index < 0 || index >= m_count)
        return;
    // A forward copy suits this overlap, since the target starts before the source.
    std::copy(m_items.get() + index + 1, m_items.get() + m_count, m_items.get() + index);
    --m_count;
}

int TIntegerList::remove(std::int32_t value)
{
    const int index = indexOf(value);
    if (index >= 0)
        deleteAt(index);
    return index;
}

void TIntegerList::clear()
{
    m_items.reset();
    m_count = 0;
    m_capacity = 0;
}

bool TIntegerList::setCapacity(int n)
{
    if (n < m_count || n > kMaxCapacity)
        return false;
    if (n == m_capacity)
        return true;
    std::unique_ptr<std::int32_t[]> fresh;
    // Zero gets here only for an empty list and just frees the block.
    if (n > 0) {
        fresh.reset(new (std::nothrow) std::int32_t[static_cast<std::size_t>(n)]);
        if (!fresh)
            return false;
        std::copy(m_items.get(), m_items.get() + m_count, fresh.get());
    }
    m_items = std::move(fresh);
    m_capacity = n;
    return true;
}

bool TIntegerList::addList(const TIntegerList* other)
{
    if (!other || other->m_count == 0)
        return true;
    const std::int64_t total = std::int64_t{m_count} + other->m_count;
    if (total > kMaxCapacity || (m_capacity < total && !setCapacity(static_cast<int>(total))))
        return false;
    // Reading other's block after the growth, with m_count still old, lets a list be added to
    // itself.
    std::copy(other->m_items.get(), other->m_items.get() + other->m_count, m_items.get() + m_count);
    m_count = static_cast<std::int32_t>(total);
    return true;
}
