#pragma once
// Objects with an explicit count of their holders, and a list that is one holder of each of its entries. An object
// lives as long as some holder keeps it: one entry in two lists is freed only when the second list lets go.
#include "foundation/OwnedObjectUnit.h"

#include <cstdint>
#include <memory>

class TReferenceCountedObject_rca : public TObject
{
public:
    std::int32_t refCount() const { return m_refCount; }

    // Counted objects are made with new. nullptr is allowed and does nothing.
    static void addRef(TReferenceCountedObject_rca* object);
    // Nothing for nullptr or a count of 0 (an object never handed to a holder stays its creator's to free);
    // otherwise one holder less, and the object is freed when the last one goes.
    static void release(TReferenceCountedObject_rca* object);

private:
    std::int32_t m_refCount = 0;
};

class TListOfRCObjects
{
public:
    static constexpr std::int32_t kMaxCapacity = 268435455; // 2^28 - 1

    TListOfRCObjects() = default;
    // Releases every entry. A derived class that overrides clear() must call it from its own destructor.
    virtual ~TListOfRCObjects();
    TListOfRCObjects(const TListOfRCObjects&) = delete;
    TListOfRCObjects& operator=(const TListOfRCObjects&) = delete;

    // Appends and holds the object; the new index, or -1 when the list cannot grow any more.
    int add(TReferenceCountedObject_rca* object);
    // Removes the entry and releases its object; ignored outside 0..count-1.
    void deleteAt(int index);
    // Releases every object, each slot cleared before its object goes; count and capacity become 0.
    virtual void clear();
    // Ignored below the count or above kMaxCapacity.
    void setCapacity(int n);
    // New entries are empty; entries cut off by a smaller count are released.
    void setCount(int n);

    int count() const { return m_count; }
    int capacity() const { return m_capacity; }
    // nullptr outside 0..count-1.
    TReferenceCountedObject_rca* item(int index) const
    {
        return index >= 0 && index < m_count ? m_items[static_cast<std::size_t>(index)] : nullptr;
    }

private:
    bool reallocate(int n);

    std::unique_ptr<TReferenceCountedObject_rca*[]> m_items;
    std::int32_t m_count = 0;
    std::int32_t m_capacity = 0;
};
