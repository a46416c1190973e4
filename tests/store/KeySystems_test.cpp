// Locking-system numbers and names, the name table in the data file's header, kind-9 records, key types and the
// keys that open a door.
#include "CoreModelTestSupport.h"

#include "foundation/ItemListUnit.h"
#include "foundation/StringList.h"
#include "platform/FileLock.h"
#include "store/AccessProtectUnit.h"
#include "store/MiniDBGuards.h"

namespace
{

using Ids = std::vector<std::int32_t>;

// Checks the numbering and naming of locking systems against a real data file. The names live in
// CoreWords, one slot per number, and travel between there and the header entry "KeysystemNames"
// through LoadKeySystemNames and SaveKeySystemNames. Tests that rely on names therefore load
// first, then look up or change slots, and compare both the slots and the header, since the two
// can differ. Later tests follow the numbers into records, from the system a door or key uses up
// to the keys that open a door.
class KeySystemsTest : public CoreModelTest
{
protected:
    // Slot numbers start at 1, so slot 1 is the word right after kKeySystemWordBase. This reads
    // memory alone; what was saved must be checked through the header value.
    std::string slotName(int n) { return CoreWords[static_cast<std::size_t>(kKeySystemWordBase + n)]; }
    // Opens a fresh data file in a folder of its own whose header holds the given names.
    void openClientWithNames(const std::string& folder, const std::string& names)
    {
        db.closeDB();
        const std::string path = (dir.path() / folder).string();
        // ASSERT_TRUE leaves its function without a value, which is why this helper returns void.
        ASSERT_TRUE(db.openDB(path, "Data", "Clavora"));
        if (!names.empty())
            db.setHeaderValue("KeysystemNames", names);
        // The load must follow the header change, because the slots are filled from that text.
        LoadKeySystemNames();
    }
    // Holds the write-access lock file as another workstation would.
    FileLock blockWriteAccess()
    {
        FileLock other;
        // EXPECT_EQ instead of ASSERT_EQ, since a function that returns a value cannot use the
        // fatal form. The caller keeps the returned object for as long as saving is to be refused.
        EXPECT_EQ(other.acquire(db.writeAccess()->lockFilePath()), LockOutcome::Acquired);
        return other;
    }
};

TEST_F(KeySystemsTest, HeaderTextFillsTheSlots)
{
    struct Case {
        std::string header;
        std::vector<std::string> slotNames; // slots 1..4 after the load
    };
    // Within one data file, a short table leaves slots 1..3 as they were (here: x1..x3); slot 4 on is cleared.
    const Case cases[] = {
        {"a,,c", {"a", "", "c", ""}},
        {"a", {"a", "x2", "x3", ""}},
        {"-", {"x1", "x2", "x3", ""}},
        {"a,b,c,d", {"a", "b", "c", "d"}},
        {"\"Haus Nord\",Süd", {"Haus Nord", "Süd", "x3", ""}},
    };
    // This load makes the data file the current one, so the loads in the loop are repeats that
    // leave unnamed slots 1 to 3 alone. A first load would put default names there, as
    // AnotherClientStartsFromTheDefaultNames shows.
    LoadKeySystemNames();
    for (const Case& c : cases) {
        // The marks tell the outcomes apart: "x2" means the slot was left alone, an empty text
        // that it was cleared or given an empty item. With "a" the slots become a, x2, x3 and
        // empty; with "a,,c" slot 2 is emptied by its item.
        for (int n = 1; n <= 4; ++n)
            CoreWords[static_cast<std::size_t>(kKeySystemWordBase + n)] = "x" + std::to_string(n);
        db.setHeaderValue("KeysystemNames", c.header);
        LoadKeySystemNames();
        for (int n = 1; n <= 4; ++n)
            EXPECT_EQ(slotName(n), c.slotNames[static_cast<std::size_t>(n - 1)]) << c.header << " slot " << n;
    }
}

TEST_F(KeySystemsTest, MissingHeaderIsWrittenAsEmptyTable)
{
    LoadKeySystemNames();
    EXPECT_EQ(db.getHeaderValue("KeysystemNames"), "-");
    bool found = false;
    // The test never saves, so finding the line in the file shows that the load itself wrote it.
    // The "-" is read back as a table without names, not as a name for slot 1.
    for (const std::string& line : fileLines(db.fileName()))
        found = found || line == "KeysystemNames=-";
    EXPECT_TRUE(found);
}

TEST_F(KeySystemsTest, AnotherClientStartsFromTheDefaultNames)
{
    openClientWithNames("first", "Nord,Süd,West");
    EXPECT_EQ(slotName(3), "West");
    // The second client has only one name of its own: slots 2 and 3 must not keep the first client's names.
    openClientWithNames("second", "Ost");
    EXPECT_EQ(slotName(1), "Ost");
    EXPECT_EQ(slotName(2), "Anlage2");
    EXPECT_EQ(slotName(3), "Anlage3");
    // Saving the second client's table writes none of the first client's names into it.
    ASSERT_TRUE(SaveKeySystemNames());
    EXPECT_EQ(db.getHeaderValue("KeysystemNames"), "Ost,Anlage2,Anlage3");
}

// The saved text ends at the highest filled slot, here 5. The emptied slots 2 and 4 stay as empty
// items, because an item's position is its system number; dropping them would move "Anlage3" to
// number 2.
TEST_F(KeySystemsTest, SavedTableDropsTrailingEmptySlots)
{
    LoadKeySystemNames();
    CoreWords[kKeySystemWordBase + 2].clear();
    CoreWords[kKeySystemWordBase + 5] = "Fünf, mit Komma";
    ASSERT_TRUE(SaveKeySystemNames());
    EXPECT_EQ(db.getHeaderValue("KeysystemNames"), "Anlage1,,Anlage3,,\"Fünf, mit Komma\"");
    LoadKeySystemNames();
    EXPECT_EQ(slotName(5), "Fünf, mit Komma");
}

TEST_F(KeySystemsTest, NamesOfNumbers)
{
    LoadKeySystemNames();
    const std::int32_t house = named(2, "Haus", "A");
    db.setField(house, "ks", "1001");
    // A building's own system is numbered by its record id plus kOwnKeySystemMark, not by the
    // stored 1001, which has no name in the cases below.
    const std::int32_t number = house + kOwnKeySystemMark;
    const std::pair<std::int32_t, std::string> cases[] = {
        {1, "Anlage1"}, {4, ""}, {0, ""}, {501, ""}, {700, ""}, {1001, ""}, {number, "Haus [A]"}, {-3, ""}};
    for (const auto& [n, name] : cases)
        EXPECT_EQ(KeySystemName(n), name) << n;

    const std::int32_t door = inSystem(3, "101", number);
    EXPECT_EQ(KeySystemNameOfItem(door), "Haus [A]");

    TStringList list;
    AddNamedKeySystems(list, false);
    AddBuildingKeySystems(list, false);
    // The second call appends to the list: three default names at 0 to 2, then the building at 3.
    // Each building entry carries its system number as the object value.
    ASSERT_EQ(list.count(), 4);
    EXPECT_EQ(list[3], "Haus [A]");
    EXPECT_EQ(list.objectInt(3), number);
}

TEST_F(KeySystemsTest, NumberOfNameFindsOrAddsAndSaves)
{
    LoadKeySystemNames();
    EXPECT_EQ(KeySystemNumberOfName(""), 0);
    EXPECT_EQ(KeySystemNumberOfName("anlage2"), 2); // letter case ignored
    const std::int32_t house = named(2, "Werk");
    db.setField(house, "ks", "1001");
    EXPECT_EQ(KeySystemNumberOfName("WERK"), house + kOwnKeySystemMark);

    // An unknown name takes the first empty slot, 4 after the three defaults, and is saved at
    // once. That is why the database is unmodified afterwards, and why asking again in other
    // letter case gives 4 and not 5.
    EXPECT_EQ(KeySystemNumberOfName("Nebengebäude"), 4);
    EXPECT_EQ(db.getHeaderValue("KeysystemNames"), "Anlage1,Anlage2,Anlage3,Nebengebäude");
    EXPECT_FALSE(db.isModified());
    EXPECT_EQ(KeySystemNumberOfName("nebengebäude"), 4);
}

TEST_F(KeySystemsTest, NameTakenByAnotherWorkstationMeanwhileIsNotOverwritten)
{
    LoadKeySystemNames();
    // Another workstation adds "Lager" in slot 4 after our last load.
    {
        TMiniDB other;
        ASSERT_TRUE(other.openFile(db.fileName(), "Clavora"));
        other.setHeaderValue("KeysystemNames", "Anlage1,Anlage2,Anlage3,Lager");
        other.closeDB();
    }
    // In memory slot 4 is still empty here. The lookup reads the table from the file before
    // choosing a slot, so it sees "Lager" and takes 5; choosing from memory would give 4 and
    // overwrite the other name.
    EXPECT_EQ(KeySystemNumberOfName("Garage"), 5);
    EXPECT_EQ(db.getHeaderValue("KeysystemNames"), "Anlage1,Anlage2,Anlage3,Lager,Garage");
    EXPECT_EQ(KeySystemNumberOfName("Lager"), 4);
}

TEST_F(KeySystemsTest, UnsavedNameAnswersNoNumber)
{
    LoadKeySystemNames();
    {
        FileLock other = blockWriteAccess();
        EXPECT_EQ(KeySystemNumberOfName("Garage"), 0);
    }
    // A name that could not be saved is also taken out of its slot again. Otherwise this program
    // would use number 4 for a name that the file does not hold.
    EXPECT_EQ(slotName(4), "");
    EXPECT_EQ(db.getHeaderValue("KeysystemNames"), "-");

    // A past state is never saved: the name gets no number either.
    db.setPastState();
    EXPECT_EQ(KeySystemNumberOfName("Garage"), 0);
    EXPECT_EQ(slotName(4), "");
    EXPECT_EQ(db.getHeaderValue("KeysystemNames"), "-");
    EXPECT_EQ(KeySystemRecordByName("Garage"), 0);
    EXPECT_EQ(slotName(1), "Anlage1");
}

TEST_F(KeySystemsTest, FullTableAnswersZero)
{
    LoadKeySystemNames();
    // With each slot filled there is no empty one to hand out, so an unknown name gets 0, while
    // the name in the last slot is still found.
    for (int n = 1; n <= kKeySystemSlots; ++n)
        CoreWords[static_cast<std::size_t>(kKeySystemWordBase + n)] = "S" + std::to_string(n);
    EXPECT_EQ(KeySystemNumberOfName("S500"), 500);
    // The table is read again from the file first, so fill the file too.
    ASSERT_TRUE(SaveKeySystemNames());
    EXPECT_EQ(KeySystemNumberOfName("Neu"), 0);
}

TEST_F(KeySystemsTest, FilterListNamesSystemsInUse)
{
    LoadKeySystemNames();
    const std::int32_t house = named(2, "Werk");
    db.setField(house, "ks", "1001");
    // System 2 is used by a door and a key yet is listed once. System 1 drops out because its one
    // record is deleted, and system 9 because it has no name, leaving 2, 3 and the building's own.
    inSystem(3, "101", 2);
    inSystem(4, "S1", 2);
    inSystem(4, "S2", 3);
    const std::int32_t gone = inSystem(3, "102", 1);
    db.deleteRecord(gone);
    inSystem(4, "S3", 9); // slot 9 has no name
    FillKeySystemFilterList();
    ASSERT_NE(KeySystemFilterList, nullptr);
    const TStringList& list = *KeySystemFilterList;
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list[0], "alle von Anlage2");
    EXPECT_EQ(list.objectInt(0), 2);
    EXPECT_EQ(list[1], "alle von Anlage3");
    EXPECT_EQ(list[2], "alle von Werk");
    EXPECT_EQ(list.objectInt(2), house + kOwnKeySystemMark);
}

