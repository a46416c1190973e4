// Stock counts, split copies, cabinet counts and stamp numbers over a private database.
#include "CoreModelTestSupport.h"

#include "foundation/StringList.h"
#include "store/CoreTexts.h"
#include "store/ItemKinds.h"
#include "store/MiniDBTexts.h"
#include "store/StockUnit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Builds small sets of keys, cylinders, doors and cabinets, runs the stock functions on them and
// compares return values, fields and whole record lines. The functions find their database through
// the global MainDB, so the fixture's open database must be in place before they are called.
// Effects that other workstations must see are read through a second TMiniDB on the same file.
// SplitCopyTest adds a saved mother and daughter pair for moving quantities, and CabinetTest adds
// links with attributes; the last test runs without a database.
class StockTest : public CoreModelTest
{
protected:
    // The record exists only in memory until the database is flushed, so a test that reads the
    // disk must save first.
    std::int32_t record(std::uint8_t kind, std::initializer_list<std::pair<const char*, const char*>> fields = {})
    {
        const std::int32_t id = db.newRecord(kind);
        for (const auto& [key, value] : fields)
            db.setField(id, key, value);
        return id;
    }
    // Each door is a new record with its own link, so the number of links equals the doors to be
    // subtracted. Empty arguments are passed on as empty fields.
    std::int32_t cylinderWithDoors(const std::string& total, const std::string& ccnt, int doors,
                                   const std::string& own = {})
    {
        const std::int32_t cylinder = record(kKindCylinder);
        db.setField(cylinder, "total", total);
        db.setField(cylinder, "ccnt", ccnt);
        db.setField(cylinder, "own", own);
        for (int i = 0; i < doors; ++i)
            db.link(cylinder, db.newRecord(kKindDoor), kKindCylinder, kKindDoor);
        return cylinder;
    }
    // The same file as another workstation sees it after our save.
    std::string fieldOnDisk(std::int32_t id, const std::string& key)
    {
        // A fresh instance knows only what was saved; changes still pending in db do not show up
        // here.
        TMiniDB other;
        EXPECT_TRUE(other.openFile(db.fileName(), "Clavora"));
        return other.getField(id, key);
    }
};

// The available value may be negative; notBelowZero is the same result with 0 as its lower limit.
struct AvailabilityCase {
    const char* total;
    const char* ccnt;
    int doors;
    const char* own;
    int available;
    int notBelowZero;
};

TEST_F(StockTest, CylinderAvailabilitySubtractsDoorsAndIssuedPieces)
{
    // Pieces owned less doors less issued pieces: the first case is 5 - 2 - 1 = 2, the second 1 -
    // 3 = -2. In the last, E7, F0, G3 and H9 add up to 2 + 1 + 1 + 3 = 7, so 20 - 1 - 7 = 12.
    const AvailabilityCase cases[] = {
        {"", "5", 2, "E7=1|2024-01-05", 2, 2},
        {"1", "", 3, "", -2, 0},
        {"", "", 0, "", 1, 1},   // neither total nor ccnt: one piece
        {"4", "9", 0, "", 4, 4}, // ccnt only counts when total is empty
        {"x", "", 0, "", 0, 0},  // not a number
        // key holder, lost, retired and key ring count; supplier, stock and damaged entries do not
        {"20", "", 1, "E7=2|2024-01-05;F0=1;G3=1;H9=3;B1=4;C2=5;E=6;x", 12, 12},
    };
    for (const AvailabilityCase& c : cases) {
        SCOPED_TRACE(std::string("total=") + c.total + " ccnt=" + c.ccnt + " own=" + c.own);
        const std::int32_t cylinder = cylinderWithDoors(c.total, c.ccnt, c.doors, c.own);
        EXPECT_EQ(CylinderAvailable(cylinder, false), c.available);
        EXPECT_EQ(CylinderAvailable(cylinder, true), c.notBelowZero);
        // Kind 0 leaves the choice to the record's own kind. For a cylinder the count is computed
        // and not limited at 0.
        EXPECT_EQ(StockCount(cylinder, 0), c.available);
        EXPECT_EQ(StockCountText(cylinder, kKindCylinder), std::to_string(c.available));
    }
}

