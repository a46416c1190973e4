#include "foundation/ListUnit.h"

#include <algorithm>
#include <new>
#include <unordered_set>

TObjectList::~TObjectList()
{
    TObjectList::clear();
}

bool TObjectList::reallocate(int n)
{
    std::unique_ptr<TObject*[]> fresh;
    if (n > 0) {
        fresh.reset(new (std::nothrow) TObject*[static_cast<std::size_t>(n)]);
        if (!fresh)
            return false;
        std::copy(m_items.get(), m_items.get() + m_count, fresh.get());
    }
    m_items = std::move(fresh);
    m_capacity = n;
    return true;
}

void TObjectList::setCapacity(int n)
{
    if (n >= m_count && n <= kMaxCapacity && n != m_capacity)
        reallocate(n);
}

bool TObjectList::grow()
{
    int step;
    if (m_capacity <= 3)
        step = 4;
    else if (m_capacity <= 8)
        step = 8;
    else if (m_capacity <= 127)
        step = 16;
    else
        step = 16 + m_capacity / 4;
    const std::int64_t wanted = std::int64_t{m_capacity} + step;
    if (wanted > kMaxCapacity)
        return false;
    setCapacity(static_cast<int>(wanted));
    return m_capacity == wanted;
}

int TObjectList::add(TObject* object)
{
    if (m_count >= m_capacity && !grow())
        return -1;
    m_items[m_count] = object;
    return m_count++;
}

void TObjectList::addList(const TObjectList* other)
{
    if (!other)
        return;
    const int n = other->m_count; // snapshot: other may be this list
    if (std::int64_t{m_count} + n > kMaxCapacity)
        return;
    if (m_capacity < m_count + n)
        setCapacity(m_count + n);
    for (int i = 0; i < n; ++i)
        if (add(other->m_items[i]) < 0)
            return;
}

int TObjectList::indexOf(const TObject* object) const
{
    for (int i = 0; i < m_count; ++i)
        if (m_items[i] == object)
            return i;
    return -1;
}

void TObjectList::shrinkAfterDelete()
{
    if (m_capacity > 256 && m_count < m_capacity / 4)
        setCapacity(m_capacity / 2);
}

void TObjectList::deleteAt(int index)
{
    if (index < 0 || index >= m_count)
        return;
    std::copy(m_items.get() + index + 1, m_items.get() + m_count, m_items.get() + index);
    --m_count;
    shrinkAfterDelete();
}

void TObjectList::deleteAndFree(int index)
{
    if (index < 0 || index >= m_count)
        return;
    TObject* object = m_items[index];
    deleteAt(index);
    if (m_ownsObjects && object && indexOf(object) < 0)
        delete object;
}

int TObjectList::remove(const TObject* object)
{
    const int index = indexOf(object);
    if (index >= 0)
        deleteAt(index);
    return index;
}

int TObjectList::removeAndFree(const TObject* object)
{
    const int index = indexOf(object);
    if (index >= 0)
        deleteAndFree(index);
    return index;
}

bool TObjectList::extractAll(TObject* object, bool freeIt)
{
    if (!object)
        return false;
    bool found = false;
    for (int i = 0; i < m_count; ++i) {
        if (m_items[i] == object) {
            m_items[i] = nullptr;
            found = true;
        }
    }
    if (found && freeIt)
        delete object;
    return found;
}

void TObjectList::exchange(int i, int j)
{
    if (i < 0 || i >= m_count || j < 0 || j >= m_count)
        return;
    std::swap(m_items[i], m_items[j]);
}

void TObjectList::setCount(int n)
{
    if (n < 0 || n > kMaxCapacity)
        return;
    if (n > m_count) {
        if (m_capacity < n)
            setCapacity(n);
        if (m_capacity < n)
            return; // out of memory: the list stays as it was
        std::fill(m_items.get() + m_count, m_items.get() + n, nullptr);
    }
    m_count = n;
}

void TObjectList::clear()
{
    if (!m_items)
        return;
    // The entries are detached first: an object whose destructor removes itself from this list (or adds to it)
    // must not disturb the walk.
    std::unique_ptr<TObject*[]> items = std::move(m_items);
    const int count = m_count;
    m_count = 0;
    m_capacity = 0;
    if (!m_ownsObjects)
        return;
    // An object listed several times is freed exactly once, at its first position. Small lists scan the rest for
    // duplicates; large ones remember what they freed, so that clearing stays linear.
    constexpr int kScanLimit = 64;
    std::unordered_set<TObject*> freed;
    if (count > kScanLimit)
        freed.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        TObject* object = items[i];
        if (!object)
            continue;
        if (count <= kScanLimit) {
            for (int j = i + 1; j < count; ++j)
                if (items[j] == object)
                    items[j] = nullptr;
        } else if (!freed.insert(object).second) {
            continue;
        }
        delete object;
    }
}
