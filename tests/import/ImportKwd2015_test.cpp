// The KWD import on a private client: the records of fixture F2 with their field codes and links, the journal file
// and window, a second import that books only the changes, the edge cases of the passes, and bad input that writes
// nothing.
#include "PlanImportFixture.h"

#include "import/ImportKwd2015Unit.h"
#include "import/KwdRecords.h"
#include "import/KwdTexts.h"
#include "store/CoreGlobals.h"
#include "store/ItemKinds.h"
#include "store/MiniDBTexts.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>

namespace
{

using namespace plantest;

const std::vector<std::string> kF2Journal = {
    "Typ\tPosition\tBezeichnung\tNeu\tBuchung\tGesamt",
    "Cyl\t001\tZ1\t2\t+2\t2",
    "Cyl\t002\tZ2\t1\t+1\t1",
    "Key\tBüro; Büro Nord\t100\t3\t+3\t3",
    "Key\tHaupt\t200\t1\t+1\t1",
};

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
    return text;
}

class KwdImportTest : public plantest::PlanImportTest
{
protected:
    std::string f2() const { return testsupport::readFileBytes(testsupport::fixturePath("import/plan.kwd")); }

    bool importText(const std::string& bytes, const std::string& name = "plan.kwd")
    {
        return ImportKwdPlanFile(file(name, bytes));
    }
    // The KWD lines joined with CR LF after the header.
    static std::string kwd(std::initializer_list<const char*> lines)
    {
        std::string text = "O;KWD;2015\r\n";
        for (const char* line : lines)
            text += std::string(line) + "\r\n";
        return text;
    }
    std::map<std::string, std::string> fieldsOf(std::int32_t id, std::initializer_list<const char*> names)
    {
        std::map<std::string, std::string> out;
        for (const char* name : names)
            out[name] = db.getField(id, name);
        return out;
    }
    std::int32_t keySystemOf(const std::string& name)
    {
        for (std::int32_t id : all(kKindKeySystem))
            if (db.getField(id, "k103") == name)
                return db.getKeySystem(id);
        return 0;
    }
};

