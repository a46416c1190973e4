#include "foundation/ListUnit.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

TObjectList::~TObjectList()
{
    TObjectList::clear();
}

void TObjectList::setCapacity(int n)
{
    (void)m_list.setCapacity(n);
}

int TObjectList::growthStep() const
{
    const int capacity = m_list.capacity();
    if (capacity <= 3)
        return 4;
    if (capacity <= 8)
        return 8;
    if (capacity <= 127)
        return 16;
    return 16 + capacity / 4;
}

int TObjectList::add(TObject* object)
{
    return m_list.append(object, growthStep());
}

void TObjectList::addList(const TObjectList* other)
{
    if (!other)
        return;
    const int n = other->count(); // snapshot: other may be this list
    if (std::int64_t{count()} + n > kMaxCapacity)
        return;
    if (capacity() < count() + n)
        setCapacity(count() + n);
    for (int i = 0; i < n; ++i)
        if (add(other->item(i)) < 0)
            return;
}

int TObjectList::indexOf(const TObject* object) const
{
    return m_list.indexOf(const_cast<TObject*>(object));
}

void TObjectList::shrinkAfterDelete()
{
    if (capacity() > 256 && count() < capacity() / 4)
        setCapacity(capacity() / 2);
}

void TObjectList::deleteAt(int index)
{
    if (m_list.eraseAt(index))
        shrinkAfterDelete();
}

void TObjectList::deleteAndFree(int index)
{
    if (index < 0 || index >= count())
        return;
    TObject* object = item(index);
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
    TObject** items = m_list.data();
    for (int i = 0; i < count(); ++i) {
        if (items[i] == object) {
            items[i] = nullptr;
            found = true;
        }
    }
    if (found && freeIt)
        delete object;
    return found;
}

void TObjectList::exchange(int i, int j)
{
    if (i < 0 || i >= count() || j < 0 || j >= count())
        return;
    std::swap(m_list.data()[i], m_list.data()[j]);
}

void TObjectList::setCount(int n)
{
    if (n < 0 || n > kMaxCapacity)
        return;
    if (capacity() < n)
        setCapacity(n);
    // Out of memory leaves the list as it was.
    m_list.setCountWithin(n, nullptr);
}

void TObjectList::clear()
{
    if (!m_list.data())
        return;
    // The entries are detached first: an object whose destructor removes itself from this list (or adds to it)
    // must not disturb the walk.
    const int count = m_list.count();
    std::unique_ptr<TObject*[]> items = m_list.takeItems();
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
