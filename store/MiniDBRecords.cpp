// The record index of a loaded file, its header lines and the current record's fields.
#include "store/MiniDBUnit.h"

#include "foundation/NumberParse.h"
#include "foundation/TextChars.h"
#include "foundation/Utf16.h"
#include "foundation/StatusMsgList.h"
#include "store/ItemKinds.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBTexts.h"
#include "store/RecordFieldText.h"
#include "store/RecordParseCount.h"
#include "store/StoredValue.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <fstream>
#include <string_view>
#include <vector>

namespace
{

std::atomic<std::int64_t> recordParses{0};
std::atomic<std::int64_t> recordParseChars{0};

constexpr const char* kHeaderMarker = "\x01";
// How often the index of a file's lines tells how far it got.
constexpr int kLinesPerReport = 4096;
// The settings record's id once the tables were searched and hold none.
constexpr std::int32_t kNoSettingsRecord = -1;

// Whether an item must be quoted in a stored line, as writing the record back quotes it.
bool itemNeedsQuotes(std::string_view item)
{
    for (char c : item)
        if (static_cast<unsigned char>(c) <= 0x20 || c == '"' || c == ',')
            return true;
    return false;
}

// "n" and "n2": the fields the display name and list text are made of.
bool isNameKey(std::string_view key)
{
    return (key.size() == 1 || (key.size() == 2 && key[1] == '2')) && asciiUpper(key[0]) == 'N';
}

// The first line that begins with name "=" (ASCII case folded, at most 30 characters); -1 when none.
int headerLineIndex(const TQStringList& lines, std::string_view name)
{
    if (name.empty() || name.size() > TQStringList::kMaxNameLength)
        return -1;
    for (int i = 0; i < lines.count(); ++i) {
        const std::string& line = lines[i];
        if (line.size() <= name.size() || line[name.size()] != '=')
            continue;
        bool match = true;
        for (std::size_t k = 0; k < name.size() && match; ++k)
            match = asciiUpper(line[k]) == asciiUpper(name[k]);
        if (match)
            return i;
    }
    return -1;
}

// The id a line holds as a record: its first item must be "i" (every record line starts so; a header value that
// happens to hold an item "i=<n>" further on is no record). 0 when the line is no record; the number as written
// otherwise, which may lie beyond the allowed ids.
std::int64_t recordIdOfLine(const TQStringList& items)
{
    if (items.empty())
        return 0;
    const std::string& first = items[0];
    if (first.size() < 2 || asciiUpper(first[0]) != 'I' || first[1] != '=')
        return 0;
    std::int64_t v = strToInt64M1(std::string_view(first).substr(2));
    return v > 0 ? v : 0;
}

} // namespace

// ---- index ----

namespace
{

void dropEmptyLines(TQStringList& lines)
{
    for (int i = lines.count() - 1; i >= 0; --i)
        if (lines[i].empty())
            lines.erase(i);
}

} // namespace

bool beginsAsDatabaseFile(const std::string& file, std::string_view appName)
{
    // The header lines of a new database come first and stay first: marker, "LastID", "FileTitle", "AppName",
    // "AppOptions". A title is short; the first bytes hold them all. A database damaged further on still begins so,
    // and is opened to be reported as damaged.
    constexpr std::size_t kHeaderBytes = 65536;
    constexpr int kHeaderLines = 8;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::string head(kHeaderBytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    // Lines as the reader splits them: at CR, a LF right after it dropped.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (lines.size() < kHeaderLines) {
        const std::size_t end = head.find('\r', start);
        if (end == std::string::npos)
            break;
        lines.push_back(std::string_view(head).substr(start, end - start));
        start = end + 1;
        if (start < head.size() && head[start] == '\n')
            ++start;
    }
    constexpr std::string_view kLastId = "LastID=";
    constexpr std::string_view kAppName = "AppName=";
    const auto startsWithName = [](std::string_view line, std::string_view name) {
        return line.size() >= name.size() && equalsIgnoringAsciiCase(line.substr(0, name.size()), name);
    };
    if (lines.size() < 2 || lines[0] != kHeaderMarker || !startsWithName(lines[1], kLastId))
        return false;
    // Another application's database (the locksmith's) begins the same way: its name tells it apart.
    for (std::size_t i = 2; i < lines.size(); ++i)
        if (startsWithName(lines[i], kAppName)) {
            const std::string_view name = lines[i].substr(kAppName.size());
            return name.empty() || name == appName;
        }
    return true;
}

