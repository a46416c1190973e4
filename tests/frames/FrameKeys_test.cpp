// The keys page without widgets: the stock arithmetic of a save, the save's checks and what it writes, a stopped
// save and its retry, delete with its refusals, duplicate, reactivate, and the page's program-wide state.
#include "FramesTestSupport.h"

#include "foundation/LngUnit.h"
#include "frames/FrameDoors2Unit.h"
#include "frames/FrameKeysUnit.h"
#include "shell/Services.h"
#include "shell/MainCommands.h"
#include "store/CoreTexts.h"
#include "store/CoreWords.h"
#include "store/HistoryUnit.h"
#include "store/ItemKinds.h"
#include "store/MiniDBGuards.h"

#include <algorithm>

namespace
{

// Cabinet rows as a test scripts them.
class TFakeCabinetRows : public IKeyCabinetRows
{
public:
    // Remembers the key the page asked for; clear sets it back to 0.
    void load(std::int32_t key) override { loaded = key; }
    void clear() override { loaded = 0; }
    void preset(std::int32_t cabinet) override { presets.push_back(cabinet); }
    // Notes the call before answering, so a refused write would show up in writes too. The fault
    // is both the message and the result: an empty one means success.
    bool save(std::int32_t key, std::string& errorText, bool checkOnly) override
    {
        (checkOnly ? checks : writes).push_back(key);
        errorText = fault;
        return fault.empty();
    }
    std::vector<std::int32_t> selectedCabinets() const override { return cabinets; }
    // The first selected cabinet counts as the current one, and 0 stands for none.
    std::int32_t currentCabinet() const override { return cabinets.empty() ? 0 : cabinets.front(); }
    void setEditMode(bool) override {}
    void refillChoices() override {}

    std::int32_t loaded = 0;
    std::string fault;
    std::vector<std::int32_t> cabinets;
    std::vector<std::int32_t> presets;
    std::vector<std::int32_t> checks;
    std::vector<std::int32_t> writes;
};

// Runs the keys page against a real database, scripted cabinet rows and a history that is recorded
// as plain text. The recorders, the rows and the page all belong to one test, which is why setup
// and teardown keep a fixed order.
class FrameKeysTest : public FramesDbTest
{
protected:
    void SetUp() override
    {
        FramesDbTest::SetUp();
        InitCoreWords();
        // The formatters go in before the list texts are rebuilt, so that the rebuilt texts are
        // made with them.
        InstallKindFormatters(*db);
        db->rebuildListTexts();
        // The recorders turn each history call into one line, such as "New 4 30 Neu 3 / 3". If the
        // update bracket is no longer open the line gets a prefix, so an exact comparison also
        // proves that the line was written within its save.
        keysHistory().logNew = [this](const TUpdateBracket& change, std::uint8_t kind, std::int32_t id,
                                      std::string_view name, std::string_view stock) {
            history.push_back(std::string(change.open() ? "" : "outside its save: ") + "New " + std::to_string(kind) +
                              " " + std::to_string(id) + " " + std::string(name) + " " + std::string(stock));
        };
        keysHistory().logRename = [this](const TUpdateBracket& change, std::uint8_t kind, std::int32_t id,
                                         std::string_view o, std::string_view n) {
            history.push_back(std::string(change.open() ? "" : "outside its save: ") + "Ren " + std::to_string(kind) +
                              " " + std::to_string(id) + " " + std::string(o) + ">" + std::string(n));
        };
        keysHistory().logTotal = [this](const TUpdateBracket& change, std::uint8_t kind, std::int32_t id,
                                        std::string_view name, std::int64_t delta, std::string_view stock) {
            history.push_back(std::string(change.open() ? "" : "outside its save: ") + "Total " + std::to_string(kind) +
                              " " + std::to_string(id) + " " + std::string(name) + " " + std::to_string(delta) + " " +
                              std::string(stock));
        };
        keysHistory().logDelete = [this](const TUpdateBracket& change, std::uint8_t kind, std::int32_t id,
                                         std::string_view name) {
            history.push_back(std::string(change.open() ? "" : "outside its save: ") + "Del " + std::to_string(kind) +
                              " " + std::to_string(id) + " " + std::string(name));
        };
        // The rows must be known to the page before SetupFrame runs.
        page.CabRows = &rows;
        page.SetupFrame();
    }
    void TearDown() override
    {
        // The recorders hold a pointer to this fixture, so they have to be taken out before it is
        // destroyed.
        resetKeysHistory();
        FramesDbTest::TearDown();
    }

