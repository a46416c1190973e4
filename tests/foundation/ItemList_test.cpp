/*
 * Pins down the behaviour of the two growable lists, TItemList and TIntegerList: when and by how
 * much capacity grows, what out-of-range positions do, how appending, sorting and removing
 * duplicates treat order and storage. Capacity is checked as closely as content, since adding,
 * deleting and clearing each affect it differently. Sort results are compared with std::sort on
 * the same values.
 */
#include "foundation/IntegerListUnit.h"
#include "foundation/ItemListUnit.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace
{

std::vector<TItemValue> valuesOf(const TItemList& list)
{
    return {list.begin(), list.end()};
}

void fill(TItemList& list, std::initializer_list<TItemValue> values)
{
    for (TItemValue v : values)
        list.add(v);
}

// Capacity after each growth, up to the given capacity.
template <class List> std::vector<int> growthUpTo(int limit)
{
    List list;
    std::vector<int> caps;
    // Each round fills the list to one item beyond its capacity, which forces exactly one growth.
    // From capacity 0 the first item gives 16; items 1 to 16 then make 17 and give 32.
    while (list.capacity() < limit) {
        const int before = list.capacity();
        for (int i = list.count(); i <= before; ++i)
            EXPECT_EQ(list.add(i), i);
        caps.push_back(list.capacity());
    }
    return caps;
}

} // namespace

// Both lists share the growth rule: 16 while the capacity is at most 64, then a quarter, at most 1000.
TEST(ItemList, GrowthSteps)
{
    // Up to 64 the step is 16, so 64 becomes 80. Then 80 + 20 = 100, 100 + 25 = 125 and 125 + 31 =
    // 156, the quarter being rounded down; 156 passes the limit of 150 and ends the loop.
    const std::vector<int> expected = {16, 32, 48, 64, 80, 100, 125, 156};
    auto items = growthUpTo<TItemList>(150);
    auto ints = growthUpTo<TIntegerList>(150);
    EXPECT_EQ(items, expected);
    EXPECT_EQ(ints, expected);
}

TEST(ItemList, GrowthStepIsCappedAtAThousand)
{
    // A quarter of 4000 is exactly 1000, of 4004 it is 1001 and of 8000 it is 2000; the cap has to
    // hold just at and above the border.
    for (int start : {4000, 4004, 8000}) {
        TItemList items;
        TIntegerList ints;
        ASSERT_TRUE(items.setCapacity(start));
        ASSERT_TRUE(ints.setCapacity(start));
        for (int i = 0; i <= start; ++i) {
            items.add(i);
            ints.add(i);
        }
        EXPECT_EQ(items.capacity(), start + 1000) << start;
        EXPECT_EQ(ints.capacity(), start + 1000) << start;
    }
}

TEST(ItemList, GetOutsideTheListGivesZeroAndDeleteKeepsTheCapacity)
{
    TItemList list;
    fill(list, {7, 8, 9});
    EXPECT_EQ(list.get(-1), 0);
    EXPECT_EQ(list.get(3), 0);
    EXPECT_EQ(list.get(2), 9);
    const int capacity = list.capacity();
    list.deleteAt(0);
    // Positions outside the list are ignored, so only the 7 is gone afterwards.
    list.deleteAt(5);
    list.deleteAt(-1);
    EXPECT_EQ(valuesOf(list), (std::vector<TItemValue>{8, 9}));
    EXPECT_EQ(list.capacity(), capacity);
    // The result is the position the value had, or -1 when it was not found.
    EXPECT_EQ(list.remove(9), 1);
    EXPECT_EQ(list.remove(9), -1);
    list.clear();
    EXPECT_EQ(list.count(), 0);
    // Unlike deleting, clearing gives the storage back.
    EXPECT_EQ(list.capacity(), 0);
}

TEST(ItemList, SetCapacityRefusesBelowCountAndAboveTheLimit)
{
    TItemList list;
    fill(list, {1, 2, 3});
    // A capacity below the three items present would cut some off, so it is refused and nothing
    // changes.
    EXPECT_FALSE(list.setCapacity(2));
    EXPECT_FALSE(list.setCapacity(TItemList::kMaxCapacity + 1));
    EXPECT_TRUE(list.setCapacity(3));
    EXPECT_EQ(list.capacity(), 3);
    EXPECT_TRUE(list.ensureCapacity(2));
    EXPECT_EQ(list.capacity(), 3);
    // Grows to exactly the 10 asked for, not by the step of 16 that add would take.
    EXPECT_TRUE(list.ensureCapacity(10));
    EXPECT_EQ(list.capacity(), 10);
    EXPECT_EQ(valuesOf(list), (std::vector<TItemValue>{1, 2, 3}));

    TIntegerList ints;
    EXPECT_FALSE(ints.setCapacity(TIntegerList::kMaxCapacity + 1));
    EXPECT_TRUE(ints.setCapacity(0));
}

