// Moving the records of one locking system to another, and putting the keys of a system into one cabinet.
#include "BulkToolFixture.h"

#include "admin/KsToolUnit.h"
#include "foundation/ItemListUnit.h"
#include "foundation/WaitPanelUnit.h"
#include "store/ItemKinds.h"

#include <functional>
#include <string>
#include <vector>

namespace admintest
{
namespace
{

using KsToolTest = BulkToolTest;

// Old system 0 stands for records without a system. One record is made of each kind that moves; a
// person, a cabinet, a key in system 1 and a deleted key stand beside them to show what is left
// alone.
TEST_F(KsToolTest, RecordsWithoutSystemGetTheNewOneExceptPersonsAndCabinets)
{
    std::vector<std::int32_t> moved;
    for (const std::uint8_t kind : {kKindBuilding, kKindDoor, kKindKey, kKindCylinder, kKindGroup})
        moved.push_back(named(kind, "ohne " + std::to_string(kind)));
    const std::int32_t person = named(kKindPerson, "P");
    const std::int32_t cabinet = named(kKindCabinet, "S");
    const std::int32_t inOne = keyIn("K1", 1);
    const std::int32_t deleted = named(kKindKey, "weg");
    ASSERT_TRUE(db.deleteRecord(deleted));
    db.flushCacheAndSaveDB();

    // The answer is queued before the command runs, because the command asks its question while it
    // runs.
    dialogs.answer(mrYes);
    EXPECT_TRUE(ChangeKeySystemCommand(0, 2));
    for (const std::int32_t id : moved)
        EXPECT_EQ(db.getField(id, "ks"), "2") << id;
    EXPECT_EQ(db.getField(person, "ks"), "");
    EXPECT_EQ(db.getField(cabinet, "ks"), "");
    EXPECT_EQ(db.getField(inOne, "ks"), "1");
    EXPECT_EQ(db.getField(deleted, "ks"), "");
    // The five are the five kinds in moved: the records left alone must not be counted.
    EXPECT_EQ(infos(),
              std::vector<std::string>{"5 Datensätze wurden geändert.\rBitte führen Sie ggf. die Änderung an den "
                                       "Gebäuden von Hand durch!"});
}

TEST_F(KsToolTest, TheNewEntryNoneEmptiesTheSystemAndTheSameEntryDoesNothing)
{
    const std::int32_t key = keyIn("K1", 1);
    db.flushCacheAndSaveDB();
    // Equal old and new systems return false before any question is asked.
    EXPECT_FALSE(ChangeKeySystemCommand(1, 1));
    EXPECT_TRUE(dialogs.requests().empty()) << "no question";
    dialogs.answer(mrYes);
    // New system 0 empties the field instead of storing "0", and the reopened store shows that
    // this was saved.
    EXPECT_TRUE(ChangeKeySystemCommand(1, 0));
    EXPECT_EQ(db.getField(key, "ks"), "");
    EXPECT_EQ(reopened()->getField(key, "ks"), "");
    dialogs.answer(mrYes);
    EXPECT_FALSE(ChangeKeySystemCommand(3, 2));
    EXPECT_EQ(infos().back(), "Es wurde kein Datensatz mit der alten Anlage gefunden.");
}

TEST_F(KsToolTest, ARecordEditedElsewhereStopsTheMove)
{
    const std::int32_t key = keyIn("K1", 1);
    db.flushCacheAndSaveDB();
    // The key is being edited at another station, so the move gives up, leaves the field at 1 and
    // names the one editing it.
    const auto bert = otherEditing(key);
    dialogs.answer(mrYes);
    EXPECT_FALSE(ChangeKeySystemCommand(1, 2));
    EXPECT_EQ(db.getField(key, "ks"), "1");
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors().front().find("bert@pc2"), std::string::npos);
}

// The last argument set to true leaves keys alone that already lie in a cabinet; false takes them
// out and puts them into the target.
TEST_F(KsToolTest, TheCabinetToolTakesKeysOutOfOtherCabinetsOnlyWhenAsked)
{
    const std::int32_t target = named(kKindCabinet, "Neu");
    const std::int32_t old = named(kKindCabinet, "Alt");
    const std::int32_t orphan = keyIn("K1", 1);
    const std::int32_t inOld = keyIn("K2", 1);
    db.link(inOld, old, kKindKey, kKindCabinet);
    const std::int32_t otherSystem = keyIn("K3", 2);
    const std::int32_t noSystem = named(kKindKey, "K4");
    db.flushCacheAndSaveDB();

    dialogs.answer(mrYes);
    // K1 has no cabinet and goes to the target, K2 stays in its old one, so one record is
    // reported.
    EXPECT_TRUE(AssignCabinetCommand(1, target, true));
    EXPECT_EQ(links(orphan, kKindCabinet), std::vector<std::int32_t>{target});
    EXPECT_EQ(links(inOld, kKindCabinet), std::vector<std::int32_t>{old});
    dialogs.answer(mrYes);
    // K1 already lies in the target but is counted along with K2, which makes the 2 in the second
    // message. The old cabinet of K2 is replaced, not kept beside the new one.
    EXPECT_TRUE(AssignCabinetCommand(1, target, false));
    EXPECT_EQ(links(inOld, kKindCabinet), std::vector<std::int32_t>{target});
    EXPECT_TRUE(links(otherSystem, kKindCabinet).empty());
    dialogs.answer(mrYes);
    EXPECT_TRUE(AssignCabinetCommand(0, target, true)) << "\"-\" takes the keys without locking system";
    EXPECT_EQ(links(noSystem, kKindCabinet), std::vector<std::int32_t>{target});
    EXPECT_EQ(infos(), (std::vector<std::string>{"1 Datensatz wurde geändert.", "2 Datensätze wurden geändert.",
                                                 "1 Datensatz wurde geändert."}));
}

// Both tools visit every record of a large client, which takes seconds: the wait panel's bar moves through them,
// every 8th record.
TEST_F(KsToolTest, BothToolsMoveTheWaitPanelsBarThroughTheRecords)
{
    constexpr int kKeys = 20;
    const std::int32_t cabinet = named(kKindCabinet, "S");
    for (int i = 0; i < kKeys; ++i)
        (void)keyIn("K" + std::to_string(i), 1);
    db.flushCacheAndSaveDB();
    TItemList all;
    db.listAllIds(all, true);
    // The order of the cases matters: the first moves the keys from system 1 to 2, and the second
    // then looks for them in system 2.
    const struct {
        const char* tool;
        std::function<bool()> run;
        int visited; // the records the tool goes through
    } cases[] = {
        {"locking system", [] { return ChangeKeySystemCommand(1, 2); }, all.count()},
        {"cabinet", [cabinet] { return AssignCabinetCommand(2, cabinet, true); }, kKeys},
    };
    for (const auto& c : cases) {
        int max = -1;
        std::vector<int> positions;
        // The factory refers to variables of this loop pass, so it has to be taken out again
        // before the pass ends.
        setWaitPanelFactory([&max, &positions](const std::string&, const std::string&) {
            return std::make_unique<ProgressPanel>(max, positions);
        });
        dialogs.answer(mrYes);
        EXPECT_TRUE(c.run()) << c.tool;
        setWaitPanelFactory({});
        // The maximum is the last index, not the number of records.
        EXPECT_EQ(max, c.visited - 1) << c.tool;
        std::vector<int> every8th;
        // For 20 keys the bar stands at 0, 8 and 16 with a maximum of 19.
        for (int i = 0; i < c.visited; i += 8)
            every8th.push_back(i);
        EXPECT_EQ(positions, every8th) << c.tool;
    }
    EXPECT_EQ(db.countActive(kKindKey), kKeys);
}

// The move changes doors and keys: each asks its own right, and a refusal changes nothing, not even the records the
// user could change.
TEST_F(KsToolTest, TheMoveAsksTheRightsOfTheDoorsAndKeysItChanges)
{
    const struct {
        const char* what;
        TUserAuthIndex refused;
        std::uint8_t kindInSystem;
        bool moves;
    } cases[] = {
        {"a door without the doors right", UserCanEditDoors, kKindDoor, false},
        {"a key without the keys right", UserCanEditKeys, kKindKey, false},
        {"no door in the system, so the doors right is not asked", UserCanEditDoors, kKindKey, true},
    };
    // Each case gets a system number of its own, so records of an earlier case are not found by a
    // later one.
    std::int32_t system = 10;
    for (const auto& c : cases) {
        ++system;
        // The right for cylinders is given in each case, so a cylinder that stays behind shows
        // that one refused kind stops the entire move.
        const std::int32_t cylinder = inSystem(kKindCylinder, "Z" + std::to_string(system), system);
        const std::int32_t record = inSystem(c.kindInSystem, "R" + std::to_string(system), system);
        db.flushCacheAndSaveDB();
        // All rights are given back first, since the case before took one away.
        gUserAuth->SetAllLevels(UaYesAll);
        gUserAuth->Levels[c.refused] = UaNo;
        // Errors add up over the cases, so each case looks at the growth: one more when refused,
        // none when moved.
        const std::size_t errorsBefore = errors().size();
        dialogs.answer(mrYes);
        EXPECT_EQ(ChangeKeySystemCommand(system, 99), c.moves) << c.what;
        const std::string expected = c.moves ? "99" : std::to_string(system);
        EXPECT_EQ(db.getField(record, "ks"), expected) << c.what;
        EXPECT_EQ(db.getField(cylinder, "ks"), expected) << c.what;
        EXPECT_EQ(errors().size(), errorsBefore + (c.moves ? 0 : 1)) << c.what;
    }
}

TEST_F(KsToolTest, TheCabinetToolWithoutACabinetSaysSo)
{
    const std::int32_t key = keyIn("K1", 1);
    db.flushCacheAndSaveDB();
    // Cabinet 0 means none was chosen. The command shows its hint and returns false without
    // changing a key.
    EXPECT_FALSE(AssignCabinetCommand(1, 0, true));
    EXPECT_EQ(infos(), std::vector<std::string>{"Bitte wählen Sie einen Schlüsselschrank."});
    EXPECT_TRUE(links(key, kKindCabinet).empty());
}

} // namespace
} // namespace admintest