    // Changes the database in one bracket under the write access. If the access cannot be had, the
    // assertion leaves only this helper: the work is not run and the test goes on, marked as
    // failed. It can be used while the page is editing, since an edit holds the record's lock and
    // not the write access.
    void change(const std::function<void(TMiniDB&)>& work)
    {
        TWriteAccess access(*db);
        ASSERT_TRUE(access.held());
        TUpdateBracket update(*db);
        work(*db);
    }
    // Creates a record and returns its id, or 0 if the write access was not to be had. The list
    // text is updated last, because it depends on the fields set before it.
    std::int32_t newRecord(std::uint8_t kind, const std::string& name, const std::string& system = "")
    {
        std::int32_t id = 0;
        change([&](TMiniDB& d) {
            id = d.newRecord(kind);
            d.setField(id, "n", name);
            if (!system.empty())
                d.setField(id, "ks", system);
            d.updateListText(id);
        });
        return id;
    }
    // Counts the active records of a kind in the file whose name matches exactly; the tests use it
    // to show that a retry made no second record.
    int activeNamed(std::uint8_t kind, const std::string& name)
    {
        int count = 0;
        readFile([&](TMiniDB& other) {
            TItemList ids;
            (void)other.listActiveIdsOfClass(kind, ids);
            for (TItemValue id : ids)
                count += other.getField(static_cast<std::int32_t>(id), "n") == name ? 1 : 0;
        });
        return count;
    }
    // The position for SetChecked, or -1 when the item has no line.
    static int lineOf(const TLinkingFrame& frame, std::int32_t id)
    {
        const auto found = std::find_if(frame.CheckLines.begin(), frame.CheckLines.end(),
                                        [id](const TLinkLine& line) { return line.id == id; });
        return found == frame.CheckLines.end() ? -1 : static_cast<int>(found - frame.CheckLines.begin());
    }
    std::string ownLocks() { return db->itemsLock()->readOwnEntry(); }

    // Declared before the page, so that it is destroyed after it: the page keeps a pointer to
    // these rows.
    TFakeCabinetRows rows;
    TFrameKeys page;
};

// ---- stock on save ----

struct StockCase {
    const char* name;
    // When false, a new key is created and the stored total and count of the case are not used.
    bool existing;
    const char* storedTotal;
    // Goes into "cnt", the pieces available, before the page is opened.
    const char* shownCount;
    // Typed as text, so a case may hold something that is not a number.
    const char* typedTotal;
    // Expected in the file after the save, as is the total below it.
    const char* cnt;
    const char* total;
    const char* historyLine; // with the record id replaced by "#"
};

class KeyStockOnSaveTest : public FrameKeysTest, public testing::WithParamInterface<StockCase>
{
};

TEST_P(KeyStockOnSaveTest, StoresCountAndTotalAndItsHistoryLine)
{
    const StockCase& c = GetParam();
    if (c.existing) {
        // The stock is stored before ShowItem, so the page loads it and the save can work out the
        // difference from it.
        change([&](TMiniDB& d) {
            d.setField(30, "total", c.storedTotal);
            d.setField(30, "cnt", c.shownCount);
        });
        page.ShowItem(30);
        ASSERT_TRUE(page.BeginEdit());
    } else {
        ASSERT_TRUE(page.NewKey(kKindKey));
        page.Values["n"] = "Neu";
    }
    page.Values["total"] = c.typedTotal;
    ASSERT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    const std::int32_t id = page.CurrentId;
    EXPECT_EQ(fieldInFile(id, "cnt"), c.cnt);
    EXPECT_EQ(fieldInFile(id, "total"), c.total);
    std::string expected = c.historyLine;
    // A new key's id is known only after the save, so the table holds "#" in its place.
    if (const std::size_t hash = expected.find('#'); hash != std::string::npos)
        expected.replace(hash, 1, std::to_string(id));
    // An empty line in the table means that the save must leave no history at all, not an empty
    // entry.
    EXPECT_EQ(history, expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{expected});
}

// A changed total moves the available count by the same difference: from 5 to 3 is -2, so 4
// available become 2. A new key starts with its whole total available. A negative number or text
// leaves both stored values alone and logs nothing, and an empty stock stays empty instead of
// turning into 0.
INSTANTIATE_TEST_SUITE_P(Keys, KeyStockOnSaveTest,
                         testing::Values(StockCase{"NewKeyThree", false, "", "", "3", "3", "3", "New 4 # Neu 3 / 3"},
                                         StockCase{"TotalFiveToThree", true, "5", "4", "3", "2", "3",
                                                   "Total 4 # Schlüssel A -2 2 / 3"},
                                         StockCase{"NegativeKeepsTotal", true, "5", "4", "-1", "4", "5", ""},
                                         StockCase{"TextKeepsTotal", true, "5", "4", "drei", "4", "5", ""},
                                         StockCase{"EmptyStoredStaysEmpty", true, "", "", "-1", "", "", ""}),
                         [](const testing::TestParamInfo<StockCase>& info) { return std::string(info.param.name); });

// A total lowered below the pieces out asks the handover's stock question; Cancel writes nothing and keeps the input.
TEST_F(FrameKeysTest, ATotalBelowThePiecesOutAsksBeforeTheStockGoesBelowZero)
{
    // Of 5 pieces 3 are available, so 2 are out. That makes a total of 2 the lowest one that needs
    // no question.
    change([](TMiniDB& d) {
        d.setField(30, "total", "5");
        d.setField(30, "cnt", "3");
    });
    page.ShowItem(30);
    ASSERT_TRUE(page.BeginEdit());
    page.Values["total"] = "2";
    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::Saved) << "down to none available";
    EXPECT_TRUE(dialogs.requests().empty());
    EXPECT_EQ(fieldInFile(30, "cnt"), "0");

