// The bulk-change protocol over every maintenance tool: another workstation's record locks (variants A and B) or
// the whole-database lock it blocks (variant C) stop a tool before anything changes and name that workstation; a
// write access held elsewhere shows the blocked message; a run saves the data file once and refreshes the views;
// an input still active on a page stops a tool after its question.
#include "BulkToolFixture.h"

#include "admin/BulkChange.h"
#include "admin/Conversions.h"
#include "admin/DemoRecords.h"
#include "admin/FieldOperations.h"
#include "admin/KsToolUnit.h"
#include "admin/LinkRepairs.h"
#include "admin/MassRename.h"
#include "admin/MergeDuplicates.h"
#include "admin/SpecialDeleteUnit.h"
#include "foundation/LoopRun.h"
#include "foundation/MessagePump.h"
#include "foundation/WaitPanelUnit.h"
#include "store/ItemKinds.h"
#include "store/MiniDBTexts.h"
#include "store/SaveSteps.h"
#include "store/TimeBackUnit.h"
#include "support/TestSupport.h"
#include "support/PumpHook.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string_view>

namespace admintest
{
namespace
{

// The records every tool finds something to change in.
struct Scenario {
    std::int32_t person = 0, held = 0, stockA = 0, stockB = 0, freeKey = 0, convertKey = 0, misfiledKey = 0;
    std::int32_t typedDoor = 0, plainDoor = 0, cylDoor = 0, cylA = 0, cylB = 0, cabinet = 0, building = 0;
};

struct ToolRow {
    const char* name;
    TBulkVariant variant;
    std::vector<int> answers; // the boxes the tool asks before its bulk change
    bool stopsOnActiveInput;  // the tool makes the active-input test
    bool refreshes;           // the tool refreshes all views itself
    bool savesOnce;           // deferred saving: one save for the run
    std::function<void(const Scenario&, TFixedChoices&)> run;
};

const ToolRow kTools[] = {
    {"DeletePersonsWithoutKeys",
     TBulkVariant::A,
     {mrYes},
     true,
     true,
     true,
     [](const Scenario&, TFixedChoices&) { (void)DeletePersonsWithoutKeys(); }},
    {"DeleteAllOfKind",
     TBulkVariant::A,
     {mrYes},
     true,
     true,
     true,
     [](const Scenario&, TFixedChoices&) { (void)DeleteAllOfKind("Personen", kKindPerson, 7, 0, "weg", "", 0); }},
    {"DeleteAllHandovers",
     TBulkVariant::B,
     {mrYes},
     true,
     true,
     true,
     [](const Scenario&, TFixedChoices&) { (void)DeleteAllHandovers(1, ""); }},
    {"ConvertCyls",
     TBulkVariant::B,
     {mrYes},
     true,
     true,
     true,
     [](const Scenario&, TFixedChoices&) { ConvertCylsCommand(); }},
    {"DoorsToCyls",
     TBulkVariant::B,
     {mrYes},
     true,
     true,
     true,
     [](const Scenario&, TFixedChoices&) { DoorsToCylsCommand(); }},
    {"ConvertKeys",
     TBulkVariant::B,
     {mrYes},
     true,
     true,
     true,
     [](const Scenario&, TFixedChoices&) { ConvertKeysCommand(); }},
    {"SingleKeys", TBulkVariant::B, {}, true, true, true, [](const Scenario&, TFixedChoices&) { SingleKeysCommand(); }},
    {"NewKeys",
     TBulkVariant::C,
     {mrYes},
     true,
     true,
     true,
     [](const Scenario&, TFixedChoices& c) { NewKeysCommand(c, "neu"); }},
    {"NewCyls",
     TBulkVariant::C,
     {},
     true,
     true,
     true,
     [](const Scenario&, TFixedChoices& c) { NewCylsCommand(c, "neu"); }},
    {"RepairLinks",
     TBulkVariant::B,
     {},
     true,
     true,
     true,
     [](const Scenario&, TFixedChoices&) { RepairLinksCommand(); }},
    {"MoveDoors",
     TBulkVariant::B,
     {},
     true,
     true,
     true,
     [](const Scenario& s, TFixedChoices&) { (void)MoveDoorsBetweenBuildings(0, s.building); }},
    {"MeldKeys", TBulkVariant::C, {}, false, true, true, [](const Scenario&, TFixedChoices&) { (void)MeldKeys(1); }},
    {"MeldKeysBySimilarName",
     TBulkVariant::C,
     {},
     false,
     true,
     true,
     [](const Scenario&, TFixedChoices&) { (void)MeldKeysBySimilarName(1); }},
    {"MergeCylinders",
     TBulkVariant::C,
     {},
     false,
     true,
     true,
     [](const Scenario&, TFixedChoices&) { (void)MergeCylindersOfSameLocking(1); }},
    {"ChangeKeySystem",
     TBulkVariant::B,
     {mrYes},
     false,
     false,
     true,
     [](const Scenario&, TFixedChoices&) { (void)ChangeKeySystemCommand(1, 2); }},
    {"AssignCabinet",
     TBulkVariant::B,
     {mrYes},
     false,
     false,
     true,
     [](const Scenario& s, TFixedChoices&) { (void)AssignCabinetCommand(1, s.cabinet, false); }},
    {"DemoRecords",
     TBulkVariant::C,
     {},
     false,
     false,
     true,
     [](const Scenario&, TFixedChoices&) {
         TDemoRequest request;
         request.count = 3;
         request.prefix = "Demo ";
         (void)GenerateDemoRecords(request);
     }},
    {"SwapPersonNames",
     TBulkVariant::A,
     {},
     true,
     true,
     true,
     [](const Scenario&, TFixedChoices&) { (void)SwapPersonNames(); }},
    {"RenameCylinders",
     TBulkVariant::B,
     {},
     true,
     true,
     true,
     [](const Scenario&, TFixedChoices&) { (void)RenameCylindersByLocking(); }},
    {"RenameKeys",
     TBulkVariant::B,
     {},
     true,
     true,
     true,
     [](const Scenario&, TFixedChoices&) { (void)RenameKeysByLocking(knNameThenNumber); }},
    {"DeleteNamePart",
     TBulkVariant::B,
     {},
     true,
     true,
     true,
     [](const Scenario& s, TFixedChoices&) {
         (void)DeleteNamePart({s.plainDoor, s.typedDoor}, "(");
     }},
    {"FieldOperation",
     TBulkVariant::A,
     {},
     false,
     false,
     true,
     [](const Scenario&, TFixedChoices&) {
         TFieldOperationRequest request;
         request.kind = kKindPerson;
         request.source = "Abt";
         request.destination = "Abteilung2";
         (void)RunFieldOperation(request);
     }},
};

class ProtocolTest : public BulkToolTest, public ::testing::WithParamInterface<ToolRow>
{
protected:
    void SetUp() override
    {
        BulkToolTest::SetUp();
        s.person = named(kKindPerson, "Hans Peter Müller");
        db.setField(s.person, "Abt", "Verwaltung");
        s.held = keyIn("K12", 1);
        db.setField(s.held, "own", "E" + std::to_string(s.person) + "=1|2024-01-01");
        s.freeKey = keyIn("K12 Haupteingang", 1, "12");
        s.stockA = keyIn("A1", 1, "A1");
        s.stockB = keyIn("A1 Kopie", 1, "A1");
        for (const std::int32_t key : {s.stockA, s.stockB}) {
            db.setField(key, "total", "2");
            db.setField(key, "cnt", "2");
        }
        s.cylA = inSystem(kKindCylinder, "Z A1", 1);
        s.cylB = inSystem(kKindCylinder, "Z A1 b", 1);
        for (const std::int32_t cylinder : {s.cylA, s.cylB}) {
            db.setField(cylinder, "k603", "A1");
            db.setField(cylinder, "len", "30/35");
            db.setField(cylinder, "ccnt", "1");
        }
        s.typedDoor = inSystem(kKindDoor, "Tür 1 (Keller)", 1);
        db.setField(s.typedDoor, "cyl", "Z9");
        s.plainDoor = inSystem(kKindDoor, "Tür 2 (Hof)", 1);
        s.cylDoor = named(kKindDoor, "Tür 3");
        const std::int32_t cylinder = inSystem(kKindCylinder, "Z3", 1);
        db.link(s.cylDoor, cylinder, kKindDoor, kKindCylinder);
        s.convertKey = keyIn("K3", 1, "A1");
        db.link(s.convertKey, s.cylDoor, kKindKey, kKindDoor);
        s.misfiledKey = keyIn("K5", 1);
        db.addLinkOneWay(s.misfiledKey, s.cylDoor, kKindCylinder);
        s.cabinet = named(kKindCabinet, "Schrank");
        s.building = named(kKindBuilding, "Haus");
        db.flushCacheAndSaveDB();
    }
    void answerQuestions()
    {
        for (const int answer : GetParam().answers)
            dialogs.answer(answer);
    }
    std::string fileBytes() { return testsupport::readFileBytes(db.fileName()); }

