/*
 * Takes whole-file locks bound to an open descriptor, so that closing the descriptor is what
 * unlocks. FileLock::acquire drops any earlier lock, opens the path, refuses folders, locks
 * through lockDescriptor and empties the file last; the object takes the descriptor over only once
 * all of that has worked. Both opening paths first ask one process-wide test fault, and
 * lockDescriptor can report a replaced conflict errno. isFileLockedByOther only asks the kernel
 * and places no lock.
 */
#include "platform/FileLock.h"

#include "platform/SiteRights.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace
{

struct flock wholeFile(short type)
{
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0; // to the end of the file, however large it grows
    fl.l_pid = 0; // must be 0 for OFD locks
    return fl;
}

std::function<int(const std::string&)>& openFault()
{
    static std::function<int(const std::string&)> fault;
    return fault;
}

int g_conflictError = 0;

// close() may overwrite errno, so the value of the step that failed is put back for whoever reads
// it after acquire returns.
int closeKeepErrno(int fd)
{
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
}

} // namespace

int openCreatingWithRightsOf(const std::string& path, int flags, const std::string& rightsOf)
{
    if (const auto& fault = openFault(); fault) {
        if (const int error = fault(path); error != 0) {
            errno = error;
            return -1;
        }
    }
    return openMakingWithRights(path, flags, rightsOf);
}

void setLockConflictErrorForTesting(int error)
{
    g_conflictError = error;
}

void setFileLockOpenFaultForTesting(std::function<int(const std::string& path)> fault)
{
    openFault() = std::move(fault);
}

// A shared lock needs a descriptor open for reading, an exclusive one a descriptor open for
// writing; otherwise fcntl fails with EBADF and the answer is CannotOpen.
LockOutcome lockDescriptor(int fd, LockKind kind)
{
    if (fd < 0)
        return LockOutcome::CannotOpen;
    struct flock fl = wholeFile(kind == LockKind::Exclusive ? F_WRLCK : F_RDLCK);
    int rc;
    do {
        rc = ::fcntl(fd, F_OFD_SETLK, &fl);
    } while (rc == -1 && errno == EINTR);
    if (rc == 0)
        return LockOutcome::Acquired;
    // POSIX lets a system report a conflicting lock with either errno.
    if (errno == EAGAIN || errno == EACCES) {
        if (g_conflictError != 0)
            errno = g_conflictError;
        return LockOutcome::HeldByOther;
    }
    return LockOutcome::CannotOpen;
}

FileLock::FileLock(FileLock&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_lastError(other.m_lastError), m_path(std::move(other.m_path))
{
}

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    // Without this test a self-move would release the very lock it should keep.
    if (this != &other) {
        release();
        m_fd = std::exchange(other.m_fd, -1);
        m_lastError = other.m_lastError;
        m_path = std::move(other.m_path);
    }
    return *this;
}

LockOutcome FileLock::acquire(const std::string& path, const FileLockOptions& options, const std::string& rightsOf)
{
    release();
    m_lastError = 0;
    if (path.empty() || (!options.writable && options.kind == LockKind::Exclusive)) {
        m_lastError = EINVAL;
        return LockOutcome::CannotOpen;
    }
    // With options.create the fault is asked again in openCreatingWithRightsOf, so one acquire may
    // call it twice.
    if (const auto& fault = openFault(); fault) {
        if (const int error = fault(path); error != 0) {
            m_lastError = error;
            return LockOutcome::CannotOpen;
        }
    }
    // O_CLOEXEC: a started program must not inherit the descriptor, or it would keep the lock alive after we
    // close ours.
    const int flags = (options.writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY;
    int fd;
    if (options.create) {
        fd = openCreatingWithRightsOf(path, flags, rightsOf);
    } else {
        do {
            fd = ::open(path.c_str(), flags);
        } while (fd == -1 && errno == EINTR);
    }
    if (fd < 0) {
        m_lastError = errno;
        return LockOutcome::CannotOpen;
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        // When fstat fails, st is still zeroed and S_ISDIR is false, so errno is the value stored.
        m_lastError = S_ISDIR(st.st_mode) ? EISDIR : errno;
        closeKeepErrno(fd);
        return LockOutcome::CannotOpen;
    }
    const LockOutcome outcome = lockDescriptor(fd, options.kind);
    if (outcome != LockOutcome::Acquired) {
        m_lastError = errno;
        closeKeepErrno(fd);
        return outcome;
    }
    // Needs options.writable: ftruncate refuses a read-only descriptor, and the lock just taken is
    // given up again.
    if (options.truncate && ::ftruncate(fd, 0) != 0) {
        m_lastError = errno;
        closeKeepErrno(fd);
        return LockOutcome::CannotOpen;
    }
    m_fd = fd;
    m_path = path;
    return LockOutcome::Acquired;
}

void FileLock::release()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_path.clear();
}

bool isFileLockedByOther(const std::string& path, LockKind kind)
{
    int fd;
    do {
        // O_NONBLOCK keeps the open of a FIFO from waiting for a writer.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd == -1 && errno == EINTR);
    if (fd < 0)
        return false;
    struct flock fl = wholeFile(kind == LockKind::Exclusive ? F_WRLCK : F_RDLCK);
    // The kernel sets l_type to F_UNLCK when the lock could be placed, else describes the
    // conflicting one. With a shared lock held elsewhere, asking for Shared gives false and for
    // Exclusive true.
    const bool locked = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    ::close(fd);
    return locked;
}
