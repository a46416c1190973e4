// ChangeHolding, the one writer of holdings, with the record links it keeps; GUID assignment and link repair.
#include "CoreModelTestSupport.h"

#include "foundation/GuidText.h"
#include "platform/FileLock.h"
#include "store/HolderLists.h"
#include "store/MiniDBTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Checks that changes to a key's holdings keep two things in step: the entries in the key's "own"
// field and the links between the key and its holders. The helper issue() adds a holding and
// returns its GUID, change() uses that GUID to alter the same holding, and holdings() reads the
// list anew, so each check sees what was stored. Later tests hold the write access elsewhere,
// store damaged or GUID-less entries, or set wrong links, and check what is refused, reported or
// put right.
constexpr TPackedDate kMarch1 = packDate(2024, 3, 1);

class HoldingChangeTest : public CoreModelTest
{
protected:
    void SetUp() override
    {
        CoreModelTest::SetUp();
        key = named(4, "Haupteingang");
        person = named(5, "Meier");
        ring = named(14, "Bund 1");
    }

    // Issues like a handover: always a new holding.
    std::string issue(THolderRef to, std::int64_t quantity = 1, TPackedDate date = kMarch1,
                      std::string_view remark = {}, std::string_view copyId = {})
    {
        std::string guid;
        EXPECT_TRUE(ChangeHolding(guid, key, false, to, quantity, date, 0, remark, "", copyId, "", "", 0, ""));
        return guid;
    }
    // The quantity is a difference added to the stored one, and 0 changes only the other fields.
    // Document number, protocol id and cabinet are passed empty, which leaves the stored ones as
    // they are. The GUID returned is empty if the change removed the holding.
    std::string change(const std::string& holdingGuid, THolderRef of, std::int64_t quantity, TPackedDate date,
                       TPackedDate deadline, std::string_view remark, std::string_view copyId,
                       std::string_view time = {})
    {
        std::string guid;
        EXPECT_TRUE(
            ChangeHolding(guid, key, true, of, quantity, date, deadline, remark, "", copyId, "", time, 0, holdingGuid));
        return guid;
    }
    std::unique_ptr<TOwnersInfoList> holdings() { return LoadHoldersOf(key, 0, true); }
    // Each end stores its own side of a link, so one can exist without the other and both must be
    // asked.
    bool linkedBothWays(std::int32_t holder, std::uint8_t holderKind)
    {
        return db.isLinked(key, holderKind, holder) && db.isLinked(holder, 4, key);
    }

    std::int32_t key = 0;
    std::int32_t person = 0;
    std::int32_t ring = 0;
};

TEST_F(HoldingChangeTest, TwoIssuesToOneHolderKeepTheLinkUntilTheLastReturn)
{
    const THolderRef meier{kHolderPerson, person};
    const std::string first = issue(meier);
    const std::string second = issue(meier);
    ASSERT_FALSE(first.empty());
    ASSERT_NE(first, second);
    // Two issues to the same person on the same day stay two holdings and are not added together.
    EXPECT_EQ(holdings()->count(), 2);
    EXPECT_TRUE(linkedBothWays(person, 5));

    // 1 - 1 = 0 takes the holding out. The link has to stay, because the second holding still
    // needs it.
    EXPECT_EQ(change(first, meier, -1, 0, 0, "", ""), "") << "a removed holding answers no GUID";
    auto left = holdings();
    ASSERT_EQ(left->count(), 1);
    EXPECT_EQ(left->at(0)->guid, second);
    EXPECT_TRUE(linkedBothWays(person, 5));

    EXPECT_EQ(change(second, meier, -1, 0, 0, "", ""), "");
    EXPECT_EQ(holdings()->count(), 0);
    // With the last holding gone, both sides of the link must go. A link left at the person would
    // still show a key that was returned.
    EXPECT_FALSE(db.isLinked(key, 5, person));
    EXPECT_FALSE(db.isLinked(person, 4, key));
}

