// The import run of a locking-plan sheet into the client database: fixture F3 whole, and the rules of doors,
// cylinders, keys, group keys and co-locking columns on small sheets.
#include "import/ImportPlanRun.h"

#include "ImportTestSupport.h"
#include "LockingPlanFixture.h"
#include "foundation/ItemListUnit.h"
#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"
#include "foundation/LoopRun.h"
#include "foundation/MessagePump.h"
#include "foundation/StringList.h"
#include "foundation/WaitPanelUnit.h"
#include "import/ImportTexts.h"
#include "store/CoreTexts.h"
#include "store/ItemKinds.h"
#include "store/RecordLookups.h"
#include "store/SaveSteps.h"
#include "tables/ExcelUnit.h"
#include "support/JournaledSaves.h"
#include "support/TestPaths.h"
#include "support/PumpHook.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>

namespace
{

using PlanRows = std::vector<std::vector<std::string>>;

// Adds the shipped keywords and one reusable sheet to the database set-up. The keywords are loaded
// after the base is ready and freed before it is taken down, the reverse order.
class PlanImportTest : public ImportDbTest
{
protected:
    void SetUp() override
    {
        ImportDbTest::SetUp();
        ASSERT_TRUE(LoadPlanLanguage(lockingplanfixture::shippedKeywords()));
    }
    void TearDown() override
    {
        FreePlanLanguage();
        ImportDbTest::TearDown();
    }

    // A sheet recognised by the shipped keywords alone.
    TPlanSheet& sheetOf(const PlanRows& rows)
    {
        // SetSheetRows only fills the grid; the areas are found by AnalyseLoadedSheet. Without
        // that second call the run would have no recognised columns.
        sheet.SetSheetRows(rows);
        sheet.AnalyseLoadedSheet();
        return sheet;
    }
    // Replaces the rows of the same sheet at each call, while the database keeps its records. A
    // test that calls it twice therefore checks the second import against what the first one made.
    TPlanImportOutcome run(const PlanRows& rows, const TPlanImportOptions& options = {})
    {
        return RunPlanImport(sheetOf(rows), options);
    }

