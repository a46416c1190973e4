/*
 * Exercises the ownership base classes and the object lists built on them, with heap and stack
 * objects that log their own destruction. Most tests build a small ownership graph, change or
 * destroy part of it, and then compare the log with the expected names, which checks what was
 * freed, how often and in which order. The log has to outlive whatever writes to it, so each test
 * that uses one declares it first and lets it be destroyed last. Plain lists only hold pointers,
 * while owning lists free their entries. Capacity tests use null entries, since only the numbers
 * matter there.
 */
#include "foundation/ListUnit.h"
#include "foundation/OwnedObjectUnit.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// Records its name in a shared log when freed, so tests see what was freed, how often and in which order.
template <class Base> class Tracked : public Base
{
public:
    // Only a reference to the log is kept, so the vector must still exist when the object dies,
    // even when an owner frees it at the end of the test.
    Tracked(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    // Runs before the destructor of Base. A tracked owner or list therefore logs its own name
    // first, and the names of what its base class frees follow.
    ~Tracked() override { m_log.push_back(m_name); }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};
using TrackedPlain = Tracked<TObject>;
using TrackedOwned = Tracked<TOwnedObject>;
using TrackedOwner = Tracked<TOwnerObject>;

} // namespace

// The repeated call succeeds without adding an entry, so the count stays 1. A second entry would
// make the owner free x twice when it goes out of scope.
TEST(OwnerObject, OwnTwiceKeepsOneEntryAndRefusesNullAndSelf)
{
    std::vector<std::string> freed;
    TOwnerObject owner;
    auto* x = new TrackedOwned(freed, "x");
    EXPECT_TRUE(owner.own(x));
    EXPECT_TRUE(owner.own(x));
    EXPECT_EQ(owner.ownedCount(), 1);
    EXPECT_EQ(x->owner(), &owner);
    EXPECT_FALSE(owner.own(nullptr));
    EXPECT_FALSE(owner.own(&owner));
    EXPECT_EQ(owner.ownedCount(), 1);
}

TEST(OwnerObject, ChangingOwnerAndFreeingTheChildKeepBothListsRight)
{
    std::vector<std::string> freed;
    TOwnerObject first;
    TOwnerObject second;
    auto* x = new TrackedOwned(freed, "x");
    ASSERT_TRUE(first.own(x));
    ASSERT_TRUE(second.own(x));
    EXPECT_EQ(first.ownedList(), nullptr); // emptied by the move, so dropped
    EXPECT_EQ(second.ownedCount(), 1);
    EXPECT_EQ(x->owner(), &second);

    // Deleting an owned object directly takes it off its owner's list. Otherwise second would free
    // x again at the end of the test.
    delete x;
    EXPECT_EQ(second.ownedList(), nullptr);
    EXPECT_EQ(freed, std::vector<std::string>{"x"});
}

TEST(OwnerObject, ReleaseForgetsWithoutFreeing)
{
    std::vector<std::string> freed;
    // Lives on the stack, so an owner must not still hold it when the owner is destroyed. The
    // inner block ends the owner's life before the log is checked.
    TrackedOwned x(freed, "x");
    {
        TOwnerObject owner;
        ASSERT_TRUE(owner.own(&x));
        owner.release(&x);
        EXPECT_EQ(x.owner(), nullptr);
        EXPECT_EQ(owner.ownedList(), nullptr);
    }
    EXPECT_TRUE(freed.empty());
}

TEST(OwnerObject, FreesChildrenLastOwnedFirstAndPlainObjectsToo)
{
    std::vector<std::string> freed;
    {
        TrackedOwner owner(freed, "owner");
        owner.own(new TrackedOwned(freed, "a"));
        owner.own(new TrackedPlain(freed, "plain"));
        auto* inner = new TrackedOwner(freed, "inner");
        owner.own(inner);
        // Given to inner after inner already has an owner. The child belongs to inner alone, so it
        // goes when inner goes and not at its own place in the outer order.
        inner->own(new TrackedOwned(freed, "inner.child"));
    }
    // The outer list runs backwards: inner was owned third, plain second, a first. Both owners
    // stand before their contents because the log entry is written before the base destructor
    // frees the children.
    EXPECT_EQ(freed, (std::vector<std::string>{"owner", "inner", "inner.child", "plain", "a"}));
}

