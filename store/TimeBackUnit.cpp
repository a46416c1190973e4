/*
 * Keeps a change log and a snapshot of the database for each month, and brings back a past state
 * by replaying log lines over a snapshot. Each logged change goes to the file of the current UTC
 * month, and the caller learns when that month still lacks its snapshot. Lines logged inside an
 * update bracket stay buffered, so that a save can take them out or drop them without losing older
 * ones. Replay reads a log up to a given time, for a time travel view or for a rebuild of the data
 * file over several months. Purging a record empties its lines in the snapshots and logs of all
 * months, and a second program instance can be started on a month's snapshot.
 */
#include "store/TimeBackUnit.h"

#include "foundation/Base32.h"
#include "foundation/ErrorUnit.h"
#include "foundation/FileCtrl2.h"
#include "foundation/LogFileReads.h"
#include "foundation/LogLineCodec.h"
#include "foundation/PgmSet.h"
#include "foundation/ProcessStart.h"
#include "foundation/StatusMsgList.h"
#include "foundation/StringList.h"
#include "platform/AtomicFile.h"
#include "store/ItemLockUnit.h"
#include "store/Passwords.h"
#include "store/MiniDBGuards.h"
#include "store/RecordLockSet.h"
#include "store/SaveSteps.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// Day 0 is 1899-12-30 and the fraction is the time of day, so 45292.75 falls on 2024-01-01. floor,
// unlike a cast, also puts negative values on the right day.
std::chrono::year_month_day ymdOf(TDateTime utc)
{
    using namespace std::chrono;
    const auto days = static_cast<int>(std::floor(utc));
    return year_month_day{sys_days{year{1899} / 12 / 30} + std::chrono::days{days}};
}

// The key is also the file name that rebuilding and purging look for below the year's folder, as
// in "2024/2024-03.tbl"; another format would miss the files already there.
std::string monthKey(int year, int month)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d", year, month);
    return buf;
}

// The whole text must be a number that fits: "", "12a" and an overflow all give 0, which replay
// takes as no record or no user.
std::int32_t toInt0(std::string_view text)
{
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() ? value : 0;
}

// An empty path stays empty because callers test for that; replace_extension would turn it into
// the bare extension.
std::string withExtension(const std::string& path, const char* extension)
{
    if (path.empty())
        return {};
    return fs::path(path).replace_extension(extension).string();
}

// True when the line belongs to the record: "i=<id>," at its start or after a tab.
bool isLineOfRecord(std::string_view line, const std::string& marker)
{
    if (line.starts_with(marker))
        return true;
    // In a change log the record line comes after the head "time;id;user" and a tab, so the start
    // of the line is not enough.
    for (std::size_t tab = line.find('\t'); tab != std::string_view::npos; tab = line.find('\t', tab + 1))
        if (line.substr(tab + 1).starts_with(marker))
            return true;
    return false;
}

} // namespace

// The month is the UTC one, so workstations in different time zones log the same moment to the
// same month.
std::string timebackMonthKey(TDateTime utc)
{
    auto ymd = ymdOf(utc);
    return monthKey(static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())));
}

// ---- the log ----

void TTimebackLog::snapshotFileOfMonth(std::string& path, TDateTime time) const
{
    path = withExtension(buildFileName(timebackMonthKey(time)), ".cvd");
}

// snapshotPath comes back empty unless the month's snapshot is missing; then it names the file the
// caller has to write.
void TTimebackLog::logChange(std::string& snapshotPath, std::int32_t id, std::string_view recordLine)
{
    snapshotPath.clear();
    const TDateTime now = nowUtc();
    const std::string month = timebackMonthKey(now);
    std::string line =
        doubleToBase32(now) + ";" + std::to_string(id) + ";" + std::to_string(storeSession().LoggedInUserId) + "\t";
    line += recordLine;
    // The base class's bracket is called by name, since TTimebackLog::beginUpdate would also note
    // the buffered lines anew, which belongs to the bracket of a save.
    TLogFilesList::beginUpdate();
    (void)addLine(month, line, false);
    TLogFilesList::endUpdate();
    if (month == lastSnapshotMonth)
        return;
    std::string path;
    snapshotFileOfMonth(path, now);
    if (path.empty())
        return;
    std::error_code ec;
    // The month is remembered only once its file has been seen, which spares later changes the
    // look at the disk. Until then every change hands the path out again, so a snapshot that
    // failed is asked for anew.
    if (fs::exists(path, ec))
        lastSnapshotMonth = month;
    else
        snapshotPath = path;
}

