// Conversions into doors with cylinders and keys that lock cylinders, and the derived keys and cylinders.
#include "BulkToolFixture.h"

#include "admin/BulkChange.h"
#include "admin/Conversions.h"
#include "foundation/WaitPanelUnit.h"
#include "store/ItemKinds.h"
#include "store/MiniDBGuards.h"
#include "store/RecordLookups.h"
#include "store/RecordParseCount.h"

#include <functional>
#include <string>
#include <vector>

namespace admintest
{
namespace
{

// Drives the conversions that turn a door's typed cylinder details, key-to-door links and locking
// numbers into cylinder and key records, and checks the links and fields they leave. Each test
// builds its records with the helpers and saves them, then starts a command whose question is
// answered beforehand, or calls the worker inside RunBulkChange, and reads the result back from
// db. Some tests check the outcome. Others compare RecordParseCount before and after a run, so
// that a lookup falling back to one search per record shows up as a broken bound.
class ConversionsTest : public BulkToolTest
{
protected:
    // System, cylinder name and length are passed as text because the door holds them as typed
    // details, not as a link. System 1 is therefore "1" here but the number 1 in cylinder().
    std::int32_t door(const std::string& name, const std::string& keySystem, const std::string& cyl,
                      const std::string& length = {})
    {
        const std::int32_t id = named(kKindDoor, name);
        db.setFieldIfValue(id, "ks", keySystem);
        db.setFieldIfValue(id, "cyl", cyl);
        db.setFieldIfValue(id, "len", length);
        return id;
    }
    // k603 is the locking number that the key tools match on. Left out, it gives a cylinder that
    // only its name, system and length can identify.
    std::int32_t cylinder(const std::string& name, std::int32_t keySystem, const std::string& k603 = {},
                          const std::string& length = {})
    {
        const std::int32_t id = inSystem(kKindCylinder, name, keySystem);
        db.setFieldIfValue(id, "k603", k603);
        db.setFieldIfValue(id, "len", length);
        return id;
    }
    int countCylinders() { return db.countActive(kKindCylinder); }
    int countKeys() { return db.countActive(kKindKey); }
};

TEST_F(ConversionsTest, ADoorMatchingAnExistingCylinderIsLinkedWithoutCountingANewOne)
{
    // Name, system and length all equal the details typed at Tür 1, so the run has a cylinder to
    // link and none to make.
    const std::int32_t existing = cylinder("Z1", 1, {}, "30/35");
    const std::int32_t matching = door("Tür 1", "1", "Z1", "30/35");
    // No cylinder Z2 exists, so converting this door by mistake would raise the cylinder count to
    // 2 and the number in the message to 1.
    const std::int32_t noSystem = door("Tür 2", "", "Z2");
    db.flushCacheAndSaveDB();
    // The answer is queued before the command starts, because the command asks its question while
    // it runs.
    dialogs.answer(mrYes);
    ConvertCylsCommand();
    EXPECT_EQ(infos(), std::vector<std::string>{"Es wurden 0 neue Zylinder extrahiert."});
    EXPECT_EQ(links(matching, kKindCylinder), std::vector<std::int32_t>{existing});
    // Once the link carries the details, the typed copies are emptied, the locking system
    // included.
    for (const char* field : {"cyl", "len", "ks"})
        EXPECT_EQ(db.getField(matching, field), "") << field;
    EXPECT_TRUE(links(noSystem, kKindCylinder).empty()) << "a door without locking system is never converted";
    EXPECT_EQ(db.getField(noSystem, "cyl"), "Z2");
    EXPECT_EQ(countCylinders(), 1);
    EXPECT_EQ(shownPages, std::vector<int>{3});
}

TEST_F(ConversionsTest, TypedDetailsBecomeANewCylinderOfTheDoorsSystem)
{
    const std::int32_t typed = door("Tür 1", "2", "Z7", "40");
    db.setField(typed, "pos", "oben");
    db.flushCacheAndSaveDB();
    // The worker is called without the command's dialog. Its return value counts the cylinders
    // made, here the one for Z7.
    EXPECT_TRUE(RunBulkChange(
        {}, [](TMiniDB& bulkDb, IWaitPanel* panel) { EXPECT_EQ(ExtractCylindersFromDoors(bulkDb, panel), 1); }));
    const std::vector<std::int32_t> cylinders = links(typed, kKindCylinder);
    ASSERT_EQ(cylinders.size(), 1u);
    EXPECT_EQ(db.getField(cylinders.front(), "n"), "Z7");
    EXPECT_EQ(db.getField(cylinders.front(), "ks"), "2");
    EXPECT_EQ(db.getField(cylinders.front(), "len"), "40");
    // The position moves along with name, system and length, although it plays no part in finding
    // a cylinder.
    EXPECT_EQ(db.getField(cylinders.front(), "pos"), "oben");
}

// The extraction finds a door's cylinder in an index, not by a search over every cylinder per door: the cylinder it
// links is the one that search finds (the first in record order by locking system, name and length as the name
// comparison takes them, a cylinder made earlier in the run included), on a client with duplicates and case
// differences.
TEST_F(ConversionsTest, ExtractionLinksTheCylinderTheSearchByNameAndLengthFinds)
{
    const std::int32_t first = cylinder("Z1", 1, {}, "30/35");
    (void)cylinder("Z1", 1, {}, "30/35"); // a duplicate: never taken
    // Differs from the first cylinder in length, while its name differs only in case. T3 types Z1
    // with 30/40 and must land here, so length decides where the names count as equal.
    const std::int32_t otherLength = cylinder("z1", 1, {}, "30/40");
    const std::int32_t otherSystem = cylinder("Z1", 2, {}, "30/35");
    // T5 types "z  2" with two blanks and in lower case and still finds this one, so neither case
    // nor the number of blanks between the parts tells names apart. The empty length has to match
    // as well.
    const std::int32_t noLength = cylinder("Z 2", 1);
    struct Door {
        const char* name;
        const char* keySystem;
        const char* cyl;
        const char* length;
        std::int32_t linked; // -1: a cylinder made by the run
    };
    // The order of the rows matters. T7 must come after T6, whose new cylinder it shares, and the
    // last checks address T6 to T9 as ids[5] to ids[8]. T1 to T5 find existing cylinders; T6, T8,
    // T9 and T10 each need a new one.
    const Door doors[] = {
        {"T1", "1", "z1", " 30/35", first},
        {"T2", "1", "Z1 ", "30/35", first},
        {"T3", "1", "Z1", "30/40", otherLength},
        {"T4", "2", "z1", "30/35", otherSystem},
        {"T5", "1", "z  2", "", noLength},
        {"T6", "1", "Neu", "40", -1},
        {"T7", "1", "NEU", "40 ", -1},
        {"T8", "1", "neu", "45", -1},
        {"T9", "3", "Neu", "40", -1},
        {"T10", "1", "Z1", "30/36", -1},
    };
    // Filled in step with doors, so ids[i] belongs to doors[i].
    std::vector<std::int32_t> ids;
    for (const Door& d : doors)
        ids.push_back(door(d.name, d.keySystem, d.cyl, d.length));
    db.flushCacheAndSaveDB();
    int made = 0;
    EXPECT_TRUE(RunBulkChange(
        {}, [&](TMiniDB& bulkDb, IWaitPanel* panel) { made = ExtractCylindersFromDoors(bulkDb, panel); }));
    EXPECT_EQ(made, 4) << "Neu/40 in system 1 once, Neu/45, Neu/40 in system 3, Z1/30/36";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const Door& d = doors[i];
        const std::vector<std::int32_t> linked = links(ids[i], kKindCylinder);
        ASSERT_EQ(linked.size(), 1u) << d.name;
        // The plain search serves as the reference. It runs after the conversion, so it also sees
        // the cylinders just made, and it needs the typed system as a number.
        const std::int32_t searched =
            FindCylinderByNameAndLength(d.cyl, static_cast<std::int32_t>(std::stoi(d.keySystem)), d.length);
        EXPECT_EQ(linked.front(), searched) << d.name;
        // The doors were created after the prepared cylinders, so ids.back() is the highest id
        // before the run. As ids rise, a greater one can only belong to a cylinder the run made.
        if (d.linked > 0)
            EXPECT_EQ(linked.front(), d.linked) << d.name;
        else
            EXPECT_GT(linked.front(), ids.back()) << d.name << " links a cylinder made by the run";
    }
    EXPECT_EQ(links(ids[5], kKindCylinder), links(ids[6], kKindCylinder)) << "NEU is Neu";
    // T8 differs from T6 only in length (45 against 40) and T9 only in system (3 against 1).
    // Either difference is enough for a separate cylinder.
    EXPECT_NE(links(ids[5], kKindCylinder), links(ids[7], kKindCylinder));
    EXPECT_NE(links(ids[5], kKindCylinder), links(ids[8], kKindCylinder));
}

TEST_F(ConversionsTest, NamingLikeKeysTakesOnlyDoorsWithExactlyOneKey)
{
    const std::int32_t one = door("Tür 1", "1", "");
    const std::int32_t key = keyIn("Haupt", 1);
    // The second name has to reach the new cylinder along with the first.
    db.setField(key, "n2", "HS");
    db.link(one, key, kKindDoor, kKindKey);
    // Two keys offer two names, A and B, so naming by key has no single one to take and passes
    // this door over.
    const std::int32_t two = door("Tür 2", "1", "");
    db.link(two, keyIn("A", 1), kKindDoor, kKindKey);
    db.link(two, keyIn("B", 1), kKindDoor, kKindKey);
    const std::int32_t none = door("Tür 3", "1", "");
    db.flushCacheAndSaveDB();
    dialogs.answer(mrNo); // button 2: like keys
    DoorsToCylsCommand();
    EXPECT_EQ(infos(), std::vector<std::string>{"Es wurde 1 neuer Zylinder extrahiert."});
    const std::vector<std::int32_t> made = links(one, kKindCylinder);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(db.getField(made.front(), "n"), "Haupt");
    EXPECT_EQ(db.getField(made.front(), "n2"), "HS");
    EXPECT_TRUE(links(two, kKindCylinder).empty());
    EXPECT_TRUE(links(none, kKindCylinder).empty());

    // The second run meets the two doors the first one passed over. They still have no cylinder,
    // so each now gets one under its own name.
    dialogs.answer(mrYes); // button 1: like doors
    DoorsToCylsCommand();
    // at(0) throws when no cylinder is linked, which fails the test instead of reading past the
    // end of the vector.
    EXPECT_EQ(db.getField(links(two, kKindCylinder).at(0), "n"), "Tür 2");
    EXPECT_EQ(db.getField(links(none, kKindCylinder).at(0), "n"), "Tür 3");
}

TEST_F(ConversionsTest, KeyDoorLinksBecomeCylinderLinksExceptForKeysInGroups)
{
    // The door has no typed system. The only system that can be compared with a key's is that of
    // its linked cylinder, system 1.
    const std::int32_t d = door("Tür 1", "", "");
    const std::int32_t c = cylinder("Z1", 1);
    db.link(d, c, kKindDoor, kKindCylinder);
    const std::int32_t plain = keyIn("K1", 1);
    db.link(plain, d, kKindKey, kKindDoor);
    // Same system and same door as K1. The group link added below is the only difference, so it
    // alone must keep the door link in place.
    const std::int32_t grouped = keyIn("K2", 1);
    db.link(grouped, d, kKindKey, kKindDoor);
    db.link(grouped, named(kKindGroup, "G"), kKindKey, kKindGroup);
    // A key of system 2 cannot take over a cylinder of system 1, so its door link stays although
    // it is in no group.
    const std::int32_t otherSystem = keyIn("K3", 2);
    db.link(otherSystem, d, kKindKey, kKindDoor);
    db.flushCacheAndSaveDB();
    dialogs.answer(mrYes);
    ConvertKeysCommand();
    EXPECT_EQ(infos(), std::vector<std::string>{"Bei 1 Schlüssel wurden die Zuordnungen aktualisiert."});
    // The link is moved, not copied: K1 gains the cylinder and loses the door.
    EXPECT_EQ(links(plain, kKindCylinder), std::vector<std::int32_t>{c});
    EXPECT_TRUE(links(plain, kKindDoor).empty());
    EXPECT_EQ(links(grouped, kKindDoor), std::vector<std::int32_t>{d});
    EXPECT_EQ(links(otherSystem, kKindDoor), std::vector<std::int32_t>{d});
    EXPECT_EQ(shownPages, std::vector<int>{5});
}

TEST_F(ConversionsTest, AnUndefinedKeyGetsEveryCylinderOfItsLockingNumberAndCountsOnce)
{
    // The third argument is the locking number. The key has no kt yet, which makes it an undefined
    // one, and the run sets kt to 1 when it links the cylinders.
    const std::int32_t key = keyIn("K1", 1, "A7");
    const std::int32_t c1 = cylinder("Z1", 1, "A7");
    const std::int32_t c2 = cylinder("Z2", 1, "A7");
    // The same number in system 2 must stay unlinked, as a locking number counts only within its
    // system.
    cylinder("Z3", 2, "A7");
    const std::int32_t group = keyIn("GS", 1, "A7");
    // With kt already set, the key is no longer undefined. The run leaves it alone although number
    // and system match Z1 and Z2.
    db.setField(group, "kt", "2");
    db.flushCacheAndSaveDB();
    SingleKeysCommand();
    EXPECT_EQ(links(key, kKindCylinder), (std::vector<std::int32_t>{c1, c2}));
    EXPECT_EQ(db.getField(key, "kt"), "1");
    EXPECT_TRUE(links(group, kKindCylinder).empty());
    // The message counts keys, not links: two cylinders were linked, but to one key.
    EXPECT_EQ(infos(),
              std::vector<std::string>{"1 zuvor undefinierter Schlüssel schließt nun seine gleichnamigen Zylinder."});
}

// Many keys of one door that has one cylinder: the door and its cylinder are read once, not once for every key.
TEST_F(ConversionsTest, KeysOfOneDoorReadTheDoorOnce)
{
    constexpr int kKeys = 80;
    const std::int32_t d = named(kKindDoor, "T");
    const std::int32_t c = cylinder("Z", 1);
    db.link(d, c, kKindDoor, kKindCylinder);
    std::vector<std::int32_t> keys;
    for (int i = 0; i < kKeys; ++i) {
        keys.push_back(keyIn("K" + std::to_string(i), 1));
        db.link(keys.back(), d, kKindKey, kKindDoor);
    }
    db.flushCacheAndSaveDB();
    dialogs.answer(mrYes);
    const std::int64_t before = RecordParseCount();
    ConvertKeysCommand();
    // The bound is 160 parsed records. Reading the door and its cylinder again for each of the 80
    // keys would alone come to 160 and miss the strict limit, before a single key is counted.
    EXPECT_LT(RecordParseCount() - before, 2 * kKeys);
    EXPECT_TRUE(links(d, kKindKey).empty());
    // Compares the whole list, so the cylinder must hold all 80 keys, in the order they were made.
    EXPECT_EQ(links(c, kKindKey), keys);
}

// Many keys of a system, each with a cylinder of its own number: the system's cylinders are read once, not once
// for every key.
TEST_F(ConversionsTest, SingleKeysReadTheCylindersOfTheirSystemOnce)
{
    constexpr int kKeys = 80;
    std::vector<std::int32_t> keys, cylinders;
    for (int i = 0; i < kKeys; ++i) {
        cylinders.push_back(cylinder("Z" + std::to_string(i), 1, "A" + std::to_string(i)));
        keys.push_back(keyIn("K" + std::to_string(i), 1, "A" + std::to_string(i)));
    }
    db.flushCacheAndSaveDB();
    const std::int64_t before = RecordParseCount();
    SingleKeysCommand();
    // There are 160 records, and the bound of 1600 allows ten reads of each. Going through the 80
    // cylinders again for each of the 80 keys would take 6400.
    EXPECT_LT(RecordParseCount() - before, 10 * 2 * kKeys);
    // Key i has number Ai, as has cylinder i alone, so each key must end with exactly that one
    // link.
    for (int i = 0; i < kKeys; ++i)
        EXPECT_EQ(links(keys[static_cast<std::size_t>(i)], kKindCylinder),
                  std::vector<std::int32_t>{cylinders[static_cast<std::size_t>(i)]});
}

TEST_F(ConversionsTest, NewKeysByLockingNumberSkipCylindersWithoutOne)
{
    const std::int32_t numbered = cylinder("Z1", 1, "A1");
    // Has a name but no locking number, so the first run, which names keys by number, has nothing
    // to call its key.
    const std::int32_t plain = cylinder("Z2", 1);
    db.setField(plain, "n2", "Nord");
    db.flushCacheAndSaveDB();
    TFixedChoices choices;
    // This answer names the new keys by locking number. The mrYes further down names them like
    // their cylinders.
    dialogs.answer(mrNo);
    NewKeysCommand(choices, "Schlüssel erzeugen");
    ASSERT_EQ(countKeys(), 1);
    const std::int32_t key = links(numbered, kKindKey).at(0);
    EXPECT_EQ(db.getField(key, "n"), "A1");
    EXPECT_EQ(db.getField(key, "k603"), "A1");
    EXPECT_EQ(db.getField(key, "ks"), "1");
    EXPECT_TRUE(links(plain, kKindKey).empty());

    // Z1 has its key by now, so this run is about Z2, which the first one skipped.
    dialogs.answer(mrYes);
    NewKeysCommand(choices, "Schlüssel erzeugen");
    const std::int32_t named2 = links(plain, kKindKey).at(0);
    EXPECT_EQ(db.getField(named2, "n"), "Z2");
    EXPECT_EQ(db.getField(named2, "n2"), "Nord");
    // The key gets no locking number made up from the name.
    EXPECT_EQ(db.getField(named2, "k603"), "");
}

TEST_F(ConversionsTest, CylindersLikeKeysAreMadeOnlyOnce)
{
    const std::int32_t key = keyIn("K1", 1, "A1");
    db.flushCacheAndSaveDB();
    TFixedChoices choices;
    NewCylsCommand(choices, "Zylinder erzeugen");
    // After the first run K1 has a cylinder and is no longer a candidate, so the repeat makes
    // nothing and reports 0.
    NewCylsCommand(choices, "Zylinder erzeugen");
    EXPECT_EQ(countCylinders(), 1);
    const std::int32_t made = links(key, kKindCylinder).at(0);
    EXPECT_EQ(db.getField(made, "k603"), "A1");
    EXPECT_EQ(infos(), (std::vector<std::string>{"Es wurde 1 Datensatz erzeugt.", "Es wurden 0 Datensätze erzeugt."}));
}

// Making a key for each of 100,000 cylinders takes seconds: the wait panel's bar moves through the candidates,
// every 8th, as the other conversions move theirs.
TEST_F(ConversionsTest, MakingCounterpartsMovesTheWaitPanelsBar)
{
    // With 20 candidates at positions 0 to 19, a step at every 8th gives 0, 8 and 16, and the
    // bar's maximum is 19.
    constexpr int kRecords = 20;
    const struct {
        const char* tool;
        std::function<void(int)> make; // record i of the case
        std::function<void()> run;
        std::function<int()> count;
    } cases[] = {
        {"keys like cylinders", [this](int i) { (void)cylinder("Z" + std::to_string(i), 1, "A" + std::to_string(i)); },
         [this] {
             TFixedChoices choices;
             dialogs.answer(mrNo);
             NewKeysCommand(choices, "Schlüssel erzeugen");
         },
         [this] { return countKeys(); }},
        {"cylinders like keys", [this](int i) { (void)keyIn("K" + std::to_string(i), 2, "B" + std::to_string(i)); },
         [] {
             TFixedChoices choices;
             // System 2 holds only this case's keys. The keys the first case made belong to system
             // 1 and stay out of this run.
             choices.keySystem = 2;
             NewCylsCommand(choices, "Zylinder erzeugen");
         },
         [this] { return countCylinders(); }},
    };
    for (const auto& c : cases) {
        {
            const TUpdateBracket update(db);
            for (int i = 0; i < kRecords; ++i)
                c.make(i);
        }
        db.flushCacheAndSaveDB();
        // Both cases share one database. The second starts with the 20 cylinders of the first, so
        // only the difference tells what this run made.
        const int before = c.count();
        int max = -1;
        std::vector<int> positions;
        // The factory keeps references to max and positions, which live for one pass of the loop.
        // It must be taken out again right after the run, before they go out of scope.
        setWaitPanelFactory([&max, &positions](const std::string&, const std::string&) {
            return std::make_unique<ProgressPanel>(max, positions);
        });
        c.run();
        setWaitPanelFactory({});
        EXPECT_EQ(c.count() - before, kRecords) << c.tool;
        EXPECT_EQ(max, kRecords - 1) << c.tool;
        EXPECT_EQ(positions, (std::vector<int>{0, 8, 16})) << c.tool;
    }
}

// The tools that make a record for each one without its counterpart look the names up in one pass: the records
// they read grow with the client, not with its square.
TEST_F(ConversionsTest, MakingCounterpartsReadsTheClientInOnePass)
{
    constexpr int kRecords = 150;
    struct Case {
        const char* tool;
        std::function<void(int)> make; // record i of the case
        std::function<int(TMiniDB&, IWaitPanel*)> run;
    };
    // Systems 1, 2 and 3 keep the cases apart in the shared database, so each run makes exactly
    // kRecords records.
    const Case cases[] = {
        {"keys like cylinders", [this](int i) { (void)cylinder("Z" + std::to_string(i), 1, "A" + std::to_string(i)); },
         [](TMiniDB& bulkDb, IWaitPanel*) { return CreateKeysLikeCylinders(bulkDb, 1, false); }},
        {"cylinders like keys", [this](int i) { (void)keyIn("K" + std::to_string(i), 2, "B" + std::to_string(i)); },
         [](TMiniDB& bulkDb, IWaitPanel*) { return CreateCylindersLikeKeys(bulkDb, 2); }},
        {"cylinders for doors", [this](int i) { (void)door("Tür " + std::to_string(i), "3", ""); },
         [](TMiniDB& bulkDb, IWaitPanel* panel) { return CreateCylindersForDoors(bulkDb, false, panel); }},
    };
    for (const Case& c : cases) {
        {
            const TUpdateBracket update(db);
            for (int i = 0; i < kRecords; ++i)
                c.make(i);
        }
        db.flushCacheAndSaveDB();
        // Counted before the run and including what earlier cases left: 150 records in the first
        // case, 450 in the second and 750 in the third. The bound below therefore grows with the
        // client.
        const int records = db.countActive(kKindKey) + db.countActive(kKindCylinder) + db.countActive(kKindDoor);
        int made = 0;
        const std::int64_t before = RecordParseCount();
        EXPECT_TRUE(RunBulkChange({}, [&](TMiniDB& bulkDb, IWaitPanel* panel) { made = c.run(bulkDb, panel); }));
        const std::int64_t parsed = RecordParseCount() - before;
        EXPECT_EQ(made, kRecords) << c.tool;
        // A search per candidate reads about kRecords * kRecords / 2 records.
        EXPECT_LE(parsed, 20 * records) << c.tool;
    }
}

} // namespace
} // namespace admintest