    Scenario s;
    TFixedChoices choices;
};

TEST_P(ProtocolTest, RecordLocksOfAnotherWorkstationStopBeforeAnyChange)
{
    const ToolRow& tool = GetParam();
    const auto bert = otherEditing(s.person);
    const std::string before = fileBytes();
    answerQuestions();
    tool.run(s, choices);
    EXPECT_EQ(fileBytes(), before) << tool.name;
    ASSERT_EQ(errors().size(), 1u) << tool.name;
    EXPECT_NE(errors().front().find("bert@pc2"), std::string::npos) << tool.name << ": " << errors().front();
    EXPECT_FALSE(db.hasWriteAccess());
    EXPECT_EQ(db.itemsLock()->allNesting(), 0);
    EXPECT_TRUE(bulk.returns.empty() && bulk.made.empty()) << tool.name;
}

TEST_P(ProtocolTest, WriteAccessHeldElsewhereShowsTheBlockedMessage)
{
    const ToolRow& tool = GetParam();
    const std::string before = fileBytes();
    answerQuestions();
    {
        FileLock other;
        ASSERT_EQ(other.acquire(db.writeAccess()->lockFilePath()), LockOutcome::Acquired);
        tool.run(s, choices);
    }
    EXPECT_EQ(fileBytes(), before) << tool.name;
    EXPECT_EQ(errors(), std::vector<std::string>{MiniDBText(15)}) << tool.name;
}

TEST_P(ProtocolTest, ARunSavesOnceAndRefreshesTheViews)
{
    const ToolRow& tool = GetParam();
    const std::string before = fileBytes();
    const std::int32_t saves = db.changeCounter();
    answerQuestions();
    tool.run(s, choices);
    EXPECT_TRUE(errors().empty()) << tool.name << ": " << errors().front();
    EXPECT_NE(fileBytes(), before) << tool.name << " changed nothing";
    if (tool.savesOnce) {
        EXPECT_EQ(db.changeCounter(), saves + 1) << tool.name;
    }
    EXPECT_EQ(refreshes, tool.refreshes ? 1 : 0) << tool.name;
    EXPECT_FALSE(db.hasWriteAccess());
    EXPECT_EQ(db.updateNesting(), 0);
    EXPECT_TRUE(db.saveAtOnce());
    EXPECT_EQ(db.itemsLock()->allNesting(), 0);
    EXPECT_EQ(reopened()->getField(U, "n"), "U");
}

TEST_P(ProtocolTest, AnActiveInputStopsAfterTheQuestion)
{
    const ToolRow& tool = GetParam();
    if (!tool.stopsOnActiveInput)
        GTEST_SKIP() << tool.name << " makes no active-input test";
    TEditingPage editing;
    SetPageFrame(pgDoors, &editing);
    const std::string before = fileBytes();
    answerQuestions();
    tool.run(s, choices);
    EXPECT_EQ(fileBytes(), before) << tool.name;
    EXPECT_EQ(dialogs.pendingAnswers(), 0) << tool.name << " stopped before its question";
    ASSERT_FALSE(dialogs.requests().empty());
    EXPECT_EQ(dialogs.last().kind, TMsgDlgType::Warning) << tool.name;
    EXPECT_EQ(shownPages.back(), pgDoors);
}

// A file found damaged by the reload takes no change: the tool stops with the load error and shows no count, as if
// something had been saved.
TEST_P(ProtocolTest, ADamagedFileStopsTheToolWithoutACount)
{
    const ToolRow& tool = GetParam();
    // Cut as by a save that broke off: the last line has no line end.
    const std::string damaged = fileBytes() + "i=999,c=5,n=Abgeschn";
    testsupport::writeFileBytes(db.fileName(), damaged);
    answerQuestions();
    tool.run(s, choices);
    EXPECT_EQ(fileBytes(), damaged) << tool.name;
    EXPECT_EQ(errors(), std::vector<std::string>{db.getLoadErrorText()}) << tool.name;
    EXPECT_TRUE(infos().empty()) << tool.name << ": " << infos().front();
    EXPECT_TRUE(bulk.returns.empty() && bulk.made.empty()) << tool.name;
    EXPECT_EQ(db.getField(s.person, "n"), "Hans Peter Müller") << tool.name;
    EXPECT_FALSE(db.hasWriteAccess());
    EXPECT_EQ(db.itemsLock()->allNesting(), 0);
}

// A delete locks each record with its partners; the run opens the lock file a few times in all, however many
// records it deletes, and leaves the file as it found it.
TEST_F(BulkToolTest, ADeleteOpensTheLockFileAFewTimesWhateverTheNumberOfRecords)
{
    struct Row {
        const char* name;
        std::uint8_t kind;
        std::int32_t keySystem;
        bool inBuilding; // the tool picks the building's records
    };
    const Row rows[] = {
        {"persons", kKindPerson, 0, false},
        {"keys", kKindKey, 1, false},
        {"doors", kKindDoor, 0, true},
    };
    for (const Row& row : rows) {
        const std::int32_t building = named(kKindBuilding, std::string("Haus ") + row.name);
        for (int i = 0; i < 40; ++i) {
            const std::string name = std::string(row.name) + " " + std::to_string(i);
            const std::int32_t id = row.keySystem ? inSystem(row.kind, name, row.keySystem) : named(row.kind, name);
            db.link(id, building, row.kind, kKindBuilding);
        }
        db.flushCacheAndSaveDB();
        const std::string lockText = testsupport::readFileBytes(lockFile());
        const std::int64_t opens = RecordLockFileOpens();
        dialogs.answer(mrYes);
        EXPECT_EQ(DeleteAllOfKind(row.name, row.kind, 7, row.keySystem, "weg", "", row.inBuilding ? building : 0), 40)
            << row.name;
        EXPECT_LE(RecordLockFileOpens() - opens, 3) << row.name;
        EXPECT_EQ(testsupport::readFileBytes(lockFile()), lockText) << row.name;
        EXPECT_TRUE(links(building, row.kind).empty()) << row.name;
        EXPECT_FALSE(db.hasWriteAccess());
    }
}

// A tool that saves its whole run once offers Cancel on its wait panel; pressed at a middle record, the run stops
// there and nothing of it is saved: the data file and the history log as they were, memory as the file, and one box
// says so instead of the tool's count. Stopped there by the system ending the program, the account says so rather
// than that the user cancelled, and is kept for the next start, as nobody reads a box then.
TEST_F(BulkToolTest, CancelOnTheWaitPanelStopsTheRunAndSavesNothing)
{
    struct Tool {
        const char* name;
        std::function<int()> run;
    };
    const Tool tools[] = {
        {"persons without keys", [] { return DeletePersonsWithoutKeys(); }},
        {"all persons", [] { return DeleteAllOfKind("Personen", kKindPerson, 7, 0, "weg", "", 0); }},
    };
    for (int i = 0; i < 60; ++i)
        (void)named(kKindPerson, "P " + std::to_string(i));
    db.flushCacheAndSaveDB();
    const auto files = [this] { return testsupport::folderFileBytes(dir.path()); };
    // The tool frees its panel as its run ends: what the panel was given is kept here, past it.
    std::deque<std::string> cancels; // each panel's Cancel caption, in opening order
    int openPanels = 0;
    struct Panel : IWaitPanel {
        Panel(std::string& cancel, int& openCount) : cancel(cancel), openCount(openCount) { ++openCount; }
        ~Panel() override { --openCount; }
        void setText(const std::string&) override {}
        void addCancelButton(const std::string& caption) override { cancel = caption; }
        void setProgressMax(int) override {}
        void setProgressPos(int) override {}
        bool cancelled() const override { return false; }
        std::string& cancel;
        int& openCount;
    };
    setWaitPanelFactory([&](const std::string&, const std::string&) -> std::unique_ptr<IWaitPanel> {
        cancels.emplace_back();
        return std::make_unique<Panel>(cancels.back(), openPanels);
    });
    const TMessagePumpFn previousPump = messagePump();
    setMessagePump(&pumpHook);
    for (const bool bySystem : {false, true})
        for (const Tool& tool : tools) {
            SCOPED_TRACE(std::string(tool.name) + (bySystem ? ", ended by the system" : ""));
            const auto before = files();
            const std::size_t boxesBefore = dialogs.requests().size();
            std::size_t leftAtCancel = 0;
            std::optional<TNobodyAnswers> nobody;
            std::vector<std::string> kept;
            onPump() = [&] {
                TItemList persons;
                (void)db.listActiveIdsOfClass(kKindPerson, persons);
                // The panel's Cancel button ends the running loop; the system's end ends it as well.
                if (leftAtCancel == 0 && persons.count() <= 40 && openPanels > 0 && !cancels.back().empty()) {
                    leftAtCancel = static_cast<std::size_t>(persons.count());
                    if (bySystem)
                        nobody.emplace([](std::string_view) {},
                                       [&kept](const TToldText& t) { kept.push_back(t.shown()); });
                    (void)stopRunningLoops();
                }
            };
            dialogs.answer(mrYes);
            EXPECT_EQ(tool.run(), -1);
            onPump() = {};
            nobody.reset();

            EXPECT_EQ(openPanels, 0);
            EXPECT_EQ(cancels.empty() ? std::string() : cancels.back(), CoreText(148));
            EXPECT_GT(leftAtCancel, 0u) << "stopped at a middle record";
            EXPECT_EQ(files(), before);
            std::vector<std::string> memory;
            for (int i = 0; i < db.recordList()->count(); ++i)
                memory.push_back((*db.recordList())[i]);
            EXPECT_EQ(memory, fileLines(db.fileName()));
            TItemList persons;
            (void)db.listActiveIdsOfClass(kKindPerson, persons);
            EXPECT_EQ(persons.count(), 60);
            std::vector<std::string> told;
            for (std::size_t i = boxesBefore + 1; i < dialogs.requests().size(); ++i)
                told.push_back(dialogs.requests()[i].text);
            if (bySystem) {
                EXPECT_TRUE(told.empty());
                EXPECT_EQ(kept, std::vector<std::string>{
                                    "Das Programm wurde vom System beendet: es wurde nichts gespeichert."});
            } else {
                EXPECT_EQ(told, std::vector<std::string>{"Abgebrochen: es wurde nichts gespeichert."});
            }
            EXPECT_FALSE(db.hasWriteAccess());
        }
    setMessagePump(previousPump);
    setWaitPanelFactory({});
}

// The display dies while a run stands at a box (the toolkit's exit() from inside it: nothing after it runs, and the
// core's end tells what it cut off): at a question of the work, at the box saying that the user cancelled, at the one
// saying that the save was refused. Each keeps the account true then for the next start, where before nothing was
// kept or logged. At the question the run's bracket is open, and the core's end closes the database without saving
// it: the file holds nothing of the run, as the account says.
TEST_F(BulkToolTest, TheDisplaysDeathAtABoxOfTheRunKeepsItsTrueAccount)
{
    struct Exited {
    };
    enum class At { Question, Cancelled, Refused };
    const std::int32_t person = named(kKindPerson, "P");
    db.flushCacheAndSaveDB();
    const std::string file = db.fileName();
    for (const At at : {At::Question, At::Cancelled, At::Refused}) {
        SCOPED_TRACE(static_cast<int>(at));
        if (at == At::Refused) {
            // With a change log every save goes through the journal beside the file, which finds no place here.
            ASSERT_NE(startTimeback(db, folder() + "TimeTravel/"), nullptr);
            db.flushCacheAndSaveDB();
            std::filesystem::create_directory(file + ".wph");
        }
        const auto before = testsupport::folderFileBytes(dir.path());
        std::vector<TToldText> kept;
        std::vector<std::string> logged;
        std::string diedAt;
        std::map<std::string, std::string> filesAtTheEnd;
        class DiesAtABox : public IDialogHost
        {
        public:
            std::function<bool(const TDialogRequest&)> dies;
            TDialogAnswer execute(const TDialogRequest& request) override
            {
                // Inside the work nothing after the end runs; a box of the run's end shows from a destructor, which
                // cannot be left by an exception: that end leaves it as closed, and its kept account is all there is.
                if (dies(request) && request.kind == TMsgDlgType::Confirmation)
                    throw Exited();
                return {mrYes, {}, false};
            }
        } host;
        host.dies = [&](const TDialogRequest& request) {
            const bool boxOfTheEnd =
                at == At::Question ? request.text == "Weiter?" : request.kind != TMsgDlgType::Confirmation;
            if (!boxOfTheEnd)
                return false;
            diedAt = request.text;
            const TNobodyAnswers end([&logged](std::string_view text) { logged.emplace_back(text); },
                                     [&kept](const TToldText& told) { kept.push_back(told); });
            tellAccountsCutOff();
            if (at == At::Question)
                db.closeDB(); // the core's end at exit, with the run's bracket open
            filesAtTheEnd = testsupport::folderFileBytes(dir.path());
            return true;
        };
        {
            const TScopedDialogHost scoped(&host);
            TBulkChange how;
            how.waitPanel = true;
            const auto work = [&](TMiniDB& bulk, IWaitPanel*) {
                bulk.setField(person, "n", "Q");
                if (at == At::Question)
                    (void)askYesNo("Weiter?");
                else if (at == At::Cancelled)
                    (void)stopRunningLoops();
            };
            if (at == At::Question)
                EXPECT_THROW((void)RunBulkChangeEnd(how, work), Exited);
            else
                EXPECT_NE(RunBulkChangeEnd(how, work), TBulkEnd::Saved);
        }
        ASSERT_EQ(kept.size(), 1u) << diedAt;
        const std::map<At, std::string> told = {
            {At::Question, "Das Programm wurde vom System beendet: es wurde nichts gespeichert."},
            {At::Cancelled, "Abgebrochen: es wurde nichts gespeichert."},
            {At::Refused, diedAt}};
        EXPECT_EQ(kept.front().shown(), told.at(at));
        EXPECT_NE(std::find(logged.begin(), logged.end(), kept.front().shownOnOneLine()), logged.end());
        EXPECT_EQ(filesAtTheEnd, before) << "nothing of the run is in the file";
        std::filesystem::remove_all(file + ".wph");
        if (at == At::Question) {
            ASSERT_TRUE(db.openFile(file, "Clavora"));
        }
    }
}

// A run that changed every record of a large client saves for seconds after its work: in every variant the panel's
// bar starts again and follows that save to its end, as the imports' panels do.
TEST_F(BulkToolTest, TheBarFollowsTheSaveAfterTheWork)
{
    const std::int32_t person = named(kKindPerson, "P");
    db.flushCacheAndSaveDB();
    const struct {
        const char* name;
        TBulkVariant variant;
        bool deferSaving;
    } cases[] = {{"A", TBulkVariant::A, true},
                 {"B", TBulkVariant::B, true},
                 {"B saving at once", TBulkVariant::B, false},
                 {"C", TBulkVariant::C, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int max = -1;
        std::vector<int> positions;
        std::vector<int> save;
        setWaitPanelFactory([&](const std::string&, const std::string&) {
            return std::make_unique<ProgressPanel>(max, positions, &save);
        });
        TBulkChange how;
        how.variant = c.variant;
        how.deferSaving = c.deferSaving;
        how.waitPanel = true;
        EXPECT_TRUE(RunBulkChange(how, [&](TMiniDB& bulk, IWaitPanel* panel) {
            panel->setProgressMax(9);
            panel->setProgressPos(9);
            bulk.setField(person, "Abt", c.name);
        }));
        setWaitPanelFactory({});
        EXPECT_EQ(db.getField(person, "Abt"), c.name);
        EXPECT_EQ(max, 9);
        EXPECT_EQ(positions, std::vector<int>{9});
        ASSERT_GE(save.size(), 3u) << "0, a step of the save, its end";
        EXPECT_EQ(save.front(), 0);
        EXPECT_TRUE(std::is_sorted(save.begin(), save.end()));
        EXPECT_EQ(save.back(), 100);
    }
}

// A panel that writes what its bar does into a log and tells where the bar stands.
class BarLogPanel : public IWaitPanel
{
public:
    BarLogPanel(std::vector<std::string>& log, const bool& pressed) : m_log(log), m_pressed(pressed) {}
    void setText(const std::string&) override {}
    void addCancelButton(const std::string&) override {}
    void setProgressMax(int n) override
    {
        m_max = n;
        m_log.push_back("max " + std::to_string(n));
    }
    void setProgressPos(int n) override
    {
        m_pos = n;
        m_log.push_back(std::to_string(n));
    }
    bool cancelled() const override { return m_pressed; }
    int progressMax() const override { return m_max; }
    int progressPos() const override { return m_pos; }

private:
    std::vector<std::string>& m_log;
    const bool& m_pressed;
    int m_max = 0;
    int m_pos = 0;
};

// A run stopped on its panel drops its change: memory goes back to the file as it is, a reread that takes seconds on a
// large client. The panel's bar starts again and moves through the reread, then stands where the work left it.
TEST_F(BulkToolTest, TheBarMovesThroughTheRereadThatDropsAStoppedRun)
{
    const std::int32_t person = named(kKindPerson, "P");
    {
        const TUpdateBracket many(db);
        for (int i = 0; i < 6000; ++i)
            (void)named(kKindPerson, "Person " + std::to_string(i));
    }
    const std::string before = testsupport::readFileBytes(db.fileName());
    std::vector<std::string> bar;
    bool pressed = false;
    setWaitPanelFactory([&](const std::string&, const std::string&) -> std::unique_ptr<IWaitPanel> {
        return std::make_unique<BarLogPanel>(bar, pressed);
    });
    TBulkChange how;
    how.variant = TBulkVariant::A;
    how.waitPanel = true;
    const TBulkEnd end = RunBulkChangeEnd(how, [&](TMiniDB& bulk, IWaitPanel* panel) {
        panel->setProgressMax(40);
        panel->setProgressPos(10);
        bulk.setField(person, "Abt", "weg");
        pressed = true; // the user presses Cancel
        bar.emplace_back("stopped");
    });
    setWaitPanelFactory({});
    EXPECT_EQ(end, TBulkEnd::Cancelled);
    EXPECT_EQ(testsupport::readFileBytes(db.fileName()), before);
    EXPECT_EQ(db.getField(person, "Abt"), "");

    const auto stopped = std::find(bar.begin(), bar.end(), "stopped");
    ASSERT_NE(stopped, bar.end());
    const std::vector<std::string> after(std::next(stopped), bar.end());
    ASSERT_GE(after.size(), 5u) << ::testing::PrintToString(after);
    EXPECT_EQ(after.front(), "max 100");
    std::vector<int> reread;
    for (auto it = after.begin() + 1; it != after.end() - 2; ++it)
        reread.push_back(std::stoi(*it));
    EXPECT_GE(reread.size(), 3u) << "steps of the read and of the index";
    EXPECT_TRUE(std::is_sorted(reread.begin(), reread.end())) << ::testing::PrintToString(after);
    EXPECT_GT(reread.front(), 0);
    EXPECT_EQ(reread.back(), 100);
    EXPECT_EQ(std::vector<std::string>(after.end() - 2, after.end()), (std::vector<std::string>{"max 40", "10"}));
}

// A reassignment changes every record in place: before its save writes anything it logs each of them for the change
// log, seconds on a large client, and the panel's bar moves while it does.
TEST_F(BulkToolTest, TheBarMovesWhileTheSaveLogsTheRecordsChangedInPlace)
{
    constexpr int kKeys = 3000;
    {
        const TUpdateBracket many(db);
        for (int i = 0; i < kKeys; ++i)
            (void)keyIn("K" + std::to_string(i), 1);
    }
    std::vector<std::int32_t> logged;
    db.attachChangeLog(std::make_unique<TRecordingChangeLog>(logged));
    std::vector<std::string> bar;
    const bool pressed = false;
    std::vector<std::size_t> loggedAtMove; // the records logged so far at each move of the bar
    setWaitPanelFactory([&](const std::string&, const std::string&) -> std::unique_ptr<IWaitPanel> {
        return std::make_unique<BarLogPanel>(bar, pressed);
    });
    const TMessagePumpFn previousPump = messagePump();
    setMessagePump(&pumpHook);
    onPump() = [&] { loggedAtMove.push_back(logged.size()); };
    EXPECT_EQ(ChangeKeySystemOfRecords(1, 2), kKeys);
    onPump() = {};
    setMessagePump(previousPump);
    setWaitPanelFactory({});
    db.attachChangeLog(nullptr);
    EXPECT_GE(logged.size(), static_cast<std::size_t>(kKeys));
    EXPECT_TRUE(std::any_of(loggedAtMove.begin(), loggedAtMove.end(), [&](std::size_t n) {
        return n > 0 && n < logged.size();
    })) << ::testing::PrintToString(loggedAtMove);
}

// Another running program of this same workstation shares its line in the lock file, so it does not stop the run;
// the record it holds is refused record by record inside the run, as the file would refuse it, and its lock stays.
TEST_F(BulkToolTest, ARecordHeldByAnotherProgramOfThisWorkstationIsStillRefusedInsideTheRun)
{
    const std::int32_t building = named(kKindBuilding, "Haus");
    std::vector<std::int32_t> persons;
    for (const char* name : {"Anna", "Bert", "Carla"}) {
        persons.push_back(named(kKindPerson, name));
        db.link(persons.back(), building, kKindPerson, kKindBuilding);
    }
    db.flushCacheAndSaveDB();
    const std::string held = "anna@pc1=" + std::to_string(persons[1]) + "\r\n";
    testsupport::writeFileBytes(lockFile(), held);
    const TPresenceMark otherProgram(lockFile(), "anna@pc1");
    ASSERT_TRUE(otherProgram.held());

    dialogs.answer(mrYes);
    (void)DeleteAllOfKind("Personen", kKindPerson, 7, 0, "weg", "", 0);
    EXPECT_FALSE(db.isActive(persons[0]));
    EXPECT_TRUE(db.isActive(persons[1]));
    EXPECT_EQ(links(building, kKindPerson), std::vector<std::int32_t>{persons[1]});
    EXPECT_FALSE(db.isActive(persons[2]));
    ASSERT_FALSE(errors().empty());
    EXPECT_NE(errors().front().find("anna@pc1"), std::string::npos) << errors().front();
    EXPECT_EQ(testsupport::readFileBytes(lockFile()), held);
    EXPECT_FALSE(db.hasWriteAccess());
}

// What a tool's wait panel shows at a moment: whether it offers Cancel and its message.
struct TPanelNow {
    int open = 0;
    bool offersCancel = false;
    bool pressed = false; // the user pressed its Cancel
    std::string text;
};

class TWatchedPanel : public IWaitPanel
{
public:
    explicit TWatchedPanel(TPanelNow& now) : m_now(now)
    {
        ++m_now.open;
        m_now.offersCancel = false;
    }
    ~TWatchedPanel() override { --m_now.open; }
    void setText(const std::string& text) override { m_now.text = text; }
    void addCancelButton(const std::string&) override { m_now.offersCancel = true; }
    void removeCancelButton() override { m_now.offersCancel = false; }
    void setProgressMax(int) override {}
    void setProgressPos(int) override {}
    bool cancelled() const override { return m_now.pressed; }

private:
    TPanelNow& m_now;
};

// A run's save cannot be left half-way: from its first step the tool's panel offers no Cancel (a Cancel pressed then
// would be one that nothing reads) and says that it saves; the run is saved and the tool says so.
TEST_P(ProtocolTest, AtTheFirstSaveStepThePanelOffersNoCancel)
{
    const ToolRow& tool = GetParam();
    TPanelNow now;
    setWaitPanelFactory([&now](const std::string&, const std::string&) -> std::unique_ptr<IWaitPanel> {
        return std::make_unique<TWatchedPanel>(now);
    });
    std::optional<TPanelNow> atSave;
    setSaveStepHook([&](TSaveStep) {
        if (atSave)
            return;
        atSave = now;
        // The user presses the Cancel that is offered.
        if (now.open > 0 && now.offersCancel) {
            now.pressed = true;
            (void)stopRunningLoops();
        }
    });
    const std::string before = fileBytes();
    answerQuestions();
    tool.run(s, choices);
    setSaveStepHook({});
    setWaitPanelFactory({});

    ASSERT_TRUE(atSave.has_value()) << tool.name << " saved nothing";
    if (atSave->open > 0) {
        EXPECT_FALSE(atSave->offersCancel) << tool.name;
        EXPECT_EQ(atSave->text, "Wird gespeichert ...") << tool.name;
    }
    EXPECT_NE(fileBytes(), before) << tool.name;
    for (const std::string& info : infos())
        EXPECT_NE(info, "Abgebrochen: es wurde nichts gespeichert.") << tool.name;
    EXPECT_EQ(now.open, 0);
}

INSTANTIATE_TEST_SUITE_P(AllTools, ProtocolTest, ::testing::ValuesIn(kTools),
                         [](const ::testing::TestParamInfo<ToolRow>& info) { return std::string(info.param.name); });

const ToolRow& toolNamed(std::string_view name)
{
    return *std::find_if(std::begin(kTools), std::end(kTools), [name](const ToolRow& row) { return row.name == name; });
}

// The buttons of the special functions as the window runs them, with the answers to their questions and inputs; a
// button that runs its tool as the protocol table does takes that table's row.
const ToolRow kWindowTools[] = {
    {"PersonsWithoutKeys",
     TBulkVariant::A,
     {mrYes},
     true,
     true,
     true,
     [](const Scenario&, TFixedChoices&) { (void)DeletePersonsWithoutKeys(); }},
    {"AllPersons",
     TBulkVariant::A,
     {mrOk, mrOk, mrYes},
     true,
     true,
     true,
     [](const Scenario&, TFixedChoices&) { DeleteAllPersonsCommand(); }},
    {"AllKeys",
     TBulkVariant::A,
     {mrOk, mrYes},
     true,
     true,
     true,
     [](const Scenario&, TFixedChoices& c) { DeleteAllKeysCommand(c, "alle Schlüssel löschen"); }},
    {"AllKeyHandovers",
     TBulkVariant::B,
     {mrYes},
     true,
     true,
     true,
     [](const Scenario&, TFixedChoices& c) { DeleteAllHandoversCommand(c, "alle Schlüsselübergaben löschen"); }},
    {"AllDoors",
     TBulkVariant::A,
     {mrYes},
     true,
     true,
     true,
     [](const Scenario& s, TFixedChoices& c) {
         c.building = s.building;
         DeleteAllDoorsCommand(c, "alle Türen löschen");
     }},
    {"AllCylinders",
     TBulkVariant::A,
     {mrYes},
     true,
     true,
     true,
     [](const Scenario&, TFixedChoices& c) { DeleteAllCylindersCommand(c, "alle Zylinder löschen"); }},
    toolNamed("ConvertCyls"),
    toolNamed("DoorsToCyls"),
    toolNamed("ConvertKeys"),
    toolNamed("SingleKeys"),
    toolNamed("NewKeys"),
    toolNamed("NewCyls"),
    toolNamed("RepairLinks"),
    {"RedundantLinks",
     TBulkVariant::B,
     {},
     false,
     true,
     true,
     [](const Scenario&, TFixedChoices&) { RemoveRedundantLinksCommand(); }},
    toolNamed("MeldKeys"),
    {"MeldCyls",
     TBulkVariant::C,
     {},
     false,
     true,
     true,
     [](const Scenario&, TFixedChoices&) { (void)MergeCylindersOfSameLocking(1); }},
    toolNamed("MeldKeysBySimilarName"),
    toolNamed("ChangeKeySystem"),
    toolNamed("AssignCabinet"),
};

// A tool of the special functions that did not save says so in one box, and nothing after it claims a change: the
// files stay as they were.
class WindowToolTest : public ProtocolTest
{
protected:
    // The boxes that tell (information and errors), not the questions and inputs.
    std::vector<std::string> told() const
    {
        std::vector<std::string> out;
        for (const TDialogRequest& r : dialogs.requests())
            if ((r.kind == TMsgDlgType::Information && !r.hasEdit) || r.kind == TMsgDlgType::Error)
                out.push_back(r.text);
        return out;
    }
    std::map<std::string, std::string> allFiles() { return testsupport::folderFileBytes(dir.path()); }
};

TEST_P(WindowToolTest, CancelledOnItsPanelItSaysOnlyThatNothingWasSaved)
{
    const ToolRow& tool = GetParam();
    TPanelNow now;
    // The user presses Cancel as soon as the panel offers it.
    setWaitPanelFactory([&now](const std::string&, const std::string&) -> std::unique_ptr<IWaitPanel> {
        now.pressed = true;
        return std::make_unique<TWatchedPanel>(now);
    });
    const auto before = allFiles();
    answerQuestions();
    tool.run(s, choices);
    setWaitPanelFactory({});
    EXPECT_EQ(allFiles(), before) << tool.name;
    EXPECT_EQ(told(), std::vector<std::string>{"Abgebrochen: es wurde nichts gespeichert."}) << tool.name;
    EXPECT_FALSE(db.hasWriteAccess());
}

TEST_P(WindowToolTest, RefusedItSaysOnlyWhy)
{
    const ToolRow& tool = GetParam();
    const auto bert = otherEditing(s.person);
    const auto before = allFiles();
    answerQuestions();
    tool.run(s, choices);
    EXPECT_EQ(allFiles(), before) << tool.name;
    const std::vector<std::string> boxes = told();
    ASSERT_EQ(boxes.size(), 1u) << tool.name << ": " << (boxes.size() > 1 ? boxes[1] : std::string());
    EXPECT_NE(boxes.front().find("bert@pc2"), std::string::npos) << tool.name << ": " << boxes.front();
}

INSTANTIATE_TEST_SUITE_P(SpecialFunctions, WindowToolTest, ::testing::ValuesIn(kWindowTools),
                         [](const ::testing::TestParamInfo<ToolRow>& info) { return std::string(info.param.name); });

} // namespace
} // namespace admintest
