#include "foundation/LogLineCodec.h"

#include "foundation/Base32.h"
#include "foundation/CharRefs.h"
#include "foundation/CipherSettings.h"
#include "foundation/DateClock.h"
#include "foundation/EncodingDetect.h"
#include "foundation/FileCtrl2.h"
#include "foundation/Scramble.h"
#include "foundation/SettingsFiles.h"
#include "foundation/StatusMsgList.h"
#include "foundation/StringCuts.h"
#include "foundation/TextChars.h"
#include "foundation/Utf16.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"
#include "platform/SiteRights.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TCustomerCry gLogCipher;

namespace
{

constexpr std::string_view kLogFileHead = "\x01\r\n";
constexpr std::string_view kUtf16LineEnd{"\r\0\n\0", 4};

TLogAppendObserver g_appendObserver = nullptr;
std::function<std::size_t(const std::string&)> g_appendLimit;
std::function<void()> g_appendStopped;
std::function<TLogAppendFault(const std::string&, std::size_t&)> g_appendFault;
bool g_pieceCutRefused = false;
std::function<bool(std::size_t)> g_readFault;
// Why the last append to each log failed (its errno), while it has not succeeded since.
std::map<std::string, int> g_appendFaults;

void noteAppendOutcome(const std::string& fileName, int error)
{
    if (error == 0)
        g_appendFaults.erase(fileName);
    else
        g_appendFaults[fileName] = error;
}

std::int64_t sizeOfOpenFile(int fd)
{
    struct stat st {
    };
    return ::fstat(fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

// Opens the log to append to it, for reading too: its form and how it ends are looked at first, and a log this
// workstation may not read is not appended to. A missing file is made with its missing folders. -1 when it cannot be
// opened. The file and its folders are made with the rights of the site's data file (platform/SiteRights.h): every
// other user who may write the data file may write and read them too.
int openLogForAppend(const std::string& fileName)
{
    int fd = ::open(fileName.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        if (!createFolders(extractFilePath(fileName)))
            return -1;
        fd = openMakingWithRights(fileName, O_RDWR | O_APPEND | O_CLOEXEC);
    }
    return fd;
}

// A last line without its line end that is no line: a "z=" line that does not decipher (a piece of one), one an
// append ended as a piece, and a plain one that begins at or past ownFrom (where an append of the caller's began,
// which a kill cut short). A whole line (restored from a backup, a copy another tool wrote) is kept.
bool isTornLastLine(std::string_view line, std::int64_t start, std::int64_t ownFrom)
{
    // "z" alone is the start of a "z=" line, never a line of its own.
    if ((!line.empty() && line.back() == kLogPieceEnd) || line == "z")
        return true;
    if (line.size() >= 2 && line[0] == 'z' && line[1] == '=') {
        std::string text(line);
        decodeCipheredLogLine(text);
        return text.empty();
    }
    return ownFrom >= 0 && start >= ownFrom;
}

// How an append finds the log's end: what it writes there first, and where its own bytes then begin.
struct TLogEnd {
    enum Kind { Ended, EndLine, CutPiece, EndPiece, Unread } kind = Ended;
    std::int64_t start = 0; // where the last line begins (CutPiece: the size after the cut)
};

TLogEnd lookAtLogEnd(int fd, std::int64_t size, std::int64_t ownFrom)
{
    if (size <= 0)
        return {TLogEnd::Ended, 0};
    char last = 0;
    if (!readLogBytesAt(fd, &last, 1, size - 1))
        return {TLogEnd::Unread, size};
    if (last == '\n')
        return {TLogEnd::Ended, size};
    if (last == '\r') // the line is whole but for its LF
        return {TLogEnd::EndLine, size};
    const std::int64_t start = logLineStartAt(fd, size);
    std::string line(static_cast<std::size_t>(std::max<std::int64_t>(size - start, 0)), '\0');
    if (start < 0 || !readLogBytesAt(fd, line.data(), line.size(), start))
        return {TLogEnd::EndPiece, size};
    if (!isTornLastLine(line, start, ownFrom))
        return {TLogEnd::EndLine, start};
    // Nothing before the line's start is ever cut. The file's first line starts at 0: it is cut only where the whole
    // file is the caller's.
    return {start > 0 || ownFrom == 0 ? TLogEnd::CutPiece : TLogEnd::EndPiece, start};
}

// Makes the log end in a line end before an append (see appendToLogFile); empty receives whether it holds no byte, so
// that the append starts it with its head. A whole last line gets its line end; a piece is cut back from its line's
// start, or ended where that start is not known or the file refuses the cut. False, with the file untouched, when not
// even its last byte reads: the append is refused and its lines stay with their owner.
bool endInLineEnd(int fd, const std::string& fileName, bool& empty, std::int64_t ownFrom)
{
    const std::int64_t size = sizeOfOpenFile(fd);
    if (size < 0)
        return false;
    empty = size == 0;
    const TLogEnd end = lookAtLogEnd(fd, size, ownFrom);
    switch (end.kind) {
    case TLogEnd::Ended:
        return true;
    case TLogEnd::Unread:
        logStatus(3, Status::FileReadError, "LogFilesUnit.appendToLogFile()", "end of the log not read", fileName);
        return false;
    case TLogEnd::EndLine: {
        const std::string_view lineEnd = end.start == size ? "\n" : "\r\n";
        if (end.start < size)
            logStatus(4, Status::FileWriteError, "LogFilesUnit.appendToLogFile()",
                      "last line without its line end ended", fileName);
        return writeAll(fd, lineEnd) == lineEnd.size();
    }
    case TLogEnd::CutPiece:
        if (!g_pieceCutRefused && ::ftruncate(fd, end.start) == 0) {
            logStatus(4, Status::FileWriteError, "LogFilesUnit.appendToLogFile()",
                      "piece of a line cut back: " + std::to_string(size - end.start) + " bytes", fileName);
            empty = end.start == 0;
            return true;
        }
        break;
    case TLogEnd::EndPiece:
        break;
    }
    logStatus(4, Status::FileWriteError, "LogFilesUnit.appendToLogFile()",
              end.start == size ? "start of the last line not read, its piece ended" : "piece of a line ended",
              fileName);
    const std::string pieceEnd = std::string(1, kLogPieceEnd) + "\r\n";
    return writeAll(fd, pieceEnd) == pieceEnd.size();
}

struct TFileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const TFileIdentity&) const = default;
};

std::optional<TFileIdentity> identityOf(int fd)
{
    struct stat st {
    };
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return TFileIdentity{st.st_dev, st.st_ino};
}

// Cuts the bytes of a failed append, [from, to), back out of the log (through fd, or by its name when fd is -1) and
// syncs the cut: only while the name still names the file appended to (identity) and nothing follows those bytes. A
// log replaced meanwhile (a rename) or one another writer appended to is left alone: cutting it would take lines
// that are not the append's. Cut: the bytes are out of the file as every reader sees it, also where the cut's own
// sync then fails (synced false). The file then no longer ends where the append left it, and the span the bytes held
// may take another writer's lines next: it is never reported for a retry to search. (A crash of the system before the
// cut reaches the disk may bring the bytes back; the save's journal searches for its lines from its noted size.)
enum class TCutBack { Cut, Left };
TCutBack cutBackFailedAppend(int fd, const std::string& fileName, std::int64_t from, std::int64_t to,
                             const TFileIdentity& identity, TLogAppendFault fault, bool& synced)
{
    synced = false;
    if (g_pieceCutRefused)
        return TCutBack::Left;
    const int cutFd = fd >= 0 ? fd : ::open(fileName.c_str(), O_WRONLY | O_CLOEXEC);
    if (cutFd < 0)
        return TCutBack::Left;
    struct stat named {
    };
    const bool same = ::stat(fileName.c_str(), &named) == 0 && TFileIdentity{named.st_dev, named.st_ino} == identity &&
                      identityOf(cutFd) == identity;
    const bool ours = same && sizeOfOpenFile(cutFd) == to;
    const bool cut = ours && ::ftruncate(cutFd, static_cast<off_t>(from)) == 0;
    synced = cut && ::fsync(cutFd) == 0 && fault != TLogAppendFault::CutSyncFails;
    if (cutFd != fd)
        (void)::close(cutFd);
    return cut ? TCutBack::Cut : TCutBack::Left;
}

// A failed append that could not cut its bytes back, [from, to) through fd, leaves no piece of a line at the file's
// end: the next append of another writer would take a plain piece for a whole line (a restored log's last line lacks
// its line end too) and end it so. The piece is ended with kLogPieceEnd and CR LF, appended, or where nothing more fits
// (a full disk), written over the piece's own last bytes, which needs no room: a shorter piece gets the mark and an LF,
// or the mark alone. Only while the name names the file appended to and it still ends where the append left it.
void endLeftPiece(int fd, const std::string& fileName, std::int64_t from, std::int64_t to,
                  const TFileIdentity& identity, TLogAppendFault fault)
{
    char last = 0;
    if (to <= from || sizeOfOpenFile(fd) != to || !readLogBytesAt(fd, &last, 1, to - 1) || last == '\n' ||
        last == '\r') // a line that lacks only its LF is whole
        return;
    const std::string_view pieceEnd("\x18\r\n", 3);
    if (fault != TLogAppendFault::DiskFull && writeAll(fd, pieceEnd) == pieceEnd.size())
        return;
    if (sizeOfOpenFile(fd) != to)
        return; // a part of the mark landed: the piece ends in it (isTornLastLine)
    const std::int64_t pieceSize = to - std::max(logLineStartAt(fd, to), from);
    const std::string_view over = pieceSize >= 3 ? pieceEnd : pieceSize == 2 ? "\x18\n" : "\x18";
    // Written at its place: the descriptor appends whatever the offset.
    const int overFd = ::open(fileName.c_str(), O_WRONLY | O_CLOEXEC);
    if (overFd < 0)
        return;
    if (identityOf(overFd) == identity &&
        ::pwrite(overFd, over.data(), over.size(), static_cast<off_t>(to) - static_cast<off_t>(over.size())) ==
            static_cast<ssize_t>(over.size()))
        (void)::fsync(overFd);
    (void)::close(overFd);
}

bool syncLog(int fd, TLogAppendFault fault)
{
    const bool synced = ::fsync(fd) == 0;
    return synced && fault != TLogAppendFault::SyncFails && fault != TLogAppendFault::CutSyncFails;
}

bool closeLog(int fd, TLogAppendFault fault)
{
    // A close that fails has released the file all the same (Linux).
    const bool closed = ::close(fd) == 0;
    return closed && fault != TLogAppendFault::CloseFails;
}

const TCustomerCry& keyedLogCipher()
{
    const TLogCipherKey key = logCipherKey();
    gLogCipher.setKey(key.value1, key.value2);
    return gLogCipher;
}

bool parseHex32(std::string_view text, std::int32_t& value)
{
    std::string s = trimStr(std::string(text));
    if (s.empty() || s.size() > 8)
        return false;
    std::uint32_t v = 0;
    for (char c : s) {
        const int d = hexDigitValue(c);
        if (d < 0)
            return false;
        v = (v << 4) | static_cast<std::uint32_t>(d);
    }
    value = static_cast<std::int32_t>(v);
    return true;
}

struct LocalTime {
    int year, month, day, hour, minute, second;
};

LocalTime localNow()
{
    using namespace std::chrono;
    const IDateClock& clock = dateClock();
    const system_clock::time_point utc = clock.now();
    const int bias = clock.utcBiasMinutes(utc).value_or(0);
    const auto local = floor<seconds>(utc - minutes(bias));
    const auto day = floor<days>(local);
    const year_month_day ymd(day);
    const hh_mm_ss<seconds> hms(local - day);
    return {static_cast<int>(ymd.year()),
            static_cast<int>(static_cast<unsigned>(ymd.month())),
            static_cast<int>(static_cast<unsigned>(ymd.day())),
            static_cast<int>(hms.hours().count()),
            static_cast<int>(hms.minutes().count()),
            static_cast<int>(hms.seconds().count())};
}

std::string stamp(char separator)
{
    const LocalTime t = localNow();
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d%c%02d:%02d:%02d", t.year, t.month, t.day, separator, t.hour,
                  t.minute, t.second);
    return buf;
}

