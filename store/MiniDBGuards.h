#pragma once
// Scope guards for the three brackets of a database change: the write access, a record's lock and the update
// bracket. Each ends what it began when its scope ends, on an early return and on a thrown exception alike: a write
// access or record lock left held blocks every other workstation. Declared in the order the brackets are taken, they
// end in the reverse order. end() and unlock() end one early, where a later step must run without it.
#include "store/SaveOutcome.h"

#include <cstdint>
#include <string>

class QWidget;
class TMiniDB;

// The database's write access. Re-entrant: inside a held access a guard takes a further ticket, and the lock file is
// released when the outermost ticket comes back.
class TWriteAccess
{
public:
    explicit TWriteAccess(TMiniDB& db, QWidget* waitParent = nullptr);
    ~TWriteAccess() { end(); }
    TWriteAccess(const TWriteAccess&) = delete;
    TWriteAccess& operator=(const TWriteAccess&) = delete;

    // False when the access was refused (the caller shows the refusal; there is nothing to end) or has ended.
    bool held() const { return m_held; }
    std::int32_t ticket() const { return m_ticket; }
    // Returns the ticket now.
    void end();
    // A callee that was handed the ticket returned it already (a refused link): nothing is left to end.
    void markReturned() { m_held = false; }

private:
    friend class TRecordLock;

    TMiniDB& m_db;
    std::int32_t m_ticket = 0;
    bool m_held = false;
};

// An update bracket: changes inside are written back and saved once, when the outermost bracket ends. Its end hands
// back what the saves inside it and at its end came to; a record lock refused inside ends it early (and saves), and
// outcome() tells that end's.
class TUpdateBracket
{
public:
    explicit TUpdateBracket(TMiniDB& db);
    ~TUpdateBracket() { (void)end(); }
    TUpdateBracket(const TUpdateBracket&) = delete;
    TUpdateBracket& operator=(const TUpdateBracket&) = delete;

    bool open() const { return m_open; }
    TMiniDB& db() const { return m_db; }
    // Ends the bracket now; the outermost end writes the current record back and saves. Refused when a save of the
    // bracket's change was refused: memory then holds the file as it is.
    const TSaveOutcome& end();
    // Ends the bracket without its change: nothing of it is saved or logged, and memory holds the file as it is (the
    // whole change goes where this bracket is inside another). The write access and record locks stay the caller's
    // guards' to give back.
    void abandon();
    bool abandoned() const { return m_abandoned; }
    const TSaveOutcome& outcome() const { return m_outcome; }

private:
    friend class TRecordLock;
    // Ended by the database itself (a refused record lock ends the bracket it was taken in).
    void endedByDatabase();

    TMiniDB& m_db;
    int m_failedBefore = 0;
    bool m_open = true;
    bool m_abandoned = false;
    TSaveOutcome m_outcome;
};

// A record's lock ("edited here"), taken under a held write access. A refusal follows the lock protocol: the update
// bracket (when given) and the write access end at once and the refusal is shown when asked; the guards given are
// marked ended, so that nothing ends twice. A record this workstation held before counts as locked and is unlocked
// at the end as well.
class TRecordLock
{
public:
    TRecordLock(TMiniDB& db, std::int32_t id, bool showMessage, TWriteAccess& access, TUpdateBracket* update = nullptr);
    ~TRecordLock() { unlock(); }
    TRecordLock(const TRecordLock&) = delete;
    TRecordLock& operator=(const TRecordLock&) = delete;

    bool locked() const { return m_locked; }
    // Releases the lock now; the current record is written back and saved unless an update bracket is open.
    void unlock();
    // Leaves the lock held past the guard's end: a page that stays in edit mode keeps its record announced.
    void keep() { m_locked = false; }

private:
    TMiniDB& m_db;
    std::int32_t m_id = 0;
    bool m_locked = false;
};
