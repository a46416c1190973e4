// Merging duplicate keys and cylinders of one locking system.
#include "BulkToolFixture.h"

#include "admin/BulkChange.h"
#include "admin/MergeDuplicates.h"
#include "store/ItemKinds.h"
#include "store/MiniDBGuards.h"
#include "store/RecordParseCount.h"
#include "store/StockUnit.h"

#include <string>

namespace admintest
{
namespace
{

// Builds small sets of keys and cylinders in locking system 1, runs a merge and checks which
// record survives, what it sums up and which links it takes over. Merged records are recognised by
// being inactive afterwards. Three merges are covered: stock keys by locking number, held keys
// with a free key of similar name, and cylinders by locking number and length. Records are flushed
// before a merge runs. The larger tests also count record reads, so that a merge comparing every
// pair fails.
class MergeDuplicatesTest : public BulkToolTest
{
protected:
    // Makes a key without a holder: "total" is the number of pieces owned and "cnt" the number in
    // stock, both as text. An empty k603 means no locking number.
    std::int32_t stockKey(const std::string& name, const std::string& k603, const std::string& total,
                          const std::string& cnt)
    {
        const std::int32_t id = keyIn(name, 1, k603);
        db.setField(id, "total", total);
        db.setField(id, "cnt", cnt);
        return id;
    }
    // Makes a key with one piece handed out: the "own" entry names the holder by id, followed by
    // the count and a date. This entry is what sets a held key apart from a stock key in the
    // merges.
    std::int32_t heldKey(const std::string& name, std::int32_t holder)
    {
        const std::int32_t id = keyIn(name, 1);
        db.setField(id, "own", "E" + std::to_string(holder) + "=1|2024-01-01");
        return id;
    }
    std::vector<std::int32_t> candidates(std::initializer_list<std::int32_t> list) { return list; }
};

TEST_F(MergeDuplicatesTest, StockKeysOfOneLockingNumberAddUpInTheFirst)
{
    const std::int32_t cylinder = inSystem(kKindCylinder, "Z", 1);
    const std::int32_t a = stockKey("Eingang", "A1", "2", "2");
    const std::int32_t b = stockKey("A1 Kopie", "A1", "3", "3");
    const std::int32_t c = stockKey("A1 (alt)", "A1", "1", "1");
    for (const std::int32_t key : {a, b, c})
        db.link(key, cylinder, kKindKey, kKindCylinder);
    db.setField(a, "n2", "zweiter Name");
    // Same locking number but no link to the cylinder, so it must stay outside the group.
    const std::int32_t otherLinks = stockKey("A1 Tür", "A1", "4", "4");
    const std::int32_t held = stockKey("A1 gehalten", "A1", "1", "0");
    db.link(held, cylinder, kKindKey, kKindCylinder);
    // This key shares both the number and the link with the group; the "own" entry alone keeps it
    // out.
    db.setField(held, "own", "E" + std::to_string(U) + "=1|2024-01-01");
    db.flushCacheAndSaveDB();

    // Two records disappear into the first: 2 + 3 + 1 = 6 pieces, both owned and in stock.
    EXPECT_EQ(MeldKeys(1), 2);
    EXPECT_EQ(db.getField(a, "total"), "6");
    EXPECT_EQ(db.getField(a, "cnt"), "6");
    // The survivor is renamed to the bare locking number and its second name is emptied, since
    // three different names came together.
    EXPECT_EQ(db.getField(a, "n"), "A1");
    EXPECT_EQ(db.getField(a, "n2"), "");
    EXPECT_FALSE(db.isActive(b));
    EXPECT_FALSE(db.isActive(c));
    EXPECT_TRUE(db.isActive(otherLinks)) << "other links";
    EXPECT_TRUE(db.isActive(held)) << "a held key is never merged";
    EXPECT_EQ(db.getField(held, "total"), "1");
    EXPECT_TRUE(infos().empty());
    EXPECT_TRUE(historyLines().empty());
}

TEST_F(MergeDuplicatesTest, KeysWithoutLockingNumberMergeAndKeepTheirName)
{
    const std::int32_t a = stockKey("Garage", "", "1", "1");
    const std::int32_t b = stockKey("Garage 2", "", "1", "0");
    db.flushCacheAndSaveDB();
    // With no locking number and no links on either side the two keys count as equal, although
    // their names differ. The first keeps its name, as there is no number to rename it to.
    EXPECT_EQ(MeldKeys(1), 1);
    EXPECT_EQ(db.getField(a, "n"), "Garage");
    EXPECT_EQ(db.getField(a, "total"), "2");
    // Stock is summed separately from the total: 1 + 0 = 1 in stock of 1 + 1 = 2 owned.
    EXPECT_EQ(db.getField(a, "cnt"), "1");
    EXPECT_FALSE(db.isActive(b));
}

TEST_F(MergeDuplicatesTest, NormalisedNamesIgnoreBlanksDashesSlashesUnderscoresAndCase)
{
    EXPECT_EQ(NormalizedKeyName("K-12"), "K12");
    EXPECT_EQ(NormalizedKeyName("K 12"), "K12");
    EXPECT_EQ(NormalizedKeyName("k_12"), "K12");
    // Slash and tab are dropped as well, and the letters come out in upper case, so names can be
    // compared as plain strings.
    EXPECT_EQ(NormalizedKeyName("a/b\tc"), "ABC");
}

TEST_F(MergeDuplicatesTest, APrefixEndsAtAWordBoundaryAndMustBeUnique)
{
    const std::int32_t held = heldKey("K12", U);
    const std::int32_t entrance = keyIn("K12 Haupteingang", 1);
    const std::int32_t longer = keyIn("K123", 1);
    const std::int32_t north = keyIn("K12 (Nord)", 1);
    const std::int32_t umlaut = keyIn("K12ä", 1);
    // After "K12" a blank ends the word, but the 3 of "K123" and the ä of "K12ä" continue it,
    // which leaves one match. The ä needs its own check because it lies outside ASCII.
    EXPECT_EQ(FindUniquePrefixMatch(db, "K12", held, candidates({entrance, longer, umlaut})), entrance);
    EXPECT_EQ(FindUniquePrefixMatch(db, "k12", held, candidates({longer, umlaut})), 0);
    // Both a blank and an opening bracket end the word, so two keys match; the search then returns
    // 0 rather than picking one.
    EXPECT_EQ(FindUniquePrefixMatch(db, "K12", held, candidates({entrance, north})), 0) << "ambiguous";
    const std::int32_t same = keyIn("K-12", 1);
    // The whole normalised name must be equal here, so "K12 Haupteingang" and "K12 (Nord)" drop
    // out and "K-12" is left.
    EXPECT_EQ(FindUniqueSameName(db, "K12", held, candidates({entrance, north, same})), same);
    // "K-12" and "k 12" both normalise to "K12", so the same-name search refuses an ambiguous
    // result too.
    EXPECT_EQ(FindUniqueSameName(db, "K12", held, candidates({same, keyIn("k 12", 1)})), 0);
}

TEST_F(MergeDuplicatesTest, AHeldKeyAbsorbsTheFreeKeyWithItsLockingData)
{
    const std::int32_t person = named(kKindPerson, "P");
    const std::int32_t held = heldKey("K12", person);
    db.setField(held, "total", "1");
    db.setField(held, "cnt", "0");
    const std::int32_t free = keyIn("K12 Haupteingang", 1, "12");
    db.setField(free, "total", "5");
    db.setField(free, "kt", "2");
    const std::int32_t door = named(kKindDoor, "Tür");
    db.link(free, door, kKindKey, kKindDoor);
    // "K123" also begins with "K12" but goes on with a digit, so it must survive with its own
    // locking number.
    const std::int32_t longer = keyIn("K123", 1, "99");
    db.flushCacheAndSaveDB();
    const std::string own = db.getField(held, "own");

    EXPECT_EQ(MeldKeysBySimilarName(1), 1);
    EXPECT_FALSE(db.isActive(free));
    EXPECT_TRUE(db.isActive(longer));
    // The held record survives because its holder entry must stay; locking number, "kt" and the
    // longer name come over from the free key.
    EXPECT_EQ(db.getField(held, "k603"), "12");
    EXPECT_EQ(db.getField(held, "kt"), "2");
    EXPECT_EQ(db.getField(held, "n"), "K12 Haupteingang");
    // Unlike in the stock merge, the totals are not added: the result is 5, not 1 + 5 = 6. One of
    // these 5 pieces is with the holder, which leaves 4 in stock.
    EXPECT_EQ(db.getField(held, "total"), "5");
    EXPECT_EQ(db.getField(held, "cnt"), "4");
    EXPECT_EQ(db.getField(held, "own"), own);
    // The link has to move on both sides: the held key now lists the door, and the door lists the
    // held key in place of the merged one.
    EXPECT_EQ(links(held, kKindDoor), std::vector<std::int32_t>{door});
    EXPECT_EQ(links(door, kKindKey), std::vector<std::int32_t>{held});
}

TEST_F(MergeDuplicatesTest, WithTwoPrefixMatchesTheSameNameDecides)
{
    const std::int32_t held = heldKey("K12", U);
    const std::int32_t entrance = keyIn("K12 Haupteingang", 1);
    const std::int32_t north = keyIn("K12 (Nord)", 1);
    // "k_12" normalises to "K12", the held key's whole name. The two longer names both match as
    // prefixes and so decide nothing, which leaves this key as the partner.
    const std::int32_t same = keyIn("k_12", 1, "12");
    db.flushCacheAndSaveDB();
    EXPECT_EQ(MeldKeysBySimilarName(1), 1);
    EXPECT_FALSE(db.isActive(same));
    EXPECT_TRUE(db.isActive(entrance));
    EXPECT_TRUE(db.isActive(north));
    EXPECT_EQ(db.getField(held, "k603"), "12");
}

TEST_F(MergeDuplicatesTest, CylindersOfEqualLengthMergeAndAreNamedByLockingNumber)
{
    auto cylinder = [this](const std::string& name, const std::string& length, const std::string& count) {
        const std::int32_t id = inSystem(kKindCylinder, name, 1);
        db.setField(id, "k603", "S5");
        db.setField(id, "len", length);
        db.setField(id, "ccnt", count);
        return id;
    };
    const std::int32_t a = cylinder("Z1", "30/35", "2");
    // "30-35" and "30/35" are the same length in different spelling, so these two merge; 30/40
    // below is another length and stays apart.
    const std::int32_t b = cylinder("Z2", "30-35", "3");
    const std::int32_t c = cylinder("Z3", "30/40", "1");
    // The cylinders sit in different doors and still merge, so door links do not count as a
    // difference here; the survivor must end up with both doors.
    const std::int32_t doorA = named(kKindDoor, "Tür A");
    const std::int32_t doorB = named(kKindDoor, "Tür B");
    db.link(doorA, a, kKindDoor, kKindCylinder);
    db.link(doorB, b, kKindDoor, kKindCylinder);
    db.setField(a, "n2", "alt");
    db.flushCacheAndSaveDB();

    EXPECT_EQ(MergeCylindersOfSameLocking(1), 1);
    EXPECT_FALSE(db.isActive(b));
    EXPECT_TRUE(db.isActive(c));
    EXPECT_EQ(db.getField(a, "ccnt"), "5");
    // The new name joins the locking number and the survivor's own spelling of the length with two
    // blanks, and the second name is emptied.
    EXPECT_EQ(db.getField(a, "n"), "S5  30/35");
    EXPECT_EQ(db.getField(a, "n2"), "");
    EXPECT_EQ(links(a, kKindDoor), (std::vector<std::int32_t>{doorA, doorB}));
    // The door of the merged cylinder must point to the survivor, or it would still refer to an
    // inactive record.
    EXPECT_EQ(links(doorB, kKindCylinder), std::vector<std::int32_t>{a});
}

// Imported cylinders carry their count in the older field "total", which every page reads before "ccnt": the sum
// must be what the pages read, wherever the counts stood.
TEST_F(MergeDuplicatesTest, MergedCylindersKeepEveryPieceWhereverTheirCountStood)
{
    // Names the field that holds the count along with its value, so each case can place the same
    // pieces in either field.
    struct Count {
        const char* field;
        const char* value;
    };
    const struct {
        const char* what;
        Count survivor, merged;
    } cases[] = {
        {"both in ccnt", {"ccnt", "2"}, {"ccnt", "3"}},
        {"total on the survivor", {"total", "2"}, {"ccnt", "3"}},
        {"total on the merged one", {"ccnt", "2"}, {"total", "3"}},
        {"total on both", {"total", "2"}, {"total", "3"}},
    };
    int number = 0;
    for (const auto& c : cases) {
        // A fresh locking number per case keeps the survivors of earlier cases out of the new
        // pair, so each run merges exactly one.
        const std::string k603 = "S" + std::to_string(++number);
        auto cylinder = [&](const Count& count) {
            const std::int32_t id = inSystem(kKindCylinder, k603 + "-" + count.field, 1);
            db.setField(id, "k603", k603);
            db.setField(id, "len", "30/30");
            db.setField(id, count.field, count.value);
            return id;
        };
        const std::int32_t a = cylinder(c.survivor);
        const std::int32_t b = cylinder(c.merged);
        db.flushCacheAndSaveDB();
        EXPECT_EQ(MergeCylindersOfSameLocking(1), 1) << c.what;
        EXPECT_FALSE(db.isActive(b)) << c.what;
        // Every case holds 2 + 3 pieces, so the sum is 5 wherever they stood, both as the pages
        // read it and in "ccnt".
        EXPECT_EQ(TotalText(a), "5") << c.what;
        EXPECT_EQ(db.getField(a, "ccnt"), "5") << c.what;
        EXPECT_EQ(db.getField(a, "total"), "") << c.what << ": a later save of the page would write it into ccnt";
        EXPECT_EQ(reopened()->getField(a, "ccnt"), "5") << c.what;
    }
}

// Keys count in "total" and "cnt" alone; the sums of both reach the survivor however the pieces were split.
TEST_F(MergeDuplicatesTest, MergedKeysKeepEveryPieceOwnedAndInStock)
{
    // Each case gives owned and stock for both keys, then the expected sums. In the second, 4 + 3
    // = 7 are owned and 1 + 3 = 4 are in stock. A stock below the total does not stop the merge,
    // as neither key has an "own" entry.
    const struct {
        const char* what;
        const char *totalA, *cntA, *totalB, *cntB;
        const char *total, *cnt;
    } cases[] = {
        {"all in stock", "2", "2", "3", "3", "5", "5"},
        {"survivor partly handed out", "4", "1", "3", "3", "7", "4"},
        {"merged one partly handed out", "1", "1", "6", "2", "7", "3"},
    };
    int number = 0;
    for (const auto& c : cases) {
        // A new locking number per case, so the key left over from the case before cannot join the
        // pair.
        const std::string k603 = "K" + std::to_string(++number);
        const std::int32_t a = stockKey(k603 + " a", k603, c.totalA, c.cntA);
        const std::int32_t b = stockKey(k603 + " b", k603, c.totalB, c.cntB);
        db.flushCacheAndSaveDB();
        EXPECT_EQ(MeldKeys(1), 1) << c.what;
        EXPECT_FALSE(db.isActive(b)) << c.what;
        EXPECT_EQ(TotalText(a), c.total) << c.what;
        EXPECT_EQ(StockCountText(a, kKindKey), c.cnt) << c.what;
        EXPECT_EQ(reopened()->getField(a, "total"), c.total) << c.what;
    }
}

// Cylinders are compared only with those of their locking number and length: the records read grow with the
// cylinders, not with their square.
TEST_F(MergeDuplicatesTest, CylindersAreComparedWithinTheirLockingNumberOnly)
{
    constexpr int kCylinders = 150;
    std::int32_t first = 0;
    {
        // The inner block ends the update bracket before the flush and before the reads are
        // counted.
        const TUpdateBracket update(db);
        for (int i = 0; i < kCylinders; ++i) {
            const std::int32_t id = inSystem(kKindCylinder, "Z" + std::to_string(i), 1);
            // Every number once, the first twice.
            db.setField(id, "k603", "S" + std::to_string(i == kCylinders - 1 ? 0 : i));
            db.setField(id, "ccnt", "1");
            if (i == 0)
                first = id;
        }
    }
    db.flushCacheAndSaveDB();
    int merged = 0;
    // The counter keeps running across calls, so the start value is taken after the setup and
    // subtracted below; otherwise building the records would count as well.
    const std::int64_t before = RecordParseCount();
    EXPECT_TRUE(
        RunBulkChange({}, [&](TMiniDB& bulkDb, IWaitPanel*) { merged = MergeCylindersOfSameLockingIn(bulkDb, 1); }));
    // The limit is 20 * 150 = 3000 reads, well below the 22500 of a comparison of every pair, yet
    // with room for the fixed number of reads each cylinder needs.
    const std::int64_t parsed = RecordParseCount() - before;
    EXPECT_EQ(merged, 1);
    EXPECT_EQ(db.getField(first, "ccnt"), "2");
    // Comparing every pair reads about kCylinders * kCylinders records.
    EXPECT_LE(parsed, 20 * kCylinders);
}

// Duplicates merge only with the same set of links, in whatever order the lists hold them.
TEST_F(MergeDuplicatesTest, DuplicatesMergeOnlyWithTheSameSetOfLinks)
{
    const std::int32_t door = named(kKindDoor, "Tür");
    const std::int32_t group = named(kKindGroup, "Gruppe");
    // Links one record to a partner and to the group; groupFirst turns the order of the two calls
    // round, so two records get the same links in a different order.
    const auto linkBoth = [this, door, group](std::int32_t id, std::uint8_t kind, std::uint8_t partnerKind,
                                              std::int32_t partner, bool groupFirst) {
        if (groupFirst)
            db.link(id, group, kind, kKindGroup);
        db.link(id, partner, kind, partnerKind);
        if (!groupFirst)
            db.link(id, group, kind, kKindGroup);
    };
    const std::int32_t a = stockKey("A", "S1", "1", "1");
    const std::int32_t reordered = stockKey("B", "S1", "1", "1");
    const std::int32_t fewer = stockKey("C", "S1", "1", "1");
    linkBoth(a, kKindKey, kKindDoor, door, false);
    linkBoth(reordered, kKindKey, kKindDoor, door, true);
    // This key has the door but not the group. A subset of the links is not enough to merge, so it
    // must stay.
    db.link(fewer, door, kKindKey, kKindDoor);
    // This key has no locking number and serves as the link partner of the cylinders; it does not
    // join the S1 keys, so the key merge still counts one.
    const std::int32_t key = keyIn("K", 1);
    auto cylinder = [this](const std::string& name) {
        const std::int32_t id = inSystem(kKindCylinder, name, 1);
        db.setField(id, "k603", "S2");
        db.setField(id, "ccnt", "1");
        return id;
    };
    const std::int32_t x = cylinder("X");
    const std::int32_t reorderedCylinder = cylinder("Y");
    const std::int32_t fewerCylinder = cylinder("Z");
    linkBoth(x, kKindCylinder, kKindKey, key, false);
    linkBoth(reorderedCylinder, kKindCylinder, kKindKey, key, true);
    db.link(fewerCylinder, key, kKindCylinder, kKindKey);
    db.flushCacheAndSaveDB();

    // One pair merges per run: the record linked in reverse order goes, and the one with fewer
    // links stays.
    EXPECT_EQ(MeldKeys(1), 1);
    EXPECT_EQ(MergeCylindersOfSameLocking(1), 1);
    EXPECT_FALSE(db.isActive(reordered));
    EXPECT_FALSE(db.isActive(reorderedCylinder));
    for (const std::int32_t kept : {a, fewer, x, fewerCylinder})
        EXPECT_TRUE(db.isActive(kept)) << kept;
    EXPECT_EQ(db.getField(a, "total"), "2");
    EXPECT_EQ(db.getField(x, "ccnt"), "2");
}

// Keys are compared only with those of their locking number and links, held keys find their partner by name: the
// records the merges read grow with the keys, not with their square.
TEST_F(MergeDuplicatesTest, KeysAreComparedWithoutReadingEveryPair)
{
    // The first loop makes 150 stock keys, the second 150 held keys with a free partner each. With
    // i = 149 the remainder by 3 is 2, so the last key does get a number and repeats "S0" of the
    // first.
    constexpr int kKeys = 150;
    std::int32_t first = 0;
    std::int32_t twin = 0;
    std::vector<std::int32_t> held;
    {
        const TUpdateBracket update(db);
        for (int i = 0; i < kKeys; ++i) {
            // Every locking number once but the last, which repeats the first; those without one differ in their
            // cylinder.
            const std::string k603 = i % 3 == 1 ? "" : "S" + std::to_string(i == kKeys - 1 ? 0 : i);
            const std::int32_t id = stockKey("K" + std::to_string(i), k603, "1", "1");
            // Without a cylinder of their own these 50 keys would have the same empty number and
            // no links, and would merge with each other.
            if (k603.empty())
                db.link(id, inSystem(kKindCylinder, "Z" + std::to_string(i), 1), kKindKey, kKindCylinder);
            if (i == 0)
                first = id;
            if (i == kKeys - 1)
                twin = id;
        }
        for (int i = 0; i < kKeys; ++i) {
            // Every held key "H<i>" has one free key "H<i> Tür". "H1" is also the start of "H10
            // Tür", but the word does not end there, so each finds a single partner.
            held.push_back(heldKey("H" + std::to_string(i), U));
            (void)keyIn("H" + std::to_string(i) + " Tür", 1, "T" + std::to_string(i));
        }
    }
    db.flushCacheAndSaveDB();
    const struct {
        const char* tool;
        int (*worker)(TMiniDB&, std::int32_t);
        // The locking merge joins just the first and last stock key. The name merge then joins
        // each held key with its free partner, 150 in all.
        int merged;
    } cases[] = {{"same locking", &MergeKeysOfSameLocking, 1}, {"similar name", &MergeKeysOfSimilarName, kKeys}};
    for (const auto& c : cases) {
        int merged = 0;
        const std::int64_t before = RecordParseCount();
        // Names read are counted apart from records parsed, because a search through names already
        // in memory could still compare every pair without parsing a record.
        const std::int64_t namesBefore = SimilarKeyNamesRead();
        EXPECT_TRUE(RunBulkChange({}, [&](TMiniDB& bulkDb, IWaitPanel*) { merged = c.worker(bulkDb, 1); }));
        // For 150 keys the limits are 30 * 150 = 4500 records and 3 * 150 = 450 names, against
        // about 22500 for every pair.
        const std::int64_t parsed = RecordParseCount() - before;
        EXPECT_EQ(merged, c.merged) << c.tool;
        // Comparing every pair reads about kKeys * kKeys records or names.
        EXPECT_LE(parsed, 30 * kKeys) << c.tool;
        EXPECT_LE(SimilarKeyNamesRead() - namesBefore, 3 * kKeys) << c.tool;
    }
    EXPECT_FALSE(db.isActive(twin));
    EXPECT_EQ(db.getField(first, "total"), "2");
    // The last held key stands for the others: H149 took the number T149 and the longer name "H149
    // Tür".
    EXPECT_EQ(db.getField(held.back(), "k603"), "T" + std::to_string(kKeys - 1));
    EXPECT_EQ(db.getField(held.back(), "n"), "H" + std::to_string(kKeys - 1) + " Tür");
}

} // namespace
} // namespace admintest
