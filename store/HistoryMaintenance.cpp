// History maintenance: emptying lines, backing up the year files and anonymising a deleted person. Each runs
// under the write-access lock of the client database open now, so that no other workstation appends to a year
// file between its reading and its rewriting (a rewrite asks for the write access as its proof).
#include "store/HistoryUnit.h"

#include "foundation/CommaText.h"
#include "foundation/LogLineCodec.h"
#include "foundation/StatusMsgList.h"
#include "platform/AtomicFile.h"
#include "store/AccessProtectUnit.h"
#include "store/HistoryPrivate.h"
#include "store/ItemKinds.h"
#include "store/StoredValue.h"

#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace
{

constexpr std::size_t kCopyBlock = 32768;
constexpr int kAnonymizeYearsBack = 30;
constexpr int kAnonymizeYearsAhead = 10;

namespace fs = std::filesystem;

bool exists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::exists(path, ec);
}

// The write-access lock for the span of one maintenance run.
class DataFolderLock
{
public:
    DataFolderLock() : m_lock(CurrentDataAccessLock()) { m_held = StartAccess(m_lock, nullptr, m_ticket); }
    ~DataFolderLock()
    {
        if (m_held)
            m_lock->Finish(m_ticket);
    }
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;
    bool held() const { return m_held; }

private:
    TAccessProtection* m_lock;
    std::int32_t m_ticket = 0;
    bool m_held = false;
};

// The year file's lines as on disk now (own buffered lines written first); false when it cannot be read.
bool currentLines(TLogFile& file, std::vector<std::string>& lines)
{
    file.flush(false);
    const TStringList& list = file.getLines();
    if (file.bad())
        return false;
    lines.clear();
    lines.reserve(static_cast<std::size_t>(list.count()));
    for (int i = 0; i < list.count(); ++i)
        lines.push_back(list.strings(i));
    return true;
}

// Writes the lines anew as the whole file, every line enciphered; the head line and emptied lines stay as they
// are, so every other line keeps its index. The file object reads the new file on its next use.
bool rewriteYearFile(const TLogWriteAccess& access, const TLogFile& file, const std::vector<std::string>& lines)
{
    std::string content;
    std::string encoded;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty() || (i == 0 && lines[i] == "\x01")) {
            content += lines[i];
        } else {
            encodeLogLine(encoded, lines[i], true);
            content += encoded;
        }
        content += "\r\n";
    }
    if (!rewriteLogFile(access, file.fileName(), content)) {
        logStatus(3, Status::FileWriteError, "HistoryUnit.rewriteYearFile()", {}, file.fileName());
        return false;
    }
    return true;
}

std::string headItem(std::string_view head, std::string_view key)
{
    for (const std::string_view item : historydetail::headItems(head))
        if (item.size() > key.size() && item.substr(0, key.size()) == key && item[key.size()] == '=')
            return std::string(item.substr(key.size() + 1));
    return {};
}

// The head with "n" replaced; the items are joined again with ";".
std::string replaceHeadName(std::string_view head, std::string_view name)
{
    std::string out;
    for (const std::string_view part : historydetail::headItems(head)) {
        std::string item(part);
        if (item.compare(0, 2, "n=") == 0)
            item = "n=" + std::string(name);
        if (!out.empty())
            out += ';';
        out += item;
    }
    return out;
}

// Replaces the person's name in the heads o, src and dest of one line; false when nothing changed.
bool anonymizeLine(std::string& line, const std::string& personId, const std::string& replacement)
{
    std::vector<std::string> items = splitCommaText(line);
    bool changed = false;
    for (std::string& item : items) {
        const std::size_t eq = item.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = item.substr(0, eq);
        if (key != "o" && key != "src" && key != "dest")
            continue;
        const std::string_view head = std::string_view(item).substr(eq + 1);
        const std::string name = headItem(head, "n");
        if (headItem(head, "i") != personId || name.empty() || name == replacement)
            continue;
        item = key + "=" + replaceHeadName(head, replacement);
        changed = true;
    }
    if (!changed)
        return false;
    line.clear();
    for (const std::string& item : items) {
        if (item.compare(0, 8, "oldName=") == 0)
            continue;
        if (!line.empty())
            line += ',';
        line += commaTextQuote(item);
    }
    return true;
}

} // namespace

