/*
 * Begins and ends the write access, the update bracket and the record lock, with a flag in each
 * guard that turns a second end into nothing. A refused lockItem has already ended the access and
 * any open bracket it was told of, so TRecordLock only marks those guards as ended.
 */
#include "store/MiniDBGuards.h"

#include "store/MiniDBUnit.h"

TWriteAccess::TWriteAccess(TMiniDB& db, QWidget* waitParent) : m_db(db)
{
    m_held = m_db.beginWriteAccess(waitParent, m_ticket);
}

void TWriteAccess::end()
{
    if (!m_held)
        return;
    m_held = false;
    m_db.endWriteAccess(m_ticket);
}

TUpdateBracket::TUpdateBracket(TMiniDB& db) : m_db(db), m_failedBefore(db.failedSaves())
{
    m_db.beginUpdate();
}

const TSaveOutcome& TUpdateBracket::end()
{
    if (!m_open)
        return m_outcome;
    m_db.endUpdate();
    endedByDatabase();
    return m_outcome;
}

void TUpdateBracket::abandon()
{
    if (!m_open)
        return;
    m_open = false;
    m_abandoned = true;
    m_db.abandonUpdate();
}

void TUpdateBracket::endedByDatabase()
{
    m_open = false;
    // Failed saves are told by count: 2 at the start and 3 now means one failed inside, and its
    // outcome is taken over.
    if (m_db.failedSaves() != m_failedBefore)
        m_outcome = m_db.lastSaveOutcome();
}

TRecordLock::TRecordLock(TMiniDB& db, std::int32_t id, bool showMessage, TWriteAccess& access, TUpdateBracket* update)
    : m_db(db), m_id(id)
{
    const bool withUpdate = update && update->m_open;
    m_locked = m_db.lockItem(id, showMessage, access.m_ticket, withUpdate);
    if (m_locked)
        return;
    // lockItem has ended both already.
    if (withUpdate)
        update->endedByDatabase();
    access.m_held = false;
}

void TRecordLock::unlock()
{
    if (!m_locked)
        return;
    m_locked = false;
    m_db.unlockItem(m_id);
}
