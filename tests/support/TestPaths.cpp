#include "support/TestPaths.h"

#include "foundation/MetafileConverter.h"
#include "foundation/XlsReader.h"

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

const char* xlsHelper()
{
    return CLAVORA_TEST_XLS_HELPER_VALUE;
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

const char* programFile()
{
    return CLAVORA_TEST_PROGRAM_FILE_VALUE;
}

namespace
{
// The test programs do not lie beside the helpers as the program does: every test that meets a metafile or an old
// binary workbook uses the built helper unless it sets another.
[[maybe_unused]] const bool kMetafileHelperSet = (setMetafileConverterProgram(metafileHelper()), true);
[[maybe_unused]] const bool kXlsHelperSet = (setXlsReaderProgram(xlsHelper()), true);
} // namespace

} // namespace testsupport
