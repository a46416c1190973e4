#include "RecordTestSupport.h"

#include "foundation/SLUnit.h"
#include "foundation/StringList.h"
#include "store/RecordFieldText.h"
#include "store/RecordParseCount.h"
#include "store/StoredValue.h"

#include <functional>
#include <utility>

namespace
{

class RecordFieldsTest : public RecordTest
{
};

TEST_F(RecordFieldsTest, ValuesRoundTripThroughStoreAndReload)
{
    openEmpty();
    const std::string values[] = {
        "Haus A",
        "Ost & West",
        "Zeile 1\r\nZeile 2",
        "M\xC3\xA4rz \xC3\x9F",
        "Schl\xC3\xBCssel \xF0\x9F\x94\x91", // outside the basic plane: two references
        "a,\"b\"",
    };
    std::vector<std::int32_t> made;
    for (const std::string& v : values) {
        std::int32_t id = db.newRecord(4);
        db.setField(id, "n", v);
        made.push_back(id);
    }
    db.flushCacheAndSaveDB();
    TMiniDB again;
    ASSERT_TRUE(again.openDB(dir.path().string(), "Daten", "Clavora"));
    for (std::size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(db.getField(made[i], "n"), values[i]);
        EXPECT_EQ(again.getField(made[i], "N"), values[i]);
        EXPECT_EQ(again.getFieldByLetter(made[i], 'N'), values[i]);
    }
    // The stored form is ASCII, scrambled, with the marker only where references were written.
    const std::string stored = lineOf(made[0]);
    EXPECT_EQ(stored.find("Haus"), std::string::npos);
    EXPECT_NE(lineOf(made[1]).find('\x1E'), std::string::npos);
}

// A field read without making the record current answers what getField answers, whatever the stored form needs
// (quoted, doubled quotes, references, a key that only starts alike, another case), and parses no record; the
// current record answers with its changes not stored yet.
TEST_F(RecordFieldsTest, PeekedFieldsEqualTheRecordsFields)
{
    openEmpty();
    const std::string values[] = {
        "2024-03-10", "Haus A", "a,\"b\"", "\"", "Ost & West", "M\xC3\xA4rz", "x y z ,, \"\"", "",
    };
    std::vector<std::int32_t> made;
    for (const std::string& v : values) {
        made.push_back(db.newRecord(5));
        db.setField(made.back(), "Abt", "vorn " + v);
        db.setField(made.back(), "Ab", v + "!");
        db.setField(made.back(), "n", v);
    }
    const std::int32_t other = db.newRecord(5);
    for (std::size_t i = 0; i < made.size(); ++i) {
        ASSERT_TRUE(db.selectRecord(other));
        const std::int64_t before = RecordParseCount();
        EXPECT_EQ(db.peekField(made[i], "n"), values[i]) << i;
        EXPECT_EQ(db.peekField(made[i], "N"), values[i]) << i;
        EXPECT_EQ(db.peekField(made[i], "Ab"), values[i] + "!") << i;
        EXPECT_EQ(db.peekField(made[i], "Abt"), "vorn " + values[i]) << i;
        EXPECT_EQ(db.peekField(made[i], "Out"), "") << i;
        EXPECT_EQ(RecordParseCount() - before, 0) << i;
    }
    EXPECT_EQ(db.peekField(99999, "n"), "");
    db.setField(made[0], "n", "neu");
    EXPECT_EQ(db.peekField(made[0], "n"), "neu");
}

// One item cut from a stored line gives what parsing the whole line gives for it.
TEST(StoredItemValue, EqualsTheParsedLinesValue)
{
    const std::string lines[] = {
        "i=7,c=4,kt=1",         "  i=7 , kt=12,kt=3", "i=7,\"n=a \"\"b\"\", c\",KT=5",
        "\"kt=x,y\" ,n=1",      "\"r=kt=9\",kt=2",    "ktx=1,kt,kt=",
        "i=7,,\"kt=\"\"\"\"\"", "\"kt=open",          "",
    };
    for (const std::string& line : lines) {
        TQStringList parsed;
        parsed.setCommaText(line);
        for (const char* key : {"kt", "n", "i", "r"})
            EXPECT_EQ(recordtext::storedItemValue(line, std::string(key) + "="), parsed.getValue(key))
                << line << " " << key;
    }
}

TEST_F(RecordFieldsTest, NumberGettersAndKeySystem)
{
    openEmpty();
    std::int32_t id = db.newRecord(4);
    struct Case {
        const char* ks;
        std::int32_t keySystem;
        std::int32_t keySystemInt;
        std::int32_t asInt;
    };
    const Case cases[] = {
        {"0", 0, 0, 0}, {"-3", 0, 0, -3}, {"1001", 1001, 1001, 1001}, {"x1", 0, 0, 0}, {"", 0, 0, 0}, {"7", 7, 7, 7},
    };
    for (const Case& c : cases) {
        db.setField(id, "ks", c.ks);
        EXPECT_EQ(db.getKeySystem(id), c.keySystem) << c.ks;
        EXPECT_EQ(db.getKeySystemInt(id), c.keySystemInt) << c.ks;
        EXPECT_EQ(db.getIntField(id, "ks"), c.asInt) << c.ks;
    }
    db.setKeySystem(id, 12);
    EXPECT_EQ(db.getField(id, "ks"), "12");
    db.setKeySystem(id, 0);
    EXPECT_EQ(lineOf(id).find("ks="), std::string::npos);
    db.setIntField(id, "total", -5);
    EXPECT_EQ(db.getIntField(id, "total"), -5);
    EXPECT_EQ(db.getIntField(0, "total"), 0);
    EXPECT_EQ(db.getField(999, "n"), "");
}

TEST_F(RecordFieldsTest, EmptyValuesAndConditionalSetters)
{
    openEmpty();
    std::int32_t id = db.newRecord(5);
    db.flushCache();
    db.setField(id, "r", "");
    EXPECT_FALSE(db.currentChanged()); // a missing item is not added for an empty value
    EXPECT_EQ(lineOf(id).find("r="), std::string::npos);
    db.setField(id, "r", "alt");
    db.flushCache();
    db.setField(id, "r", "");
    EXPECT_TRUE(db.currentChanged());
    EXPECT_NE(lineOf(id).find(",r="), std::string::npos); // stays as "r="
    EXPECT_EQ(db.getRemarks(id), "");

    db.setFieldIfEmpty(id, "Abt", "Einkauf");
    db.setFieldIfEmpty(id, "Abt", "Verkauf");
    EXPECT_EQ(db.getField(id, "Abt"), "Einkauf");
    db.setFieldIfValue(id, "Abt", "");
    EXPECT_EQ(db.getField(id, "Abt"), "Einkauf");
    db.flushCache();
    db.setFieldIfChanged(id, "Abt", "Einkauf");
    EXPECT_FALSE(db.currentChanged());
    db.setFieldIfChanged(id, "Abt", "Lager");
    EXPECT_EQ(db.getField(id, "Abt"), "Lager");
}

TEST_F(RecordFieldsTest, DeletingTheDeletedFlagRestoresTheRecord)
{
    openEmpty();
    std::int32_t id = db.newNamedRecord(3, "T\xC3\xBCr", "");
    ASSERT_TRUE(db.deleteRecord(id));
    EXPECT_FALSE(db.isActive(id));
    EXPECT_EQ(db.getNameIfActive(id), "");
    db.deleteField(id, "v");
    EXPECT_TRUE(db.isActive(id));
    EXPECT_EQ(db.getNameIfActive(id), "T\xC3\xBCr");
    EXPECT_FALSE(db.isActive(0));
    EXPECT_FALSE(db.isActive(-4));
    EXPECT_FALSE(db.isActive(500));
}

TEST_F(RecordFieldsTest, TouchWritesBackAtOnce)
{
    openEmpty();
    std::int32_t id = db.newRecord(2);
    db.flushCacheAndSaveDB();
    const std::string path = db.fileName();
    const std::vector<std::string> before = fileLines(path);
    db.touchRecord(id);
    EXPECT_FALSE(db.currentChanged());
    EXPECT_EQ(fileLines(path), before); // same bytes, written again
    db.touchRecord(0);
    db.touchRecord(77);
}

// A view may go on with what it read while no record changed (the holders grid narrowing a key's holdings): reads
// leave the stamp as it is, and every change moves it, written back or not, or made by another workstation.
TEST_F(RecordFieldsTest, RecordsChangedAtMovesWithEveryChangeAndWithNoRead)
{
    openEmpty();
    const std::int32_t person = db.newRecord(5);
    const std::int32_t key = db.newRecord(4);
    db.setField(person, "n", "Anna");
    db.setField(key, "n", "Eingang");
    db.flushCacheAndSaveDB();
    std::uint64_t stamp = db.recordsChangedAt();
    const auto moved = [&] {
        const std::uint64_t now = db.recordsChangedAt();
        const bool changed = now != stamp;
        stamp = now;
        return changed;
    };
    const auto reads = [&] {
        (void)db.getField(person, "n");
        (void)db.getField(key, "n");
        (void)db.peekField(person, "n");
        (void)db.getDisplayName(key);
        (void)db.formatItem(person, false, '(');
    };
    reads();
    EXPECT_FALSE(moved());
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"a field of the current record", [&] { db.setField(key, "n", "Ausgang"); }},
        {"a field of another record", [&] { db.setField(person, "Abt", "Pforte"); }},
        {"a new record", [&] { (void)db.newRecord(5); }},
        {"a link", [&] { db.link(key, person, 4, 5); }},
        {"a deletion", [&] { (void)db.deleteRecord(person); }},
        {"a save of another workstation, read",
         [&] {
             db.flushCacheAndSaveDB();
             TMiniDB other;
             ASSERT_TRUE(other.openDB(dir.path().string(), "Daten", "Clavora"));
             other.setField(key, "n", "Tor");
             other.flushCacheAndSaveDB();
             other.closeDB();
             (void)db.reloadDB();
         }},
    };
    for (const auto& [what, change] : changes) {
        change();
        EXPECT_TRUE(moved()) << what;
        reads();
        (void)moved(); // a change not yet written back is written back by a read of another record
        reads();
        EXPECT_FALSE(moved()) << "reads after " << what;
    }
}

