// Shared main of every test without widgets.
#include "TestSupport.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::installModalBoxCheck();
    return RUN_ALL_TESTS();
}