bool TMiniDB::readLastIdHeader()
{
    TQStringList& lines = *m_records;
    if (lines.empty()) {
        for (const std::string& header :
             {std::string(kHeaderMarker), std::string("LastID=0"), std::string("FileTitle="), "AppName=" + m_appName,
              std::string("AppOptions=")})
            lines.add(header);
        m_lastId = 0;
        return true;
    }
    std::int64_t last = strToInt64M1(lines.getValue("LastID"));
    const bool withinLimit = last <= kMaxRecordId;
    m_lastId = withinLimit && last > 0 ? static_cast<std::int32_t>(last) : 0;
    return withinLimit;
}

bool TMiniDB::indexRecordLines(const TReadProgress& progress)
{
    bool withinLimit = true;
    const TQStringList& lines = *m_records;
    // One parse per line gives the id, the kind, the active flag and the display name.
    TQStringList items;
    for (int i = 2; i < lines.count(); ++i) {
        if (progress && i % kLinesPerReport == 0)
            progress(i, lines.count());
        items.setCommaText(lines[i]);
        std::int64_t number = recordIdOfLine(items);
        if (number == 0)
            continue;
        if (number > kMaxRecordId) {
            withinLimit = false;
            continue;
        }
        auto id = static_cast<std::int32_t>(number);
        if (id > m_lastId) {
            m_lastId = id;
            setHeaderLine("LastID", std::to_string(m_lastId), true);
        }
        TRecordIndex::Entry& entry = m_index.at(id);
        m_index.counted();
        entry.line = i;
        entry.kind = strToByte0(items.getValue("c"));
        entry.active = items.getValue("v") != "0";
        setCachedName(id, entry.kind, items);
    }
    if (progress)
        progress(lines.count(), lines.count());
    return withinLimit;
}

bool TMiniDB::buildRecordIndex(const TReadProgress& progress)
{
    TQStringList& lines = *m_records;
    lines.beginUpdate();
    dropEmptyLines(lines);
    bool withinLimit = readLastIdHeader();
    m_index.reset(m_lastId, static_cast<std::size_t>(lines.count()));
    m_kindCount.fill(-1);
    withinLimit = indexRecordLines(progress) && withinLimit;
    lines.endUpdate();
    // List texts come after all names: a formatter may show the name of another record.
    rebuildListTexts();
    return withinLimit;
}

bool TMiniDB::roomForNewRecord(std::int32_t id)
{
    if (id <= kMaxRecordId)
        return true;
    logStatus(4, Status::NumberTooBig, "DB.newRecord()", std::to_string(id), m_fileName);
    // Records are made under the write access of a save.
    showErrorWhenFree(MiniDBTextParam(11, std::to_string(kMaxRecordId)));
    return false;
}

std::int32_t TMiniDB::appendRecordLine(std::uint8_t kind)
{
    // Past the limit the file could not be loaded again.
    if (!m_records || kind == 0 || !roomForNewRecord(m_lastId + 1))
        return 0;
    std::int32_t id = ++m_lastId;
    m_records->add("i=" + std::to_string(id) + ",c=" + std::to_string(kind));
    TRecordIndex::Entry& entry = m_index.at(id);
    m_index.counted();
    entry.line = m_records->count() - 1;
    entry.kind = kind;
    entry.active = true;
    // A client found without a settings record may have one now (findSettingsRecord keeps "none" as -1).
    if (kind == kKindSettings && m_settingsRecordId < 0)
        m_settingsRecordId = 0;
    if (m_kindCount[kind] >= 0)
        ++m_kindCount[kind];
    m_modified = true;
    return id;
}

std::int32_t TMiniDB::lineOfId(std::int32_t id) const
{
    const TRecordIndex::Entry* entry = m_index.find(id);
    return entry ? entry->line : -1;
}

