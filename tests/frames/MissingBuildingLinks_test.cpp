// The repair after a building delete: links to buildings that are gone are removed from the records' side and the
// building's side, links to active buildings stay, and a lock held elsewhere refuses silently.
#include "frames/MissingBuildingLinks.h"

#include "store/CoreModelTestSupport.h"

#include "foundation/ItemListUnit.h"
#include "store/ItemLockUnit.h"

#include <gtest/gtest.h>

namespace
{

constexpr std::uint8_t kBuilding = 2;
constexpr std::uint8_t kDoor = 3;
constexpr std::uint8_t kHolder = 5;

class MissingBuildingLinksTest : public CoreModelTest
{
protected:
    void SetUp() override
    {
        CoreModelTest::SetUp();
        house = named(kBuilding, "Haus");
        gone = named(kBuilding, "Alt");
        ASSERT_TRUE(db.deleteRecord(gone));
        // Left behind by another workstation or an older version: links to the deleted building.
        doorInGone = named(kDoor, "Tür 1");
        db.link(doorInGone, gone, kDoor, kBuilding);
        doorInHouse = named(kDoor, "Tür 2");
        db.link(doorInHouse, house, kDoor, kBuilding);
        doorHouseFirst = named(kDoor, "Tür 3");
        db.link(doorHouseFirst, house, kDoor, kBuilding);
        db.link(doorHouseFirst, gone, kDoor, kBuilding);
        holder = named(kHolder, "Anna");
        db.link(holder, gone, kHolder, kBuilding);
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
    EXPECT_EQ(RemoveLinksToMissingBuildings(db, kDoor), 1);
    EXPECT_TRUE(links(doorInGone, kBuilding).empty());
    EXPECT_EQ(links(gone, kDoor), (std::vector{doorHouseFirst}));
    EXPECT_EQ(links(doorInHouse, kBuilding), (std::vector{house}));
    EXPECT_EQ(links(doorHouseFirst, kBuilding), (std::vector{house, gone}));
    EXPECT_EQ(links(holder, kBuilding), (std::vector{gone})) << "other kinds wait for their own call";
    EXPECT_FALSE(db.hasWriteAccess());
    EXPECT_EQ(db.updateNesting(), 0);

    EXPECT_EQ(RemoveLinksToMissingBuildings(db, kHolder), 1);
    EXPECT_TRUE(links(holder, kBuilding).empty());
    EXPECT_EQ(RemoveLinksToMissingBuildings(db, kDoor), 0);
}

TEST_F(MissingBuildingLinksTest, LocksHeldElsewhereRefuseSilently)
{
    const std::string lockFile = db.fileName() + ".wpi";
    testsupport::writeFileBytes(lockFile, "bert@pc2=" + std::to_string(house) + "\r\n");
    const TPresenceMark bert(lockFile, "bert@pc2");
    EXPECT_EQ(RemoveLinksToMissingBuildings(db, kDoor), -1);
    EXPECT_EQ(links(doorInGone, kBuilding), (std::vector{gone}));
    EXPECT_FALSE(db.hasWriteAccess());
    EXPECT_TRUE(ui.errorBoxes().empty());
    EXPECT_EQ(ui.panelsShown, 0);
}

} // namespace
