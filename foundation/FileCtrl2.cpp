/*
 * Opens, reads and saves whole files and reports the outcome as a Status. Reading runs from
 * loadFileToString or loadTextFile through loadFileToStringMax and openFileForRead down to
 * filectrl2::openWithRetry, which holds the lock and measures the size. Saving runs from
 * saveStringToFile through saveBufferToFile, which fills a TFileReplacement and puts it in place
 * only by commit(). Pauses go through the one replaceable function g_sleep, which the other
 * file-layer sources reach through filectrl2::sleepMs.
 */
#include "foundation/FileCtrl2.h"

#include "foundation/FileCtrl2Private.h"
#include "foundation/MessagePump.h"
#include "foundation/PgmSet.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <limits>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{

void realSleep(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Called without a null check, so it must always point to a function; setFileSleep turns nullptr
// into realSleep for that reason.
FileSleep g_sleep = &realSleep;

} // namespace

void setFileSleep(FileSleep sleep)
{
    g_sleep = sleep ? sleep : &realSleep;
}

namespace filectrl2
{

void sleepMs(int milliseconds)
{
    g_sleep(milliseconds);
}

void pumpMessages()
{
    ProcessMessagesCounted();
}

void showStatusMessage(const std::string& routine, Status code, const std::string& detail)
{
    DebugShowMessage(routine + "\r" + errorTextWithDetail(code, detail));
}

bool pathExists(const std::string& name)
{
    // lstat looks at the link itself, so a link whose target is gone still counts as existing.
    struct stat st = {};
    return !name.empty() && ::lstat(name.c_str(), &st) == 0;
}

bool writeAll(int fd, const char* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t written = ::write(fd, bytes, count);
        // Interrupted by a signal before a byte was written: the same piece is tried again.
        if (written < 0 && errno == EINTR)
            continue;
        // Zero bytes written also counts as failure, since repeating it could loop forever.
        if (written <= 0)
            return false;
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

Status openWithRetry(const std::string& name, FileOpenMode mode, int attempts, int pauseMs, TFileHandle& handle,
                     std::int64_t& size)
{
    // Any earlier hold and size are dropped first, so a failure never leaves the caller with
    // values from a previous file.
    handle.release();
    size = 0;
    if (name.empty())
        return Status::FilenameMissing;
    FileLockOptions options;
    options.create = false;
    options.writable = mode == FileOpenMode::ReadWriteExclusive;
    options.kind = options.writable ? LockKind::Exclusive : LockKind::Shared;
    // With attempts 3 and pauseMs 200 there are three tries and two pauses, 400 ms in all;
    // attempts of 0 or less still gives one try.
    for (int attempt = 1;; ++attempt) {
        if (handle.acquire(name, options) == LockOutcome::Acquired)
            break;
        // Waiting is for files that may become free; a missing file or folder ends the loop at
        // once.
        if (handle.lastError() == ENOENT || handle.lastError() == ENOTDIR)
            return Status::FileNotFound;
        if (attempt >= attempts)
            return Status::CannotOpenFile;
        sleepMs(pauseMs); // short enough to block: no messages are processed here
    }
    // The size comes from the opened descriptor, not from the name; the second seek returns to
    // byte 0, where callers start reading.
    const off_t end = ::lseek(handle.fd(), 0, SEEK_END);
    if (end < 0 || ::lseek(handle.fd(), 0, SEEK_SET) != 0) {
        handle.release();
        return Status::CannotOpenFile;
    }
    size = static_cast<std::int64_t>(end);
    return Status::Ok;
}

} // namespace filectrl2

Status openFileRetry(const std::string& name, FileOpenMode mode, int attempts, TFileHandle& handle, std::int64_t& size)
{
    return filectrl2::openWithRetry(name, mode, attempts, 200, handle, size);
}

Status openFileForRead(const std::string& name, bool forWrite, int attempts, TFileHandle& handle, std::int64_t& size)
{
    return openFileRetry(name, forWrite ? FileOpenMode::ReadWriteExclusive : FileOpenMode::ReadShared, attempts, handle,
                         size);
}

Status loadFileToStringMax(const std::string& name, std::string& bytes, std::int64_t maximum)
{
    bytes.clear();
    if (name.empty())
        return Status::FilenameMissing;
    TFileHandle handle;
    std::int64_t size = 0;
    const Status opened = openFileForRead(name, false, 3, handle, size);
    if (!isOk(opened))
        return opened;
    if (size == 0)
        return Status::Ok;
    // The whole file's size is tested, not the part asked for: a 3 GiB file is refused even when
    // maximum is 100.
    if (size > std::numeric_limits<std::int32_t>::max())
        return Status::InvalidLength;
    // For a 10-byte file, maximum 4 reads 4 bytes, while 0 or 50 reads all 10.
    const std::int64_t count = maximum > 0 && maximum < size ? maximum : size;
    try {
        bytes.resize(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        bytes.clear();
        return Status::OutOfMemory;
    }
    std::size_t got = 0;
    // read may deliver less than asked, so the loop goes on until the buffer is full; a file that
    // shrank meanwhile ends it early, and the partial content is then discarded.
    while (got < bytes.size()) {
        const ssize_t n = ::read(handle.fd(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    if (got < bytes.size()) {
        bytes.clear();
        return Status::FileReadError;
    }
    return Status::Ok;
}

Status loadFileToString(std::string& bytes, const std::string& name)
{
    return loadFileToStringMax(name, bytes, 0);
}

BOMType loadTextFile(std::string& text, const std::string& name, Status& status, std::int64_t maximum)
{
    status = loadFileToStringMax(name, text, maximum);
    if (!isOk(status))
        return BOMType::bomNotTested;
    return decodeTextByBOM(text);
}

TFileHandle createFileForWrite(const std::string& name)
{
    TFileHandle handle;
    if (!isValidFullFileName(name))
        return handle;
    const FileLockOptions options{.kind = LockKind::Exclusive, .create = true, .truncate = true, .writable = true};
    if (handle.acquire(name, options) == LockOutcome::Acquired)
        return handle;
    // Only a flag actually cleared (9) earns the second try. A writable file held by someone else
    // gives NotChanged (8), and the handle goes back not held without a wait.
    if (isOk(clearReadOnly(name))) {
        filectrl2::sleepMs(50);
        (void)handle.acquire(name, options);
    }
    return handle;
}

Status saveBufferToFile(const std::string& name, const char* bytes, std::int64_t count, const TWorkProgress& progress)
{
    if (name.empty())
        return Status::FilenameMissing;
    // A null pointer is accepted with count 0, which saves an empty file.
    if (count < 0 || (bytes == nullptr && count > 0))
        return Status::ParameterError;
    TFileReplacement file;
    if (!file.open(name))
        return Status::CannotCreateFile;
    // Reported, the file goes in about 64 pieces, none so small that the writes would cost more than the bytes.
    const std::int64_t pieceSize = progress ? std::clamp<std::int64_t>(count / 64, 4096, std::int64_t{1} << 20) : count;
    // With progress, 100,000 bytes go in 25 pieces of at most 4096, and 1 GiB in 1024 pieces of 1
    // MiB; without it everything is one piece. A count of 0 skips the loop and goes straight to
    // commit().
    for (std::int64_t done = 0; done < count;) {
        const std::int64_t piece = std::min(pieceSize, count - done);
        if (!filectrl2::writeAll(file.fd(), bytes + done, static_cast<std::size_t>(piece)))
            return Status::FileWriteError; // the old file stays; the new content goes with file
        done += piece;
        if (progress)
            progress(done, count);
    }
    return file.commit();
}

Status saveStringToFile(const std::string& name, std::string_view bytes, const TWorkProgress& progress)
{
    return saveBufferToFile(name, bytes.data(), static_cast<std::int64_t>(bytes.size()), progress);
}

bool isRegularFile(const std::string& name)
{
    // The overload with an error code reports failures as false instead of throwing.
    std::error_code error;
    return std::filesystem::is_regular_file(name, error);
}