TEST_F(KwdImportTest, FixtureF2WritesItsRecordsLinksAndJournal)
{
    ASSERT_TRUE(importText(f2()));
    EXPECT_TRUE(errors().empty()) << errors().front();

    const std::int32_t system = keySystemOf("Anlage Nord");
    ASSERT_GT(system, 0);
    const std::int32_t house = named_(kKindBuilding, "Hauptgebäude");
    ASSERT_NE(house, 0);

    const std::int32_t z1 = named_(kKindCylinder, "Z1");
    const std::int32_t z2 = named_(kKindCylinder, "Z2");
    ASSERT_NE(z1, 0);
    ASSERT_NE(z2, 0);
    const std::map<std::string, std::string> z1Fields = {
        {"k201", "Z1"}, {"k205", "001"},  {"k217", "C1"}, {"k603", "101"},    {"k605", "E"},
        {"pos", "1"},   {"len", "30/35"}, {"ofl", "MS"},  {"ctyp", "Profil"}, {"ccnt", "2"},
    };
    for (const auto& [name, value] : z1Fields)
        EXPECT_EQ(db.getField(z1, name), value) << name;
    EXPECT_EQ(db.getKeySystem(z1), system);
    EXPECT_EQ(db.getField(z2, "k603"), "102");
    EXPECT_EQ(db.getField(z2, "pos"), "2");
    EXPECT_EQ(db.getField(z2, "len"), "30/30");
    EXPECT_EQ(db.getField(z2, "ccnt"), "1");
    EXPECT_EQ(db.getField(z1, "imptotal"), "");

    const std::int32_t door1 = named_(kKindDoor, "Tür Z1");
    const std::int32_t door2 = named_(kKindDoor, "Tür Z2");
    ASSERT_NE(door1, 0);
    ASSERT_NE(door2, 0);
    EXPECT_EQ(db.getField(door1, "k205"), "001");
    EXPECT_EQ(links(door1, kKindCylinder), std::vector<std::int32_t>{z1});
    EXPECT_EQ(links(door1, kKindBuilding), std::vector<std::int32_t>{house});
    EXPECT_EQ(links(door2, kKindCylinder), std::vector<std::int32_t>{z2});
    EXPECT_EQ(links(door2, kKindBuilding), std::vector<std::int32_t>{house});
    EXPECT_EQ(db.getLinkText(house, kKindDoor), std::to_string(door1) + ";" + std::to_string(door2));

    const std::int32_t k100 = named_(kKindKey, "100");
    const std::int32_t k200 = named_(kKindKey, "200");
    ASSERT_NE(k100, 0);
    ASSERT_NE(k200, 0);
    EXPECT_EQ(fieldsOf(k100, {"k301", "k304", "k317", "k603", "k605", "kt", "total", "cnt"}),
              (std::map<std::string, std::string>{{"k301", "100"},
                                                  {"k304", "Büro;Büro Nord;"},
                                                  {"k317", "C1"},
                                                  {"k603", "101"},
                                                  {"k605", "E"},
                                                  {"kt", "1"},
                                                  {"total", "3"},
                                                  {"cnt", "3"}}));
    EXPECT_EQ(links(k100, kKindCylinder), std::vector<std::int32_t>{z1});
    EXPECT_EQ(fieldsOf(k200, {"k317", "k603", "k605", "kt", "total", "cnt"}),
              (std::map<std::string, std::string>{
                  {"k317", "A1"}, {"k603", "900"}, {"k605", "GS"}, {"kt", "2"}, {"total", "1"}, {"cnt", "1"}}));
    EXPECT_TRUE(links(k200, kKindCylinder).empty());

    const std::int32_t group = named_(kKindGroup, "A1 Gruppe A");
    ASSERT_NE(group, 0);
    EXPECT_EQ(
        fieldsOf(group, {"k701", "k702", "k603", "k605"}),
        (std::map<std::string, std::string>{{"k701", "A1"}, {"k702", "A1 Gruppe A"}, {"k603", "900"}, {"k605", "GS"}}));
    EXPECT_EQ(links(group, kKindCylinder), sorted({z1, z2}));
    EXPECT_EQ(links(group, kKindKey), std::vector<std::int32_t>{k200});

    // The journal: saved under the clock's time, shown in the window, and the closing notice before it.
    EXPECT_EQ(journalFiles(), std::vector<std::string>{"2024-03-05 14.07.09.csv"});
    ASSERT_EQ(journalsShown.size(), 1u);
    EXPECT_EQ(journalsShown[0], kF2Journal);
    const std::string written = testsupport::readFileBytes(journalFolder() + "2024-03-05 14.07.09.csv");
    EXPECT_NE(written.find("Cyl\t001\tZ1\t2\t+2\t2\r\n"), std::string::npos);
    ASSERT_EQ(infos().size(), 1u);
    EXPECT_EQ(infos().back().rfind("Die Datei wurde verarbeitet.", 0), 0u);
    EXPECT_EQ(panels, (std::vector<std::string>{"Die KWD-Datei wird geprüft. [Abbrechen]",
                                                "Die KWD-Datei wird importiert. [Abbrechen]"}));

    // Everything is on disk for the next workstation.
    TMiniDB other;
    ASSERT_TRUE(other.openFile(db.fileName(), "Clavora"));
    EXPECT_EQ(other.getField(z1, "k603"), "101");
    EXPECT_EQ(other.getField(k100, "total"), "3");
}

// The text encodings a KWD file comes in: UTF-8 with and without mark, and the ANSI code page.
// Each pass reads the whole plan again before it works through the records, a good part of its time at a large
// plan: its bar shows the reading to its end first, then starts again over the records.
TEST_F(KwdImportTest, EachPassShowsItsReadingOfThePlanBeforeItsRecords)
{
    std::string plan = f2();
    for (int i = 0; i < 600; ++i)
        plan += "\r\n";
    ASSERT_TRUE(importText(plan));
    ASSERT_EQ(bars.size(), 2u);
    for (const auto& bar : bars) {
        ASSERT_GE(bar.size(), 2u);
        EXPECT_EQ(bar[0].max, 100) << "the reading";
        EXPECT_GE(bar[0].positions.size(), 3u) << "told every so many lines";
        EXPECT_TRUE(std::is_sorted(bar[0].positions.begin(), bar[0].positions.end()));
        EXPECT_EQ(bar[0].positions.back(), 100);
        EXPECT_GT(bar[1].max, 0) << "then the records";
        EXPECT_EQ(bar[1].positions.front(), 0);
    }
}

TEST_F(KwdImportTest, ThePassMovesItsBarThroughItsSave)
{
    expectBarThroughTheSave([this] { return importText(f2()); });
    EXPECT_NE(named_(kKindCylinder, "Z1"), 0);
}

// The pass's save cannot be left half-way: from its first step the panel offers no Cancel and says that it saves, and
// the plan is imported and saved as told.
TEST_F(KwdImportTest, AtTheFirstSaveStepThePanelOffersNoCancel)
{
    const std::string before = dataBytes();
    bool imported = false;
    const AtSave at = cancelAtTheFirstSaveStep([this] { return importText(f2()); }, imported);
    ASSERT_TRUE(at.reached);
    EXPECT_FALSE(at.offeredCancel);
    EXPECT_EQ(at.text, "Wird gespeichert ...");
    EXPECT_TRUE(imported);
    EXPECT_NE(named_(kKindCylinder, "Z1"), 0);
    EXPECT_NE(dataBytes(), before);
}