    // Keeps the order of the database's own list. Tests that compare whole name lists rely on it.
    std::vector<std::int32_t> active(std::uint8_t kind)
    {
        TItemList ids;
        db->listActiveIdsOfClass(kind, ids);
        std::vector<std::int32_t> out;
        for (int i = 0; i < ids.count(); ++i)
            out.push_back(static_cast<std::int32_t>(ids.get(i)));
        return out;
    }
    std::vector<std::string> names(std::uint8_t kind)
    {
        std::vector<std::string> out;
        for (std::int32_t id : active(kind))
            out.push_back(db->getField(id, "n"));
        return out;
    }
    // The active record of the kind with that name; 0 when there is none.
    std::int32_t named(std::uint8_t kind, const std::string& name)
    {
        for (std::int32_t id : active(kind))
            if (db->getField(id, "n") == name)
                return id;
        return 0;
    }
    // A missing record is reported and an empty string returned, so the test continues and shows
    // its further differences instead of reading a field of record 0.
    std::string field(std::uint8_t kind, const std::string& name, const std::string& code)
    {
        const std::int32_t id = named(kind, name);
        EXPECT_NE(id, 0) << name;
        return id ? db->getField(id, code) : std::string();
    }
    // Whether a fresh reader of the data file finds an active record of that kind and name.
    bool savedInFile(std::uint8_t kind, const std::string& name)
    {
        // The second reader opens the file under another user and workstation, so that it counts
        // as a station of its own beside the test's open database. The names are set back
        // afterwards, as the database under test goes on working as "anna".
        setWorkstationNames("leser", "pc9");
        bool found = false;
        {
            // The inner block ends the reader's life before the workstation names change back.
            TMiniDB other;
            EXPECT_TRUE(other.openDB(folder(), "Kunde", "Clavora"));
            TItemList ids;
            other.listActiveIdsOfClass(kind, ids);
            for (int i = 0; i < ids.count(); ++i)
                found = found || other.getField(static_cast<std::int32_t>(ids.get(i)), "n") == name;
            other.closeDB();
        }
        setWorkstationNames("anna", "pc1");
        return found;
    }
    // Counts boxes, not occurrences: a box that contains the text twice counts once.
    int infoBoxesWith(const std::string& text) const
    {
        int n = 0;
        for (const std::string& box : boxes(TMsgDlgType::Information))
            n += box.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

    // Must stay above the sheet, which holds its address from construction on.
    TIndiDefList none;
    TPlanSheet sheet{&none};
};

class PlanImportF3 : public PlanImportTest
{
protected:
    // What F3 must give, whichever way its areas were found.
    void expectRecords()
    {
        // The lists are compared whole and in sheet order, so an extra or doubled record fails as
        // well as a missing one.
        EXPECT_EQ(names(kKindDoor), (std::vector<std::string>{"Büro", "Lager", "Flur"}));
        EXPECT_TRUE(active(kKindBuilding).empty());
        const std::map<std::string, std::string> doorPos = {{"Büro", "1"}, {"Lager", "2"}, {"Flur", "3"}};
        for (const auto& [door, pos] : doorPos) {
            EXPECT_EQ(field(kKindDoor, door, "pos"), pos);
            // The room equals the door's name because the plan has no room column: the analysis
            // falls back to the door column for it.
            EXPECT_EQ(field(kKindDoor, door, "rom"), door);
            EXPECT_EQ(BuildingOfItem(named(kKindDoor, door)), 0);
        }
        struct Cyl {
            const char* name;
            const char* door;
            const char* k603;
            const char* len;
            const char* pos;
            const char* ccnt;
        };
        // The name is made of closing and length with two blanks between them, so "101" and
        // "30/30" give "101  30/30". The same parts are also stored singly in k603 and len.
        const Cyl cyls[] = {{"101  30/30", "Büro", "101", "30/30", "1", "1"},
                            {"102  30/35", "Lager", "102", "30/35", "2", "2"},
                            {"103  30/30", "Flur", "103", "30/30", "3", "1"}};
        EXPECT_EQ(active(kKindCylinder).size(), 3u);
        for (const Cyl& c : cyls) {
            const std::int32_t id = named(kKindCylinder, c.name);
            ASSERT_NE(id, 0) << c.name;
            EXPECT_EQ(db->getField(id, "k603"), c.k603);
            EXPECT_EQ(db->getField(id, "len"), c.len);
            EXPECT_EQ(db->getField(id, "pos"), c.pos);
            EXPECT_EQ(db->getField(id, "ccnt"), c.ccnt);
            // Key system 1 is expected from both ways of running: one caller sets it in its
            // options, the other leaves the defaults.
            EXPECT_EQ(db->getKeySystem(id), 1);
            const std::int32_t door = named(kKindDoor, c.door);
            // The count and the link are checked together. A link alone would not show a second
            // cylinder wrongly attached to the door.
            EXPECT_EQ(db->countLinks(door, kKindCylinder), 1) << c.door;
            EXPECT_TRUE(db->isLinked(door, kKindCylinder, id)) << c.door;
        }
        EXPECT_EQ(names(kKindKey), (std::vector<std::string>{"GS1", "GS2"}));
        // The plan has no row for the key type, yet the keys of the group columns get type 2, the
        // number that the text "GS" stands for. Total and count both come from the plan's row of
        // key numbers, 2 for GS1 and 1 for GS2.
        EXPECT_EQ(field(kKindKey, "GS1", "kt"), "2");
        EXPECT_EQ(field(kKindKey, "GS1", "total"), "2");
        EXPECT_EQ(field(kKindKey, "GS1", "cnt"), "2");
        EXPECT_EQ(field(kKindKey, "GS2", "kt"), "2");
        EXPECT_EQ(field(kKindKey, "GS2", "total"), "1");
        EXPECT_EQ(field(kKindKey, "GS2", "cnt"), "1");

        // Each group column gives two records of the same name, a key and a group. The group is
        // linked to its key and to the cylinders marked in its column.
        EXPECT_EQ(names(kKindGroup), (std::vector<std::string>{"GS1", "GS2"}));
        const std::int32_t gs1 = named(kKindGroup, "GS1");
        const std::int32_t gs2 = named(kKindGroup, "GS2");
        EXPECT_EQ(db->getField(gs1, "k702"), "GS1");
        EXPECT_TRUE(db->isLinked(gs1, kKindKey, named(kKindKey, "GS1")));
        EXPECT_TRUE(db->isLinked(gs2, kKindKey, named(kKindKey, "GS2")));
        EXPECT_TRUE(db->isLinked(gs1, kKindCylinder, named(kKindCylinder, "101  30/30")));
        EXPECT_TRUE(db->isLinked(gs1, kKindCylinder, named(kKindCylinder, "103  30/30")));
        // With two links counted and two named above, cylinder 102 cannot be in the group of GS1.
        EXPECT_EQ(db->countLinks(gs1, kKindCylinder), 2);
        EXPECT_TRUE(db->isLinked(gs2, kKindCylinder, named(kKindCylinder, "101  30/30")));
        EXPECT_TRUE(db->isLinked(gs2, kKindCylinder, named(kKindCylinder, "102  30/35")));
        EXPECT_EQ(db->countLinks(gs2, kKindCylinder), 2);
        // This field name must not reach the data file; finding it there would mean that something
        // of the run's bookkeeping was saved.
        EXPECT_EQ(fileBytes().find("imptotal"), std::string::npos);
        EXPECT_EQ(infoBoxesWith(importText(2)), 1);
    }
};

TEST_F(PlanImportF3, WithDefinitionFileAndUnknownKeywords)
{
    // SetUp has loaded the shipped keywords. They are freed first, so none of them can help to
    // find an area; TearDown then frees the replacement.
    FreePlanLanguage();
    ASSERT_TRUE(LoadPlanLanguage(lockingplanfixture::keywordsMatchingNothing()));
    TIndiDefList defs;
    ASSERT_TRUE(defs.LoadFromFile(lockingplanfixture::defsPis()));
    TPlanSheet f3(&defs);
    // LoadSheetFile analyses the sheet itself, so no AnalyseLoadedSheet is needed here, unlike for
    // rows set by hand.
    ASSERT_TRUE(f3.LoadSheetFile(lockingplanfixture::planCsv()));
    TPlanImportOptions options;
    options.KeySystemID = 1;
    ASSERT_EQ(RunPlanImport(f3, options), TPlanImportOutcome::Imported);
    expectRecords();
}

// Default options and an empty definition list: the result must equal that of the definition file,
// so both share expectRecords.
TEST_F(PlanImportF3, ByTheShippedKeywordsAlone)
{
    TPlanSheet f3(&none);
    ASSERT_TRUE(f3.LoadSheetFile(lockingplanfixture::planCsv()));
    ASSERT_EQ(RunPlanImport(f3, {}), TPlanImportOutcome::Imported);
    expectRecords();
}

// The wait panel over the import window while the rows are imported says what it is for.
TEST_F(PlanImportF3, TheWaitPanelOfTheRunHasItsText)
{
    std::vector<std::string> panels;
    // The factory notes the text and returns no panel. The run has to manage without one, since a
    // null pointer is what it gets.
    setWaitPanelFactory([&panels](const std::string& message, const std::string&) {
        panels.push_back(message);
        return std::unique_ptr<IWaitPanel>();
    });
    TPlanSheet f3(&none);
    const bool loaded = f3.LoadSheetFile(lockingplanfixture::planCsv());
    // Nothing may leave the test before the factory is reset, because it refers to the local
    // vector. The load is therefore kept in a flag instead of an ASSERT, and the default outcome
    // stands in when it failed.
    const TPlanImportOutcome outcome = loaded ? RunPlanImport(f3, {}) : TPlanImportOutcome{};
    setWaitPanelFactory({});
    ASSERT_EQ(outcome, TPlanImportOutcome::Imported);
    // Comparing the whole vector also fixes the number of panels: one for the run, not one for
    // each row.
    EXPECT_EQ(panels, (std::vector<std::string>{"Bitte warten"}));
}

// The boxes that tell of a new door or cylinder speak the user's language.
TEST_F(PlanImportF3, NewDoorsAndCylindersAreToldInTheUsersLanguage)
{
    TLngEnvironment english;
    ASSERT_NE(english.loadFile(std::string(CLAVORA_SOURCE_DIR) + "/data/System/Languages/Clavora.lng", false), nullptr);
    english.setUserLanguage(lngEnglish);
    english.setCurrentLanguage(lngEnglish);
    // The global pointer is aimed at a local object, so it is put back right after the run and
    // before the first ASSERT, which could end the test with the pointer dangling.
    TLngEnvironment* const saved = gLngEnv;
    gLngEnv = &english;
    TPlanSheet f3(&none);
    const bool loaded = f3.LoadSheetFile(lockingplanfixture::planCsv());
    TPlanImportOptions options;
    options.InformAboutNewItems = true;
    const TPlanImportOutcome outcome = loaded ? RunPlanImport(f3, options) : TPlanImportOutcome{};
    gLngEnv = saved;
    ASSERT_TRUE(loaded);
    ASSERT_EQ(outcome, TPlanImportOutcome::Imported);
    // Three rows make three doors and three cylinders, six notices in all. The first check fixes
    // the full text for one door, with name and position on lines of their own.
    EXPECT_EQ(infoBoxesWith("New door created:\rBüro\rPosition: 1"), 1);
    EXPECT_EQ(infoBoxesWith("New door created:\r"), 3);
    EXPECT_EQ(infoBoxesWith("New cylinder created:\r"), 3);
    // A single German word in a box would show that a text did not go through the language file.
    EXPECT_EQ(infoBoxesWith("angelegt"), 0);
}

TEST(PlanLengths, CylinderLengthText)
{
    struct Case {
        bool colA;
        bool colB;
        const char* a;
        const char* b;
        const char* expected;
    };
    // With both columns present a missing side becomes "-", as in "30 / -", so the reader can tell
    // which side is known. If both sides are empty, "-" or "0", there is no length at all. With
    // one column its value stands alone, without slash.
    const Case cases[] = {
        {true, true, "30", "35", "30 / 35"}, {true, false, "30", "", "30"}, {true, true, "30", "", "30 / -"},
        {true, true, "", "35", "- / 35"},    {true, true, "", "", ""},      {true, true, "-", "-", ""},
        {true, true, "0", "0", ""},          {false, true, "", "35", "35"}, {false, false, "", "", ""},
    };
    for (const Case& c : cases) {
        TPlanSheet sheet(nullptr);
        sheet.SetSheetRows({{"x", c.a, c.b}});
        // The columns are set by hand, so no title search is involved: 2 and 3 are the cells after
        // the "x", and -1 means that the sheet has no such column.
        sheet.Terms.ColIndex[pcLengthA] = c.colA ? 2 : -1;
        sheet.Terms.ColIndex[pcLengthB] = c.colB ? 3 : -1;
        EXPECT_EQ(CylinderLengthText(sheet, 1), c.expected) << c.a << "|" << c.b;
    }
}

// A sheet of many new doors tells of each; left at the second notice (Escape or its close button), it shows no more
// of them, says how many were left out, and that the file was processed: every door is imported all the same.
TEST_F(PlanImportTest, NoticesOfNewDoorsLeftAtTheSecondShowNoMore)
{
    PlanRows rows{{"Pos", "Tür", "Schließung", "Zyl.-Länge", "ZYA"}};
    // Each of the 40 rows has its own door, closing and position, so it makes one new door and one
    // new cylinder. That gives the 80 notices named in the text below.
    for (int i = 1; i <= 40; ++i)
        rows.push_back({std::to_string(i), "Tür " + std::to_string(i), std::to_string(100 + i), "30", "1"});
    TPlanImportOptions options;
    options.InformAboutNewItems = true;
    // The answers are used in turn: the first notice is confirmed, the second is left.
    dialogs.answer(mrOk);
    dialogs.answer(mrCancel);
    ASSERT_EQ(run(rows, options), TPlanImportOutcome::Imported);
    EXPECT_EQ(active(kKindDoor).size(), 40u);
    std::vector<std::string> texts;
    for (const TDialogRequest& r : dialogs.requests())
        texts.push_back(r.text);
    // Two notices, the count of what was left out, and the closing message. More would mean that
    // the notices went on after the cancel.
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].rfind("Neue Tür angelegt:\rTür 1\r", 0), 0u) << texts[0];
    // Only the common beginning is compared, so the test does not fix whether a door or a cylinder
    // is told second.
    EXPECT_EQ(texts[1].rfind("Neue", 0), 0u) << texts[1];
    EXPECT_EQ(texts[2], "Nach 2 von 80 Meldungen abgebrochen: die übrigen werden nicht angezeigt.");
    EXPECT_EQ(texts[3].rfind(importText(2), 0), 0u) << texts[3];
}

