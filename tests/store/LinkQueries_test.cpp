// Link queries over a small hand-written database: buildings 2, 3 (a part of 2) and 4; doors 10-15 (15 deleted);
// cylinders 20-24; keys 30-34 (32 a general master key of system 3); key groups 40-42 linked in a cycle; key holders
// 50 and 51; key ring 60 holding keys 32 and 33.
#include "RecordTestSupport.h"

#include "store/DsRepresentativesUnit.h"
#include "store/LinkQueries.h"

namespace
{

using LinkIds = std::vector<std::int32_t>;

class LinkQueriesTest : public RecordTest
{
protected:
    void SetUp() override
    {
        RecordTest::SetUp();
        openFixture("links.cvd");
    }
};

TEST_F(LinkQueriesTest, DoorsOfEveryKindOfRecord)
{
    struct Case {
        std::int32_t id;
        LinkIds doors;
    };
    const Case cases[] = {
        {2, {10, 11}},          // building
        {20, {10}},             // cylinder
        {12, {12}},             // door: itself
        {30, {13, 10}},         // key: direct door, then the doors of its cylinder
        {31, {10, 11, 12, 14}}, // key through group 40 and the groups reachable from it, each once
        {32, {10, 13}},         // general master key: active doors of system 3, by own or first cylinder's system
        {33, {}},               // same system, other key type: only its own cylinder, which has no door
        {40, {10, 11, 12, 14}}, // key group
        {60, {10, 13}},         // key ring
        {50, {}},               // key holder
        {0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(*doorsOfItem(db, c.id)), c.doors) << c.id;
    EXPECT_EQ(ids(*getDoorsOf(db, 60)), (LinkIds{10, 13}));
    EXPECT_EQ(ids(*doorsOfKeySystem(db, 3)), (LinkIds{10, 13}));
    EXPECT_EQ(keySystemOfItem(db, 32), 3);
    EXPECT_EQ(keySystemOfItem(db, 33), 0);
}

TEST_F(LinkQueriesTest, KeysCylindersAndDaughters)
{
    EXPECT_EQ(ids(*keysOfItem(db, 50, false, false)), (LinkIds{30, 31}));
    EXPECT_EQ(ids(*keysOfItem(db, 50, true, false)), (LinkIds{30, 31, 60}));
    EXPECT_EQ(ids(*keysOfItem(db, 50, true, true)), (LinkIds{30, 31, 32, 33}));
    EXPECT_EQ(ids(*getLinkedKeys(db, 20)), (LinkIds{30}));
    EXPECT_EQ(ids(*getCylindersOf(db, 40, true, false)), (LinkIds{20, 21}));
    EXPECT_EQ(ids(*getCylindersOf(db, 40, false, true)), (LinkIds{22, 20, 21, 23}));
    EXPECT_EQ(ids(*getCylindersOf(db, 31, true, true)), (LinkIds{20, 21, 22, 23}));
    EXPECT_EQ(ids(*getLinks11(db, 2, true)), (LinkIds{3, 2}));
    EXPECT_EQ(ids(*getLinks11(db, 0, true)), LinkIds{});
}

TEST_F(LinkQueriesTest, BuildingsReachedByKeys)
{
    EXPECT_EQ(ids(buildingsOfItemKeys(db, 50).get()), (LinkIds{4, 2, 3}));
    EXPECT_EQ(buildingsOfItemKeys(db, 51), nullptr); // no keys: none, not an empty list

    TItemList list;
    fill(list, {3});
    EXPECT_TRUE(itemKeysReachBuilding(db, 50, &list));
    EXPECT_FALSE(itemKeysReachBuilding(db, 51, &list));
    list.clear();
    EXPECT_FALSE(itemKeysReachBuilding(db, 50, &list));

    fill(list, {2, 4});
    EXPECT_TRUE(buildingInList(db, 10, &list));
    EXPECT_FALSE(buildingInList(db, 12, &list));
    EXPECT_FALSE(buildingInList(db, 10, nullptr));

    EXPECT_TRUE(hasDoorInBuilding(db, 31, 3, nullptr));
    EXPECT_TRUE(hasDoorInBuilding(db, 31, kNoBuilding, nullptr)); // door 14 has no building
    EXPECT_FALSE(hasDoorInBuilding(db, 30, kNoBuilding, nullptr));
    EXPECT_TRUE(hasDoorInBuilding(db, 30, 0, &list));
    EXPECT_TRUE(hasDoorInBuilding(db, 50, 4, nullptr)); // a key holder stands for itself
    EXPECT_FALSE(hasDoorInBuilding(db, 50, 2, nullptr));
}

TEST_F(LinkQueriesTest, RepresentativeDoorOfAKey)
{
    struct Case {
        std::int32_t key;
        std::int32_t building;
        std::int32_t door;
        std::int32_t doorBuilding;
    };
    const Case cases[] = {
        {31, 3, 12, 3}, {31, 0, 10, 2}, {31, 4, 10, 2}, {30, 4, 13, 4}, {33, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::int32_t door = -1, building = -1;
        EXPECT_EQ(keyDoorInBuilding(db, c.key, c.building, door, building), c.door != 0);
        EXPECT_EQ(door, c.door) << c.key << " " << c.building;
        EXPECT_EQ(building, c.doorBuilding) << c.key << " " << c.building;
    }
}

TEST_F(LinkQueriesTest, CachedRepresentativeIsComputedOnceUntilTheDatabaseChanges)
{
    TAllDsRepresentatives cache;
    TDsRepresentative* entry = cache.getFor(&db, 31);
    EXPECT_EQ(cache.getFor(&db, 31), entry);
    EXPECT_EQ(entry->kind, 4);

    EXPECT_EQ(entry->getRepresentativeItem(12), 12); // door 12 lies in building 3
    EXPECT_EQ(entry->getBuilding(12), 3);
    EXPECT_EQ(entry->computations, 1);
    EXPECT_EQ(entry->getBuilding(0), 3); // no context: the earlier values stay
    EXPECT_EQ(entry->computations, 1);
    EXPECT_EQ(entry->getBuilding(10), 2); // another context computes again
    EXPECT_EQ(entry->computations, 2);

    db.unlink(22, 12, 6, 3); // a save moves the change counter
    EXPECT_EQ(entry->getBuilding(0), 2);
    EXPECT_EQ(entry->computations, 3);

    cache.replaceDatabase(&db, nullptr);
    db.unlink(20, 10, 6, 3);
    EXPECT_EQ(entry->getRepresentativeItem(0), 10); // detached: last values, never computed again
    EXPECT_EQ(entry->computations, 3);
    cache.remove(entry);
    EXPECT_EQ(cache.count(), 0);
}

TEST_F(LinkQueriesTest, DestroyedDatabaseDetachesTheGlobalEntries)
{
    TDsRepresentative* entry = nullptr;
    {
        TMiniDB other;
        ASSERT_TRUE(other.openFile(db.fileName(), "Clavora"));
        entry = gDsRepresentatives.getFor(&other, 30);
        EXPECT_EQ(entry->getRepresentativeItem(0), 13);
    }
    EXPECT_EQ(entry->database, nullptr);
    EXPECT_EQ(entry->getRepresentativeItem(0), 13);
    gDsRepresentatives.remove(entry);
}

} // namespace