std::string TTimebackLog::logRecordLine(std::int32_t id, const std::string& line)
{
    std::string path;
    logChange(path, id, line);
    return path;
}

// The outermost bracket notes how many lines each file already holds in its buffer, so
// takeUnwrittenLines and dropLinesOfUpdate can tell them from the lines of this bracket. The
// buffer's generation is noted too: once it differs, the count says nothing about the present
// buffer. Nested brackets leave the note alone.
void TTimebackLog::beginUpdate()
{
    if (updateCount() == 0) {
        m_earlierLines.clear();
        for (int i = 0; i < count(); ++i)
            if (const int n = file(i)->bufferedLineCount(); n > 0)
                m_earlierLines[file(i)->key()] = {n, file(i)->bufferGeneration()};
    }
    TLogFilesList::beginUpdate();
}

// Takes the buffered lines out of all files, each with its file's key and a flag that is true for
// lines from before the bracket. The notes of beginUpdate are used up by this.
std::vector<TUnwrittenChangeLine>
TTimebackLog::takeUnwrittenLines(const std::function<void(std::int64_t done, std::int64_t total)>& progress)
{
    // Told in bytes of all the files' buffers: a month's file holds nearly all of them.
    std::int64_t total = 0;
    for (int i = 0; i < count(); ++i)
        total += static_cast<std::int64_t>(file(i)->bufferedSize());
    std::int64_t before = 0;
    std::vector<TUnwrittenChangeLine> lines;
    for (int i = 0; i < count(); ++i) {
        const auto earlier = m_earlierLines.find(file(i)->key());
        int left = 0;
        if (earlier != m_earlierLines.end() && earlier->second.second == file(i)->bufferGeneration())
            left = earlier->second.first;
        // Asked before the lines are taken, because before has to grow by the full size of this
        // buffer.
        const std::int64_t size = static_cast<std::int64_t>(file(i)->bufferedSize());
        std::function<void(std::int64_t, std::int64_t)> within;
        // Each file reports from zero, so the bytes of the files before it are added: with buffers
        // of 100 and 50 bytes, 10 done in the second is told as 110 of 150.
        if (progress)
            within = [&progress, before, total](std::int64_t done, std::int64_t) { progress(before + done, total); };
        const std::string key = file(i)->key();
        std::vector<std::string> taken = file(i)->takeBufferedLines(SIZE_MAX, within);
        lines.reserve(lines.size() + taken.size());
        // Earlier lines are at the front of the buffer: with left at 2 the first two lines get
        // true, the rest false.
        for (std::string& line : taken)
            lines.push_back({key, std::move(line), left-- > 0});
        before += size;
    }
    m_earlierLines.clear();
    return lines;
}

// Cuts each buffer back to the lines it held when the bracket began. A file without a note, or
// whose generation has changed since, holds nothing from before and loses its whole buffer.
void TTimebackLog::dropLinesOfUpdate()
{
    // Outside a bracket every line is written when logged: what is buffered then belongs to earlier saves.
    if (updateCount() == 0)
        return;
    for (int i = 0; i < count(); ++i) {
        TLogFile* f = file(i);
        const auto earlier = m_earlierLines.find(f->key());
        int kept = 0;
        if (earlier != m_earlierLines.end() && earlier->second.second == f->bufferGeneration())
            kept = earlier->second.first;
        if (f->bufferedLineCount() <= kept)
            continue;
        f->dropBufferedLinesAfter(static_cast<std::size_t>(kept));
        // Noted again with the generation as it is after the drop; otherwise a second call could
        // take the kept lines for lines of the bracket and drop them too.
        if (kept > 0)
            m_earlierLines[f->key()] = {kept, f->bufferGeneration()};
    }
}