// The journal's folder cannot be made (a file stands in its place): the import is done, the journal is shown, and
// the failed save is said with the folder's name.
TEST_F(KwdImportTest, AJournalThatCannotBeSavedIsSaid)
{
    testsupport::writeFileBytes(journalFolder().substr(0, journalFolder().size() - 1), "no folder");
    ASSERT_TRUE(importText(f2()));
    EXPECT_EQ(errors(), std::vector<std::string>{CoreText(134) + "\r" + journalFolder()});
    EXPECT_EQ(journalsShown.size(), 1u);
    EXPECT_NE(named_(kKindCylinder, "Z1"), 0);
}

TEST_F(KwdImportTest, TheFileIsReadInEachOfItsEncodings)
{
    const std::string utf8 = f2();
    const std::pair<const char*, std::string> variants[] = {
        {"utf8-bom", "\xEF\xBB\xBF" + utf8},
        {"ansi", replaced(replaced(utf8, "ä", "\xE4"), "ü", "\xFC")},
        {"lf-only", replaced(utf8, "\r\n", "\n")},
    };
    for (const auto& [name, bytes] : variants) {
        ASSERT_TRUE(importText(bytes, std::string(name) + ".kwd")) << name;
        EXPECT_NE(named_(kKindBuilding, "Hauptgebäude"), 0) << name;
        EXPECT_EQ(countNamed(kKindBuilding, "Hauptgebäude"), 1) << name;
        const std::int32_t k100 = named_(kKindKey, "100");
        EXPECT_EQ(db.getField(k100, "k304"), "Büro;Büro Nord;") << name;
        EXPECT_EQ(countNamed(kKindDoor, "Tür Z1"), 1) << name;
    }
    EXPECT_TRUE(errors().empty());
}

// A second import of the plan finds what the first made (the doors too) and books only the changed quantities.
TEST_F(KwdImportTest, ASecondImportBooksOnlyTheChanges)
{
    ASSERT_TRUE(importText(f2()));
    const std::size_t records = db.recordList()->count();
    const std::int32_t z1 = named_(kKindCylinder, "Z1");
    const std::int32_t k100 = named_(kKindKey, "100");

    // Unchanged: nothing new, a journal of the header alone.
    clock.set(clock.now() + std::chrono::seconds(10));
    ASSERT_TRUE(importText(f2()));
    EXPECT_EQ(db.recordList()->count(), records);
    EXPECT_EQ(countNamed(kKindDoor, "Tür Z1"), 1);
    EXPECT_EQ(countNamed(kKindCylinder, "Z1"), 1);
    ASSERT_EQ(journalsShown.size(), 2u);
    EXPECT_EQ(journalsShown[1], std::vector<std::string>{kF2Journal[0]});

    // Z1 now counts 5, the second K100 line 1 piece.
    std::string changed = replaced(f2(), ";;;;;;2;;;;;C1;HG", ";;;;;;5;;;;;C1;HG");
    changed = replaced(changed, "Büro Nord;;;;;;;;2;", "Büro Nord;;;;;;;;1;");
    clock.set(clock.now() + std::chrono::seconds(10));
    ASSERT_TRUE(importText(changed));
    EXPECT_EQ(db.recordList()->count(), records);
    ASSERT_EQ(journalsShown.size(), 3u);
    EXPECT_EQ(journalsShown[2],
              (std::vector<std::string>{kF2Journal[0], "Cyl\t001\tZ1\t\t+3\t5", "Key\tBüro; Büro Nord\t100\t\t-1\t2"}));
    EXPECT_EQ(db.getField(z1, "ccnt"), "5");
    EXPECT_EQ(db.getField(k100, "total"), "2");
    EXPECT_EQ(db.getField(k100, "cnt"), "2");
    EXPECT_EQ(journalFiles().size(), 3u);
}

// The building codes and the locking system of one import are not carried into the next.
TEST_F(KwdImportTest, AnImportWithoutLockingSystemOrBuildingsUsesNoneOfThePreviousImport)
{
    ASSERT_TRUE(importText(f2()));
    const std::int32_t house = named_(kKindBuilding, "Hauptgebäude");
    ASSERT_TRUE(importText(kwd({"D;Z9;;Tür;;009;L=30/30;;;;;;1;;;;;C9;HG", "C;C9;;109;;E;;;;;1"}), "second.kwd"));
    const std::int32_t z9 = named_(kKindCylinder, "Z9");
    ASSERT_NE(z9, 0);
    EXPECT_EQ(db.getKeySystem(z9), 0) << "no L record: no locking system";
    const std::int32_t door = named_(kKindDoor, "Tür Z9");
    ASSERT_NE(door, 0);
    EXPECT_TRUE(links(door, kKindBuilding).empty()) << "HG was mapped by the previous import only";
    EXPECT_NE(house, 0);
}

