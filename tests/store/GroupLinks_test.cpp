// The keys that reach doors and cylinders through key groups, asked through group links read once: nested groups,
// a cycle, a group that names another one-way, a deleted group that still names one and a group naming itself.
// Each answer, in its order, must be what a walk that reads the links anew at every step gives, whether the links
// are read for one question or once for many, and must follow the links when they change.
#include "CoreModelTestSupport.h"

#include "foundation/ItemListUnit.h"

#include <string>

namespace
{

using GroupIds = std::vector<std::int32_t>;

constexpr std::uint8_t kGroup = 7;
constexpr std::int32_t kSystem = 3;

// Groups T - M - L linked both ways; O names L and D (deleted) names T, neither named back; C1, C2, C3 a cycle;
// S names itself. Cylinder 1 is in L; cylinder 2 in C2 and T with a key of its own; cylinder 3 in S. Door 1 has
// cylinders 1 and 2 and a key of its own, door 2 cylinder 3. The key "Shared" belongs to L and T.
class GroupLinksTest : public CoreModelTest
{
protected:
    void SetUp() override
    {
        CoreModelTest::SetUp();
        T = group("T");
        M = group("M");
        L = group("L");
        C1 = group("C1");
        C2 = group("C2");
        C3 = group("C3");
        O = group("O");
        S = group("S");
        D = group("D");
        db.link(T, M, kGroup, kGroup);
        db.link(M, L, kGroup, kGroup);
        db.link(C1, C2, kGroup, kGroup);
        db.link(C2, C3, kGroup, kGroup);
        db.link(C3, C1, kGroup, kGroup);
        db.addLinkOneWay(O, L, kGroup);
        // The store makes no link of a record with itself: only a line written elsewhere holds one.
        std::string line;
        ASSERT_TRUE(db.getRecordLine(S, line));
        db.putRecordLine(S, line + ",l7=" + std::to_string(S));
        kT = keyOf("kT", T);
        kM = keyOf("kM", M);
        kL = keyOf("kL", L);
        kC1 = keyOf("kC1", C1);
        kC3 = keyOf("kC3", C3);
        kO = keyOf("kO", O);
        kS = keyOf("kS", S);
        kD = keyOf("kD", D);
        kShared = keyOf("Shared", L);
        db.link(kShared, T, 4, kGroup);
        (void)db.deleteRecord(D);
        db.addLinkOneWay(D, T, kGroup);
        db.link(kD, D, 4, kGroup);

        cyl1 = inSystem(6, "Z1", kSystem);
        db.link(cyl1, L, 6, kGroup);
        cyl2 = inSystem(6, "Z2", kSystem);
        db.link(cyl2, C2, 6, kGroup);
        db.link(cyl2, T, 6, kGroup);
        kDirect = inSystem(4, "direkt", kSystem);
        db.link(kDirect, cyl2, 4, 6);
        cyl3 = inSystem(6, "Z3", kSystem);
        db.link(cyl3, S, 6, kGroup);
        door1 = inSystem(3, "T1", kSystem);
        db.link(door1, cyl1, 3, 6);
        db.link(door1, cyl2, 3, 6);
        kDoor = inSystem(4, "Tür", kSystem);
        db.link(kDoor, door1, 4, 3);
        door2 = inSystem(3, "T2", kSystem);
        db.link(door2, cyl3, 3, 6);
        ghs = inSystem(4, "GHS", kSystem);
        db.setField(ghs, "kt", "5");
        ring = named(14, "Bund");
        db.link(kS, ring, 4, 14);
    }
    std::int32_t group(const std::string& name) { return inSystem(kGroup, name, kSystem); }
    std::int32_t keyOf(const std::string& name, std::int32_t g)
    {
        const std::int32_t key = inSystem(4, name, kSystem);
        db.link(key, g, 4, kGroup);
        return key;
    }