TEST_F(HoldingChangeTest, KeyRingHoldingsLinkAsKeyRingsAndLostOnesNotAtAll)
{
    const std::string onRing = issue({kHolderKeyRing, ring}, 2);
    EXPECT_TRUE(linkedBothWays(ring, 14));
    EXPECT_FALSE(db.isLinked(key, 5, ring));
    // A lost holding names the person who lost it, but that person no longer has the key and gets
    // no link. The piece still counts as issued: 2 on the ring + 1 lost = 3.
    const std::string lost = issue({kHolderLost, person});
    EXPECT_FALSE(db.isLinked(key, 5, person));
    EXPECT_EQ(CountIssuedQuantity(key), 3);

    (void)change(onRing, {kHolderKeyRing, ring}, -2, 0, 0, "", "");
    EXPECT_FALSE(db.isLinked(key, 14, ring));
    EXPECT_FALSE(db.isLinked(ring, 4, key));
    EXPECT_NE(holdings()->findByGuid(lost), nullptr);
}

TEST_F(HoldingChangeTest, GuidFindsTheHoldingAndIsStoredWithIt)
{
    const std::string guid = issue({kHolderPerson, person}, 3, kMarch1, "erste", "A-1");
    EXPECT_FALSE(strToGuid(guid).isNull());
    auto list = holdings();
    TOwnerInfo* found = list->findByGuid(guid);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->quantity, "3");
    EXPECT_EQ(found->remark, "erste");
    EXPECT_EQ(found->copyId, "A-1");
    EXPECT_NE(db.getField(key, "own").find(guid), std::string::npos);

    // 3 - 1 leaves 2, so the holding remains and keeps its GUID.
    EXPECT_EQ(change(guid, {kHolderPerson, person}, -1, 0, 0, "", ""), guid);
    EXPECT_EQ(holdings()->findByGuid(guid)->quantity, "2");
}

TEST_F(HoldingChangeTest, DatesKeepTheEarliestHandoverAndDeadlinesFollowTheSign)
{
    const THolderRef meier{kHolderPerson, person};
    std::string guid = issue(meier, 1, 0);
    EXPECT_EQ(holdings()->at(0)->date, "2024-03-05") << "today for a holding without date";

    struct Step {
        TPackedDate date, deadline;
        std::string expectedDate, expectedDeadline;
    };
    // A date replaces the stored one only if it is earlier: 9 March does not move 5 March, 1
    // February does, and 2 February then changes nothing. Date 0 leaves it alone. For the
    // deadline, a positive value sets it, 0 keeps it and -1 clears it. Each step starts from what
    // the one before left.
    const std::vector<Step> steps = {
        {packDate(2024, 3, 9), packDate(2025, 3, 2), "2024-03-05", "2025-03-02"},
        {packDate(2024, 2, 1), 0, "2024-02-01", "2025-03-02"},
        {0, -1, "2024-02-01", ""},
        {packDate(2024, 2, 2), packDate(2024, 12, 31), "2024-02-01", "2024-12-31"},
    };
    for (const Step& s : steps) {
        // The extra piece is added first and taken back after. The other way round the quantity
        // would reach 0 and the holding would be removed in between.
        guid = change(guid, meier, 1, s.date, s.deadline, "", "");
        guid = change(guid, meier, -1, 0, 0, "", ""); // quantity back to 1, nothing else touched
        const auto list = holdings();                 // the holding lives as long as its list
        const TOwnerInfo* h = list->findByGuid(guid);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->date, s.expectedDate);
        EXPECT_EQ(h->deadline, s.expectedDeadline);
        EXPECT_EQ(h->quantity, "1");
    }
}

TEST_F(HoldingChangeTest, RemarksAddUpAndCopyIdsReplace)
{
    struct Case {
        std::string storedRemark, givenRemark, expectedRemark;
        std::string storedCopy, givenCopy, expectedCopy;
    };
    // The UTF-8 bytes of U+00FF, which act as a command at the start of a text: a remark is
    // replaced instead of extended, and a copy id is cleared, even when more text follows.
    const std::string ff = "\xC3\xBF";
    // A remark is joined with " / " unless the stored one already contains it, so "broken" is not
    // added to "old broken". A copy id replaces the stored one, and an empty one keeps it. In
    // both, ";" becomes "," and "|" becomes "/", because these characters part the entries and
    // their fields.
    const std::vector<Case> cases = {
        {"", "neu", "neu", "", "A-1", "A-1"},
        {"old / broken", "broken", "old / broken", "A-1", "", "A-1"},
        {"old", "new", "old / new", "A-1", "B-2", "B-2"},
        {"old", "bro", "old / bro", "A-1", ff, ""},
        {"old broken", "broken", "old broken", "A-1", ff + "X", ""},
        {"old", ff + "ersetzt", "ersetzt", "", "a;b|c", "a,b/c"},
        {"old", "a;b|c", "old / a,b/c", "", "", ""},
        {"old", "", "old", "", "", ""},
    };
    const THolderRef meier{kHolderPerson, person};
    for (const Case& c : cases) {
        // The person collects one more holding with each case, so only the GUID tells which one is
        // meant.
        const std::string guid = issue(meier, 1, kMarch1, c.storedRemark, c.storedCopy);
        (void)change(guid, meier, 0, 0, 0, c.givenRemark, c.givenCopy);
        const auto list = holdings(); // the holding lives as long as its list
        const TOwnerInfo* h = list->findByGuid(guid);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->remark, c.expectedRemark) << c.storedRemark << " + " << c.givenRemark;
        EXPECT_EQ(h->copyId, c.expectedCopy) << c.storedCopy << " + " << c.givenCopy;
    }
}