// A plan is saved whole once its rows are done, and a save cannot be left half-way: from the save's first step the
// panel offers no Cancel (one pressed then would be read by nothing) and says that it saves; the plan is saved and
// the import says so.
TEST_F(PlanImportTest, AtTheFirstSaveStepThePanelOffersNoCancel)
{
    save();
    PlanRows rows{{"Pos", "Tür", "Schließung", "Zyl.-Länge", "ZYA"}};
    for (int i = 1; i <= 10; ++i)
        rows.push_back({std::to_string(i), "Tür " + std::to_string(i), std::to_string(100 + i), "30", "1"});
    // The state lives outside the panel, because the run owns the panel and may destroy it before
    // the test looks. A panel writes here through its reference.
    struct Now {
        bool offersCancel = false;
        bool pressed = false;
        std::string text;
    } now;
    struct Panel : IWaitPanel {
        explicit Panel(Now& now) : now(now) {}
        void setText(const std::string& text) override { now.text = text; }
        void addCancelButton(const std::string&) override { now.offersCancel = true; }
        void removeCancelButton() override { now.offersCancel = false; }
        void setProgressMax(int) override {}
        void setProgressPos(int) override {}
        bool cancelled() const override { return now.pressed; }
        Now& now;
    };
    setWaitPanelFactory([&now](const std::string&, const std::string& cancel) -> std::unique_ptr<IWaitPanel> {
        // A non-empty caption in the factory call means that the panel starts with a Cancel
        // button; later changes arrive through addCancelButton and removeCancelButton.
        now.offersCancel = !cancel.empty();
        return std::make_unique<Panel>(now);
    });
    std::optional<Now> atSave;
    // The hook is called at each save step, but only the first is recorded: by then the button
    // must already be gone.
    setSaveStepHook([&](TSaveStep) {
        if (atSave)
            return;
        atSave = now;
        // If the button is still offered, the test presses it and asks running loops to stop. The
        // mistake then also shows in the outcome and not only in the recorded flag.
        if (now.offersCancel) {
            now.pressed = true;
            (void)stopRunningLoops();
        }
    });
    const std::string before = fileBytes();
    const TPlanImportOutcome outcome = run(rows);
    // Both hooks hold references to locals of this test and are cleared before the first ASSERT
    // can return.
    setSaveStepHook({});
    setWaitPanelFactory({});

    ASSERT_TRUE(atSave.has_value());
    EXPECT_FALSE(atSave->offersCancel);
    // The snapshot was taken at the first step, so the text must have changed before saving starts
    // and not during it.
    EXPECT_EQ(atSave->text, "Wird gespeichert ...");
    EXPECT_EQ(outcome, TPlanImportOutcome::Imported);
    EXPECT_EQ(active(kKindDoor).size(), 10u);
    EXPECT_NE(fileBytes(), before);
}

