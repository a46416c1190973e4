/*
 * Follows database records from creation through lookup, copying, replacing and import to soft
 * deletion and purging. Every test starts with an empty database, so ids count up from 1 and
 * literals such as "i=1" are exact, and the test clock stands still unless a test moves it, so
 * stamps can be compared as text. A soft delete keeps the record's fields and can be undone, while
 * a purge reduces the record to a one-line tombstone. Links are entered in both records, so the
 * tests look at them from either end.
 */
#include "RecordTestSupport.h"

#include "foundation/Base32.h"
#include "foundation/StringList.h"
#include "store/StoredValue.h"

namespace
{

class RecordLifeTest : public RecordTest
{
protected:
    void SetUp() override
    {
        RecordTest::SetUp();
        openEmpty();
    }
    // The current test time in the form a tombstone's utc item uses. Take it before moving the
    // clock, or it no longer matches the purge.
    std::string utcNowBase32() { return doubleToBase32(nowUtc()); }
};

TEST_F(RecordLifeTest, NewRecordsGetConsecutiveIdsAndACreationStamp)
{
    // The logged-in user's id ends up in the "cu" field of new records.
    storeSession().LoggedInUserId = 17;
    std::int32_t a = db.newRecord(4);
    std::int32_t b = db.newNamedRecord(4, "S2", "A");
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(db.getField(a, "cd"), "2024-03-05 14:07:09");
    EXPECT_EQ(db.getField(a, "cu"), "17");
    // The raw line is split to fix the item order: id, kind, creation time, creating user.
    TQStringList items;
    items.setCommaText(lineOf(a));
    ASSERT_EQ(items.count(), 4);
    EXPECT_EQ(items[0] + "," + items[1], "i=1,c=4");
    EXPECT_TRUE(items[2].starts_with("cd=") && items[3].starts_with("cu="));
    EXPECT_EQ(db.getField(b, "n2"), "A");
    EXPECT_EQ(db.getDisplayName(a), ""); // no name yet
    // Kind 0 is refused and uses up no id: the next record below still gets 3.
    EXPECT_EQ(db.newRecord(0), 0);

    // b holds the highest id, 2, so a counter derived from the remaining records would hand out 2
    // again.
    ASSERT_TRUE(db.purgeRecord(b));
    EXPECT_EQ(db.newRecord(4), 3); // a purged id is never given again
    db.flushCacheAndSaveDB();
    EXPECT_EQ(db.getHeaderValue("LastID"), "3");

    // A database that was never opened creates nothing and answers 0.
    TMiniDB closed;
    EXPECT_EQ(closed.newRecord(4), 0);
}

TEST_F(RecordLifeTest, PurgeLeavesExactlyTheTombstoneAndSkipsTombstones)
{
    storeSession().LoggedInUserId = 5;
    std::int32_t key = db.newNamedRecord(4, "S1", "");
    std::int32_t cylinder = db.newNamedRecord(6, "Z1", "");
    std::int32_t piece = db.newNamedRecord(66, "Teil", "");
    db.link(key, cylinder, 4, 6);
    db.link(key, piece, 4, 66);
    db.setField(key, "GUID", "0001.1");
    const std::string stamp = utcNowBase32();

    ASSERT_TRUE(db.purgeRecord(key));
    // Name, GUID and links are gone. What stays is the id, kind 99, the deleted flag, the former
    // kind 4 in "co", the time and the purging user 5.
    const std::string tombstone = "i=1,c=99,v=0,co=4,utc=" + stamp + ",ui=5";
    EXPECT_EQ(lineOf(key), tombstone);
    EXPECT_EQ(db.kindOfId(key), 99);
    EXPECT_FALSE(db.isActive(key));
    EXPECT_EQ(db.getDisplayName(key), "");
    EXPECT_FALSE(db.isLinked(cylinder, 4, key));
    EXPECT_FALSE(db.isLinked(piece, 4, key)); // kind 66 goes too

    // Again, directly or by purging all deleted records: the tombstone keeps its former kind.
    clock.set(clock.now() + std::chrono::hours{1});
    // With the clock an hour on and another user logged in, a rewritten tombstone would show a new
    // utc, ui=6 and co=99. The unchanged line proves that the second purge left it alone.
    storeSession().LoggedInUserId = 6;
    EXPECT_TRUE(db.purgeRecord(key));
    ASSERT_TRUE(db.deleteRecord(piece));
    // Only the piece counts. The key is a tombstone already although it also carries v=0, and the
    // cylinder was never deleted.
    EXPECT_EQ(db.purgeDeleted(true), 1);
    EXPECT_EQ(lineOf(key), tombstone);
    EXPECT_EQ(db.kindOfId(piece), 99);
    EXPECT_EQ(db.purgeDeleted(true), 0);
    // The index is zero-based: five lines stand before record 1 in the saved file.
    EXPECT_EQ(fileLines(db.fileName())[5], tombstone); // saved once at the end
}

TEST_F(RecordLifeTest, PurgeRemovesMotherAndDaughterEntriesOnBothSides)
{
    std::int32_t mother = db.newNamedRecord(4, "Vorrat", "");
    std::int32_t d1 = db.newNamedRecord(4, "Teil 1", "");
    std::int32_t d2 = db.newNamedRecord(4, "Teil 2", "");
    // The mother lists her daughters under link kind 11, and each daughter names her mother under
    // kind 10. Purging either one has to clean the other's entry.
    db.addDaughter(mother, d1);
    db.addDaughter(mother, d2);
    db.setLinkAttr(mother, d1, "x", "1");

    ASSERT_TRUE(db.purgeRecord(d1));
    // Only the second daughter, id 3, is left in the list, and the attribute "x" disappears
    // together with the link it belonged to.
    EXPECT_EQ(db.getLinkText(mother, 11), std::to_string(d2));
    EXPECT_EQ(db.getLinkAttr(mother, d1, "x"), "");
    ASSERT_TRUE(db.purgeRecord(mother));
    EXPECT_EQ(db.getLinkText(d2, 10), "");
    EXPECT_EQ(db.motherOf(d2), 0);
}

TEST_F(RecordLifeTest, SoftDeleteKeepsKind66AndRecordComesBackWithoutItsLinks)
{
    std::int32_t key = db.newNamedRecord(4, "S1", "");
    std::int32_t cylinder = db.newNamedRecord(6, "Z1", "");
    std::int32_t piece = db.newNamedRecord(66, "Teil", "");
    db.link(key, cylinder, 4, 6);
    db.link(key, piece, 4, 66);
    ASSERT_TRUE(db.deleteRecordLocked(key));
    EXPECT_FALSE(db.isActive(key));
    EXPECT_EQ(testsupport::readFileBytes(db.fileName() + ".wpi"), "");
    // Removing the "v" field undoes the deletion. The link to the cylinder was cut when the key
    // was deleted and does not return; the kind 66 link was kept on both sides.
    db.deleteField(key, "v");
    EXPECT_TRUE(db.isActive(key));
    EXPECT_FALSE(db.isLinked(key, 6, cylinder));
    EXPECT_TRUE(db.isLinked(key, 66, piece));
    EXPECT_TRUE(db.isLinked(piece, 4, key));
    // Id 0 counts as nothing to delete and succeeds, while an id that does not exist fails.
    EXPECT_TRUE(db.deleteRecord(0));
    EXPECT_FALSE(db.deleteRecord(99));
}

TEST_F(RecordLifeTest, GuidsAndLookups)
{
    // The names differ only in case and in b's trailing blank, which the name searches below
    // depend on.
    std::int32_t a = db.newNamedRecord(4, "HAUPT", "");
    std::int32_t b = db.newNamedRecord(4, "Haupt ", "");
    std::int32_t c = db.newNamedRecord(2, "haupt", "");
    std::string guid;
    db.ensureGuid(a, guid, {});
    ASSERT_EQ(guid.size(), 21u);
    EXPECT_TRUE(guid.starts_with("0001."));
    // A second call hands back the stored GUID instead of making a new one.
    std::string same;
    db.ensureGuid(a, same, {});
    EXPECT_EQ(same, guid);
    EXPECT_EQ(db.findByGuid(guid, 4), a);

    // A head naming another record (whose GUID differs) falls back to the full search.
    db.setField(c, "GUID", "0001.FFFF");
    // The head 0001 points to record a, but the GUID belongs to c, which is id 3. Kind 0 searches
    // all kinds; asking for kind 4 rules c out, as it has kind 2.
    EXPECT_EQ(db.findByGuid("0001.FFFF", 0), c);
    EXPECT_EQ(db.findByGuid("0001.FFFF", 4), 0);
    std::string given;
    // A GUID passed as the third argument is stored as given, even without a head that names a
    // record.
    db.ensureGuid(b, given, "{B}");
    EXPECT_EQ(db.findByGuid("{B}", 0), b);
    EXPECT_EQ(db.findByGuid("", 0), 0);

    // Blanks around the search text and differences in case are ignored, but the stored name is
    // not trimmed. With a excluded by the third argument, "Haupt " therefore does not match
    // "haupt".
    EXPECT_EQ(db.findByName("  haupt \t", 4, 0), a);
    EXPECT_EQ(db.findByName("haupt", 4, a), 0); // b's name ends in a blank
    EXPECT_EQ(db.findByName("haupt", 2, 0), c);

    db.setField(b, "Nr", "x-7");
    // The last argument asks for an exact comparison: "X-7" finds "x-7" without it and misses with
    // it.
    EXPECT_EQ(db.findByFieldValue(0, "Nr", "X-7", false), b);
    EXPECT_EQ(db.findByFieldValue(4, "Nr", "X-7", true), 0);
    TItemList list;
    fill(list, {c, b});
    EXPECT_EQ(db.findInList(list, "Nr", "x-7"), b);
    ASSERT_TRUE(db.deleteRecord(b));
    // The text matches exactly here, so only the deletion explains the 0.
    EXPECT_EQ(db.findByFieldValue(4, "Nr", "x-7", true), 0); // deleted records are not found
}

TEST_F(RecordLifeTest, IdListsByKind)
{
    std::int32_t k1 = db.newRecord(4);
    std::int32_t d = db.newRecord(3);
    std::int32_t k2 = db.newRecord(4);
    std::int32_t k3 = db.newRecord(4);
    ASSERT_TRUE(db.deleteRecord(k1));

    // The list by kind still contains the deleted k1; the active list leaves it out. Both are in
    // id order.
    auto all = db.newIdListOfClass(4);
    EXPECT_EQ(ids(*all), (std::vector<std::int32_t>{k1, k2, k3}));
    TItemList active;
    ASSERT_TRUE(db.listActiveIdsOfClass(4, active));
    EXPECT_EQ(ids(active), (std::vector<std::int32_t>{k2, k3}));
    // The list is refilled, not appended to, and now covers all kinds: d has id 2 and so comes
    // before k2.
    db.listAllIds(active, true);
    EXPECT_EQ(ids(active), (std::vector<std::int32_t>{d, k2, k3}));
    EXPECT_EQ(db.firstActiveIdOfClass(4), k2);
    EXPECT_EQ(db.firstActiveIdOfClass(0), 0);
    EXPECT_EQ(db.countActive(4), 2);
    // Of these four only k2 counts: k1 is deleted, 0 is no record and 77 does not exist.
    fill(active, {k1, k2, 0, 77});
    EXPECT_EQ(db.countActiveInList(active), 1);
    std::int32_t k4 = db.newRecord(4); // raises the known count: the next list still holds everything
    EXPECT_EQ(ids(*db.newIdListOfClass(4)), (std::vector<std::int32_t>{k1, k2, k3, k4}));
}

TEST_F(RecordLifeTest, DuplicateOfACylinderDropsHolderGuidAndDoors)
{
    std::int32_t cylinder = db.newNamedRecord(6, "Z1", "");
    std::int32_t door = db.newNamedRecord(3, "T1", "");
    std::int32_t key = db.newNamedRecord(4, "S1", "");
    std::int32_t group = db.newNamedRecord(7, "G1", "");
    db.link(cylinder, door, 6, 3);
    db.link(cylinder, key, 6, 4);
    db.link(cylinder, group, 6, 7);
    for (auto [k, v] : {std::pair{"GUID", "0001.2"},
                        {"extID", "E1"},
                        {"own", "A5=1"},
                        {"bc", "123"},
                        {"total", "4"},
                        {"cnt", "1"},
                        {"r", "Bemerkung"}})
        db.setField(cylinder, k, v);
    db.setLinkAttr(cylinder, key, "pos", "2");

    // The second argument adds " *Kopie*" to the name, the third takes the door links along. The
    // key and group links are copied in this call although the third is false.
    std::int32_t copy = db.duplicateRecord(cylinder, true, false);
    ASSERT_GT(copy, cylinder);
    EXPECT_EQ(db.kindOfId(copy), 6);
    EXPECT_EQ(db.getField(copy, "n"), "Z1 *Kopie*");
    EXPECT_EQ(db.getDisplayName(copy), "Z1 *Kopie*");
    for (const char* gone : {"GUID", "extID", "own", "bc"})
        EXPECT_EQ(db.getField(copy, gone), "") << gone;
    // The original has total 4 and cnt 1; the copy's cnt is set from total, giving 4 rather than
    // 1.
    EXPECT_EQ(db.getField(copy, "cnt"), "4"); // the stock is the whole quantity again
    EXPECT_EQ(db.getField(copy, "r"), "Bemerkung");
    EXPECT_EQ(db.getField(copy, "cd"), "2024-03-05 14:07:09");
    EXPECT_EQ(db.getLinkAttr(copy, key, "pos"), "2");
    EXPECT_TRUE(db.isLinked(copy, 4, key));
    EXPECT_TRUE(db.isLinked(key, 6, copy));
    EXPECT_TRUE(db.isLinked(group, 6, copy));
    EXPECT_FALSE(db.hasLinks(copy, 3));
    EXPECT_FALSE(db.isLinked(door, 6, copy));

    // The opposite flags: the name stays as it was, and the door now lists the copy too.
    std::int32_t withDoor = db.duplicateRecord(cylinder, false, true);
    EXPECT_EQ(db.getField(withDoor, "n"), "Z1");
    EXPECT_TRUE(db.isLinked(door, 6, withDoor));
    EXPECT_EQ(testsupport::readFileBytes(db.fileName() + ".wpi"), "");
}

TEST_F(RecordLifeTest, ReplaceAndImportKeepIdentityLinksAndRefreshTexts)
{
    std::int32_t key = db.newNamedRecord(4, "Alt", "");
    std::int32_t cylinder = db.newNamedRecord(6, "Z1", "");
    db.link(key, cylinder, 4, 6);
    db.setField(key, "GUID", "0001.AA");

    TStringList items;
    for (const std::string& item :
         {std::string("i=99"), std::string("c=5"), std::string("GUID=x"), std::string("l6=1"),
          "n=" + encodeStoredValue(std::string_view("Neu")), "r=" + encodeStoredValue(std::string_view("r"))})
        items.add(item);
    // Of the six items i, c, GUID and l6 are removed from the list itself, leaving n and r. A
    // caller who needs the full list afterwards must keep a copy.
    db.replaceFields(&items, key);
    EXPECT_EQ(items.count(), 2); // identity and links were taken out of the caller's list
    // Id, kind and GUID come from the existing record, so c=5 and GUID=x in the list have no
    // effect.
    EXPECT_TRUE(lineOf(key).starts_with("i=1,c=4,GUID="));
    EXPECT_EQ(db.getClass(key), 4);
    EXPECT_EQ(db.getField(key, "GUID"), "0001.AA");
    EXPECT_EQ(db.getField(key, "n"), "Neu");
    // Fields missing from the list are dropped, the creation time among them; only identity and
    // links outlive the replacement.
    EXPECT_EQ(db.getField(key, "cd"), ""); // the old fields are gone
    EXPECT_TRUE(db.isLinked(key, 6, cylinder));
    EXPECT_EQ(db.getDisplayName(key), "Neu");

    items.clear();
    items.add("n=" + encodeStoredValue(std::string_view("Importiert")));
    // The GUID is known, so the import updates that record and returns its id. The display name
    // has to follow the new text.
    EXPECT_EQ(db.importRecord(4, "0001.AA", &items), key);
    EXPECT_EQ(db.getDisplayName(key), "Importiert");
    items.clear();
    items.add("n=" + encodeStoredValue(std::string_view("Fremd")));
    // An unknown GUID creates a record that keeps it. The head 00FF does not match the new
    // record's id, so the lookup at the end cannot rely on the head.
    std::int32_t made = db.importRecord(4, "00FF.BB", &items);
    ASSERT_GT(made, cylinder);
    EXPECT_EQ(db.getField(made, "GUID"), "00FF.BB");
    EXPECT_EQ(db.getDisplayName(made), "Fremd");
    EXPECT_EQ(db.findByGuid("00FF.BB", 4), made);
}

TEST_F(RecordLifeTest, DuplicateExternalIdsAreReported)
{
    std::int32_t a = db.newNamedRecord(5, "Erster", "");
    std::int32_t b = db.newNamedRecord(4, "Zweiter", "");
    std::int32_t c = db.newNamedRecord(5, "Dritter", "");
    std::int32_t d = db.newNamedRecord(5, "Anders", "");
    // Records of kinds 5 and 4 share the value, so the check works across kinds.
    for (std::int32_t id : {a, b, c})
        db.setField(id, "extID", "X1");
    db.setField(d, "extID", "x1"); // compared exactly
    ASSERT_TRUE(db.deleteRecord(c));
    std::string report;
    db.checkDuplicateExtIDs(report);
    // Each later holder is reported against the first one, Erster, and not against the one before
    // it. The deleted Dritter is still listed, "x1" is not a duplicate of "X1", and each entry
    // ends in a carriage return.
    EXPECT_EQ(report, "Ext.ID. X1 :   Zweiter  <=>  Erster\rExt.ID. X1 :   Dritter  <=>  Erster\r");
}

} // namespace