void appendConvertedLine(std::string& out, std::string line)
{
    if (line.size() >= 2 && !isPrefixOf("z=", line))
        encodeLogLine(line, std::string(line), true);
    // Short and "z=" lines stay as they are, unless they hold a NUL (a line that held only U+0000): no reader takes a
    // log holding one, so the line is written plain, the NUL as its reference, which reads back as the same character.
    else if (line.find('\0') != std::string::npos)
        encodeLogLine(line, std::string(line), false);
    out += line;
    out += "\r\n";
}

} // namespace

bool applyLogCipherKeySetting()
{
    const std::string value = getSettingValue(0, kLogCipherKeySetting);
    if (value.empty())
        return true;
    const std::size_t comma = value.find(',');
    TLogCipherKey key;
    if (comma == std::string::npos || !parseHex32(std::string_view(value).substr(0, comma), key.value1) ||
        !parseHex32(std::string_view(value).substr(comma + 1), key.value2)) {
        logStatus(4, Status::ParameterError, "LogFilesUnit.applyLogCipherKeySetting()", "malformed value",
                  std::string(kLogCipherKeySetting));
        return false;
    }
    setLogCipherKey(key);
    return true;
}

void encodeLogLine(std::string& line, std::string_view text, bool encipher)
{
    // An "&" that starts a reference in the text itself is written as one ("&#38;"), so that the line reads back
    // as written; every other "&" stays as it is.
    std::string encoded;
    std::string piece;
    std::size_t start = 0;
    for (std::size_t at = text.find("&#"); at != std::string_view::npos; at = text.find("&#", start)) {
        encodeNumCharRefs(text.substr(start, at - start), {}, "\t\r\n\x1E", piece, false);
        encoded += piece;
        encoded += "&#38;";
        start = at + 1;
    }
    encodeNumCharRefs(text.substr(start), {}, "\t\r\n\x1E", piece, false);
    encoded += piece;
    if (encipher) {
        encoded = appendChecksum(encoded);
        keyedLogCipher().encryptStr(encoded);
        encoded = "z=" + hexEncodeStr(encoded);
    }
    line = std::move(encoded);
}