TEST_F(StockTest, TotalsAndCountsOfKeysAndCylinders)
{
    // The three fields hold different numbers so that the results show which one was read: total
    // wins over ccnt, and the stock of a key comes from cnt.
    const std::int32_t key = record(kKindKey, {{"total", "8"}, {"ccnt", "3"}, {"cnt", "5"}});
    const std::int32_t cylinder = cylinderWithDoors("", "3", 0);
    EXPECT_EQ(TotalText(key), "8");
    EXPECT_EQ(TotalText(cylinder), "3");
    EXPECT_EQ(StockTotal(cylinder), 3);
    EXPECT_EQ(StockCountText(key, 0), "5");
    EXPECT_EQ(StockCount(key, 0), 5);

    // A kind given by the caller decides, not the record's own.
    EXPECT_EQ(StockCount(key, kKindCylinder), CylinderAvailable(key, false));

    // The number must fill the whole field: the trailing blank in "5 " already makes it count as
    // 0, while the text form returns the field unchanged.
    for (const char* cnt : {"", "x", "5 "}) {
        db.setField(key, "cnt", cnt);
        EXPECT_EQ(StockCount(key, 0), 0) << cnt;
        EXPECT_EQ(StockCountText(key, 0), cnt);
    }
    SetStockCount(key, "-3", 0);
    EXPECT_EQ(StockCount(key, 0), -3);

    // A cylinder's stock is derived from other data, so setting it must leave the record as it
    // was. The same holds for a key when the caller passes the cylinder kind.
    const std::string before = lineOf(cylinder);
    SetStockCount(cylinder, "7", 0);
    SetStockCount(key, "7", kKindCylinder);
    EXPECT_EQ(lineOf(cylinder), before);
    EXPECT_EQ(db.getField(key, "cnt"), "-3");
    EXPECT_TRUE(WarnNegativeStock(key));
}

TEST_F(StockTest, MinimumStock)
{
    struct Case {
        const char* min;
        const char* cnt;
        bool below;
        bool belowOneMore;
    };
    // The second flag asks about the stock after one more piece is taken: 3 of at least 3 is
    // enough, but one less is not. An empty, non-numeric or negative minimum switches the check
    // off, whereas "0" is a real limit that -1 falls below.
    const Case cases[] = {
        {"3", "3", false, true},  {"3", "2", true, true},     {"3", "4", false, false}, {"", "0", false, false},
        {"x", "0", false, false}, {"-1", "-5", false, false}, {"0", "-1", true, true},  {"0", "0", false, true},
    };
    // One key serves all cases, since both fields are overwritten in each round.
    const std::int32_t key = record(kKindKey);
    for (const Case& c : cases) {
        db.setField(key, "min", c.min);
        db.setField(key, "cnt", c.cnt);
        EXPECT_EQ(BelowMinimumStock(key, false), c.below) << c.min << " / " << c.cnt;
        EXPECT_EQ(BelowMinimumStock(key, true), c.belowOneMore) << c.min << " / " << c.cnt;
    }
}

// ---- split copies ----

class SplitCopyTest : public StockTest
{
protected:
    void SetUp() override
    {
        StockTest::SetUp();
        mother = record(kKindKey, {{"total", "10"}, {"cnt", "10"}});
        daughter = record(kKindKey, {{"total", "1"}, {"cnt", "1"}});
        db.addDaughter(mother, daughter);
        // The pair has to be on disk before a test opens the file a second time or lets the move
        // read it again.
        db.flushCacheAndSaveDB();
    }
    std::int32_t mother = 0;
    std::int32_t daughter = 0;
};

