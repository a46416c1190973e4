#include "foundation/LogFilesUnit.h"

#include "foundation/HeldLocks.h"
#include "foundation/LogFileReads.h"
#include "foundation/LngUnit.h"
#include "foundation/LogLineCodec.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/SLUnit.h"
#include "foundation/StatusMsgList.h"
#include "platform/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr std::size_t kFlushAtBytes = 80000;
constexpr int kCannotReadLogText = 221;

void defaultErrorReport(const std::string& fileName)
{
    std::string text = lngNumberedText(kCannotReadLogText);
    if (text.empty())
        text = errorText(Status::FileReadError);
    // Reported under the lock of the disk access, or of the save that writes the line: an open box would keep every
    // other workstation out.
    showErrorWhenFree(text + "\r" + fileName);
}

TLogFileErrorReport g_errorReport = &defaultErrorReport;
TLogReadObserver g_readObserver = nullptr;

void noteBytesRead(const std::string& fileName, std::int64_t bytes)
{
    if (g_readObserver && bytes > 0)
        g_readObserver(fileName, bytes);
}

// The lines as read, without the pieces of lines that appends cut off or ended. lastUnended: no line end follows the
// last line.
void dropPieces(TStringList& lines, bool lastUnended)
{
    if (lastUnended && lines.count() > 0 && isLogLinePiece(lines.strings(lines.count() - 1), true))
        lines.erase(lines.count() - 1);
    for (int i = lines.count(); i-- > 0;)
        if (isLogLinePiece(lines.strings(i)))
            lines.erase(i);
}

// The whole lines (decoded, pieces passed over) that end at or before offset, a line's start: up to count of them,
// the nearest first. False when a read fails.
bool linesBefore(TLogReader& reader, std::int64_t offset, std::size_t count, std::vector<std::string>& lines)
{
    for (std::int64_t window = 4096;; window *= 4) {
        std::int64_t start = std::max<std::int64_t>(0, offset - window);
        if (start > 0 && (start = reader.lineStartAt(start)) == kLogLineStartUnread)
            return false;
        std::string bytes(static_cast<std::size_t>(offset - start), '\0');
        reader.seek(start);
        if (reader.read(bytes.data(), bytes.size()) != static_cast<std::int64_t>(bytes.size()))
            return false;
        lines.clear();
        TLogLineSplitter splitter;
        (void)splitter.scan(bytes, [&lines](std::string_view line) {
            if (!isLogLinePiece(line))
                decodeLogLine(lines.emplace_back(line));
            return true;
        });
        if (lines.size() >= count || start == 0) {
            std::reverse(lines.begin(), lines.end());
            if (lines.size() > count)
                lines.resize(count);
            return true;
        }
    }
}

// The texts up to the first found (known: firstFound, else the one the line right before offset is) found in their
// order in the lines right before offset, down to the first text: then they are marked found. False when a read
// fails.
bool findFirstTextsBefore(TLogReader& reader, std::int64_t offset, const std::vector<std::string>& texts,
                          std::optional<std::size_t> firstFound, std::vector<bool>& found)
{
    std::vector<std::string> before;
    std::vector<std::size_t> lasts; // the candidates for the text of the line right before offset
    if (firstFound) {
        lasts.push_back(*firstFound - 1);
    } else {
        if (!linesBefore(reader, offset, 1, before))
            return false;
        for (std::size_t i = texts.size(); !before.empty() && i-- > 0;)
            if (texts[i] == before.front())
                lasts.push_back(i);
    }
    if (lasts.empty())
        return true;
    if (!linesBefore(reader, offset, lasts.front() + 1, before))
        return false;
    for (const std::size_t last : lasts) {
        if (before.size() <= last)
            continue;
        bool inOrder = true;
        for (std::size_t t = 0; inOrder && t <= last; ++t)
            inOrder = before[t] == texts[last - t];
        if (!inOrder)
            continue;
        for (std::size_t i = 0; i <= last; ++i)
            found[i] = true;
        return true;
    }
    return true;
}

} // namespace

void setLogFileErrorReport(TLogFileErrorReport report)
{
    g_errorReport = report ? report : &defaultErrorReport;
}

void setLogReadObserver(TLogReadObserver observer)
{
    g_readObserver = observer;
}