void decodeCipheredLogLine(std::string& line)
{
    std::string_view hex = std::string_view(line).substr(line.size() >= 2 ? 2 : line.size());
    if (const std::size_t comma = hex.find(','); comma != std::string_view::npos)
        hex = hex.substr(0, comma);
    std::string bytes = hexDecodeStr(hex);
    if (bytes.empty() || !keyedLogCipher().decryptStr(bytes) || !verifyAndStripChecksum(bytes)) {
        line.clear();
        return;
    }
    line = std::move(bytes);
}

void decodeLogLine(std::string& line)
{
    if (line.size() >= 2 && line[0] == 'z' && line[1] == '=')
        decodeCipheredLogLine(line);
    if (line.empty() || (line.front() != kCharRefMarker && line.find('&') == std::string::npos))
        return;
    std::u16string decoded;
    if (decodeNumCharRefs(line, decoded))
        line = utf16ToUtf8(decoded);
}

bool appendToLogFile(const std::string& fileName, std::string_view bytes, TLogAppendLeft* left, std::int64_t ownFrom)
{
    if (left)
        *left = {};
    if (bytes.empty())
        return !fileName.empty();
    return appendToLogFileInPieces(
        fileName, [bytes](TPieceWriter& out) { return out.add(bytes); }, left, ownFrom);
}

