#include "RecordTestSupport.h"

#include "foundation/StringList.h"
#include "store/StoredValue.h"

namespace
{

std::string decoded(const TQStringList& fields, const char* key)
{
    return decodeStoredValue(fields.getValue(key));
}

// "n" with "n2" in brackets, as buildings and keys show it.
std::string nameWithSecond(TMiniDB&, std::int32_t, const TQStringList& fields, std::uint8_t)
{
    std::string n = decoded(fields, "n"), n2 = decoded(fields, "n2");
    if (n.empty() || n2.empty())
        return n;
    return n + " [" + n2 + "]";
}

// The name, then the department after the mode character.
std::string withDepartment(TMiniDB&, std::int32_t, const TQStringList& fields, char mode)
{
    return decoded(fields, "n") + mode + decoded(fields, "Abt");
}

std::string upperName(TMiniDB&, std::int32_t, const TQStringList& fields, char)
{
    std::string n = decoded(fields, "n");
    for (char& c : n)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return n;
}

// The door's name with the display name of its building: reads another record while texts are built.
std::string doorWithBuilding(TMiniDB& db, std::int32_t id, const TQStringList& fields, char mode)
{
    std::int32_t building = db.firstLink(id, 2);
    return decoded(fields, "n") + mode + db.getField(building, "n");
}

class DisplayNamesTest : public RecordTest
{
protected:
    void install(TMiniDB& target)
    {
        for (std::uint8_t kind : {2, 4, 6, 14})
            target.setNameBuilder(kind, nameWithSecond);
        target.setFormatter(5, withDepartment);
        target.setFormatter(3, doorWithBuilding);
    }
};

TEST_F(DisplayNamesTest, BuildersAndFormattersFollowEveryChange)
{
    install(db);
    openEmpty();
    std::int32_t building = db.newNamedRecord(2, "Haus", "Nord");
    std::int32_t user = db.newNamedRecord(1, "anna", "zweiter");
    std::int32_t person = db.newNamedRecord(5, "Meier", "");
    db.setField(person, "Abt", "Einkauf");
    std::int32_t door = db.newNamedRecord(3, "101", "");
    db.link(door, building, 3, 2);
    db.updateListText(door);

    EXPECT_EQ(db.getDisplayName(building), "Haus [Nord]");
    EXPECT_EQ(db.getDisplayName(user), "anna");                // no builder: only "n"
    EXPECT_EQ(db.getListText(building, false), "Haus [Nord]"); // no formatter: the display name
    EXPECT_EQ(db.getListText(person, false), "Meier\t");       // "Abt" came after the name
    db.setField(person, "n", "Meyer");
    EXPECT_EQ(db.getListText(person, false), "Meyer\tEinkauf");
    EXPECT_EQ(db.getListText(door, false), "101\tHaus");
    EXPECT_EQ(db.formatItem(person, true, '/'), "Meyer/Einkauf");
    db.deleteField(building, "n2");
    EXPECT_EQ(db.getDisplayName(building), "Haus");

    // A reload builds both caches anew, with formatters that read other records.
    db.flushCacheAndSaveDB();
    TMiniDB again;
    install(again);
    ASSERT_TRUE(again.openDB(dir.path().string(), "Daten", "Clavora"));
    again.setField(person, "r", "offen"); // a pending change of the current record survives the rebuild
    EXPECT_EQ(again.getListText(door, false), "101\tHaus");
    EXPECT_EQ(again.getListText(person, false), "Meyer\tEinkauf");
    EXPECT_EQ(again.currentRecordId(), person);
    EXPECT_TRUE(again.currentChanged());
    again.rebuildListTexts();
    EXPECT_EQ(again.currentRecordId(), person);
    EXPECT_EQ(again.getField(person, "r"), "offen");

    for (std::int32_t id : {0, -1, db.lastId() + 1, 5000}) {
        EXPECT_EQ(db.getDisplayName(id), "") << id;
        EXPECT_EQ(db.getListText(id, false), "") << id;
        EXPECT_EQ(db.formatItem(id, false, '\t'), "") << id;
    }
    ASSERT_TRUE(db.deleteRecord(person));
    EXPECT_EQ(db.getListText(person, true), "");
    EXPECT_EQ(db.getActiveDisplayName(person), "");
    EXPECT_EQ(db.getDisplayName(person), "Meyer");
}

TEST_F(DisplayNamesTest, SwappedFormatterIsReturnedAndRestores)
{
    install(db);
    openEmpty();
    std::int32_t a = db.newNamedRecord(5, "Meier", "");
    db.setField(a, "Abt", "Lager");
    std::int32_t b = db.newNamedRecord(5, "Schulz", "");
    ASSERT_TRUE(db.deleteRecord(b)); // deleted records get their texts too
    std::int32_t other = db.newNamedRecord(4, "Schl\xC3\xBCssel", "");
    db.refreshListTextsOfClass(5);

    TListFormatter previous = db.setFormatter(5, upperName);
    EXPECT_EQ(previous, &withDepartment);
    db.installFormatter(5, upperName);
    EXPECT_EQ(db.getListText(a, false), "MEIER");
    EXPECT_EQ(db.getListText(b, false), "SCHULZ");
    EXPECT_EQ(db.getListText(other, false), "Schl\xC3\xBCssel");
    db.installFormatter(5, previous);
    EXPECT_EQ(db.getListText(a, false), "Meier\tLager");
    EXPECT_EQ(db.setNameBuilder(4, nullptr), &nameWithSecond);
}

// A formatter that asks for another record's list text while its own record's items are in hand: the other
// record's line is parsed as well, and the first record's items stay as they were (every stale text of a kind,
// one after another, and once more after a rebuild).
std::string doorWithBuildingsListText(TMiniDB& db, std::int32_t id, const TQStringList& fields, char mode)
{
    const std::string house = db.getListText(db.firstLink(id, 2), false);
    return decoded(fields, "n") + mode + house + "/" + decoded(fields, "flr");
}

TEST_F(DisplayNamesTest, AFormatterReadingAnotherRecordsListTextKeepsItsOwnItems)
{
    openEmpty();
    db.setFormatter(2, upperName);
    db.setFormatter(3, doorWithBuildingsListText);
    std::vector<std::pair<std::int32_t, std::string>> doors;
    for (int i = 0; i < 3; ++i) {
        const std::int32_t building = db.newNamedRecord(2, "haus " + std::to_string(i), "");
        for (int j = 0; j < 2; ++j) {
            const std::string name = "T\xC3\xBCr " + std::to_string(i) + std::to_string(j);
            const std::int32_t door = db.newNamedRecord(3, name, "");
            db.setField(door, "flr", "OG " + std::to_string(j));
            db.link(door, building, 3, 2);
            doors.emplace_back(door, name + "\tHAUS " + std::to_string(i) + "/OG " + std::to_string(j));
        }
    }
    for (int round = 0; round < 2; ++round) {
        db.rebuildListTexts();
        for (const auto& [door, text] : doors)
            EXPECT_EQ(db.getListText(door, false), text) << round;
    }
}

TEST_F(DisplayNamesTest, FillStringsAndJoinDisplayNames)
{
    openEmpty();
    TItemList all;
    for (const char* name : {"eins", "zwei", "", "drei", "vier", "f\xC3\xBCnf"})
        (void)all.add(db.newNamedRecord(7, name, ""));
    ASSERT_TRUE(db.deleteRecord(static_cast<std::int32_t>(all.get(1))));

    TStringList list;
    db.fillStrings(list, 7);
    ASSERT_EQ(list.count(), 5); // the active ones, the unnamed one included
    EXPECT_EQ(list[0], "eins");
    EXPECT_EQ(list.objectInt(0), all.get(0));
    EXPECT_EQ(list[1], "");
    EXPECT_EQ(list[4], "f\xC3\xBCnf");
    EXPECT_EQ(list.objectInt(4), all.get(5));

    std::string text;
    db.joinDisplayNames(text, all, 2); // the unnamed record is skipped, not counted
    EXPECT_EQ(text, "\reins\rzwei\rdrei\r...");
    db.joinDisplayNames(text, all, 10);
    EXPECT_EQ(text, "\reins\rzwei\rdrei\rvier\rf\xC3\xBCnf");
    TItemList none;
    db.joinDisplayNames(text, none, 2);
    EXPECT_EQ(text, "");
}

} // namespace