TEST_F(HoldingChangeTest, TimeIsTakenFromTheStampOnlyOnce)
{
    const THolderRef meier{kHolderPerson, person};
    std::string guid;
    ASSERT_TRUE(ChangeHolding(guid, key, false, meier, 1, kMarch1, 0, "", "R-1", "", "P-1",
                              "2024-03-01\xC2\xA0"
                              "09:41:10",
                              7, ""));
    // The holding has a time by now, so the one in this later stamp is ignored.
    guid = change(guid, meier, 0, 0, 0, "", "",
                  "2024-03-02\xC2\xA0"
                  "11:00:00");
    const auto list = holdings(); // the holding lives as long as its list
    const TOwnerInfo* h = list->findByGuid(guid);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->time, "09:41:10");
    // The second call passed no document number, protocol id or cabinet, and the first values must
    // outlast it.
    EXPECT_EQ(h->documentNumber, "R-1");
    EXPECT_EQ(h->protocolId, "P-1");
    EXPECT_EQ(h->cabinetId, 7);
}

TEST_F(HoldingChangeTest, WithoutGuidTheBestMatchOfTheHolderIsChanged)
{
    const THolderRef meier{kHolderPerson, person};
    std::string a, b;
    ASSERT_TRUE(ChangeHolding(a, key, false, meier, 1, kMarch1, 0, "", "R-1", "", "", "", 0, ""));
    ASSERT_TRUE(ChangeHolding(b, key, false, meier, 1, packDate(2024, 3, 2), 0, "", "R-2", "", "", "", 0, ""));
    std::string out;
    // The empty GUID leaves the choice to the other details, and document number R-1 picks the
    // first holding although the second is newer.
    ASSERT_TRUE(ChangeHolding(out, key, true, meier, 1, 0, 0, "", "R-1", "", "", "", 0, ""));
    EXPECT_EQ(out, a);
    ASSERT_TRUE(ChangeHolding(out, key, true, meier, 1, 0, 0, "", "", "", "", "", 0, "{unknown}"));
    EXPECT_EQ(out, b) << "the last holding of the holder";
    // This holder has no holding to change, so a new one is made instead, the third on the key.
    ASSERT_TRUE(ChangeHolding(out, key, true, {kHolderPerson, person + 100}, 1, 0, 0, "", "", "", "", "", 0, ""));
    EXPECT_NE(out, a);
    EXPECT_NE(out, b);
    EXPECT_EQ(holdings()->count(), 3);
}

TEST_F(HoldingChangeTest, NegativeQuantitiesStay)
{
    // A negative quantity on a new holding is stored as it is and enters the sums with its sign.
    // It does not remove the holding, as reaching 0 does.
    const std::string guid = issue({kHolderRetired, 0}, -2);
    EXPECT_EQ(holdings()->findByGuid(guid)->quantity, "-2");
    EXPECT_EQ(CountHoldings(key, kHolderRetired, true), -2);
}

