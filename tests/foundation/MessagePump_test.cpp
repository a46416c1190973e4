#include "foundation/MessagePump.h"
#include "foundation/WaitPanelUnit.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

std::vector<int> gSeenDepths;
int gNestLevels = 0;

void recordingPump()
{
    gSeenDepths.push_back(messagePumpDepth());
    // A handler that runs inside the pump and pumps again, as long work started from a dialog does.
    if (gNestLevels-- > 0)
        ProcessMessagesCounted();
}

} // namespace

TEST(MessagePump, CountsNestingAndReturnsToZero)
{
    const TMessagePumpFn saved = messagePump();
    setMessagePump(&recordingPump);
    gSeenDepths.clear();
    gNestLevels = 1;
    EXPECT_EQ(messagePumpDepth(), 0);
    ProcessMessagesCounted();
    EXPECT_EQ(gSeenDepths, (std::vector<int>{1, 2}));
    EXPECT_EQ(messagePumpDepth(), 0);

    setMessagePump(nullptr); // without a pump the call only counts
    ProcessMessagesCounted();
    EXPECT_EQ(messagePumpDepth(), 0);
    setMessagePump(saved);
}

namespace
{

std::vector<bool> gSeenHolds;

void holdRecordingPump()
{
    gSeenHolds.push_back(messagePumpHoldsInput());
    if (gNestLevels-- > 0)
        ProcessMessagesCounted();
}

} // namespace

// Work that holds the user's input holds it in the pumps nested inside too, and only while it runs.
TEST(MessagePump, HoldsTheUsersInputWhileWorkAsksForIt)
{
    const TMessagePumpFn saved = messagePump();
    setMessagePump(&holdRecordingPump);
    gSeenHolds.clear();
    gNestLevels = 1;
    ProcessMessagesWithoutInputCounted();
    gNestLevels = 0;
    ProcessMessagesCounted();
    EXPECT_EQ(gSeenHolds, (std::vector<bool>{true, true, false}));
    EXPECT_FALSE(messagePumpHoldsInput());
    EXPECT_EQ(messagePumpDepth(), 0);
    setMessagePump(saved);
}

TEST(WaitPanelSeam, WithoutFactoryASilentPanel)
{
    setWaitPanelFactory(nullptr);
    auto panel = openWaitPanel("Bitte warten", "Abbrechen");
    ASSERT_NE(panel, nullptr);
    panel->setProgressMax(10);
    panel->setProgressPos(3);
    EXPECT_FALSE(panel->cancelled());
}
