// Copies of records: the items of a record as stored, replacing a record's fields (imports), duplicates within the
// database, and the check for records that share an external id.
#include "store/MiniDBUnit.h"

#include "foundation/ItemListUnit.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBTexts.h"
#include "store/RecordFieldText.h"
#include "store/RecordLockSet.h"
#include "store/StoredValue.h"

#include <map>
#include <utility>

namespace
{

// Deletes every item of the key from the list.
void deleteAll(TStringList& items, std::string_view key)
{
    // Backwards, so that an erased item does not shift those still to be visited.
    for (int i = items.count() - 1; i >= 0; --i)
        if (recordtext::equalsNoCase(recordtext::keyOfItem(items[i]), key))
            items.erase(i);
}

void deleteLinkLists(TStringList& items)
{
    for (int i = items.count() - 1; i >= 0; --i)
        if (recordtext::linkKindOfKey(recordtext::keyOfItem(items[i])) >= 0)
            items.erase(i);
}

} // namespace

// The list is emptied before anything can fail, so after false it holds no items of another
// record.
bool TMiniDB::copyFieldsTo(std::int32_t id, TStringList& items)
{
    items.clear();
    writeKeptOf(id);
    if (!ensureCurrent(id))
        return false;
    for (int i = 0; i < m_fields.count(); ++i)
        items.add(m_fields[i]);
    return true;
}

void TMiniDB::replaceFields(TStringList* items, std::int32_t id)
{
    if (!items || id == 0)
        return;
    TWriteAccess access(*this);
    if (!access.held())
        return;
    (void)reloadDB();
    writeKeptOf(id);
    if (!ensureCurrent(id))
        return;
    TRecordLockSet locks(*this);
    if (!locks.lockRecords({id}).empty())
        return;
    // The caller's list itself is changed here, but not before the lock is held; after an earlier
    // return it is as it was passed in.
    for (const char* key : {"i", "c", "GUID"})
        deleteAll(*items, key);
    deleteLinkLists(*items);

    // Identity and links of the record stay; the first item of a key counts.
    const std::string ownId = m_fields.getValue("i");
    // All of the record's own values are copied out before m_fields is cleared below.
    const std::string ownKind = m_fields.getValue("c");
    const std::string ownGuid = m_fields.getValue("GUID");
    std::vector<std::string> ownLinks;
    for (int i = 0; i < m_fields.count(); ++i) {
        std::string_view key = recordtext::keyOfItem(m_fields[i]);
        // Keeps a link list only if it is the first item of its key and has a value, the one that
        // getValue() would read.
        if (recordtext::linkKindOfKey(key) >= 0 && m_fields.indexOfName(key) == i && !m_fields.getValue(key).empty())
            ownLinks.push_back(m_fields[i]);
    }
    m_fields.clear();
    m_currentChanged = true;
    m_fields.add("i=" + ownId);
    m_fields.add("c=" + ownKind);
    if (!ownGuid.empty())
        m_fields.add("GUID=" + ownGuid);
    // An imported "v" of "0" makes the record inactive in the index below; a missing "v" or any
    // other value makes it active.
    for (int i = 0; i < items->count(); ++i)
        m_fields.add((*items)[i]);
    for (std::string& link : ownLinks)
        m_fields.add(std::move(link));
    // The new items may rename, delete or restore the record: the index and the texts follow at once.
    indexEntry(id).active = m_fields.getValue("v") != "0";
    updateCachedTexts();

    // Saved before the record lock is released, so nobody can lock the record and read its old
    // state.
    flushCacheAndSaveDB();
    locks.unlock();
}

std::int32_t TMiniDB::importRecord(std::uint8_t kind, std::string_view guid, TStringList* items)
{
    TWriteAccess access(*this);
    if (!access.held())
        return 0;
    (void)reloadDB();
    TUpdateBracket update(*this);
    // Searched after the reload, so that a record another workstation has just made with this GUID
    // is found and not made twice.
    std::int32_t id = findByGuid(guid, kind);
    if (id == 0) {
        // The GUID must be set before replaceFields(), which drops any GUID in the items and keeps
        // the record's own.
        id = newRecord(kind);
        if (id != 0)
            setField(id, "GUID", guid);
    }
    if (id != 0)
        replaceFields(items, id);
    return id;
}

