// Reads any bytes as a workbook: the compound-file (.xls), zip (.xlsx, .ods) and CSV readers must answer true or
// false without crashing, touching memory they do not own or growing without bound. A compound file goes to the
// built .xls helper, as in the program; the bytes are also read as the helper's answer, which the program checks.
#include "FuzzFiles.h"

#include "foundation/SpreadsheetRead.h"
#include "foundation/XlsReader.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

// A ".csv" name, so that bytes that are neither a compound file nor a zip reach the CSV reader too.
const std::string& sheetFile()
{
    static const std::string path = [] {
        setXlsReaderProgram(CLAVORA_XLS_HELPER);
        return fuzzTempFolder() + "sheet.csv";
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    (void)readCsvText(bytes);
    TSheetRows answered;
    TXlsAnswerReader answer(answered);
    // In two pieces, as a pipe may hand it over.
    if (answer.take(std::string_view(bytes).substr(0, bytes.size() / 2)))
        (void)answer.take(std::string_view(bytes).substr(bytes.size() / 2));
    writeFuzzFile(sheetFile(), bytes);
    TSheetRows rows;
    (void)readFirstSheet(sheetFile(), rows);
    return 0;
}
