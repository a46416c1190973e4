// The doors page: the save's checks and its locking-system rules, the cylinder inputs, the save stopped at a refused
// link, the keys grid, the list filters and the door-list print through a fake print service.
#include "FramesTestSupport.h"

#include "frames/FrameDoors2Unit.h"
#include "frames/PrintService.h"
#include "shell/MainCommands.h"
#include "store/ItemKinds.h"
#include "store/ListSorting.h"
#include "store/KindWords.h"
#include "shell/Services.h"
#include "support/ReceiptPrintingStub.h"
#include "support/FakeServices.h"

#include <algorithm>

namespace
{

// Drives one doors page object as a user would: start or show a door, set the public input fields,
// save, then compare the written file, the message boxes and the lock entry with what is expected.
// The tests build on records they do not create, such as doors 50 and 51, cylinders 20 and 21, key
// 30 and buildings 41 to 43, so those ids must stay in the base fixture's data. Helpers ending in
// InDb write past the page, to set up a state or to play a change made elsewhere. Checks on stored
// data mostly go through a separate read of the file, so a value that exists only in the page's
// memory does not pass.
class FrameDoorsTest : public FramesDbTest
{
protected:
    // Counts active doors whose stored name equals the argument exactly, case and spaces included.
    // It reads through the second database object that readFile hands in, not through the page's
    // own.
    int doorsNamed(const std::string& name)
    {
        int count = 0;
        readFile([&](TMiniDB& other) {
            TItemList ids;
            (void)other.listActiveIdsOfClass(kKindDoor, ids);
            for (TItemValue id : ids)
                count += other.getField(static_cast<std::int32_t>(id), "n") == name ? 1 : 0;
        });
        return count;
    }
    // Uses EXPECT, so a failed start or save still returns the page's current id; a caller that
    // needs a real record has to check for 0 itself.
    std::int32_t newDoor(const std::string& name, std::int32_t building)
    {
        EXPECT_TRUE(page.StartNewDoor(name));
        page.HouseChoice = building;
        EXPECT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
        return page.CurrentId;
    }
    // Each kind belongs to the id in the same position. The update bracket is declared after the
    // write access, so it closes first, while the access is still held; setInDb depends on the
    // same order.
    void linkInDb(std::int32_t a, std::int32_t b, std::uint8_t kindOfA, std::uint8_t kindOfB)
    {
        TWriteAccess access(*db);
        TUpdateBracket update(*db);
        db->link(a, b, kindOfA, kindOfB);
    }
    void setInDb(std::int32_t id, const char* code, const std::string& value)
    {
        TWriteAccess access(*db);
        TUpdateBracket update(*db);
        db->setField(id, code, value);
    }
    // An empty string means this workstation holds no record lock.
    std::string ownLocks() { return db->itemsLock()->readOwnEntry(); }

    TFrameDoors2 page;
};

TEST_F(FrameDoorsTest, ADoorNameIsUniqueWithinItsBuildingOnly)
{
    const std::int32_t first = newDoor("Flur", 41);
    ASSERT_NE(first, 0);
    EXPECT_TRUE(linkedInFile(first, kKindBuilding, 41));
    EXPECT_TRUE(linkedInFile(41, kKindDoor, first));

    // Differs from "Flur" in case and outer spaces, yet must count as the same name in building
    // 41.
    ASSERT_TRUE(page.StartNewDoor(" flur "));
    page.HouseChoice = 41;
    // The whole file is compared, so a refused save that had already created a record or touched a
    // field would show up.
    const std::string before = fileBytes();
    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::Duplicate);
    EXPECT_EQ(boxes(TMsgDlgType::Error), std::vector<std::string>{FrameDoorsText(6) + "\r" + CoreText(119)});
    EXPECT_EQ(fileBytes(), before);
    EXPECT_FALSE(db->hasWriteAccess());
    EXPECT_EQ(page.EditState, esNew);

    // The refused door is still pending as a new one, so changing the building is enough for the
    // same input to go through.
    page.HouseChoice = 42;
    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    // The exact comparison finds one door: the first is stored as "Flur", and the new one was
    // stored without its outer spaces, or it would not match either.
    EXPECT_EQ(doorsNamed("flur"), 1);

