#pragma once
// The program's own growable list of object references (not the toolkit's list of the same name). Entries may be
// null and one object may stand in several entries; an owning list frees such an object once.
#include "foundation/OwnedObjectUnit.h"

#include <cstdint>
#include <memory>

class TObjectList : public TActionObject {
public:
    static constexpr std::int32_t kMaxCapacity = 268435455; // 2^28 - 1

    TObjectList() = default;
    // Clears (freeing the entries when owning), then frees what was owned through own().
    // A derived class that overrides clear() must call it from its own destructor: C++ does not dispatch to it here.
    ~TObjectList() override;

    // Appends the object; the index of the new entry, or -1 when the list cannot grow any more.
    int add(TObject* object);
    void addList(const TObjectList* other);
    int indexOf(const TObject* object) const;
    // Removes the entry without freeing its object; ignored outside 0..count-1.
    void deleteAt(int index);
    // Removes the entry and, when owning, frees its object unless another entry still holds it.
    void deleteAndFree(int index);
    int remove(const TObject* object);
    int removeAndFree(const TObject* object);
    // Sets every entry holding the object to null, keeping the count; frees it when asked and it was found.
    bool extractAll(TObject* object, bool freeIt);
    void exchange(int i, int j);
    void setCapacity(int n);
    void setCount(int n);
    virtual void clear();

    int count() const { return m_count; }
    int capacity() const { return m_capacity; }
    bool ownsObjects() const { return m_ownsObjects; }
    void setOwnsObjects(bool owns) { m_ownsObjects = owns; }

    // The entry at index; null outside 0..count-1.
    TObject* item(int index) const { return index >= 0 && index < m_count ? m_items[index] : nullptr; }
    template <class T>
    T* itemAs(int index) const
    {
        return static_cast<T*>(item(index));
    }
    TObject* const* begin() const { return m_items.get(); }
    TObject* const* end() const { return m_items.get() + m_count; }

protected:
    TObject* const* items() const { return m_items.get(); }

private:
    bool grow();
    void shrinkAfterDelete();
    bool reallocate(int n);

    std::unique_ptr<TObject*[]> m_items;
    std::int32_t m_count = 0;
    std::int32_t m_capacity = 0;
    bool m_ownsObjects = false;
};

// The same list, owning its objects from creation.
class TObjectOwnerList : public TObjectList {
public:
    TObjectOwnerList() { setOwnsObjects(true); }
};
