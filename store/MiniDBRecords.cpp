// The record index of a loaded file, its header lines and the current record's fields.
#include "store/MiniDBUnit.h"

#include "store/CommaText.h"
#include "store/StoredValue.h"
#include "store/TextStopGap.h"

#include <algorithm>

namespace {

constexpr const char* kHeaderMarker = "\x01";

bool sameNameNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

// The index of the item named key (any length, ASCII case folded), -1 when none.
int itemIndex(const std::vector<std::string>& items, std::string_view key)
{
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::string_view item = items[i];
        auto eq = item.find('=');
        if (eq != std::string_view::npos && sameNameNoCase(item.substr(0, eq), key))
            return static_cast<int>(i);
    }
    return -1;
}

std::uint8_t kindOfText(std::string_view text)
{
    long long v = 0;
    if (!parseDecimal(text, v) || v < 0 || v > 255)
        return 0;
    return static_cast<std::uint8_t>(v);
}

// The line whose text begins with name "=" (ASCII case folded); -1 when none.
int headerLineIndex(const std::vector<std::string>& lines, std::string_view name)
{
    if (name.empty() || name.size() > 30)
        return -1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.size() > name.size() && line[name.size()] == '=' &&
            sameNameNoCase(std::string_view(line).substr(0, name.size()), name))
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

// ---- index ----

void TMiniDB::sizeIdTables(std::int32_t lastId)
{
    std::size_t n = static_cast<std::size_t>(lastId) + 1;
    m_lineOfId.resize(n, -1);
    m_kindOfId.resize(n, 0);
    m_activeOfId.resize(n, false);
}

void TMiniDB::buildRecordIndex()
{
    auto& lines = *m_records;
    lines.erase(std::remove_if(lines.begin(), lines.end(), [](const std::string& l) { return l.empty(); }),
                lines.end());
    if (lines.empty()) {
        lines = {kHeaderMarker, "LastID=0", "FileTitle=", "AppName=" + m_appName, "AppOptions="};
        m_lastId = 0;
    } else {
        long long v = 0;
        m_lastId = parseDecimal(getHeaderValue("LastID"), v) && v > 0 ? static_cast<std::int32_t>(v) : 0;
    }
    m_lineOfId.clear();
    m_kindOfId.clear();
    m_activeOfId.clear();
    sizeIdTables(m_lastId);
    m_kindCount.fill(-1);
    for (std::size_t i = 2; i < lines.size(); ++i) {
        std::vector<std::string> items = parseCommaText(lines[i]);
        long long id = 0;
        if (!parseDecimal(itemValue(items, "i"), id) || id <= 0)
            continue;
        if (id > m_lastId) {
            m_lastId = static_cast<std::int32_t>(id);
            setHeaderLine("LastID", std::to_string(m_lastId), true);
            sizeIdTables(m_lastId);
        }
        auto slot = static_cast<std::size_t>(id);
        m_lineOfId[slot] = static_cast<std::int32_t>(i);
        m_kindOfId[slot] = kindOfText(itemValue(items, "c"));
        m_activeOfId[slot] = itemValue(items, "v") != "0";
    }
}

std::int32_t TMiniDB::lineOfId(std::int32_t id) const
{
    return id > 0 && static_cast<std::size_t>(id) < m_lineOfId.size() ? m_lineOfId[static_cast<std::size_t>(id)] : -1;
}

std::uint8_t TMiniDB::kindOfId(std::int32_t id) const
{
    return id > 0 && static_cast<std::size_t>(id) < m_kindOfId.size() ? m_kindOfId[static_cast<std::size_t>(id)] : 0;
}

bool TMiniDB::isActive(std::int32_t id) const
{
    return id > 0 && static_cast<std::size_t>(id) < m_activeOfId.size() && m_activeOfId[static_cast<std::size_t>(id)];
}

// ---- header lines ----

std::string TMiniDB::getHeaderValue(std::string_view name) const
{
    if (!m_records)
        return {};
    int index = headerLineIndex(*m_records, name);
    return index < 0 ? std::string() : (*m_records)[static_cast<std::size_t>(index)].substr(name.size() + 1);
}

void TMiniDB::setHeaderLine(std::string_view name, std::string_view value, bool addWhenEmpty)
{
    if (!m_records)
        return;
    std::string line = std::string(name) + "=" + std::string(value);
    int index = headerLineIndex(*m_records, name);
    if (index >= 0)
        (*m_records)[static_cast<std::size_t>(index)] = line;
    else if (!value.empty() || addWhenEmpty)
        m_records->push_back(line);
}