TEST_F(KwdImportTest, EdgeCasesOfThePasses)
{
    // Three lines of one key: one key with their sum and names, repeats dropped.
    ASSERT_TRUE(importText(kwd({"L;1;;Anlage K", "K;7;;;Flur;;;;;;;;1;;;;;C1", "K;7;;;Keller;;;;;;;;2;;;;;C1",
                                "K;7;;;Flur;;;;;;;;3;;;;;C1", "K;8;;;Lager;;;;;;;;1;;;;;C1;;;;;;;;;;;;;",
                                "K;9;;;Skip;;;;;;;;1;;30;;;C1", "C;C1;;101;;E;;;;;1"}),
                           "keys.kwd"));
    const std::int32_t k7 = named_(kKindKey, "7");
    ASSERT_NE(k7, 0);
    EXPECT_EQ(countNamed(kKindKey, "7"), 1);
    EXPECT_EQ(db.getField(k7, "total"), "6");
    EXPECT_EQ(db.getField(k7, "k304"), "Flur;Keller;");
    EXPECT_EQ(named_(kKindKey, "9"), 0) << "status 30 is skipped";

    // Unnamed cylinders are numbered in the pass, with their locking number.
    ASSERT_TRUE(importText(kwd({"L;1;;Anlage U", "D;;;Tür;;021;;;;;;;2;;;;;C1", "D;;;Tür;;022;;;;;;;1;;;;;C2",
                                "C;C1;;101;;E;;;;;1", "C;C2;;;;E;;;;;1"}),
                           "unnamed.kwd"));
    EXPECT_NE(named_(kKindCylinder, "Unbenannt1 101"), 0);
    EXPECT_NE(named_(kKindCylinder, "Unbenannt2"), 0);
    EXPECT_EQ(named_(kKindDoor, "Tür Unbenannt1 101"), 0) << "unnamed cylinders get no door";
}

// The lines of one key number and locking code make one key where the first of them stands, whatever lies between
// them: their quantities summed, their names joined unless the names already hold the text, lines of status 30 left
// out; a repeated locking code takes its first record. A key of an unknown code is said once per pass.
TEST_F(KwdImportTest, KeyLinesMergeIntoTheFirstLineOfTheirNumberAndCode)
{
    ASSERT_TRUE(importText(
        kwd({"L;1;;Anlage M", "K;7;;;Flur;;;;;;;;1;;;;;C1", "K;7;;;Flur;;;;;;;;1;;;;;C2",
             "K;;;;Lager;;;8;;;;;4;;;;;C1", // number in field 307
             "K;7;;;Flur Nord;;;;;;;;2;;;;;C1", "K;8;;;Lager 2;;;;;;;;x;;;;;C1", "K;7;;;Flur;;;;;;;;100;;30;;;C1",
             "K;7;;;Nord;;;;;;;;4;;;;;C1", "K;5;;;Weg;;;;;;;;1;;;;;NOPE", "K;7;;;Keller;;;;;;;;8;;;;;C1",
             "K;5;;;Weg;;;;;;;;1;;;;;NOPE", "C;C1;;101;;E;;;;;1", "C;C2;;102;;E;;;;;1", "C;C1;;199;;I;;;;;2"})));
    std::vector<std::vector<std::string>> keys;
    for (std::int32_t id : all(kKindKey))
        keys.push_back({db.getField(id, "n"), db.getField(id, "k317"), db.getField(id, "k304"),
                        db.getField(id, "total"), db.getField(id, "k603"), db.getField(id, "kt")});
    EXPECT_EQ(keys, (std::vector<std::vector<std::string>>{
                        {"7", "C1", "Flur;Flur Nord;Keller;", "15", "101", "1"},
                        {"7", "C2", "Flur;", "1", "102", "1"},
                        {"8", "C1", "Lager;Lager 2;", "4", "101", "1"},
                    }));
    const std::vector<std::string> shown = infos();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "Key \"5\" ohne bekannte SPos: NOPE"), 2);
    ASSERT_EQ(journalsShown.size(), 1u);
    EXPECT_EQ(journalsShown[0], (std::vector<std::string>{kF2Journal[0], "Key\tFlur\t7\t1\t+1\t1",
                                                          "Key\tFlur; Flur Nord; Keller\t7\t15\t+15\t15",
                                                          "Key\tLager; Lager 2\t8\t4\t+4\t4"}));
}