    ASSERT_TRUE(page.BeginEdit());
    // The stored stock is now 2 in total and 0 available, so a total of 1 would bring the
    // available count to -1.
    page.Values["total"] = "1";
    const std::string before = fileBytes();
    dialogs.answer(mrCancel);
    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::Refused);
    std::string question = CoreText(111);
    // The core text holds a placeholder for the line break; it is replaced here so that the text
    // matches the one in the box.
    lngReplacePlaceholder(question, "#13#", "\r");
    EXPECT_EQ(boxes(TMsgDlgType::Error), std::vector<std::string>{question});
    ASSERT_EQ(dialogs.last().buttons.size(), 2u);
    EXPECT_EQ(dialogs.last().buttons[0].modalResult, mrYes);
    EXPECT_EQ(dialogs.last().buttons[1].modalResult, mrCancel);
    // Cancel comes back before anything is written, and the typed total stays on the page for
    // another try.
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(page.EditState, esEditing);
    EXPECT_EQ(page.Values["total"], "1");

    // The same edit is saved once more without typing anything again. With Yes the count is
    // allowed to go below zero and is stored as -1.
    dialogs.answer(mrYes);
    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    EXPECT_EQ(fieldInFile(30, "cnt"), "-1");
    EXPECT_EQ(fieldInFile(30, "total"), "1");
}

// ---- saving ----

TEST_F(FrameKeysTest, KeyNamesAreUniquePerLockingSystemAndKeyRingNamesEverywhere)
{
    // Key 30 already has this name in system 1. The first new key takes it in system 2, and the
    // second one collides with key 30.
    ASSERT_TRUE(page.NewKey(kKindKey));
    page.Values["n"] = "Schlüssel A";
    page.Values["ks"] = "2";
    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::Saved) << "another locking system";
    ASSERT_TRUE(page.NewKey(kKindKey));
    page.Values["n"] = "Schlüssel A";
    page.Values["ks"] = "1";
    const std::string before = fileBytes();
    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::Duplicate);
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(boxes(TMsgDlgType::Error), std::vector<std::string>{FrameKeysText(2) + "\r" + CoreText(119)});
    // The refused key is still being entered, so it is cancelled before the next new record is
    // started.
    page.CancelBtnClick();

    ASSERT_TRUE(page.NewKey(kKindKeyRing));
    // A new key ring comes with a name already filled in, which the test then overwrites.
    EXPECT_EQ(page.Values["n"], CoreText(85));
    page.Values["n"] = "Bund 1";
    page.Values["ks"] = "1";
    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    EXPECT_EQ(db->getClass(page.CurrentId), kKindKeyRing);
    ASSERT_TRUE(page.NewKey(kKindKeyRing));
    page.Values["n"] = "Bund 1";
    page.Values["ks"] = "2";
    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::Duplicate) << "a key ring's name is unique in every system";
    // The refused ring has left no record behind, so the one from system 1 is still the only
    // active one.
    EXPECT_EQ(activeNamed(kKindKeyRing, "Bund 1"), 1);
}

TEST_F(FrameKeysTest, AGrandMasterKeyLosesItsStoredDoorLinks)
{
    change([](TMiniDB& d) {
        // The links have to be in the file before the page opens the key, because the test is
        // about links that already exist when the type changes.
        d.link(30, 50, 4, 3);
        d.link(30, 51, 4, 3);
    });
    page.ShowItem(30);
    ASSERT_TRUE(page.BeginEdit());
    // The type alone is changed here; nobody edits the door links, so their removal comes from the
    // save itself.
    page.Values["kt"] = "5";
    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    EXPECT_EQ(fieldInFile(30, "kt"), "5");
    EXPECT_FALSE(linkedInFile(30, 3, 50));
    // A link is stored on both records, so the door's side has to be gone as well.
    EXPECT_FALSE(linkedInFile(50, 4, 30));
    EXPECT_FALSE(linkedInFile(30, 3, 51));
}