// Checks the three outcomes of replacing a field: the same object, a new object, and an old object
// that belongs to another owner.
TEST(OwnerObject, ReplaceOwnedFreesTheOldObjectOnlyWhenThisOwnerOwnedIt)
{
    std::vector<std::string> freed;
    TOwnerObject owner;
    TOwnerObject other;
    TOwnedObject* field = new TrackedOwned(freed, "old");
    owner.own(field);

    EXPECT_TRUE(owner.replaceOwned(field, field)); // same object: only re-owned
    EXPECT_TRUE(freed.empty());
    EXPECT_EQ(owner.ownedCount(), 1);

    auto* fresh = new TrackedOwned(freed, "fresh");
    // The call frees the old object, points the field at the new one and owns it, so the count
    // goes from 1 to 1. The cast gives both arguments the same pointer type.
    EXPECT_TRUE(owner.replaceOwned(field, static_cast<TOwnedObject*>(fresh)));
    EXPECT_EQ(freed, std::vector<std::string>{"old"});
    EXPECT_EQ(field, fresh);
    EXPECT_EQ(owner.ownedCount(), 1);

    auto* foreign = new TrackedOwned(freed, "foreign");
    other.own(foreign);
    TOwnedObject* slot = foreign;
    // Returns false because there is no new object to own. The field still becomes null, so a
    // false result does not mean that the field was left alone.
    EXPECT_FALSE(owner.replaceOwned(slot, static_cast<TOwnedObject*>(nullptr)));
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(freed, std::vector<std::string>{"old"}); // someone else's object is only dropped from the field
    EXPECT_EQ(foreign->owner(), &other);
}

TEST(ActionObject, BaseActionDoesNothing)
{
    TActionObject action;
    TObjectList list;
    EXPECT_FALSE(action.doAction(1, &list));
    EXPECT_FALSE(list.doAction(0, nullptr));
}

// The steps are 4, 8 and then 16 up to 140. After that the numbers fit a quarter of the capacity
// plus 16: 140 + 35 + 16 = 191, then 191 + 47 + 16 = 254, which holds the remaining entries of the
// 200.
TEST(ObjectList, GrowthSteps)
{
    TObjectList list;
    std::vector<int> capacities;
    int last = -1;
    for (int i = 0; i < 200; ++i) {
        // Null is a valid entry and takes a position like an object does. The result is the index
        // of the new entry.
        EXPECT_EQ(list.add(nullptr), i);
        if (list.capacity() != last)
            capacities.push_back(last = list.capacity());
    }
    EXPECT_EQ(capacities, (std::vector<int>{4, 12, 28, 44, 60, 76, 92, 108, 124, 140, 191, 254}));
}

TEST(ObjectList, ShrinksAfterDeleteOnlyBelowAQuarterOfALargeCapacity)
{
    TObjectList list;
    list.setCount(129);
    list.setCapacity(512);
    // A quarter of 512 is 128, and the comparison is strict, so 128 entries keep the array. The
    // next delete leaves 127 and halves the capacity to 256.
    list.deleteAt(0); // 128 entries: not below a quarter
    EXPECT_EQ(list.capacity(), 512);
    list.deleteAt(0); // 127
    EXPECT_EQ(list.capacity(), 256);
    EXPECT_EQ(list.count(), 127);

    TObjectList small;
    small.setCount(10);
    // After the delete 9 entries remain, far below the quarter of 64, yet the array stays. A
    // capacity of 256 does not count as large.
    small.setCapacity(256);
    small.deleteAt(0);
    EXPECT_EQ(small.capacity(), 256);
}

TEST(ObjectList, CapacityAndCountRequestsOutsideTheLimitsAreIgnored)
{
    TObjectList list;
    // Growing by count reserves exactly 10 and fills the new positions with null. Adding one by
    // one would have led to 12.
    list.setCount(10);
    EXPECT_EQ(list.count(), 10);
    EXPECT_EQ(list.capacity(), 10);
    for (TObject* entry : list)
        EXPECT_EQ(entry, nullptr);

    // A capacity below the count would cut off entries, so the request is dropped. The next three
    // calls test the upper limit and a negative count.
    list.setCapacity(9);
    list.setCapacity(TObjectList::kMaxCapacity + 1);
    list.setCount(-1);
    list.setCount(TObjectList::kMaxCapacity + 1);
    EXPECT_EQ(list.capacity(), 10);
    EXPECT_EQ(list.count(), 10);

    list.setCount(3); // drops the tail, keeps the array
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.capacity(), 10);
}