bool TTimebackLog::appendLinesNow(std::string_view key, const std::vector<std::string>& lines, std::int64_t ownFrom,
                                  TLogAppendLeft* left)
{
    // Reset first, so the caller finds a defined value even when there is no file for the key.
    if (left)
        *left = {};
    TLogFile* f = findOrAdd(key, true);
    // The change of every record of a large client has as many lines: the save's progress follows them.
    return f && f->appendLinesNow(lines, false, &reachChangeLogLine, ownFrom, left);
}

// Gives one flag for each line asked for, all false when there is no file for the key. The limit
// to counts only for the plain search; with sinceEarlierSize it is not used.
std::vector<bool> TTimebackLog::findLines(std::string_view key, std::int64_t from,
                                          const std::vector<std::string>& lines, bool sinceEarlierSize, std::int64_t to)
{
    TLogFile* f = findOrAdd(key, true);
    if (!f)
        return std::vector<bool>(lines.size(), false);
    return sinceEarlierSize ? f->findLinesSinceEarlierSize(from, lines) : f->findLines(from, lines, to);
}

// The extension must stay the one that isChangeLogFile, replayTimebackFile and
// rebuildFromSnapshots use.
std::unique_ptr<TTimebackLog> makeTimebackLog(const std::string& timeTravelFolder)
{
    auto log = std::make_unique<TTimebackLog>();
    log->setLocation(timeTravelFolder, "", ".tbl", true);
    return log;
}

// Gives 0 with path set, 1 when there is no log or no file name for the month, and 2 when the file
// does not exist. path is empty for both failures. StartTimeTravelInstance passes these numbers on
// to its caller.
int TimebackSnapshotFor(const TTimebackLog* log, TDateTime time, std::string& path)
{
    path.clear();
    if (!log)
        return 1;
    std::string name;
    log->snapshotFileOfMonth(name, time);
    if (name.empty())
        return 1;
    std::error_code ec;
    if (!fs::is_regular_file(name, ec))
        return 2;
    path = name;
    return 0;
}

// ---- snapshots ----

bool writeSnapshotOnce(TMiniDB& db, const std::string& path)
{
    // The copy is written under a temporary name and gets its real one only when complete, so a
    // half-written snapshot never shows under the month's name. The result is true whenever the
    // month's file exists at the end, whoever wrote it.
    std::error_code ec;
    if (path.empty())
        return false;
    if (fs::exists(path, ec))
        return true;
    const fs::path folder = fs::path(path).parent_path();
    if (!folder.empty() && !createFolders(folder.string())) {
        logStatus(2, Status::CannotCreateFolder, "TimeBackUnit.writeSnapshotOnce()", {}, folder.string());
        return false;
    }
    // In the same folder, since a hard link cannot cross file systems; the process id keeps two
    // processes of one machine apart.
    const std::string temporary = path + ".~" + std::to_string(::getpid()) + ".tmp";
    bool ok = saveCopyWithoutClearPasswords(db, temporary);
    // link() never replaces: whoever comes first owns the month's snapshot.
    if (ok && ::link(temporary.c_str(), path.c_str()) != 0 && errno != EEXIST)
        ok = false;
    // After a successful link this removes just the second name; the data stays under the month's
    // name.
    fs::remove(temporary, ec);
    return ok && fs::exists(path, ec);
}

bool writeMonthSnapshotIfMissing(TMiniDB& db, const TTimebackLog* log)
{
    if (!log)
        return false;
    std::string path;
    log->snapshotFileOfMonth(path, nowUtc());
    return writeSnapshotOnce(db, path);
}

// Removes the month's file first because writeSnapshotOnce leaves an existing one alone. Without
// an attached TTimebackLog nothing is touched.
bool retakeMonthSnapshot(TMiniDB& db)
{
    const auto* log = dynamic_cast<const TTimebackLog*>(db.changeLog());
    if (!log)
        return false;
    std::string path;
    log->snapshotFileOfMonth(path, nowUtc());
    std::error_code ec;
    fs::remove(path, ec);
    return writeSnapshotOnce(db, path);
}

