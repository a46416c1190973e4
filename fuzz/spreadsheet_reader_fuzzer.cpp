// Reads any bytes as a workbook: the compound-file (.xls), zip (.xlsx, .ods) and CSV readers must answer true or
// false without crashing, touching memory they do not own or growing without bound.
#include "foundation/SpreadsheetRead.h"
#include "foundation/StatusMsgList.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace
{

// A ".csv" name, so that bytes that are neither a compound file nor a zip reach the CSV reader too.
const std::string& sheetFile()
{
    static const std::string path = [] {
        std::string folder = "/tmp/clavora-fuzz-XXXXXX";
        if (!::mkdtemp(folder.data()))
            std::abort();
        gStatusLog = nullptr; // the log would only grow run after run
        return folder + "/sheet.csv";
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    (void)readCsvText(bytes);
    std::FILE* out = std::fopen(sheetFile().c_str(), "wb");
    if (!out)
        return 0;
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    TSheetRows rows;
    (void)readFirstSheet(sheetFile(), rows);
    return 0;
}