TEST_F(KwdImportTest, DuplicatePositionsMatchNothing)
{
    const std::string plan = kwd({"L;1;;Anlage D", "D;Z1;;Tür;;005;;;;;;;1;;;;;C1", "D;Z2;;Tür;;005;;;;;;;1;;;;;C1",
                                  "K;1;;;Flur;;;;;;;;1;;;;;C1", "C;C1;;101;;E;;;;;1"});
    ASSERT_TRUE(importText(plan));
    ASSERT_TRUE(importText(plan));
    EXPECT_EQ(countNamed(kKindCylinder, "Z1"), 2);
    EXPECT_EQ(countNamed(kKindCylinder, "Z2"), 2);
    EXPECT_EQ(countNamed(kKindKey, "1"), 2);
    // The door of the position is found again, not made twice.
    EXPECT_EQ(countNamed(kKindDoor, "Tür Z1"), 1);
    EXPECT_EQ(all(kKindDoor).size(), 1u);
}

// The doors an import made are found by the next one: a cylinder made anew for a position whose door exists gets
// no second door.
TEST_F(KwdImportTest, ACylinderMadeAnewFindsTheDoorOfItsPosition)
{
    ASSERT_TRUE(importText(f2()));
    const std::int32_t door = named_(kKindDoor, "Tür Z1");
    ASSERT_NE(door, 0);
    ASSERT_TRUE(db.purgeRecord(named_(kKindCylinder, "Z1")));
    db.flushCacheAndSaveDB();
    ASSERT_EQ(named_(kKindCylinder, "Z1"), 0);

    clock.set(clock.now() + std::chrono::seconds(10));
    ASSERT_TRUE(importText(f2()));
    const std::int32_t z1 = named_(kKindCylinder, "Z1");
    ASSERT_NE(z1, 0);
    EXPECT_EQ(countNamed(kKindDoor, "Tür Z1"), 1);
    EXPECT_EQ(all(kKindDoor).size(), 2u);
    EXPECT_TRUE(links(z1, kKindDoor).empty());
    ASSERT_EQ(journalsShown.size(), 2u);
    EXPECT_EQ(journalsShown[1], (std::vector<std::string>{kF2Journal[0], kF2Journal[1]}));
}

TEST_F(KwdImportTest, ADeletedCylinderIsReactivatedAndAnExistingDoorIsNotLinked)
{
    const std::int32_t system = db.getKeySystem(KeySystemRecordByName("Anlage Nord"));
    ASSERT_GT(system, 0);
    const std::int32_t oldDoor = named(kKindDoor, "Alte Tür");
    db.setKeySystem(oldDoor, system);
    db.setField(oldDoor, "k205", "001");
    const std::int32_t oldZ2 = named(kKindCylinder, "Z2 alt");
    db.setKeySystem(oldZ2, system);
    db.setField(oldZ2, "k205", "002");
    ASSERT_TRUE(db.deleteRecord(oldZ2));
    ASSERT_FALSE(db.isActive(oldZ2));
    db.flushCacheAndSaveDB();

    ASSERT_TRUE(importText(f2()));
    const std::int32_t z1 = named_(kKindCylinder, "Z1");
    ASSERT_NE(z1, 0);
    EXPECT_EQ(named_(kKindDoor, "Tür Z1"), 0);
    EXPECT_TRUE(links(oldDoor, kKindCylinder).empty());
    EXPECT_TRUE(links(z1, kKindDoor).empty());

    EXPECT_TRUE(db.isActive(oldZ2));
    EXPECT_EQ(db.getField(oldZ2, "k603"), "102");
    EXPECT_EQ(db.getField(oldZ2, "ccnt"), "1");
    EXPECT_EQ(named_(kKindCylinder, "Z2"), 0) << "found by its position, not made anew";
}

