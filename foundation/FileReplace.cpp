// Whole-file saves that never lose the old file: replacing it by a complete new one, or rewriting it in place
// with its old content kept until the new one is on disk.
#include "foundation/FileCtrl2.h"

#include "foundation/FileCtrl2Private.h"
#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// A link is saved through: the file it points to is replaced, the link stays.
std::string followLink(const std::string& name)
{
    // lstat looks at the link itself, where stat would already report the file behind it. A name
    // that does not exist yet is returned unchanged.
    struct stat st = {};
    if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return name;
    // With a null buffer realpath allocates the result, so it has to be freed once it is copied.
    char* real = ::realpath(name.c_str(), nullptr);
    if (!real)
        return name; // a dangling link: replaced by the file
    std::string resolved = real;
    std::free(real);
    return resolved;
}

} // namespace

// Prepares the save: holds the target if it exists, then opens a temporary file beside it for the
// caller to fill through fd(). The target's content stays untouched until commit renames the
// temporary file over it. A replacement still open from an earlier call is discarded first.
bool TFileReplacement::open(const std::string& target)
{
    (void)discard();
    m_error = 0;
    if (!isValidFullFileName(target)) {
        m_error = EINVAL;
        return false;
    }
    // From here on the resolved path counts: renaming over the link's own name would replace the
    // link.
    const std::string path = followLink(target);
    if (filectrl2::pathExists(path)) {
        // Held as createFileForWrite holds it, without emptying it: nobody else may have it open meanwhile.
        const FileLockOptions options{
            .kind = LockKind::Exclusive, .create = false, .truncate = false, .writable = true};
        if (m_targetHold.acquire(path, options) != LockOutcome::Acquired) {
            // A running program's file: the kernel lets nobody open it for writing while it runs, so nobody writes
            // it meanwhile, and the rename leaves the program its old file.
            const bool running = m_targetHold.lastError() == ETXTBSY;
            if (!running && !isOk(clearReadOnly(path))) {
                m_error = m_targetHold.lastError();
                return false;
            }
            // With the read-only mark cleared, one more try follows after 50 ms. A running
            // program's file skips this and goes on without a hold.
            if (!running) {
                filectrl2::sleepMs(50);
                if (m_targetHold.acquire(path, options) != LockOutcome::Acquired) {
                    m_error = m_targetHold.lastError();
                    return false;
                }
            }
        }
    }
    m_fd = openTempFileBeside(path, m_temporary);
    if (m_fd < 0) {
        // errno is saved before the release, whose own system calls could change it.
        m_error = errno;
        m_targetHold.release();
        return false;
    }
    adoptPermissions(m_fd, path);
    m_target = path;
    return true;
}

// The order matters: the bytes must be on disk before the rename gives them the target's name, or
// a crash could leave that name on an incomplete file. The folder is synced last, so that the
// rename itself lasts.
Status TFileReplacement::commit()
{
    if (m_fd < 0)
        return Status::ParameterError;
    const bool synced = ::fsync(m_fd) == 0;
    const bool closed = ::close(m_fd) == 0;
    // Reset whatever the outcome: a second commit gets ParameterError, and discard does not close
    // a number that may belong to another file by then.
    m_fd = -1;
    if (!synced || !closed) {
        m_error = errno;
        return Status::FileWriteError;
    }
    // On failure the temporary name is kept, so that discard can still delete the file.
    if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        m_error = errno;
        return Status::CannotRenameFile;
    }
    (void)syncFolderOf(m_target);
    m_temporary.clear();
    m_targetHold.release();
    return Status::Ok;
}

// Can be called in any state and repeatedly. The answer is false only when a temporary file could
// not be deleted; one already gone counts as removed.
bool TFileReplacement::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    bool removed = true;
    if (!m_temporary.empty()) {
        removed = ::unlink(m_temporary.c_str()) == 0 || errno == ENOENT;
        m_temporary.clear();
    }
    m_targetHold.release();
    return removed;
}

// Locks the file, reads all of it into m_old and only then empties it, so a failure before the
// truncation leaves the old content in place.
Status TFileRewrite::open(const std::string& name)
{
    m_file.release();
    m_old.clear();
    m_name = name;
    if (!isValidFullFileName(name))
        return Status::CannotCreateFile;
    // Asked before acquire, which creates a missing file; restore needs the answer to choose
    // between deleting the file and writing it back.
    m_existed = filectrl2::pathExists(name);
    const FileLockOptions options{.kind = LockKind::Exclusive, .create = true, .truncate = false, .writable = true};
    if (m_file.acquire(name, options) != LockOutcome::Acquired) {
        if (!isOk(clearReadOnly(name)))
            return Status::CannotCreateFile;
        filectrl2::sleepMs(50);
        if (m_file.acquire(name, options) != LockOutcome::Acquired)
            return Status::CannotCreateFile;
    }
    struct stat st = {};
    if (::fstat(m_file.fd(), &st) != 0) {
        m_file.release();
        return Status::FileReadError;
    }
    try {
        m_old.resize(static_cast<std::size_t>(st.st_size));
    } catch (const std::bad_alloc&) {
        m_file.release();
        return Status::OutOfMemory;
    }
    // A short read is a failure too: restore could not bring back the whole file from it.
    if (readAll(m_file.fd(), m_old.data(), m_old.size()) != static_cast<std::int64_t>(m_old.size())) {
        m_file.release();
        m_old.clear();
        return Status::FileReadError;
    }
    // Reading moved the file position to the end; without the seek, new bytes would land behind a
    // gap of zeros.
    if (::ftruncate(m_file.fd(), 0) != 0 || ::lseek(m_file.fd(), 0, SEEK_SET) != 0) {
        m_file.release();
        m_old.clear();
        return Status::FileWriteError;
    }
    return Status::Ok;
}

// When the sync fails, the lock and m_old are kept, so that restore can still put the old content
// back.
Status TFileRewrite::commit()
{
    if (!m_file.isHeld())
        return Status::ParameterError;
    if (::fsync(m_file.fd()) != 0)
        return Status::FileWriteError;
    m_file.release();
    m_old.clear();
    return Status::Ok;
}

// Undoes the rewrite: a file that open created is deleted, an older one gets its bytes from m_old
// again, which needs the lock still held.
Status TFileRewrite::restore()
{
    if (!m_existed) {
        m_file.release();
        return ::unlink(m_name.c_str()) == 0 || errno == ENOENT ? Status::Ok : Status::CannotDeleteFile;
    }
    if (!m_file.isHeld())
        return Status::FileWriteError;
    const int fd = m_file.fd();
    const bool back = ::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0 && writeAll(fd, m_old) == m_old.size() &&
                      ::fsync(fd) == 0;
    m_file.release();
    m_old.clear();
    return back ? Status::Ok : Status::FileWriteError;
}

// On failure cause receives the errno value of the step that failed, such as EINVAL for an invalid
// name; a missing name leaves it 0.
Status saveStringToFileTellingCause(const std::string& name, std::string_view bytes, int& cause)
{
    cause = 0;
    if (name.empty())
        return Status::FilenameMissing;
    TFileReplacement file;
    if (!file.open(name)) {
        cause = file.lastError();
        return Status::CannotCreateFile;
    }
    if (!filectrl2::writeAll(file.fd(), bytes.data(), bytes.size())) {
        cause = errno;
        return Status::FileWriteError;
    }
    const Status committed = file.commit();
    if (!isOk(committed))
        cause = file.lastError();
    return committed;
}
