/*
 * Checks where PlaceBasketWindow puts the basket beside the main window for a given work area. The
 * cases go from a free strip on the right, through one on the left and moving or shrinking the
 * main window, to overlapping it when nothing else is possible. The expected numbers rest on
 * QRect's right(), which is left + width - 1.
 */
#include "handover/BasketPlacement.h"

#include <gtest/gtest.h>

namespace
{

const QRect kWork(0, 0, 1920, 1080);

TEST(BasketPlacement, RoomOnTheRightTakesAtMost830)
{
    const TBasketPlacement p = PlaceBasketWindow(QRect(0, 100, 900, 800), kWork, 760, 709);
    EXPECT_FALSE(p.MainMoved);
    EXPECT_EQ(p.Basket.width(), 830);
    // The main window's last column is 899, so the basket must begin to the right of it. Its top
    // lies 60 below the main window's: 100 + 60 = 160.
    EXPECT_GT(p.Basket.left(), 899);
    EXPECT_EQ(p.Basket.top(), 160);

    const TBasketPlacement narrow = PlaceBasketWindow(QRect(0, 0, 1250, 800), kWork, 760, 709);
    // 1919 - 1249 leaves 670, less 10 makes 660, which is accepted although it is under the 760
    // passed in.
    EXPECT_EQ(narrow.Basket.width(), 1919 - 1249 - 10);
    EXPECT_LE(narrow.Basket.right(), kWork.right());
}

TEST(BasketPlacement, RoomOnTheLeftOnly)
{
    const TBasketPlacement p = PlaceBasketWindow(QRect(1000, 0, 920, 800), kWork, 760, 709);
    EXPECT_FALSE(p.MainMoved);
    EXPECT_EQ(p.Basket.width(), 830);
    EXPECT_LT(p.Basket.right(), 1000);
    EXPECT_GE(p.Basket.left(), kWork.left());
}

TEST(BasketPlacement, TheMainWindowMovesAsideWhenBothStripsTogetherMakeRoom)
{
    const TBasketPlacement p = PlaceBasketWindow(QRect(400, 0, 1000, 800), kWork, 760, 709);
    EXPECT_TRUE(p.MainMoved);
    // Strips of 400 and 520 are each too narrow, but together make 920. The main window moves to
    // 1920 - 1000 - 832 = 88.
    EXPECT_EQ(p.Main.left(), 1920 - 1000 - 832 < 0 ? 0 : 1920 - 1000 - 832);
    EXPECT_EQ(p.Main.width(), 1000);
    EXPECT_GE(p.Basket.left(), p.Main.right());
    EXPECT_LE(p.Basket.width(), 830);
}

TEST(BasketPlacement, ALargeMainWindowOnALargeScreenIsCentredWithRoomForTheBasket)
{
    const QRect work(0, 0, 2560, 1400);
    const TBasketPlacement p = PlaceBasketWindow(QRect(0, 0, 2560, 1400), work, 760, 709);
    EXPECT_TRUE(p.MainMoved);
    EXPECT_EQ(p.Main.width(), 1350);
    EXPECT_EQ(p.Main.height(), 1130);
    EXPECT_FALSE(p.Basket.intersects(p.Main));
}

TEST(BasketPlacement, NoRoomAnywhereOverlapsTheMainWindowsRightEdge)
{
    const QRect small(0, 0, 1280, 1024);
    const TBasketPlacement p = PlaceBasketWindow(small, small, 760, 709);
    EXPECT_FALSE(p.MainMoved);
    EXPECT_EQ(p.Basket.left(), 1280 - 760 - 12);
    EXPECT_EQ(p.Basket.width(), 760);
    EXPECT_EQ(p.Basket.top(), 60);
}

} // namespace
