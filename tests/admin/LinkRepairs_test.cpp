// Misfiled links are counted and moved to the list of their own kind on one side only; doors move between
// buildings by their first building.
#include "BulkToolFixture.h"

#include "admin/LinkRepairs.h"
#include "foundation/ItemListUnit.h"
#include "foundation/WaitPanelUnit.h"
#include "shell/FeatureServices.h"
#include "store/ItemKinds.h"
#include "store/MiniDBGuards.h"
#include "store/RecordParseCount.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace admintest
{
namespace
{

// The object selection window's building choice, answered from a queue (0 when empty).
class TQueuedSelection : public IObjectSelection
{
public:
    // The interface requires it, but these tests choose buildings alone, so it answers that
    // nothing was chosen.
    std::int32_t ChooseDoorOnFloor(std::int32_t, const std::string&) override { return 0; }
    // Takes the answers from the front and uses each once, so a test lists them in the order the
    // tool asks: the source building first, then the target. An empty queue gives 0, which the
    // tool takes as a cancelled choice.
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
    // Declared after selection, so the service is registered once the object exists and is
    // withdrawn before it is destroyed.
    TScopedService<IObjectSelection> installed{&selection};
};

TEST_F(LinkRepairsTest, ADoorFiledAmongAKeysCylindersMovesToItsDoorsWithoutTouchingTheDoor)
{
    const std::int32_t key = keyIn("K1", 1);
    const std::int32_t door = named(kKindDoor, "Tür 1");
    const std::int32_t cylinder = inSystem(kKindCylinder, "Z1", 1);
    db.link(key, cylinder, kKindKey, kKindCylinder);
    // Puts the id of the door into the cylinder list of the key without writing anything to the
    // door, which is the misfiled state the repair looks for.
    db.addLinkOneWay(key, door, kKindCylinder);
    db.addLinkOneWay(key, 999, kKindCylinder); // no record
    db.flushCacheAndSaveDB();
    // The raw line of the door is kept, so a repair that also wrote to the other side would show
    // up in the comparison below.
    const std::string doorLine = lineOf(door);

    // With false as last argument the misfiled links are just counted: the door and 999 make 2,
    // the real cylinder is not among them.
    EXPECT_EQ(FixMisfiledLinks(db, kKindKey, kKindCylinder, false), 2);
    EXPECT_EQ(links(key, kKindCylinder), (std::vector<std::int32_t>{cylinder, door, 999}))
        << "counting changes nothing";
    RepairLinksCommand();
    EXPECT_EQ(infos(), std::vector<std::string>{"2 connections have been fixed."});
    EXPECT_EQ(links(key, kKindCylinder), std::vector<std::int32_t>{cylinder});
    EXPECT_EQ(links(key, kKindDoor), std::vector<std::int32_t>{door});
    // An id without a record has no kind of its own, so it goes to the list of kind 0 and is kept
    // rather than dropped.
    EXPECT_EQ(links(key, 0), std::vector<std::int32_t>{999});
    EXPECT_EQ(lineOf(door), doorLine);

    // 999 still stands in the list of kind 0, but there it no longer counts as incorrect, so a
    // second run finds nothing.
    RepairLinksCommand();
    EXPECT_EQ(infos().back(), "No incorrect connections found.");
}

TEST_F(LinkRepairsTest, AnsweringNoMovesEveryDoorWithoutBuilding)
{
    const std::int32_t target = named(kKindBuilding, "Neu");
    const std::int32_t house = named(kKindBuilding, "Haus");
    const std::int32_t loose1 = named(kKindDoor, "Tür 1");
    const std::int32_t loose2 = named(kKindDoor, "Tür 2");
    const std::int32_t inHouse = named(kKindDoor, "Tür 3");
    db.link(inHouse, house, kKindDoor, kKindBuilding);
    db.flushCacheAndSaveDB();
    // One building is enough here: answering No skips the choice of a source, so the tool asks for
    // the target alone.
    selection.answers = {target};
    dialogs.answer(mrNo);
    dialogs.answer(mrOk);
    EXPECT_TRUE(AssignDoorsCommand());
    EXPECT_EQ(links(loose1, kKindBuilding), std::vector<std::int32_t>{target});
    EXPECT_EQ(links(loose2, kKindBuilding), std::vector<std::int32_t>{target});
    // A door that already has a building is passed over.
    EXPECT_EQ(links(inHouse, kKindBuilding), std::vector<std::int32_t>{house});
    EXPECT_TRUE(infos().empty()) << "no count is shown";
}

// The links of a door keep the order in which they were made. The first door has the list from,
// other and is moved; the second has other, from and is left alone, although it is linked to the
// same building.
TEST_F(LinkRepairsTest, DoorsMoveOnlyFromTheirFirstBuilding)
{
    const std::int32_t from = named(kKindBuilding, "Alt");
    const std::int32_t to = named(kKindBuilding, "Neu");
    const std::int32_t other = named(kKindBuilding, "Anbau");
    const std::int32_t first = named(kKindDoor, "Tür 1");
    db.link(first, from, kKindDoor, kKindBuilding);
    db.link(first, other, kKindDoor, kKindBuilding);
    const std::int32_t second = named(kKindDoor, "Tür 2");
    db.link(second, other, kKindDoor, kKindBuilding);
    db.link(second, from, kKindDoor, kKindBuilding);
    db.flushCacheAndSaveDB();
    // Equal buildings give -1, which a caller can tell from a count of 0 moved doors.
    EXPECT_EQ(MoveDoorsBetweenBuildings(from, from), -1);
    EXPECT_EQ(MoveDoorsBetweenBuildings(from, to), 1);
    // The old link is taken out and the new one goes to the end, so other is now the first
    // building of this door.
    EXPECT_EQ(links(first, kKindBuilding), (std::vector<std::int32_t>{other, to}));
    EXPECT_EQ(links(second, kKindBuilding), (std::vector<std::int32_t>{other, from}));
    // The list on the side of the building is changed as well: the moved door is gone from it.
    EXPECT_EQ(links(from, kKindDoor), std::vector<std::int32_t>{second});
}

// The doors of a large building take seconds to move: the bar moves through them, every 8th door, and Cancel on the
// panel leaves every door where it was and the window open for another try.
TEST_F(LinkRepairsTest, TheMoveStepsTheBarThroughTheDoorsAndCanBeLeft)
{
    constexpr int kDoors = 20;
    const std::int32_t from = named(kKindBuilding, "Alt");
    const std::int32_t to = named(kKindBuilding, "Neu");
    std::vector<std::int32_t> doors;
    for (int i = 0; i < kDoors; ++i) {
        doors.push_back(named(kKindDoor, "Tür " + std::to_string(i)));
        db.link(doors.back(), from, kKindDoor, kKindBuilding);
    }
    db.flushCacheAndSaveDB();

    // This panel says it is cancelled from the first time it is asked, so the move is left at its
    // first look at the panel.
    struct CancelledPanel : IWaitPanel {
        void setText(const std::string&) override {}
        void addCancelButton(const std::string&) override {}
        void setProgressMax(int) override {}
        void setProgressPos(int) override {}
        bool cancelled() const override { return true; }
    };
    setWaitPanelFactory([](const std::string&, const std::string&) -> std::unique_ptr<IWaitPanel> {
        return std::make_unique<CancelledPanel>();
    });
    // Answering Yes asks for two buildings, each after a box confirmed with OK, so two buildings
    // and three answers are queued.
    selection.answers = {from, to};
    dialogs.answer(mrYes);
    dialogs.answer(mrOk);
    dialogs.answer(mrOk);
    EXPECT_FALSE(AssignDoorsCommand()) << "left, the window stays";
    setWaitPanelFactory({});
    // The whole list is compared, so no door may be missing and the order must be as before.
    EXPECT_EQ(links(from, kKindDoor), doors);
    EXPECT_TRUE(links(to, kKindDoor).empty());
    EXPECT_EQ(reopened()->firstLink(doors.back(), kKindBuilding), from) << "nothing of it is saved";

    int max = -1;
    std::vector<int> positions;
    setWaitPanelFactory([&max, &positions](const std::string&, const std::string&) {
        return std::make_unique<ProgressPanel>(max, positions);
    });
    // The first try used up the queue, so both buildings have to be entered again for the second.
    selection.answers = {from, to};
    dialogs.answer(mrYes);
    dialogs.answer(mrOk);
    dialogs.answer(mrOk);
    EXPECT_TRUE(AssignDoorsCommand());
    setWaitPanelFactory({});
    // The bar runs over all active doors of the store and not just those of the source building,
    // so its maximum is taken from this list.
    TItemList all;
    (void)db.listActiveIdsOfClass(kKindDoor, all);
    EXPECT_EQ(max, all.count() - 1);
    std::vector<int> every8th;
    // For 20 doors the positions are 0, 8 and 16.
    for (int i = 0; i < all.count(); i += 8)
        every8th.push_back(i);
    EXPECT_EQ(positions, every8th);
    EXPECT_EQ(links(to, kKindDoor), doors);
    EXPECT_TRUE(links(from, kKindDoor).empty());
}

// The key reaches the first door through the cylinder, so its direct link to that door adds
// nothing and goes. The second door has no such cylinder, so its direct link is the one way the
// key opens it and must stay.
TEST_F(LinkRepairsTest, DirectDoorLinksCoveredByTheKeysCylindersGo)
{
    const std::int32_t door = named(kKindDoor, "Tür 1");
    const std::int32_t other = named(kKindDoor, "Tür 2");
    const std::int32_t cylinder = inSystem(kKindCylinder, "Z1", 1);
    db.link(door, cylinder, kKindDoor, kKindCylinder);
    const std::int32_t key = keyIn("K1", 1);
    db.link(key, cylinder, kKindKey, kKindCylinder);
    db.link(key, door, kKindKey, kKindDoor);
    db.link(key, other, kKindKey, kKindDoor);
    db.flushCacheAndSaveDB();
    const std::int32_t saves = db.changeCounter();
    RemoveRedundantLinksCommand();
    EXPECT_EQ(links(key, kKindDoor), std::vector<std::int32_t>{other});
    // The link has to go from the list of the door too, or the two sides would contradict each
    // other.
    EXPECT_EQ(links(door, kKindKey), std::vector<std::int32_t>{});
    EXPECT_EQ(infos(), std::vector<std::string>{"Es wurde 1 redundante Schlüssel:Tür-Schließung entfernt.\rEs "
                                                "wurden 0 redundante Obergruppen:Zylinder-Schließungen entfernt."});
    // The counter rises by one for the key step. A further rise would mean that the group step
    // wrote although it removed nothing.
    EXPECT_EQ(db.changeCounter(), saves + 1) << "the group step found nothing to save";
    EXPECT_EQ(refreshes, 2) << "each step is a bulk change of its own";
}

// Each of the two runs steps its own panel's bar through the keys, then the groups, every 8th.
TEST_F(LinkRepairsTest, TheRedundantLinksRunsStepTheBarThroughTheKeysAndTheGroups)
{
    for (int i = 0; i < 10; ++i) {
        (void)keyIn("K" + std::to_string(i), 1);
        (void)named(kKindGroup, "G" + std::to_string(i));
    }
    db.flushCacheAndSaveDB();
    // The expected lengths come from the store, so records made by the fixture itself would be
    // counted along.
    TItemList keys, groups;
    (void)db.listIdsOfClass(kKindKey, keys);
    (void)db.listIdsOfClass(kKindGroup, groups);
    std::vector<std::vector<int>> positions;
    std::vector<int> max(2, -1);
    // Both vectors get their full size before a panel is made, because the panels write into the
    // elements and a later resize would move them.
    positions.resize(2);
    int panels = 0;
    setWaitPanelFactory([&](const std::string&, const std::string&) -> std::unique_ptr<IWaitPanel> {
        // Should a third panel be made, it writes into the second pair instead of past the end,
        // and the count of panels below still reports it.
        const int n = std::min(panels++, 1);
        return std::make_unique<ProgressPanel>(max[n], positions[n]);
    });
    RemoveRedundantLinksCommand();
    setWaitPanelFactory({});
    EXPECT_EQ(panels, 2);
    const auto every8th = [](int count) {
        std::vector<int> at;
        for (int i = 0; i < count; i += 8)
            at.push_back(i);
        return at;
    };
    EXPECT_EQ(max[0], keys.count() - 1);
    EXPECT_EQ(positions[0], every8th(keys.count()));
    EXPECT_EQ(max[1], groups.count() - 1);
    EXPECT_EQ(positions[1], every8th(groups.count()));
}

// Left in its second run, the tool keeps what the first saved and says so in its one box: the key:door lockings
// removed, and that the group lockings stayed as they were.
TEST_F(LinkRepairsTest, CancelInTheSecondRunKeepsTheFirstAndSaysBoth)
{
    // The key reaches the door both directly and through the cylinder, which gives the first run
    // exactly one link to remove.
    const std::int32_t door = named(kKindDoor, "Tür 1");
    const std::int32_t cylinder = inSystem(kKindCylinder, "Z1", 1);
    db.link(door, cylinder, kKindDoor, kKindCylinder);
    const std::int32_t key = keyIn("K1", 1);
    db.link(key, cylinder, kKindKey, kKindCylinder);
    db.link(key, door, kKindKey, kKindDoor);
    db.flushCacheAndSaveDB();
    // The user presses Cancel on the second run's panel.
    struct Panel : IWaitPanel {
        explicit Panel(bool pressed) : pressed(pressed) {}
        void setText(const std::string&) override {}
        void addCancelButton(const std::string&) override {}
        void setProgressMax(int) override {}
        void setProgressPos(int) override {}
        bool cancelled() const override { return pressed; }
        bool pressed;
    };
    int panels = 0;
    setWaitPanelFactory([&panels](const std::string&, const std::string&) -> std::unique_ptr<IWaitPanel> {
        // The count goes up before it is compared, so the first panel runs through and the second
        // is cancelled from its start.
        return std::make_unique<Panel>(++panels == 2);
    });
    RemoveRedundantLinksCommand();
    setWaitPanelFactory({});
    EXPECT_EQ(panels, 2);
    EXPECT_TRUE(links(key, kKindDoor).empty());
    EXPECT_TRUE(reopened()->getField(key, "l3").empty()) << "the first run is saved";
    EXPECT_EQ(infos(), std::vector<std::string>{"Es wurde 1 redundante Schlüssel:Tür-Schließung entfernt.\r"
                                                "Abgebrochen: die Obergruppen:Zylinder-Schließungen blieben "
                                                "unverändert."});
}

TEST_F(LinkRepairsTest, GroupLinksCoveredByLinkedGroupsGoReadingEachGroupAFewTimes)
{
    // Pairs of linked groups sharing a cylinder: the first of a pair loses its link (the second still reaches the
    // cylinder), the second keeps its own, as the first no longer has it.
    constexpr int kPairs = 40;
    std::vector<std::int32_t> firsts;
    std::vector<std::int32_t> seconds;
    std::vector<std::int32_t> cylinders;
    {
        // The bracket stands in a block of its own, so that it is closed before the flush that
        // follows.
        const TUpdateBracket update(db);
        for (int i = 0; i < kPairs; ++i) {
            const std::string n = std::to_string(i);
            firsts.push_back(named(kKindGroup, "G" + n + "a"));
            seconds.push_back(named(kKindGroup, "G" + n + "b"));
            cylinders.push_back(inSystem(kKindCylinder, "Z" + n, 1));
            // The two groups are linked to each other and both to the cylinder, so each could
            // count as covered by the other. If both links went, neither group would reach the
            // cylinder.
            db.link(firsts.back(), seconds.back(), kKindGroup, kKindGroup);
            db.link(firsts.back(), cylinders.back(), kKindGroup, kKindCylinder);
            db.link(seconds.back(), cylinders.back(), kKindGroup, kKindCylinder);
        }
    }
    db.flushCacheAndSaveDB();
    // The counter runs on through the program, so the difference is taken. The limit of 40 * 40 =
    // 1600 allows 20 reads for each of the 80 groups, well below the 6400 of a run that reads each
    // group again for each other one.
    const std::int64_t before = RecordParseCount();
    // One link goes for each pair, so the result is 40 and not 80.
    EXPECT_EQ(RemoveRedundantGroupLinks(), kPairs);
    const std::int64_t parsed = RecordParseCount() - before;
    for (int i = 0; i < kPairs; ++i) {
        EXPECT_TRUE(links(firsts[i], kKindCylinder).empty()) << i;
        EXPECT_EQ(links(seconds[i], kKindCylinder), std::vector<std::int32_t>{cylinders[i]}) << i;
    }
    // Reading every group's links again for each group reads about (2 * kPairs) squared records.
    EXPECT_LE(parsed, 40 * kPairs);
}

// A move that another workstation's edit refuses is no move: the special functions window stays for another try
// (it closed as if the doors had moved), and only the box that says why is shown.
TEST_F(LinkRepairsTest, ARefusedMoveIsNoMove)
{
    const std::int32_t target = named(kKindBuilding, "Neu");
    const std::int32_t loose = named(kKindDoor, "Tür 1");
    db.flushCacheAndSaveDB();
    // The door itself is being edited at another station, so the move fails after all questions
    // were answered and not because a choice was left out.
    const auto bert = otherEditing(loose);
    selection.answers = {target};
    dialogs.answer(mrNo);
    dialogs.answer(mrOk);
    EXPECT_FALSE(AssignDoorsCommand());
    EXPECT_TRUE(links(loose, kKindBuilding).empty());
    EXPECT_TRUE(infos().empty()) << "no count is shown";
}

TEST_F(LinkRepairsTest, NoBuildingChosenStopsTheMove)
{
    const std::int32_t loose = named(kKindDoor, "Tür 1");
    db.flushCacheAndSaveDB();
    // No building is queued, so the choice that follows the OK gives 0.
    dialogs.answer(mrYes);
    dialogs.answer(mrOk);
    EXPECT_FALSE(AssignDoorsCommand()) << "the source choice is cancelled";
    // Here the box before the target choice is cancelled, so the second way of leaving is covered
    // too.
    dialogs.answer(mrNo);
    dialogs.answer(mrCancel);
    EXPECT_FALSE(AssignDoorsCommand());
    // One check covers both tries: neither may have linked the door to a building.
    EXPECT_TRUE(links(loose, kKindBuilding).empty());
}

} // namespace
} // namespace admintest