TEST_F(FrameKeysTest, CabinetChecksStopTheSaveBeforeAnythingIsWritten)
{
    page.ShowItem(30);
    ASSERT_TRUE(page.BeginEdit());
    page.Values["n"] = "Anders";
    const std::string before = fileBytes();
    // The page asks the rows with checkOnly before it writes, and the text they give back ends up
    // unchanged in the error box.
    rows.fault = "Zeile 2: keine Zahl";
    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::Refused);
    EXPECT_EQ(boxes(TMsgDlgType::Error), std::vector<std::string>{"Zeile 2: keine Zahl"});
    // The fake notes refused writes too, so an empty list means that the writing call was never
    // made.
    EXPECT_TRUE(rows.writes.empty());

    // Level 3 of the keys right: a cabinet assigned to the user must be chosen.
    rows.fault.clear();
    const std::int32_t cabinet = newRecord(8, "Schrank 1");
    auth.LoginUser(db.get(), 2, false);
    auth.Levels[UserCanEditKeys] = UaAssignedCabinet;
    // The cabinet is selected on the page, but user 2 has no link to it yet, so the selection does
    // not count as an assigned one.
    rows.cabinets = {cabinet};
    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::Refused);
    EXPECT_EQ(boxes(TMsgDlgType::Error).back(), CoreText(122));
    EXPECT_EQ(fieldInFile(30, "n"), "Schlüssel A");
    EXPECT_NE(page.EditState, esView);

    // Links user 2 to the cabinet while the page is still editing. Nothing else changes, so it is
    // this link that lets the same input through.
    change([&](TMiniDB& d) { d.link(2, cabinet, 1, 8); });
    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    EXPECT_EQ(fieldInFile(30, "n"), "Anders");
    // Three saves were tried and only the last one reached the writing call.
    EXPECT_EQ(rows.writes, std::vector<std::int32_t>{30});
    (void)before;
}

TEST_F(FrameKeysTest, DifferingCabinetSumsAreShownAfterTheSave)
{
    const std::int32_t c1 = newRecord(8, "Schrank 1");
    const std::int32_t c2 = newRecord(8, "Schrank 2");
    change([&](TMiniDB& d) {
        d.setField(30, "total", "5");
        d.setField(30, "cnt", "4");
        // Each cabinet holds 1 available piece of 2. Together that is 2 of 4, while the key itself
        // has 4 of 5, so both sums differ.
        for (std::int32_t cabinet : {c1, c2}) {
            d.link(30, cabinet, 4, 8);
            d.setLinkAttr(30, cabinet, "ct", "1");
            d.setLinkAttr(30, cabinet, "tl", "2");
        }
    });
    page.ShowItem(30);
    ASSERT_TRUE(page.BeginEdit());
    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    // The notice names the cabinets' sums and not the key's values: 2 available and 4 in total. It
    // does not stop the save.
    const std::string expected = FrameKeysText1(18, "2") + "\r" + FrameKeysText1(21, "4");
    EXPECT_EQ(page.CabinetSumsNotice, expected);
    EXPECT_EQ(boxes(TMsgDlgType::Information), std::vector<std::string>{expected});

    // Sums that match say nothing: total 4 leaves 3 available, the cabinets hold 2 + 1 of 2 + 2.
    ASSERT_TRUE(page.BeginEdit());
    page.Values["total"] = "4";
    // Raises the first cabinet to 2 available, for a sum of 3. The total goes from 5 to 4, which
    // takes the key's count from 4 to 3, so both pairs now agree.
    change([&](TMiniDB& d) { d.setLinkAttr(30, c1, "ct", "2"); });
    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    EXPECT_EQ(fieldInFile(30, "cnt"), "3");
    EXPECT_EQ(page.CabinetSumsNotice, "");
    // The one box is still the one from the first save.
    EXPECT_EQ(boxes(TMsgDlgType::Information).size(), 1u);
}

TEST_F(FrameKeysTest, ASavedKeyJoinsTheSessionItemsAndGetsItsTypeFromTheName)
{
    ASSERT_TRUE(page.NewKey(kKindKey));
    // No type is chosen, so the save derives it from the start of the name: "HS" gives type 4.
    page.Values["n"] = "HS Verwaltung";
    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    const std::int32_t id = page.CurrentId;
    EXPECT_EQ(fieldInFile(id, "kt"), "4");
    // The save also updates the program-wide view state: the key joins the session's items,
    // becomes the current one and is shown in view mode.
    EXPECT_GE(viewState().gSessionItems().indexOf(id), 0);
    EXPECT_EQ(viewState().CurrentKeyId(), id);
    EXPECT_EQ(viewState().KeyEditMode(), kKeyViewMode);

    // A chosen type is kept; the guess runs on leaving the name only while nothing is chosen.
    ASSERT_TRUE(page.BeginEdit());
    EXPECT_EQ(viewState().KeyEditMode(), kKeyEditing);
    page.Values["n"] = "GHS Verwaltung";
    page.KeyNameEdExit();
    EXPECT_EQ(page.Values["kt"], "4");
    // Type "0" counts as nothing chosen, so leaving the name now runs the guess, and "GHS" gives
    // 5.
    page.Values["kt"] = "0";
    page.KeyNameEdExit();
    EXPECT_EQ(page.Values["kt"], "5");
}

