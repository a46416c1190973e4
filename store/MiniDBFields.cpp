// Field access beyond the basic getters and setters: conversions, the per-record "ini" settings text, the settings
// record, and putting back a logged record line.
#include "store/MiniDBUnit.h"

#include "foundation/NumberParse.h"
#include "store/ItemKinds.h"
#include "store/MiniDBGuards.h"
#include "store/RecordFieldText.h"
#include "store/StoredValue.h"

// Marks the record changed though no field was set, so that flushCache finds a change to write
// back.
void TMiniDB::touchRecord(std::int32_t id)
{
    if (id == 0 || !ensureCurrent(id))
        return;
    m_currentChanged = true;
    flushCache();
}

std::string TMiniDB::getFieldByLetter(std::int32_t id, char letter)
{
    if (!ensureCurrent(id))
        return {};
    return decodeStoredValue(m_fields.getValue(letter));
}

std::int32_t TMiniDB::getIntField(std::int32_t id, std::string_view key)
{
    return recordtext::int32Or0(getField(id, key));
}

std::int32_t TMiniDB::getKeySystem(std::int32_t id)
{
    std::int32_t v = getIntField(id, "ks");
    return v >= 1 ? v : 0;
}

std::int32_t TMiniDB::getKeySystemInt(std::int32_t id)
{
    std::int32_t v = getIntField(id, "ks");
    return v >= 0 ? v : 0;
}

std::string TMiniDB::getName(std::int32_t id)
{
    return getField(id, "n");
}

std::string TMiniDB::getNameIfActive(std::int32_t id)
{
    return isActive(id) ? getField(id, "n") : std::string();
}

std::string TMiniDB::getRemarks(std::int32_t id)
{
    if (!ensureCurrent(id))
        return {};
    std::string stored = m_fields.getValue("r");
    return stored.empty() ? stored : decodeStoredValue(stored);
}

void TMiniDB::setIntField(std::int32_t id, std::string_view key, std::int64_t value)
{
    setField(id, key, std::to_string(value));
}

void TMiniDB::setFieldIfEmpty(std::int32_t id, std::string_view key, std::string_view value)
{
    if (id != 0 && !key.empty() && !value.empty() && getField(id, key).empty())
        setField(id, key, value);
}

void TMiniDB::setFieldIfValue(std::int32_t id, std::string_view key, std::string_view value)
{
    if (!value.empty())
        setField(id, key, value);
}

void TMiniDB::setFieldIfChanged(std::int32_t id, std::string_view key, std::string_view value)
{
    if (getField(id, key) != value)
        setField(id, key, value);
}

void TMiniDB::setKeySystem(std::int32_t id, std::int32_t number)
{
    if (number == 0)
        deleteField(id, "ks");
    else
        setField(id, "ks", std::to_string(number));
}

// Stores the value as given, without the encoding setField applies, and leaves the cached name
// texts alone. False when there is no such record, and also when the field already held this
// value.
bool TMiniDB::setPlainField(std::int32_t id, std::string_view key, std::string_view value)
{
    if (!ensureCurrent(id))
        return false;
    if (!m_fields.setValueX(key, value))
        return false;
    m_currentChanged = true;
    return true;
}

// ---- putting back a logged line ----

void TMiniDB::putRecordLine(std::int32_t id, std::string_view line)
{
    if (id <= 0 || line.empty())
        return;
    // A value still kept for this record must go in before the line replaces it: left kept, a
    // later getField of that key would write it over the restored one.
    writeKeptOf(id);
    releaseCurrent();
    TQStringList items;
    items.setCommaText(line);
    std::uint8_t kind = strToByte0(items.getValue("c"));
    if (kind == 0)
        return;
    if (!ensureRecord(id, kind))
        return;
    // A name is never changed in place in a long line, so this makes the record current; the
    // placeholder itself goes with the clear below.
    setField(id, "n", "unknown");
    if (m_currentId != id)
        return;
    m_fields.clear();
    for (int i = 0; i < items.count(); ++i) {
        std::string item = items[i];
        // The change log writes the marker of encoded values as a reference.
        std::size_t pos = item.find("=&#30;");
        // "r=&#30;x" becomes "r=", the marker byte and "x"; only the first match in an item is
        // replaced.
        if (pos != std::string::npos)
            item.replace(pos, 6, "=\x1E");
        m_fields.add(std::move(item));
    }
    // The id asked for wins over the one in the line: a line with "i=7" put back as record 12
    // holds "i=12".
    m_fields.setValueX("i", std::to_string(id));
    m_currentChanged = true;
    // The items went in past setField, so the index flag and the cached texts are brought along
    // here. A line without "v" counts as active.
    indexEntry(id).active = items.getValue("v") != "0";
    updateCachedTexts();
}

// ---- settings ----

std::int32_t TMiniDB::getSettingsRecord(bool create)
{
    if (!m_open)
        return 0;
    // A read answers from the tables loaded, like every other field read: taking the write access (and reloading)
    // here made every reader of a setting open the lock file, once per row of a long list.
    const std::int32_t known = findSettingsRecord();
    if (known != 0 || !create)
        return known;
    TWriteAccess access(*this);
    if (!access.held())
        return 0;
    (void)reloadDB();
    // Searched again after the reload: another workstation may have stored a settings record
    // meanwhile, and creating one unasked would leave two.
    std::int32_t found = findSettingsRecord();
    if (found == 0) {
        found = newRecord(kKindSettings);
        m_settingsRecordId = found;
        if (found > 0) {
            std::string guid;
            ensureGuid(found, guid, {});
            flushCacheAndSaveDB();
        }
    }
    return found;
}

// Id 0 stands for the settings record. The "ini" field holds a whole list as one value: with
// "a=1,b=2" in it, the name "b" gives "2".
std::string TMiniDB::getIniValue(std::int32_t id, std::string_view name)
{
    if (id == 0)
        id = getSettingsRecord(false);
    if (id == 0 || name.empty())
        return {};
    TQStringList settings;
    settings.setCommaText(getField(id, "ini"));
    return settings.getValue(name);
}

std::string TMiniDB::getUserIniValue(std::string_view name)
{
    std::string value = getIniValue(storeSession().LoggedInUserId, name);
    // An empty value counts as not set, so a user's blank entry cannot hide the shared one.
    if (value.empty() && storeSession().LoggedInUserId != 0)
        value = getIniValue(0, name);
    return value;
}

// True also when the value was there already and nothing had to be set; false when the record
// cannot be made current.
bool TMiniDB::setIniValue(std::int32_t id, std::string_view name, std::string_view value)
{
    if (id == 0)
        id = getSettingsRecord(true);
    if (!ensureCurrent(id))
        return false;
    TQStringList settings;
    settings.setCommaText(getField(id, "ini"));
    if (settings.setValueX(name, value))
        setField(id, "ini", settings.commaText());
    return true;
}

bool TMiniDB::setIniValueLocked(std::int32_t id, std::string_view name, std::string_view value)
{
    TWriteAccess access(*this);
    if (!access.held())
        return false;
    (void)reloadDB();
    // Declared after the access, the bracket ends first, so its save runs while the access is
    // held. The result returned is fixed before that save and does not tell whether it was
    // refused.
    TUpdateBracket update(*this);
    return setIniValue(id, name, value);
}
