#include "frames/PersonPhotoUnit.h"

#include <gtest/gtest.h>

namespace
{

struct FitCase {
    int width, height, boxWidth, boxHeight;
    double scale;
};

// A picture is only ever scaled down to fit its box; a picture without size keeps scale 1.
TEST(FitInBoxScale, ScalesDownOnlyAndLeavesEmptyPicturesAlone)
{
    for (const FitCase& c : {FitCase{200, 100, 100, 100, 0.5}, FitCase{50, 50, 100, 100, 1.0},
                             FitCase{0, 100, 10, 10, 1.0}, FitCase{100, 400, 100, 100, 0.25}})
        EXPECT_DOUBLE_EQ(FitInBoxScale(c.width, c.height, c.boxWidth, c.boxHeight), c.scale)
            << c.width << "x" << c.height << " in " << c.boxWidth << "x" << c.boxHeight;
}

} // namespace