// ---- replay ----

bool replayTimebackLog(TMiniDB& db, const std::string& path, TDateTime upTo, bool restore, std::int32_t* lastUser,
                       TStringList* changes, const TReplayProgress& progress)
{
    // Heard every so many lines: often enough for a wait panel to move, rarely enough to cost nothing.
    constexpr int kLinesPerProgress = 64;
    // A change log of the earlier program (UTF-16) comes converted in memory, its lines then enciphered and without
    // head; the file stays as it is, since a reader never rewrites a log.
    TLogReader reader;
    // A missing log counts as a failure here too, so rebuildFromSnapshots needs a log for every
    // month of its range.
    if (reader.open(path) != TLogRead::Read)
        return false;
    if (changes)
        changes->beginUpdate();
    // Practically no limit until the first line later than upTo turns up.
    std::int32_t remaining = std::numeric_limits<std::int32_t>::max();
    bool first = true;
    const std::int64_t bytesInAll = reader.size();
    if (progress)
        progress(0, bytesInAll);
    int linesRead = 0;
    // One line as split by the rule of every log reader (TLogLineSplitter); false once no more is read.
    const auto replayLine = [&](std::string_view raw, bool atFileEnd) {
        if (progress && ++linesRead % kLinesPerProgress == 0)
            progress(reader.position(), bytesInAll);
        // A piece of a line that an append cut off is no change.
        const bool piece = isLogLinePiece(raw, atFileEnd);
        // Only the very first line can be the head; when it is something else, it is replayed like
        // the others.
        if (std::exchange(first, false) && (raw.empty() || raw == "\x01"))
            return true; // the head
        if (piece)
            return true;
        std::string line(raw);
        if (line.starts_with("z="))
            decodeLogLine(line); // a line of a converted log
        const std::size_t tab = line.find('\t');
        std::string_view head = std::string_view(line).substr(0, tab);
        std::string_view recordLine =
            tab == std::string::npos ? std::string_view() : std::string_view(line).substr(tab + 1);
        std::vector<std::string_view> items;
        // Even an empty head gives one item, so items[0] below always exists.
        for (std::size_t start = 0;;) {
            std::size_t semi = head.find(';', start);
            items.push_back(head.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start));
            if (semi == std::string_view::npos)
                break;
            start = semi + 1;
        }
        if (items[0].size() > 15)
            items[0] = items[0].substr(0, 15);
        const TDateTime time = items[0].empty() ? 0 : base32ToDouble(items[0]);
        // Lines without a usable time are passed over and do not count towards remaining.
        if (time == 0 || !std::isfinite(time))
            return true;
        const std::int32_t id = items.size() > 1 ? toInt0(items[1]) : 0;
        const std::int32_t user = items.size() > 2 ? toInt0(items[2]) : 0;
        if (time > upTo) {
            // Reading goes on for a while after the first late line, so changes up to upTo that
            // were appended slightly out of order still get in. The late line itself counts: it
            // lowers remaining to 99, and at most 99 further counted lines follow. More late lines
            // do not raise the limit again.
            if (remaining > 100)
                remaining = 100;
        } else if (id == 0) {
            // A header value of the client (the locking systems' names): no record to report.
            if (restore)
                db.putLoggedHeaderLine(recordLine);
            if (lastUser)
                *lastUser = user;
        } else {
            if (changes)
                db.reportChange(*changes, time, id, recordLine, user > 0 ? user : 0);
            if (restore)
                db.putRecordLine(id, recordLine);
            // Overwritten by each line within upTo, so the caller ends up with the user of the
            // last such line in the file.
            if (lastUser)
                *lastUser = user;
        }
        return --remaining > 0;
    };
    TLogLineSplitter splitter;
    std::string_view block;
    bool going = true;
    // A line may run across two blocks; the splitter keeps the unfinished part until the next one.
    // When replayLine gives false, both the scan and the reading end.
    while (going && reader.next(block))
        going = splitter.scan(block, [&replayLine](std::string_view line) { return replayLine(line, false); });
    // A read that failed ends the replay without its later lines: that is no state of the past.
    const bool read = !reader.failed();
    // What is left has no line end, so replayLine is told that the file ends here and can judge
    // whether the line is complete. After an early stop the rest is not wanted.
    if (read && going && !splitter.rest().empty())
        (void)replayLine(splitter.rest(), true);
    if (restore)
        db.flushCache();
    // Reached after a failed read as well, so that beginUpdate above always gets its counterpart.
    if (changes)
        changes->endUpdate();
    if (progress)
        progress(reader.position(), bytesInAll);
    // On false the database may already hold the lines read before the failure, so its state must
    // not be used.
    return read;
}

