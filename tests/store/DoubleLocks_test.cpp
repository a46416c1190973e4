// Double locks: which keys one holder must never hold together.
#include "CoreModelTestSupport.h"

#include "store/DoubleLocks.h"
#include "store/ItemKinds.h"

#include <gtest/gtest.h>

namespace
{

// Builds keys, a key ring, a person and double locks in a test database, then asks whether a set
// of held and requested items completes a double lock. Links carry the state: a lock lists its
// keys under this member kind, and each key lists its locks under the lock's own kind. The search
// goes from a key to its locks and from there to their members, so both directions must be stored.
constexpr std::uint8_t kMembers = 16;

class DoubleLockTest : public CoreModelTest
{
protected:
    void SetUp() override
    {
        CoreModelTest::SetUp();
        a = db.newRecord(kKindKey);
        b = db.newRecord(kKindKey);
        c = db.newRecord(kKindKey);
        // Joins a and b; c stays outside as the key that causes no conflict.
        d = doubleLock({a, b});
        holder = db.newRecord(kKindPerson);
        ring = db.newRecord(kKindKeyRing);
    }
    std::int32_t doubleLock(std::initializer_list<std::int32_t> keys)
    {
        const std::int32_t lock = db.newRecord(kKindDoubleLock);
        for (std::int32_t key : keys)
            db.link(key, lock, kMembers, kKindDoubleLock); // the key lists it under 67, the lock the key under 16
        return lock;
    }
    void holds(std::int32_t who, std::int32_t item, std::uint8_t kindOfItem)
    {
        // The holder's own class is looked up, so the helper serves persons and key rings alike.
        db.link(who, item, db.getClass(who), kindOfItem);
    }
    static std::unique_ptr<TItemList> list(std::initializer_list<std::int32_t> values)
    {
        auto l = std::make_unique<TItemList>();
        fill(*l, values);
        return l;
    }

    std::int32_t a = 0, b = 0, c = 0, d = 0, holder = 0, ring = 0;
};

TEST_F(DoubleLockTest, LinksAreStoredAsTheRuleReadsThem)
{
    EXPECT_TRUE(db.isLinked(a, kKindDoubleLock, d));
    EXPECT_TRUE(db.isLinked(d, kMembers, a));
}

TEST_F(DoubleLockTest, HolderAskingForTheSecondKeyOfADoubleLock)
{
    holds(holder, a, kKindKey);
    auto asked = list({b});
    // The holder has a and asks for b, which together complete d.
    EXPECT_EQ(DoubleLockOfItem(holder, asked.get()), d);

    auto again = list({a}); // duplicates go before the test
    EXPECT_EQ(DoubleLockOfItem(holder, again.get()), 0);

    auto other = list({c});
    EXPECT_EQ(DoubleLockOfItem(holder, other.get()), 0);
    EXPECT_EQ(DoubleLockOfItem(holder, nullptr), 0);
}

TEST_F(DoubleLockTest, KeyRingsAreOpenedUp)
{
    holds(ring, a, kKindKey);
    holds(holder, ring, kKindKeyRing);
    holds(holder, c, kKindKey);
    // Keys come before rings, although the ring was linked first.
    EXPECT_EQ(ids(KeysAndKeyRings(holder).get()), (std::vector<std::int32_t>{c, ring}));

    auto expanded = list({ring, c});
    ExpandKeyRings(*expanded);
    // The ring keeps its place and its key a is appended.
    EXPECT_EQ(ids(*expanded), (std::vector<std::int32_t>{ring, c, a}));

    auto asked = list({b});
    // Key a is held through the ring alone and still counts.
    EXPECT_EQ(DoubleLockOfItem(holder, asked.get()), d);
    EXPECT_EQ(FindDoubleLockFor(*list({ring}), b), d);
}

TEST_F(DoubleLockTest, FirstStoredDoubleLockOfTheFirstKeyWins)
{
    const std::int32_t second = doubleLock({a, c, b}); // stored after d in a's list
    EXPECT_EQ(FindDoubleLockFor(*list({a, b}), 0), d);
    // The search starts at c, which belongs to the second lock alone; d is not considered.
    EXPECT_EQ(FindDoubleLockFor(*list({c, a}), 0), second);
    EXPECT_EQ(FindDoubleLockFor(*list({b, a}), 0), d);
}

TEST_F(DoubleLockTest, ZeroEntriesAndNonKeysStartNoMatch)
{
    // Zeros are no partners, so a stands alone.
    EXPECT_EQ(FindDoubleLockFor(*list({0, a, 0}), 0), 0);
    EXPECT_EQ(FindDoubleLockFor(*list({}), a), 0);
    EXPECT_TRUE(KeysAndKeyRings(0)->count() == 0);

    // A double lock may list a record that is not a key: found as member, never starting a match.
    db.addLinkOneWay(d, holder, kMembers);
    EXPECT_EQ(FindDoubleLockFor(*list({holder, c}), 0), 0);
    // Here a starts the match and finds the holder among d's members.
    EXPECT_EQ(FindDoubleLockFor(*list({holder}), a), d);
}

} // namespace
