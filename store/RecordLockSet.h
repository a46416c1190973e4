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