TEST(ObjectList, IndexOperationsIgnoreIndexesOutsideTheList)
{
    std::vector<std::string> freed;
    TObjectOwnerList list;
    auto* a = new TrackedPlain(freed, "a");
    auto* b = new TrackedPlain(freed, "b");
    list.add(a);
    list.add(b);
    // With two entries, 2 is the first index past the end, which catches a check that allows index
    // == count.
    for (int bad : {-1, 2}) {
        list.deleteAt(bad);
        list.deleteAndFree(bad);
        list.exchange(0, bad);
        list.exchange(bad, 1);
        // Null comes back for a bad index just as for a null entry, so a caller who must tell them
        // apart has to compare with the count.
        EXPECT_EQ(list.item(bad), nullptr);
    }
    EXPECT_EQ(list.count(), 2);
    EXPECT_TRUE(freed.empty());

    list.exchange(0, 1);
    EXPECT_EQ(list.item(0), b);
    EXPECT_EQ(list.indexOf(a), 1);
    // Returns the index the entry had, or -1 when the object is not listed. The object stays alive
    // even though the list is an owning one.
    EXPECT_EQ(list.remove(a), 1);
    EXPECT_EQ(list.remove(a), -1);
    EXPECT_EQ(list.removeAndFree(a), -1);
    EXPECT_TRUE(freed.empty());
    delete a; // removed without freeing: now ours
    EXPECT_EQ(list.removeAndFree(b), 0);
    EXPECT_EQ(freed, (std::vector<std::string>{"a", "b"}));
}

// x stands at positions 0 and 3 with a null between them. Freeing entry by entry would delete x
// twice, so the expected log names it once, at its first position.
TEST(ObjectList, OwningListFreesAnObjectListedTwiceOnce)
{
    std::vector<std::string> freed;
    {
        TObjectOwnerList list;
        auto* x = new TrackedPlain(freed, "x");
        list.add(x);
        list.add(nullptr);
        list.add(new TrackedPlain(freed, "y"));
        list.add(x);
        list.clear();
        EXPECT_EQ(list.count(), 0);
        // Clearing also gives up the array, unlike lowering the count. The list stays usable, as
        // the next add shows.
        EXPECT_EQ(list.capacity(), 0);
        EXPECT_EQ(freed, (std::vector<std::string>{"x", "y"}));

        list.add(new TrackedPlain(freed, "z"));
    }
    EXPECT_EQ(freed, (std::vector<std::string>{"x", "y", "z"})); // the destructor clears too
}

TEST(ObjectList, LargeOwningListFreesDuplicatesOnceInFirstPositionOrder)
{
    std::vector<std::string> freed;
    std::vector<std::string> expected;
    TObjectOwnerList list;
    std::vector<TObject*> objects;
    for (int i = 0; i < 100; ++i) {
        objects.push_back(new TrackedPlain(freed, std::to_string(i)));
        expected.push_back(std::to_string(i));
    }
    for (TObject* o : objects)
        list.add(o);
    // Object 0 ends up at indexes 0 and 199, object 99 at 99 and 100. An order by last position
    // would free 99 first, so the expected 0 to 99 proves that the first position decides.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) // every object a second time, reversed
        list.add(*it);
    list.clear();
    EXPECT_EQ(freed, expected);
}

TEST(ObjectList, DeleteAndFreeWaitsForTheLastEntryOfAnObject)
{
    std::vector<std::string> freed;
    TObjectOwnerList list;
    auto* x = new TrackedPlain(freed, "x");
    list.add(x);
    list.add(x);
    // Removes one entry, but x is still listed once more and must live. The second call removes
    // the last entry and frees it.
    list.deleteAndFree(0);
    EXPECT_TRUE(freed.empty());
    EXPECT_EQ(list.count(), 1);
    list.deleteAndFree(0);
    EXPECT_EQ(freed, std::vector<std::string>{"x"});

    TObjectList notOwning;
    // A stack object, so a list that freed it would break the test. Neither deleteAndFree nor
    // clear does so on a list that does not own its entries.
    TrackedPlain kept(freed, "kept");
    notOwning.add(&kept);
    notOwning.deleteAndFree(0);
    notOwning.add(&kept);
    notOwning.clear();
    EXPECT_EQ(freed, std::vector<std::string>{"x"});
}