// The run's wait panel offers Cancel; pressed at a middle row, it leaves the client as it was before the import: the
// data file and the logs byte for byte, memory as the file, no notice of a door not made, and one box saying that
// nothing of the import was saved.
TEST_F(PlanImportTest, CancelAtAMiddleRowLeavesTheClientAsItWas)
{
    TJournaledSaves journaled(*db, dir.file("logs"));
    // Brings file and memory to the same state first; otherwise the comparison with "before" would
    // also see unsaved changes of the set-up.
    save();
    PlanRows rows{{"Pos", "Tür", "Schließung", "Zyl.-Länge", "ZYA"}};
    for (int i = 1; i <= 60; ++i)
        rows.push_back({std::to_string(i), "Tür " + std::to_string(i), std::to_string(100 + i), "30", "1"});
    TPlanImportOptions options;
    options.InformAboutNewItems = true;
    // Reads the whole temporary folder, logs included, so a leftover journal or lock file would
    // show up as a difference too.
    const auto files = [this] { return testsupport::folderFileBytes(dir.path()); };
    const auto before = files();

    struct Panel : IWaitPanel {
        explicit Panel(bool& pressed) : pressed(pressed) {}
        void setText(const std::string&) override {}
        void addCancelButton(const std::string&) override {}
        void setProgressMax(int) override {}
        void setProgressPos(int) override {}
        bool cancelled() const override { return pressed; }
        bool& pressed;
    };
    bool pressed = false;
    std::vector<std::string> cancelCaptions;
    setWaitPanelFactory([&](const std::string&, const std::string& cancel) -> std::unique_ptr<IWaitPanel> {
        // The captions are collected to show that one panel was made and that its button bears the
        // text for cancelling.
        cancelCaptions.push_back(cancel);
        return std::make_unique<Panel>(pressed);
    });
    std::size_t doorsAtCancel = 0;
    // The pump is where a user's click would arrive during a long run. The test takes its place
    // and restores the previous one afterwards.
    const TMessagePumpFn previousPump = messagePump();
    setMessagePump(&pumpHook);
    onPump() = [&] {
        // Doors appear in memory while the rows are worked on, so their number tells how far the
        // run has come. The press waits for 20 of the 60, which gives the run something to undo.
        // Testing "pressed" first keeps the number of the moment of the press.
        if (!pressed && active(kKindDoor).size() >= 20) {
            doorsAtCancel = active(kKindDoor).size();
            // Only a button with the right caption is pressed; with another one the run would end
            // as Imported and fail the test.
            pressed = cancelCaptions.back() == CoreText(148);
        }
    };
    const TPlanImportOutcome outcome = run(rows, options);
    onPump() = {};
    setMessagePump(previousPump);
    setWaitPanelFactory({});

    EXPECT_EQ(cancelCaptions, std::vector<std::string>{CoreText(148)});
    EXPECT_EQ(outcome, TPlanImportOutcome::Cancelled);
    EXPECT_GE(doorsAtCancel, 20u);
    EXPECT_LT(doorsAtCancel, 60u) << "stopped at a middle row";
    // Compares the folder with its state before the run, so even a file written and put back with
    // different bytes is caught.
    EXPECT_EQ(files(), before);
    std::vector<std::string> memory;
    // An unchanged file is not enough: records left in memory would be written by the next save.
    // The list of records must equal the lines of the file, one to one and in order.
    for (int i = 0; i < db->recordList()->count(); ++i)
        memory.push_back((*db->recordList())[i]);
    const std::string stored = fileBytes();
    std::vector<std::string> fileLines;
    // Cuts the file at each CR LF, stepping two characters past it. Text after the last line end
    // would not be taken.
    for (std::size_t start = 0, end; (end = stored.find("\r\n", start)) != std::string::npos; start = end + 2)
        fileLines.push_back(stored.substr(start, end - start));
    EXPECT_EQ(memory, fileLines);
    EXPECT_TRUE(active(kKindDoor).empty());
    // The run must also give back its write access and its lock entry, or other stations would
    // stay shut out after a cancel.
    EXPECT_FALSE(db->hasWriteAccess());
    EXPECT_EQ(db->itemsLock()->readOwnEntry(), "");
    std::vector<std::string> texts;
    for (const TDialogRequest& r : dialogs.requests())
        texts.push_back(r.text);
    // The new doors were to be announced, but they no longer exist, so the one box about the
    // cancel is all there may be.
    EXPECT_EQ(texts, std::vector<std::string>{importText(37)});

    // Run again, it imports the whole sheet.
    EXPECT_EQ(run(rows), TPlanImportOutcome::Imported);
    EXPECT_EQ(active(kKindDoor).size(), 60u);
}

