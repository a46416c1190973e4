#pragma once
// Record locks: each workstation announces the records it edits in a shared text file beside the database (data
// file name + ".wpi"): one line per workstation, "<identity>=<comma text of ids or all>", CR LF ended. The file is
// read and rewritten only under the write-access lock.
//
// Identities compare without regard to case everywhere. While a lock object lives it marks its identity as
// present with a shared advisory lock on one byte of the record-lock file (far past its end, at a place derived
// from the identity); the kernel drops that mark when the process ends in any way. Two running programs of one
// identity (cloned workstations, or one user started twice without separate locking) share its line: each releases
// only the ids it took, and an id the other took is refused as held. Lines of another instance of this same
// workstation (same identity before "@@") whose mark is gone were left by a crashed run: they hold nothing and are
// removed at the next rewrite of the file. A lock attempt that meets a line of any other identity whose mark is
// gone removes that line (logged) instead of being refused by it.
//
// A release the write access refuses (another workstation saves just then) is not dropped, nor does it wait: the ids
// are queued at once, and given back as soon as this program takes the write access again (its next save, or the
// retry timer). While they wait, a second mark beside the presence mark says so, and the refusal another workstation
// meets names it: the program there could not give its lock back yet.
#include "store/AccessProtectUnit.h" // TLockFileFault
#include "store/LockIdentity.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TAccessProtection;

// The presence mark of an identity on a record-lock file, held while the object lives, as a running workstation
// holds it. Tests stand in for other workstations with it.
class TPresenceMark
{
public:
    TPresenceMark(const std::string& lockFilePath, std::string_view identity);
    ~TPresenceMark();
    TPresenceMark(const TPresenceMark&) = delete;
    TPresenceMark& operator=(const TPresenceMark&) = delete;
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// The record-lock file the last record-lock access (a lock, a release, the whole file's lock) could not make, open,
// read or write, with that errno (missing rights, a read-only medium, its folder gone, no room, an input/output
// error): a refusal named "*" that no workstation holds. An empty path where the last access went through its file or
// failed for another reason (the write access refused).
TLockFileFault RecordLockFileFault();

// The workstation that holds the write access of a data file, as messages show it: the name its holder left in the
// write-access lock file, when that workstation runs (its presence mark on the record-lock file). Empty where it
// cannot be known: a holder of an earlier build leaves the file empty, and one that died leaves a name nobody holds.
std::string WriteAccessHolder(const std::string& writeLockFilePath, const std::string& recordLockFilePath);

// ---- Releases that wait for the write access ----

// Called by the write access when this process has just taken it: the releases that waited for it are made now.
void releaseWaitingRecordLocks(const TAccessProtection& writeAccess);
// Tries each waiting release once, with one attempt at the write access and no question; true while some still wait.
bool RetryWaitingReleases();
// The logic has no clock: the program installs the timer that calls RetryWaitingReleases while releases wait. It is
// told true when the first starts waiting and false once none waits.
void setWaitingReleaseTimer(std::function<void(bool waiting)> timer);
// Whether the holder named by the latest conflict this process met (a lock refused, another holder found) could not
// give that lock back yet: its release waits for the write access.
bool HolderReleaseWaits(std::string_view identity);

// ---- Comma texts of ids ----

// True when allCounts is set, ids is not empty and the text holds "all"; otherwise when any id is an item of text.
bool ItemListsIntersect(std::string_view commaText, const std::vector<std::string>& ids, bool allCounts);
// The comma text with the ids it lacks appended in the order of ids; changed tells whether anything was added.
std::string AddItemsToList(std::string_view commaText, const std::vector<std::string>& ids, bool& changed);
// The comma text without the ids; changed tells whether anything was removed.
std::string RemoveItemsFromList(std::string_view commaText, const std::vector<std::string>& ids, bool& changed);

// How often the record-lock files of the process were read: each lock or release of records reads and rewrites its
// file, a cost that tests of changes to many records watch.
std::int64_t RecordLockFileReads();
// How often the record-lock files of the process were opened, for any reading or writing.
std::int64_t RecordLockFileOpens();

class TItemsLock
{
public:
    static constexpr int kLock = 1;
    static constexpr int kUnlock = 2;