TEST(ItemList, AddListAppendsInOneBlock)
{
    TItemList list;
    TItemList empty;
    fill(list, {1, 2});
    EXPECT_TRUE(list.addList(&empty));
    EXPECT_TRUE(list.addList(nullptr));
    EXPECT_EQ(list.capacity(), 16);

    TItemList other;
    fill(other, {3, 4});
    TItemList exact;
    fill(exact, {1});
    // Leaves no spare room, so the append must grow the list, and it grows to the exact sum 1 + 2
    // = 3.
    ASSERT_TRUE(exact.setCapacity(1));
    EXPECT_TRUE(exact.addList(&other));
    EXPECT_EQ(exact.capacity(), 3);
    EXPECT_EQ(valuesOf(exact), (std::vector<TItemValue>{1, 3, 4}));
    // Source and target are one list that has to grow: the old count must bound the copy, and the
    // values must survive a move of the storage.
    EXPECT_TRUE(exact.addList(&exact));
    EXPECT_EQ(valuesOf(exact), (std::vector<TItemValue>{1, 3, 4, 1, 3, 4}));
}

TEST(ItemList, SortDescendingAndByCallerComparison)
{
    TItemList list;
    fill(list, {3, 10, 7});
    list.sort(compareDescending);
    EXPECT_EQ(valuesOf(list), (std::vector<TItemValue>{10, 7, 3}));
    // A negative result puts a before b, so this comparison sorts ascending.
    list.sort([](TItemValue a, TItemValue b) { return a < b ? -1 : (a > b ? 1 : 0); });
    EXPECT_EQ(valuesOf(list), (std::vector<TItemValue>{3, 7, 10}));

    TItemList empty;
    empty.sort(compareDescending);
    EXPECT_EQ(empty.count(), 0);
    // Values far apart must not wrap around in the comparison.
    EXPECT_GT(compareDescending(INTPTR_MIN, INTPTR_MAX), 0);
    EXPECT_LT(compareDescending(INTPTR_MAX, INTPTR_MIN), 0);
}

TEST(ItemList, SortMatchesAReferenceSortOnManyShapes)
{
    // A fixed seed repeats the same values in each run, so a failure can be reproduced.
    std::mt19937 random(42);
    for (int n : {1, 2, 3, 17, 500, 5000}) {
        for (int shape = 0; shape < 4; ++shape) {
            TItemList list;
            std::vector<TItemValue> reference;
            for (int i = 0; i < n; ++i) {
                // Shape 0 is random with repeats, 1 runs against the wanted order, 2 is already
                // sorted, and the last holds equal values only.
                TItemValue v = shape == 0   ? static_cast<TItemValue>(random() % 1000)
                               : shape == 1 ? i
                               : shape == 2 ? n - i
                                            : 5;
                list.add(v);
                reference.push_back(v);
            }
            list.sort(compareDescending);
            std::sort(reference.begin(), reference.end(), std::greater<>());
            EXPECT_EQ(valuesOf(list), reference) << "n=" << n << " shape=" << shape;
        }
    }
}

TEST(ItemList, SortSurvivesAComparisonThatContradictsItself)
{
    TItemList list;
    for (int i = 0; i < 200; ++i)
        list.add(i);
    std::mt19937 random(7);
    // Answers -1, 0 or 1 at random, so no order is consistent. The sort must still end and stay
    // within its items, which std::sort does not promise for such a comparison.
    list.sort([&random](TItemValue, TItemValue) { return static_cast<std::int32_t>(random() % 3) - 1; });
    std::vector<TItemValue> values = valuesOf(list);
    std::sort(values.begin(), values.end());
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(values[static_cast<std::size_t>(i)], i); // a permutation, nothing lost
}

TEST(ItemList, RemoveDuplicatesKeepsFirstOccurrences)
{
    TItemList list;
    fill(list, {5, 1, 5, 2, 1});
    const int capacity = list.capacity();
    list.removeDuplicates();
    EXPECT_EQ(valuesOf(list), (std::vector<TItemValue>{5, 1, 2}));
    EXPECT_EQ(list.capacity(), capacity);
}

TEST(ItemList, SharedTables)
{
    TIdsByKind ids;
    // A value other than zero, so that the clearing is visible.
    ids.fill(77);
    clearIdsByKind(ids);
    EXPECT_TRUE(std::all_of(ids.begin(), ids.end(), [](std::int64_t id) { return id == 0; }));
    EXPECT_EQ(TransferModeNames[0], "");
    EXPECT_EQ(TransferModeNames[2], "Issuance");
    EXPECT_EQ(TransferModeNames[7], "NotDamaged");
    EXPECT_EQ(TransferModeNames[12], "");
}

TEST(IntegerList, EditingAndCopying)
{
    TIntegerList list;
    for (int v : {4, 9, 4, -2})
        list.add(v);
    EXPECT_EQ(list.remove(4), 0); // the first of two only
    EXPECT_EQ(std::vector<int>(list.begin(), list.end()), (std::vector<int>{9, 4, -2}));
    EXPECT_EQ(list.indexOf(-2), 2);
    EXPECT_EQ(list.indexOf(5), -1);
    // With three items left, index 3 is the first one outside; it is ignored like -1.
    list.deleteAt(3);
    list.deleteAt(-1);
    list.deleteAt(0);
    EXPECT_EQ(std::vector<int>(list.begin(), list.end()), (std::vector<int>{4, -2}));
    EXPECT_EQ(list.item(5), 0);

    TIntegerList copy;
    EXPECT_TRUE(copy.addList(nullptr));
    EXPECT_TRUE(copy.addList(&list));
    EXPECT_TRUE(copy.addList(&copy));
    EXPECT_EQ(std::vector<int>(copy.begin(), copy.end()), (std::vector<int>{4, -2, 4, -2}));
    copy.clear();
    EXPECT_EQ(copy.count(), 0);
    EXPECT_EQ(copy.capacity(), 0);
}
