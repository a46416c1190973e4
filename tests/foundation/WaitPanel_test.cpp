#include "foundation/WaitPanelUnit.h"
#include "support/TellingWaitPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{

// A step that passes over its rows and reports each.
void step(int rows)
{
    TStandingPanelBar bar;
    const TWorkProgress progress = bar.progress();
    for (int i = 0; i <= rows; ++i)
        if (progress)
            progress(i, rows);
}

// Steps inside a stage its work lends them move across half of what is left of the stage each, on from where the
// step before left it, and report into the work's own progress, not the panel's: the bar never falls back.
TEST(LentProgress, EachStepMovesOnAcrossHalfOfWhatIsLeft)
{
    std::vector<int> shown;
    TTellingWaitPanel panel(shown, 100);
    std::vector<std::int64_t> reported; // hundredths of a percent
    {
        const TLentProgress lent(
            [&reported](std::int64_t done, std::int64_t total) {
                reported.push_back(done * TLentProgress::kUnits / total);
            },
            20, 60);
        step(100);
        ASSERT_FALSE(reported.empty());
        EXPECT_EQ(reported.back(), 4000) << "half of the stage";
        step(100);
        EXPECT_EQ(reported.back(), 5000) << "half of what is left";
        step(0);
        EXPECT_EQ(lent.nextPart().first, 5000) << "a step over nothing takes nothing";
        {
            // A pass of several gets its part of what is left, and its steps half of that each.
            const TLentProgress part(50);
            step(100);
            EXPECT_EQ(reported.back(), 5250);
        }
        EXPECT_EQ(lent.nextPart().first, 5250);
    }
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    EXPECT_EQ(reported.front(), 2000);
    EXPECT_TRUE(shown.empty()) << "the panel's bar is not borrowed";

    // Without a stage lent, a step borrows the panel's bar from empty to full and gives it back.
    panel.setProgressPos(30);
    step(100);
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[1], 0);
    EXPECT_EQ(shown.back(), 30);
}

// Nothing reports while bars are kept (a short document's steps), lent or not.
TEST(LentProgress, KeptBarsReportNowhere)
{
    std::vector<std::int64_t> reported;
    const TStandingPanelBarsKept kept(true);
    const TLentProgress lent([&reported](std::int64_t done, std::int64_t) { reported.push_back(done); }, 0, 100);
    step(100);
    EXPECT_TRUE(reported.empty());
}

} // namespace