TEST_F(KeySystemsTest, ChoiceListHonoursHiddenSystems)
{
    LoadKeySystemNames();
    TItemList hidden;
    (void)hidden.add(2);
    // The session is given the address of the list, so the list must outlive the calls that fill
    // the choice.
    storeSession().HiddenKeySystemsOfUser = &hidden;
    TStringList items;
    FillKeySystemChoice(items, false);
    ASSERT_EQ(items.count(), 3);
    EXPECT_EQ(items[0], "-");
    EXPECT_EQ(items.objectInt(0), 0);
    EXPECT_EQ(items[1], "Anlage1");
    EXPECT_EQ(items[2], "Anlage3");

    LanguageScope english(lngEnglish, true);
    FillKeySystemChoice(items, true);
    // Four entries, not seven: the choice is emptied before it is filled again. The entry for all
    // systems carries the largest 32-bit value, which keeps it apart from 0 for no system.
    ASSERT_EQ(items.count(), 4);
    EXPECT_EQ(items[0], "(all locking systems)");
    EXPECT_EQ(items.objectInt(0), 2147483647);
    EXPECT_EQ(items[1], "(no locking system)");
    EXPECT_EQ(items.objectInt(1), 0);
}

TEST_F(KeySystemsTest, UseOfSystemsByRecords)
{
    const std::int32_t bare = inSystem(3, "ohne Zylinder", 7);
    const std::int32_t withCylinder = inSystem(3, "mit Zylinder", 7);
    const std::int32_t cylinder = inSystem(6, "Z1", 8);
    db.link(withCylinder, cylinder, 3, 6);
    // This door has no system of its own; it counts as using 9 through the linked key.
    const std::int32_t keyed = named(3, "mit Schlüssel");
    const std::int32_t key = inSystem(4, "K", 9);
    db.link(keyed, key, 3, 4);

    EXPECT_TRUE(ItemUsesKeySystem(bare, 7));
    EXPECT_FALSE(ItemUsesKeySystem(withCylinder, 7)); // the cylinder decides
    EXPECT_TRUE(ItemUsesKeySystem(withCylinder, 8));
    EXPECT_TRUE(ItemUsesKeySystem(keyed, 9));

    EXPECT_TRUE(KeySystemInUse(8));
    EXPECT_FALSE(KeySystemInUse(10));
    TItemList only;
    (void)only.add(bare);
    // With a list given, the search is limited to its records. The door in it uses 7, so 8 counts
    // as unused although a cylinder elsewhere has it.
    EXPECT_FALSE(KeySystemInUse(8, &only));
    EXPECT_EQ(FreeKeySystemNumber(), 1);
}

