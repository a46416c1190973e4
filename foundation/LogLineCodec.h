#pragma once
// The lines of the shared log files on disk. A line is either plain - printable ASCII, TAB, CR, LF, 0x1E and
// decimal character references ("&#196;" for "Ä") - or enciphered: "z=" and the upper-case hex digits of the
// byte cipher's output over the plain line followed by its check byte. A new log file starts with the bytes
// 01 0D 0A. In memory every line is UTF-8 text.
#include "foundation/ByteCipher.h"
#include "foundation/LogAccess.h"
#include "platform/AtomicFile.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The name of the program setting that may replace the log cipher's two built-in values: two 32-bit numbers in
// hex, separated by a comma ("5C3A9E17,1D4B7F29").
constexpr std::string_view kLogCipherKeySetting = "LogCipherKey";

// The cipher of the log lines. It is keyed with logCipherKey() (foundation/CipherSettings.h) before every use:
// TCustomerCry::setKey(value1, value2) stretches the two values into the key bytes with TCustomerCry::deriveKey
// and builds the tables from them. Files enciphered under other values read back as empty lines.
extern TCustomerCry gLogCipher;
// Takes the two values from the setting kLogCipherKeySetting when it holds two hex numbers; otherwise the
// built-in defaults stay. False (and a status-log entry) for a value that is set but malformed.
bool applyLogCipherKeySetting();

// The text (UTF-8) as a plain line; with encipher as a "z=" line. An "&" followed by "#" is written as "&#38;",
// so that a reference in the text reads back as text.
void encodeLogLine(std::string& line, std::string_view text, bool encipher);
// A "z=" line deciphered and checked; it becomes empty when the hex part is empty or malformed or the check byte
// does not match.
void decodeCipheredLogLine(std::string& line);
// One line as read from disk back to its text: deciphered when it is a "z=" line, references decoded to UTF-8
// when it starts with 0x1E or holds an "&".
void decodeLogLine(std::string& line);

// Where a failed append that could not be cut back left its bytes: from where they begin to the file's size when it
// gave up (to). The file may hold the append's lines, whole or in part, in that span; a line there that reaches past
// to is another writer's. from is -1 when none were left.
struct TLogAppendLeft {
    std::int64_t from = -1;
    std::int64_t to = -1;
};

// Appends the bytes to the file with one open and one sync, written in pieces of bounded size (the callers hold the
// log lock); a missing or empty file is created (with its missing folders) and gets the head 01 0D 0A first. False
// for an empty name or an I/O error; true for empty bytes. A log in the earlier program's UTF-16 form is converted
// first (convertUtf16LogFile, keeping the ".bak", under the write access); false when it cannot be, when its form is
// not known (its first bytes do not read, or this workstation may not read it) and when it is still not in the line
// form after the conversion.
//
// The append first makes the file end in a line end. A whole last line that lacks it (a log restored from a backup, a
// copy another tool wrote) gets it. A piece of a line - a "z=" line that does not decipher, a line ending in
// kLogPieceEnd, and a plain line that begins at or past ownFrom, the size noted before an append of the caller's that
// a kill may have cut short (a save's journal notes it) - is cut back to the start of its line. Nothing before that
// line's start is ever cut: where the file cannot be cut, or that start is not found (no line end before the piece,
// a read that fails), the piece is ended with kLogPieceEnd and CR LF, and every reader passes over it
// (isLogLinePiece). A file whose first or last bytes cannot be read is left alone and the append fails.
//
// An append that fails after its bytes began to land (a write cut short, a sync or a close that fails) cuts them back
// out of the file, so that the lines its caller keeps to write again do not stand in it already - only while the name
// still names the file appended to and nothing follows its bytes. A cut whose own sync fails has taken them out all the
// same: the file no longer ends where the append left it, and no span is reported. Otherwise left (when given)
// receives where they are; a retry looks for them there first (TLogFile::findLines). Bytes left that end inside a line
// are ended as a piece at once (kLogPieceEnd, written over their own last bytes where nothing more fits), so that no
// other writer's append ends them as a line.
bool appendToLogFile(const std::string& fileName, std::string_view bytes, TLogAppendLeft* left = nullptr,
                     std::int64_t ownFrom = -1);