// The log is looked for beside the open file under the same name: for "2024-03.cvd" it is
// "2024-03.tbl". The database therefore has to be opened from the month's snapshot.
bool replayTimebackFile(TMiniDB& db, TDateTime upTo, bool restore, std::int32_t* lastUser, TStringList* changes)
{
    const std::string path = withExtension(db.fileName(), ".tbl");
    return !path.empty() && replayTimebackLog(db, path, upTo, restore, lastUser, changes);
}

// Replaces the data file by the state that results from the snapshot of the first month and the
// logs of all months in the range. The change log is detached first, so nothing done here is
// logged as a change.
bool rebuildFromSnapshots(TMiniDB& db, const std::string& folder, int fromYear, int fromMonth, int toYear, int toMonth)
{
    db.attachChangeLog(nullptr);
    db.flushCacheAndSaveDB();
    TWriteAccess access(db);
    if (!access.held())
        return false;
    TRecordLockSet locks(db);
    // Anything that lockAll hands back ends the rebuild before the data file is replaced.
    if (db.itemsLock() && !locks.lockAll().empty())
        return false;
    const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    const std::string snapshot = base + std::to_string(fromYear) + "/" + monthKey(fromYear, fromMonth) + ".cvd";
    bool ok = false;
    {
        // The past state is built in a database of its own and only its lines go to the data file.
        TMiniDB past;
        ok = past.openPastFile(snapshot, "Clavora") && past.loadState() == TMiniDB::kLoadOk;
        past.setPastState();
        if (ok) {
            // A day ahead, so lines from a workstation whose clock runs somewhat fast are not cut
            // off.
            const TDateTime upTo = nowUtc() + 1;
            for (int year = fromYear; year <= toYear; ++year) {
                // From 2023-11 to 2024-02 this gives months 11 to 12 for the first year and 1 to 2
                // for the second.
                const int first = year == fromYear ? fromMonth : 1;
                const int last = year == toYear ? toMonth : 12;
                for (int month = first; month <= last; ++month) {
                    const std::string log = base + std::to_string(year) + "/" + monthKey(year, month) + ".tbl";
                    if (!replayTimebackLog(past, log, upTo, true, nullptr, nullptr)) {
                        ok = false;
                        break;
                    }
                }
            }
        }
        // The data file is written only when the snapshot and every log were read; otherwise it
        // keeps its content.
        if (ok) {
            TFileSizeAndTime written;
            ok = past.saveToCVD(db.fileItself(), written);
        }
        past.closeDB();
    }
    locks.unlock();
    access.end();
    if (ok)
        (void)db.reloadDB();
    db.setPastState();
    return ok;
}

// ---- purging a record ----