    struct Case {
        const char* what;
        std::int32_t record;
        bool door;
        bool withGeneralMasterKey;
        bool withRings;
        GroupIds expected;
    };
    // Asks every case once with the links read for it alone and once with the links read once for all cases.
    void expectAll(const std::vector<Case>& cases)
    {
        TGroupLinks shared(db);
        for (const Case& c : cases) {
            const GroupIds alone = c.door ? ids(*KeysOpeningItem(c.record, c.withGeneralMasterKey, c.withRings))
                                          : ids(*KeysOfItemWithGroups(c.record));
            const GroupIds once = c.door ? ids(*KeysOpeningItem(c.record, c.withGeneralMasterKey, c.withRings, shared))
                                         : ids(*KeysOfItemWithGroups(c.record, shared));
            EXPECT_EQ(alone, c.expected) << c.what;
            EXPECT_EQ(once, c.expected) << c.what << ", links read once";
        }
    }

    std::int32_t T = 0, M = 0, L = 0, C1 = 0, C2 = 0, C3 = 0, O = 0, S = 0, D = 0;
    std::int32_t kT = 0, kM = 0, kL = 0, kC1 = 0, kC3 = 0, kO = 0, kS = 0, kD = 0, kShared = 0, kDirect = 0, kDoor = 0;
    std::int32_t cyl1 = 0, cyl2 = 0, cyl3 = 0, door1 = 0, door2 = 0, ghs = 0, ring = 0;
};

TEST_F(GroupLinksTest, KeysThroughNestedCyclicAndOneWayGroupsInTheOrderOfTheWalk)
{
    // Walks: from L to M, T, D (naming T), then O (naming L); from T to M, L, O, then D; from C2 to C1, C3.
    expectAll({
        {"cylinder in L", cyl1, false, false, false, GroupIds{kL, kShared, kM, kT, kD, kO}},
        {"cylinder in C2 and T", cyl2, false, false, false, GroupIds{kDirect, kC1, kC3, kT, kShared, kM, kL, kO, kD}},
        {"cylinder in S naming itself", cyl3, false, false, false, GroupIds{kS}},
        {"door with both cylinders", door1, true, false, false,
         GroupIds{kDoor, kL, kShared, kM, kT, kD, kO, kDirect, kC1, kC3}},
        {"door with the general master key", door1, true, true, false,
         GroupIds{kDoor, kL, kShared, kM, kT, kD, kO, ghs, kDirect, kC1, kC3}},
        {"door with key rings", door2, true, true, true, GroupIds{kS, ghs, ring}},
    });

    TItemList visited;
    (void)visited.add(M);
    EXPECT_EQ(ids(*GroupsAboveGroup(L, visited)), GroupIds{O}) << "a group the caller visited is not entered";
    EXPECT_EQ(ids(visited), (GroupIds{M, L, O}));
    EXPECT_EQ(ids(*KeysOfGroupWithParents(C3)), (GroupIds{kC3, kC1}));
    TItemList groups;
    (void)groups.add(L);
    AddSubgroups(groups);
    EXPECT_EQ(ids(groups), (GroupIds{L, M, O, T, D}));
}

TEST_F(GroupLinksTest, LookupsFollowTheLinksWhenTheyChange)
{
    db.unlink(M, L, kGroup, kGroup);
    db.link(S, C3, kGroup, kGroup);
    db.flushCacheAndSaveDB();
    expectAll({
        {"L parted from M", cyl1, false, false, false, GroupIds{kL, kShared, kO}},
        {"S joined the cycle", door2, true, false, false, GroupIds{kS, kC3, kC1}},
    });
    db.link(kM, cyl3, 4, 6);
    (void)db.deleteRecord(O);
    expectAll({
        {"O deleted with its links", cyl1, false, false, false, GroupIds{kL, kShared}},
        {"a key of its own", door2, true, false, false, GroupIds{kM, kS, kC3, kC1}},
    });
}

} // namespace