TEST_F(SplitCopyTest, MovesStockFromMotherToDaughterAndSaves)
{
    // Both daughter fields rise from 1 to 5, while the mother's cnt alone drops from 10 to 6.
    EXPECT_TRUE(MoveDaughterQuantity(daughter, 4));
    EXPECT_EQ(fieldOnDisk(daughter, "cnt"), "5");
    EXPECT_EQ(fieldOnDisk(daughter, "total"), "5");
    EXPECT_EQ(fieldOnDisk(mother, "cnt"), "6");
    EXPECT_EQ(fieldOnDisk(mother, "total"), "10"); // the mother keeps what it owns
    // Neither the write access nor a record lock may outlast the call, or other workstations would
    // stay shut out.
    EXPECT_FALSE(db.hasWriteAccess());
    EXPECT_TRUE(db.itemsLock()->ownEntry().empty());

    // A negative amount moves pieces back to the mother: 5 - 2 = 3 and 6 + 2 = 8.
    EXPECT_TRUE(MoveDaughterQuantity(daughter, -2));
    EXPECT_EQ(db.getField(daughter, "cnt"), "3");
    EXPECT_EQ(db.getField(mother, "cnt"), "8");
}

TEST_F(SplitCopyTest, NonNumbersCountAsZeroAndAmountZeroDoesNothing)
{
    db.setField(daughter, "total", "abc");
    db.setField(daughter, "cnt", "");
    // Taken after the odd values are set, so the comparison also shows that amount 0 does not turn
    // "abc" into a number.
    const std::string line = lineOf(daughter);
    EXPECT_TRUE(MoveDaughterQuantity(daughter, 0));
    EXPECT_TRUE(MoveDaughterQuantity(mother, 0)); // 0 answers before the mother is looked for
    EXPECT_EQ(lineOf(daughter), line);

    EXPECT_TRUE(MoveDaughterQuantity(daughter, 3));
    EXPECT_EQ(db.getField(daughter, "total"), "3");
    EXPECT_EQ(db.getField(daughter, "cnt"), "3");
}

TEST_F(SplitCopyTest, WithoutMotherNothingMoves)
{
    const std::string line = lineOf(mother);
    // The mother is itself no daughter, so there is no partner to take from or give to, and her
    // line stays untouched.
    EXPECT_FALSE(MoveDaughterQuantity(mother, 2));
    EXPECT_EQ(ReturnDaughterQuantity(mother, 2), 0);
    EXPECT_EQ(lineOf(mother), line);
}

TEST_F(SplitCopyTest, ReturnGivesBackAtMostTheDaughtersStock)
{
    ASSERT_TRUE(MoveDaughterQuantity(daughter, 3)); // daughter 4 of 4, mother 7
    // Ten are asked for but only 4 are there: the daughter ends at 0 and the mother at 7 + 4 = 11.
    EXPECT_EQ(ReturnDaughterQuantity(daughter, 10), 0);
    EXPECT_EQ(db.getField(daughter, "cnt"), "0");
    EXPECT_EQ(db.getField(mother, "cnt"), "11");

    // An empty copy (or one below zero) has nothing to give back.
    db.setField(daughter, "cnt", "-2");
    // Total and cnt differ on purpose: the 5 returned below matches the daughter's total, not her
    // count.
    db.setField(daughter, "total", "5");
    EXPECT_EQ(ReturnDaughterQuantity(daughter, 3), 5);
    EXPECT_EQ(db.getField(mother, "cnt"), "11");
    EXPECT_EQ(db.getField(daughter, "cnt"), "-2");
}

