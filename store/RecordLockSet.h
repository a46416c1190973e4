#pragma once
// The record locks that one multi-record change holds for its whole duration: the whole database when no other
// workstation holds locks, else each record involved. Released when the set ends.
#include <cstdint>
#include <string>
#include <vector>

class TMiniDB;

class TRecordLockSet
{
public:
    explicit TRecordLockSet(TMiniDB& db) : m_db(db) {}
    ~TRecordLockSet() { unlock(); }
    TRecordLockSet(const TRecordLockSet&) = delete;
    TRecordLockSet& operator=(const TRecordLockSet&) = delete;

    // Takes the whole-database lock, or the records' locks when another workstation holds locks. Answers the
    // conflicting identity ("*" when the lock files are out of reach), empty on success.
    [[nodiscard]] std::string lockAllOrRecords(const std::vector<std::int32_t>& ids);
    [[nodiscard]] std::string lockRecords(const std::vector<std::int32_t>& ids);
    [[nodiscard]] std::string lockAll();
    void unlock();

private:
    TMiniDB& m_db;
    bool m_all = false;
    std::vector<std::string> m_taken; // exactly the ids this set locked
};

// A run that holds the write access from start to end and locks record by record (a bulk tool): the record lock sets
// inside it work on one copy of the record-lock file, read when the run begins and written back once when it ends,
// instead of opening and rewriting the file for every record. Other workstations cannot take or give back locks
// while the write access is held, so nothing they rely on changes: a record one of them holds is refused as before.
// Without a lock file, or with one out of reach, the sets go to the file as before.
class TRecordLockRun
{
public:
    explicit TRecordLockRun(TMiniDB& db);
    ~TRecordLockRun() { end(); }
    TRecordLockRun(const TRecordLockRun&) = delete;
    TRecordLockRun& operator=(const TRecordLockRun&) = delete;

    // Writes the copy back now when it changed.
    void end();

private:
    std::string m_lockFilePath; // empty when the run holds no copy
};
