// The XML and KWD imports against a second workstation: held write access or record locks refuse the import
// without writing, and records another workstation saved before the import are kept next to the import's own
// locking system and building.
#include "PlanImportFixture.h"

#include "foundation/MessagePump.h"
#include "foundation/StringList.h"
#include "import/ImportKwd2015Unit.h"
#include "import/ImportTexts.h"
#include "import/ImportXmlUnit.h"
#include "store/ItemKinds.h"
#include "store/TimeBackUnit.h"
#include "support/TestPaths.h"
#include "support/PumpHook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

namespace
{

using namespace plantest;

class Station : public testsupport::LineChild
{
public:
    Station(const std::string& dataFile, const std::string& user, const std::string& host)
        : LineChild(std::string(TEST_PROGS_DIR) + "/import_plan_station", {dataFile, user, host})
    {
    }
};

struct Importer {
    const char* name;
    const char* fixture;
    bool (*run)(const std::string&);
    const char* notImported;
};

const Importer kImporters[] = {
    {"kwd", "import/plan.kwd", ImportKwdPlanFile, "Die KWD-Datei wurde nicht importiert."},
    {"xml", "import/plan.xml", ImportXmlPlanFile, "Die XML-Datei wurde nicht importiert."},
};

class PlanImportLocksTest : public plantest::PlanImportTest
{
protected:
    void SetUp() override
    {
        plantest::PlanImportTest::SetUp();
        house = named(kKindBuilding, "Haus A"); // the XML plan's building exists
        db.flushCacheAndSaveDB();
    }
    std::string fixtureCopy(const Importer& importer) { return testsupport::copyFixture(importer.fixture, dir); }
    std::int32_t house = 0;
};

TEST_F(PlanImportLocksTest, AnotherWorkstationsLocksRefuseTheImportAndNothingIsWritten)
{
    for (const Importer& importer : kImporters) {
        for (const bool recordLock : {true, false}) {
            SCOPED_TRACE(std::string(importer.name) + (recordLock ? " record lock" : " write access"));
            Station bert(db.fileName(), "bert", "pc2");
            ASSERT_EQ(bert.send("open"), "open 1");
            ASSERT_EQ(bert.send("begin"), "begin 1");
            if (recordLock) {
                ASSERT_EQ(bert.send("lock " + std::to_string(house)), "lock 1");
                ASSERT_EQ(bert.send("end"), "end");
            }
            const std::string path = fixtureCopy(importer);
            const std::string before = dataBytes();
            const std::size_t shown = errors().size();

            EXPECT_FALSE(importer.run(path));
            EXPECT_EQ(dataBytes(), before);
            EXPECT_FALSE(db.hasWriteAccess());
            const std::vector<std::string> allErrors = errors();
            const std::vector<std::string> now(allErrors.begin() + static_cast<long>(shown), allErrors.end());
            ASSERT_EQ(now.size(), 2u);
            if (recordLock)
                EXPECT_NE(now[0].find("bert@pc2"), std::string::npos) << now[0];
            else
                EXPECT_NE(now[0].find("nichts gespeichert"), std::string::npos) << now[0];
            EXPECT_EQ(now[1], importer.notImported);
            EXPECT_EQ(bert.send("quit"), "bye");
        }
    }
    EXPECT_TRUE(all(kKindCylinder).empty());
    EXPECT_TRUE(journalFiles().empty());
}

// A pass whose save is refused (the journal beside the data file cannot be written), or that gets no write access,
// puts nothing of the plan in the file: the import is reported as not saved, not as processed, no journal lists it,
// and no box stands over a wait panel.
TEST_F(PlanImportLocksTest, ARefusedSaveIsReportedAsNotSavedAndNothingAsImported)
{
    // The change log makes every save go through the journal.
    ASSERT_NE(startTimeback(db, folder() + "TimeTravel/"), nullptr);
    const std::string journal = db.fileName() + ".wph";
    const std::string processed = "Die Datei wurde verarbeitet.";
    for (const Importer& importer : kImporters) {
        for (const char* refused :
             {"journal from the check pass", "journal from the import pass", "write access from the import pass"}) {
            SCOPED_TRACE(std::string(importer.name) + ": " + refused);
            const std::string what = refused;
            const std::string path = fixtureCopy(importer);
            const std::size_t boxesBefore = dialogs.requests().size();
            Station bert(db.fileName(), "bert", "pc2");
            ASSERT_EQ(bert.send("open"), "open 1");
            if (what == "journal from the check pass")
                std::filesystem::create_directory(journal);
            // From the import pass on: as its wait panel opens.
            onPanel = [&](const std::string& text) {
                if (text.find("importiert") == std::string::npos)
                    return;
                if (what == "journal from the import pass")
                    std::filesystem::create_directory(journal);
                else if (what == "write access from the import pass") {
                    EXPECT_EQ(bert.send("begin"), "begin 1");
                }
            };
            const std::size_t cylinders = all(kKindCylinder).size();
            const bool imported = importer.run(path);
            onPanel = {};
            std::filesystem::remove(journal);
            EXPECT_EQ(bert.send("quit"), "bye");

            EXPECT_FALSE(imported);
            EXPECT_EQ(all(kKindCylinder).size(), cylinders);
            std::vector<std::string> told;
            for (std::size_t i = boxesBefore; i < dialogs.requests().size(); ++i)
                told.push_back(dialogs.requests()[i].text);
            ASSERT_FALSE(told.empty());
            for (const std::string& text : told) {
                EXPECT_EQ(text.find(processed), std::string::npos) << text;
                EXPECT_EQ(text.find("unvollständig"), std::string::npos) << text;
            }
            EXPECT_TRUE(journalsShown.empty());
            EXPECT_TRUE(journalFiles().empty());
        }
    }
    EXPECT_EQ(noticesOverAPanel(), std::vector<std::string>{});
}

// A plan of many cylinders, so that its import pass lets the user in several times on the way.
std::string manyCylinders(const Importer& importer, int count)
{
    std::string text;
    if (importer.name == std::string("kwd")) {
        text = "O;KWD;2015\r\nL;1;;Anlage Nord\r\nB;1;Hauptgebäude;HG\r\n";
        for (int i = 1; i <= count; ++i)
            text += "D;Z" + std::to_string(i) + ";;Tür;;" + std::to_string(i) + ";L=30/30;;;;;;1;;;;;C1;HG\r\n";
        text += "K;100;;;Büro;;;;;;;;1;;;;;C1\r\nC;C1;;101;;E;;;;;1\r\n";
        return text;
    }
    text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ExportByKeyPlanner><Gebaeude><Bezeichnung>Haus A</Bezeichnung>"
           "</Gebaeude><Anlage><Schliessanlage>Anlage Süd</Schliessanlage></Anlage><Cylinders>";
    for (int i = 1; i <= count; ++i)
        text += "<Cylinder><PositionNumber>" + std::to_string(i) + "</PositionNumber><ShortDescription>Z" +
                std::to_string(i) + "</ShortDescription><Pieces>1</Pieces></Cylinder>";
    return text + "</Cylinders><Keys><Key><ShortDescription>S1</ShortDescription><Pieces>2</Pieces></Key></Keys>"
                  "</ExportByKeyPlanner>";
}

// Cancel on the import pass's wait panel at a middle record leaves the client as it was before the import: the data
// file, the history and change logs byte for byte, memory as the file, no journal, the locking systems' names, the
// access and locks given back; the user is told once that nothing of the import was saved.
TEST_F(PlanImportLocksTest, CancelInTheImportPassLeavesTheClientAsItWas)
{
    ASSERT_NE(startTimeback(db, folder() + "TimeTravel/"), nullptr);
    db.flushCacheAndSaveDB();
    const TMessagePumpFn previousPump = messagePump();
    setMessagePump(&pumpHook);
    const auto files = [this] { return testsupport::folderFileBytes(dir.path()); };
    const auto memoryLines = [this] {
        std::vector<std::string> lines;
        for (int i = 0; db.recordList() && i < db.recordList()->count(); ++i)
            lines.push_back((*db.recordList())[i]);
        return lines;
    };
    const auto systemNames = [] {
        TStringList list;
        AddNamedKeySystems(list, false);
        return list.text();
    };
    for (const Importer& importer : kImporters) {
        SCOPED_TRACE(importer.name);
        const std::string path = file(std::string("many.") + importer.name, manyCylinders(importer, 300));
        const auto before = files();
        const std::string names = systemNames();
        const std::size_t boxesBefore = dialogs.requests().size();
        std::size_t cylindersAtCancel = 0;
        onPump() = [&] {
            // The import pass's panel, once it offers Cancel and part of the plan is written.
            if (openPanels == 0 || panels.back().find("importiert") == std::string::npos ||
                panels.back().back() != ']' || cancelCheckPass || all(kKindCylinder).size() < 10)
                return;
            cylindersAtCancel = all(kKindCylinder).size();
            cancelCheckPass = true;
        };
        const bool imported = importer.run(path);
        onPump() = {};
        cancelCheckPass = false;

        EXPECT_FALSE(imported);
        EXPECT_GE(cylindersAtCancel, 10u);
        EXPECT_LT(cylindersAtCancel, 300u) << "stopped at a middle record";
        EXPECT_EQ(files(), before);
        EXPECT_EQ(memoryLines(), fileLines(db.fileName()));
        EXPECT_TRUE(all(kKindCylinder).empty());
        EXPECT_EQ(systemNames(), names);
        EXPECT_FALSE(db.hasWriteAccess());
        EXPECT_EQ(db.itemsLock()->readOwnEntry(), "");
        std::vector<std::string> told;
        for (std::size_t i = boxesBefore; i < dialogs.requests().size(); ++i)
            told.push_back(dialogs.requests()[i].text);
        EXPECT_EQ(told, std::vector<std::string>{importText(37)});
        EXPECT_TRUE(journalsShown.empty());
        EXPECT_TRUE(journalFiles().empty());
    }
    setMessagePump(previousPump);
    // The plan imports whole afterwards.
    for (const Importer& importer : kImporters)
        EXPECT_TRUE(importer.run(file(std::string("many.") + importer.name, manyCylinders(importer, 300))));
    EXPECT_EQ(all(kKindCylinder).size(), 600u);
}

// The display dies (the toolkit's exit() from inside a box; the core's end tells what it cut off) while a plan import
// stands at a box: the write access's question while another workstation holds it, the box saying that the import's
// save was refused, the box saying that the user cancelled it. Each keeps for the next start the account true then,
// where before the refusal and the cancelled import kept nothing, and the question only the wait's own account.
// Nothing of the plan is in the file: the core's end does not save a bracket still open.
TEST_F(PlanImportLocksTest, TheDisplaysDeathAtABoxOfTheImportKeepsItsTrueAccount)
{
    enum class At { WriteAccessQuestion, RefusedSave, Cancelled };
    // With a change log every save goes through the journal beside the file, which a folder there refuses.
    ASSERT_NE(startTimeback(db, folder() + "TimeTravel/"), nullptr);
    db.flushCacheAndSaveDB();
    const TMessagePumpFn previousPump = messagePump();
    setMessagePump(&pumpHook);
    for (const Importer& importer : kImporters)
        for (const At at : {At::WriteAccessQuestion, At::RefusedSave, At::Cancelled}) {
            SCOPED_TRACE(std::string(importer.name) + " " + std::to_string(static_cast<int>(at)));
            const std::string path = file(std::string("many.") + importer.name, manyCylinders(importer, 300));
            std::optional<Station> bert;
            if (at == At::WriteAccessQuestion) {
                bert.emplace(db.fileName(), "bert", "pc2");
                ASSERT_EQ(bert->send("open"), "open 1");
                ASSERT_EQ(bert->send("begin"), "begin 1");
            }
            if (at == At::RefusedSave)
                std::filesystem::create_directory(db.fileName() + ".wph"); // the save's journal finds no place
            if (at == At::Cancelled)
                onPump() = [&] {
                    if (openPanels > 0 && panels.back().find("importiert") != std::string::npos &&
                        panels.back().back() == ']' && all(kKindCylinder).size() >= 10)
                        cancelCheckPass = true;
                };
            const std::string before = dataBytes();
            std::vector<TToldText> kept;
            // The end leaves the box as closed; nothing of it would run on, but a box held back shows from a
            // destructor, which no exception may leave: after the end every box is answered closed instead.
            class DiesAtABox : public IDialogHost
            {
            public:
                std::function<bool(const TDialogRequest&)> isTheBox;
                std::function<void()> end;
                bool ended = false;
                std::string diedAt;
                TDialogAnswer execute(const TDialogRequest& request) override
                {
                    if (!ended && isTheBox(request)) {
                        ended = true;
                        diedAt = request.text;
                        end();
                    }
                    return {ended ? mrCancel : mrOk, {}, false};
                }
            } host;
            host.isTheBox = [&](const TDialogRequest& request) {
                switch (at) {
                case At::WriteAccessQuestion:
                    return std::any_of(request.buttons.begin(), request.buttons.end(),
                                       [](const TDialogButton& b) { return b.modalResult == mrRetry; });
                case At::RefusedSave:
                    return request.kind == TMsgDlgType::Error;
                case At::Cancelled:
                    return request.text == importText(37);
                }
                return false;
            };
            host.end = [&kept] {
                const TNobodyAnswers end([](std::string_view) {},
                                         [&kept](const TToldText& told) { kept.push_back(told); });
                tellAccountsCutOff();
            };
            {
                const TScopedDialogHost scoped(&host);
                EXPECT_FALSE(importer.run(path));
            }
            onPump() = {};
            cancelCheckPass = false;
            if (bert) {
                EXPECT_EQ(bert->send("quit"), "bye");
            }
            std::filesystem::remove_all(db.fileName() + ".wph");
            ASSERT_TRUE(host.ended);
            ASSERT_EQ(kept.size(), 1u) << host.diedAt;
            EXPECT_EQ(kept.front().shown(), at == At::WriteAccessQuestion ? importText(45)
                                            : at == At::RefusedSave       ? host.diedAt
                                                                          : importText(37));
            EXPECT_EQ(dataBytes(), before);
        }
    setMessagePump(previousPump);
}

// The import takes the write access and reloads before it makes its locking system and buildings, so a record
// another workstation saved just before is kept and none of the import's records is lost in the reload.
TEST_F(PlanImportLocksTest, RecordsSavedElsewhereBeforeTheImportAreKeptWithTheImportsOwn)
{
    for (const Importer& importer : kImporters) {
        SCOPED_TRACE(importer.name);
        Station bert(db.fileName(), "bert", "pc2");
        ASSERT_EQ(bert.send("open"), "open 1");
        const std::string made = bert.send(std::string("add 5 Person-") + importer.name);
        ASSERT_EQ(made.rfind("add ", 0), 0u);
        const std::int32_t person = std::stoi(made.substr(4));
        ASSERT_GT(person, 0);
        EXPECT_EQ(bert.send("quit"), "bye");

        EXPECT_TRUE(importer.run(fixtureCopy(importer)));
        TMiniDB other;
        ASSERT_TRUE(other.openFile(db.fileName(), "Clavora"));
        EXPECT_EQ(other.getField(person, "n"), std::string("Person-") + importer.name);
        const std::string system = importer.name == std::string("kwd") ? "Anlage Nord" : "Anlage Süd";
        bool systemKept = false;
        TItemList systems;
        (void)other.listIdsOfClass(kKindKeySystem, systems);
        for (TItemValue id : systems)
            systemKept = systemKept || other.getField(static_cast<std::int32_t>(id), "k103") == system;
        EXPECT_TRUE(systemKept);
        const std::int32_t cylinder = named_(kKindCylinder, importer.name == std::string("kwd") ? "Z1" : "Z10");
        ASSERT_NE(cylinder, 0);
        EXPECT_EQ(other.getKeySystem(cylinder), db.getKeySystem(cylinder));
        EXPECT_GT(other.getKeySystem(cylinder), 0);
    }
    EXPECT_NE(named_(kKindBuilding, "Hauptgebäude"), 0);
}

} // namespace
