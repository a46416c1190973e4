/*
 * Replaces a file by building its successor beside it and renaming that into place.
 * writeFileAtomically passes its bytes as one add to writeFileAtomicallyInPieces, which opens the
 * temporary file, gives it the target's rights, lets the caller fill a TPieceWriter, flushes,
 * syncs and closes, and then calls replaceFileWith. The temporary file lies in the target's folder
 * because rename does not cross file systems. A failed system call leaves its reason in errno, so
 * the cleanup after it puts errno back.
 */
#include "platform/AtomicFile.h"

#include "platform/SiteRights.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// "/x/y" gives "/x", "/y" gives "/" rather than an empty string, and a bare "y" gives ".", so the
// result can be opened as a folder.
std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The size writeAll was asked for, not what reached the disk. Relaxed access is enough because no
// other data is published through it.
std::atomic<std::size_t> g_largestWrite = 0;

// Shared by all calls of the run; starts at the milliseconds since midnight so that two runs rarely collide.
std::uint32_t g_tempCounter = 0;

} // namespace

bool syncFolderOf(const std::string& path)
{
    const int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

int openTempFileIn(const std::string& folder, std::string& name, std::string_view prefix, std::string_view extension,
                   unsigned mode)
{
    name.clear();
    if (folder.empty()) {
        errno = EINVAL;
        return -1;
    }
    std::string ext(extension);
    if (!ext.empty() && ext[0] != '.')
        ext.insert(0, ".");
    // Zero means not yet seeded. At 00:00:01.500 UTC the seed is 1500, and the first name tried
    // with the default prefix and extension is Tmp1501.tmp.
    if (g_tempCounter < 1) {
        using namespace std::chrono;
        const auto now = system_clock::now().time_since_epoch();
        g_tempCounter = static_cast<std::uint32_t>(duration_cast<milliseconds>(now).count() % 86'400'000);
    }
    const std::string base = folder.back() == '/' ? folder : folder + "/";
    for (int attempt = 0; attempt < 10'000; ++attempt) {
        ++g_tempCounter;
        std::string candidate = base + std::string(prefix) + std::to_string(g_tempCounter) + ext;
        // O_EXCL makes the check for a free name and its creation one step; testing first and
        // creating later would let another process in between.
        const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
        if (fd >= 0) {
            // Beside a data file it is as open to the others as the site's files from the start: a rename puts it in
            // the place of one of them, or it stays as a kept copy.
            giveMadeRights(fd, candidate);
            name = std::move(candidate);
            return fd;
        }
        // Just a taken name is worth another number. Any other error, such as a missing folder or
        // no permission, would repeat for every candidate.
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

int openTempFileBeside(const std::string& target, std::string& name, std::string_view prefix,
                       std::string_view extension, unsigned mode)
{
    if (target.empty()) {
        name.clear();
        errno = EINVAL;
        return -1;
    }
    return openTempFileIn(folderOf(target), name, prefix, extension, mode);
}

std::string createTempFileBeside(const std::string& target, std::string_view prefix, std::string_view extension)
{
    std::string name;
    const int fd = openTempFileBeside(target, name, prefix, extension);
    if (fd >= 0)
        ::close(fd);
    return name;
}

void adoptPermissions(int fd, const std::string& target)
{
    adoptRightsOf(fd, target);
}

bool replaceFileWith(const std::string& temporary, const std::string& target, bool keepBackup)
{
    if (temporary.empty() || target.empty()) {
        errno = EINVAL;
        return false;
    }
    struct stat old {
    };
    const bool targetExists = ::stat(target.c_str(), &old) == 0;
    // The rights are set while the file still has its temporary name, so the target name does not
    // show the new content with other rights first.
    adoptRightsOfByName(temporary, target);
    if (keepBackup) {
        const std::string backup = target + ".bak";
        // link refuses a name that exists, so the older backup has to go first. ENOENT merely
        // means there was none.
        if (::unlink(backup.c_str()) != 0 && errno != ENOENT)
            return false;
        // A second name for the old file: the target name itself keeps pointing at a complete file throughout.
        // Where the file system has no hard links the old file is moved aside instead.
        if (targetExists && ::link(target.c_str(), backup.c_str()) != 0)
            (void)::rename(target.c_str(), backup.c_str());
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return false;
    // The rename has taken place by now, so the result stays true whatever the folder sync
    // returns, and errno is kept as it was before the sync.
    const int saved = errno;
    syncFolderOf(target);
    errno = saved;
    return true;
}

std::size_t writeAll(int fd, std::string_view bytes)
{
    if (bytes.size() > g_largestWrite.load(std::memory_order_relaxed))
        g_largestWrite.store(bytes.size(), std::memory_order_relaxed);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 ends the loop too, as repeating a write that makes no progress could spin
        // forever.
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// A result below count means the end of the file came first: with 60 bytes left and count 100, one
// read gives 60, the next 0, and 60 is returned. An error gives -1 even after some bytes were
// read.
std::int64_t readAll(int fd, char* buffer, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd, buffer + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(done);
}

std::size_t largestWriteSinceReset()
{
    return g_largestWrite.load(std::memory_order_relaxed);
}

void resetLargestWrite()
{
    g_largestWrite = 0;
}

bool TPieceWriter::add(std::string_view bytes)
{
    // The gathered piece may pass kPieceBytes before it goes out: 255 KiB waiting plus 255 KiB
    // added are written as one piece of 510 KiB.
    if (bytes.size() < kPieceBytes) {
        m_piece += bytes;
        return put();
    }
    // What was gathered earlier must reach the file before these bytes, or their order would
    // change. The long text then bypasses m_piece: 600 KiB go out as 256, 256 and 88 KiB.
    if (!flush())
        return false;
    for (std::size_t at = 0; m_ok && at < bytes.size(); at += kPieceBytes) {
        m_ok = write(bytes.substr(at, kPieceBytes));
    }
    return m_ok;
}

bool TPieceWriter::flush()
{
    if (m_ok && !m_piece.empty())
        m_ok = write(m_piece);
    // The piece is dropped after a failure as well. m_ok stays false from then on, so no later
    // bytes are written behind a gap.
    m_piece.clear();
    return m_ok;
}

bool TPieceWriter::write(std::string_view bytes)
{
    // With a limit of 10 and 8 bytes written, 5 more bytes leave room for 2: those 2 are written
    // and the call fails, since 2 is not 5. The min keeps the subtraction from wrapping when the
    // limit is set below what is already written.
    const std::size_t room = m_limit - std::min(m_written, m_limit);
    const std::string_view part = bytes.substr(0, room);
    const std::size_t written = writeAll(m_fd, part);
    m_written += written;
    return written == bytes.size();
}

bool writeFileAtomically(const std::string& target, std::string_view bytes, bool keepBackup)
{
    return writeFileAtomicallyInPieces(
        target, [bytes](TPieceWriter& out) { return out.add(bytes); }, keepBackup);
}

bool writeFileAtomicallyInPieces(const std::string& target, const std::function<bool(TPieceWriter&)>& fill,
                                 bool keepBackup)
{
    std::string temporary;
    const int fd = openTempFileBeside(target, temporary);
    if (fd < 0)
        return false;
    adoptPermissions(fd, target); // before the content: it is never more open to others than the old file
    TPieceWriter out(fd);
    // The content is synced before the rename; otherwise a crash could leave the target name on a
    // file whose data never reached the disk.
    bool ok = fill(out) && out.flush() && ::fsync(fd) == 0;
    // Some file systems, network ones above all, report a failed write as late as close, so its
    // result counts too.
    if (::close(fd) != 0)
        ok = false;
    if (ok && replaceFileWith(temporary, target, keepBackup))
        return true;
    // unlink may overwrite errno, and the caller needs the reason of the first failure.
    const int saved = errno;
    ::unlink(temporary.c_str());
    errno = saved;
    return false;
}