TEST_F(HoldingChangeTest, RefusedWriteAccessChangesNothing)
{
    const THolderRef meier{kHolderPerson, person};
    const std::string kept = issue(meier);
    const std::string own = db.getField(key, "own");
    {
        FileLock other; // another workstation holds the write access
        ASSERT_EQ(other.acquire(db.writeAccess()->lockFilePath()), LockOutcome::Acquired);
        // Filled beforehand to show that a refused call empties the output, so a caller cannot
        // mistake an old GUID for the result.
        std::string guid = "stale";
        EXPECT_FALSE(ChangeHolding(guid, key, false, meier, 1, 0, 0, "", "", "", "", "", 0, ""));
        EXPECT_EQ(guid, "");
        EXPECT_FALSE(ChangeHolding(guid, key, true, meier, -1, 0, 0, "", "", "", "", "", 0, kept));
        EXPECT_FALSE(AssignHoldingGuid(key, "", guid));
        EXPECT_EQ(RepairHolderLinks(key), 0);
    }
    // Asked once whether to wait on; the box closed without "Try again", so the rest of the action refused at once.
    EXPECT_EQ(ui.boxes(TMsgDlgType::Warning).size(), 1u);
    // One error for each of the four refused calls: two changes, the GUID assignment and the link
    // repair.
    EXPECT_EQ(ui.errorBoxes(), std::vector<std::string>(4, MiniDBText(15)));
    EXPECT_EQ(db.getField(key, "own"), own);

    std::string guid;
    // Refused for lack of an item, and below for lack of a database, not for the write access.
    EXPECT_FALSE(ChangeHolding(guid, 0, false, meier, 1, 0, 0, "", "", "", "", "", 0, ""));
    MainDB = nullptr;
    EXPECT_FALSE(ChangeHolding(guid, key, false, meier, 1, 0, 0, "", "", "", "", "", 0, ""));
}

// A damaged entry met by a change is named once the change gave the write access back: the box it opened under
// the access held every other workstation out until it was answered.
TEST_F(HoldingChangeTest, ADamagedEntryIsNamedWithTheWriteAccessGivenBack)
{
    db.setField(key, "own", "X=broken");
    db.flushCacheAndSaveDB();
    // The damaged entry does not stop the issue. The new holding is stored, and the list written
    // with it no longer contains the broken text.
    const std::string guid = issue({kHolderPerson, person});
    EXPECT_FALSE(guid.empty());
    EXPECT_EQ(db.getField(key, "own").find("X=broken"), std::string::npos);
    const std::vector<std::string> named = ui.boxes(TMsgDlgType::Information);
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named.front().rfind("Error in data line.", 0), 0u) << named.front();
}

TEST_F(HoldingChangeTest, AssignHoldingGuidGivesEveryHoldingOne)
{
    db.setField(key, "own", "E5=1|2024-01-01;E6=1|2024-01-02");
    db.flushCacheAndSaveDB();
    std::string guid;
    // The text only selects whose GUID is answered. The other holding gets one as well, since the
    // whole list is gone through.
    ASSERT_TRUE(AssignHoldingGuid(key, "E6=1|2024-01-02", guid));
    EXPECT_FALSE(strToGuid(guid).isNull());
    auto list = holdings();
    EXPECT_FALSE(list->hasHoldingWithoutGuid());
    ASSERT_NE(list->findByGuid(guid), nullptr);
    EXPECT_EQ(list->findByGuid(guid)->holderId, 6);

    std::string again;
    // The holding's text has changed since the first call, as it now includes the GUID, so the
    // look-up uses the current text.
    ASSERT_TRUE(AssignHoldingGuid(key, list->findByGuid(guid)->text, again));
    EXPECT_EQ(again, guid) << "GUIDs once given stay";
    EXPECT_FALSE(AssignHoldingGuid(0, "", again));
}

TEST_F(HoldingChangeTest, RepairMakesLinksMatchTheHoldings)
{
    const std::int32_t former = named(5, "Schulz");
    db.setField(key, "own",
                "E" + std::to_string(person) + "=1|2024-01-01;H" + std::to_string(ring) + "=1|2024-01-01;F" +
                    std::to_string(former) + "=1|2024-01-01");
    db.flushCacheAndSaveDB();
    // A link that has no right to exist: this person appears in the list only as the loser of a
    // piece.
    db.link(key, former, 4, 5);
    db.addLinkOneWay(key, ring, 14); // one way only

    // One repair for each holder: the person's missing link is made, the ring's one-sided link
    // gets its other side, and the former holder's link is removed.
    EXPECT_EQ(RepairHolderLinks(key), 3);
    EXPECT_TRUE(linkedBothWays(person, 5));
    EXPECT_TRUE(linkedBothWays(ring, 14));
    EXPECT_FALSE(db.isLinked(key, 5, former));
    EXPECT_FALSE(db.isLinked(former, 4, key));
    // Nothing is left to repair, so running it again over all records changes nothing.
    EXPECT_EQ(RepairAllHolderLinks(), 0);
}

} // namespace