TEST_F(KeySystemsTest, FreeNumberWhenEveryNumberIsUsed)
{
    std::vector<std::int32_t> keys;
    {
        TUpdateBracket made(db); // saved once, not for every key
        for (int n = 1; n <= kKeySystemSlots; ++n)
            keys.push_back(inSystem(4, "K", n));
    }
    EXPECT_EQ(FreeKeySystemNumber(), 0);
    // Index 29 holds the key made with number 30, so deleting it frees exactly that number.
    db.deleteRecord(keys[29]);
    EXPECT_EQ(FreeKeySystemNumber(), 30);
}

TEST_F(KeySystemsTest, SystemRecords)
{
    LoadKeySystemNames();
    // KeySystemRecordOfNumber merely looks up and answers 0 when there is no record, whereas
    // KeySystemRecordForNumber creates one named after the slot. Asking again returns the same
    // record, even with another name.
    EXPECT_EQ(KeySystemRecordOfNumber(2), 0);
    const std::int32_t record = KeySystemRecordForNumber(2);
    ASSERT_GT(record, 0);
    EXPECT_EQ(db.getField(record, "n"), "Anlage2");
    EXPECT_EQ(KeySystemRecordForNumber(2, "anders"), record);
    EXPECT_EQ(KeySystemRecordOfNumber(2), record);

    inSystem(3, "T", 1);
    const std::int32_t imported = KeySystemRecordByName("Plan Nord");
    ASSERT_GT(imported, 0);
    // The first number no active record uses (1 the door, 2 the record above); its name is overwritten.
    EXPECT_EQ(db.getKeySystem(imported), 3);
    EXPECT_EQ(db.getField(imported, "k103"), "Plan Nord");
    EXPECT_EQ(db.getField(imported, "n"), "Plan Nord");
    EXPECT_EQ(slotName(3), "Plan Nord");
    EXPECT_EQ(db.getHeaderValue("KeysystemNames"), "Anlage1,Anlage2,\"Plan Nord\"");
    EXPECT_EQ(KeySystemRecordByName("Plan Nord"), imported);
}

