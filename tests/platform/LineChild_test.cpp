// The harness of the tests between processes: a child that has ended before the test writes to it makes the write
// fail, it never ends the test binary by SIGPIPE.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{

TEST(LineChild, WritingToAChildThatHasEndedFailsWithoutEndingTheTests)
{
    testsupport::LineChild child("/bin/sh", {"-c", "echo ready"}, "quit");
    ASSERT_TRUE(child.ready());
    EXPECT_EQ(child.readLine(), ""); // its output ended with it
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(child.send("more"), "");
    child.finish();
}

} // namespace