namespace
{

bool isChangeLogFile(const std::string& fileName)
{
    return fileName.ends_with(".tbl");
}

// Empties the lines of the record (marker "i=<id>,") of a snapshot or change log.
bool purgeLinesOfRecord(const TLogWriteAccess& access, const std::string& fileName, const std::string& marker)
{
    // A change log is read as its readers read it: one of the earlier program (UTF-16) converted, its record lines
    // then enciphered and purged by what they decipher to, its lines split where every log reader splits them.
    const bool log = isChangeLogFile(fileName);
    std::string bytes;
    Status status = Status::Ok;
    if (log) {
        const TLogRead read = readLogFile(fileName, bytes);
        status = read == TLogRead::Read      ? Status::Ok
                 : read == TLogRead::Missing ? Status::FileNotFound
                                             : Status::FileReadError;
    } else {
        status = loadFileToString(bytes, fileName);
    }
    // A missing file has nothing to purge. PurgeItemFromTimeTravel relies on this, as it asks for
    // every month without looking whether there are files.
    if (status == Status::FileNotFound)
        return true;
    if (!isOk(status))
        return false;
    std::string out;
    out.reserve(bytes.size());
    bool changed = false;
    for (std::size_t start = 0; start < bytes.size();) {
        std::size_t bodyEnd = 0, next = 0;
        if (log) {
            const TLogLineSpan span = logLineSpanAt(bytes, start);
            bodyEnd = span.end;
            next = span.next;
        } else {
            const std::size_t end = bytes.find('\n', start);
            next = end == std::string::npos ? bytes.size() : end + 1;
            bodyEnd = end == std::string::npos ? bytes.size() : end;
            // The CR belongs to the line end, so it is kept when the line is emptied.
            if (bodyEnd > start && bytes[bodyEnd - 1] == '\r')
                --bodyEnd;
        }
        std::string_view body(bytes.data() + start, bodyEnd - start);
        std::string deciphered;
        // Only a copy is deciphered, to find the record in it. Lines that stay are copied below
        // from the raw bytes and so remain enciphered.
        if (body.starts_with("z=")) {
            deciphered = body;
            decodeLogLine(deciphered);
            body = deciphered;
        }
        if (isLineOfRecord(body, marker)) {
            changed = true;
            // "i=12,..." with CR LF leaves just CR LF, so the number of lines stays the same.
            out.append(bytes, bodyEnd, next - bodyEnd); // keep the line end only
        } else {
            out.append(bytes, start, next - start);
        }
        start = next;
    }
    // A file without the record is not rewritten at all.
    if (!changed)
        return true;
    // The file is replaced by rename, which a read-only file would not stop on its own.
    if (::access(fileName.c_str(), W_OK) != 0)
        return false;
    return log ? rewriteLogFile(access, fileName, out) : writeFileAtomically(fileName, out);
}

} // namespace

bool PurgeItemFromFile(const std::string& fileName, std::int32_t id)
{
    if (fileName.empty() || id == 0)
        return true;
    // Read and written back under the write access: no other workstation appends between the two.
    const TLogWriteAccess access;
    if (!access.held())
        return false;
    // The comma closes the number; without it, record 12 would also match the lines of record 123.
    const std::string marker = "i=" + std::to_string(id) + ",";
    if (!purgeLinesOfRecord(access, fileName, marker))
        return false;
    // A change log converted from the earlier program's form keeps that form beside it (its rewrite just now may have
    // made it), with the record's lines.
    return !isChangeLogFile(fileName) || editLogCopyLines(access, logBackupOf(fileName), [&marker](std::string& text) {
        if (!isLineOfRecord(text, marker))
            return false;
        text.clear();
        return true;
    });
}

// Goes back month by month to January 2004 and stops at the first file that fails or when pump
// gives false. Files done by then stay purged, and a repeated run finds nothing more in them.
bool PurgeItemFromTimeTravel(const std::string& timeTravelFolder, std::int32_t id, TTimebackLog* openLog,
                             const std::function<bool()>& pump)
{
    if (id == 0 || timeTravelFolder.empty())
        return true;
    // Lines of the record still in the log's buffer have to reach the files first; otherwise they
    // would be appended after the purge.
    if (openLog) {
        openLog->flushAll(true, false);
        openLog->clearFiles();
    }
    const std::string base = timeTravelFolder.back() == '/' ? timeTravelFolder : timeTravelFolder + "/";
    // Starts from tomorrow's month: on 31 March the files of April are looked at as well, in case
    // a faster clock has begun them.
    auto ymd = ymdOf(nowUtc() + 1);
    int year = static_cast<int>(ymd.year());
    int month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    auto goOn = [&pump] { return !pump || pump(); };
    while (year > 2004 || (year == 2004 && month >= 1)) {
        const std::string stem = base + std::to_string(year) + "/" + monthKey(year, month);
        if (!PurgeItemFromFile(stem + ".cvd", id) || !goOn())
            return false;
        if (!PurgeItemFromFile(stem + ".tbl", id) || !goOn())
            return false;
        if (--month == 0) {
            month = 12;
            --year;
        }
    }
    return true;
}

