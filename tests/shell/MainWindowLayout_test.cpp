// The main window's layout, mode colours and stored placement, computed without widgets.
#include "shell/MainWindowLayout.h"

#include "shell/ShellPages.h"

#include <gtest/gtest.h>

namespace
{

TEST(MainLayout, ContentIsClampedAndCentredInTheClientArea)
{
    struct Case {
        int width, height;
        QRect tabStrip, pageArea, bevel;
        int bottomPanel;
    };
    const Case cases[] = {
        // Narrower and lower than the content: it starts at the top left and runs past the window.
        {700, 500, {0, 0, 789, 42}, {1, 42, 787, 490}, {0, 40, 789, 493}, -33},
        // Larger than the content can use: 1289 x 1033, centred.
        {2000, 1500, {355, 233, 1289, 42}, {356, 275, 1287, 990}, {355, 273, 1289, 993}, 234},
        // In between: a margin of 10 on each side and 15 above and below.
        {1000, 700, {10, 15, 980, 42}, {11, 57, 978, 627}, {10, 55, 980, 630}, 15},
    };
    for (const Case& c : cases) {
        const TMainLayout layout = ArrangeMainContentRects(c.width, c.height);
        EXPECT_EQ(layout.tabStrip, c.tabStrip) << c.width << "x" << c.height;
        EXPECT_EQ(layout.pageArea, c.pageArea) << c.width << "x" << c.height;
        EXPECT_EQ(layout.bevel, c.bevel) << c.width << "x" << c.height;
        EXPECT_EQ(layout.bottomPanelHeight, c.bottomPanel) << c.width << "x" << c.height;
        const int imageTop = c.tabStrip.top() + 48;
        EXPECT_EQ(layout.leftColorImage, QRect(0, imageTop, c.width, c.height - c.bottomPanel - imageTop));
    }
}

TEST(MainLayout, ModeColourPrefersTimeTravelOverSandbox)
{
    EXPECT_EQ(ModeColour(false, false), 0xC0C0B8u);
    EXPECT_EQ(ModeColour(false, true), 0x0000FFu);
    EXPECT_EQ(ModeColour(true, true), 0x12CFDEu);
    EXPECT_EQ(ModeColour(true, false), 0x12CFDEu);
}

TEST(MainLayout, GradientRunsFromTheModeColourToThePanelColourPerChannel)
{
    const std::vector<std::uint32_t> rows = VerticalGradient(0x0000FF, 0xD8E9EC, 256);
    ASSERT_EQ(rows.size(), 256u);
    EXPECT_EQ(rows.front(), 0x0000FFu);
    EXPECT_EQ(rows.back(), 0xD8E9ECu);
    // Each channel moves monotonically towards its end value without borrowing from its neighbour.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_GE(rows[i] & 0xFF0000, rows[i - 1] & 0xFF0000);
        EXPECT_GE(rows[i] & 0x00FF00, rows[i - 1] & 0x00FF00);
        EXPECT_LE(rows[i] & 0x0000FF, rows[i - 1] & 0x0000FF);
    }
    EXPECT_EQ(rows[128], (0xD8u * 128 / 255) << 16 | (0xE9u * 128 / 255) << 8 | (0xFFu - (0xFFu - 0xECu) * 128 / 255));
    EXPECT_TRUE(VerticalGradient(0, 0, 0).empty());
    EXPECT_EQ(VerticalGradient(0x123456, 0, 1), std::vector<std::uint32_t>{0x123456});
}

TEST(MainLayout, HelpFileOfEachPage)
{
    const std::pair<int, const char*> cases[] = {
        {pgLogin, "login.html"},
        {pgBuildings, "building.html"},
        {pgDoors, "door.html"},
        {pgCylinders, "cylinder.html"},
        {pgGroups, "group.html"},
        {pgKeys, "key.html"},
        {pgCabinets, "cabinet.html"},
        {pgPersons, "person.html"},
        {pgTransfer, ""},
        {pgLimits, "deadlines.html"},
        {pgHistory, "logfile.html"},
        {pgUsers, "user.html"},
        {pgHelp, "index.html"},
        {-1, "index.html"},
    };
    for (const auto& [page, file] : cases)
        EXPECT_EQ(HelpFileOfPage(page), file) << page;
}

TEST(WindowPlacementText, ParsesTheStoredPlacement)
{
    const QSize screen(1920, 1080);
    struct Case {
        const char* text;
        TWindowPlacement::Kind kind;
        QRect bounds;
    };
    const Case cases[] = {
        {"", TWindowPlacement::Maximise, {}},
        {"1", TWindowPlacement::Maximise, {}},
        {"100;50;500;300", TWindowPlacement::Bounds, {100, 50, 789, 533}},
        {"10;20;1000;800", TWindowPlacement::Bounds, {10, 20, 1000, 800}},
        // Past the right and bottom edges: moved back so that the window ends at the edge.
        {"1500;900;1000;800", TWindowPlacement::Bounds, {920, 280, 1000, 800}},
        // Wider than the screen: never left of 0.
        {"300;0;2500;600", TWindowPlacement::Bounds, {0, 0, 2500, 600}},
        // Negative and unreadable numbers count as 0, then the minimum sizes apply.
        {"-40;x;abc;", TWindowPlacement::Bounds, {0, 0, 789, 533}},
        {"100;50;900", TWindowPlacement::Centre, {}},
        {"100", TWindowPlacement::Centre, {}},
    };
    for (const Case& c : cases) {
        const TWindowPlacement placement = ParseWindowState(c.text, screen);
        EXPECT_EQ(placement.kind, c.kind) << c.text;
        if (c.kind == TWindowPlacement::Bounds) {
            EXPECT_EQ(placement.bounds, c.bounds) << c.text;
        }
    }
}

TEST(WindowPlacementText, WritesWhatItReadsBack)
{
    EXPECT_EQ(WindowStateText(true, {5, 6, 900, 700}), "1");
    const QRect bounds(12, 34, 1000, 800);
    const std::string text = WindowStateText(false, bounds);
    EXPECT_EQ(text, "12;34;1000;800");
    EXPECT_EQ(ParseWindowState(text, {1920, 1080}).bounds, bounds);
    EXPECT_EQ(MaximisedNormalBounds({0, 30, 1920, 1050}), QRect(100, 130, 1720, 850));
}

} // namespace