std::uint8_t TMiniDB::kindOfId(std::int32_t id) const
{
    const TRecordIndex::Entry* entry = m_index.find(id);
    return entry ? entry->kind : 0;
}

bool TMiniDB::isActive(std::int32_t id) const
{
    const TRecordIndex::Entry* entry = m_index.find(id);
    return entry && entry->active;
}

// ---- header lines ----

std::string TMiniDB::getHeaderValue(std::string_view name) const
{
    return m_records ? m_records->getValue(name) : std::string();
}

void TMiniDB::setHeaderLine(std::string_view name, std::string_view value, bool addWhenEmpty)
{
    if (!m_records)
        return;
    std::string line = std::string(name) + "=" + std::string(value);
    int index = headerLineIndex(*m_records, name);
    if (index >= 0)
        m_records->setString(index, line);
    else if (!value.empty() || addWhenEmpty)
        m_records->add(line);
}

void TMiniDB::setHeaderValue(std::string_view name, std::string_view value)
{
    flushCache();
    if (!m_records)
        return;
    int countBefore = m_records->count();
    int index = headerLineIndex(*m_records, name);
    std::string before = index >= 0 ? (*m_records)[index] : std::string();
    setHeaderLine(name, value, false);
    // An unchanged header needs no save: a needless write would make every other workstation reload.
    if (m_records->count() != countBefore || (index >= 0 && (*m_records)[index] != before)) {
        m_modified = true;
        if (m_changeLog)
            m_headersChanged.insert(std::string(name));
    }
    saveDB();
}

std::string TMiniDB::loggedHeaderLine(std::string_view name, std::string_view value)
{
    // In the stored form of a record's value, which the log keeps as it is.
    return std::string(name) + "=" + encodeStoredValue(value);
}

void TMiniDB::putLoggedHeaderLine(std::string_view line)
{
    const std::size_t eq = line.find('=');
    if (!m_records || eq == std::string_view::npos || eq == 0 || line.starts_with("i="))
        return;
    releaseCurrent();
    std::string value(line.substr(eq + 1));
    // The change log writes the marker of encoded values as a reference.
    if (value.starts_with("&#30;"))
        value.replace(0, 5, "\x1E");
    setHeaderLine(line.substr(0, eq), decodeStoredValue(value), false);
    m_modified = true;
}

// ---- current record ----

std::int64_t RecordParseCount()
{
    return recordParses.load(std::memory_order_relaxed);
}

std::int64_t RecordParseChars()
{
    return recordParseChars.load(std::memory_order_relaxed);
}

bool TMiniDB::selectRecord(std::int32_t id)
{
    forgetLinkHints(id);
    if (m_currentChanged)
        flushCache();
    m_fields.clear();
    m_currentId = 0;
    std::int32_t index = lineOfId(id);
    if (index < 0 || !m_records)
        return false;
    m_fields.setCommaText((*m_records)[index]);
    recordParses.fetch_add(1, std::memory_order_relaxed);
    recordParseChars.fetch_add(static_cast<std::int64_t>((*m_records)[index].size()), std::memory_order_relaxed);
    m_currentId = id;
    return true;
}

void TMiniDB::setAsideUnchangedLongCurrent(std::int32_t id)
{
    // Unchanged, the parsed record holds what its line holds: nothing is lost, and a later read parses it anew. A key
    // issued to thousands, made current by one read, is then not written back whole by every handover after it.
    if (id <= 0 || id != m_currentId || m_currentChanged || !m_records)
        return;
    const std::int32_t index = lineOfId(id);
    if (index < 0 || !recordtext::isLongLine(m_records->lengthOf(index)))
        return;
    m_fields.clear();
    m_currentId = 0;
}

bool TMiniDB::ensureCurrent(std::int32_t id)
{
    if (id > 0 && id == m_currentId)
        return true;
    return selectRecord(id);
}