// "POR-Anlage" from an XML plan beside a "por-Anlage" made a second locking system that the lists could not tell
// apart: a name that differs only in letter case is the known system, as every name lookup takes it.
TEST_F(KeySystemsTest, AnImportedNameDifferingOnlyInCaseTakesTheKnownSystem)
{
    db.setHeaderValue("KeysystemNames", "Anlage1,por-Anlage");
    LoadKeySystemNames();
    const std::int32_t record = KeySystemRecordByName("POR-Anlage");
    ASSERT_GT(record, 0);
    // The name matches slot 2 despite its capitals, so the new record gets that number and the
    // header keeps its spelling.
    EXPECT_EQ(db.getKeySystem(record), 2);
    EXPECT_EQ(db.getHeaderValue("KeysystemNames"), "Anlage1,por-Anlage") << "no second slot";
    EXPECT_EQ(KeySystemRecordByName("POR-Anlage"), record);
    EXPECT_EQ(KeySystemRecordByName("Por-Anlage"), record);
}

// The first word decides, with blanks before it and letter case ignored, and it must match whole.
// "generalhauptschlüssel" is 5 although it contains the word for 4, and "HSX" is nothing although
// it starts with "HS".
TEST_F(KeySystemsTest, ParseKeyTypes)
{
    const std::pair<std::string, int> cases[] = {
        {"hs", 4},
        {"GHS weitere Worte", 5},
        {"  ES ", 1},
        {"Hauptschlüssel", 4},
        {"GF-Gruppenschlüssel", 7},
        {"gruppenschlüssel", 2},
        {"generalhauptschlüssel", 5},
        {"X", 0},
        {"", 0},
        {"I", 0} /* one letter is no abbreviation */,
        {"OGS", 6},
        {"Einzelschlüssel", 1},
        {"HSX", 0},
    };
    for (const auto& [text, type] : cases)
        EXPECT_EQ(ParseKeyType(text), type) << text;
}

