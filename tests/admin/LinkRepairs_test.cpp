// Misfiled links are counted and moved to the list of their own kind on one side only; doors move between
// buildings by their first building.
#include "BulkToolFixture.h"

#include "admin/LinkRepairs.h"
#include "shell/FeatureServices.h"

namespace admintest
{
namespace
{

// The object selection window's building choice, answered from a queue (0 when empty).
class TQueuedSelection : public IObjectSelection
{
public:
    std::int32_t ChooseDoorOnFloor(std::int32_t, const std::string&) override { return 0; }
    std::int32_t ChooseBuilding() override
    {
        if (answers.empty())
            return 0;
        const std::int32_t id = answers.front();
        answers.erase(answers.begin());
        return id;
    }
    std::vector<std::int32_t> answers;
};

class LinkRepairsTest : public BulkToolTest
{
protected:
    TQueuedSelection selection;
    TScopedService<IObjectSelection> installed{&selection};
};

TEST_F(LinkRepairsTest, ADoorFiledAmongAKeysCylindersMovesToItsDoorsWithoutTouchingTheDoor)
{
    const std::int32_t key = keyIn("K1", 1);
    const std::int32_t door = named(kDoor, "Tür 1");
    const std::int32_t cylinder = inSystem(kCylinder, "Z1", 1);
    db.link(key, cylinder, kKey, kCylinder);
    db.addLinkOneWay(key, door, kCylinder);
    db.addLinkOneWay(key, 999, kCylinder); // no record
    db.flushCacheAndSaveDB();
    const std::string doorLine = lineOf(door);

    EXPECT_EQ(FixMisfiledLinks(db, kKey, kCylinder, false), 2);
    EXPECT_EQ(links(key, kCylinder), (std::vector<std::int32_t>{cylinder, door, 999})) << "counting changes nothing";
    RepairLinksCommand();
    EXPECT_EQ(infos(), std::vector<std::string>{"2 connections have been fixed."});
    EXPECT_EQ(links(key, kCylinder), std::vector<std::int32_t>{cylinder});
    EXPECT_EQ(links(key, kDoor), std::vector<std::int32_t>{door});
    EXPECT_EQ(links(key, 0), std::vector<std::int32_t>{999});
    EXPECT_EQ(lineOf(door), doorLine);

    RepairLinksCommand();
    EXPECT_EQ(infos().back(), "No incorrect connections found.");
}

TEST_F(LinkRepairsTest, AnsweringNoMovesEveryDoorWithoutBuilding)
{
    const std::int32_t target = named(kBuilding, "Neu");
    const std::int32_t house = named(kBuilding, "Haus");
    const std::int32_t loose1 = named(kDoor, "Tür 1");
    const std::int32_t loose2 = named(kDoor, "Tür 2");
    const std::int32_t inHouse = named(kDoor, "Tür 3");
    db.link(inHouse, house, kDoor, kBuilding);
    db.flushCacheAndSaveDB();
    selection.answers = {target};
    dialogs.answer(mrNo);
    dialogs.answer(mrOk);
    EXPECT_TRUE(AssignDoorsCommand());
    EXPECT_EQ(links(loose1, kBuilding), std::vector<std::int32_t>{target});
    EXPECT_EQ(links(loose2, kBuilding), std::vector<std::int32_t>{target});
    EXPECT_EQ(links(inHouse, kBuilding), std::vector<std::int32_t>{house});
    EXPECT_TRUE(infos().empty()) << "no count is shown";
}

TEST_F(LinkRepairsTest, DoorsMoveOnlyFromTheirFirstBuilding)
{
    const std::int32_t from = named(kBuilding, "Alt");
    const std::int32_t to = named(kBuilding, "Neu");
    const std::int32_t other = named(kBuilding, "Anbau");
    const std::int32_t first = named(kDoor, "Tür 1");
    db.link(first, from, kDoor, kBuilding);
    db.link(first, other, kDoor, kBuilding);
    const std::int32_t second = named(kDoor, "Tür 2");
    db.link(second, other, kDoor, kBuilding);
    db.link(second, from, kDoor, kBuilding);
    db.flushCacheAndSaveDB();
    EXPECT_EQ(MoveDoorsBetweenBuildings(from, from), -1);
    EXPECT_EQ(MoveDoorsBetweenBuildings(from, to), 1);
    EXPECT_EQ(links(first, kBuilding), (std::vector<std::int32_t>{other, to}));
    EXPECT_EQ(links(second, kBuilding), (std::vector<std::int32_t>{other, from}));
    EXPECT_EQ(links(from, kDoor), std::vector<std::int32_t>{second});
}

TEST_F(LinkRepairsTest, DirectDoorLinksCoveredByTheKeysCylindersGo)
{
    const std::int32_t door = named(kDoor, "Tür 1");
    const std::int32_t other = named(kDoor, "Tür 2");
    const std::int32_t cylinder = inSystem(kCylinder, "Z1", 1);
    db.link(door, cylinder, kDoor, kCylinder);
    const std::int32_t key = keyIn("K1", 1);
    db.link(key, cylinder, kKey, kCylinder);
    db.link(key, door, kKey, kDoor);
    db.link(key, other, kKey, kDoor);
    db.flushCacheAndSaveDB();
    const std::int32_t saves = db.changeCounter();
    RemoveRedundantLinksCommand();
    EXPECT_EQ(links(key, kDoor), std::vector<std::int32_t>{other});
    EXPECT_EQ(links(door, kKey), std::vector<std::int32_t>{});
    EXPECT_EQ(infos(), std::vector<std::string>{"Es wurden 1 redundante Schlüssel:Tür-Schließungen entfernt.\rEs "
                                                "wurden 0 redundante Obergruppen:Zylinder-Schließungen entfernt."});
    EXPECT_EQ(db.changeCounter(), saves + 1) << "the group step found nothing to save";
    EXPECT_EQ(refreshes, 2) << "each step is a bulk change of its own";
}

TEST_F(LinkRepairsTest, NoBuildingChosenStopsTheMove)
{
    const std::int32_t loose = named(kDoor, "Tür 1");
    db.flushCacheAndSaveDB();
    dialogs.answer(mrYes);
    dialogs.answer(mrOk);
    EXPECT_FALSE(AssignDoorsCommand()) << "the source choice is cancelled";
    dialogs.answer(mrNo);
    dialogs.answer(mrCancel);
    EXPECT_FALSE(AssignDoorsCommand());
    EXPECT_TRUE(links(loose, kBuilding).empty());
}

} // namespace
} // namespace admintest