    // A twin made elsewhere does not block a save that keeps name and building.
    setInDb(page.CurrentId, "n", "Flur");
    linkInDb(page.CurrentId, 41, kKindDoor, kKindBuilding);
    page.ShowItem(first);
    ASSERT_TRUE(page.BeginEdit());
    // Only a field outside the name and building changes, which is why the twin is tolerated here
    // although both doors are now called "Flur" and linked to building 41.
    page.Values["rom"] = "Büro";
    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    EXPECT_EQ(fieldInFile(first, "rom"), "Büro");
    EXPECT_TRUE(history.empty()) << "no history lines for doors";
}

TEST_F(FrameDoorsTest, TheBuildingsOwnSystemNeedsABuilding)
{
    ASSERT_TRUE(page.StartNewDoor("Tor"));
    page.KeySystemChoice = kBuildingOwnSystem;
    const std::string before = fileBytes();
    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::Refused);
    EXPECT_EQ(boxes(TMsgDlgType::Error), std::vector<std::string>{CoreText(37)});
    EXPECT_EQ(fileBytes(), before);
    EXPECT_FALSE(db->hasWriteAccess());
    // The refusal comes before a record is made, so no id has been assigned.
    EXPECT_EQ(page.CurrentId, 0);
}

TEST_F(FrameDoorsTest, ABuildingWithItsOwnSystemOffersItAndOneWithoutGivesItsOwnValue)
{
    setInDb(43, "ks", "1001");
    ASSERT_TRUE(page.StartNewDoor("Lagertor"));
    page.HouseChoice = 43;
    // The question appears inside the save, so its answer must be queued beforehand.
    dialogs.answer(mrYes);
    ASSERT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    EXPECT_EQ(dialogs.requests().front().text, CoreText(38));
    // The door does not simply copy the building's value: 1044 is the building's 1001 plus its id
    // 43.
    EXPECT_EQ(fieldInFile(page.CurrentId, "ks"), "1044");

    // The next new door starts with that building and system.
    ASSERT_TRUE(page.StartNewDoor("Lagertor 2"));
    EXPECT_EQ(page.HouseChoice, 43);
    EXPECT_EQ(page.KeySystemChoice, kBuildingOwnSystem);

    // A building without its own system: its "ks", with the information.
    setInDb(42, "ks", "2");
    // The system choice is left alone: it still holds the building's own system, carried over from
    // the last save.
    page.HouseChoice = 42;
    ASSERT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    EXPECT_EQ(fieldInFile(page.CurrentId, "ks"), "2");
    // Only the start is compared, because the message goes on after this text; for a building with
    // an empty "ks", further down, the whole message is checked.
    EXPECT_EQ(boxes(TMsgDlgType::Information).back().substr(0, CoreText(41).size()), CoreText(41));

    ASSERT_TRUE(page.StartNewDoor("Lagertor 3"));
    page.HouseChoice = 41;
    page.KeySystemChoice = kBuildingOwnSystem;
    ASSERT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    EXPECT_EQ(fieldInFile(page.CurrentId, "ks"), "");
    EXPECT_EQ(boxes(TMsgDlgType::Information).back(), CoreText(41) + "\r" + CoreText(39));
}

TEST_F(FrameDoorsTest, TheCylinderInputsMakeOrLinkACylinderRecord)
{
    // A name without record becomes a new cylinder of the door; without a system the information says so.
    ASSERT_TRUE(page.StartNewDoor("Tor A"));
    page.CylText = "Zyl neu";
    page.CylLenText = "30/35";
    ASSERT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    const std::int32_t door = page.CurrentId;
    const std::int32_t made = db->firstLink(door, kKindCylinder);
    ASSERT_NE(made, 0);
    EXPECT_EQ(fieldInFile(made, "n"), "Zyl neu");
    EXPECT_EQ(fieldInFile(made, "len"), "30/35");
    // The description lives on the new cylinder record, so the door's own text field stays empty.
    EXPECT_EQ(fieldInFile(door, "cyl"), "");
    EXPECT_EQ(boxes(TMsgDlgType::Information), std::vector<std::string>{FrameDoorsText(11)});

    // An existing cylinder of the system: the door's own description moves to it.
    setInDb(51, "cyl", "alt");
    setInDb(51, "len", "40");
    setInDb(51, "ks", "1");
    page.ShowItem(51);
    ASSERT_TRUE(page.BeginEdit());
    page.KeySystemChoice = 1;
    // Entering the combo fills its entries; the test calls the handlers itself, since assigning
    // the text does not run them.
    page.CylComboEnter();
    ASSERT_EQ(page.CylEntries.front().first, "-");
    page.CylText = "Zyl 12";
    page.CylComboChange();
    EXPECT_EQ(page.CylLockText, "12");
    // The typed name is resolved to an existing record, so the save links cylinder 20 and does not
    // create a second "Zyl 12".
    EXPECT_EQ(page.ReadCylinderInputs().record, 20);
    page.CylPosText = "P7";
    ASSERT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    EXPECT_TRUE(linkedInFile(51, kKindCylinder, 20));
    // The position goes to the cylinder, while the door loses its own system, cylinder text and
    // length. Leaving them would keep two descriptions that could drift apart.
    EXPECT_EQ(fieldInFile(20, "pos"), "P7");
    EXPECT_EQ(fieldInFile(51, "ks"), "");
    EXPECT_EQ(fieldInFile(51, "cyl"), "");
    EXPECT_EQ(fieldInFile(51, "len"), "");
}