TEST_F(KeySystemsTest, KeyTypeAbbreviations)
{
    const std::pair<std::string, std::string> cases[] = {{"1", "ES"}, {"5", "GHS"}, {"9", "M"}, {"10", ""},
                                                         {"0", ""},   {"", ""},     {"x", ""}};
    for (const auto& [kt, abbrev] : cases) {
        const std::int32_t key = named(4, "K");
        // The empty case leaves the field unset, so a key without a type is covered too.
        if (!kt.empty())
            db.setField(key, "kt", kt);
        EXPECT_EQ(KeyTypeAbbrev(key), abbrev) << kt;
    }
}

// Builds one door in system 3 that keys reach in different ways: linked directly, through its
// cylinder, and through a group above the group that holds the cylinder. The master key has no
// link at all and counts by its type and system; the ring carries the cylinder's key.
class OpeningKeysTest : public KeySystemsTest
{
protected:
    void SetUp() override
    {
        KeySystemsTest::SetUp();
        LoadKeySystemNames();
        building = named(2, "Haus A");
        door = inSystem(3, "101", 3);
        db.link(door, building, 3, 2);
        db.setField(door, "flr", "EG");
        cylinder = inSystem(6, "Z101", 3);
        db.link(door, cylinder, 3, 6);
        direct = inSystem(4, "direkt", 3);
        db.link(door, direct, 3, 4);
        viaCylinder = inSystem(4, "Zylinder", 3);
        db.link(viaCylinder, cylinder, 4, 6);
        group = inSystem(7, "G", 3);
        upper = inSystem(7, "G oben", 3);
        db.link(group, cylinder, 7, 6);
        db.link(group, upper, 7, 7);
        viaGroup = inSystem(4, "Gruppe", 3);
        db.link(viaGroup, upper, 4, 7);
        master = inSystem(4, "GHS", 3);
        db.setField(master, "kt", "5");
        ring = named(14, "Bund");
        db.link(viaCylinder, ring, 4, 14);
        // Runs last, so that the list texts are built from the finished records and links.
        db.rebuildListTexts();
    }
    std::int32_t building = 0, door = 0, cylinder = 0, direct = 0, viaCylinder = 0, group = 0, upper = 0, viaGroup = 0,
                 master = 0, ring = 0;
};