TEST_F(SplitCopyTest, RecordHeldByAnotherWorkstationChangesNothing)
{
    const std::string path = db.fileName();
    // One process plays both workstations: bert's names are in force while his lock is made, and
    // anna's are set again before the move, so the lock counts as someone else's.
    setWorkstationNames("bert", "pc2");
    SetLockIdentity(true);
    TMiniDB bert;
    ASSERT_TRUE(bert.openFile(path, "Clavora"));
    std::int32_t ticket = 0;
    ASSERT_TRUE(bert.beginWriteAccess(nullptr, ticket));
    ASSERT_TRUE(bert.lockItem(mother, false, ticket, false));
    // The record lock is taken under the write access but stays in place after it ends, so the
    // move below gets the write access and meets only the held record.
    bert.endWriteAccess(ticket);
    SetLockIdentity(false);
    setWorkstationNames("anna", "pc1");

    // True does not prove that stock was moved: with the record held elsewhere the call still
    // returns it, without an error box. Only the fields show that nothing changed.
    EXPECT_TRUE(MoveDaughterQuantity(daughter, 4));
    EXPECT_EQ(fieldOnDisk(daughter, "cnt"), "1");
    EXPECT_EQ(fieldOnDisk(mother, "cnt"), "10");
    EXPECT_FALSE(db.hasWriteAccess());
    EXPECT_TRUE(ui.errorBoxes().empty());
}

TEST_F(SplitCopyTest, RefusedWriteAccessShowsTheBlockedMessage)
{
    // A second protection object on the same lock file stands in for the other workstation and
    // blocks the write access until Finish.
    TAccessProtection otherWorkstation(db.writeAccess()->lockFilePath());
    std::int32_t held = 0;
    ASSERT_TRUE(otherWorkstation.Start(nullptr, held));

    EXPECT_FALSE(MoveDaughterQuantity(daughter, 4));
    // Asked whether to wait on; the box closed without "Try again": nothing was saved.
    EXPECT_EQ(ui.boxes(TMsgDlgType::Warning).size(), 1u);
    // Unlike a held record, a refused write access makes the call return false and shows an error.
    EXPECT_EQ(ui.errorBoxes(), std::vector<std::string>{MiniDBText(15)});
    otherWorkstation.Finish(held);
    EXPECT_EQ(fieldOnDisk(daughter, "cnt"), "1");
}

TEST_F(SplitCopyTest, ChangesOfOtherWorkstationsAreReadFirst)
{
    {
        TMiniDB other;
        ASSERT_TRUE(other.openFile(db.fileName(), "Clavora"));
        // db still has 10 in memory when 20 is saved here. The move must calculate 20 - 5 = 15;
        // working from the old value would write 5 and lose the other change.
        other.setField(mother, "cnt", "20");
        other.flushCacheAndSaveDB();
    }
    EXPECT_TRUE(MoveDaughterQuantity(daughter, 5));
    EXPECT_EQ(fieldOnDisk(mother, "cnt"), "15");
}

// ---- cabinet links ----

class CabinetTest : public StockTest
{
protected:
    std::int32_t inCabinet(std::int32_t key, std::int32_t cabinet,
                           std::initializer_list<std::pair<const char*, const char*>> attrs = {})
    {
        // The link has to exist before its attributes can be set. The key is returned so that
        // calls can be nested to put one key into several cabinets.
        db.link(key, cabinet, kKindKey, kKindCabinet);
        for (const auto& [name, value] : attrs)
            EXPECT_TRUE(db.setLinkAttr(key, cabinet, name, value));
        return key;
    }
};

TEST_F(CabinetTest, AddsOnlyToNumericAttributesOfCabinetLinks)
{
    const std::int32_t cabinet = record(kKindCabinet);
    // One numeric and one non-numeric attribute on the same link: "3" is added to, "x" must
    // survive as it is.
    const std::int32_t key = inCabinet(record(kKindKey), cabinet, {{"ct", "3"}, {"tl", "x"}});
    AddCabinetLinkCt(key, cabinet, 2);
    AddCabinetLinkTl(key, cabinet, 2);
    EXPECT_EQ(db.getLinkAttr(key, cabinet, "ct"), "5");
    EXPECT_EQ(db.getLinkAttr(key, cabinet, "tl"), "x");
    // There is no lower limit: 5 - 7 is stored as -2.
    AddCabinetLinkCt(key, cabinet, -7);
    EXPECT_EQ(db.getLinkAttr(key, cabinet, "ct"), "-2");

    // A missing attribute is not treated as 0, so adding 4 must not create one.
    const std::int32_t empty = inCabinet(record(kKindKey), cabinet);
    AddCabinetLinkCt(empty, cabinet, 4);
    AddCabinetLinkTl(empty, cabinet, 4);
    EXPECT_EQ(db.getLinkAttr(empty, cabinet, "ct"), "");
    EXPECT_EQ(db.getLinkAttr(empty, cabinet, "tl"), "");

    // The door link carries a numeric "ct" as well, so only the kind of the linked record can be
    // what keeps it at 1.
    const std::int32_t door = record(kKindDoor);
    db.link(key, door, kKindKey, kKindDoor);
    ASSERT_TRUE(db.setLinkAttr(key, door, "ct", "1"));
    AddCabinetLinkCt(key, door, 1);
    EXPECT_EQ(db.getLinkAttr(key, door, "ct"), "1");
}