TEST_F(FrameDoorsTest, ADoorWithTwoCylindersKeepsBothLinks)
{
    linkInDb(50, 20, kKindDoor, kKindCylinder);
    linkInDb(50, 21, kKindDoor, kKindCylinder);
    page.ShowItem(50);
    EXPECT_TRUE(page.MultiCylsVisible);
    ASSERT_EQ(page.MultiCylRows.size(), 2u);
    ASSERT_TRUE(page.BeginEdit());
    // With two cylinders linked, the single text input cannot say which one is meant, so the save
    // must ignore it and not replace either link.
    page.CylText = "ganz anders";
    ASSERT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    EXPECT_TRUE(linkedInFile(50, kKindCylinder, 20));
    EXPECT_TRUE(linkedInFile(50, kKindCylinder, 21));
}

TEST_F(FrameDoorsTest, ANewDoorForAKeyIsLinkedToItOnSave)
{
    ASSERT_TRUE(page.StartNewDoor("Schlüsseltür", 0, 30));
    // The key is listed before the save although no link exists yet; the link is only written
    // together with the door.
    EXPECT_EQ(page.KeyRowIds, std::vector<std::int32_t>{30});
    ASSERT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    EXPECT_TRUE(linkedInFile(page.CurrentId, kKindKey, 30));
    EXPECT_TRUE(linkedInFile(30, kKindDoor, page.CurrentId));
    // Cleared after the save, so the next new door is not linked to this key as well.
    EXPECT_EQ(page.KeyToLink, 0);
    EXPECT_EQ(ownLocks(), "");
}

// A refused building link stops the save: the new door is named and kept as the record being edited, its lock
// stays, the write access was returned once, and the retry saves into the same door.
TEST_F(FrameDoorsTest, AStoppedSaveKeepsTheLockAndTheRetrySavesIntoTheSameDoor)
{
    ASSERT_TRUE(page.StartNewDoor("Hoftor"));
    page.HouseChoice = 42;
    auto bert = std::make_unique<TOtherWorkstation>(folder(), "Kunde");
    // The lock is on the building, not the door: the door record can be written, but the link,
    // which also changes the building, is refused.
    ASSERT_TRUE(bert->lock(42));
    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::LinksRefused);
    const std::int32_t id = page.CurrentId;
    ASSERT_NE(id, 0);
    // The state moves from new to editing. Were it still new, the retry would create a second
    // door, which the count of 1 below would reveal.
    EXPECT_EQ(page.EditState, esEditing);
    EXPECT_EQ(fieldInFile(id, "n"), "Hoftor") << "never a nameless active door";
    EXPECT_FALSE(db->hasWriteAccess());
    EXPECT_NE(ownLocks().find(std::to_string(id)), std::string::npos);
    // The half-saved door must stay closed to other workstations until the retry is done.
    EXPECT_FALSE(bert->lock(id));

    bert->unlock(42);
    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    EXPECT_EQ(page.CurrentId, id);
    EXPECT_EQ(doorsNamed("Hoftor"), 1);
    EXPECT_TRUE(linkedInFile(id, kKindBuilding, 42));
    EXPECT_EQ(ownLocks(), "");
    EXPECT_FALSE(db->hasWriteAccess());
}