void TMiniDB::setHeaderValue(std::string_view name, std::string_view value)
{
    flushCache();
    if (!m_records)
        return;
    std::size_t countBefore = m_records->size();
    int index = headerLineIndex(*m_records, name);
    std::string before = index >= 0 ? (*m_records)[static_cast<std::size_t>(index)] : std::string();
    setHeaderLine(name, value, false);
    bool changed = m_records->size() != countBefore ||
                   (index >= 0 && (*m_records)[static_cast<std::size_t>(index)] != before);
    if (changed)
        m_modified = true;
    saveDB();
}

// ---- current record ----

bool TMiniDB::selectRecord(std::int32_t id)
{
    if (m_currentChanged)
        flushCache();
    m_fields.clear();
    m_currentId = 0;
    std::int32_t index = lineOfId(id);
    if (index < 0 || !m_records)
        return false;
    m_fields = parseCommaText((*m_records)[static_cast<std::size_t>(index)]);
    m_currentId = id;
    return true;
}

bool TMiniDB::ensureCurrent(std::int32_t id)
{
    if (id > 0 && id == m_currentId)
        return true;
    return selectRecord(id);
}

std::uint8_t TMiniDB::getClass(std::int32_t id)
{
    if (!ensureCurrent(id))
        return 0;
    return kindOfText(itemValue(m_fields, "c"));
}

std::string TMiniDB::getField(std::int32_t id, std::string_view key)
{
    if (!ensureCurrent(id))
        return {};
    const std::string* item = findItem(m_fields, key);
    return item ? decodeStoredValue(std::string_view(*item).substr(key.size() + 1)) : std::string();
}

std::u16string TMiniDB::getFieldW(std::int32_t id, std::string_view key)
{
    if (!ensureCurrent(id))
        return {};
    const std::string* item = findItem(m_fields, key);
    return item ? decodeStoredValueW(std::string_view(*item).substr(key.size() + 1)) : std::u16string();
}

void TMiniDB::setField(std::int32_t id, std::string_view key, std::string_view value)
{
    storeField(id, key, storegap::utf8ToUtf16(value));
}

void TMiniDB::storeField(std::int32_t id, std::string_view key, std::u16string_view value)
{
    if (key.empty() || !ensureCurrent(id))
        return;
    std::string stored = encodeStoredValue(value);
    std::string item = std::string(key) + "=" + stored;
    int index = itemIndex(m_fields, key);
    if (index < 0) {
        if (stored.empty())
            return;
        m_fields.push_back(item);
    } else {
        std::string& existing = m_fields[static_cast<std::size_t>(index)];
        if (std::string_view(existing).substr(existing.find('=') + 1) == stored)
            return;
        existing = item;
    }
    m_currentChanged = true;
}

void TMiniDB::deleteField(std::int32_t id, std::string_view key)
{
    if (!ensureCurrent(id))
        return;
    int index = itemIndex(m_fields, key);
    if (index >= 0) {
        m_fields.erase(m_fields.begin() + index);
        m_currentChanged = true;
    }
    if (sameNameNoCase(key, "v"))
        m_activeOfId[static_cast<std::size_t>(id)] = true;
}

std::string TMiniDB::fieldOfLine(std::int32_t id, std::string_view key) const
{
    std::int32_t index = lineOfId(id);
    if (index < 0 || !m_records)
        return {};
    std::vector<std::string> items = parseCommaText((*m_records)[static_cast<std::size_t>(index)]);
    const std::string* item = findItem(items, key);
    return item ? decodeStoredValue(std::string_view(*item).substr(key.size() + 1)) : std::string();
}

// ---- settings record ----

std::int32_t TMiniDB::findSettingsRecord()
{
    constexpr std::uint8_t kSettingsKind = 12;
    if (m_settingsRecordId > 0 && kindOfId(m_settingsRecordId) == kSettingsKind)
        return m_settingsRecordId;
    m_settingsRecordId = 0;
    for (std::int32_t id = 1; id <= m_lastId; ++id) {
        if (lineOfId(id) >= 0 && kindOfId(id) == kSettingsKind) {
            m_settingsRecordId = id;
            break;
        }
    }
    return m_settingsRecordId;
}

bool TMiniDB::setSettingValue(std::string_view name, std::string_view value)
{
    if (name.empty())
        return false;
    std::int32_t id = findSettingsRecord();
    if (id > 0 && getField(id, name) == value)
        return true;
    std::int32_t ticket = 0;
    if (!beginWriteAccess(nullptr, ticket))
        return false;
    (void)reloadDB();
    id = findSettingsRecord();
    if (id > 0 && getField(id, name) != value) {
        setField(id, name, value);
        flushCacheAndSaveDB();
    }
    endWriteAccess(ticket);
    return id > 0;
}