namespace
{

int g_formatted = 0;

// Counts its calls and asks for its own list text, as a formatter reading cached texts might.
std::string countingSelfReader(TMiniDB& db, std::int32_t id, const TQStringList& fields, char mode)
{
    ++g_formatted;
    return decoded(fields, "n") + mode + db.getListText(id, false);
}

} // namespace

// An open makes no list text; each is made once, on its first use, by the formatter installed then, and a formatter
// asking for the text being made meets the old one instead of recursing.
TEST_F(DisplayNamesTest, ListTextsAreMadeOnFirstUseAfterAnOpen)
{
    openEmpty();
    std::int32_t a = db.newNamedRecord(5, "Meier", "");
    std::int32_t b = db.newNamedRecord(5, "Schulz", "");
    db.flushCacheAndSaveDB();

    TMiniDB again;
    again.setFormatter(5, countingSelfReader);
    g_formatted = 0;
    ASSERT_TRUE(again.openDB(dir.path().string(), "Daten", "Clavora"));
    EXPECT_EQ(g_formatted, 0);
    EXPECT_EQ(again.getListText(a, false), "Meier\t");
    EXPECT_EQ(again.getListText(a, false), "Meier\t");
    EXPECT_EQ(g_formatted, 1);

    again.installFormatter(5, upperName);
    EXPECT_EQ(again.getListText(b, false), "SCHULZ");
    EXPECT_EQ(again.getListText(a, false), "MEIER");
    EXPECT_EQ(g_formatted, 1);
}