TEST_F(FrameKeysTest, TheSameNamedDoorIsStartedOnTheDoorsPageAndLinkedToTheKey)
{
    // Stands in for the route from the keys page to the doors page, but hands the call to a real
    // doors page, so both pages are tested together.
    struct TDoorsPage : IKeyPageDoors {
        bool startNewDoor(const std::string& name, std::int32_t system, std::int32_t key) override
        {
            return doors.StartNewDoor(name, system, key);
        }
        TFrameDoors2 doors;
    } pages;
    // Declared after the pages, so the service is taken out again before the object it points to
    // is destroyed.
    const TScopedService<IKeyPageDoors> installed(&pages);
    TFrameDoors2& doors = pages.doors;
    // The door's name is the key's name and its "n2" with one blank between them; the blanks
    // stored around "Nord" are dropped.
    change([](TMiniDB& d) { d.setField(30, "n2", " Nord "); });
    page.ShowItem(30);
    ASSERT_TRUE(page.createAsDoor1Click());
    EXPECT_EQ(doors.EditState, esNew);
    EXPECT_EQ(doors.Values["n"], "Schlüssel A Nord");
    // The new door only remembers the key. The link is written when the door is saved, since the
    // door has no record before that.
    EXPECT_EQ(doors.KeyToLink, 30);
    EXPECT_EQ(doors.SaveBtnClick(), TSaveResult::Saved);
    EXPECT_TRUE(linkedInFile(30, 3, doors.CurrentId));
}

TEST_F(FrameKeysTest, AStoppedLinkSaveKeepsTheLockAndTheRetrySavesIntoTheSameKey)
{
    ASSERT_TRUE(page.NewKey(kKindKey));
    page.Values["n"] = "Schlüssel Z";
    page.Values["ks"] = "1";
    page.Values["total"] = "2";
    ASSERT_TRUE(page.LinkEdBtnClick(page.LinkCylsFrame));
    page.LinkCylsFrame.SetChecked(lineOf(page.LinkCylsFrame, 20), true);
    auto bert = std::make_unique<TOtherWorkstation>(folder(), "Kunde");
    // Holding cylinder 20 elsewhere is what stops the save: the key's record can be written, its
    // link to the cylinder cannot.
    ASSERT_TRUE(bert->lock(20));

    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::LinksRefused);
    const std::int32_t id = page.CurrentId;
    ASSERT_NE(id, 0);
    EXPECT_NE(page.EditState, esView);
    // The program-wide mode has to agree with the page, or the rest of the program would take the
    // key as being only viewed.
    EXPECT_NE(viewState().KeyEditMode(), kKeyViewMode);
    // The file is open to others again during the stop; what stays is the lock on this key,
    // checked on the next line.
    EXPECT_FALSE(db->hasWriteAccess());
    EXPECT_FALSE(bert->lock(id)) << "the page keeps the key's lock";
    // The key the stopped save wrote has its line from that very save.
    EXPECT_EQ(history, std::vector<std::string>{"New 4 " + std::to_string(id) + " Schlüssel Z 2 / 2"});

    bert->unlock(20);
    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    // The retry goes on with the record from the first attempt, so there is one key of this name
    // and no second "New" line.
    EXPECT_EQ(page.CurrentId, id);
    EXPECT_EQ(activeNamed(kKindKey, "Schlüssel Z"), 1);
    EXPECT_TRUE(linkedInFile(id, 6, 20));
    EXPECT_EQ(fieldInFile(id, "cnt"), "2");
    EXPECT_EQ(history, std::vector<std::string>{"New 4 " + std::to_string(id) + " Schlüssel Z 2 / 2"}) << "once";
    // The page remembers the locking system of the key it saved last.
    EXPECT_EQ(page.LastKeySystem, 1);
    EXPECT_EQ(ownLocks(), "");
}

// The keys page keeps its own save: a new key whose save the store refused is a new key again, with the input and
// the linked cylinder, and the retry makes one key.
TEST_F(FrameKeysTest, ANewKeyWhoseSaveWasRefusedIsEditedAgainAndSavedOnce)
{
    // Lets the test switch the store's refusal on and off. Unlike a refused link, this refusal
    // concerns the whole save, so no record of the key remains.
    TJournaledSaves saves(*db, folder());
    ASSERT_TRUE(page.NewKey(kKindKey));
    page.Values["n"] = "Schlüssel J";
    page.Values["ks"] = "1";
    ASSERT_TRUE(page.LinkEdBtnClick(page.LinkCylsFrame));
    page.LinkCylsFrame.SetChecked(lineOf(page.LinkCylsFrame, 20), true);
    saves.refuse();

    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::SaveRefused);
    // The id goes back to 0, because keeping the id of a record that was never stored would make
    // the retry save into nothing.
    EXPECT_EQ(page.CurrentId, 0);
    EXPECT_EQ(page.EditState, esNew);
    EXPECT_EQ(viewState().KeyEditMode(), esNew);
    EXPECT_EQ(page.Values["n"], "Schlüssel J");
    const int line = lineOf(page.LinkCylsFrame, 20);
    // The line is looked up again after the refusal and must exist: -1 turned into an unsigned
    // index would read far outside the list.
    ASSERT_GE(line, 0);
    EXPECT_TRUE(page.LinkCylsFrame.CheckLines[static_cast<std::size_t>(line)].checked);
    EXPECT_EQ(activeNamed(kKindKey, "Schlüssel J"), 0);

    saves.allow();
    ASSERT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    EXPECT_EQ(activeNamed(kKindKey, "Schlüssel J"), 1);
    // The tick survived the refusal, so the retry writes the link without the user setting it
    // again.
    EXPECT_TRUE(linkedInFile(page.CurrentId, 6, 20));
    EXPECT_EQ(ownLocks(), "");
}