TEST_F(CabinetTest, PositionFromLinkOrFromTheKeyInOneCabinet)
{
    const std::int32_t first = record(kKindCabinet);
    const std::int32_t second = record(kKindCabinet);
    // With a position on both the link and the key, the one on the link wins.
    const std::int32_t onLink = inCabinet(record(kKindKey, {{"cabpos", "K9"}}), first, {{"po", "A1"}});
    const std::int32_t ownPos = inCabinet(record(kKindKey, {{"cabpos", "B2"}}), first);
    const std::int32_t twoCabinets = inCabinet(inCabinet(record(kKindKey, {{"cabpos", "C3"}}), first), second);

    EXPECT_EQ(CabinetPosition(onLink, first), "A1");
    EXPECT_EQ(CabinetPosition(ownPos, first), "B2");
    // The key's own position counts only for a cabinet it is linked to. In the next case two
    // cabinets are linked, so "C3" cannot be assigned to either and the answer is empty.
    EXPECT_EQ(CabinetPosition(ownPos, second), "");
    EXPECT_EQ(CabinetPosition(twoCabinets, first), "");

    // The search follows the same position rules and is case-sensitive. The last argument names a
    // key to leave out, so a key does not collide with itself; 0 leaves out none and is also the
    // answer for no match.
    EXPECT_EQ(FindKeyAtCabinetPosition(first, "B2", 0), ownPos);
    EXPECT_EQ(FindKeyAtCabinetPosition(first, "b2", 0), 0);
    EXPECT_EQ(FindKeyAtCabinetPosition(first, "B2", ownPos), 0);
    EXPECT_EQ(FindKeyAtCabinetPosition(first, "A1", 0), onLink);
    EXPECT_EQ(FindKeyAtCabinetPosition(second, "C3", 0), 0);
}

TEST_F(CabinetTest, SumsOfCabinetCounts)
{
    struct Case {
        std::vector<std::pair<const char*, const char*>> links; // ct, tl per cabinet (nullptr: attribute missing)
        const char* ctText;
        const char* tlText;
        // A bit mask: both differences can be reported at once.
        int differs;
        int ctSum;
        int tlSum;
    };
    // In the first case 2 + 3 = 5 and 1 + 1 = 2 match the texts. An empty text skips its own
    // comparison, yet its sum is still formed while the other text is given, as the third case
    // shows.
    const std::vector<Case> cases = {
        {{{"2", "1"}, {"3", "1"}}, "5", "2", 0, 5, 2},
        {{{"2", "1"}, {"3", "1"}}, "4", "3", kCtSumDiffers | kTlSumDiffers, 5, 2},
        {{{"2", "1"}, {"3", "1"}}, "4", "", kCtSumDiffers, 5, 2},
        {{{"2", "1"}, {"3", "1"}}, "", "", 0, 0, 0},                   // nothing to compare: sums stay 0
        {{{"2", "1"}, {nullptr, "1"}}, "9", "7", kTlSumDiffers, 2, 2}, // a cabinet without "ct"
        {{{"x", "1"}}, "1", "1", kCtSumDiffers, 0, 1},                 // a non-number counts 0
        {{}, "3", "3", 0, 0, 0},                                       // no cabinets
    };
    for (const Case& c : cases) {
        const std::int32_t key = record(kKindKey);
        for (const auto& [ct, tl] : c.links) {
            const std::int32_t cabinet = record(kKindCabinet);
            inCabinet(key, cabinet, {{"tl", tl}});
            // A null pointer leaves "ct" off the link entirely, which differs from a non-number:
            // the missing attribute stops the ct comparison, "x" is added as 0.
            if (ct) {
                ASSERT_TRUE(db.setLinkAttr(key, cabinet, "ct", ct));
            }
        }
        // Starting at -1 proves that both results are written even when there is nothing to
        // compare.
        std::int32_t ctSum = -1;
        std::int32_t tlSum = -1;
        EXPECT_EQ(CabinetLinkSumsDiffer(key, c.ctText, c.tlText, ctSum, tlSum), c.differs)
            << c.ctText << " / " << c.tlText;
        EXPECT_EQ(ctSum, c.ctSum);
        EXPECT_EQ(tlSum, c.tlSum);
    }
}