TEST_F(KwdImportTest, WithoutARecordsTheGroupCodesOfCRecordsBecomeGroups)
{
    ASSERT_TRUE(importText(
        kwd({"L;1;;Anlage C", "D;Z1;;Tür;;001;;;;;;;1;;;;;C1", "K;5;;;Chef;;;;;;;;1;;;;;G1",
             "K;6;;;Haus;;;;;;;;1;;;;;GHS", "C;C1;;101;;E;;;;;1", "C;;;G1;;;;;;;6", "C;;;GHS;;;;;;;6", "F;G1;C1"})));
    const std::int32_t g1 = named_(kKindGroup, "G1");
    const std::int32_t ghs = named_(kKindGroup, "GHS");
    ASSERT_NE(g1, 0);
    ASSERT_NE(ghs, 0);
    EXPECT_EQ(db.getField(g1, "k605"), "GS");
    EXPECT_EQ(db.getField(ghs, "k605"), "GHS");
    EXPECT_EQ(db.getField(g1, "k701"), "G1");
    const std::int32_t k5 = named_(kKindKey, "5");
    EXPECT_EQ(db.getField(k5, "kt"), "2");
    EXPECT_EQ(links(k5, kKindGroup), std::vector<std::int32_t>{g1});
    EXPECT_EQ(db.getField(named_(kKindKey, "6"), "kt"), "5");
    EXPECT_EQ(links(g1, kKindCylinder), std::vector<std::int32_t>{named_(kKindCylinder, "Z1")});
}

TEST_F(KwdImportTest, UnknownKindsAndUnknownCodesAreReported)
{
    ASSERT_TRUE(importText(kwd({"L;1;;Anlage R", "S;1;Auftrag", "S;2;Auftrag", "G;x", "R;y", "X;1", "X;2",
                                "K;5;;;Flur;;;;;;;;1;;;;;NOPE", "K;6;;;Flur;;;;;;;;1;;;;;C1", "C;C1;;101;;E;;;;;1"})));
    const std::vector<std::string> shown = infos();
    const std::string unknownKey = "Key \"5\" ohne bekannte SPos: NOPE";
    EXPECT_EQ(std::count(shown.begin(), shown.end(), unknownKey), 2) << "in both passes";
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "Aufträge werden nicht importiert"), 1);
    const std::string unknownX = "Unbekannte Satzart \"X\" gefunden.\rBitte senden Sie Ihre KWD-Datei zur Prüfung "
                                 "an Olvar.\rDer Import wird trotzdem fortgesetzt.";
    EXPECT_EQ(std::count(shown.begin(), shown.end(), unknownX), 1);
    for (const std::string& text : shown)
        EXPECT_EQ(text.find("\"G\""), std::string::npos) << text;
    EXPECT_EQ(named_(kKindKey, "5"), 0);
    EXPECT_NE(named_(kKindKey, "6"), 0);
}

// A notice of the check pass (an unknown kind of line that the import skips) left by Escape or its close button
// ends the notices, not the import: the plan is imported, none of the other notices of either pass is shown, and
// that is said once.
TEST_F(KwdImportTest, ANoticeLeftInTheCheckPassLetsTheImportGoOn)
{
    dialogs.answer(mrCancel); // Escape on the first notice
    ASSERT_TRUE(importText(kwd({"L;1;;Anlage R", "S;1;Auftrag", "X;1", "K;5;;;Flur;;;;;;;;1;;;;;NOPE",
                                "K;6;;;Flur;;;;;;;;1;;;;;C1", "C;C1;;101;;E;;;;;1"})));
    EXPECT_NE(named_(kKindKey, "6"), 0) << "imported all the same";
    const std::vector<std::string> shown = infos();
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[1], "Nach 1 von 3 Meldungen abgebrochen: die übrigen werden nicht angezeigt.");
    for (std::size_t i = 2; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].find("Satzart"), std::string::npos) << shown[i];
        EXPECT_EQ(shown[i].find("SPos"), std::string::npos) << shown[i];
        EXPECT_EQ(shown[i].find("abgebrochen"), std::string::npos) << shown[i];
    }
    EXPECT_TRUE(errors().empty()) << errors().front();
}

TEST_F(KwdImportTest, EachUnknownKindIsReportedOnceHoweverTheKindsAlternate)
{
    // Before, every change of the unknown kind showed a box: this file gave one per line.
    std::string text = kwd({"L;1;;Anlage A"});
    for (int i = 0; i < 500; ++i)
        text += "X;" + std::to_string(i) + "\r\nY;" + std::to_string(i) + "\r\nS;" + std::to_string(i) + "\r\n";
    ASSERT_TRUE(importText(text + "C;C1;;101;;E;;;;;1\r\n"));
    const std::string tail =
        "\rBitte senden Sie Ihre KWD-Datei zur Prüfung an Olvar.\rDer Import wird trotzdem fortgesetzt.";
    const std::vector<std::string> shown = infos();
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                            [](const std::string& text) { return text.starts_with("Unbekannte Satzart"); }),
              2);
    for (const std::string kind : {"X", "Y"})
        EXPECT_EQ(std::count(shown.begin(), shown.end(), "Unbekannte Satzart \"" + kind + "\" gefunden." + tail), 1)
            << kind;
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "Aufträge werden nicht importiert"), 1);
}

