/*
 * Reads a log in blocks or whole and gives its bytes in the line form, whichever form the file
 * has. open settles form and size; after it the reader works on the file descriptor or on a
 * converted copy in memory, and read and next move one shared position. A failed read sets a flag
 * that stops both until the next open. The two free functions each run a reader of their own from
 * start to end.
 */
#include "foundation/LogFileReads.h"

#include "foundation/LogLineCodec.h"
#include "foundation/SLUnit.h"
#include "foundation/StatusMsgList.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr const char* kReadRoutine = "LogFilesUnit.readLog()";

} // namespace

TLogReader::~TLogReader()
{
    close();
}

// Also the first step of open, so one reader can take log after log without the flag, position or
// conversion of the one before.
void TLogReader::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_isConverted = false;
    m_converted.clear();
    m_size = 0;
    m_position = 0;
    m_failed = false;
}

TLogRead TLogReader::fail(const char* what)
{
    m_failed = true;
    logStatus(3, Status::FileReadError, kReadRoutine, what, m_fileName);
    return TLogRead::Unread;
}

TLogRead TLogReader::open(const std::string& fileName)
{
    close();
    m_fileName = fileName;
    m_fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    // A missing log is an answer, not a failure: it sets no flag and writes no status message.
    if (m_fd < 0)
        return errno == ENOENT ? TLogRead::Missing : fail("not opened");
    struct stat st {
    };
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))
        return fail("no regular file");
    // Taken once: reads end at this size, so lines appended to the file later stay out until the
    // next open.
    m_size = static_cast<std::int64_t>(st.st_size);
    switch (logFormOf(m_fd, m_size)) {
    case TLogForm::Lines:
        return TLogRead::Read;
    case TLogForm::Unread:
        return fail("start of the log not read");
    case TLogForm::Utf16:
        break;
    }
    std::string bytes;
    if (!readLogBytes(m_fd, m_size, bytes))
        return fail("log in the earlier form not read");
    m_converted = convertedUtf16Log(bytes);
    m_isConverted = true;
    // From here on size and offsets count bytes of the conversion, so an offset noted in the file
    // does not fit them.
    m_size = static_cast<std::int64_t>(m_converted.size());
    return TLogRead::Read;
}

void TLogReader::seek(std::int64_t offset)
{
    m_position = std::clamp<std::int64_t>(offset, 0, m_size);
}

std::int64_t TLogReader::lineStartAt(std::int64_t offset)
{
    if (!m_isConverted) {
        const std::int64_t start = logLineStartAt(m_fd, offset);
        if (start == kLogLineStartUnread)
            (void)fail("start of a line not read");
        return start;
    }
    return logLineStartIn(m_converted, static_cast<std::size_t>(std::clamp<std::int64_t>(offset, 0, m_size)));
}

std::int64_t TLogReader::read(char* buffer, std::size_t count)
{
    if (m_failed)
        return -1;
    // Cut to what is left: with size 100 and position 90, a count of 64 gives 10 bytes, and the
    // next call 0.
    count = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), m_size - m_position));
    if (m_isConverted)
        std::memcpy(buffer, m_converted.data() + m_position, count);
    else if (count > 0 && !readLogBytesAt(m_fd, buffer, count, m_position)) {
        (void)fail("log not read");
        return -1;
    }
    m_position += static_cast<std::int64_t>(count);
    return static_cast<std::int64_t>(count);
}

bool TLogReader::next(std::string_view& block)
{
    if (m_failed || m_position >= m_size)
        return false;
    // A log of 150000 bytes comes as blocks of 65536, 65536 and 18928.
    const auto count = static_cast<std::size_t>(std::min<std::int64_t>(kBlockBytes, m_size - m_position));
    if (m_isConverted) {
        block = std::string_view(m_converted).substr(static_cast<std::size_t>(m_position), count);
        m_position += static_cast<std::int64_t>(count);
        return true;
    }
    m_block.resize(count);
    if (read(m_block.data(), count) < 0)
        return false;
    block = m_block;
    return true;
}

TLogRead readLogFile(const std::string& fileName, std::string& bytes)
{
    bytes.clear();
    TLogReader reader;
    const TLogRead result = reader.open(fileName);
    if (result != TLogRead::Read)
        return result;
    bytes.resize(static_cast<std::size_t>(reader.size()));
    // After a failed read bytes keeps its full length, so only the result tells whether the
    // content counts.
    return reader.read(bytes.data(), bytes.size()) == reader.size() ? TLogRead::Read : TLogRead::Unread;
}

Status loadLogFileLines(const std::string& fileName, TStringList& lines, bool& lastIsPiece,
                        const std::function<void(std::int64_t done, std::int64_t total)>& progress)
{
    lines.clear();
    lastIsPiece = false;
    TLogReader reader;
    switch (reader.open(fileName)) {
    case TLogRead::Missing:
        return Status::FileNotFound;
    case TLogRead::Unread:
        return Status::FileReadError;
    case TLogRead::Read:
        break;
    }
    // Starts as a line end, so an empty log reports no piece.
    char last = '\n';
    std::int64_t done = 0;
    const Status status = loadAnsiTextToStringlist(
        [&reader, &last, &done, &progress](char* buffer, std::size_t count) {
            const std::int64_t got = reader.read(buffer, count);
            if (got > 0) {
                last = buffer[got - 1];
                done += got;
                if (progress)
                    progress(done, reader.size());
            }
            return got;
        },
        reader.size(), &lines, 0, LineEnds::CrOrLf);
    // Judged by the last byte read, so it describes the log's end only when the whole log was
    // read.
    lastIsPiece = last != '\n' && last != '\r';
    return status;
}
