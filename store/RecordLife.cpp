// Records coming into being and going: new records (last id + 1, never reused), soft deletion, the final purge that
// leaves a tombstone, GUIDs, lookups and lists of ids by kind.
#include "store/MiniDBUnit.h"

#include "foundation/Base32.h"
#include "foundation/DateClock.h"
#include "foundation/ItemListUnit.h"
#include "foundation/NumberParse.h"
#include "foundation/StringCuts.h"
#include "store/ItemKinds.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBTexts.h"
#include "store/RecordFieldText.h"
#include "store/RecordLockSet.h"

#include <cstdio>
#include <algorithm>
#include <climits>
#include <cstring>

namespace
{

// The id in hexadecimal (at least 4 digits), ".", and the 64 bits of the local date-time in 16 hexadecimal digits.
std::string makeRecordGuid(std::int32_t id)
{
    const TDateTime now = nowLocal();
    std::uint64_t bits = 0;
    // The date-time is copied bit for bit, not converted, so the 16 digits are the image of its
    // memory and cannot be read as a decimal time.
    std::memcpy(&bits, &now, sizeof bits);
    char text[48];
    // Padding sets a minimum width, not a limit: id 26 gives "001A." and id 70000 gives "11170.".
    // findByGuid reads the id back from this head.
    std::snprintf(text, sizeof text, "%04X.%016llX", static_cast<unsigned>(id), static_cast<unsigned long long>(bits));
    return text;
}

// The value of a head of hexadecimal digits; 0 when it is none or too large for an id.
std::int32_t hexId(std::string_view text)
{
    // Eight hexadecimal digits fill 32 bits; a longer head could not be an id.
    if (text.empty() || text.size() > 8)
        return 0;
    std::uint32_t v = hexToInt(text.data(), static_cast<int>(text.size()));
    // The largest head accepted is 7FFFFFFF; from 80000000 on the cast would give a negative id.
    return v == 0xFFFFFFFFu || v > 0x7FFFFFFFu ? 0 : static_cast<std::int32_t>(v);
}

} // namespace

// ---- creation ----

std::int32_t TMiniDB::newRecord(std::uint8_t kind)
{
    const std::int32_t id = appendRecordLine(kind);
    if (id == 0)
        return 0;
    // The creation time goes into "cd" as UTC text and the id of the logged-in user into "cu",
    // once the line exists.
    setField(id, "cd", recordtext::utcStampNow());
    setField(id, "cu", std::to_string(storeSession().LoggedInUserId));
    return id;
}

std::int32_t TMiniDB::newNamedRecord(std::uint8_t kind, std::string_view name, std::string_view secondName)
{
    const std::int32_t id = newRecord(kind);
    if (id == 0)
        return 0;
    // The first name is written even when empty, whereas "n2" is set only when there is a second
    // name.
    setField(id, "n", name);
    if (!secondName.empty())
        setField(id, "n2", secondName);
    return id;
}

bool TMiniDB::ensureRecord(std::int32_t id, std::uint8_t kind)
{
    // An id past the limit would make the file unloadable (and the per-id tables huge).
    if (!m_records || id <= 0 || id > kMaxRecordId || kind == 0)
        return false;
    // The last id is raised even when the record already exists, because new records are numbered
    // from it and must not meet an id entered here.
    if (id > m_lastId)
        m_lastId = id;
    TRecordIndex::Entry& entry = indexEntry(id);
    // Only an id without a line gets one, such as "i=12,c=3", so a repeated call adds no second
    // line for the same id.
    if (entry.line < 0) {
        entry.line = m_records->add("i=" + std::to_string(id) + ",c=" + std::to_string(kind));
        m_index.counted();
        m_modified = true;
    }
    entry.kind = kind;
    entry.active = true;
    // A client found without a settings record may have one now (findSettingsRecord keeps "none" as -1).
    if (kind == kKindSettings && m_settingsRecordId < 0)
        m_settingsRecordId = 0;
    // -1 means the kind has not been counted yet; adding one to it would turn "unknown" into a
    // count of 0.
    if (m_kindCount[kind] != -1)
        ++m_kindCount[kind];
    return true;
}

void TMiniDB::ensureGuid(std::int32_t id, std::string& guid, std::string_view given)
{
    // Emptied first, so the caller gets an empty text when the record cannot be made current.
    guid.clear();
    if (!ensureCurrent(id))
        return;
    guid = getField(id, "GUID");
    // A given GUID replaces the stored one; without it, a stored GUID is kept and a new one is
    // made only when the field is empty.
    if (guid.empty() || !given.empty()) {
        guid = given.empty() ? makeRecordGuid(id) : std::string(given);
        setField(id, "GUID", guid);
    }
}

// ---- deletion ----