// A run whose save is refused (the journal beside the data file cannot be written) puts nothing in the file: it says
// so, shows no notice of doors it did not make and does not tell the file as processed.
TEST_F(PlanImportTest, ARefusedSaveIsToldAndNothingAsImported)
{
    TJournaledSaves journaled(*db, dir.file("logs"));
    // Makes the journal unwritable, so the rows are worked through as usual and the failure comes
    // only at the save.
    journaled.refuse();
    TPlanImportOptions options;
    options.InformAboutNewItems = true;
    // A refused save is reported as NotStarted, the same outcome as a run that never began,
    // because for the client nothing happened.
    EXPECT_EQ(run({{"Pos", "Tür", "Schließung", "Zyl.-Länge", "ZYA"}, {"1", "Büro", "101", "30", "1"}}, options),
              TPlanImportOutcome::NotStarted);
    journaled.allow();
    // The door had been made in memory before the save; after the refusal it must be gone from
    // there too.
    EXPECT_TRUE(active(kKindDoor).empty());
    const std::vector<std::string> errors = boxes(TMsgDlgType::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Kunde.cvd.wph"), std::string::npos) << "the refusal names the journal: " << errors[0];
    // Although notices were asked for, none may appear: neither the new door and cylinder nor the
    // message that the file was processed is true.
    EXPECT_EQ(boxes(TMsgDlgType::Information), std::vector<std::string>{});
}

// The display dies (the toolkit's exit() from inside a box; the core's end tells what it cut off) while the box of a
// refused save or of a cancelled run stands: its account is kept for the next start, where before nothing was.
TEST_F(PlanImportTest, TheDisplaysDeathAtItsOutcomesBoxKeepsThatOutcome)
{
    // Both endings share the same course. In the first round the save is refused, in the second
    // the panel reports Cancel from the start, so the run stops without help from the pump.
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "refused save" : "cancelled");
        TJournaledSaves journaled(*db, dir.file("logs"));
        save();
        if (refused)
            journaled.refuse();
        bool pressed = false;
        struct Panel : IWaitPanel {
            explicit Panel(bool& pressed) : pressed(pressed) {}
            void setText(const std::string&) override {}
            void addCancelButton(const std::string&) override {}
            void setProgressMax(int) override {}
            void setProgressPos(int) override {}
            bool cancelled() const override { return pressed; }
            bool& pressed;
        };
        setWaitPanelFactory([&pressed](const std::string&, const std::string&) -> std::unique_ptr<IWaitPanel> {
            return std::make_unique<Panel>(pressed);
        });
        pressed = !refused;
        std::vector<TToldText> kept;
        std::string diedAt;
        // Stands in for the dialog display: it runs the given action while the box is open and
        // then answers with cancel, as when a box is closed without a choice.
        class DiesAtTheBox : public IDialogHost
        {
        public:
            std::function<void(const TDialogRequest&)> end;
            TDialogAnswer execute(const TDialogRequest& request) override
            {
                end(request);
                return {mrCancel, {}, false};
            }
        } host;
        host.end = [&](const TDialogRequest& request) {
            // Only the first box counts as the moment of death; later ones return at once, so the
            // account is not collected twice.
            if (!diedAt.empty())
                return;
            diedAt = request.text;
            // While this object lives, accounts go to the second function, which collects them,
            // instead of to a box. tellAccountsCutOff must therefore be called inside its
            // lifetime.
            const TNobodyAnswers end([](std::string_view) {}, [&kept](const TToldText& told) { kept.push_back(told); });
            tellAccountsCutOff();
        };
        {
            // The host replaces the fixture's dialogs just for the run, and the scope gives them
            // back.
            const TScopedDialogHost scoped(&host);
            // The outcome differs between the rounds, so the test only demands that neither is
            // told as a finished import.
            EXPECT_NE(run({{"Pos", "Tür", "Schließung", "Zyl.-Länge", "ZYA"}, {"1", "Büro", "101", "30", "1"}}),
                      TPlanImportOutcome::Imported);
        }
        setWaitPanelFactory({});
        journaled.allow();
        // Exactly one account: none would lose the outcome, and two would tell the user twice at
        // the next start.
        ASSERT_EQ(kept.size(), 1u) << diedAt;
        // What is kept must be the very text that stood in the box, so the user reads the same
        // outcome later.
        EXPECT_EQ(kept.front().shown(), diedAt);
        if (refused)
            EXPECT_NE(diedAt.find("Kunde.cvd.wph"), std::string::npos) << diedAt;
        else
            EXPECT_EQ(diedAt, importText(37));
        EXPECT_TRUE(active(kKindDoor).empty());
    }
}

TEST_F(PlanImportTest, BuildingHeadingsAndCarriedOverBuildings)
{
    // The second row has no position and the same text as door and as building, which makes it a
    // heading: it creates the building but no door. Its building then holds for the empty cell of
    // "Büro". The "-" of "Lager" says that there is none and also ends the carrying over, so the
    // empty cell of "Flur" gets none either.
    ASSERT_EQ(run({{"Pos", "Tür", "Gebäude", "Schließung", "Zyl.-Länge", "ZYA"},
                   {"", "Haus Nord", "Haus Nord", "", "", ""},
                   {"1", "Büro", "", "101", "30", "1"},
                   {"2", "Lager", "-", "102", "30", "1"},
                   {"3", "Flur", "", "103", "30", "1"}}),
              TPlanImportOutcome::Imported);
    EXPECT_EQ(names(kKindBuilding), (std::vector<std::string>{"Haus Nord"}));
    EXPECT_EQ(names(kKindDoor), (std::vector<std::string>{"Büro", "Lager", "Flur"}));
    EXPECT_EQ(BuildingOfItem(named(kKindDoor, "Büro")), named(kKindBuilding, "Haus Nord"));
    EXPECT_EQ(BuildingOfItem(named(kKindDoor, "Lager")), 0);
    EXPECT_EQ(BuildingOfItem(named(kKindDoor, "Flur")), 0);
}

TEST_F(PlanImportTest, TwoCylindersWithoutPositionEndTheRowPassButKeepTheRowsSoFar)
{
    // Two cylinders of key system 1 without a position: to a search by position they are both hits
    // for a row whose position is empty.
    for (const char* name : {"alt 1", "alt 2"}) {
        const std::int32_t id = db->newRecord(kKindCylinder);
        db->setField(id, "n", name);
        db->setKeySystem(id, 1);
    }
    save();
    TPlanImportOptions options;
    options.SeekByPos = true;
    // Row "1" finds nothing at its position and makes a new cylinder. The next row has no
    // position, matches "alt 1" and "alt 2" and cannot choose, so the pass ends there and "Flur"
    // is never reached. The outcome is still Imported, because the first row is kept.
    ASSERT_EQ(run({{"", "", "", "Gruppenschlüssel", "GS1"},
                   {"Pos", "Tür", "Schließung", "Zyl.-Länge", ""},
                   {"1", "Büro", "101", "30", "X"},
                   {"", "Lager", "102", "30", "X"},
                   {"3", "Flur", "103", "30", "X"}},
                  options),
              TPlanImportOutcome::Imported);
    std::string text = PlanUnitText(1);
    // The placeholder takes the position of the row, which is empty here, so the expected text is
    // built with an empty one too.
    lngReplacePlaceholder(text, "%1", "");
    ASSERT_EQ(boxes(TMsgDlgType::Error).size(), 1u);
    EXPECT_EQ(boxes(TMsgDlgType::Error)[0], text + "\ralt 1\ralt 2");
    EXPECT_NE(named(kKindCylinder, "101  30"), 0);
    EXPECT_EQ(named(kKindDoor, "Flur"), 0);
    EXPECT_EQ(named(kKindKey, "GS1"), 0) << "the group-key pass is skipped";
    // Memory alone would not prove it: a fresh reader must find the cylinder in the file.
    EXPECT_TRUE(savedInFile(kKindCylinder, "101  30")) << "the rows so far are saved";
    EXPECT_EQ(infoBoxesWith(importText(2)), 1);
}

