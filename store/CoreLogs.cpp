#include "store/CoreLogs.h"

#include "foundation/DateClock.h"
#include "foundation/DateUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "foundation/Registry.h"
#include "foundation/SettingsFiles.h"
#include "platform/AtomicFile.h"
#include "platform/Folders.h"
#include "platform/Paths.h"
#include "store/CoreGlobals.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>

#include <fcntl.h>
#include <signal.h>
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

std::string logLine(std::string_view word, std::string_view text, std::string_view parameter)
{
    std::string line = localStamp();
    line += '\t';
    line += word;
    line += '\t';
    appendOnOneLine(line, text);
    line += '\t';
    appendOnOneLine(line, parameter);
    line += "\r\n";
    return line;
}

// Appends the bytes with one write, so that appends of several processes do not interleave within a line; the file
// and its folder are made when missing. False when nothing or only part was written.
bool appendBytes(const std::string& file, std::string_view bytes)
{
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    if (!folder.empty())
        std::filesystem::create_directories(folder, ec);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const std::size_t done = writeAll(fd, bytes);
    return ::close(fd) == 0 && done == bytes.size();
}

// The program's folder of the user's data; empty when the system names no home.
std::string userProgramDataFolder()
{
    const std::string data = userDataFolder();
    return data.empty() ? std::string() : joinPath(data, kAppSubfolder);
}

// One file per host: a home folder shared between machines must not carry one station's texts to another. In the
// program's folder of the user's data; where that cannot be made (the default error log's folder, so that the note of
// lines lost there is lost too), beside the station's settings: first the one, then the other.
std::vector<std::string> nextStartFiles()
{
    std::vector<std::string> files;
    char host[HOST_NAME_MAX + 1] = {};
    if (::gethostname(host, sizeof host) != 0 || host[0] == 0)
        std::snprintf(host, sizeof host, "%s", "host");
    host[HOST_NAME_MAX] = 0;
    std::string name = host;
    std::replace(name.begin(), name.end(), '/', '_');
    const std::string settings = userConfigFolder();
    for (const std::string& folder :
         {userProgramDataFolder(), settings.empty() ? std::string() : joinPath(settings, kAppSubfolder)})
        if (!folder.empty())
            files.push_back(joinPath(folder, "NextStart-" + name + ".txt"));
    return files;
}

// A text kept in the earlier form (composed) keeps its line breaks in the file as "#13#", the language files' sign
// for one.
constexpr std::string_view kLineBreak = "#13#";

TLngUnitTexts& coreLogTexts()
{
    static TLngUnitTexts table(
        "CoreLogs",
        {
            {1, "Als das Programm an diesem Arbeitsplatz zuletzt beendet wurde, hat niemand diese Meldungen gelesen:"},
            {2, "%1 Verlaufszeilen konnten nirgends geschrieben werden. Sie sind im Fehlerprotokoll aufgef\xC3\xBChrt:"
                "#13#%2"},
            {3, "Eine Verlaufszeile konnte nirgends geschrieben werden. Sie ist im Fehlerprotokoll aufgef\xC3\xBChrt:"
                "#13#%2"},
            {4, "%1 Verlaufszeilen konnten nirgends geschrieben werden, auch nicht ins Fehlerprotokoll. Sie wurden "
                "nur auf der Standardfehlerausgabe ausgegeben."},
            {5, "Eine Verlaufszeile konnte nirgends geschrieben werden, auch nicht ins Fehlerprotokoll. Sie wurde "
                "nur auf der Standardfehlerausgabe ausgegeben."},
        });
    return table;
}

std::string coreLogText(int n)
{
    std::string text = coreLogTexts().text(n);
    lngReplacePlaceholder(text, kLineBreak, "\r");
    return text;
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
    (void)appendBytes(file, logLine(word, text, parameter));
}

std::string DefaultErrorLogFile()
{
    const std::string folder = userProgramDataFolder();
    return folder.empty() ? std::string() : joinPath(folder, "Error.log");
}

std::string ErrorLogFileInUse()
{
    return ErrorLogFile.empty() ? DefaultErrorLogFile() : ErrorLogFile;
}

std::string LogError(std::string_view text, std::string_view parameter)
{
    if (text.empty())
        return {};
    const std::string line = logLine("Error", text, parameter);
    if (!ErrorLogFile.empty() && appendBytes(ErrorLogFile, line))
        return ErrorLogFile;
    // Without the setting, or where its file cannot be written (a folder the user may not write, a read-only or full
    // share, a path under a regular file), an error (a history line nobody took, a refusal nobody read) is still
    // listed where the user can find it, and told to whoever started the program.
    std::string file = DefaultErrorLogFile();
    if (file == ErrorLogFile || !appendBytes(file, line))
        file.clear();
    std::fprintf(stderr, "Clavora: %.*s\n", static_cast<int>(line.size() - 2), line.data());
    std::fflush(stderr);
    return file;
}

void LogFileNotLoaded(const std::string& fileName)
{
    LogError("File could not be loaded:", fileName);
}

void LogOk(std::string_view text, std::string_view parameter)
{
    AppendLogLine(SuccessLogFile, "OK", text, parameter);
}

void TellAtNextStart(const TToldText& text)
{
    if (text.empty())
        return;
    // In its parts: the start that shows it composes it in its own language.
    const std::string line = text.kept() + "\r\n";
    for (const std::string& file : nextStartFiles())
        if (appendBytes(file, line))
            return;
}

void TellAtNextStart(std::string_view text)
{
    TellAtNextStart(TToldText::asItStands(std::string(text)));
}