bool TMiniDB::deleteRecord(std::int32_t id)
{
    if (id < 1)
        return true;
    writeKeptOf(id);
    if (!ensureCurrent(id))
        return false;
    TUpdateBracket update(*this);
    // m_fields holds the fields of whichever record is current, so this record is made current
    // again after the link removal, before "v" is written. If either step fails, the record stays
    // active.
    bool done = removeAllLinks(id, false) && ensureCurrent(id);
    if (done) {
        // The flag is cleared in the record and in the index together, as listings go by the
        // index. Unlike a purge, the other fields stay.
        m_fields.setValueX("v", "0");
        m_currentChanged = true;
        indexEntry(id).active = false;
    }
    return done;
}

bool TMiniDB::deleteRecordLocked(std::int32_t id)
{
    if (id <= 0)
        return true;
    TWriteAccess access(*this);
    if (!access.held())
        return false;
    (void)reloadDB();
    // Declared after the write access it refers to, so it is destroyed first and the lock never
    // outlives the access.
    TRecordLock lock(*this, id, true, access);
    if (!lock.locked())
        return false;
    return deleteRecord(id);
}

bool TMiniDB::purgeRecord(std::int32_t id)
{
    if (id <= 0)
        return true;
    writeKeptOf(id);
    if (!ensureCurrent(id))
        return false;
    // A tombstone stays as it is: purging it again would overwrite its former kind with 99.
    if (strToByte0(m_fields.getValue("c")) == kKindPurged)
        return true;
    TUpdateBracket update(*this);
    // The links go while the record still has its fields; if that fails, no tombstone is written.
    bool done = removeAllLinks(id, true);
    if (done) {
        removeMotherDaughterEntries(id);
        done = ensureCurrent(id);
    }
    if (done) {
        // The former kind must be read before the fields are cleared. A record 12 of kind 7
        // becomes i=12, c=99, v=0, co=7, followed by the time and the user of the purge.
        const std::uint8_t oldKind = strToByte0(m_fields.getValue("c"));
        m_fields.clear();
        m_fields.add("i=" + std::to_string(id));
        m_fields.add("c=" + std::to_string(kKindPurged));
        m_fields.add("v=0");
        m_fields.add("co=" + std::to_string(oldKind));
        m_fields.add("utc=" + doubleToBase32(nowUtc()));
        m_fields.add("ui=" + std::to_string(storeSession().LoggedInUserId));
        m_currentChanged = true;
        // The entry keeps its line, so the id stays taken. Clearing the stale mark keeps the
        // emptied list text from being made anew.
        TRecordIndex::Entry& entry = indexEntry(id);
        entry.kind = kKindPurged;
        entry.active = false;
        entry.name.clear();
        entry.listText.clear();
        entry.listTextStale = false;
    }
    return done;
}

int TMiniDB::purgeDeleted(bool quiet)
{
    TWriteAccess access(*this);
    if (!access.held()) {
        if (!quiet)
            ShowExclusiveAccessRefused({});
        return 0;
    }
    TRecordLockSet locks(*this);
    // An empty text means that every lock was obtained; any other text is passed on to the refusal
    // message.
    std::string conflict = locks.lockAll();
    if (!conflict.empty()) {
        // Write access is given up before the message, so it is not held while that is shown.
        access.end();
        if (!quiet)
            ShowExclusiveAccessRefused(conflict);
        return 0;
    }
    (void)reloadDB();
    // Off during the loop and on again before the one flush and save at the end, which still
    // happens under the locks.
    m_saveAtOnce = false;
    int count = 0;
    // The walk goes by id, and a purged record keeps its line, so purging does not disturb the
    // step to the next id.
    for (std::int32_t id = m_index.nextId(0); id > 0; id = m_index.nextId(id)) {
        // Tombstones are not active either, but they are purged already.
        if (kindOfId(id) == kKindPurged || !ensureCurrent(id) || isActive(id))
            continue;
        if (purgeRecord(id))
            ++count;
    }
    m_saveAtOnce = true;
    flushCacheAndSaveDB();
    locks.unlock();
    return count;
}

// ---- lookups ----

std::int32_t TMiniDB::findByGuid(std::string_view guid, std::uint8_t kind)
{
    if (guid.empty())
        return 0;
    // The head usually names the record: "001A." leads straight to id 26, whose stored GUID must
    // still match in full.
    const std::size_t dot = guid.find('.');
    if (dot != std::string_view::npos && dot >= 1) {
        const std::int32_t id = hexId(guid.substr(0, dot));
        if (id >= 1 && getField(id, "GUID") == guid)
            return id;
    }
    // A GUID handed to ensureGuid need not carry the record's id, so the records are searched one
    // by one, deleted ones included.
    TItemList ids;
    if (kind != 0)
        (void)listIdsOfClass(kind, ids);
    else
        listAllIds(ids, false);
    for (TItemValue id : ids)
        if (getField(static_cast<std::int32_t>(id), "GUID") == guid)
            return static_cast<std::int32_t>(id);
    return 0;
}

