#include "support/TestPaths.h"

namespace testsupport
{

const char* sourceDir()
{
    return CLAVORA_TEST_SOURCE_DIR_VALUE;
}

const char* testDataDir()
{
    return CLAVORA_TEST_SOURCE_DIR_VALUE "/tests/data";
}

const char* testProgsDir()
{
    return CLAVORA_TEST_PROGS_DIR_VALUE;
}

} // namespace testsupport