bool appendToLogFileInPieces(const std::string& fileName, const std::function<bool(TPieceWriter&)>& fill,
                             TLogAppendLeft* left, std::int64_t ownFrom)
{
    if (left)
        *left = {};
    if (fileName.empty())
        return false;
    int fd = openLogForAppend(fileName);
    if (fd < 0) {
        const int error = errno;
        logStatus(3, Status::CannotOpenFile, "LogFilesUnit.appendToLogFile()", std::strerror(error), fileName);
        noteAppendOutcome(fileName, error);
        return false;
    }
    // A log of the earlier program (UTF-16) is converted first: its lines have no single-byte line end, and a line
    // appended behind its last one would be glued to it. A log whose form is not known (a read that fails) is not
    // appended to, nor one still not in the line form after its conversion: its lines stay with their owner.
    TLogForm form = logFormOf(fd, sizeOfOpenFile(fd));
    if (form == TLogForm::Utf16) {
        ::close(fd);
        const TLogWriteAccess access;
        if (!convertUtf16LogFile(access, fileName))
            return false;
        fd = openLogForAppend(fileName);
        if (fd < 0)
            return false;
        form = logFormOf(fd, sizeOfOpenFile(fd));
    }
    const std::optional<TFileIdentity> identity = identityOf(fd);
    if (form != TLogForm::Lines || !identity) {
        ::close(fd);
        logStatus(3, Status::FileReadError, "LogFilesUnit.appendToLogFile()",
                  form == TLogForm::Unread ? "start of the log not read" : "log not converted", fileName);
        return false;
    }
    TPieceWriter out(fd);
    const std::size_t stopAt = g_appendLimit ? g_appendLimit(fileName) : SIZE_MAX;
    std::size_t room = SIZE_MAX;
    const TLogAppendFault fault = g_appendFault ? g_appendFault(fileName, room) : TLogAppendFault::None;
    out.limitBytes(std::min(stopAt, fault == TLogAppendFault::DiskFull ? room : SIZE_MAX));
    bool empty = false;
    bool ok = endInLineEnd(fd, fileName, empty, ownFrom);
    const bool begun = ok;
    // Where this append's bytes begin. An append that fails once any of them may have landed (a write cut short by a
    // full disk, a sync or a close that fails) cuts them back: its lines stay with their owner, who writes them
    // again, and the file must not hold them already.
    const std::int64_t start = begun ? sizeOfOpenFile(fd) : -1;
    ok = ok && (!empty || out.add(kLogFileHead));
    ok = ok && fill(out) && out.flush();
    int failure = ok ? 0 : (fault == TLogAppendFault::DiskFull ? ENOSPC : errno);
    if (!out.ok() && g_appendStopped)
        g_appendStopped();
    // A test's stop is a kill: nothing after it runs, and the piece stays for the next append to cut.
    if (!out.ok() && out.written() >= stopAt) {
        (void)::close(fd);
        return false;
    }
    const std::int64_t end = start + static_cast<std::int64_t>(out.written());
    const bool logSynced = syncLog(fd, fault);
    if (!logSynced && failure == 0)
        failure = errno;
    ok = logSynced && ok;
    bool synced = true;
    const auto cutBack = [&](int cutFd) {
        return start >= 0 &&
               cutBackFailedAppend(cutFd, fileName, start, end, *identity, fault, synced) == TCutBack::Cut;
    };
    bool cut = ok || !begun || cutBack(fd);
    if (!cut)
        endLeftPiece(fd, fileName, start, end, *identity, fault);
    const bool closed = closeLog(fd, fault);
    if (!closed && failure == 0)
        failure = errno;
    if (ok && !closed)
        cut = cutBack(-1);
    ok = ok && closed;
    if (!ok && begun)
        logStatus(3, Status::FileWriteError, "LogFilesUnit.appendToLogFile()",
                  !cut      ? "failed append not cut back: its lines may stand in the log"
                  : !synced ? "failed append cut back, the cut's sync failed"
                            : "failed append cut back",
                  fileName);
    if (!cut && left)
        *left = {std::max<std::int64_t>(start, 0), std::max<std::int64_t>(end, 0)};
    noteAppendOutcome(fileName, ok ? 0 : failure != 0 ? failure : EIO);
    if (ok && g_appendObserver)
        g_appendObserver(fileName);
    return ok;
}

