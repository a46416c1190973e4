/*
 * Routes the log files' locking through three installed function pointers: a guard's constructor
 * takes a ticket, its destructor gives it back, and a write access asks the writable hook before
 * it tries for the lock.
 */
#include "foundation/LogAccess.h"

namespace
{

TLogFilesLockStart g_lockStart = nullptr;
TLogFilesLockFinish g_lockFinish = nullptr;
TLogFilesWritable g_writable = nullptr;

} // namespace

void setLogFilesAccessLock(TLogFilesLockStart start, TLogFilesLockFinish finish, TLogFilesWritable writable)
{
    g_lockStart = start;
    g_lockFinish = finish;
    g_writable = writable;
}

TLogFilesLock::TLogFilesLock() : TLogFilesLock(true) {}

TLogFilesLock::TLogFilesLock(bool take)
{
    if (take)
        m_held = g_lockStart ? g_lockStart(m_ticket) : true;
}

TLogFilesLock::~TLogFilesLock()
{
    if (m_held && g_lockStart && g_lockFinish)
        g_lockFinish(m_ticket);
}

TLogWriteAccess::TLogWriteAccess() : m_lock(!g_writable || g_writable()) {}