TEST_F(PlanImportTest, CylinderNamesOfUnknownClosings)
{
    // Without a closing the name starts with "unbekannt", followed by the length. The second row
    // has a count of 0 and makes no cylinder, so one name is left.
    ASSERT_EQ(run({{"Pos", "Tür", "Schließung", "Zyl.-Länge", "ZYA"},
                   {"1", "Büro", "", "30", "1"},
                   {"2", "Lager", "", "35", "0"}}),
              TPlanImportOutcome::Imported);
    EXPECT_EQ(names(kKindCylinder), (std::vector<std::string>{"unbekannt  30"}));

    ASSERT_EQ(run({{"Pos", "Tür", "Schließung", "Zyl.-Länge"}, {"5", "Keller", "", "40"}}),
              TPlanImportOutcome::Imported);
    EXPECT_NE(named(kKindCylinder, "unbekannt  40"), 0) << "without a count column it is made";

    TPlanImportOptions byDoor;
    byDoor.CylinderNaming = cnDoorName;
    // Cylinders are named after the door here and the door cell is empty. The closing 106 is no
    // substitute, so no cylinder is made and the number stays.
    const std::size_t before = active(kKindCylinder).size();
    ASSERT_EQ(run({{"Pos", "Tür", "Schließung", "Zyl.-Länge"}, {"6", "", "106", "40"}}, byDoor),
              TPlanImportOutcome::Imported);
    EXPECT_EQ(active(kKindCylinder).size(), before);
}

// A later row finds the cylinder and the door an earlier row of the sheet made, by name and length or by position.
TEST_F(PlanImportTest, LaterRowsFindTheCylindersAndDoorsOfEarlierRows)
{
    // Rows 1 and 2 agree in closing and length, so "Lager" gets the cylinder of "Büro". Row 3 has
    // the same closing but length 35, which is another cylinder.
    ASSERT_EQ(run({{"Pos", "Tür", "Schließung", "Zyl.-Länge", "ZYA"},
                   {"1", "Büro", "101", "30", "1"},
                   {"2", "Lager", "101", "30", "2"},
                   {"3", "Flur", "101", "35", "1"}}),
              TPlanImportOutcome::Imported);
    EXPECT_EQ(names(kKindCylinder), (std::vector<std::string>{"101  30", "101  35"}));
    EXPECT_EQ(db->firstLink(named(kKindDoor, "Lager"), kKindCylinder), named(kKindCylinder, "101  30"));

    TPlanImportOptions byPosition;
    byPosition.SeekByPos = true;
    // By position, the second row with 7 finds what the first one made. Its different closing and
    // door name then create nothing new.
    ASSERT_EQ(run({{"Pos", "Tür", "Schließung", "Zyl.-Länge", "ZYA"},
                   {"7", "Keller", "201", "30", "1"},
                   {"7", "Keller 2", "202", "30", "1"}},
                  byPosition),
              TPlanImportOutcome::Imported);
    EXPECT_NE(named(kKindCylinder, "201  30"), 0);
    EXPECT_EQ(named(kKindCylinder, "202  30"), 0);
    EXPECT_EQ(named(kKindDoor, "Keller 2"), 0);
}

TEST_F(PlanImportTest, KeyCountsOfEqualKeysAddUpOnlyWhenAsked)
{
    // Three rows name the same single key with counts 2, 3 and 1. Added up they give 6, and the
    // one key is linked to the three cylinders.
    const PlanRows rows = {{"Pos", "Tür", "Schließung", "Zyl.-Länge", "Einzelschlüssel", "Schlüssel-Anzahl"},
                           {"1", "A", "1", "30", "K1", "2"},
                           {"2", "B", "2", "30", "K1", "3"},
                           {"3", "C", "3", "30", "K1", "1"}};
    ASSERT_EQ(run(rows), TPlanImportOutcome::Imported);
    EXPECT_EQ(field(kKindKey, "K1", "total"), "6");
    EXPECT_EQ(field(kKindKey, "K1", "kt"), "1");
    for (const char* door : {"A", "B", "C"})
        EXPECT_TRUE(db->isLinked(db->firstLink(named(kKindDoor, door), kKindCylinder), kKindKey, named(kKindKey, "K1")))
            << door;

    TPlanImportOptions notAdded;
    // Without adding, each row replaces the total, so the last row's 1 stands. The 6 of the first
    // run is overwritten as well, since the key is found again.
    notAdded.AddCounts = false;
    ASSERT_EQ(run(rows, notAdded), TPlanImportOutcome::Imported);
    EXPECT_EQ(field(kKindKey, "K1", "total"), "1");
}

TEST_F(PlanImportTest, GroupKeyColumnNamedDotWithoutQuantityIsSkipped)
{
    // The "." column has a cross but no quantity, so it counts as a filler. GS1 beside it has a
    // quantity of 1 and becomes a key.
    ASSERT_EQ(run({{"", "", "", "Gruppenschlüssel", "GS1", "."},
                   {"", "", "", "Anzahl Gruppenschlüssel", "1", ""},
                   {"Pos", "Tür", "Schließung", "Zyl.-Länge", "", ""},
                   {"1", "A", "1", "30", "X", "X"},
                   {"2", "B", "2", "30", "X", ""}}),
              TPlanImportOutcome::Imported);
    EXPECT_EQ(names(kKindKey), (std::vector<std::string>{"GS1"}));
}

TEST_F(PlanImportTest, CoLockingColumns)
{
    ASSERT_EQ(run({{"", "", "", "", "Gruppenschlüssel", "c6", "c7", "c8"},
                   {"Pos", "Tür", "Schließung", "Zyl.-Länge", "Einzelschlüssel", "", "", ""},
                   {"1", "A", "1", "30", "E1", "I", "M", "I"},
                   {"2", "B", "2", "30", "E2", "I", "", "X"},
                   {"3", "C", "3", "30", "E3", "M", "M", "M"},
                   {"4", "D", "4", "30", "E4", "", "", ""}}),
              TPlanImportOutcome::Imported);
    // Gives the cylinder of a door by its first link, as the rows name their cylinders only
    // through closing and length.
    auto cylOf = [this](const char* door) { return db->firstLink(named(kKindDoor, door), kKindCylinder); };
    // c6: the single keys of the "I" rows open the central cylinder of the "M" row.
    EXPECT_EQ(db->getField(cylOf("C"), "k605"), "M");
    EXPECT_TRUE(db->isLinked(cylOf("C"), kKindKey, named(kKindKey, "E1")));
    EXPECT_TRUE(db->isLinked(cylOf("C"), kKindKey, named(kKindKey, "E2")));
    // The keys go to the central cylinder only; the "I" rows do not open each other.
    EXPECT_FALSE(db->isLinked(cylOf("B"), kKindKey, named(kKindKey, "E1")));
    // A co-locking column describes links between records of other columns, so it makes no key
    // under its own heading.
    EXPECT_EQ(named(kKindKey, "c6"), 0);
    // c7: "M" without "I" makes nothing.
    EXPECT_EQ(db->getField(cylOf("A"), "k605"), "");
    EXPECT_EQ(named(kKindKey, "c7"), 0);
    // c8: one cross makes it a group-key column, and every letter in it is a mark.
    const std::int32_t group = named(kKindGroup, "c8");
    // Must stop here when the group is missing, since the links below would be asked of record 0.
    ASSERT_NE(group, 0);
    EXPECT_TRUE(db->isLinked(group, kKindKey, named(kKindKey, "c8")));
    for (const char* door : {"A", "B", "C"})
        EXPECT_TRUE(db->isLinked(group, kKindCylinder, cylOf(door))) << door;
    // The cell of "D" is empty, which is no mark, so its cylinder stays out of the group.
    EXPECT_FALSE(db->isLinked(group, kKindCylinder, cylOf("D")));
}