int DeleteHistoryLines(std::string_view yearKey, const std::vector<std::int32_t>& references)
{
    if (!gHistoryLog || gHistoryLog->disabled())
        return 0;
    const TLogWriteAccess access;
    if (!access.held())
        return 0;
    TLogFile* file = gHistoryLog->findOrAdd(yearKey, true);
    std::vector<std::string> lines;
    if (!file || !currentLines(*file, lines))
        return 0;
    const int year = historydetail::yearOfKey(yearKey);
    int emptied = 0;
    for (std::int32_t reference : references) {
        if (reference <= 0 || HistoryReferenceYear(reference) != year)
            continue;
        const auto index = static_cast<std::size_t>(HistoryReferenceIndex(reference));
        if (index >= lines.size())
            continue;
        lines[index].clear();
        ++emptied;
    }
    if (emptied > 0 && !rewriteYearFile(access, *file, lines))
        return 0;
    return emptied;
}

bool CopyFileChecked(const std::string& source, const std::string& target)
{
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        logStatus(3, Status::CannotOpenFile, "HistoryUnit.CopyFileChecked()", {}, source);
        return false;
    }
    std::string temporary;
    const int out = openTempFileBeside(target, temporary);
    bool ok = out >= 0;
    if (ok) {
        std::vector<char> block(kCopyBlock);
        for (;;) {
            const std::int64_t got = readAll(in, block.data(), block.size());
            if (got < 0) {
                ok = false;
                break;
            }
            if (got == 0)
                break;
            if (writeAll(out, std::string_view(block.data(), static_cast<std::size_t>(got))) !=
                static_cast<std::size_t>(got)) {
                ok = false;
                break;
            }
        }
        ok = ok && ::fsync(out) == 0;
        ok = (::close(out) == 0) && ok;
    }
    ::close(in);
    // The old backup is replaced only by a complete copy; on any error it stays as it was.
    if (ok)
        ok = replaceFileWith(temporary, target);
    if (!ok) {
        if (!temporary.empty())
            ::unlink(temporary.c_str());
        logStatus(3, Status::FileWriteError, "HistoryUnit.CopyFileChecked()", source, target);
    }
    return ok;
}

bool BackupHistory(const std::string& targetFolder)
{
    if (!gHistoryLog || targetFolder.empty() || !createFolders(targetFolder))
        return false;
    DataFolderLock lock;
    if (!lock.held())
        return false;
    FlushHistoryLogs();
    if (HistoryYears().empty())
        RefreshHistoryYears();
    std::string folder = targetFolder;
    if (folder.back() != '/')
        folder += '/';
    bool ok = true;
    for (int year : HistoryYears()) {
        const std::string source = HistoryFileName(std::to_string(year));
        if (!exists(source))
            continue;
        const std::string target = folder + std::filesystem::path(source).filename().string();
        if (!CopyFileChecked(source, target))
            ok = false;
    }
    return ok;
}

bool AnonymizeInHistory(std::int32_t personId)
{
    if (!gHistoryLog || gHistoryLog->disabled())
        return true;
    const TLogWriteAccess access;
    if (!access.held())
        return false;
    const std::string replacement = encodeStoredValue(kHistoryDeletedName);
    const std::string id = std::to_string(personId);
    std::string filter;
    HistoryFilter(filter, kKindPerson, personId);
    const int current = HistoryCurrentYear();
    const auto anonymize = [&](std::string& line) {
        return line.find(filter) != std::string::npos && anonymizeLine(line, id, replacement);
    };
    bool ok = true;
    for (int year = current - kAnonymizeYearsBack; year <= current + kAnonymizeYearsAhead; ++year) {
        if (!historydetail::runPump())
            return false;
        const std::string key = std::to_string(year);
        // Every year file that exists, whether or not this run has touched it yet.
        TLogFile* file = gHistoryLog->findOrAdd(key, false);
        if (!file && exists(HistoryFileName(key)))
            file = gHistoryLog->findOrAdd(key, true);
        std::vector<std::string> lines;
        std::error_code ec;
        const bool notAFile = file && fs::exists(file->fileName(), ec) && !fs::is_regular_file(file->fileName(), ec);
        if (file && (notAFile || !currentLines(*file, lines))) {
            ok = false;
        } else if (file) {
            bool changed = false;
            for (std::string& line : lines)
                changed = anonymize(line) || changed;
            if (changed && !rewriteYearFile(access, *file, lines))
                return false;
        }
        // The year log's copy in the earlier program's form (kept by its conversion, also by the rewrite just now)
        // names the person too.
        if (!editLogCopyLines(access, logBackupOf(HistoryFileName(key)), anonymize))
            ok = false;
    }
    return ok;
}