TEST_F(FrameKeysTest, AStoppedSaveWritesTheCreatedKeysNewLineAndCancellingKeepsIt)
{
    ASSERT_TRUE(page.NewKey(kKindKey));
    // No total is typed here, and the history line below shows that a new key then counts as one
    // piece, 1 / 1.
    page.Values["n"] = "Schlüssel Y";
    page.Values["ks"] = "1";
    ASSERT_TRUE(page.LinkEdBtnClick(page.LinkCylsFrame));
    page.LinkCylsFrame.SetChecked(lineOf(page.LinkCylsFrame, 20), true);
    auto bert = std::make_unique<TOtherWorkstation>(folder(), "Kunde");
    ASSERT_TRUE(bert->lock(20));
    ASSERT_EQ(page.SaveBtnClick(), TSaveResult::LinksRefused);
    const std::int32_t id = page.CurrentId;
    EXPECT_EQ(history, std::vector<std::string>{"New 4 " + std::to_string(id) + " Schlüssel Y 1 / 1"})
        << "written by the save that wrote the key";
    // Cancelling drops the open link changes but not the key, which is already in the file. The
    // page stays on it in view mode, its history line remains and its lock is given back.
    page.KeyCancelBtnClick();
    EXPECT_EQ(page.EditState, esView);
    EXPECT_EQ(page.CurrentId, id);
    EXPECT_EQ(history, std::vector<std::string>{"New 4 " + std::to_string(id) + " Schlüssel Y 1 / 1"});
    EXPECT_EQ(ownLocks(), "");
}

// ---- delete, duplicate, reactivate ----

struct DeleteRefusal {
    const char* name;
    // For a key the case uses the existing record 30; for a key ring a new one is made.
    std::uint8_t kind;
    std::uint8_t linkKind; // the link that refuses
    int text;              // page text; core text when negative
};

class KeyDeleteRefusalTest : public FrameKeysTest, public testing::WithParamInterface<DeleteRefusal>
{
};

TEST_P(KeyDeleteRefusalTest, EndsTheCommandWithItsText)
{
    const DeleteRefusal& c = GetParam();
    const std::int32_t id = c.kind == kKindKey ? 30 : newRecord(kKindKeyRing, "Bund");
    // Kind 11 is the relation between a key and its split copies, so the partner is then of the
    // same kind as the record itself. Otherwise the link kind is also the partner's kind.
    const std::int32_t partner = newRecord(c.linkKind == 11 ? c.kind : c.linkKind, "Partner");
    change([&](TMiniDB& d) {
        if (c.linkKind == 11)
            d.addDaughter(id, partner);
        else
            d.link(id, partner, c.kind, c.linkKind);
    });
    page.ShowItem(id);
    // Yes is scripted although no question may come: if the refusal failed, the record would
    // really be deleted and the checks below would notice.
    dialogs.answer(mrYes);
    page.KillBtnClick();
    // The sign picks the source of the text: -76 is core text 76, while 5 is the page's own text
    // 5.
    const std::string text = c.text < 0 ? CoreText(-c.text) : FrameKeysText(c.text);
    EXPECT_EQ(boxes(TMsgDlgType::Error), std::vector<std::string>{text});
    EXPECT_TRUE(boxes(TMsgDlgType::Confirmation).empty()) << "no question after a refusal";
    EXPECT_TRUE(activeInFile(id));
    EXPECT_EQ(page.CurrentId, id);
    EXPECT_TRUE(history.empty());
}