namespace
{

// The whole file; none when it cannot be opened or a read fails (missing: whether it is not there at all).
std::optional<std::string> readAll(const std::string& file, bool* missing = nullptr)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (missing)
        *missing = fd < 0 && errno == ENOENT;
    if (fd < 0)
        return std::nullopt;
    std::string bytes;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            bytes.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    if (n < 0)
        return std::nullopt;
    return bytes;
}

// The copies this process took and read whole: only those go once their box is answered.
std::set<std::string> g_takenRead;

// The process of a taken copy's name ("<file>.<pid>", or "<file>.<pid>+" while it is added to that copy) still runs:
// its box may still stand. A number reused by another process only makes the texts wait for a later start.
bool takerRuns(std::string_view suffix)
{
    if (suffix.ends_with('+'))
        suffix.remove_suffix(1);
    if (suffix.empty() || suffix.size() > 9 ||
        !std::all_of(suffix.begin(), suffix.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return true; // not a taken copy: left alone
    const auto pid = static_cast<pid_t>(std::stol(std::string(suffix)));
    return pid <= 0 || ::kill(pid, 0) == 0 || errno == EPERM;
}

// The copies of one file that starts took and whose process is gone (it ended before their box was answered):
// oldest first.
std::vector<std::string> orphanedCopies(const std::string& file)
{
    std::vector<std::pair<std::filesystem::file_time_type, std::string>> copies;
    const std::filesystem::path path(file);
    const std::string prefix = path.filename().string() + ".";
    std::error_code ec;
    for (std::filesystem::directory_iterator it(path.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix) || takerRuns(std::string_view(name).substr(prefix.size())))
            continue;
        std::error_code timeError;
        copies.emplace_back(it->last_write_time(timeError), it->path().string());
    }
    std::sort(copies.begin(), copies.end());
    std::vector<std::string> files;
    for (auto& copy : copies)
        files.push_back(std::move(copy.second));
    return files;
}

// Adds the texts of another file to a taken copy, each on its line; false when the copy did not take them.
bool addTexts(const std::string& taken, std::string texts)
{
    if (texts.empty())
        return true;
    if (texts.back() != '\n')
        texts += "\r\n";
    return appendBytes(taken, texts);
}

std::string takenName(const std::string& file)
{
    return file + "." + std::to_string(::getpid());
}

} // namespace

std::vector<std::string> TakeTextsOfLastRun()
{
    std::string bytes;
    for (const std::string& file : nextStartFiles()) {
        // Taken under a name of this process's own, so that a text another instance adds meanwhile waits for the
        // next start instead of going with this one unread. The copy stays until the box that shows it is answered:
        // a process that ends before leaves it to a later start. The copies of processes gone are taken with it.
        // A copy that does not read (a file share's error, another user's file) is never removed unread: it waits
        // for a start that reads it.
        const std::string taken = takenName(file);
        for (const std::string& orphan : orphanedCopies(file)) {
            if (const std::optional<std::string> texts = readAll(orphan); texts && addTexts(taken, *texts))
                std::remove(orphan.c_str());
        }
        // Renamed first, as a whole: a text another instance appends meanwhile lands in the file taken or in a new one.
        std::error_code ec;
        if (!std::filesystem::exists(taken, ec)) {
            (void)std::rename(file.c_str(), taken.c_str());
        } else if (const std::string incoming = taken + "+"; std::rename(file.c_str(), incoming.c_str()) == 0) {
            if (const std::optional<std::string> texts = readAll(incoming); texts && addTexts(taken, *texts))
                std::remove(incoming.c_str());
        }
        bool missing = false;
        const std::optional<std::string> read = readAll(taken, &missing);
        if (!read) {
            g_takenRead.erase(taken);
            if (!missing)
                LogError("File could not be read:", taken);
            continue;
        }
        g_takenRead.insert(taken);
        std::string texts = *read;
        if (!texts.empty() && texts.back() != '\n')
            texts += "\r\n";
        bytes += texts;
    }
    std::vector<std::string> texts;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string text = bytes.substr(start, end - start);
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        if (TToldText told; TToldText::fromKept(text, told))
            text = told.shown();
        else
            lngReplacePlaceholder(text, kLineBreak, "\r");
        if (!text.empty())
            texts.push_back(std::move(text));
        start = end + 1;
    }
    return texts;
}

void ForgetTextsOfLastRun()
{
    for (const std::string& file : nextStartFiles())
        if (const std::string taken = takenName(file); g_takenRead.erase(taken) > 0)
            std::remove(taken.c_str());
}

void ShowTextsOfLastRun()
{
    // Nobody would read them now (an unattended start): they wait for a start somebody watches.
    if (NobodyAnswers())
        return;
    const std::vector<std::string> texts = TakeTextsOfLastRun();
    if (texts.empty())
        return;
    std::string box = coreLogText(1);
    for (const std::string& text : texts)
        box += "\r\r" + text;
    (void)showWarning(box);
    // Left by the system's end (a signal; the display's death does not come back here): read by nobody, they wait
    // for the next start.
    if (!ProgramEndedBySystem())
        ForgetTextsOfLastRun();
}

TToldText LostHistoryLinesTold(std::size_t lines, std::string_view errorLog)
{
    // Without a file, not even the error log took them: they stand on the standard error alone.
    const std::int32_t text = errorLog.empty() ? (lines == 1 ? 5 : 4) : (lines == 1 ? 3 : 2);
    return TToldText::ofTable(coreLogTexts(), text, {std::to_string(lines), std::string(errorLog)});
}

std::string LostHistoryLinesText(std::size_t lines, std::string_view errorLog)
{
    return LostHistoryLinesTold(lines, errorLog).shown();
}