std::int32_t TMiniDB::duplicateRecord(std::int32_t id, bool asCopy, bool withDoorLinksOfCylinder)
{
    if (id == 0)
        return 0;
    TWriteAccess access(*this);
    if (!access.held())
        return 0;
    (void)reloadDB();
    TUpdateBracket update(*this);
    writeKeptOf(id);
    std::int32_t copyId = 0;
    const std::uint8_t kind = getClass(id);
    std::vector<std::pair<std::uint8_t, std::vector<std::int32_t>>> keptLinks;
    std::vector<std::int32_t> partners;
    TRecordLockSet locks(*this);
    bool locked = false;
    if (kind != 0 && ensureCurrent(id)) {
        // An int counter, since an 8-bit one would wrap after 255 and never end the loop. Link
        // kinds 5, 10 and 11 are not copied; kind 3 of a class 6 record only on request.
        for (int k = 0; k <= 255; ++k) {
            if (k == 5 || k == 10 || k == 11 || (k == 3 && kind == 6 && !withDoorLinksOfCylinder))
                continue;
            TItemList ids;
            getLinks(id, static_cast<std::uint8_t>(k), ids);
            if (ids.count() == 0)
                continue;
            std::vector<std::int32_t> list;
            for (TItemValue v : ids)
                list.push_back(static_cast<std::int32_t>(v));
            partners.insert(partners.end(), list.begin(), list.end());
            keptLinks.emplace_back(static_cast<std::uint8_t>(k), std::move(list));
        }
        // All partners are locked before the copy is made; if one cannot be, there is no copy and
        // the result is 0.
        locked = locks.lockRecords(partners).empty();
    }
    // The record is made current again because reading the links may have moved to another one.
    if (locked && ensureCurrent(id)) {
        // A separate list is needed: m_fields holds the new record once that becomes current. The
        // items removed next belong to the original alone, and the new record has its own "i" and
        // "c".
        TQStringList copy = m_fields;
        for (const char* key : {"i", "c", "bc", "GUID", "extID", "own"})
            deleteAll(copy, key);
        // The copy starts with its full number: "total" 10 and "cnt" 3 become "cnt" 10. A record
        // without "cnt" gets none.
        if (!copy.getValue("cnt").empty())
            copy.setValueX("cnt", copy.getValue("total"));
        deleteLinkLists(copy);

        copyId = newRecord(kind);
        if (copyId != 0 && ensureCurrent(copyId)) {
            for (int i = 0; i < copy.count(); ++i)
                m_fields.add(copy[i]);
            m_currentChanged = true;
            if (asCopy) {
                // The name is decoded before the suffix is added and encoded again as a whole,
                // because fields hold the encoded form.
                const std::string name = decodeStoredValue(m_fields.getValue("n")) + " *" + MiniDBText(10) + "*";
                m_fields.setValueX("n", encodeStoredValue(name));
            }
            updateCachedTexts();
            // Links are set through setLinks() instead of being copied as items, which is why
            // deleteLinkLists() removed them above.
            for (const auto& [linkKind, list] : keptLinks) {
                TItemList ids;
                for (std::int32_t partner : list)
                    (void)ids.add(partner);
                std::string conflict;
                setLinks(conflict, copyId, kind, linkKind, &ids, false);
            }
        }
    }
    // Saved while the partners are still locked.
    update.end();
    locks.unlock();
    return copyId;
}

void TMiniDB::checkDuplicateExtIDs(std::string& report)
{
    report.clear();
    std::map<std::string, std::string> firstNames; // extID -> "n" of the first record holding it
    for (std::int32_t id = m_index.nextId(0); id > 0; id = m_index.nextId(id)) {
        std::string ext = getField(id, "extID");
        if (ext.empty())
            continue;
        // try_emplace() inserts only for a new extID and otherwise returns the first holder's
        // entry. Three records with one extID thus give two lines, the second and the third each
        // against the first.
        auto [it, first] = firstNames.try_emplace(ext, std::string());
        if (first) {
            it->second = getField(id, "n");
            continue;
        }
        report += "Ext.ID. " + ext + " :   " + getField(id, "n") + "  <=>  " + it->second + "\r";
    }
}