TEST_F(RecordFieldsTest, SettingsRecordIsMadeOnceOnlyWhenAsked)
{
    openEmpty();
    EXPECT_EQ(db.getSettingsRecord(false), 0);
    EXPECT_EQ(db.lastId(), 0);
    std::int32_t id = db.getSettingsRecord(true);
    ASSERT_GT(id, 0);
    EXPECT_EQ(db.kindOfId(id), 12);
    EXPECT_FALSE(db.getField(id, "GUID").empty());
    EXPECT_EQ(db.getSettingsRecord(true), id);
    EXPECT_EQ(db.lastId(), 1);

    TMiniDB other;
    ASSERT_TRUE(other.openDB(dir.path().string(), "Daten", "Clavora"));
    EXPECT_EQ(other.getSettingsRecord(false), id); // saved with the creation
}

TEST_F(RecordFieldsTest, IniSettingsOfRecordsAndTheLoggedInUser)
{
    openEmpty();
    ASSERT_TRUE(db.setIniValue(0, "ViewSort", "3=11"));
    ASSERT_TRUE(db.setIniValue(0, "PlanView", "a,b")); // a comma inside a setting survives the comma text
    std::int32_t user = db.newNamedRecord(1, "anna", "");
    ASSERT_TRUE(db.setIniValueLocked(user, "PlanView", "mine"));
    EXPECT_FALSE(db.setIniValue(999, "x", "y"));

    // Nobody logged in: only the database's settings count.
    EXPECT_EQ(db.getUserIniValue("PlanView"), "a,b");
    storeSession().LoggedInUserId = user;
    EXPECT_EQ(db.getUserIniValue("planview"), "mine"); // the user's own setting wins
    EXPECT_EQ(db.getUserIniValue("ViewSort"), "3=11"); // missing for the user: the database's
    EXPECT_EQ(db.getIniValue(user, "ViewSort"), "");
    EXPECT_EQ(db.getIniValue(0, "Missing"), "");

    ASSERT_TRUE(db.setIniValue(user, "PlanView", ""));
    EXPECT_EQ(db.getUserIniValue("PlanView"), "a,b");
}