// A new cylinder named in the editor while another workstation edits the door's old cylinder: the save stops
// before the new cylinder is made, and the retry makes exactly one, with its length, linked to the door.
TEST_F(FrameDoorsTest, ASaveStoppedAtTheCylinderLinkLeavesNoStrayCylinder)
{
    linkInDb(50, 20, kKindDoor, kKindCylinder);
    page.ShowItem(50);
    ASSERT_TRUE(page.BeginEdit());
    page.KeySystemChoice = 1;
    page.CylText = "Zyl Neu";
    page.CylLenText = "30/35";
    // Collects ids and not just a count, so the retry's single cylinder can also be checked for
    // its link and length.
    const auto cylindersNamed = [this](const std::string& name) {
        std::vector<std::int32_t> found;
        readFile([&](TMiniDB& other) {
            TItemList ids;
            (void)other.listActiveIdsOfClass(kKindCylinder, ids);
            for (TItemValue id : ids)
                if (other.getField(static_cast<std::int32_t>(id), "n") == name)
                    found.push_back(static_cast<std::int32_t>(id));
        });
        return found;
    };
    auto bert = std::make_unique<TOtherWorkstation>(folder(), "Kunde");
    // Replacing the cylinder means removing the link to 20, which needs that record; with it
    // locked elsewhere the save has to stop before anything is created.
    ASSERT_TRUE(bert->lock(20));
    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::LinksRefused);
    EXPECT_EQ(page.EditState, esEditing);
    EXPECT_TRUE(cylindersNamed("Zyl Neu").empty());
    EXPECT_FALSE(db->hasWriteAccess());

    bert->unlock(20);
    ASSERT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    const std::vector<std::int32_t> made = cylindersNamed("Zyl Neu");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(linkedInFile(50, kKindCylinder, made.front()));
    EXPECT_FALSE(linkedInFile(50, kKindCylinder, 20));
    EXPECT_EQ(fieldInFile(made.front(), "len"), "30/35");
    EXPECT_EQ(ownLocks(), "");
}

// Stands in for the cylinders page. The doors page only asks whether it is editing and which
// record it shows, so two settable fields cover the cases.
class TFakeCylindersPage : public IPageView
{
public:
    bool editing() const override { return isEditing; }
    std::int32_t currentId() const override { return shown; }
    bool isEditing = false;
    std::int32_t shown = 0;
};

// A door is not edited while the cylinders page edits its cylinder; another cylinder there, or the same one only
// shown, does not stop it.
TEST_F(FrameDoorsTest, ADoorWaitsWhileTheCylindersPageEditsItsCylinder)
{
    linkInDb(50, 20, kKindDoor, kKindCylinder);
    TFakeCylindersPage cylinders;
    // Registers a pointer to a local object, so it must be taken out again before the test
    // returns.
    SetPageFrame(pgCylinders, &cylinders);
    page.ShowItem(50);
    struct Case {
        bool editing;
        std::int32_t shown;
        bool mayEdit;
    };
    // Only editing combined with the door's own cylinder 20 blocks. Editing 21 passes, and so does
    // showing 20 without editing.
    for (const Case c : {Case{true, 20, false}, Case{true, 21, true}, Case{false, 20, true}}) {
        SCOPED_TRACE(c.shown);
        cylinders.isEditing = c.editing;
        cylinders.shown = c.shown;
        EXPECT_EQ(page.MayEdit(), c.mayEdit);
    }
    // Three calls leave one message: the two permitted cases must stay silent.
    EXPECT_EQ(boxes(TMsgDlgType::Information), std::vector<std::string>{FrameDoorsText(10)});
    cylinders.isEditing = true;
    cylinders.shown = 20;
    EXPECT_FALSE(page.BeginEdit());
    EXPECT_EQ(ownLocks(), "") << "no lock taken";
    SetPageFrame(pgCylinders, nullptr);
}

