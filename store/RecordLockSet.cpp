/*
 * Takes record locks through the database's TItemsLock and remembers which ones were granted, so
 * that unlock() gives back just those. A set tries the whole database first and falls back to
 * single records. A run keeps the path of its lock file from beginRun() until endRun().
 */
#include "store/RecordLockSet.h"

#include "store/ItemLockUnit.h"
#include "store/MiniDBUnit.h"

#include <algorithm>

std::string TRecordLockSet::lockAll()
{
    TItemsLock* lock = m_db.itemsLock();
    if (!lock)
        return "*";
    std::string conflict = lock->lockAll();
    m_all = conflict.empty();
    return conflict;
}

std::string TRecordLockSet::lockAllOrRecords(const std::vector<std::int32_t>& ids)
{
    if (lockAll().empty())
        return {};
    return lockRecords(ids);
}

std::string TRecordLockSet::lockRecords(const std::vector<std::int32_t>& ids)
{
    TItemsLock* lock = m_db.itemsLock();
    if (!lock)
        return "*";
    std::vector<std::string> items;
    for (std::int32_t id : ids) {
        std::string item = std::to_string(id);
        // Ids of 0 or below and repeats are dropped: 5, 0, 5, 7 asks for "5" and "7".
        if (id > 0 && std::find(items.begin(), items.end(), item) == items.end())
            items.push_back(std::move(item));
    }
    if (items.empty())
        return {};
    std::string conflict = lock->setDBAccess(TItemsLock::kLock, &items);
    if (conflict.empty())
        m_taken.insert(m_taken.end(), items.begin(), items.end());
    return conflict;
}

void TRecordLockSet::unlock()
{
    TItemsLock* lock = m_db.itemsLock();
    if (lock && m_all)
        lock->unlockAll();
    if (lock && !m_taken.empty())
        (void)lock->setDBAccess(TItemsLock::kUnlock, &m_taken);
    m_all = false;
    m_taken.clear();
}

TRecordLockRun::TRecordLockRun(TMiniDB& db)
{
    if (TItemsLock* lock = db.itemsLock(); lock && lock->beginRun())
        m_lockFilePath = lock->lockFilePath();
}

void TRecordLockRun::end()
{
    if (!m_lockFilePath.empty())
        TItemsLock::endRun(m_lockFilePath);
    // Clearing the path makes a second end(), such as the destructor's, do nothing.
    m_lockFilePath.clear();
}
