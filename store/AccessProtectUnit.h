#pragma once
// The write-access lock: a file beside the database (data file name + ".wpf") that the holder keeps open with an
// exclusive advisory lock. While held it holds the holder's lock identity and CR LF, so that a refused workstation
// can name it; it is emptied on taking and before it is given back (a holder of an earlier build leaves it empty). Only
// one workstation at a time may write the database, the record-lock file and the other shared files of a client. Inside
// the program the lock is re-entrant through tickets; the file is released when the last ticket comes back. One object
// exists per lock-file path and is shared by reference count.
#include "platform/FileLock.h"
#include "platform/SiteRights.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QWidget;

class TAccessProtection
{
public:
    explicit TAccessProtection(std::string lockFilePath);
    ~TAccessProtection();
    TAccessProtection(const TAccessProtection&) = delete;
    TAccessProtection& operator=(const TAccessProtection&) = delete;

    // Takes the lock, or a further ticket of a lock already held: up to 10 attempts, 300 ms apart, with a wait
    // panel over waitParent from the second attempt on. A path-less object grants at once with ticket 0. Refused
    // after the tenth, it logs the refusal and asks the user, naming the workstation that holds the access where it
    // left its name (WriteAccessHolder): "Try again" makes ten attempts more, Cancel refuses. After a Cancel, the
    // further Starts of the same action refuse after their ten attempts without asking (see WriteAccessWaitGivenUp).
    // While this process holds another lock (boxesMustWait) nothing is asked: the refusal is the caller's to show.
    // A lock file that cannot be made or opened is not waited for: only a lock another station holds goes by itself.
    // The question says at once what it is, naming the file (missing rights, a read-only medium, its folder gone, no
    // room, an input/output error; see WriteAccessLockFault).
    // Where nobody answers (NobodyAnswers) nothing is asked either: the reason is logged and the access refused.
    [[nodiscard]] bool Start(QWidget* waitParent, std::int32_t& ticket);
    // One attempt, without waiting or asking: for work that may as well come later (a retry on a timer).
    [[nodiscard]] bool TryOnce(std::int32_t& ticket);
    // Returns a ticket; the last one returned closes the lock file. Unknown or negative tickets do no harm.
    void Finish(std::int32_t ticket);
    std::int32_t newTicket();

    bool held() const { return m_held; }
    // How often the lock file was taken: a hold that ended and began again has another number, and the file may
    // have been written by another workstation in between.
    std::uint64_t holdNumber() const { return m_holdNumber; }
    const std::string& lockFilePath() const { return m_lockFilePath; }
    // The file whose rights the lock file takes when an attempt makes it (the data file for its write lock, that write
    // lock for the record locks and the log lock): as open to the others as the files the site opened up. A data
    // file's own write lock (the file's name + ".wpf") also names the file's folder a site (platform/SiteRights.h):
    // while the lock object lives, every file and folder the program makes there takes the data file's rights.
    void setRightsOf(std::string file);
    const std::string& rightsOf() const { return m_rightsOf; }
    int referenceCount() const { return m_referenceCount; }
    const std::vector<std::int32_t>& tickets() const { return m_tickets; }

    bool grantWithoutPath = true;

private:
    friend void GetAccessProtection(const std::string& lockFilePath, TAccessProtection*& lock);
    friend void ReleaseAccessProtection(TAccessProtection*& lock);

    bool tryOpen();
    // The last attempt could not make or open the lock file (see WriteAccessLockFault).
    bool lockFileFault() const;
    void leaveHolderName();
    // Held from now on: the ticket, and the record locks whose release waited for this access are given back.
    void granted(std::int32_t& ticket);
    bool attemptRound(QWidget* waitParent, std::int32_t& ticket);
    std::string refusalReason() const;
    std::string refusalQuestion() const;
    std::string faultQuestion() const;
    void closeFile();

    FileLock m_file;
    // What the last attempt found: only a lock file that could not be made or opened is a fault (a lock another station
    // holds may answer EACCES too, on some file systems).
    LockOutcome m_lastOutcome = LockOutcome::Acquired;
    std::vector<std::int32_t> m_tickets;
    std::string m_lockFilePath;
    std::string m_rightsOf;
    std::unique_ptr<TSiteRightsScope> m_site;
    bool m_held = false;
    std::uint64_t m_holdNumber = 0;
    int m_referenceCount = 0;
};

// The lock of the first database file opened in the run; path-less (grants at once) until then. Log files,
// history logs and sandbox copies take it for their writes in the shared data folder.
extern TAccessProtection* GlobalAccessProtection;

// Makes lock refer to the shared object of that path (raising its reference count), releasing what it referred to
// before. Paths are compared exactly: on this platform two spellings name two files.
void GetAccessProtection(const std::string& lockFilePath, TAccessProtection*& lock);
// Lowers the reference count; frees the object (and clears lock) when no user is left. The global lock stays.
void ReleaseAccessProtection(TAccessProtection*& lock);

// Start on a possibly missing object: without one shows "TAccessProtection=nil" and answers false.
[[nodiscard]] bool StartAccess(TAccessProtection* lock, QWidget* waitParent, std::int32_t& ticket);

// The user cancelled a wait for a write access in the action that runs now: nothing of it can be saved, and the
// refusal that follows says so rather than that the file is blocked.
bool WriteAccessWaitGivenUp();
// The write access refused last in the action that runs now was refused for lack of rights: the lock file could not
// be made or opened (a read-only medium, a folder the user may not write), not held by another workstation. The
// refusal that follows says so.
bool WriteAccessRightsMissing();
// A lock file that could not be made or opened, with the errno of the open: path empty where none.
struct TLockFileFault {
    std::string path;
    int error = 0;
    bool writing = false; // it opened, and could not be written
    friend bool operator==(const TLockFileFault&, const TLockFileFault&) = default;
};
// The write access refused last in the action that runs now was refused because its lock file could not be made or
// opened (any cause, missing rights among them): the refusal that follows says what it is.
TLockFileFault WriteAccessLockFault();
// An errno that says this user may not make or open a lock file (EACCES, EPERM, EROFS), not that it is held.
bool isRightsError(int error);
// The action has ended (the program waits for the user again): the next refused access asks again.
void ForgetWriteAccessWaitGivenUp();

// Forgets every lock object and makes a fresh path-less global one with a ticket counter at 0 (tests only).
void resetAccessProtectionsForTesting();
// Sets the process-wide ticket counter (tests of its wrap-around).
void setTicketCounterForTesting(std::int32_t value);
