#pragma once
// Where the tests find the sources, their fixtures and the helper programs they start. The paths are compiled into
// one file of the support library instead of every test, so that the compiler cache serves the tests of another
// checkout of the same sources.
namespace testsupport
{
const char* sourceDir();      // the checkout
const char* testDataDir();    // tests/data
const char* testProgsDir();   // the built helper programs
const char* metafileHelper(); // the program's built metafile helper, set as the converter when the tests start
} // namespace testsupport

#define CLAVORA_SOURCE_DIR (::testsupport::sourceDir())
#define TEST_DATA_DIR (::testsupport::testDataDir())
#define TEST_PROGS_DIR (::testsupport::testProgsDir())
