// Any bytes as a shared log file (a history or change log), also one the earlier program wrote in UTF-16: the log
// is read as every reader reads it (whole as lines, block by block, its tail for the next append), converted from
// the earlier form in memory, and each line decoded (deciphered when it is a "z=" line, its references resolved).
// Nothing may crash, read outside its bytes or grow beyond a small multiple of them.
#include "FuzzFiles.h"

#include "foundation/LogFileReads.h"
#include "foundation/LogFilesUnit.h"
#include "foundation/LogLineCodec.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace
{

const std::string& logFile()
{
    static const std::string path = fuzzTempFolder() + "Log2024.cvl";
    return path;
}

// A decoded line is never longer than its line: references and hex digits only shrink.
void decodeEach(std::string_view bytes)
{
    TLogLineSplitter splitter;
    (void)splitter.scan(bytes, [](std::string_view line) {
        std::string decoded(line);
        decodeLogLine(decoded);
        if (decoded.size() > line.size() * 3 + 4) // a reference of up to 8 bytes gives 4 bytes of UTF-8 at most
            std::abort();
        return true;
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The earlier program's form: every UTF-16 unit becomes at most a reference of 8 bytes, every line at most
    // doubled by the cipher's hex digits with its check byte and "z=" and CR LF.
    const std::string converted = convertedUtf16Log(bytes);
    if (converted.size() > 16 * size + 16)
        std::abort();
    decodeEach(converted);
    decodeEach(bytes);

    writeFuzzFile(logFile(), bytes);

    TStringList lines;
    bool lastIsPiece = false;
    if (loadLogFileLines(logFile(), lines, lastIsPiece) == Status::Ok)
        decodeLogLines(lines);

    TLogReader reader;
    if (reader.open(logFile()) == TLogRead::Read) {
        std::string_view block;
        TLogLineSplitter splitter;
        while (reader.next(block))
            (void)splitter.scan(block, [](std::string_view) { return true; });
        (void)reader.lineStartAt(reader.size() / 2);
    }
    (void)logSearchStart(logFile());
    return 0;
}
