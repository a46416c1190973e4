// The repair after a building delete: links to buildings that are gone are removed from the records' side and the
// building's side, links to active buildings stay, and a lock held elsewhere refuses silently.
#include "frames/MissingBuildingLinks.h"

#include "store/CoreModelTestSupport.h"
#include "store/ItemKinds.h"

#include "foundation/ItemListUnit.h"
#include "store/ItemLockUnit.h"

#include <gtest/gtest.h>

namespace
{

// The fixture deletes a building and then links doors and a key holder to it, which leaves the
// stale links the repair is meant for. RemoveLinksToMissingBuildings runs for one kind at a time,
// and the tests read the links from both ends afterwards. Its answer is the number of records
// repaired, 0 when there was nothing to do, or -1 when a lock stopped it.
class MissingBuildingLinksTest : public CoreModelTest
{
protected:
    void SetUp() override
    {
        CoreModelTest::SetUp();
        house = named(kKindBuilding, "Haus");
        gone = named(kKindBuilding, "Alt");
        // Deleted before the links are made, so that they point to an inactive record from the
        // start.
        ASSERT_TRUE(db.deleteRecord(gone));
        // Left behind by another workstation or an older version: links to the deleted building.
        doorInGone = named(kKindDoor, "Tür 1");
        db.link(doorInGone, gone, kKindDoor, kKindBuilding);
        doorInHouse = named(kKindDoor, "Tür 2");
        db.link(doorInHouse, house, kKindDoor, kKindBuilding);
        doorHouseFirst = named(kKindDoor, "Tür 3");
        // The order of these two links matters: the active building comes first and hides the
        // stale one from the repair, which goes by the first link.
        db.link(doorHouseFirst, house, kKindDoor, kKindBuilding);
        db.link(doorHouseFirst, gone, kKindDoor, kKindBuilding);
        holder = named(kKindPerson, "Anna");
        db.link(holder, gone, kKindPerson, kKindBuilding);
        db.flushCacheAndSaveDB();
    }
    std::vector<std::int32_t> links(std::int32_t id, std::uint8_t kind)
    {
        TItemList list;
        db.getLinks(id, kind, list);
        return ids(list);
    }

    std::int32_t house = 0, gone = 0, doorInGone = 0, doorInHouse = 0, doorHouseFirst = 0, holder = 0;
};

TEST_F(MissingBuildingLinksTest, RemovesOnlyFirstLinksToInactiveBuildingsOfTheKind)
{
    // Only the first door counts. The second has an active building, and the third has one as its
    // first link, so its stale second link stays, as the two checks on it below show.
    EXPECT_EQ(RemoveLinksToMissingBuildings(db, kKindDoor), 1);
    EXPECT_TRUE(links(doorInGone, kKindBuilding).empty());
    EXPECT_EQ(links(gone, kKindDoor), (std::vector{doorHouseFirst}));
    EXPECT_EQ(links(doorInHouse, kKindBuilding), (std::vector{house}));
    EXPECT_EQ(links(doorHouseFirst, kKindBuilding), (std::vector{house, gone}));
    EXPECT_EQ(links(holder, kKindBuilding), (std::vector{gone})) << "other kinds wait for their own call";
    // The function takes and returns its own write access, and the update nesting is back at 0 for
    // the caller.
    EXPECT_FALSE(db.hasWriteAccess());
    EXPECT_EQ(db.updateNesting(), 0);

    EXPECT_EQ(RemoveLinksToMissingBuildings(db, kKindPerson), 1);
    EXPECT_TRUE(links(holder, kKindBuilding).empty());
    // Zero although the third door still has its link to the deleted building: later runs pass
    // over it as well.
    EXPECT_EQ(RemoveLinksToMissingBuildings(db, kKindDoor), 0);
}

TEST_F(MissingBuildingLinksTest, LocksHeldElsewhereRefuseSilently)
{
    const std::string lockFile = db.fileName() + ".wpi";
    // The lock is on the active building, which the repair would not have to change. It still
    // stops the whole call, so the stale link of the first door remains.
    testsupport::writeFileBytes(lockFile, "bert@pc2=" + std::to_string(house) + "\r\n");
    // A named object, so that the other workstation counts as present until the test ends.
    const TPresenceMark bert(lockFile, "bert@pc2");
    EXPECT_EQ(RemoveLinksToMissingBuildings(db, kKindDoor), -1);
    EXPECT_EQ(links(doorInGone, kKindBuilding), (std::vector{gone}));
    EXPECT_FALSE(db.hasWriteAccess());
    EXPECT_TRUE(ui.errorBoxes().empty());
    EXPECT_EQ(ui.panelsShown, 0);
}

} // namespace