// "Schließung:" opens the stock overview on the cylinders, preset with the locking system and the lock number.
TEST_F(FrameDoorsTest, TheLockLabelPresetsTheStockOverview)
{
    // Records each preset and returns an empty jump, so the click opens no window and the page has
    // no record to go to.
    struct TStockOverview : testsupport::TIdleHandoverWindows {
        TRecordJump ShowKeyBoxForm(const TKeyBoxPreset& preset) override
        {
            calls.push_back(preset);
            return {};
        }
        std::vector<TKeyBoxPreset> calls;
    } windows;
    const TScopedService<IHandoverWindows> installed(&windows);
    linkInDb(50, 20, kKindDoor, kKindCylinder);
    page.ShowItem(50);
    page.LockLabelClick();
    const auto& calls = windows.calls;
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].category, kKindCylinder);
    // System and lock number come from the linked cylinder 20; the length is left empty so that it
    // does not narrow the overview.
    EXPECT_EQ(calls[0].keySystem, 1);
    EXPECT_EQ(calls[0].lockCode, "12");
    EXPECT_EQ(calls[0].lengthText, "");
}

TEST_F(FrameDoorsTest, TheKeysGridListsTheOpeningKeysWithStockAndHolders)
{
    page.ShowItem(50);
    ASSERT_EQ(page.KeyRows.size(), 1u);
    EXPECT_EQ(page.KeyRowIds.front(), 0) << "one empty data row for a door without keys";

    linkInDb(50, 30, kKindDoor, kKindKey);
    setInDb(30, "cnt", "2");
    setInDb(30, "total", "3");
    std::vector<std::int32_t> holders;
    {
        TWriteAccess access(*db);
        TUpdateBracket update(*db);
        for (int i = 0; i < 6; ++i) {
            const std::int32_t holder = db->newRecord(kKindPerson);
            // Each name has 22 characters, so six make 132 before separators. That is long enough
            // for the grid to cut the text, and the last holder, "Nummer 5", must fall away behind
            // the " ...".
            db->setField(holder, "n", "Mitarbeiterin Nummer " + std::to_string(i));
            db->link(30, holder, kKindKey, kKindPerson);
            holders.push_back(holder);
        }
        // The records were written without the page's save, so the list texts are rebuilt before
        // the page shows them.
        db->rebuildListTexts();
    }
    page.ShowItem(50);
    ASSERT_EQ(page.KeyRowIds, std::vector<std::int32_t>{30});
    EXPECT_EQ(page.KeyRows[0][1], "2 /  3");
    const std::string& names = page.KeyRows[0][2];
    EXPECT_EQ(names.substr(names.size() - 4), " ...");
    EXPECT_GT(names.size(), 100u);
    EXPECT_EQ(names.find("Nummer 5"), std::string::npos);

    // With the natural sort for keys a 9 comes before a 10.
    const bool natural = NaturalSortKinds[kKindKey];
    NaturalSortKinds[kKindKey] = true;
    std::int32_t ten = 0, nine = 0;
    {
        TWriteAccess access(*db);
        TUpdateBracket update(*db);
        // "K 10" is created first and so precedes "K 9" in creation order, and it also does in
        // plain text order, where "1" sorts before "9". Only the natural sort yields the expected
        // order.
        for (auto [id, name] : {std::pair{&ten, "K 10"}, std::pair{&nine, "K 9"}}) {
            *id = db->newRecord(kKindKey);
            db->setField(*id, "n", name);
            db->link(50, *id, kKindDoor, kKindKey);
        }
        db->rebuildListTexts();
    }
    page.ShowItem(50);
    EXPECT_EQ(page.KeyRowIds, (std::vector<std::int32_t>{nine, ten, 30}));
    NaturalSortKinds[kKindKey] = natural;
    EXPECT_EQ(page.KeyRows[0][1], " /  ") << "no stock: both parts empty, the total padded";
}

TEST_F(FrameDoorsTest, TheTwoListFiltersExcludeEachOther)
{
    linkInDb(50, 20, kKindDoor, kKindCylinder);
    linkInDb(50, 21, kKindDoor, kKindCylinder);
    page.OnlyDoorsWithoutCyls1Click(true);
    // The returned filter is a callable that takes a door id, and it is empty when neither option
    // is on. It is fetched again after each switch.
    auto filter = page.ListFilterA();
    ASSERT_TRUE(filter);
    // Door 50 has two cylinders and door 51 has none, so each filter accepts exactly one of them.
    EXPECT_FALSE(filter(50));
    EXPECT_TRUE(filter(51));
    page.OnlyDoorsWithMultiCyls1Click(true);
    EXPECT_FALSE(page.OnlyDoorsWithoutCyls);
    filter = page.ListFilterA();
    EXPECT_TRUE(filter(50));
    EXPECT_FALSE(filter(51));
    page.OnlyDoorsWithMultiCyls1Click(false);
    EXPECT_FALSE(page.ListFilterA());
}