TEST_F(RecordFieldsTest, PutRecordLineReplacesOrCreatesTheRecord)
{
    openEmpty();
    std::int32_t kept = db.newNamedRecord(2, "Alt", "");
    TStringList logged;
    for (std::string item :
         {std::string("i=3"), std::string("c=4"), std::string("v=0"), "n=" + encodeStoredValue(std::string_view("Neu")),
          "r=&#30;" + encodeStoredValue(std::string_view("a&b")).substr(1)})
        logged.add(item);
    db.putRecordLine(9, logged.commaText());
    EXPECT_EQ(db.lastId(), 9);
    EXPECT_EQ(db.kindOfId(9), 4);
    EXPECT_FALSE(db.isActive(9));
    EXPECT_EQ(db.getField(9, "n"), "Neu");
    EXPECT_EQ(db.getField(9, "r"), "a&b");              // the logged marker reference is the marker again
    EXPECT_TRUE(lineOf(9).starts_with("i=9,c=4,v=0,")); // plain fields stay plain
    EXPECT_EQ(db.getDisplayName(9), "Neu");

    db.putRecordLine(kept, "i=1,c=2,n=" + encodeStoredValue(std::string_view("Ersetzt")));
    EXPECT_EQ(db.getDisplayName(kept), "Ersetzt");
    EXPECT_TRUE(db.isActive(kept));
    db.putRecordLine(12, "i=12,c=0,n=x"); // no valid kind: nothing
    EXPECT_EQ(db.lastId(), 9);
    // An id past the limit would make the file unloadable: refused.
    db.putRecordLine(TMiniDB::kMaxRecordId + 1, "i=1,c=4");
    EXPECT_EQ(db.lastId(), 9);
    EXPECT_FALSE(db.ensureRecord(TMiniDB::kMaxRecordId + 1, 4));
}

} // namespace
