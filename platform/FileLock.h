#pragma once
// Whole-file advisory locks. Where the program opens a file "without sharing" so that other processes cannot open
// or delete it, it holds an open descriptor with an open-file-description lock (F_OFD_SETLK) instead. The lock
// lives exactly as long as this object: a crashed process loses it through the kernel, so lock files are never
// deleted to release a lock.
#include <functional>
#include <string>

enum class LockKind {
    Shared,    // others may read (and take shared locks) but nobody may take an exclusive lock
    Exclusive, // nobody else may lock the file at all
};

enum class [[nodiscard]] LockOutcome{
    Acquired,
    HeldByOther, // another open file description holds a conflicting lock
    CannotOpen,  // the file could not be opened or created (missing, no permission, a folder, ...)
};

struct FileLockOptions {
    LockKind kind = LockKind::Exclusive;
    bool create = true;    // create the file when it does not exist
    bool truncate = false; // empty the file once the lock is held (never before: the holder's data stays intact)
    bool writable = true;  // open for reading and writing; otherwise read only (needs LockKind::Shared)
};

class FileLock
{
public:
    FileLock() = default;
    ~FileLock() { release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;

    // Opens the file and locks it as a whole without waiting. A lock already held by this object is released
    // first. On any outcome but Acquired the object holds nothing. A file this call makes takes the rights of the
    // file rightsOf (see openCreatingWithRightsOf).
    LockOutcome acquire(const std::string& path, const FileLockOptions& options = {}, const std::string& rightsOf = {});

    // Closing the descriptor drops the lock; the file itself stays.
    void release();

    bool isHeld() const { return m_fd >= 0; }
    // The open descriptor (for reading/writing the locked file); -1 while nothing is held.
    int fd() const { return m_fd; }
    const std::string& path() const { return m_path; }
    // errno of the last failed acquire, 0 otherwise.
    int lastError() const { return m_lastError; }

private:
    int m_fd = -1;
    int m_lastError = 0;
    std::string m_path;
};

// open(2) of a file that is made where missing (flags without O_CREAT): a file this call makes takes the rights of the
// file rightsOf, or where none is named those of the site it lies in (openMakingWithRights, platform/SiteRights.h),
// rather than those the umask leaves, so that a lock file made new is as open to the others as the files a site opened
// up for them.
int openCreatingWithRightsOf(const std::string& path, int flags, const std::string& rightsOf);

// Makes every FileLock::acquire and openCreatingWithRightsOf of a path for which fault answers an errno other than 0
// fail as an open with that errno would (tests: the rights a root user never lacks); empty clears it.
void setFileLockOpenFaultForTesting(std::function<int(const std::string& path)> fault);
// Makes a lock another description holds be refused with that errno (tests: EACCES, as some file systems answer, where
// this one answers EAGAIN); 0 leaves the system's.
void setLockConflictErrorForTesting(int error);

// Places an open-file-description lock on an already open descriptor, whole file, without waiting.
// Returns Acquired, HeldByOther, or CannotOpen for a descriptor that cannot be locked.
LockOutcome lockDescriptor(int fd, LockKind kind);

// True when an open file description other than a fresh one holds a lock that would refuse the given kind (the
// locks of this process's own FileLock objects count too).
// A missing file is not locked.
bool isFileLockedByOther(const std::string& path, LockKind kind = LockKind::Exclusive);