class TListedView : public IMotherView
{
public:
    std::vector<std::int32_t> listedIds() const override { return {50, 51}; }
};

// A list of many lines that counts how often its ids were copied out.
class TLongListView : public IMotherView
{
public:
    std::vector<std::int32_t> listedIds() const override
    {
        // Counted in a mutable member because the interface method is const.
        ++copies;
        return std::vector<std::int32_t>(30000, 50);
    }
    // Gives the length without building the vector; it must match the size returned above.
    int listedCount() const override { return 30000; }
    mutable int copies = 0;
};

// Showing a record and refreshing the page look at the list's length only: the print button's state and the list
// menu never copy every listed id (a long list made each click and each F5 slow).
TEST_F(FrameDoorsTest, ThePageCountsItsListWithoutCopyingIt)
{
    TLongListView listed;
    page.setView(&listed);
    page.ShowItem(50);
    page.Refresh();
    page.EnterViewMode();
    EXPECT_TRUE(page.Look.buttons[PrintBtn].visible);
    EXPECT_TRUE(page.ListPopupPopup().printListEnabled);
    EXPECT_EQ(listed.copies, 0);
    // The page belongs to the fixture and outlives the local view, so the pointer is removed
    // first.
    page.setView(nullptr);
}

// Plays the print dialog and the printing in one call: it keeps the job, hands the preset pick to
// the job's content callback, as a user's choice would be, and reports Done only if content came
// back and succeed is set. A cancel returns before the callback, leaving the earlier content in
// place.
class TDoorListPrintService : public TReceiptPrintingStub
{
public:
    TPrintResult PrintList(const TPrintJob& job) override
    {
        lastJob = job;
        if (cancel)
            return {TPrintOutcome::Cancelled, {}};
        content = job.content(pick);
        return {content && succeed ? TPrintOutcome::Done : TPrintOutcome::Failed, pick};
    }
    TPrintJob lastJob;
    TPrintPick pick{1, "Liste.htm", false};
    std::optional<TPrintContent> content;
    bool succeed = true;
    bool cancel = false;
};

TEST_F(FrameDoorsTest, TheDoorListPrintOffersItsChoicesAndReportsOnlyASuccess)
{
    TDoorListPrintService service;
    installService<IReceiptPrinting>(&service);
    TListedView listed;
    page.setView(&listed);
    EXPECT_TRUE(page.Print(true));
    ASSERT_EQ(service.lastJob.choices.size(), 2u);
    // The first choice prints the shown door and needs one; the second, the list, is checked
    // instead.
    EXPECT_FALSE(service.lastJob.choices[0].enabled) << "no door shown";
    EXPECT_TRUE(service.lastJob.choices[1].checked);
    EXPECT_TRUE(service.lastJob.preselectSpreadsheet);
    EXPECT_EQ(service.lastJob.recordKind, kKindDoor);
    ASSERT_TRUE(service.content);
    EXPECT_EQ(service.content->title.substr(0, ItemKindWord(kKindDoor, true).Text.size()),
              ItemKindWord(kKindDoor, true).Text);
    EXPECT_EQ(page.LastTemplate, "Liste.htm");

    page.ShowItem(50);
    // Picks the first choice, so the content must hold door 50 alone and not both listed ids.
    service.pick = {0, "Tür.htm", false};
    service.succeed = false;
    EXPECT_FALSE(page.Print(false));
    EXPECT_TRUE(service.lastJob.choices[0].enabled);
    // The template remembered from the first print is offered here; "Tür.htm" is only picked after
    // this job was built.
    EXPECT_EQ(service.lastJob.lastTemplate, "Liste.htm");
    ASSERT_TRUE(service.content);
    EXPECT_EQ(service.content->records, std::vector<std::int32_t>{50});
    EXPECT_EQ(boxes(TMsgDlgType::Error), std::vector<std::string>{"Err #54r"});
    // View and service are both local objects, so the page and the global registration let go of
    // them before they are destroyed.
    page.setView(nullptr);
    installService<IReceiptPrinting>(nullptr);
}

} // namespace