// ---- start-up ----

TTimebackLog* startTimeback(TMiniDB& db, const std::string& timeTravelFolder)
{
    // The pointer is fetched before the move, after which the database owns the log. The returned
    // pointer is good only as long as that log stays attached.
    auto owned = makeTimebackLog(timeTravelFolder);
    TTimebackLog* log = owned.get();
    db.attachChangeLog(std::move(owned));
    (void)writeMonthSnapshotIfMissing(db, log);
    return log;
}

// The log is detached before the replay, so the replayed lines are not logged as new changes. db
// has to be open on the snapshot of the month, since replayTimebackFile finds the log by the
// file's name.
bool enterTimeTravelState(TMiniDB& db, TDateTime timeTravelDate)
{
    db.attachChangeLog(nullptr);
    db.setPastState();
    db.setIdNotLogged(TMiniDB::kLogNone);
    return replayTimebackFile(db, timeTravelDate, true, nullptr, nullptr);
}

// ---- the second instance ----

std::vector<std::string> timeTravelArguments(TDateTime time, const std::string& snapshot, const std::string& dataFolder,
                                             const std::string& currentItems, const std::string& loginFile)
{
    // The time is written in the same base-32 form as in the log lines. The last two arguments are
    // left out when empty.
    std::vector<std::string> arguments{"window=small", "timetravel=" + doubleToBase32(time), "datafile=" + snapshot,
                                       "datapath=" + dataFolder};
    if (!currentItems.empty())
        arguments.push_back("currentItems=" + currentItems);
    if (!loginFile.empty())
        arguments.push_back("autoLoginFile=" + loginFile);
    return arguments;
}

bool writeLoginTokenFile(const std::string& path, std::string_view text)
{
    // O_EXCL makes an existing file an error instead of writing into it, and mode 0600 leaves
    // reading to the owner alone.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    const bool ok = writeAll(fd, text) == text.size();
    ::close(fd);
    // A partly written file is removed, so the other instance cannot pick up a cut-off text.
    if (!ok)
        ::unlink(path.c_str());
    return ok;
}

// The file is deleted once read, so its text can be fetched only once. A file that cannot be
// opened gives an empty text, just like an empty one.
std::string takeLoginTokenFile(const std::string& path)
{
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return {};
    char buffer[4096];
    for (std::int64_t n; (n = readAll(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    ::unlink(path.c_str());
    return text;
}

int StartTimeTravelInstance(const TTimebackLog* log, TDateTime time, const std::string& dataFolder,
                            const std::string& currentItems, std::string_view loginText, const std::string& tokenFolder,
                            TPgmSet& program, std::string* failure)
{
    std::string snapshot;
    const int result = TimebackSnapshotFor(log, time, snapshot);
    if (result != 0)
        return result;
    std::string token;
    if (!loginText.empty() && !tokenFolder.empty()) {
        const std::string base = tokenFolder.back() == '/' ? tokenFolder : tokenFolder + "/";
        token = base + "timetravel-" + std::to_string(::getpid()) + "-" + doubleToBase32(nowUtc()) + ".login";
        // Without the token file the start still goes ahead: an empty token leaves out the
        // autoLoginFile argument.
        if (!writeLoginTokenFile(token, loginText))
            token.clear();
    }
    std::string why;
    if (RestartProgram(program, timeTravelArguments(time, snapshot, dataFolder, currentItems, token), true, &why))
        return 0;
    // No other instance was started that would take and delete the token file, so it is removed
    // here. After a successful start it is left for takeLoginTokenFile.
    if (!token.empty())
        ::unlink(token.c_str());
    if (failure)
        *failure = why;
    return kTimeTravelNotStarted;
}