int logAppendFault(const std::string& fileName)
{
    const auto it = g_appendFaults.find(fileName);
    return it == g_appendFaults.end() ? 0 : it->second;
}

bool readLogBytesAt(int fd, char* buffer, std::size_t count, std::int64_t offset)
{
    std::size_t done = 0;
    while (done < count) {
        if (g_readFault && g_readFault(count - done)) {
            errno = EIO;
            return false;
        }
        const ssize_t n =
            ::pread(fd, buffer + done, count - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

TLogForm logFormOf(int fd, std::int64_t size)
{
    char head[2] = {};
    if (size < 2)
        return TLogForm::Lines;
    if (!readLogBytesAt(fd, head, 2, 0))
        return TLogForm::Unread;
    return head[0] == '\xFF' && head[1] == '\xFE' ? TLogForm::Utf16 : TLogForm::Lines;
}

bool readLogBytes(int fd, std::int64_t size, std::string& bytes)
{
    constexpr std::int64_t kBlock = 65536;
    bytes.resize(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)));
    for (std::int64_t at = 0; at < size; at += kBlock)
        if (!readLogBytesAt(fd, bytes.data() + at, static_cast<std::size_t>(std::min(kBlock, size - at)), at))
            return false;
    return true;
}

bool isLogLinePiece(std::string_view rawLine, bool atFileEnd)
{
    if (!rawLine.empty() && rawLine.back() == '\r')
        rawLine.remove_suffix(1);
    // The last line without its line end: a "z=" line that deciphers is whole, which the next append ends; a plain
    // one may be a record line cut short, which that append tells from a whole one.
    else if (atFileEnd)
        return !isPrefixOf("z=", rawLine) || isTornLastLine(rawLine, 0, -1);
    return !rawLine.empty() && rawLine.back() == kLogPieceEnd;
}

TLogLineSpan logLineSpanAt(std::string_view bytes, std::size_t from)
{
    // memchr passes over many bytes at a time (find_first_of makes a call per byte); in steps, so that lines ended by
    // a CR alone do not each scan on to the block's next LF.
    constexpr std::size_t kStep = 256;
    const char* const data = bytes.data();
    for (std::size_t at = from; at < bytes.size(); at += kStep) {
        const std::size_t count = std::min(kStep, bytes.size() - at);
        const auto* lf = static_cast<const char*>(std::memchr(data + at, '\n', count));
        const auto* cr = static_cast<const char*>(std::memchr(data + at, '\r', lf ? lf - (data + at) : count));
        if (!cr && !lf)
            continue;
        const auto end = static_cast<std::size_t>((cr ? cr : lf) - data);
        const bool crLf = cr && end + 1 < bytes.size() && bytes[end + 1] == '\n';
        return {end, end + (crLf ? 2 : 1)};
    }
    return {bytes.size(), bytes.size()};
}

namespace
{

// Just after the last line end in block, given the byte that follows it; npos when it holds none.
std::size_t lineStartInBlock(std::string_view block, char following)
{
    for (std::size_t i = block.size(); i-- > 0;) {
        const char next = i + 1 < block.size() ? block[i + 1] : following;
        if (block[i] == '\n' || (block[i] == '\r' && next != '\n'))
            return i + 1;
    }
    return std::string_view::npos;
}

} // namespace

std::size_t logLineStartIn(std::string_view bytes, std::size_t offset)
{
    const std::size_t start = lineStartInBlock(bytes.substr(0, offset), '\n');
    return start == std::string_view::npos ? 0 : start;
}

std::int64_t logLineStartAt(int fd, std::int64_t offset)
{
    // Read backwards in blocks; the byte after a block's last CR comes with the block read before it.
    constexpr std::int64_t kBlock = 65536;
    // Mostly the offset is a line's start already.
    char before = 0;
    if (offset >= 1 && readLogBytesAt(fd, &before, 1, offset - 1) && before == '\n')
        return offset;
    std::string block;
    // The byte after the block: unknown at offset itself, where a CR is taken for the start of a CR LF.
    char following = '\n';
    for (std::int64_t end = offset; end > 0;) {
        const std::int64_t start = std::max<std::int64_t>(0, end - kBlock);
        block.resize(static_cast<std::size_t>(end - start));
        if (!readLogBytesAt(fd, block.data(), block.size(), start))
            return kLogLineStartUnread;
        if (const std::size_t at = lineStartInBlock(block, following); at != std::string_view::npos)
            return start + static_cast<std::int64_t>(at);
        following = block.front();
        end = start;
    }
    return 0;
}

std::int64_t logSearchStart(const std::string& fileName)
{
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const std::int64_t size = sizeOfOpenFile(fd);
    std::int64_t start = 0;
    if (size > 0 && logFormOf(fd, size) == TLogForm::Lines) {
        const TLogEnd end = lookAtLogEnd(fd, size, -1);
        // A whole last line keeps its place (its line end follows it); a piece is cut back to, or ended after, its
        // line's start.
        start = end.kind == TLogEnd::Unread                                      ? 0
                : end.kind == TLogEnd::EndPiece && end.start == size             ? 0
                : end.kind == TLogEnd::CutPiece || end.kind == TLogEnd::EndPiece ? end.start
                                                                                 : size;
    }
    ::close(fd);
    return start;
}

void setLogAppendStopForTesting(std::function<std::size_t(const std::string& fileName)> limit,
                                std::function<void()> stopped)
{
    g_appendLimit = std::move(limit);
    g_appendStopped = std::move(stopped);
}

void setLogAppendFaultForTesting(std::function<TLogAppendFault(const std::string& fileName, std::size_t& room)> fault)
{
    g_appendFault = std::move(fault);
}

void setLogPieceCutRefusedForTesting(bool refused)
{
    g_pieceCutRefused = refused;
}

void setLogReadFaultForTesting(std::function<bool(std::size_t)> fails)
{
    g_readFault = std::move(fails);
}

void setLogAppendObserver(TLogAppendObserver observer)
{
    g_appendObserver = observer;
}

namespace
{

// The lines of a log in the earlier program's UTF-16 form, without its byte-order mark, in their order: take(raw
// bytes, whether they are UTF-16, the bytes of the line end after them).
template <typename Take> void forEachUtf16LogLine(std::string_view rest, Take&& take)
{
    std::size_t pos = 0;
    // The next line end of each kind, searched again only once a line has passed it: a log of one kind would
    // otherwise be searched to its end for the other kind at every line (a year's log took seconds).
    std::size_t wide = rest.find(kUtf16LineEnd);
    std::size_t narrow = rest.find("\r\n");
    while (pos < rest.size()) {
        if (wide != std::string_view::npos && wide < pos)
            wide = rest.find(kUtf16LineEnd, pos);
        if (narrow != std::string_view::npos && narrow < pos)
            narrow = rest.find("\r\n", pos);
        // The last line of a UTF-16 log usually has no line end; its bytes tell what it is.
        const bool wideTail =
            wide == std::string_view::npos && narrow == std::string_view::npos && looksLikeUtf16LE(rest.substr(pos));
        if (wideTail) {
            take(rest.substr(pos), true, std::string_view());
            break;
        }
        if (wide == std::string_view::npos || (narrow != std::string_view::npos && narrow < wide)) {
            const std::size_t end = narrow == std::string_view::npos ? rest.size() : narrow;
            take(rest.substr(pos, end - pos), false, rest.substr(end, 2));
            pos = end + 2;
        } else {
            take(rest.substr(pos, wide - pos), true, rest.substr(wide, kUtf16LineEnd.size()));
            pos = wide + kUtf16LineEnd.size();
        }
    }
}

std::string utf16LogLineText(std::string_view raw, bool wide)
{
    return wide ? utf16ToUtf8(utf16LEBytesToUnits(raw)) : codePageToUtf8(raw, 0);
}

// A log read whole, one in the line form only when linesToo: its form (Unread when a read failed); none when it
// cannot be opened, missing telling whether it is not there.
std::optional<TLogForm> readWholeLog(const std::string& fileName, bool linesToo, std::string& bytes, bool& missing)
{
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    missing = fd < 0 && errno == ENOENT;
    if (fd < 0)
        return std::nullopt;
    const std::int64_t size = sizeOfOpenFile(fd);
    TLogForm form = size < 0 ? TLogForm::Unread : logFormOf(fd, size);
    if ((form == TLogForm::Utf16 || (linesToo && form == TLogForm::Lines)) && !readLogBytes(fd, size, bytes))
        form = TLogForm::Unread;
    ::close(fd);
    return form;
}

} // namespace

std::string convertedUtf16Log(std::string_view bytes)
{
    std::string out;
    forEachUtf16LogLine(bytes.substr(std::min<std::size_t>(2, bytes.size())),
                        [&out](std::string_view raw, bool wide, std::string_view) {
                            appendConvertedLine(out, utf16LogLineText(raw, wide));
                        });
    return out;
}

std::string logBackupOf(const std::string& fileName)
{
    return fileName.empty() ? std::string() : fileName + ".bak";
}

bool editLogCopyLines(const TLogWriteAccess& access, const std::string& fileName,
                      const std::function<bool(std::string& text)>& edit)
{
    if (!access.held())
        return false;
    std::string bytes;
    bool missing = false;
    const std::optional<TLogForm> form = readWholeLog(fileName, true, bytes, missing);
    if (!form)
        return missing;
    if (*form == TLogForm::Unread) {
        logStatus(3, Status::FileReadError, "LogFilesUnit.editLogCopyLines()", {}, fileName);
        return false;
    }
    // Each line edited as its text, and written back as it stood: enciphered or plain, in UTF-16 or single bytes.
    std::string out;
    bool changed = false;
    const auto editLine = [&](std::string text, bool lineForm) -> std::optional<std::string> {
        const bool ciphered = text.size() >= 2 && isPrefixOf("z=", text);
        if (ciphered || lineForm)
            decodeLogLine(text);
        if (!edit(text))
            return std::nullopt;
        changed = true;
        std::string line;
        if (!text.empty() && (ciphered || lineForm))
            encodeLogLine(line, text, ciphered);
        else
            line = std::move(text);
        return line;
    };
    if (*form == TLogForm::Utf16) {
        out.append(bytes, 0, 2);
        forEachUtf16LogLine(std::string_view(bytes).substr(2),
                            [&](std::string_view raw, bool wide, std::string_view end) {
                                const std::optional<std::string> line = editLine(utf16LogLineText(raw, wide), false);
                                if (!line)
                                    out += raw;
                                else if (wide)
                                    out += unitsToUtf16LEBytes(utf8ToUtf16(*line));
                                else
                                    out += utf8ToCodePage(*line, 0);
                                out += end;
                            });
    } else {
        for (std::size_t start = 0; start < bytes.size();) {
            const TLogLineSpan span = logLineSpanAt(bytes, start);
            const std::string_view raw = std::string_view(bytes).substr(start, span.end - start);
            const bool piece = isLogLinePiece(raw, span.end == span.next);
            const std::optional<std::string> line =
                piece || raw == kLogFileHead.substr(0, 1) ? std::nullopt : editLine(std::string(raw), true);
            out += line ? std::string_view(*line) : raw;
            out.append(bytes, span.end, span.next - span.end);
            start = span.next;
        }
    }
    if (!changed)
        return true;
    // Replaced by rename, which a read-only file would not stop on its own.
    if (::access(fileName.c_str(), W_OK) != 0 || !writeFileAtomically(fileName, out)) {
        logStatus(3, Status::FileWriteError, "LogFilesUnit.editLogCopyLines()", {}, fileName);
        return false;
    }
    return true;
}

bool rewriteLogFile(const TLogWriteAccess& access, const std::string& fileName, std::string_view content)
{
    if (!access.held()) {
        logStatus(3, Status::FileWriteError, "LogFilesUnit.rewriteLogFile()", "no write access", fileName);
        return false;
    }
    // The form on disk decides whether the old file stays as the ".bak" of the earlier program's log.
    TLogForm form = TLogForm::Lines;
    if (const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
        form = logFormOf(fd, sizeOfOpenFile(fd));
        ::close(fd);
    } else if (errno != ENOENT) {
        form = TLogForm::Unread;
    }
    if (form == TLogForm::Unread || !writeFileAtomically(fileName, content, form == TLogForm::Utf16)) {
        logStatus(3, Status::FileWriteError, "LogFilesUnit.rewriteLogFile()",
                  form == TLogForm::Unread ? "start of the log not read" : "", fileName);
        return false;
    }
    return true;
}

bool convertUtf16LogFile(const TLogWriteAccess& access, const std::string& fileName)
{
    std::string bytes;
    bool missing = false;
    const std::optional<TLogForm> form = readWholeLog(fileName, false, bytes, missing);
    if (!form)
        return missing;
    if (*form == TLogForm::Lines)
        return true;
    if (*form == TLogForm::Unread) {
        logStatus(3, Status::FileReadError, "LogFilesUnit.convertUtf16LogFile()", "log not read", fileName);
        return false;
    }
    return rewriteLogFile(access, fileName, convertedUtf16Log(bytes));
}

void nowStampNbsp(std::string& text)
{
    text = stamp('\x01');
    text.replace(text.find('\x01'), 1, "\xC2\xA0");
}

void nowStampUnderscore(std::string& text)
{
    text = stamp('_');
}

void todayAsBase32(std::string& text)
{
    text = doubleToBase32(nowUtc());
}