TEST_F(PlanImportTest, GeneralMasterKeyWithoutGroupGetsNoLinks)
{
    // The type text "GHS" gives key type 5. The sheet has no row that names a group, and for this
    // type the crosses alone must not create links to the marked cylinders or doors, nor a group
    // record.
    ASSERT_EQ(run({{"", "", "", "Gruppenschlüssel", "G5"},
                   {"", "", "", "Schlüssel-Typ", "GHS"},
                   {"Pos", "Tür", "Schließung", "Zyl.-Länge", ""},
                   {"1", "A", "1", "30", "X"},
                   {"2", "B", "2", "30", "X"}}),
              TPlanImportOutcome::Imported);
    const std::int32_t key = named(kKindKey, "G5");
    ASSERT_NE(key, 0);
    EXPECT_EQ(db->getField(key, "kt"), "5");
    EXPECT_FALSE(db->hasLinks(key, kKindCylinder));
    EXPECT_FALSE(db->hasLinks(key, kKindDoor));
    EXPECT_TRUE(active(kKindGroup).empty());
}

TEST_F(PlanImportTest, WithoutCylindersTheMarksLinkDoorsAndDoorsKeepTheLength)
{
    TPlanImportOptions options;
    // With this naming no cylinders are made, so whatever would hang on a cylinder moves to the
    // door: the length goes into the door's own field, and a cross links key and door directly,
    // without a group between them.
    options.CylinderNaming = cnNoCylinders;
    ASSERT_EQ(run({{"", "", "", "Gruppenschlüssel", "GS1"},
                   {"Pos", "Tür", "Schließung", "Zyl.-Länge", ""},
                   {"1", "A", "1", "30", "X"},
                   {"2", "B", "2", "35", ""}},
                  options),
              TPlanImportOutcome::Imported);
    EXPECT_TRUE(active(kKindCylinder).empty());
    EXPECT_TRUE(active(kKindGroup).empty());
    EXPECT_EQ(field(kKindDoor, "A", "len"), "30");
    EXPECT_TRUE(db->isLinked(named(kKindDoor, "A"), kKindKey, named(kKindKey, "GS1")));
    EXPECT_FALSE(db->isLinked(named(kKindDoor, "B"), kKindKey, named(kKindKey, "GS1")));
}

TEST_F(PlanImportTest, ADoorFoundAgainWithAnotherPositionIsMadeTwiceAndToldOnce)
{
    // Same name but positions 1, 2 and 3: by default these are three doors. Rows 2 and 3 both meet
    // an existing "Büro", yet the message about it may come once only.
    ASSERT_EQ(run({{"Pos", "Tür", "Schließung", "Zyl.-Länge"},
                   {"1", "Büro", "1", "30"},
                   {"2", "Büro", "2", "30"},
                   {"3", "Büro", "3", "30"}}),
              TPlanImportOutcome::Imported);
    EXPECT_EQ(names(kKindDoor), (std::vector<std::string>{"Büro", "Büro", "Büro"}));
    int told = 0;
    for (const std::string& box : boxes(TMsgDlgType::Information))
        told += box == lngNumberedText1(26, "Büro") ? 1 : 0;
    EXPECT_EQ(told, 1);

    TPlanImportOptions once;
    once.WantDoubleDoors = false;
    ASSERT_EQ(
        run({{"Pos", "Tür", "Schließung", "Zyl.-Länge"}, {"7", "Lager", "1", "30"}, {"8", "Lager", "2", "30"}}, once),
        TPlanImportOutcome::Imported);
    // Three doors from the first run and one "Lager": with double doors switched off the second
    // row uses the door of the first in spite of its other position.
    EXPECT_EQ(active(kKindDoor).size(), 4u);
}

// By position, a door in another building that could never be chosen does not make the position ambiguous.
TEST_F(PlanImportTest, DoorsOfOtherBuildingsDoNotMakeAPositionAmbiguous)
{
    // Makes a record with a name directly in the database, so the doors exist before the import.
    auto make = [this](std::uint8_t kind, const char* name) {
        const std::int32_t id = db->newRecord(kind);
        db->setField(id, "n", name);
        return id;
    };
    const std::int32_t north = make(kKindBuilding, "Nord");
    const std::int32_t south = make(kKindBuilding, "Süd");
    // The door of the chosen building comes first in the list, the other building's door after it.
    const std::int32_t doorSouth = make(kKindDoor, "Tür S");
    const std::int32_t doorNorth = make(kKindDoor, "Tür N");
    // Both doors have position 7 and differ only in their building, so the building must decide
    // between them.
    db->setField(doorNorth, "pos", "7");
    db->setField(doorSouth, "pos", "7");
    db->link(doorNorth, north, kKindDoor, kKindBuilding);
    db->link(doorSouth, south, kKindDoor, kKindBuilding);
    save();
    TPlanImportOptions options;
    options.SeekByPos = true;
    options.DefaultBuilding = south;
    // The row calls the door "Süd 7", a name that neither record has, so it can be found by
    // position only. The remark "neu" marks the door that was chosen, and the door count of 2
    // shows that no third one was made.
    ASSERT_EQ(run({{"Pos", "Tür", "Schließung", "Zyl.-Länge", "Bemerkung zur Tür"}, {"7", "Süd 7", "1", "30", "neu"}},
                  options),
              TPlanImportOutcome::Imported);
    EXPECT_TRUE(boxes(TMsgDlgType::Error).empty());
    EXPECT_EQ(active(kKindDoor).size(), 2u);
    EXPECT_EQ(db->getRemarks(doorSouth).find("neu") != std::string::npos, true);
    EXPECT_EQ(db->getRemarks(doorNorth).find("neu"), std::string::npos);

    // Two doors of the chosen building with that position are ambiguous.
    const std::int32_t second = make(kKindDoor, "Tür S2");
    db->setField(second, "pos", "7");
    db->link(second, south, kKindDoor, kKindBuilding);
    save();
    ASSERT_EQ(run({{"Pos", "Tür", "Schließung", "Zyl.-Länge"}, {"7", "Süd 7", "1", "30"}}, options),
              TPlanImportOutcome::Imported);
    ASSERT_EQ(boxes(TMsgDlgType::Error).size(), 1u);
    // The box lists the doors that compete, one per line in list order; the door of the other
    // building is not between them.
    EXPECT_NE(boxes(TMsgDlgType::Error)[0].find("Tür S\rTür S2"), std::string::npos);
}