std::int64_t logFileSize(const std::string& fileName)
{
    // Anything else in the file's place (a folder) holds no line.
    struct stat st {
    };
    if (fileName.empty() || ::stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return static_cast<std::int64_t>(st.st_size);
}

void decodeLogLines(TStringList& lines, const TLogFile::TReadSteps& progress)
{
    constexpr int kLinesTold = 4096;
    lines.beginUpdate();
    for (int i = 0; i < lines.count(); ++i) {
        if (progress && i % kLinesTold == 0)
            progress(i, lines.count());
        std::string line = lines.strings(i);
        decodeLogLine(line);
        if (line != lines.strings(i))
            lines.setString(i, std::move(line));
    }
    lines.endUpdate();
}

// TLogFile -------------------------------------------------------------------------------------------------------

TLogFile::TLogFile(TLogFilesList* owner, std::string fileName, std::string key, bool disabled)
    : m_fileName(std::move(fileName)), m_key(std::move(key)), m_owner(owner), m_disabled(disabled)
{
}

TLogFile::~TLogFile()
{
    clear();
    m_index.reset();
}

void TLogFile::clear()
{
    if (!m_buffer.empty() && !flush(true))
        logStatus(4, Status::FileWriteError, "LogFilesUnit.TLogFile.clear()", "buffered log lines not written",
                  m_fileName);
    m_buffer.clear();
    ++m_bufferGeneration;
    m_left = {};
    m_lines.clear();
    m_loaded = false;
    m_bad = false;
    m_fileStamp = {};
}

bool TLogFile::isUnchanged() const
{
    if (m_fileName.empty())
        return true;
    if (!m_loaded)
        return false;
    TFileSizeAndTime current;
    const Status status = compareFileSizeAndTime(m_fileName, m_fileStamp, current);
    if (status == Status::FileNotFound)
        return m_fileStamp.size < 0;
    return status == Status::FileTimeUnchanged;
}

bool TLogFile::loadLocked(bool report, const TReadSteps& progress)
{
    if (m_fileName.empty())
        return false;
    if (isUnchanged())
        return true;
    TLogFilesLock lock;
    if (!lock.held())
        return false;
    // The deciphering of the lines costs about as much as reading them.
    const auto part = [&progress](int from, int to) -> TReadSteps {
        if (!progress)
            return {};
        return [&progress, from, to](std::int64_t done, std::int64_t total) {
            progress(from * std::max<std::int64_t>(total, 1) + (to - from) * std::clamp<std::int64_t>(done, 0, total),
                     100 * std::max<std::int64_t>(total, 1));
        };
    };
    // A log still in the earlier program's form comes converted in memory: a reader never rewrites it. Its lines
    // are split as every other reader of a log splits them (TLogLineSplitter).
    TStringList fresh;
    bool lastIsPiece = false;
    const Status status = loadLogFileLines(m_fileName, fresh, lastIsPiece, part(0, 50));
    if (status == Status::Ok)
        dropPieces(fresh, lastIsPiece);
    if (status != Status::Ok && status != Status::FileNotFound) {
        // Kept for the next attempt: the old lines stay, and lines added meanwhile wait in the buffer.
        m_bad = true;
        m_loaded = false;
        logStatus(3, status, "LogFilesUnit.TLogFile.load()", "log file not read", m_fileName);
        if (report)
            g_errorReport(m_fileName);
        return false;
    }
    TFileSizeAndTime stamp;
    if (status == Status::Ok) {
        getFileSizeAndTime(m_fileName, stamp);
        noteBytesRead(m_fileName, stamp.size);
    }
    m_index.reset();
    m_lines = std::move(fresh);
    m_loaded = true;
    m_bad = false;
    m_fileStamp = stamp;
    decodeLogLines(m_lines, part(50, 100));
    // Lines not written yet follow those of the disk, where their append will put them.
    for (std::string& line : bufferedLines())
        m_lines.add(std::move(line));
    return true;
}

bool TLogFile::load()
{
    return loadLocked(true);
}

bool TLogFile::addLineText(std::string_view text, bool encipher)
{
    if (text.empty())
        return true;
    // The file is not read for a line: a save must not cost the size of the log. Lines a reader holds take it at
    // their end; when the file changed meanwhile, the reader's next use reads it again, this line after it.
    // Only a file a reader found unreadable is tried again first: it takes no line before it reads.
    if (m_bad)
        loadLocked(false);
    if (m_loaded)
        m_lines.add(std::string(text));
    std::string encoded;
    encodeLogLine(encoded, text, encipher);
    m_buffer += encoded;
    m_buffer += "\r\n";
    if (m_bad) {
        g_errorReport(m_fileName);
        return false;
    }
    // Inside an update bracket the lines wait for its end, however many: they may belong to a change not saved yet,
    // and a save's appends must not grow with its lines.
    if (m_buffer.size() > kFlushAtBytes && (!m_owner || m_owner->updateCount() == 0))
        flush(false);
    return true;
}

bool TLogFile::flush(bool silent)
{
    if (m_buffer.empty())
        return true;
    if (m_disabled || m_fileName.empty())
        return false;
    if (m_bad && !loadLocked(false)) {
        if (!silent)
            g_errorReport(m_fileName);
        return false;
    }
    TLogFilesLock lock;
    if (!lock.held())
        return false;
    // A piece a failed append left at the end is its own, whatever it reads as.
    const std::int64_t ownFrom = m_left.from;
    if (m_left.from >= 0 && !dropBufferedLinesInFile())
        return false;
    if (m_buffer.empty())
        return true;
    const bool unchanged = m_loaded && isUnchanged();
    TLogAppendLeft left;
    if (!appendToLogFile(m_fileName, m_buffer, &left, ownFrom)) {
        logStatus(3, Status::FileWriteError, "LogFilesUnit.TLogFile.flush()", {}, m_fileName);
        m_left = left;
        return false;
    }
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    ++m_bufferGeneration;
    // The append made the file and put its head line first: the lines must count it too, as a reader does.
    if (unchanged && m_fileStamp.size < 0)
        m_lines.insertItem(0, std::string(1, '\x01'));
    // Only an own append onto the file as last read keeps the lines in step with the disk (they end with the lines
    // just written); otherwise the next use reads the file again.
    if (unchanged)
        getFileSizeAndTime(m_fileName, m_fileStamp);
    return true;
}

// The buffered lines a failed append left in the file (it could not be cut back) leave the buffer: each stands once.
// False, the buffer as it is, when the file cannot be searched: a line not known to be there is not written again.
bool TLogFile::dropBufferedLinesInFile()
{
    const std::vector<bool> found = findLines(m_left.from, bufferedLines(), m_left.to);
    if (found.empty())
        return false;
    std::string kept;
    std::size_t at = 0;
    for (const bool there : found) {
        const std::size_t end = m_buffer.find("\r\n", at) + 2;
        if (!there)
            kept.append(m_buffer, at, end - at);
        at = end;
    }
    m_left = {};
    if (kept.size() == m_buffer.size())
        return true;
    m_buffer = std::move(kept);
    ++m_bufferGeneration;
    // The lines (when read) hold the dropped ones after the disk's: they are read anew.
    m_lines.clear();
    m_loaded = false;
    m_fileStamp = {};
    return true;
}

bool TLogFile::appendLinesNow(const std::vector<std::string>& texts, bool encipher,
                              const std::function<void(std::int64_t done, std::int64_t total)>& progress,
                              std::int64_t ownFrom, TLogAppendLeft* left)
{
    if (left)
        *left = {};
    if (std::all_of(texts.begin(), texts.end(), [](const std::string& text) { return text.empty(); }))
        return true;
    // Buffered lines stay where they are: they may belong to a change not saved yet.
    if (m_disabled || m_fileName.empty())
        return false;
    TLogFilesLock lock;
    if (!lock.held())
        return false;
    const bool unchanged = m_loaded && isUnchanged();
    // Encoded piece by piece as they are written: the lines of a save of many records are never held twice.
    std::string encoded;
    const bool appended = appendToLogFileInPieces(
        m_fileName,
        [&](TPieceWriter& out) {
            const auto total = static_cast<std::int64_t>(texts.size());
            std::int64_t done = 0;
            for (const std::string& text : texts) {
                if (progress && done++ % 1024 == 0)
                    progress(done - 1, total);
                if (text.empty())
                    continue;
                encodeLogLine(encoded, text, encipher);
                out.piece() += encoded;
                out.piece() += "\r\n";
                if (!out.put())
                    return false;
            }
            return true;
        },
        left, ownFrom);
    if (!appended) {
        logStatus(3, Status::FileWriteError, "LogFilesUnit.TLogFile.appendLinesNow()", {}, m_fileName);
        return false;
    }
    // As after a flush: only an append onto the file as last read keeps the lines in step with the disk. Buffered
    // lines would then stand before it in the lines but after it on the disk: the lines are read anew instead.
    if (unchanged && m_buffer.empty()) {
        if (m_fileStamp.size < 0)
            m_lines.add(std::string(1, '\x01'));
        for (const std::string& text : texts)
            if (!text.empty())
                m_lines.add(text);
        getFileSizeAndTime(m_fileName, m_fileStamp);
    }
    return true;
}

int TLogFile::bufferedLineCount() const
{
    int n = 0;
    for (std::size_t pos = m_buffer.find("\r\n"); pos != std::string::npos; pos = m_buffer.find("\r\n", pos + 2))
        ++n;
    return n;
}

std::vector<std::string>
TLogFile::takeBufferedLines(std::size_t count,
                            const std::function<void(std::int64_t done, std::int64_t total)>& progress)
{
    std::vector<std::string> lines = bufferedLines(progress);
    // The taker searches for them where a failed append left them (leftInFile, asked before).
    m_left = {};
    if (count < lines.size()) {
        lines.resize(count);
        std::size_t end = 0;
        for (std::size_t i = 0; i < count; ++i)
            end = m_buffer.find("\r\n", end) + 2;
        m_buffer.erase(0, end);
    } else {
        m_buffer.clear();
    }
    if (!lines.empty()) {
        // The lines still hold the handed-over ones: they are read anew from the disk.
        ++m_bufferGeneration;
        m_lines.clear();
        m_loaded = false;
        m_fileStamp = {};
    }
    return lines;
}

void TLogFile::dropBufferedLinesAfter(std::size_t count)
{
    std::size_t end = 0;
    for (std::size_t i = 0; i < count && end < m_buffer.size(); ++i) {
        const std::size_t lineEnd = m_buffer.find("\r\n", end);
        end = lineEnd == std::string::npos ? m_buffer.size() : lineEnd + 2;
    }
    if (end >= m_buffer.size())
        return;
    m_buffer.erase(end);
    // The lines still hold the dropped ones: they are read anew from the disk.
    ++m_bufferGeneration;
    m_lines.clear();
    m_loaded = false;
    m_fileStamp = {};
}

std::vector<std::string>
TLogFile::bufferedLines(const std::function<void(std::int64_t done, std::int64_t total)>& progress) const
{
    std::vector<std::string> lines;
    const auto total = static_cast<std::int64_t>(m_buffer.size());
    for (std::size_t pos = 0; pos < m_buffer.size();) {
        if (progress && lines.size() % 1024 == 0)
            progress(static_cast<std::int64_t>(pos), total);
        std::size_t end = m_buffer.find("\r\n", pos);
        if (end == std::string::npos)
            end = m_buffer.size();
        std::string line = m_buffer.substr(pos, end - pos);
        decodeLogLine(line);
        lines.push_back(std::move(line));
        pos = end + 2;
    }
    return lines;
}

const TStringList& TLogFile::getLines(const TReadSteps& progress)
{
    // Buffered lines stay buffered: inside an update bracket they may belong to a change not saved yet.
    if (!isUnchanged())
        loadLocked(true, progress);
    return m_lines;
}

std::vector<bool> TLogFile::findLines(std::int64_t from, const std::vector<std::string>& texts, std::int64_t to)
{
    std::vector<bool> found(texts.size(), false);
    // Nothing of them was written: a line of another writer where they would have begun is not one of them.
    if (texts.empty() || m_fileName.empty() || (to >= 0 && to <= from))
        return found;
    TLogFilesLock lock;
    if (!lock.held())
        return {};
    TLogReader reader;
    const TLogRead opened = reader.open(m_fileName);
    if (opened != TLogRead::Read)
        return opened == TLogRead::Missing ? found : std::vector<bool>{};
    if (reader.converted() || from < 0 || from > reader.size()) {
        from = 0;
        to = -1;
    }
    // From the start of the line that holds the offset: a whole last line the append ended stands before its lines.
    if (from > 0 && (from = reader.lineStartAt(from)) == kLogLineStartUnread)
        return {};
    const std::int64_t end = to >= 0 ? std::clamp(to, from, reader.size()) : reader.size();
    reader.seek(from);
    // The texts were appended in their order, each after the one before: a line answers only the next text not found
    // yet, so an equal line of another writer before them, or after those that landed, never stands in for one.
    std::size_t next = 0;
    const auto take = [&](std::string_view raw, bool atFileEnd) {
        if (isLogLinePiece(raw, atFileEnd))
            return true;
        std::string line(raw);
        decodeLogLine(line);
        if (line == texts[next])
            found[next++] = true;
        return next < texts.size();
    };
    std::string_view block;
    TLogLineSplitter splitter;
    bool going = true;
    while (going && reader.position() < end && reader.next(block)) {
        if (const std::int64_t past = reader.position() - end; past > 0)
            block.remove_suffix(static_cast<std::size_t>(past));
        going = splitter.scan(block, [&take](std::string_view line) { return take(line, false); });
    }
    noteBytesRead(m_fileName, reader.position() - from);
    if (reader.failed())
        return {};
    // A line that reaches past the failed append's bytes is another writer's.
    if (going && !splitter.rest().empty() && end == reader.size())
        (void)take(splitter.rest(), true);
    return found;
}

std::vector<bool> TLogFile::findLinesSinceEarlierSize(std::int64_t from, const std::vector<std::string>& texts)
{
    std::vector<bool> found(texts.size(), false);
    if (texts.empty() || m_fileName.empty())
        return found;
    TLogFilesLock lock;
    if (!lock.held())
        return {};
    // A file that is not there holds none of the lines; one that does not read is not known to lack them. A log in
    // the earlier program's form is searched in its conversion, whole: offsets noted in the file mean nothing there.
    TLogReader reader;
    const TLogRead opened = reader.open(m_fileName);
    if (opened != TLogRead::Read)
        return opened == TLogRead::Missing ? found : std::vector<bool>{};
    if (reader.converted() || from < 0 || from > reader.size())
        from = 0;
    const std::int64_t noted = from;
    // From the start of the line that holds the offset: an append may have cut a piece before it back since.
    if (from > 0 && (from = reader.lineStartAt(from)) == kLogLineStartUnread)
        return {};
    reader.seek(from);
    // Per text the positions not found yet, the first last.
    std::unordered_map<std::string_view, std::vector<std::size_t>> wanted;
    for (std::size_t i = texts.size(); i-- > 0;)
        wanted[texts[i]].push_back(i);
    std::size_t missing = texts.size();
    bool wholeSeen = false;
    std::optional<std::size_t> firstFound; // the text the first whole line from the start answered, if any
    const auto take = [&](std::string_view raw, bool atFileEnd) {
        if (isLogLinePiece(raw, atFileEnd))
            return missing > 0;
        std::string line(raw);
        decodeLogLine(line);
        const bool first = !std::exchange(wholeSeen, true);
        const auto at = wanted.find(line);
        if (at == wanted.end() || at->second.empty())
            return missing > 0;
        if (first)
            firstFound = at->second.back();
        found[at->second.back()] = true;
        at->second.pop_back();
        return --missing > 0;
    };
    // Read in blocks; a line goes on into the next block.
    std::string_view block;
    TLogLineSplitter splitter;
    bool going = true;
    while (going && reader.next(block))
        going = splitter.scan(block, [&take](std::string_view line) { return take(line, false); });
    noteBytesRead(m_fileName, reader.position() - from);
    if (reader.failed())
        return {};
    if (going && !splitter.rest().empty())
        (void)take(splitter.rest(), true);
    // A journal of an earlier version noted the log's size with the piece of a line the log ended in; the append that
    // cut the piece back wrote the first texts from where it began, before that size. The size then lies inside a
    // line, or right on the start of one the append wrote, or on its end: the first texts stand right before the
    // start, in their order, down to the first text. Lines before a size this version noted (where the append began)
    // are older: none of them is the first texts in their order, whose lines are told apart by their times. An
    // offset inside a line where the log still ends there had nothing appended since.
    const bool insideALine = noted > from;
    const bool appendedSince = noted < reader.size() || wholeSeen;
    if (missing > 0 && from > 0 && (appendedSince || !insideALine) && firstFound != std::optional<std::size_t>(0) &&
        !findFirstTextsBefore(reader, from, texts, firstFound, found))
        return {};
    return found;
}

bool TLogFile::rewriteFile(const TLogWriteAccess& access, bool encipher)
{
    if (m_lines.empty() || m_fileName.empty() || !access.held())
        return false;
    m_buffer.clear();
    ++m_bufferGeneration;
    std::string content;
    std::string encoded;
    for (int i = 0; i < m_lines.count(); ++i) {
        encodeLogLine(encoded, m_lines.strings(i), encipher);
        content += encoded;
        content += "\r\n";
    }
    if (!rewriteLogFile(access, m_fileName, content)) {
        logStatus(3, Status::FileWriteError, "LogFilesUnit.TLogFile.rewriteFile()", {}, m_fileName);
        return false;
    }
    getFileSizeAndTime(m_fileName, m_fileStamp);
    m_loaded = true;
    return true;
}

// TLogFilesList --------------------------------------------------------------------------------------------------

TLogFilesList::~TLogFilesList()
{
    clearFiles();
}

void TLogFilesList::setLocation(std::string_view folder, std::string_view prefix, std::string_view extension,
                                bool yearSubfolder)
{
    if (folder == m_folder && prefix == m_prefix && extension == m_extension && yearSubfolder == m_yearSubfolder)
        return;
    clearFiles();
    m_folder = folder;
    m_prefix = prefix;
    m_extension = extension;
    m_yearSubfolder = yearSubfolder;
}

void TLogFilesList::buildFileName(std::string& fileName, std::string_view key) const
{
    fileName.clear();
    if (key.empty() || m_extension.empty() || m_folder.empty())
        return;
    fileName = m_folder;
    if (fileName.back() != '/')
        fileName += '/';
    if (m_yearSubfolder) {
        fileName += key.substr(0, 4);
        fileName += '/';
    }
    fileName += m_prefix;
    fileName += key;
    fileName += m_extension;
}

std::string TLogFilesList::buildFileName(std::string_view key) const
{
    std::string fileName;
    buildFileName(fileName, key);
    return fileName;
}

TLogFile* TLogFilesList::findOrAdd(std::string_view key, bool create)
{
    for (const auto& f : m_files)
        if (f->key() == key)
            return f.get();
    if (!create)
        return nullptr;
    std::string fileName = buildFileName(key);
    if (fileName.empty())
        return nullptr;
    m_files.push_back(std::make_unique<TLogFile>(this, std::move(fileName), std::string(key), m_disabled));
    return m_files.back().get();
}

bool TLogFilesList::addLine(std::string_view key, std::string_view text, bool encipher)
{
    TLogFile* f = findOrAdd(key, true);
    if (!f)
        return false;
    const bool added = f->addLineText(text, encipher);
    if (m_updateCount > 0 || (!added && f->bad()))
        return added;
    return f->flush(false);
}

const TStringList* TLogFilesList::getLines(std::string_view key, const TLogFile::TReadSteps& progress)
{
    TLogFile* f = findOrAdd(key, true);
    return f ? &f->getLines(progress) : nullptr;
}

void TLogFilesList::flushAll(bool force, bool resetUpdates)
{
    if (m_disabled)
        return;
    if (resetUpdates)
        m_updateCount = 0;
    if (m_updateCount > 0 && !force)
        return;
    for (const auto& f : m_files)
        f->flush(false);
}

void TLogFilesList::setEnabled(bool enabled)
{
    m_disabled = !enabled;
    for (const auto& f : m_files)
        f->setDisabled(m_disabled);
}

void TLogFilesList::endUpdate()
{
    if (m_updateCount > 0)
        --m_updateCount;
    flushAll(false, false);
}

void TLogFilesList::clearFiles()
{
    m_files.clear();
}

TLogFile* TLogFilesList::file(int index) const
{
    return index >= 0 && index < count() ? m_files[static_cast<std::size_t>(index)].get() : nullptr;
}
