// Where dragged window frames snap back to, and the sizes of frames.
#include "shell/FrameGeometry.h"

#include <gtest/gtest.h>

#include <climits>

// Feeds the frame functions literal numbers at their limits and one pixel beyond; keepInsideClient
// shifts the point passed to it and returns whether it did, while the size functions just return a
// result.
TEST(FrameGeometry, DraggedWindowsKeepSeventyPixelsReachable)
{
    const TClientRect client{0, 0, 800, 600};
    const int width = 300;
    struct Case {
        QPoint from;
        bool moves;
        QPoint to;
    };
    // Limits here: 800 - 70 = 730 to the right, 600 - 70 = 530 downwards, 70 - 300 = -230 to the
    // left. A top of -10 is tolerated, -11 snaps to 0.
    const Case cases[] = {
        {{100, -10}, false, {100, -10}},
        {{100, -11}, true, {100, 0}},
        {{100, 531}, true, {100, 530}},
        {{100, 530}, false, {100, 530}},
        {{731, 50}, true, {730, 50}},
        {{-(width - 69), 50}, true, {70 - width, 50}},
        {{-(width - 70), 50}, false, {-(width - 70), 50}},
        {{900, 900}, true, {730, 530}},
        {{900, -50}, true, {730, 0}},
    };
    for (const Case& c : cases) {
        QPoint pos = c.from;
        EXPECT_EQ(keepInsideClient(client, pos, width), c.moves) << c.from.x() << "," << c.from.y();
        EXPECT_EQ(pos, c.to) << c.from.x() << "," << c.from.y();
    }
    // In a client area smaller than 70 pixels the later rule wins: the window's top goes above the area.
    QPoint pos{0, 0};
    EXPECT_TRUE(keepInsideClient({0, 0, 50, 50}, pos, width));
    EXPECT_EQ(pos, QPoint(-20, -20));
}

TEST(FrameGeometry, Sizes)
{
    EXPECT_EQ(clampedFrameSize(300, 200, 100, 50), QSize(100, 50));
    EXPECT_EQ(clampedFrameSize(300, 200, INT_MAX, INT_MAX), QSize(300, 200));
    // (500 - 100) / 2 = 200; the height would give a negative top, which is held at 0.
    EXPECT_EQ(centredTopLeft({0, 0, 500, 300}, 100, 400), QPoint(200, 0));
    EXPECT_EQ(windowFrameSizeFor(300, 200, 34, 56), QSize(308, 298));
    // Without the two extra heights, 8 pixels remain on each axis.
    EXPECT_EQ(windowFrameSizeFor(300, 200, 0, 0), QSize(308, 208));
    EXPECT_EQ(sizeWithinParent(900, 100, 800, 600), QSize(760, 100));
}
