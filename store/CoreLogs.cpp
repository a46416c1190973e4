#include "store/CoreLogs.h"

#include "foundation/DateClock.h"
#include "foundation/DateUnit.h"
#include "foundation/PgmSet.h"
#include "foundation/Registry.h"
#include "foundation/SettingsFiles.h"
#include "store/CoreGlobals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace
{

std::string localStamp()
{
    const TDateTime now = nowLocal();
    const TPackedDate day = dateTimeToPacked(now);
    // Whole milliseconds first, so that 14:07:09 held as 14:07:08.9999... still reads as 9 seconds.
    const auto ms = static_cast<long long>(std::llround((now - std::floor(now)) * 86400000.0));
    const int seconds = static_cast<int>(std::min<long long>(ms / 1000, 86399));
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", packedYear(day), packedMonth(day),
                  packedDay(day), seconds / 3600, seconds / 60 % 60, seconds % 60);
    return buffer;
}

// A box text's line breaks (CR, LF or both) become one blank each: the log keeps one line per entry, and a reader
// sees "Error in line 2 The date ..." instead of the two parts run together.
void appendOnOneLine(std::string& line, std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            line += ' ';
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line += text[i];
        }
    }
}

} // namespace

void RegistryWriteExec()
{
    if (!gPortableSettings)
        return;
    (void)regWriteString(false, kRegExec, gPgmSet.programFile);
    (void)regWriteString(false, kRegVersion, kProgramVersion);
}

void RegistryWriteLoginDate()
{
    storeSession().LastLoginDate = todayPacked();
    const auto v = static_cast<std::uint32_t>(storeSession().LastLoginDate);
    const char bytes[4] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF),
                           static_cast<char>(v >> 16 & 0xFF), static_cast<char>(v >> 24 & 0xFF)};
    (void)regWriteBinary(false, kRegLoginDate, std::string_view(bytes, 4));
}

void AppendLogLine(const std::string& file, std::string_view word, std::string_view text, std::string_view parameter)
{
    if (file.empty() || word.empty() || text.empty())
        return;
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    if (!folder.empty())
        std::filesystem::create_directories(folder, ec);
    std::string line = localStamp();
    line += '\t';
    line += word;
    line += '\t';
    appendOnOneLine(line, text);
    line += '\t';
    appendOnOneLine(line, parameter);
    line += "\r\n";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    // One write per line: appends of several processes do not interleave within a line.
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

void LogError(std::string_view text, std::string_view parameter)
{
    AppendLogLine(ErrorLogFile, "Error", text, parameter);
}

void LogFileNotLoaded(const std::string& fileName)
{
    LogError("File could not be loaded:", fileName);
}

void LogOk(std::string_view text, std::string_view parameter)
{
    AppendLogLine(SuccessLogFile, "OK", text, parameter);
}