// ---- stamp numbers ----

TEST_F(StockTest, StampListReadsNumberedEntries)
{
    // A tab ends each entry and \x0B separates number from text. The entry without a number is
    // skipped, and "19" counts without a separator. The literal is split because the hex escape
    // would otherwise take in the following A.
    const std::int32_t key = record(kKindKey, {{"embs", "17\x0B"
                                                        "A\t18\x0B\t\x0Bno number\t19\t"}});
    TStringList list;
    // The old line must be gone afterwards: filling replaces the list's content.
    list.add("old");
    FillStampList(key, list);
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list[0], "17");
    EXPECT_EQ(list[1], "18");
    EXPECT_EQ(list[2], "19");
}

TEST_F(StockTest, SetStampEntry)
{
    const std::string stored = "a17\x0B"
                               "A\t18\x0B\t";
    struct Case {
        const char* number;
        const char* text;
        std::string expected;
    };
    // Numbers match regardless of case: "A17" finds "a17", and with a text the entry is rewritten
    // in the new spelling at its old place. Unknown numbers are appended, even when their text is
    // empty.
    const Case cases[] = {
        {"A17", "", stored}, // other spelling, no text: nothing written
        {"A17", "B",
         "A17\x0B"
         "B\t18\x0B\t"},
        {"18", "x",
         "a17\x0B"
         "A\t18\x0B"
         "x\t"},
        {"19", "", stored + "19\x0B\t"},
        {"20", "neu",
         stored + "20\x0B"
                  "neu\t"},
    };
    for (const Case& c : cases) {
        // Each case gets its own key, so no change carries over to the next.
        const std::int32_t key = record(kKindKey, {{"embs", stored.c_str()}});
        const std::string line = lineOf(key);
        SetStampEntry(key, c.number, c.text);
        EXPECT_EQ(db.getField(key, "embs"), c.expected) << c.number << " " << c.text;
        // Where nothing should be written, the whole record line is compared, not just this one
        // field.
        if (c.expected == stored) {
            EXPECT_EQ(lineOf(key), line);
        }
    }

    const std::int32_t fresh = record(kKindKey);
    // Without a stored list the first entry starts directly with its number, with no separator
    // before it.
    SetStampEntry(fresh, "1", "");
    EXPECT_EQ(db.getField(fresh, "embs"), "1\x0B\t");
}

TEST(StockWithoutDatabase, ReadersAnswerEmpty)
{
    // No fixture is used here, so the global is saved and restored by hand. The checks are EXPECT
    // throughout because a failing ASSERT would return early and leave MainDB null for later
    // tests.
    TMiniDB* saved = MainDB;
    MainDB = nullptr;
    EXPECT_EQ(StockCount(1, 0), 0);
    EXPECT_EQ(TotalText(1), "");
    EXPECT_FALSE(MoveDaughterQuantity(1, 1));
    EXPECT_FALSE(BelowMinimumStock(1, true));
    MainDB = saved;
}

} // namespace
