#pragma once
// Where the tests find the sources, their fixtures and the helper programs they start. The paths are compiled into
// one file of the support library instead of every test, so that the compiler cache serves the tests of another
// checkout of the same sources.
namespace testsupport
{
const char* sourceDir();               // the checkout
const char* testDataDir();             // tests/data
const char* testProgsDir();            // the built helper programs
const char* metafileHelper();          // the program's built metafile helper, set as the converter when the tests start
const char* xlsHelper();               // the program's built .xls helper, set as the reader when the tests start
const char* htmlToPdfTool();           // the HTML engine's command-line tool
const char* wkHtmlToXHelper();         // the program that loads the wkhtmltox converter library
const char* fakeWkHtmlToXLib();        // a stand-in for that library
const char* fakeWkHtmlToXNoEntryLib(); // the stand-in without its last entry point
const char* programFile();             // the built program, in the build folder that MakeSetup packs
} // namespace testsupport

#define CLAVORA_SOURCE_DIR (::testsupport::sourceDir())
#define TEST_DATA_DIR (::testsupport::testDataDir())
#define TEST_PROGS_DIR (::testsupport::testProgsDir())
#define HTMLTOPDF_TOOL (::testsupport::htmlToPdfTool())
#define WKHTMLTOX_HELPER (::testsupport::wkHtmlToXHelper())
#define FAKE_WKHTMLTOX_LIB (::testsupport::fakeWkHtmlToXLib())
#define FAKE_WKHTMLTOX_NOENTRY_LIB (::testsupport::fakeWkHtmlToXNoEntryLib())
