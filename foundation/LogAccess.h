#pragma once
// The write-access lock of the shared data folder as the log files take it. Several workstations append to the same
// logs: every disk access of a log happens while this process holds the lock, and a log is rewritten whole (the
// conversion of the earlier program's form, the maintenance tools) only by a holder of a TLogWriteAccess, which no
// reader has: a rewrite's rename that lands after another workstation's append would take that append's lines away.
#include <cstdint>

// The lock lives in the data store, above this library; the store installs it at start-up. Until then (and in tests
// that need no other process) every request is granted. writable answers whether this process may write the shared
// folder at all (one that shows a past state only reads it); none: it may.
using TLogFilesLockStart = bool (*)(std::int32_t& ticket);
using TLogFilesLockFinish = void (*)(std::int32_t ticket);
using TLogFilesWritable = bool (*)();
void setLogFilesAccessLock(TLogFilesLockStart start, TLogFilesLockFinish finish, TLogFilesWritable writable = nullptr);

// The lock for the span of one disk access of a log (a read, an append). Re-entrant: inside a held write access it
// takes a further ticket.
class TLogFilesLock
{
public:
    TLogFilesLock();
    ~TLogFilesLock();
    TLogFilesLock(const TLogFilesLock&) = delete;
    TLogFilesLock& operator=(const TLogFilesLock&) = delete;
    bool held() const { return m_held; }

private:
    friend class TLogWriteAccess;
    explicit TLogFilesLock(bool take);

    std::int32_t m_ticket = 0;
    bool m_held = false;
};

// The write access, held for the guard's life: the proof that the functions which rewrite a log ask for. Refused
// where the lock is refused and in a process that may not write the shared folder.
class TLogWriteAccess
{
public:
    TLogWriteAccess();
    TLogWriteAccess(const TLogWriteAccess&) = delete;
    TLogWriteAccess& operator=(const TLogWriteAccess&) = delete;
    bool held() const { return m_lock.held(); }

private:
    TLogFilesLock m_lock;
};