// The same for bytes handed over in pieces: fill writes them into the writer (false: nothing more is written, and
// the append fails). Still one open and one sync, however many pieces.
bool appendToLogFileInPieces(const std::string& fileName, const std::function<bool(TPieceWriter&)>& fill,
                             TLogAppendLeft* left = nullptr, std::int64_t ownFrom = -1);
// Why the last append to the log failed (the errno: missing rights, no room, an input/output error), while no append
// to it has succeeded since; 0 otherwise. Told beside the file's name where its lines could not be written.
int logAppendFault(const std::string& fileName);

// Where a log's lines end, one rule for every reader of a log (the lines a reader holds, the settle's search, the
// replay, the purge) and for the append's cut: CR LF, an LF alone and a CR alone each end a line. The program ends
// its lines with CR LF and writes no CR or LF inside one (history lines are enciphered, record lines hold their
// control characters as references), so a log whose line ends a copy changed to LF alone reads as the same lines.
// In bytes, the line that starts at from: where its text ends (its first CR or LF; bytes.size() when none follows)
// and where the next line starts (past the CR LF, LF or CR).
struct TLogLineSpan {
    std::size_t end;
    std::size_t next;
};
TLogLineSpan logLineSpanAt(std::string_view bytes, std::size_t from);

// The same rule over bytes handed over block by block (a CR LF may fall across two blocks).
class TLogLineSplitter
{
public:
    // Hands take(line) each line the bytes end, without its line end; the bytes after the last line end wait for the
    // next block. A take that answers false stops the scan, which answers false.
    template <typename Take> bool scan(std::string_view bytes, Take&& take)
    {
        std::size_t from = 0;
        if (m_afterCr && !bytes.empty()) {
            m_afterCr = false;
            from = bytes.front() == '\n' ? 1 : 0;
        }
        while (from < bytes.size()) {
            const TLogLineSpan line = logLineSpanAt(bytes, from);
            if (line.end == bytes.size())
                break;
            bool going = true;
            if (m_rest.empty()) {
                going = take(bytes.substr(from, line.end - from));
            } else {
                m_rest.append(bytes, from, line.end - from);
                going = take(std::string_view(m_rest));
                m_rest.clear();
            }
            // A CR that ends the block: an LF that opens the next one belongs to it.
            m_afterCr = line.next == bytes.size() && bytes.back() == '\r';
            from = line.next;
            if (!going)
                return false;
        }
        if (from < bytes.size())
            m_rest.append(bytes, from);
        return true;
    }
    // The bytes after the last line end: the file's last line when no line end follows it (isLogLinePiece, atFileEnd).
    const std::string& rest() const { return m_rest; }

private:
    std::string m_rest;
    bool m_afterCr = false;
};

// Ends a piece of a line that an append could not cut back; no encoded line holds the byte.
constexpr char kLogPieceEnd = '\x18';
// A line as read from a log (without CR LF) that is no line: a piece an append ended. atFileEnd: the line is the
// file's last and no LF follows it, which makes it a piece of an append cut off unless it ends in CR or is a "z="
// line that deciphers.
bool isLogLinePiece(std::string_view rawLine, bool atFileEnd = false);
// Where the line that holds offset starts: just after the last line end (TLogLineSpan) before it; 0 when there is none
// (the file's first line), kLogLineStartUnread when a read failed. A CR right before offset is taken for the start of
// a CR LF. A reader that starts at an offset taken before an append cut a piece back starts at a line's start all the
// same.
constexpr std::int64_t kLogLineStartUnread = -1;
std::int64_t logLineStartAt(int fd, std::int64_t offset);
// The same for a log held whole in bytes (offset at most their size).
std::size_t logLineStartIn(std::string_view bytes, std::size_t offset);
// Where a search for the lines of the file's next append may start: its size less the piece of a line it ends in,
// which that append cuts back (a whole last line without its line end stays). 0 (the whole file) for a missing file,
// one in the UTF-16 form (which the append converts) and one that cannot be read.
std::int64_t logSearchStart(const std::string& fileName);
// Tests stop an append part way, as a kill would: limit answers, for the file, how many of the append's bytes reach
// it (SIZE_MAX: all); once they are written, stopped runs (a test's child process ends there) and the append fails.
// Empty functions: none.
void setLogAppendStopForTesting(std::function<std::size_t(const std::string& fileName)> limit,
                                std::function<void()> stopped);