// The sheet has no closing column, which the default naming of cylinders needs. That is checked
// before the first record is made, so file and memory stay as they were and one box gives the
// reason.
TEST_F(PlanImportTest, MissingNamingColumnWritesNothing)
{
    save();
    const std::string before = fileBytes();
    EXPECT_EQ(run({{"Pos", "Tür", "Zyl.-Länge"}, {"1", "A", "30"}}), TPlanImportOutcome::NotStarted);
    EXPECT_EQ(boxes(TMsgDlgType::Error), (std::vector<std::string>{PlanUnitText(17)}));
    EXPECT_EQ(fileBytes(), before);
    EXPECT_TRUE(active(kKindDoor).empty());
}

// Runs a second process that has the same data file open as user "bert" on "pc2", because locks
// between stations cannot be tested within one. Commands go to it line by line, and each is
// answered by a line that the test waits for, which keeps the two in step.
class PlanImportOtherStation : public PlanImportTest
{
protected:
    void SetUp() override
    {
        PlanImportTest::SetUp();
        // The data file has to exist on disk before the child is started, as the child opens it at
        // once.
        save();
        station = std::make_unique<testsupport::LineChild>(std::string(TEST_PROGS_DIR) + "/import_sheet_station",
                                                           std::vector<std::string>{dataFile(), "bert", "pc2"});
        ASSERT_TRUE(station->ready());
        ASSERT_EQ(station->send("opened"), "opened 1");
    }
    void TearDown() override
    {
        // The child is ended first, so it no longer holds the data file when the base clears up.
        station->finish();
        PlanImportTest::TearDown();
    }
    const PlanRows plan = {{"Pos", "Tür", "Schließung", "Zyl.-Länge"}, {"1", "A", "1", "30"}};
    std::unique_ptr<testsupport::LineChild> station;
};

TEST_F(PlanImportOtherStation, RecordsLockedElsewhereRefuseTheRun)
{
    // The other station holds its lock before the run begins. The run must notice this and refuse
    // before writing, and the box must name the user who holds it.
    ASSERT_EQ(station->send("lock 2"), "lock 1");
    const std::string before = fileBytes();
    EXPECT_EQ(run(plan), TPlanImportOutcome::NotStarted);
    ASSERT_EQ(boxes(TMsgDlgType::Error).size(), 1u);
    EXPECT_NE(boxes(TMsgDlgType::Error)[0].find("bert"), std::string::npos);
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(station->send("unlock 2"), "unlock");
    // The same plan goes through once the lock is released, which shows that the refused run left
    // no lock or half-made record of its own behind.
    EXPECT_EQ(run(plan), TPlanImportOutcome::Imported);
    EXPECT_TRUE(savedInFile(kKindDoor, "A"));
}

TEST_F(PlanImportOtherStation, WriteAccessHeldElsewhereRefusesTheRun)
{
    // Here the other station holds the write access instead of a record lock, so the refusal takes
    // another way, with a question first.
    ASSERT_EQ(station->send("begin"), "begin 1");
    const std::string before = fileBytes();
    EXPECT_EQ(run(plan), TPlanImportOutcome::NotStarted);
    // Whether to wait on, then that nothing was saved.
    EXPECT_EQ(boxes(TMsgDlgType::Error).size() + boxes(TMsgDlgType::Warning).size(), 2u);
    EXPECT_EQ(fileBytes(), before);
    // The write access is released only after the file has been compared, so nothing could have
    // been written in between.
    EXPECT_EQ(station->send("end"), "end");
}

} // namespace

namespace
{

// A line break typed in a cell (Alt+Enter: LF; CR LF and CR from other programs; an ods paragraph) starts a new line
// of the remark's memo and is a blank in a one-line field such as the door's name, whether the sheet comes from a
// file of any kind or straight from its rows. A second run adds no line twice.
class PlanImportLineBreaks : public PlanImportTest, public testing::WithParamInterface<const char*>
{
};

TEST_P(PlanImportLineBreaks, EachBreakOfARemarkCellIsAMemoLineAndABlankElsewhere)
{
    // The first remark uses the three kinds of break, CR LF, LF and CR, within one cell. The
    // second has blanks but no break and must remain a single line.
    const PlanRows rows{{"Pos", "Tür", "Schließung", "Zyl.-Länge", "Bemerkung zur Tür"},
                        {"1", "Büro\r\nNord", "101", "30", "Zeile 1\r\nZeile 2\nZeile 3\rZeile 4"},
                        {"2", "Lager\nSüd", "102", "30", "nur eine Zeile"}};
    const std::string extension = GetParam();
    // The second pass imports the same sheet into the same database. It must find both doors by
    // name and position again and add neither a door nor a remark line.
    for (int pass = 0; pass < 2; ++pass) {
        // The empty parameter stands for rows set directly. With the others the rows travel
        // through a real file, so writer and reader of that format must keep the breaks as well.
        if (extension.empty()) {
            sheet.SetSheetRows(rows);
        } else {
            const std::string file = folder() + "/plan." + extension;
            ASSERT_TRUE(saveSheetRows(rows, file, kSheetFormatByName));
            ASSERT_TRUE(sheet.LoadSheetFile(file));
        }
        sheet.AnalyseLoadedSheet();
        ASSERT_EQ(RunPlanImport(sheet, {}), TPlanImportOutcome::Imported);
    }
    EXPECT_EQ(names(kKindDoor), (std::vector<std::string>{"Büro Nord", "Lager Süd"}));
    TStringList memo;
    // The remark is stored as comma text, which setCommaText takes apart again into the lines of
    // the memo.
    memo.setCommaText(field(kKindDoor, "Büro Nord", "r"));
    // Four lines, not five: CR LF is one break. Treated as two characters it would leave an empty
    // line after "Zeile 1".
    ASSERT_EQ(memo.count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(memo[i], "Zeile " + std::to_string(i + 1));
    memo.setCommaText(field(kKindDoor, "Lager Süd", "r"));
    ASSERT_EQ(memo.count(), 1);
    EXPECT_EQ(memo[0], "nur eine Zeile");
}

INSTANTIATE_TEST_SUITE_P(EveryKindOfSheet, PlanImportLineBreaks, testing::Values("", "xlsx", "ods", "csv"),
                         [](const auto& info) {
                             // GoogleTest does not accept an empty name for a parameter, so the
                             // case without a file is called "rows".
                             return info.param[0] ? std::string(info.param) : std::string("rows");
                         });

} // namespace
