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

TEST(WaitPanelSeam, WithoutFactoryASilentPanel)
{
    setWaitPanelFactory(nullptr);
    auto panel = openWaitPanel("Bitte warten", "Abbrechen");
    ASSERT_NE(panel, nullptr);
    panel->setProgressMax(10);
    panel->setProgressPos(3);
    EXPECT_FALSE(panel->cancelled());
}