TEST(ObjectList, ExtractAllNullsEveryEntryAndKeepsTheCount)
{
    std::vector<std::string> freed;
    TObjectOwnerList list;
    auto* x = new TrackedPlain(freed, "x");
    auto* y = new TrackedPlain(freed, "y");
    for (TObject* o :
         {static_cast<TObject*>(x), static_cast<TObject*>(y), static_cast<TObject*>(x), static_cast<TObject*>(x)})
        list.add(o);
    // Positions 0, 2 and 3 become null instead of closing up, so y keeps index 1. The second
    // argument decides whether the object is freed as well.
    EXPECT_TRUE(list.extractAll(x, false));
    EXPECT_EQ(list.count(), 4);
    EXPECT_EQ(list.item(0), nullptr);
    EXPECT_EQ(list.item(1), y);
    EXPECT_EQ(list.item(2), nullptr);
    EXPECT_EQ(list.item(3), nullptr);
    EXPECT_FALSE(list.extractAll(x, true)); // not listed any more: not freed
    EXPECT_FALSE(list.extractAll(nullptr, true));
    EXPECT_TRUE(freed.empty());
    EXPECT_TRUE(list.extractAll(y, true));
    EXPECT_EQ(freed, std::vector<std::string>{"y"});
    // The list no longer knows x, so its destructor would not free it.
    delete x;
}

TEST(ObjectList, AddListCopiesEntriesWithNullsAndReservesOnce)
{
    TObjectList source;
    TObjectList a;
    TObjectList b;
    source.add(&a);
    source.add(nullptr);
    source.add(&b);
    TObjectList target;
    target.add(&b);
    target.addList(&source);
    EXPECT_EQ(target.capacity(), 4);
    ASSERT_EQ(target.count(), 4);
    EXPECT_EQ(target.item(1), &a);
    EXPECT_EQ(target.item(2), nullptr);
    EXPECT_EQ(target.item(3), &b);

    // Source and target are the same list, so the copying has to stop at the original 4 entries.
    // Positions 4 to 7 repeat 0 to 3, which makes entry 7 equal to entry 3.
    target.addList(&target); // doubles itself
    EXPECT_EQ(target.count(), 8);
    EXPECT_EQ(target.item(7), &b);
    target.addList(nullptr);
    EXPECT_EQ(target.count(), 8);
}

TEST(ObjectList, ListIsAnOwnerAndGoesEntriesFirstThenOwnedObjectsThenLeavesItsOwner)
{
    std::vector<std::string> freed;
    TOwnerObject root;
    auto* list = new Tracked<TObjectOwnerList>(freed, "list");
    root.own(list);
    list->add(new TrackedPlain(freed, "entry"));
    list->own(new TrackedOwned(freed, "owned1"));
    list->own(new TrackedOwned(freed, "owned2"));
    // Three groups go in a fixed order: the entries, then the owned objects from last to first,
    // then the list's place with root. If the list stayed in root, root would delete it a second
    // time.
    delete list;
    EXPECT_EQ(freed, (std::vector<std::string>{"list", "entry", "owned2", "owned1"}));
    EXPECT_EQ(root.ownedList(), nullptr);
}

TEST(ObjectList, AnEntryThatRemovesItselfWhileFreedDoesNotDisturbClear)
{
    // Entries of some lists leave their list in their destructor.
    struct SelfRemoving : TObject {
        TObjectList* list;
        std::vector<std::string>* freed;
        std::string name;
        SelfRemoving(TObjectList* l, std::vector<std::string>* f, std::string n) : list(l), freed(f), name(std::move(n))
        {
        }
        ~SelfRemoving() override
        {
            // Runs in the middle of clear() or deleteAndFree(), so the list is changed from inside
            // its own call. Both must cope with an entry that is already gone or vanishes
            // meanwhile.
            list->remove(this);
            freed->push_back(name);
        }
    };
    std::vector<std::string> freed;
    TObjectOwnerList list;
    for (const char* name : {"a", "b", "c"})
        list.add(new SelfRemoving(&list, &freed, name));
    list.clear();
    EXPECT_EQ(freed, (std::vector<std::string>{"a", "b", "c"}));

    list.add(new SelfRemoving(&list, &freed, "d"));
    list.add(new SelfRemoving(&list, &freed, "e"));
    // The destructor of d calls remove on the same list. Had the list then deleted position 0 once
    // more, e would be lost, so the count must still be 1.
    list.deleteAndFree(0);
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(freed.back(), "d");
}
