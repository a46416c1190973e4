// Making, removing and renaming double-lock pairs on the scenario database: the answers, what a refusal leaves
// (the file byte for byte), the key-edit right every change needs, and the rule the pairs take part in.
#include "TransferFixture.h"
#include "StationTestSupport.h"

#include "foundation/ItemListUnit.h"
#include "handover/DoubleLockEdit.h"
#include "store/DoubleLocks.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{

using namespace handovertest;

// The second workstation: a helper process on the same data file under its own identity.
class DoubleLockEditTest : public TransferFixture
{
protected:
    std::string fileBytes() { return testsupport::readFileBytes(dataFile()); }

    // The rule as an issue of the keys to P asks it.
    std::int32_t ruleFor(std::initializer_list<std::int32_t> keys)
    {
        TItemList ids;
        for (std::int32_t key : keys)
            ids.add(key);
        return DoubleLockOfItem(P, &ids);
    }
};

struct StatusCase {
    const char* name;
    int a; // 0 none, 1 K, 2 K2, 3 K3
    int b;
    TDoubleLockStatus link;
    TDoubleLockStatus unlink;
};

class DoubleLockStatusTest : public DoubleLockEditTest, public ::testing::WithParamInterface<StatusCase>
{
protected:
    std::int32_t keyOf(int n) const { return n == 1 ? K : n == 2 ? K2 : n == 3 ? K3 : 0; }
};

TEST_P(DoubleLockStatusTest, AnswersWithoutWritingAnything)
{
    const std::string before = fileBytes();
    const StatusCase& c = GetParam();
    if (c.link != dlDone) {
        EXPECT_EQ(LinkDoubleLock(keyOf(c.a), keyOf(c.b), "x"), c.link);
    }
    if (c.unlink != dlDone) {
        EXPECT_EQ(UnlinkDoubleLock(keyOf(c.a), keyOf(c.b)), c.unlink);
    }
    EXPECT_EQ(fileBytes(), before);
    EXPECT_TRUE(errors().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, DoubleLockStatusTest,
                         ::testing::Values(StatusCase{"NoFirstKey", 0, 1, dlInvalid, dlInvalid},
                                           StatusCase{"NoSecondKey", 1, 0, dlInvalid, dlInvalid},
                                           StatusCase{"SameKey", 2, 2, dlInvalid, dlInvalid},
                                           StatusCase{"ExistingPair", 3, 1, dlUnchanged, dlDone},
                                           StatusCase{"NoSuchPair", 1, 2, dlDone, dlUnchanged}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DoubleLockEditTest, APairIsMadeBothWaysAndTakesPartInTheRule)
{
    ASSERT_EQ(ruleFor({K, K2}), 0);
    ASSERT_EQ(LinkDoubleLock(K, K2, "Tresor"), dlDone);
    const std::int32_t pair = FindDoubleLock(K2, K);
    ASSERT_NE(pair, 0);
    EXPECT_NE(pair, D);

    auto other = reopened();
    EXPECT_EQ(other->kindOfId(pair), 67);
    EXPECT_EQ(other->getField(pair, "n"), "Tresor");
    EXPECT_TRUE(other->isLinked(pair, 16, K));
    EXPECT_TRUE(other->isLinked(pair, 16, K2));
    EXPECT_TRUE(other->isLinked(K, 67, pair));
    EXPECT_TRUE(other->isLinked(K2, 67, pair));
    EXPECT_TRUE(other->isLinked(K, 67, D)) << "the key's other pair stays";
    EXPECT_EQ(ruleFor({K, K2}), pair);
    EXPECT_FALSE(db.hasWriteAccess());
}

TEST_F(DoubleLockEditTest, RemovingAPairLeavesAnEmptyRecordOutsideTheRule)
{
    ASSERT_EQ(ruleFor({K, K3}), D);
    ASSERT_TRUE(db.setLinkAttr(K, D, "po", "1"));
    db.flushCacheAndSaveDB();
    ASSERT_EQ(UnlinkDoubleLock(K3, K), dlDone);

    auto other = reopened();
    EXPECT_EQ(other->kindOfId(D), 67) << "the record stays";
    EXPECT_FALSE(other->hasLinks(D, 16));
    EXPECT_FALSE(other->isLinked(K, 67, D));
    EXPECT_FALSE(other->isLinked(K3, 67, D));
    EXPECT_EQ(other->getLinkAttr(K, D, "po"), "");
    EXPECT_EQ(ruleFor({K, K3}), 0);
    EXPECT_EQ(FindDoubleLock(K, K3), 0);
    EXPECT_EQ(UnlinkDoubleLock(K, K3), dlUnchanged);
}

TEST_F(DoubleLockEditTest, ARecordLockedAtAnotherWorkstationRefusesAndChangesNothing)
{
    Station bert(dataFile(), "bert", "pc2");
    ASSERT_EQ(bert.send("open"), "open 1");
    ASSERT_EQ(bert.send("begin"), "begin 1");
    ASSERT_EQ(bert.send("lock " + std::to_string(K3)), "lock 1");
    ASSERT_EQ(bert.send("lock " + std::to_string(D)), "lock 1");
    ASSERT_EQ(bert.send("end"), "end");
    const std::string before = fileBytes();

    EXPECT_EQ(LinkDoubleLock(K2, K3, ""), dlRefused);
    EXPECT_EQ(UnlinkDoubleLock(K, K3), dlRefused);
    EXPECT_FALSE(RenameDoubleLock(D, "neu"));
    EXPECT_EQ(fileBytes(), before);
    EXPECT_FALSE(db.hasWriteAccess());
    ASSERT_FALSE(errors().empty());
    EXPECT_EQ(errors().size(), 3u);
    for (const std::string& error : errors())
        EXPECT_NE(error.find("bert@pc2"), std::string::npos) << error;
    EXPECT_EQ(bert.send("quit"), "bye");
}

TEST_F(DoubleLockEditTest, EveryChangeNeedsTheKeyEditRight)
{
    gUserAuth->Levels[UserCanEditKeys] = UaNo;
    const std::string before = fileBytes();
    EXPECT_EQ(LinkDoubleLock(K, K2, "x"), dlRefused);
    EXPECT_EQ(UnlinkDoubleLock(K, K3), dlRefused);
    EXPECT_FALSE(RenameDoubleLock(D, "x"));
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(errors().size(), 3u);
    // Invalid input is answered before the right is asked.
    EXPECT_EQ(LinkDoubleLock(K, K, "x"), dlInvalid);
    EXPECT_EQ(errors().size(), 3u);
}

TEST_F(DoubleLockEditTest, RenamingStoresTheRemark)
{
    EXPECT_TRUE(RenameDoubleLock(D, "Zwei-Personen-Tresor"));
    EXPECT_EQ(reopened()->getField(D, "n"), "Zwei-Personen-Tresor");
    EXPECT_FALSE(RenameDoubleLock(K, "no pair"));
    EXPECT_NE(reopened()->getField(K, "n"), "no pair");
    EXPECT_FALSE(db.hasWriteAccess());
}

// A key ring carrying one key of a pair, issued to a person who holds the other, is refused by the rule.
TEST_F(DoubleLockEditTest, AKeyRingCarryingOneKeyOfAPairMeetsTheOtherKeyOfItsReceiver)
{
    db.link(R, K, 14, 4); // the ring carries K
    db.link(P, K3, 5, 4); // P holds K3
    db.flushCacheAndSaveDB();
    EXPECT_EQ(ruleFor({R}), D);
    EXPECT_EQ(ruleFor({K2}), 0);
}

} // namespace