std::uint8_t TMiniDB::getClass(std::int32_t id)
{
    // Another record's kind is read from its stored line, where it comes near the front: a person or cabinet with
    // thousands of links is not parsed whole for it (a handover asks it of both ends).
    if (id > 0 && id != m_currentId && m_records) {
        const std::int32_t index = lineOfId(id);
        if (index < 0)
            return 0;
        // Its front will mostly do, read without closing up a gap the line's removals left further on; the whole
        // line when the item may go on beyond it.
        constexpr std::size_t kFront = 256;
        for (const bool whole : {false, true}) {
            const std::string_view line =
                whole ? std::string_view((*m_records)[index]) : m_records->pieceOf(index, 0, kFront);
            std::size_t begin = 0, end = 0;
            if (!recordtext::findPlainItem(line, "c=", begin, end))
                break; // quoted: the record is parsed
            if (whole || end < line.size() || line.size() == m_records->lengthOf(index))
                return begin == end ? 0 : strToByte0(line.substr(begin + 2, end - begin - 2));
        }
    }
    if (!ensureCurrent(id))
        return 0;
    return strToByte0(m_fields.getValue("c"));
}

// ---- a field kept above ----

void TMiniDB::setKeptValues(std::unique_ptr<IKeptFieldValues> kept)
{
    forgetKeptOf(0);
    m_kept = std::move(kept);
}

void TMiniDB::keepFieldOf(std::int32_t id)
{
    if (m_kept && id > 0)
        m_keptIds.insert(id);
}

namespace
{

// Takes the record (every record for 0) out of the kept ones; false when nothing of it is kept.
bool takeKept(std::unordered_set<std::int32_t>& kept, std::int32_t id)
{
    if (kept.empty() || (id != 0 && kept.count(id) == 0))
        return false;
    if (id == 0)
        kept.clear();
    else
        kept.erase(id);
    return true;
}

} // namespace

bool TMiniDB::isKeptKey(std::string_view key) const
{
    return m_kept && recordtext::equalsNoCase(key, m_kept->keptKey());
}

void TMiniDB::writeKeptOf(std::int32_t id)
{
    // Taken out first: the writing sets the field, which must not find it kept still.
    if (takeKept(m_keptIds, id))
        m_kept->writeKept(*this, id);
}

void TMiniDB::forgetKeptOf(std::int32_t id)
{
    if (takeKept(m_keptIds, id))
        m_kept->forgetKept(id);
}

const TMiniDB::TLineItems* TMiniDB::itemsOfLongLine(std::int32_t id)
{
    // Any key will do to ask whether the line is read where it stands.
    const std::int32_t index = recordtext::longLineToReadInPlace(*this, id, "i");
    if (index < 0)
        return nullptr;
    TLineItems* slot = lineItemsSlotOf(id);
    if (!slot)
        slot = &*std::min_element(m_lineItems.begin(), m_lineItems.end(),
                                  [](const TLineItems& a, const TLineItems& b) { return a.used < b.used; });
    if (slot->id != id || slot->line != index || slot->lineSize != m_records->lengthOf(index)) {
        const std::string& line = (*m_records)[index]; // read whole, once
        *slot = {id, index, line.size(), recordtext::itemSpansOfLine(line), 0};
    }
    slot->used = ++m_lineItemsClock;
    return slot;
}

TMiniDB::TLineItems* TMiniDB::lineItemsSlotOf(std::int32_t id)
{
    for (TLineItems& slot : m_lineItems)
        if (slot.id == id && id != 0)
            return &slot;
    return nullptr;
}

const TMiniDB::TLineItem* TMiniDB::longLineItem(const TLineItems& items, std::string_view key) const
{
    for (const TLineItem& item : items.items) {
        const std::size_t keyBegin = item.begin + (m_records->pieceOf(items.line, item.begin, 1) == "\"" ? 1 : 0);
        if (item.keyEnd == keyBegin + key.size() &&
            recordtext::equalsNoCase(m_records->pieceOf(items.line, keyBegin, key.size()), key))
            return &item;
    }
    return nullptr;
}