// One case for each reason: a key with split copies, a key with a link of kind 5, and a key ring
// that still contains a key.
INSTANTIATE_TEST_SUITE_P(Keys, KeyDeleteRefusalTest,
                         testing::Values(DeleteRefusal{"SplitCopies", kKindKey, 11, -76},
                                         DeleteRefusal{"Holders", kKindKey, 5, 5},
                                         DeleteRefusal{"RingWithKeys", kKindKeyRing, 4, 17}),
                         [](const testing::TestParamInfo<DeleteRefusal>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(FrameKeysTest, ASplitCopyGivesItsPiecesBackBeforeTheQuestion)
{
    const std::int32_t copy = newRecord(kKindKey, "Schlüssel A", "1");
    // The original has 3 of 5 pieces available and the copy holds the other 2. Giving them back
    // makes 3 + 2 = 5 and leaves the copy with a total of 0.
    change([&](TMiniDB& d) {
        d.setField(30, "total", "5");
        d.setField(30, "cnt", "3");
        d.setField(copy, "total", "2");
        d.setField(copy, "cnt", "2");
        d.addDaughter(30, copy);
    });
    page.ShowItem(copy);
    dialogs.answer(mrNo);
    page.KillBtnClick();
    // No keeps the copy's record, but the pieces have already gone back and stay with the
    // original.
    EXPECT_TRUE(activeInFile(copy));
    EXPECT_EQ(fieldInFile(copy, "total"), "0");
    EXPECT_EQ(fieldInFile(30, "cnt"), "5");

    dialogs.answer(mrYes);
    // The copy has nothing left to return, so this click only asks and deletes. The original loses
    // its link to the copy, and neither the page nor the view state keeps a current key.
    page.KillBtnClick();
    EXPECT_FALSE(activeInFile(copy));
    EXPECT_FALSE(linkedInFile(30, 11, copy));
    EXPECT_EQ(page.CurrentId, 0);
    EXPECT_EQ(viewState().CurrentKeyId(), 0);
}

TEST_F(FrameKeysTest, AKeyRingIsCreatedUnderItsOwnKindAndDeletedUnderTheKeysKind)
{
    ASSERT_TRUE(page.NewKey(kKindKeyRing));
    page.Values["n"] = "Bund Nord";
    ASSERT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    const std::int32_t id = page.CurrentId;
    dialogs.answer(mrYes);
    page.KillBtnClick();
    EXPECT_FALSE(activeInFile(id));
    ASSERT_EQ(history.size(), 2u);
    // Checks only how the line begins, so the name and stock after the id are left open.
    EXPECT_EQ(history[0].rfind("New 14 " + std::to_string(id), 0), 0u) << history[0];
    // The delete is logged under kind 4 although the ring was created under 14. Whoever reads the
    // history must not expect the two kinds to match.
    EXPECT_EQ(history[1], "Del 4 " + std::to_string(id) + " Bund Nord");
    EXPECT_EQ(boxes(TMsgDlgType::Confirmation), std::vector<std::string>{FrameKeysText1(6, "Bund Nord")});
}

TEST_F(FrameKeysTest, DuplicateCopiesKeysOnlyAndOnlyInViewMode)
{
    const std::int32_t ring = newRecord(kKindKeyRing, "Bund");
    page.ShowItem(ring);
    // The key press is reported as handled even when nothing is copied, so the return value does
    // not tell whether a copy was made.
    EXPECT_TRUE(page.HandleShortcutKey('D')) << "the letter is always used";
    EXPECT_EQ(page.CurrentId, ring);
    EXPECT_EQ(activeNamed(kKindKeyRing, "Bund"), 1);

    page.ShowItem(30);
    // While key 30 is being edited the letter must not move the page to a copy, as the open input
    // would be lost.
    ASSERT_TRUE(page.BeginEdit());
    EXPECT_TRUE(page.HandleShortcutKey('D'));
    EXPECT_EQ(page.CurrentId, 30);
    page.CancelBtnClick();

    EXPECT_TRUE(page.HandleShortcutKey('D'));
    const std::int32_t copy = page.CurrentId;
    EXPECT_NE(copy, 30);
    EXPECT_EQ(db->getClass(copy), kKindKey);
    // The copy opens for editing at once, and the view state follows it to the new id.
    EXPECT_EQ(page.EditState, esEditing);
    EXPECT_EQ(viewState().KeyEditMode(), kKeyEditing);
    EXPECT_EQ(viewState().CurrentKeyId(), copy);
}

TEST_F(FrameKeysTest, ReactivationBringsBackKeysAndKeyRings)
{
    const std::int32_t ring = newRecord(kKindKeyRing, "Bund");
    for (std::int32_t id : {30, ring}) {
        change([&](TMiniDB& d) { (void)d.deleteRecord(id); });
        // The page can show a deleted record, which is what makes it possible to bring it back
        // from there.
        page.ShowItem(id);
        EXPECT_TRUE(page.ReactivateKey()) << id;
        EXPECT_TRUE(activeInFile(id)) << id;
        // The second call finds the record active and reports false without changing it.
        EXPECT_FALSE(page.ReactivateKey()) << "an active record stays as it is";
    }
    EXPECT_EQ(ownLocks(), "");
}

TEST_F(FrameKeysTest, ReactivationKeepsWhatAnotherWorkstationStoredMeanwhile)
{
    change([](TMiniDB& d) { (void)d.deleteRecord(30); });
    page.ShowItem(30);
    TOtherWorkstation bert(folder(), "Kunde");
    // The page loaded the key before this change, so its own values are out of date. Reactivating
    // must not write them back, or the remark would be lost.
    bert.change([](TMiniDB& d) { d.setField(30, "r", "von Bert"); });
    EXPECT_TRUE(page.ReactivateKey());
    EXPECT_TRUE(activeInFile(30));
    EXPECT_EQ(fieldInFile(30, "r"), "von Bert");
}

TEST_F(FrameKeysTest, AKeyReactivatedElsewhereMeanwhileIsToldWithTheAccessGivenBack)
{
    change([](TMiniDB& d) { (void)d.deleteRecord(30); });
    page.ShowItem(30);
    {
        TOtherWorkstation bert(folder(), "Kunde");
        // Removing "v" makes the record active again while the page still shows it as deleted.
        bert.change([](TMiniDB& d) { d.deleteField(30, "v"); });
    }
    // Counted beforehand, so that exactly one new box is expected whatever was shown earlier.
    const std::size_t before = boxes(TMsgDlgType::Information).size();
    EXPECT_FALSE(page.ReactivateKey());
    // Ending without a change must still give back the write access, or this workstation would
    // keep the others from writing.
    EXPECT_FALSE(db->hasWriteAccess());
    ASSERT_EQ(boxes(TMsgDlgType::Information).size(), before + 1);
    EXPECT_EQ(boxes(TMsgDlgType::Information).back(), FrameMotherText(3));
}

// ---- the page's state ----

TEST_F(FrameKeysTest, AStoredTypeOutOfRangeOrNotANumberShowsTheEmptyType)
{
    // One value above the range, one that is no number and one below zero. All three show as "0",
    // while 9 further down is still accepted.
    for (const char* stored : {"12", "ES", "-1"}) {
        change([&](TMiniDB& d) { d.setField(30, "kt", stored); });
        page.ShowItem(30);
        EXPECT_EQ(page.Values["kt"], "0") << stored;
    }
    change([](TMiniDB& d) { d.setField(30, "kt", "9"); });
    page.ShowItem(30);
    EXPECT_EQ(page.Values["kt"], "9");
}

TEST_F(FrameKeysTest, AUserWithAssignedCabinetsListsOnlyKeysInThem)
{
    const std::int32_t mine = newRecord(8, "Mein Schrank");
    const std::int32_t other = newRecord(8, "Fremder Schrank");
    change([&](TMiniDB& d) {
        // User 2 and key 30 share a cabinet; key 31 lies in one that is not assigned to the user.
        d.link(2, mine, 1, 8);
        d.link(30, mine, 4, 8);
        d.link(31, other, 4, 8);
    });
    auth.LoginUser(db.get(), 2, false);
    // No filter at all is returned, and the caller has to take that as no restriction. The cabinet
    // links alone do not restrict the list; the user's "saco" field does.
    EXPECT_FALSE(page.ListFilterB()) << "without \"saco\" every key is listed";
    change([](TMiniDB& d) { d.setField(2, "saco", "1"); });
    const TListFilterFn filter = page.ListFilterB();
    ASSERT_TRUE(filter);
    EXPECT_TRUE(filter(30));
    EXPECT_FALSE(filter(31));
    // A key in no cabinet is left out too, as it shares none with the user.
    EXPECT_FALSE(filter(newRecord(kKindKey, "ohne Schrank")));
}

TEST_F(FrameKeysTest, SelectKeyIsRefusedWhileThePageEdits)
{
    EXPECT_TRUE(page.SelectKey(30));
    EXPECT_EQ(viewState().CurrentKeyId(), 30);
    ASSERT_TRUE(page.BeginEdit());
    // The refused call leaves the page on key 30 with its edit open, and the same call succeeds
    // once the edit is cancelled.
    EXPECT_FALSE(page.SelectKey(31));
    EXPECT_EQ(page.CurrentId, 30);
    page.CancelBtnClick();
    EXPECT_TRUE(page.SelectKey(31));
}

TEST_F(FrameKeysTest, TheListViewIsStoredPerUserAsKeyName)
{
    auth.LoginUser(db.get(), 2, false);
    page.SetKeyListView(2, true, true);
    EXPECT_EQ(db->getIniValue(2, "KeyName"), "2");
    // A second page shows that the choice comes back from the database in SetupFrame and not from
    // the first page's memory.
    TFrameKeys fresh;
    fresh.SetupFrame();
    EXPECT_EQ(fresh.KeyListView, 2);
    // The choice is stored with the last argument false as well, and 0 is written as a value of
    // its own.
    fresh.SetKeyListView(0, true, false);
    EXPECT_EQ(db->getIniValue(2, "KeyName"), "0");
}

} // namespace
