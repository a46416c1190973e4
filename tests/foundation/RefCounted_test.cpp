/*
 * Checks the lifetime of reference-counted objects and the size rules of the list that holds them.
 * Adding an object to a list takes a reference, and removing, clearing, cutting off or destroying
 * the list gives it back; the object is deleted when the last reference goes. A counting subclass
 * makes that moment visible to the tests.
 */
#include "foundation/RefCountedUnit.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Records its own destruction, so tests see exactly when the last holder let go.
class FreeCounted : public TReferenceCountedObject_rca
{
public:
    explicit FreeCounted(int& freed) : m_freed(freed) {}
    ~FreeCounted() override { ++m_freed; }

private:
    int& m_freed;
};

TEST(RefCounted, ReleaseWithoutHolderDoesNothing)
{
    int freed = 0;
    // On the stack on purpose: if release deleted an object whose count is already 0, it would
    // delete memory that was never allocated with new.
    FreeCounted object(freed); // never handed to a holder: its creator frees it
    TReferenceCountedObject_rca::release(&object);
    TReferenceCountedObject_rca::release(nullptr);
    TReferenceCountedObject_rca::addRef(nullptr);
    EXPECT_EQ(object.refCount(), 0);
    EXPECT_EQ(freed, 0);
}

TEST(RefCounted, ObjectInTwoListsLivesUntilTheSecondLetsGo)
{
    int freed = 0;
    auto* object = new FreeCounted(freed);
    TListOfRCObjects first;
    {
        TListOfRCObjects second;
        first.add(object);
        second.add(object);
        EXPECT_EQ(object->refCount(), 2);
        // The second list still holds the object, so the count drops from 2 to 1 and nothing is
        // freed. It's added again, and the inner scope's end brings it back to 1, held by the
        // first list.
        first.deleteAt(0);
        EXPECT_EQ(freed, 0);
        EXPECT_EQ(object->refCount(), 1);
        first.add(object);
    }
    EXPECT_EQ(freed, 0);
    first.clear();
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(first.count(), 0);
    EXPECT_EQ(first.capacity(), 0);
}

TEST(RefCounted, OneObjectTwiceInOneListIsFreedOnce)
{
    int freed = 0;
    {
        TListOfRCObjects list;
        auto* object = new FreeCounted(freed);
        list.add(object);
        // Each entry holds its own reference, so the list gives back two on destruction and the
        // object goes with the second. Null entries are allowed and skipped.
        list.add(object);
        list.add(nullptr);
        EXPECT_EQ(object->refCount(), 2);
    }
    EXPECT_EQ(freed, 1);
}

TEST(RefCounted, GrowthAndShrink)
{
    TListOfRCObjects list;
    std::vector<int> capacities;
    for (int i = 0; i < 150; ++i) {
        list.add(nullptr);
        if (capacities.empty() || capacities.back() != list.capacity())
            capacities.push_back(list.capacity());
    }
    // Capacity grows by 4, then 8, then 16 at a time; past 140 the step is larger, here 51.
    EXPECT_EQ((std::vector<int>(capacities.begin(), capacities.begin() + 4)), (std::vector<int>{4, 12, 28, 44}));
    EXPECT_EQ((std::vector<int>(capacities.end() - 3, capacities.end())), (std::vector<int>{124, 140, 191}));

    list.setCapacity(512);
    while (list.count() > 128)
        list.deleteAt(0);
    // At 128 of 512, exactly a quarter, the capacity stays; one entry fewer and it's halved to
    // 256.
    EXPECT_EQ(list.capacity(), 512);
    list.deleteAt(0);
    EXPECT_EQ(list.count(), 127);
    EXPECT_EQ(list.capacity(), 256);
    // With 127 entries the last index is 126, so this call is out of range and does nothing.
    list.deleteAt(127);
    EXPECT_EQ(list.count(), 127);
}

TEST(RefCounted, SetCountAndCapacityLimits)
{
    int freed = 0;
    TListOfRCObjects list;
    list.setCount(10);
    EXPECT_EQ(list.count(), 10);
    EXPECT_EQ(list.capacity(), 10);
    EXPECT_EQ(list.item(9), nullptr);
    // A capacity below the count or above the maximum is ignored, and so is a negative count; the
    // list keeps its 10 entries.
    list.setCapacity(5);
    list.setCapacity(TListOfRCObjects::kMaxCapacity + 1);
    list.setCount(-1);
    EXPECT_EQ(list.capacity(), 10);
    EXPECT_EQ(list.count(), 10);

    auto* object = new FreeCounted(freed);
    list.setCount(0);
    list.add(object);
    list.setCount(0); // the cut-off entry is let go
    EXPECT_EQ(freed, 1);
}

} // namespace