TEST_F(OpeningKeysTest, KeysOpeningADoor)
{
    // The first flag adds the general master key, the second the rings that carry a key found. The
    // order is direct keys, then those of cylinders, then those of groups.
    EXPECT_EQ(ids(*KeysOpeningItem(door, false, false)), (Ids{direct, viaCylinder, viaGroup}));
    EXPECT_EQ(ids(*KeysOpeningItem(door, true, false)), (Ids{direct, viaCylinder, viaGroup, master}));
    EXPECT_EQ(ids(*KeysOpeningItem(door, true, true)), (Ids{direct, viaCylinder, viaGroup, master, ring}));
    EXPECT_EQ(GeneralMasterKeyOf(3), master);
    EXPECT_EQ(GeneralMasterKeyOf(0), 0);
    EXPECT_EQ(GeneralMasterKeyOf(4), 0);

    // A door without cylinders gets the general master key of its own system.
    const std::int32_t bare = inSystem(3, "102", 3);
    EXPECT_EQ(ids(*KeysOpeningItem(bare, true, false)), (Ids{master}));
    EXPECT_EQ(ids(*KeysOpeningItem(bare, false, false)), Ids{});
}

TEST_F(OpeningKeysTest, DoorTextsOfKeys)
{
    EXPECT_EQ(DoorsOfKeyText(viaGroup)->text(), "101  (EG / Haus A)\r\n");
    // A general master key is described by its system instead of door by door; a key that opens
    // nothing gets "-".
    EXPECT_EQ(DoorsOfKeyText(master)->text(), "alle von Anlage3\r\n");
    const std::int32_t lonely = named(4, "ohne Tür");
    EXPECT_EQ(DoorsOfKeyText(lonely)->text(), "-\r\n");

    // A second door, and a deleted one, reached twice: sorted, each once, the deleted one left out.
    const std::int32_t second = named(3, "099");
    const std::int32_t gone = named(3, "100");
    db.link(direct, second, 4, 3);
    db.link(direct, gone, 4, 3);
    // The key is already linked to door 101 directly, so this cylinder gives a second way to the
    // same door, which must still appear once.
    db.link(direct, cylinder, 4, 6);
    db.deleteRecord(gone);
    TStringList list;
    AssignDoorsOfKeyText(direct, list);
    EXPECT_EQ(list.text(), "099\r\n101  (EG / Haus A)\r\n");
}

TEST_F(OpeningKeysTest, CylindersLinkedByLockingNumber)
{
    db.setField(cylinder, "k603", "A12");
    const std::int32_t other = inSystem(6, "Z102", 3);
    db.setField(other, "k603", "A12");
    const std::int32_t foreign = inSystem(6, "Z900", 4);
    db.setField(foreign, "k603", "A12");
    const std::int32_t key = inSystem(4, "neu", 3);
    // Two cylinders match, in the key's own system 3; the one in system 4 has the same text but is
    // left out. The result counts new links, so the repeated call below answers 0.
    EXPECT_EQ(LinkCylindersByK603(key, "A12"), 2);
    EXPECT_TRUE(db.isLinked(key, 6, cylinder));
    EXPECT_TRUE(db.isLinked(other, 4, key));
    EXPECT_FALSE(db.isLinked(key, 6, foreign));
    EXPECT_EQ(LinkCylindersByK603(key, "A12"), 0);
    EXPECT_EQ(LinkCylindersByK603(key, "a12"), 0);
}

} // namespace