std::int32_t TMiniDB::findByName(std::string_view name, std::uint8_t kind, std::int32_t excluded)
{
    const std::string wanted = upperCaseQuick(trimStr(std::string(name)));
    TItemList ids;
    (void)listIdsOfClass(kind, ids);
    for (TItemValue v : ids) {
        const auto id = static_cast<std::int32_t>(v);
        // The list also holds deleted records, whose names are free for use again; the excluded id
        // lets a record be compared with all others but itself.
        if (id == excluded || !isActive(id))
            continue;
        if (upperCaseQuick(getField(id, "n")) == wanted)
            return id;
    }
    return 0;
}

std::int32_t TMiniDB::findByFieldValue(std::uint8_t kind, std::string_view key, std::string_view value, bool exactCase)
{
    TItemList ids;
    if (kind != 0)
        (void)listActiveIdsOfClass(kind, ids);
    else
        listAllIds(ids, true);
    const std::string wanted = exactCase ? std::string(value) : upperCaseQuick(std::string(value));
    for (TItemValue v : ids) {
        const auto id = static_cast<std::int32_t>(v);
        std::string field = getField(id, key);
        if (!exactCase)
            field = upperCaseQuick(std::move(field));
        if (field == wanted)
            return id;
    }
    return 0;
}

std::int32_t TMiniDB::findInList(const TItemList& ids, std::string_view key, std::string_view value)
{
    // The comparison is exact in case, and inactive records in the list are matched too.
    for (TItemValue v : ids)
        if (getField(static_cast<std::int32_t>(v), key) == value)
            return static_cast<std::int32_t>(v);
    return 0;
}

// ---- id lists ----

std::int32_t TMiniDB::knownCountCapacity(std::uint8_t kind) const
{
    // Ten places are spare for records added since: a count of 40 gives 50. An uncounted kind gets
    // half the table's ids plus one, so 1001 give 501.
    if (m_kindCount[kind] != -1)
        return m_kindCount[kind] + 10;
    return static_cast<std::int32_t>(m_index.idCapacity() / 2 + 1);
}

bool TMiniDB::fillIdList(std::uint8_t kind, bool onlyActive, TItemList& ids)
{
    ids.clear();
    // The capacity is never reduced: a list with room for 200 keeps it when 50 would do.
    if (!ids.setCapacity(std::max(ids.capacity(), knownCountCapacity(kind))))
        return false;
    std::int32_t ofKind = 0;
    for (std::int32_t id = m_index.nextId(0); id > 0; id = m_index.nextId(id)) {
        if (kindOfId(id) != kind)
            continue;
        // Counted before the active test, so the stored count covers deleted records whichever
        // list was asked for.
        ++ofKind;
        if (onlyActive && !isActive(id))
            continue;
        if (ids.count() == ids.capacity() && !ids.setCapacity(ids.capacity() + 100))
            return false;
        (void)ids.add(id);
    }
    // Reached only after a full walk; when the list cannot grow, the earlier count stays.
    m_kindCount[kind] = ofKind;
    return true;
}

std::unique_ptr<TItemList> TMiniDB::newIdListOfClass(std::uint8_t kind)
{
    // The caller owns the list and never gets null, but a failed fill is not reported and leaves
    // the list empty or short.
    auto ids = std::make_unique<TItemList>();
    (void)listIdsOfClass(kind, *ids);
    return ids;
}

bool TMiniDB::listIdsOfClass(std::uint8_t kind, TItemList& ids)
{
    return fillIdList(kind, false, ids);
}

bool TMiniDB::listActiveIdsOfClass(std::uint8_t kind, TItemList& ids)
{
    return fillIdList(kind, true, ids);
}

void TMiniDB::listAllIds(TItemList& ids, bool onlyActive)
{
    ids.clear();
    for (std::int32_t id = m_index.nextId(0); id > 0; id = m_index.nextId(id))
        if (kindOfId(id) != 0 && (!onlyActive || isActive(id)))
            (void)ids.add(id);
}

std::int32_t TMiniDB::firstActiveIdOfClass(std::uint8_t kind)
{
    if (kind == 0)
        return 0;
    // Ids are walked in ascending order, so the lowest matching one is returned.
    for (std::int32_t id = m_index.nextId(0); id > 0; id = m_index.nextId(id))
        if (kindOfId(id) == kind && isActive(id))
            return id;
    return 0;
}

int TMiniDB::countActive(std::uint8_t kind)
{
    int count = 0;
    // Counted afresh on each call, since m_kindCount includes deleted records.
    for (std::int32_t id = m_index.nextId(0); id > 0; id = m_index.nextId(id))
        if (kindOfId(id) == kind && isActive(id))
            ++count;
    return count;
}

int TMiniDB::countActiveInList(const TItemList& ids) const
{
    int count = 0;
    // The range is tested before the cast, which could otherwise turn a large value into another
    // record's id. An id listed twice counts twice.
    for (TItemValue id : ids)
        if (id > 0 && id <= INT32_MAX && isActive(static_cast<std::int32_t>(id)))
            ++count;
    return count;
}
