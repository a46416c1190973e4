#include "store/AccessProtectUnit.h"

#include "foundation/HeldLocks.h"
#include "foundation/MessagePump.h"
#include "foundation/PgmSet.h"
#include "foundation/StatusMsgList.h"
#include "foundation/WaitPanelUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "store/ItemLockUnit.h"
#include "store/MiniDBTexts.h"
#include "store/StoreWait.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace
{

constexpr int kAttempts = 10;
constexpr int kAttemptPauseMs = 300;
constexpr std::string_view kLockFileExtension = ".wpf";

// The user cancelled a wait for the write access; cleared when an access is granted or the action has ended.
bool g_waitGivenUp = false;
// The lock file the last refusal could not make or open, with the errno: missing rights, a folder gone, no room, an
// input/output error. Cleared as g_waitGivenUp.
TLockFileFault g_lockFault;

// Every lock object of the run. The objects are owned here; variables elsewhere only observe them.
std::vector<std::unique_ptr<TAccessProtection>>& allLocks()
{
    static std::vector<std::unique_ptr<TAccessProtection>> locks;
    return locks;
}

std::int32_t g_ticketCounter = 0;

TAccessProtection* makePathlessGlobal()
{
    auto lock = std::make_unique<TAccessProtection>(std::string());
    TAccessProtection* raw = lock.get();
    allLocks().push_back(std::move(lock));
    return raw;
}

bool isListed(const TAccessProtection* lock)
{
    const auto& locks = allLocks();
    return std::any_of(locks.begin(), locks.end(), [lock](const auto& l) { return l.get() == lock; });
}

} // namespace

TAccessProtection* GlobalAccessProtection = makePathlessGlobal();

void TAccessProtection::leaveHolderName()
{
    // The file was emptied on taking. The others read this line when they are refused, to name who holds the access;
    // the record-lock file cannot tell it (a station there may only edit, or wait to give a record back).
    const std::string line = currentLockIdentity() + "\r\n";
    if (m_file.isHeld() && ::pwrite(m_file.fd(), line.data(), line.size(), 0) != static_cast<ssize_t>(line.size()))
        (void)::ftruncate(m_file.fd(), 0);
}

TAccessProtection::TAccessProtection(std::string lockFilePath) : m_lockFilePath(std::move(lockFilePath))
{
    m_referenceCount = 1;
}

void TAccessProtection::setRightsOf(std::string file)
{
    if (file != m_rightsOf)
        m_site.reset();
    if (!m_site && !file.empty() && m_lockFilePath == file + std::string(kLockFileExtension)) {
        const std::size_t slash = file.rfind('/');
        if (slash != std::string::npos)
            m_site = std::make_unique<TSiteRightsScope>(file.substr(0, slash + 1), file);
    }
    m_rightsOf = std::move(file);
}

TAccessProtection::~TAccessProtection()
{
    closeFile();
}

void TAccessProtection::closeFile()
{
    // The holder's name goes with the hold: an empty file names nobody.
    if (m_held && m_file.isHeld())
        (void)::ftruncate(m_file.fd(), 0);
    m_file.release();
    const bool wasHeld = m_held;
    m_held = false;
    if (wasHeld)
        noteWriteAccessHeld(this, false);
}

bool TAccessProtection::tryOpen()
{
    // The lock file is always empty; it is truncated only once it is ours.
    FileLockOptions options;
    options.kind = LockKind::Exclusive;
    options.create = true;
    options.truncate = true;
    m_lastOutcome = m_file.acquire(m_lockFilePath, options, m_rightsOf);
    return m_lastOutcome == LockOutcome::Acquired;
}

std::int32_t TAccessProtection::newTicket()
{
    if (g_ticketCounter == INT32_MAX || g_ticketCounter < 0)
        g_ticketCounter = 1;
    else
        ++g_ticketCounter;
    m_tickets.push_back(g_ticketCounter);
    return g_ticketCounter;
}

bool TAccessProtection::Start(QWidget* waitParent, std::int32_t& ticket)
{
    ticket = 0;
    if (m_held) {
        ticket = newTicket();
        return true;
    }
    if (m_lockFilePath.empty())
        return grantWithoutPath;

    // The display's death while this waits (at the question, over the wait panel) cuts off whatever was to be saved.
    const TAccountIfCutOff cutOff(&WriteAccessRefusedTold);
    bool granted = false;
    TLockFileFault fault;
    for (;;) {
        granted = attemptRound(waitParent, ticket);
        if (granted)
            break;
        fault = lockFileFault() ? TLockFileFault{m_lockFilePath, m_file.lastError()} : TLockFileFault{};
        g_lockFault = fault;
        logStatus(4, Status::CannotCreateFile, "TAccessProtection.Start()",
                  g_lockFault.path.empty()
                      ? std::string()
                      : "(lock file not made or opened: " + std::string(std::strerror(g_lockFault.error)) + ")",
                  m_lockFilePath);
        // Once the user gave up waiting, the rest of that action is refused without asking again. A question asked
        // while this process holds another write access or record locks would keep the other workstations out until
        // answered: refused then too, the caller's message shown once they are free.
        // Nobody is there to wait on (the deadline check, an unattended import): refused after the attempts, the
        // reason logged, so that the run ends rather than waiting for an answer that never comes.
        if (NobodyAnswers()) {
            logUnanswered("TAccessProtection.Start()",
                          (lockFileFault() ? faultQuestion() : refusalReason()) + " (" + m_lockFilePath + ")");
            break;
        }
        if (g_waitGivenUp || boxesMustWait())
            break;
        if (!askTryAgain(lockFileFault() ? faultQuestion() : refusalQuestion())) {
            g_waitGivenUp = true;
            break;
        }
    }
    if (granted) {
        g_waitGivenUp = false;
        g_lockFault = {};
    } else {
        // Set again: the program waits for its user at the question, and that forgets the action's state.
        g_lockFault = fault;
    }
    return granted;
}

