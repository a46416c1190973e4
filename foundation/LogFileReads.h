#pragma once
// The one way a log is read. Every byte comes through readLogBytesAt (LogLineCodec.h): a read that fails is a
// failure to its reader, never the end of the log or a form taken for another. A log still in the earlier program's
// UTF-16 form is converted in memory, to the bytes convertUtf16LogFile would write; the file stays as it is, since
// only the holder of the write access rewrites a log (LogAccess.h).
#include "foundation/ErrorUnit.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class TStringList;

enum class TLogRead { Read, Missing, Unread };

// A log read block by block, in the line form.
class TLogReader
{
public:
    static constexpr std::size_t kBlockBytes = 65536;

    TLogReader() = default;
    ~TLogReader();
    TLogReader(const TLogReader&) = delete;
    TLogReader& operator=(const TLogReader&) = delete;

    // Opens the log and looks at its form; one in the earlier form is read whole and converted here. Missing: no file
    // is there; Unread: it cannot be opened or read, or it is no regular file.
    TLogRead open(const std::string& fileName);
    // The log's bytes in the line form (the file's, or its conversion's).
    std::int64_t size() const { return m_size; }
    bool converted() const { return m_isConverted; }
    std::int64_t position() const { return m_position; }
    // Reading goes on from offset (at most the size).
    void seek(std::int64_t offset);
    // Where the line that holds offset starts (logLineStartAt); kLogLineStartUnread when a read failed.
    std::int64_t lineStartAt(std::int64_t offset);
    // The next block of at most kBlockBytes (valid until the next call); false at the end and after a failed read.
    bool next(std::string_view& block);
    // The next count bytes into buffer: how many it put, -1 after a failed read.
    std::int64_t read(char* buffer, std::size_t count);
    bool failed() const { return m_failed; }

private:
    TLogRead fail(const char* what);
    void close();

    std::string m_fileName;
    int m_fd = -1;
    bool m_isConverted = false;
    std::string m_converted;
    std::string m_block;
    std::int64_t m_size = 0;
    std::int64_t m_position = 0;
    bool m_failed = false;
};

// The whole log in the line form; Missing leaves bytes empty.
TLogRead readLogFile(const std::string& fileName, std::string& bytes);

// The log's lines as the history keeps them (the ANSI code page, split at the line ends of TLogLineSplitter): Ok
// (DataContainsZeros when a NUL byte was read), FileNotFound, or FileReadError. lastIsPiece tells whether the last line
// ends in neither CR nor LF (a piece an append left when it was cut off, unless isLogLinePiece takes it for whole).
// progress hears the bytes read of the bytes to read.
Status loadLogFileLines(const std::string& fileName, TStringList& lines, bool& lastIsPiece,
                        const std::function<void(std::int64_t done, std::int64_t total)>& progress = {});