void TMiniDB::longLineChanged(std::int32_t id, std::int32_t index, std::size_t sizeBefore, std::size_t pos,
                              std::size_t erased, std::size_t inserted)
{
    TLineItems* slot = lineItemsSlotOf(id);
    if (!slot || slot->line != index || slot->lineSize != sizeBefore)
        return;
    for (TLineItem& item : slot->items) {
        if (item.begin <= pos && pos + erased <= item.end && item.keyEnd <= pos) {
            item.end = item.end - erased + inserted; // the item changed: those behind it move
        } else if (item.begin >= pos + erased && item.begin > pos) {
            item.begin = item.begin - erased + inserted;
            item.end = item.end - erased + inserted;
            if (item.keyEnd != 0)
                item.keyEnd = item.keyEnd - erased + inserted;
        } else if (item.end > pos || item.begin >= pos) { // a key or a border changed: the items are found anew
            *slot = {};
            return;
        }
    }
    slot->lineSize = m_records->lengthOf(index);
}

std::string TMiniDB::longLineValue(std::int32_t id, std::int32_t index, std::string_view key)
{
    std::string item(key);
    item += '=';
    const TLineItems* items = itemsOfLongLine(id);
    if (!items)
        return recordtext::storedItemValue((*m_records)[index], item);
    const TLineItem* found = longLineItem(*items, item);
    if (!found)
        return {};
    const std::string_view text = m_records->pieceOf(index, found->begin, found->end - found->begin);
    return text[0] == '"' ? recordtext::storedItemValue(text, item) : std::string(text.substr(item.size()));
}

std::string TMiniDB::getField(std::int32_t id, std::string_view key)
{
    if (!m_keptIds.empty() && isKeptKey(key))
        writeKeptOf(id);
    if (const std::int32_t index = recordtext::longLineToReadInPlace(*this, id, key); index >= 0)
        return decodeStoredValue(longLineValue(id, index, key));
    if (!ensureCurrent(id))
        return {};
    return decodeStoredValue(m_fields.getValue(key));
}

std::string TMiniDB::peekField(std::int32_t id, std::string_view key)
{
    if (!m_keptIds.empty() && isKeptKey(key))
        writeKeptOf(id);
    // The current record may hold changes its stored line has not got yet.
    if (id > 0 && id != m_currentId && m_records) {
        const std::int32_t index = lineOfId(id);
        if (index < 0)
            return {};
        if (recordtext::longLineToReadInPlace(*this, id, key) >= 0)
            return decodeStoredValue(longLineValue(id, index, key));
        std::string item;
        item.reserve(key.size() + 1);
        item.append(key).push_back('=');
        return decodeStoredValue(recordtext::storedItemValue((*m_records)[index], item));
    }
    return getField(id, key);
}

std::u16string TMiniDB::getFieldW(std::int32_t id, std::string_view key)
{
    if (!m_keptIds.empty() && isKeptKey(key))
        writeKeptOf(id);
    if (const std::int32_t index = recordtext::longLineToReadInPlace(*this, id, key); index >= 0)
        return decodeStoredValueW(longLineValue(id, index, key));
    if (!ensureCurrent(id))
        return {};
    return decodeStoredValueW(m_fields.getValue(key));
}

void TMiniDB::setField(std::int32_t id, std::string_view key, std::string_view value)
{
    storeField(id, key, utf8ToUtf16(value));
}

