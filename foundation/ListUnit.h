#pragma once
// The program's own growable list of object references (not the toolkit's list of the same name). Entries may be
// null and one object may stand in several entries; an owning list frees such an object once.
#include "foundation/ListCore.h"
#include "foundation/OwnedObjectUnit.h"

#include <cstdint>

class TObjectList : public TActionObject
{
    using Core = TListCore<TObject*, 268435455>; // 2^28 - 1

public:
    static constexpr std::int32_t kMaxCapacity = Core::kMaxCapacity;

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

    int count() const { return m_list.count(); }
    int capacity() const { return m_list.capacity(); }
    bool ownsObjects() const { return m_ownsObjects; }
    void setOwnsObjects(bool owns) { m_ownsObjects = owns; }

    // The entry at index; null outside 0..count-1.
    TObject* item(int index) const { return m_list.at(index, nullptr); }
    template <class T> T* itemAs(int index) const { return static_cast<T*>(item(index)); }
    TObject* const* begin() const { return m_list.begin(); }
    TObject* const* end() const { return m_list.end(); }

protected:
    TObject* const* items() const { return m_list.data(); }

private:
    int growthStep() const;
    void shrinkAfterDelete();

    Core m_list;
    bool m_ownsObjects = false;
};

// The same list, owning its objects from creation.
class TObjectOwnerList : public TObjectList
{
public:
    TObjectOwnerList() { setOwnsObjects(true); }
};
