#include "support/TestPaths.h"

#include "foundation/MetafileConverter.h"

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

const char* metafileHelper()
{
    return CLAVORA_TEST_METAFILE_HELPER_VALUE;
}

const char* htmlToPdfTool()
{
    return CLAVORA_TEST_HTMLTOPDF_TOOL_VALUE;
}

const char* wkHtmlToXHelper()
{
    return CLAVORA_TEST_WKHTMLTOX_HELPER_VALUE;
}

const char* fakeWkHtmlToXLib()
{
    return CLAVORA_TEST_FAKE_WKHTMLTOX_VALUE;
}

const char* fakeWkHtmlToXNoEntryLib()
{
    return CLAVORA_TEST_FAKE_WKHTMLTOX_NOENTRY_VALUE;
}

namespace
{
// The test programs do not lie beside the helper as the program does: every test that meets a metafile uses the
// built one unless it sets another.
[[maybe_unused]] const bool kMetafileHelperSet = (setMetafileConverterProgram(metafileHelper()), true);
} // namespace

} // namespace testsupport
