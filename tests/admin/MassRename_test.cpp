// Mass renaming: the name rules, and the runs over persons, cylinders, keys and the records a page lists.
#include "BulkToolFixture.h"

#include "admin/MassRename.h"
#include "store/ItemKinds.h"

namespace admintest
{
namespace
{

using MassRenameTest = BulkToolTest;

// Checks the renaming in two layers: first the rules, which turn strings into a new name without a
// database, then the runs that apply them to records. An empty result from the person and cut
// rules goes with a record that stays as it is and is not counted. The runs return the number of
// records renamed, and the tests compare that with the fields afterwards.
TEST(MassRenameRules, NamesFollowTheRules)
{
    // The split is at the first blank: "Hans" moves behind the comma and the rest, "Peter Müller",
    // stays together as the surname.
    EXPECT_EQ(SwappedPersonName("Hans Peter Müller"), "Peter Müller, Hans");
    EXPECT_EQ(SwappedPersonName("Müller, Hans"), "");
    EXPECT_EQ(SwappedPersonName("Madonna"), "");
    // A leading blank is no split point; taken as one, it would leave an empty first name.
    EXPECT_EQ(SwappedPersonName(" Madonna"), "");
    // Number and length are joined by two blanks; without a length the trimmed number stands
    // alone.
    EXPECT_EQ(CylinderNameByLocking("K 17", "30/35"), "K 17  30/35");
    EXPECT_EQ(CylinderNameByLocking(" K 17 ", ""), "K 17");
    EXPECT_EQ(KeyNameByLocking("12", "Haupteingang", knNameThenNumber), "Haupteingang 12");
    EXPECT_EQ(KeyNameByLocking("12", "Haupteingang", knNumberThenName), "12 Haupteingang");
    EXPECT_EQ(KeyNameByLocking("12", "Haupteingang", knLockingNumber), "12");
    // 7 gives the same name as knLockingNumber, so an unknown choice falls back to the bare
    // number.
    EXPECT_EQ(KeyNameByLocking("12", "Haupteingang", 7), "12");
    EXPECT_EQ(NameCutAtWord("Tür 3 (Keller)", "("), "Tür 3");
    // The cut would leave no name at all, so the result is empty, just as when the word is not
    // found.
    EXPECT_EQ(NameCutAtWord("(Keller) Tür", "("), "");
    EXPECT_EQ(NameCutAtWord("Tür 3", "("), "");
    EXPECT_EQ(NameCutAtWord("Tür 3 (keller)", "(K"), "") << "case-sensitive";
}

TEST_F(MassRenameTest, RunsRenameOnlyWhatTheRulesTake)
{
    const std::int32_t hans = named(kKindPerson, "Hans Peter Müller");
    const std::int32_t comma = named(kKindPerson, "Müller, Hans");
    const std::int32_t cylinder = inSystem(kKindCylinder, "alt", 1);
    db.setField(cylinder, "k603", "K 17");
    db.setField(cylinder, "len", "30/35");
    db.setField(cylinder, "n2", "zweit");
    // This cylinder has no locking number, so the run leaves its name alone and counts one rename
    // instead of two.
    const std::int32_t plain = inSystem(kKindCylinder, "ohne", 1);
    const std::int32_t key = keyIn("Haupteingang", 1, "12");
    db.setField(key, "n2", "bleibt");
    db.flushCacheAndSaveDB();

    EXPECT_EQ(SwapPersonNames(), 1);
    EXPECT_EQ(db.getField(hans, "n"), "Peter Müller, Hans");
    EXPECT_EQ(db.getField(comma, "n"), "Müller, Hans");
    EXPECT_EQ(RenameCylindersByLocking(), 1);
    EXPECT_EQ(db.getField(cylinder, "n"), "K 17  30/35");
    // The cylinder run empties the second name, while the key run below leaves it as it was.
    EXPECT_EQ(db.getField(cylinder, "n2"), "");
    EXPECT_EQ(db.getField(plain, "n"), "ohne");
    EXPECT_EQ(RenameKeysByLocking(knNameThenNumber), 1);
    EXPECT_EQ(db.getField(key, "n"), "Haupteingang 12");
    EXPECT_EQ(db.getField(key, "n2"), "bleibt");
    EXPECT_TRUE(historyLines().empty());
    EXPECT_EQ(reopened()->getField(hans, "n"), "Peter Müller, Hans");
}

TEST_F(MassRenameTest, NamePartsGoFromTheListedRecordsOnce)
{
    const std::int32_t cellar = named(kKindDoor, "Tür 3 (Keller)");
    const std::int32_t starts = named(kKindDoor, "(Keller) Tür");
    const std::int32_t notListed = named(kKindDoor, "Tür 4 (Hof)");
    db.flushCacheAndSaveDB();
    // The cellar door is listed twice but counts once, and the door starting with "(" would lose
    // its whole name, so the count is 1. The unlisted door would fit the rule but stays untouched.
    EXPECT_EQ(DeleteNamePart({cellar, starts, cellar}, "("), 1);
    EXPECT_EQ(db.getField(cellar, "n"), "Tür 3");
    EXPECT_EQ(db.getField(starts, "n"), "(Keller) Tür");
    EXPECT_EQ(db.getField(notListed, "n"), "Tür 4 (Hof)");
    EXPECT_EQ(DeleteNamePart({notListed}, ""), 0);
}

} // namespace
} // namespace admintest