    // Takes the current identity, shares writeAccess (reference count raised) and reads its own line, unless
    // another running program holds this identity: then the line is that program's.
    TItemsLock(std::string lockFilePath, TAccessProtection* writeAccess);
    // Releases everything this workstation holds, then the write-access lock.
    ~TItemsLock();
    TItemsLock(const TItemsLock&) = delete;
    TItemsLock& operator=(const TItemsLock&) = delete;

    // Locks (kLock) or unlocks (kUnlock) the ids ("all" for the whole database); answers the conflicting identity,
    // "*" when the files were out of reach, empty on success. The list is changed: when locking it keeps exactly
    // the ids this call took, so unlocking with the same list later frees only those. Unlocking makes one attempt at
    // the write access: refused, it answers "*" and the release waits (releaseLater).
    [[nodiscard]] std::string setDBAccess(int action, std::vector<std::string>* ids);
    // The nested whole-database lock; the file is touched only at the outermost level.
    [[nodiscard]] std::string lockAll();
    void unlockAll();
    // Unlocks everything this workstation holds; false only when the file was out of reach.
    bool releaseAll();
    // Gives the ids back once the write access can be had: for a release that could not take it now. Ids this object
    // does not hold are left alone. A lock of such an id before then takes it again.
    void releaseLater(const std::vector<std::string>& ids);
    // The ids whose release waits for the write access.
    const std::vector<std::string>& releasesWaiting() const { return m_releasesWaiting; }
    // For a run that holds the write access from start to end: until the run ends, every lock object of this file in
    // the process reads and changes one copy of it, read now, instead of the file; the end writes the copy back once
    // when it changed. Nobody can change the file meanwhile (that takes the write access, which the run keeps), so
    // every lock and conflict comes out as with the file. Runs nest. False when the write access or the file is out
    // of reach: the locks then go to the file one by one, and endRun is not called.
    [[nodiscard]] bool beginRun();
    static void endRun(const std::string& lockFilePath);
    // The first other workstation that holds anything (read without the write-access lock); empty when none.
    std::string findOtherHolder() const;
    // This identity's list in the file.
    std::string readOwnEntry();
    // Removes the lines left by crashed instances of this workstation; the number removed, -1 when the file was out
    // of reach. Opening a database runs it.
    int releaseLeftInstances();
    // Another running program held this identity when this object was made.
    bool sharesIdentity() const { return m_sharedIdentity; }
    // Another running program holds this identity now.
    bool otherInstanceRunning() const;
    // Takes out of ids every id the own entry already holds.
    void dropOwnItems(std::vector<std::string>& ids) const;

    // The ids this object holds.
    const std::string& ownEntry() const { return m_ownEntry; }
    const std::string& identity() const { return m_identity; }
    const std::string& lockFilePath() const { return m_lockFilePath; }
    int allNesting() const { return m_allNesting; }

private:
    // Action of setDBAccess that only removes the lines of crashed instances.
    static constexpr int kTidy = 0;
    std::string access(int action, std::vector<std::string>* ids, int* removed);
    bool isLeftInstance(int fd, const std::string& name) const;
    friend void releaseWaitingRecordLocks(const TAccessProtection& writeAccess);
    friend bool RetryWaitingReleases();
    // The waiting ids among these leave the list of waiting releases; answers them.
    std::vector<std::string> takeBackWaiting(const std::vector<std::string>& ids);
    void setReleasesWaiting(std::vector<std::string> ids);
    // Tells the held-locks record what this object holds, its waiting releases left out.
    void noteHeld() const;
    void releaseWaiting();

    std::string m_ownEntry;
    std::string m_identity;
    std::string m_lockFilePath;
    TAccessProtection* m_writeAccess = nullptr;
    int m_allNesting = 0;
    int m_presenceFd = -1; // this run's presence mark of the identity, shared with its other lock objects
    bool m_sharedIdentity = false;
    bool m_ending = false; // the destructor runs: a release waits for the write access, nothing retries it later
    std::vector<std::string> m_releasesWaiting; // held ids given back while the write access was out of reach
};