TEST_F(KwdImportTest, CancelInTheCheckPassWritesNoItems)
{
    cancelCheckPass = true;
    EXPECT_FALSE(importText(f2()));
    EXPECT_EQ(errors(), std::vector<std::string>{"Die KWD-Datei wurde nicht importiert."});
    for (std::uint8_t kind : {kKindDoor, kKindKey, kKindCylinder, kKindGroup})
        EXPECT_TRUE(all(kind).empty()) << int(kind);
    EXPECT_TRUE(journalFiles().empty());
    EXPECT_TRUE(journalsShown.empty());
}

TEST_F(KwdImportTest, BadInputShowsWhyAndWritesNothing)
{
    // Every refusal names the file and its reason in the box and in the error log, those of the file as a whole also
    // in the status log.
    const std::string kNotImported = "\rDie KWD-Datei wurde nicht importiert.";
    const std::string kNoHeader =
        "\" ist keine KWD-Datei: keine Zeile beginnt mit \"O\", einem Trennzeichen und \"KWD\".";
    const std::string xml = testsupport::readFileBytes(testsupport::fixturePath("import/plan.xml"));
    struct Case {
        const char* name;
        std::optional<std::string> bytes; // none: the file does not exist
        std::vector<std::string> errors;  // a text starting with a quote follows "Die Datei \"<path>"
        std::string logged;               // the status log's detail; empty: nothing logged
    };
    const Case cases[] = {
        {"no header", "L;1;;Anlage\r\nD;Z1;;;;1;;;;;;;1\r\n", {kNoHeader + kNotImported}, kNoHeader},
        {"an XML file", xml, {kNoHeader + kNotImported}, kNoHeader},
        {"L without name", "O;KWD\r\nL;1;;\r\nD;Z1;;;;1\r\n", {"\": Anlage ohne ID", kNotImported.substr(1)}, ""},
        {"a separator other than the header's",
         "O;KWD\r\nL,1,,Anlage A\r\nD,Z1,,,,1\r\n",
         {"\": Anlage ohne ID.\rZeile 2 enthält kein Trennzeichen der Kopfzeile.", kNotImported.substr(1)},
         ""},
        {"A without code and name",
         "O;KWD\r\nL;1;;Anlage A\r\nA;;;900\r\n",
         {"\": Schließgruppe ohne Namen", kNotImported.substr(1)},
         ""},
        {"a locking system and nothing else",
         "O;KWD\r\nL;1;;Anlage A\r\n",
         {"\" enthält keinen Datensatz: keine Zylinder, Schlüssel oder Schließgruppen." + kNotImported},
         "\" enthält keinen Datensatz: keine Zylinder, Schlüssel oder Schließgruppen."},
        {"missing file",
         std::nullopt,
         {"Ladefehler!\rDer Importvorgang konnte nicht gestartet werden.\rDie Datei \"%F\" kann nicht gelesen werden."},
         "\" kann nicht gelesen werden."},
        {"a zero byte",
         std::string("O;KWD\r\nL;1;;Anlage A\nD;Z1") + '\0' + ";\r\n",
         {"\" enthält in Zeile 3 ein Nullzeichen: sie ist keine Textdatei." + kNotImported},
         "\" enthält in Zeile 3 ein Nullzeichen: sie ist keine Textdatei."},
        {"UTF-32 cut off",
         std::string("\xFF\xFE\0\0O\0\0\0;\0\0\0K\0\0", 14),
         {"\" hat eine unlesbare Zeichenkodierung." + kNotImported},
         "\" hat eine unlesbare Zeichenkodierung."},
        {"larger than read", std::string(), {"\" ist größer als 32 MB." + kNotImported}, "\" ist größer als 32 MB."},
    };
    ASSERT_NE(gStatusLog, nullptr);
    const std::string savedLog = ErrorLogFile;
    ErrorLogFile = folder() + "logs/errors.log";
    for (const Case& c : cases) {
        std::filesystem::remove(ErrorLogFile);
        const std::size_t before = errors().size();
        const int logBefore = gStatusLog->count();
        const std::size_t cylindersBefore = all(kKindCylinder).size();
        std::string path = c.bytes ? file(std::string(c.name) + ".kwd", *c.bytes) : folder() + "none.kwd";
        if (c.bytes && c.bytes->empty()) // a sparse file of the size, never read
            std::filesystem::resize_file(path, kKwdMaxFileBytes + 1);
        EXPECT_FALSE(ImportKwdPlanFile(path)) << c.name;
        const std::vector<std::string> allErrors = errors();
        const std::vector<std::string> shown(allErrors.begin() + static_cast<long>(before), allErrors.end());
        const std::string named = "Die Datei \"" + path;
        std::vector<std::string> expected;
        for (const std::string& error : c.errors)
            expected.push_back(error.front() == '"' ? named + error : replaced(error, "%F", path));
        EXPECT_EQ(shown, expected) << c.name;
        // No box stands over the "checking" wait panel.
        EXPECT_EQ(noticesOverAPanel(), std::vector<std::string>{}) << c.name;
        std::vector<std::string> logged;
        for (int i = logBefore; i < gStatusLog->count(); ++i)
            if (gStatusLog->entry(i).info == path)
                logged.push_back(gStatusLog->entry(i).detail);
        if (c.logged.empty())
            EXPECT_TRUE(logged.empty()) << c.name;
        else
            EXPECT_NE(std::find(logged.begin(), logged.end(), named + c.logged), logged.end()) << c.name;
        const std::string errorLog = testsupport::readFileBytes(ErrorLogFile);
        // The sentences of a refusal read apart on the log's one line too.
        EXPECT_EQ(errorLog.find("ID Zeile"), std::string::npos) << c.name << ": " << errorLog;
        EXPECT_NE(errorLog.find("\tError\tFile could not be loaded:\t" + path + " ("), std::string::npos)
            << c.name << ": " << errorLog;
        EXPECT_EQ(all(kKindCylinder).size(), cylindersBefore) << c.name;
        EXPECT_TRUE(journalFiles().empty()) << c.name;
        EXPECT_TRUE(journalsShown.empty()) << c.name;
    }
    ErrorLogFile = savedLog;
    EXPECT_TRUE(all(kKindDoor).empty());
    EXPECT_TRUE(all(kKindKey).empty());
}