// Tests make appends fail as a full disk or a file share does, the program going on (unlike the stop above): fault
// answers for the file how its append fails; for DiskFull, room receives how many of its bytes fit; CutSyncFails: the
// sync fails, and so does the sync of the cut back. Empty: none.
enum class TLogAppendFault { None, DiskFull, SyncFails, CloseFails, CutSyncFails };
void setLogAppendFaultForTesting(std::function<TLogAppendFault(const std::string& fileName, std::size_t& room)> fault);
// Tests let the cut of a piece fail (the file is not made shorter), as on a file that takes appends only: the piece is
// then ended instead. So too the cut back of a failed append.
void setLogPieceCutRefusedForTesting(bool refused);
// Reads count bytes of a log at offset, repeating short reads; false when the file holds fewer or a read fails. Every
// read of a log goes through it: the append's, the converter's, the readers' (LogFileReads.h) and the searches'.
bool readLogBytesAt(int fd, char* buffer, std::size_t count, std::int64_t offset);
// The whole of an open log of size bytes, through readLogBytesAt in blocks.
bool readLogBytes(int fd, std::int64_t size, std::string& bytes);
// How a log's first bytes show its form: the line form above, the earlier program's UTF-16 (with its byte-order
// mark), or not known, as a read failed.
enum class TLogForm { Lines, Utf16, Unread };
TLogForm logFormOf(int fd, std::int64_t size);
// Tests let these reads fail (EIO), as on a file share: fails is asked before each read with the number of bytes it
// asks for (a look at a file's ends asks for 1 or 2, a search for more). Empty function: none.
void setLogReadFaultForTesting(std::function<bool(std::size_t bytes)> fails);
// Told of every append that reached the disk; tests count the appends (and so the syncs) of a save. nullptr: none.
using TLogAppendObserver = void (*)(const std::string& fileName);
void setLogAppendObserver(TLogAppendObserver observer);
// The bytes of a log in the earlier program's UTF-16 form (its byte-order mark first) in the line format above, every
// line that is neither "z=" nor shorter than 2 bytes enciphered. Readers take a log in that form so, in memory.
std::string convertedUtf16Log(std::string_view bytes);
// Replaces the log whole with content (temporary file, rename); one still in the earlier program's form stays as
// fileName + ".bak". The one way a log is rewritten: only under the write access, since a rename that lands after
// another workstation's append takes its lines away. False without it, when the log's first bytes do not read and on
// a failed write.
bool rewriteLogFile(const TLogWriteAccess& access, const std::string& fileName, std::string_view content);
// The copy of a log that rewriteLogFile keeps of one in the earlier program's form: fileName + ".bak". It holds every
// line the log held then: whatever removes lines or names from a log for good (the purge of a record, the
// anonymising of a person) removes them from the copy too.
std::string logBackupOf(const std::string& fileName);
// Hands edit the text of each line of a copy of a log (UTF-8, deciphered; not the head nor a piece of a line) and
// writes the copy back, in its own form, when edit changed any (answered true): UTF-16 stays UTF-16, an enciphered
// line is enciphered again, a plain one stays plain, an emptied line stays an empty line. Only under the write
// access. True for a missing file; false when it does not read or cannot be written.
bool editLogCopyLines(const TLogWriteAccess& access, const std::string& fileName,
                      const std::function<bool(std::string& text)>& edit);
// A log written as UTF-16 (with its byte-order mark) is rewritten as convertedUtf16Log makes it (rewriteLogFile: the
// old file stays as the ".bak"). Other files and a missing one are left alone. False when a UTF-16 file could not be
// converted, and when the form is not known because a read failed.
bool convertUtf16LogFile(const TLogWriteAccess& access, const std::string& fileName);

// Time stamps of the history lines: local "yyyy-mm-dd hh:nn:ss" with a no-break space (U+00A0) in place of the
// blank, local "yyyy-mm-dd_hh:nn:ss", and the base-32 text of the current UTC date-time value.
void nowStampNbsp(std::string& text);
void nowStampUnderscore(std::string& text);
void todayAsBase32(std::string& text);