void TMiniDB::storeField(std::int32_t id, std::string_view key, std::u16string_view value)
{
    // Set here, the value replaces what was kept of it.
    if (!m_keptIds.empty() && isKeptKey(key))
        forgetKeptOf(id);
    std::string stored = encodeStoredValue(value);
    // Another record's long line is changed where it stands (a key issued to thousands is not parsed and written
    // back whole for the stock count of each handover); inside an update bracket only, where its change-log line
    // waits for the save as a write-back's does. A field the line lacks or holds quoted is set in the parsed record.
    const auto setInPlace = [&]() {
        if (m_updateNesting <= 0 || isNameKey(key))
            return false;
        setAsideUnchangedLongCurrent(id);
        if (recordtext::longLineToReadInPlace(*this, id, key) < 0)
            return false;
        reloadBeforeWriteBack(); // as a write-back does: what other workstations saved comes first
        const std::int32_t index = recordtext::longLineToReadInPlace(*this, id, key);
        if (index < 0)
            return false;
        std::string item(key);
        item += '=';
        const TLineItems* items = itemsOfLongLine(id);
        const TLineItem* found = items ? longLineItem(*items, item) : nullptr;
        if (!found || m_records->pieceOf(index, found->begin, 1) == "\"")
            return false;
        const std::size_t begin = found->begin, end = found->end;
        if (m_records->pieceOf(index, begin + item.size(), end - begin - item.size()) == stored)
            return true;
        item += stored;
        if (itemNeedsQuotes(item))
            return false;
        const std::size_t sizeBefore = m_records->lengthOf(index);
        m_records->eraseInString(index, begin, end - begin);
        m_records->insertInString(index, begin, item);
        // The key stays (as stored, its case aside): the value behind its "=" changed.
        const std::size_t valueAt = begin + key.size() + 1;
        longLineChanged(id, index, sizeBefore, valueAt, end - valueAt, item.size() - key.size() - 1);
        // A link list behind the item moved with it; one the item overlapped is searched anew.
        for (TLinkListHint& hint : m_linkHints) {
            if (hint.id != id || hint.line != index || hint.lineSize != sizeBefore)
                continue;
            if (hint.listBegin >= end) {
                hint.listBegin = hint.listBegin - end + begin + item.size();
                hint.listEnd = hint.listEnd - end + begin + item.size();
            } else if (hint.listEnd > begin) {
                hint = {};
                continue;
            }
            hint.lineSize = m_records->lengthOf(index);
        }
        m_modified = true;
        noteRecordChanged(id);
        if (m_saveAtOnce)
            saveDB();
        return true;
    };
    if (setInPlace())
        return;
    if (!ensureCurrent(id))
        return;
    if (m_fields.setValueX(key, stored)) {
        m_currentChanged = true;
        if (isNameKey(key))
            updateCachedTexts();
    }
}

void TMiniDB::deleteField(std::int32_t id, std::string_view key)
{
    if (!m_keptIds.empty() && isKeptKey(key))
        forgetKeptOf(id);
    if (!ensureCurrent(id))
        return;
    if (m_fields.deleteValue(key)) {
        m_currentChanged = true;
        if (isNameKey(key))
            updateCachedTexts();
    }
    if (key.size() == 1 && asciiUpper(key[0]) == 'V')
        indexEntry(id).active = true;
}

std::string TMiniDB::fieldOfLine(std::int32_t id, std::string_view key) const
{
    std::int32_t index = lineOfId(id);
    if (index < 0 || !m_records)
        return {};
    TQStringList items;
    items.setCommaText((*m_records)[index]);
    return decodeStoredValue(items.getValue(key));
}

// ---- settings record ----

std::int32_t TMiniDB::findSettingsRecord()
{
    if (m_settingsRecordId > 0 && kindOfId(m_settingsRecordId) == kKindSettings)
        return m_settingsRecordId;
    // A client without one is common (until a setting is first stored): that is remembered until a record of the
    // kind comes or the file is read, rather than searched for again at each read of a setting.
    if (m_settingsRecordId == kNoSettingsRecord)
        return 0;
    m_settingsRecordId = kNoSettingsRecord;
    for (std::int32_t id = m_index.nextId(0); id > 0; id = m_index.nextId(id)) {
        if (kindOfId(id) == kKindSettings) {
            m_settingsRecordId = id;
            break;
        }
    }
    return m_settingsRecordId > 0 ? m_settingsRecordId : 0;
}

bool TMiniDB::setSettingValue(std::string_view name, std::string_view value)
{
    if (name.empty())
        return false;
    std::int32_t id = findSettingsRecord();
    if (id > 0 && getField(id, name) == value)
        return true;
    TWriteAccess access(*this);
    if (!access.held())
        return false;
    (void)reloadDB();
    id = getSettingsRecord(true);
    if (id > 0 && getField(id, name) != value) {
        setField(id, name, value);
        flushCacheAndSaveDB();
    }
    return id > 0;
}