// A plan refused for holding no set changes nothing: not even the locking system it names is added.
TEST_F(KwdImportTest, APlanWithoutASetAddsNotItsLockingSystem)
{
    const std::size_t systemsBefore = all(kKindKeySystem).size();
    const std::string namesBefore = MainDB->getHeaderValue("KeysystemNames");
    const std::string path = file("leer.kwd", "O;KWD\r\nL;1;;Anlage Neu\r\nB;Haus;H1\r\n");

    EXPECT_FALSE(ImportKwdPlanFile(path));
    ASSERT_FALSE(errors().empty());
    EXPECT_EQ(errors().back(), "Die Datei \"" + path +
                                   "\" enthält keinen Datensatz: keine Zylinder, Schlüssel oder Schließgruppen.\r"
                                   "Die KWD-Datei wurde nicht importiert.");
    EXPECT_EQ(all(kKindKeySystem).size(), systemsBefore);
    EXPECT_EQ(MainDB->getHeaderValue("KeysystemNames"), namesBefore);
}

TEST_F(KwdImportTest, AFileOfManyLinesImportsWithinTheSizeLimit)
{
    // More than 100,000 lines used to be refused whatever they held; only the file's size bounds it now. Empty lines
    // and lines of a kind the import passes over ("G") in any number between the records.
    std::string text = kwd({"L;1;;Anlage A"}) + std::string(200000, '\n');
    for (int i = 1; i <= 3; ++i) {
        const std::string n = std::to_string(i);
        text += "D;Z" + n + ";;;;" + n + ";;;;;;;1;;;;;C" + n + "\r\nK;" + n + ";;;;;;;;;;;1;;;;;C" + n + "\r\nC;C" +
                n + ";;" + n + ";;E\r\n";
        for (int g = 0; g < 40000; ++g)
            text += "G;x\r";
    }
    ASSERT_TRUE(importText(text));
    EXPECT_TRUE(errors().empty()) << errors().front();
    EXPECT_EQ(all(kKindCylinder).size(), 3u);
    EXPECT_EQ(all(kKindKey).size(), 3u);
}

TEST_F(KwdImportTest, TheMenuEntryImportsTheChosenFileAndACancelEndsSilently)
{
    const std::string path = file("plan.kwd", f2());
    std::vector<TPlanOpenDialog> asked;
    setPlanFileChooser([&](const TPlanOpenDialog& dialog, std::string& chosen) {
        asked.push_back(dialog);
        if (asked.size() > 1)
            return false;
        chosen = path;
        return true;
    });
    EXPECT_TRUE(ImportKwdFile());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "KWD importieren");
    EXPECT_EQ(asked[0].filter, "KWD  (*.kwd)|*.kwd|all files|*.*");
    EXPECT_EQ(asked[0].defaultExtension, ".kwd");
    EXPECT_NE(named_(kKindCylinder, "Z1"), 0);

    const std::size_t boxesBefore = dialogs.requests().size();
    EXPECT_FALSE(ImportKwdFile());
    EXPECT_EQ(dialogs.requests().size(), boxesBefore);
}

} // namespace