bool TAccessProtection::attemptRound(QWidget* waitParent, std::int32_t& ticket)
{
    std::unique_ptr<IWaitPanel> panel;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        if (attempt > 1) {
            if (waitParent && !panel)
                panel = openStoreWaitPanel(waitParent);
            ProcessMessagesCounted();
            storeWait(kAttemptPauseMs);
            // A user action run by the pump may have taken the lock of this object meanwhile.
            if (m_held) {
                ticket = newTicket();
                return true;
            }
        }
        if (tryOpen()) {
            granted(ticket);
            return true;
        }
        // Only a lock another station holds goes by itself: a lock file that cannot be made or opened (no rights, its
        // folder gone, no room, an input/output error) is told at once.
        if (lockFileFault())
            return false;
    }
    return false;
}

bool TAccessProtection::lockFileFault() const
{
    return m_lastOutcome == LockOutcome::CannotOpen;
}

void TAccessProtection::granted(std::int32_t& ticket)
{
    m_held = true;
    ++m_holdNumber;
    leaveHolderName();
    // An object made outside the run's list stands in for another workstation (tests).
    if (isListed(this))
        noteWriteAccessHeld(this, true);
    ticket = newTicket();
    releaseWaitingRecordLocks(*this);
}

bool TAccessProtection::TryOnce(std::int32_t& ticket)
{
    ticket = 0;
    if (m_held) {
        ticket = newTicket();
        return true;
    }
    if (m_lockFilePath.empty())
        return grantWithoutPath;
    if (!tryOpen())
        return false;
    granted(ticket);
    return true;
}

std::string TAccessProtection::refusalReason() const
{
    std::string holder;
    if (m_lockFilePath.size() > kLockFileExtension.size() && m_lockFilePath.ends_with(kLockFileExtension))
        holder = WriteAccessHolder(
            m_lockFilePath, m_lockFilePath.substr(0, m_lockFilePath.size() - kLockFileExtension.size()) + ".wpi");
    return holder.empty() ? MiniDBText(12) : MiniDBTextParam(13, holder);
}

std::string TAccessProtection::refusalQuestion() const
{
    return refusalReason() + "\r" + MiniDBText(14);
}

std::string TAccessProtection::faultQuestion() const
{
    const int error = m_file.lastError();
    return LockFileFaultText(error, m_lockFilePath) + "\r" + MiniDBText(isRightsError(error) ? 24 : 28);
}

void TAccessProtection::Finish(std::int32_t ticket)
{
    if (ticket < 0)
        return;
    auto it = std::find(m_tickets.begin(), m_tickets.end(), ticket);
    if (it != m_tickets.end())
        m_tickets.erase(it);
    if (m_tickets.empty())
        closeFile();
}

void GetAccessProtection(const std::string& lockFilePath, TAccessProtection*& lock)
{
    if (lock && isListed(lock) && lock->m_lockFilePath == lockFilePath)
        return;
    ReleaseAccessProtection(lock);
    lock = nullptr;
    for (const auto& l : allLocks()) {
        if (l->m_lockFilePath == lockFilePath) {
            ++l->m_referenceCount;
            lock = l.get();
            return;
        }
    }
    auto made = std::make_unique<TAccessProtection>(lockFilePath);
    lock = made.get();
    allLocks().push_back(std::move(made));
    if (!lockFilePath.empty() && GlobalAccessProtection && GlobalAccessProtection->m_lockFilePath.empty()) {
        // The path-less global stays listed: code that took it before keeps a valid object.
        GlobalAccessProtection = lock;
        ++lock->m_referenceCount;
    }
}

void ReleaseAccessProtection(TAccessProtection*& lock)
{
    if (!lock || !isListed(lock))
        return;
    --lock->m_referenceCount;
    if (lock->m_referenceCount > 0 || lock == GlobalAccessProtection)
        return;
    auto& locks = allLocks();
    locks.erase(std::find_if(locks.begin(), locks.end(), [lock](const auto& l) { return l.get() == lock; }));
    lock = nullptr;
}

bool StartAccess(TAccessProtection* lock, QWidget* waitParent, std::int32_t& ticket)
{
    ticket = 0;
    if (!lock) {
        DebugShowMessage("TAccessProtection=nil");
        return false;
    }
    return lock->Start(waitParent, ticket);
}

bool WriteAccessWaitGivenUp()
{
    return g_waitGivenUp;
}

bool WriteAccessRightsMissing()
{
    return !g_lockFault.path.empty() && isRightsError(g_lockFault.error);
}

TLockFileFault WriteAccessLockFault()
{
    return g_lockFault;
}

bool isRightsError(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

void ForgetWriteAccessWaitGivenUp()
{
    g_waitGivenUp = false;
    g_lockFault = {};
}

void resetAccessProtectionsForTesting()
{
    g_waitGivenUp = false;
    g_lockFault = {};
    allLocks().clear();
    g_ticketCounter = 0;
    GlobalAccessProtection = makePathlessGlobal();
}

void setTicketCounterForTesting(std::int32_t value)
{
    g_ticketCounter = value;
}
