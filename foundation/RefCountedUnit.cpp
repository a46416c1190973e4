/*
 * Counts the holders of an object and frees it with the last one. The list takes one count per
 * object it holds: add takes it, while deleteAt, setCount and clear give it back. reallocate just
 * moves the pointers to another array and leaves the counts alone. Slots beyond the list's count
 * stay nullptr.
 */
#include "foundation/RefCountedUnit.h"

#include <algorithm>
#include <new>

void TReferenceCountedObject_rca::addRef(TReferenceCountedObject_rca* object)
{
    if (object)
        ++object->m_refCount;
}

void TReferenceCountedObject_rca::release(TReferenceCountedObject_rca* object)
{
    if (!object || object->m_refCount == 0)
        return;
    if (--object->m_refCount == 0)
        delete object;
}

TListOfRCObjects::~TListOfRCObjects()
{
    TListOfRCObjects::clear();
}

int TListOfRCObjects::add(TReferenceCountedObject_rca* object)
{
    if (m_count >= m_capacity) {
        // From empty the capacity goes 4, 12, 28, 44 and so on; from 128 up it grows by a little
        // more than a quarter. At kMaxCapacity the step becomes 0, so wanted equals the capacity
        // and the add fails.
        int step = m_capacity < 4 ? 4 : m_capacity <= 8 ? 8 : m_capacity < 128 ? 16 : 16 + m_capacity / 4;
        int wanted = m_capacity + std::min(step, kMaxCapacity - m_capacity);
        if (wanted <= m_capacity || !reallocate(wanted))
            return -1;
    }
    m_items[static_cast<std::size_t>(m_count)] = object;
    TReferenceCountedObject_rca::addRef(object);
    return m_count++;
}

void TListOfRCObjects::deleteAt(int index)
{
    if (index < 0 || index >= m_count)
        return;
    TReferenceCountedObject_rca* object = m_items[static_cast<std::size_t>(index)];
    m_items[static_cast<std::size_t>(index)] = nullptr;
    std::copy(m_items.get() + index + 1, m_items.get() + m_count, m_items.get() + index);
    m_items[static_cast<std::size_t>(--m_count)] = nullptr;
    // Released after the list is consistent again: freeing may reach code that reads this list.
    TReferenceCountedObject_rca::release(object);
    // A capacity of 400 with 99 entries left shrinks to 200. If that allocation fails, the larger
    // array simply stays in use.
    if (m_capacity > 256 && m_count < m_capacity / 4)
        reallocate(m_capacity / 2);
}

void TListOfRCObjects::clear()
{
    for (int i = 0; i < m_count; ++i) {
        TReferenceCountedObject_rca* object = m_items[static_cast<std::size_t>(i)];
        m_items[static_cast<std::size_t>(i)] = nullptr;
        TReferenceCountedObject_rca::release(object);
    }
    m_count = 0;
    m_capacity = 0;
    m_items.reset();
}

void TListOfRCObjects::setCapacity(int n)
{
    if (n < m_count || n > kMaxCapacity || n == m_capacity)
        return;
    reallocate(n);
}

void TListOfRCObjects::setCount(int n)
{
    if (n < 0 || n > kMaxCapacity)
        return;
    if (n > m_capacity && !reallocate(n))
        return;
    for (int i = m_count; i < n; ++i)
        m_items[static_cast<std::size_t>(i)] = nullptr;
    // The list holds each entry: entries cut off are let go, or they could never be freed.
    while (m_count > n) {
        // The count drops before the release, so code reached by freeing no longer sees the entry.
        --m_count;
        TReferenceCountedObject_rca* object = m_items[static_cast<std::size_t>(m_count)];
        m_items[static_cast<std::size_t>(m_count)] = nullptr;
        TReferenceCountedObject_rca::release(object);
    }
    m_count = n;
}

bool TListOfRCObjects::reallocate(int n)
{
    // The trailing () sets the new slots to nullptr, and nothrow turns a lack of memory into false
    // with the old array untouched.
    std::unique_ptr<TReferenceCountedObject_rca*[]> items(n > 0 ? new (std::nothrow) TReferenceCountedObject_rca*[n]()
                                                                : nullptr);
    if (n > 0 && !items)
        return false;
    std::copy(m_items.get(), m_items.get() + std::min(m_count, n), items.get());
    m_items = std::move(items);
    m_capacity = n;
    return true;
}
