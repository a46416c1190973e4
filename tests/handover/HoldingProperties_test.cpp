// The holding-properties save: deadline, remark and marking change, the quantity never does; among them the fault
// mended here, where a holding with an empty quantity text was removed by saving its properties.
#include "TransferFixture.h"

#include "handover/HoldingProperties.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{

using namespace handovertest;

// Each test issues a holding, passes a copy of it to SaveHoldingProperties and then loads the
// holders of K afresh, so the checks see what was stored and not the copy handed in. The guid ties
// the steps together, as it stays the same across saves.
class HoldingPropertiesTest : public TransferFixture
{
protected:
    // The issue of two to P with deadline, remark and marking; answers the stored holding.
    std::unique_ptr<TOwnerInfo> issued()
    {
        auto o = issueOfTwo();
        o->Marking = "A7";
        EXPECT_TRUE(ExecuteTransferOrder(o.get()));
        return stored(o->NewHoldingGuid);
    }
    // The list lives only for this call, so the hit is cloned before it goes. Null means that no
    // holding with this guid is left, which the tests check before they read a field.
    std::unique_ptr<TOwnerInfo> stored(const std::string& guid)
    {
        auto holdings = LoadHoldersOf(K, 0, true);
        const TOwnerInfo* h = holdings->findByGuid(guid);
        return h ? h->Clone() : nullptr;
    }
};

TEST_F(HoldingPropertiesTest, EmptyTextsRemoveDeadlineAndMarkingAndTheRemarkIsReplaced)
{
    auto h = issued();
    ASSERT_TRUE(h);
    // The texts are deadline, remark and marking in this order. The single blank shows that a
    // deadline of blanks counts as empty.
    ASSERT_EQ(SaveHoldingProperties(*h, " ", "neu", ""), THoldingEditResult::Saved);
    auto after = stored(h->guid);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->deadline, "");
    EXPECT_EQ(after->copyId, "");
    EXPECT_EQ(after->remark, "neu");
    EXPECT_EQ(after->quantity, "2");
    EXPECT_EQ(after->date, h->date);

    // Starts from the reloaded holding, whose deadline and marking are gone, so both are set anew.
    // The deadline is typed day first and stored year first: 15.03.2025 becomes 2025-03-15.
    ASSERT_EQ(SaveHoldingProperties(*after, "15.03.2025", "", "B1"), THoldingEditResult::Saved);
    auto again = stored(h->guid);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->deadline, "2025-03-15");
    EXPECT_EQ(again->copyId, "B1");
}

TEST_F(HoldingPropertiesTest, AHoldingWithoutNumberQuantityStays)
{
    auto h = issued();
    ASSERT_TRUE(h);
    {
        // The quantity is emptied directly in the stored list, as the issue itself stores "2".
        TOwnersInfoList holdings;
        ASSERT_TRUE(holdings.load(K, 0, true));
        holdings.findByGuid(h->guid)->quantity.clear();
        ASSERT_TRUE(holdings.save());
    }
    // Loaded again because h still carries the quantity "2"; the save must be given the holding
    // with the empty one.
    auto empty = stored(h->guid);
    ASSERT_TRUE(empty);
    ASSERT_EQ(SaveHoldingProperties(*empty, "", "Rest", "A7"), THoldingEditResult::Saved);
    auto after = stored(h->guid);
    ASSERT_TRUE(after) << "the holding is kept";
    EXPECT_EQ(after->quantity, "");
    EXPECT_EQ(after->remark, "Rest");
}

TEST_F(HoldingPropertiesTest, AnInvalidDeadlineChangesNothing)
{
    auto h = issued();
    ASSERT_TRUE(h);
    // Taken after the issue, so the comparison at the end covers the three refused saves alone.
    const std::string before = testsupport::readFileBytes(dataFile());
    EXPECT_EQ(SaveHoldingProperties(*h, "32.13.2025", "x", "A7"), THoldingEditResult::Invalid);
    EXPECT_EQ(errors().size(), 1u) << "the deadline's error box";
    // Day 30 and month 2 are each in range, so only a check against the calendar refuses this one.
    EXPECT_EQ(SaveHoldingProperties(*h, "30.02.2025", "x", "A7"), THoldingEditResult::Invalid)
        << "a day February does not have";
    EXPECT_EQ(errors().size(), 2u);
    // A bar separates the fields of a stored holding, so one inside the remark would shift those
    // after it.
    EXPECT_EQ(SaveHoldingProperties(*h, "", "a|b", "A7"), THoldingEditResult::Invalid);
    EXPECT_EQ(testsupport::readFileBytes(dataFile()), before);
}

} // namespace
