// Links between records. A link is stored on both records: "l" + the partner's kind lists the partner ids
// (decimal, ";"-separated, in the order of linking, each at most once). Kinds 10 and 11 tie a daughter to its mother
// and a mother to its daughters. Attributes of one link live in "o" + the partner id on each side.
#include "store/MiniDBUnit.h"

#include "foundation/ItemListUnit.h"
#include "foundation/NumberParse.h"
#include "store/ItemKinds.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBTexts.h"
#include "store/RecordFieldText.h"
#include "store/RecordLockSet.h"
#include "store/RecordParseCount.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <utility>

using recordtext::attrKey;
using recordtext::findPlainItem;
using recordtext::idOf;
using recordtext::linkKey;

namespace
{

constexpr std::uint8_t kDaughterToMother = 10;
constexpr std::uint8_t kMotherToDaughters = 11;

std::atomic<std::int64_t> linkItemsSplit{0};

std::vector<std::string_view> splitIds(std::string_view text)
{
    std::vector<std::string_view> items;
    if (text.empty())
        return items;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find(';', start);
        items.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    linkItemsSplit.fetch_add(static_cast<std::int64_t>(items.size()), std::memory_order_relaxed);
    return items;
}

// Where a ";"-separated id list first names the partner (the item from begin to end). Every spelling of the number
// holds its decimal digits, so only the items around those are read: a long list is searched, not split.
bool findListItem(std::string_view list, std::int32_t partner, std::size_t& begin, std::size_t& end)
{
    const std::string digits = std::to_string(partner);
    const auto next = [&](std::size_t from) {
        // An empty list may have no storage at all: memmem must not see its null pointer.
        if (from >= list.size())
            return std::string_view::npos;
        const void* hit = ::memmem(list.data() + from, list.size() - from, digits.data(), digits.size());
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - list.data()) : std::string_view::npos;
    };
    for (std::size_t at = next(0); at != std::string_view::npos;) {
        const std::size_t separator = list.rfind(';', at);
        begin = separator == std::string_view::npos ? 0 : separator + 1;
        end = std::min(list.find(';', at), list.size());
        if (idOf(list.substr(begin, end - begin)) == partner)
            return true;
        // The item is read: the search goes on behind it.
        at = end < list.size() ? next(end + 1) : std::string_view::npos;
    }
    return false;
}

// The same in a list read as the text before its line's gap and the text behind it, both of whole items: the part
// behind the gap first, where the last removal left off (the next partner taken out in the order of linking stands
// there). begin and end count in the whole list.
bool findListItem(std::pair<std::string_view, std::string_view> parts, std::int32_t partner, std::size_t& begin,
                  std::size_t& end)
{
    const auto [front, back] = parts;
    if (findListItem(back, partner, begin, end)) {
        begin += front.size();
        end += front.size();
        return true;
    }
    return findListItem(front, partner, begin, end);
}

// Whether the gap between the two parts lies between items (or at either end), not inside one.
bool splitBetweenItems(std::pair<std::string_view, std::string_view> parts)
{
    return parts.first.empty() || parts.second.empty() || parts.first.back() == ';' || parts.second.front() == ';';
}

bool listNames(std::string_view list, std::int32_t partner)
{
    std::size_t begin = 0, end = 0;
    return findListItem(list, partner, begin, end);
}

// Whether a list names no partner twice and has no empty item, so that taking one partner out leaves the rest as
// it stands; and the largest id it names. Lists linked in the order the records were made rise throughout: only
// those that do not are sorted to find a partner named twice.
bool listIsPlain(std::string_view list, std::int32_t& largest)
{
    largest = 0;
    if (list.empty())
        return true;
    bool rising = true;
    bool anyEmpty = false;
    std::int32_t previous = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(list.find(';', start), list.size());
        anyEmpty = anyEmpty || end == start;
        const std::int32_t id = idOf(list.substr(start, end - start));
        rising = rising && id > previous;
        previous = std::max(previous, id);
        if (end == list.size())
            break;
        start = end + 1;
    }
    largest = previous;
    if (anyEmpty)
        return false;
    if (rising)
        return true;
    std::vector<std::int32_t> ids;
    for (std::string_view item : splitIds(list))
        if (const std::int32_t id = idOf(item); id > 0)
            ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    return std::adjacent_find(ids.begin(), ids.end()) == ids.end();
}

// Whether a stored record line may hold the attributes of its link to the partner, the item named "o" + its id:
// only the few "=" of the line are looked at, not its long lists.
bool lineMayNameAttrs(const std::string& line, std::int32_t partner)
{
    // Searched for the partner's number with its "=": a line holding a long holdings list has an "=" per holding.
    const std::string item = std::to_string(partner) + "=";
    for (std::size_t from = 1; from < line.size();) {
        const void* hit = ::memmem(line.data() + from, line.size() - from, item.data(), item.size());
        if (!hit) {
            recordtext::noteLineCharsScanned(line.size() - from);
            return false;
        }
        recordtext::noteLineCharsScanned(static_cast<std::size_t>(static_cast<const char*>(hit) - line.data()) + 1 -
                                         from);
        const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - line.data());
        if ((line[at - 1] | 0x20) == 'o')
            return true;
        from = at + 1;
    }
    return false;
}

std::vector<std::int32_t> idsOf(const TItemList& list)
{
    std::vector<std::int32_t> ids;
    for (TItemValue v : list)
        ids.push_back(static_cast<std::int32_t>(v));
    return ids;
}

} // namespace

std::int64_t LinkItemsSplitCount()
{
    return linkItemsSplit.load(std::memory_order_relaxed);
}

// ---- one-sided ----

// Many records linked to one (the key holders of a building) make its list long: an append neither splits nor copies
// it more than once, and a record other than the current one is changed in its stored line, so that it is neither
// parsed nor written back and logged whole for every link.
void TMiniDB::addLinkOneWay(std::int32_t id, std::int32_t partner, std::uint8_t kind)
{
    if (id == 0 || partner == 0 || id == partner)
        return;
    setAsideUnchangedLongCurrent(id);
    if (id != m_currentId && appendLinkInLine(id, partner, kind))
        return;
    if (!ensureCurrent(id))
        return;
    const std::string key = linkKey(kind);
    const int index = m_fields.indexOfName(key);
    if (index < 0) {
        setPlainField(id, key, std::to_string(partner));
        return;
    }
    const std::string& item = m_fields[index];
    const std::string_view list = std::string_view(item).substr(std::min(item.size(), key.size() + 1));
    if (listNames(list, partner))
        return;
    const std::string digits = std::to_string(partner);
    std::string longer;
    longer.reserve(item.size() + digits.size() + 2);
    longer += item;
    if (longer.size() == key.size())
        longer += '=';
    else if (!list.empty())
        longer += ';';
    longer += digits;
    m_fields.setString(index, std::move(longer));
    m_currentChanged = true;
}

bool TMiniDB::appendLinkInLine(std::int32_t id, std::int32_t partner, std::uint8_t kind)
{
    if (!m_records || lineOfId(id) < 0)
        return false;
    // As a write-back does: what other workstations saved comes first.
    reloadBeforeWriteBack();
    const std::int32_t index = lineOfId(id);
    if (index < 0 || id == m_currentId)
        return false;
    TLinkListHint& hint = linkHintFor(id, kind);
    const bool hinted = hint.holds(id, kind, index, m_records->lengthOf(index));
    // Ids are mostly linked in the order they were made: one above every id listed cannot be there yet.
    if (!hinted || partner <= hint.largestListed) {
        const std::string& line = (*m_records)[index]; // read whole
        // A partner is added only when not listed: a list that named each once still does.
        const bool plain = hinted && hint.plain;
        const std::string key = linkKey(kind) + "=";
        std::size_t begin = 0, end = 0;
        if (!findPlainItem(line, key, begin, end)) {
            hint = {};
            return false;
        }
        std::int32_t largest = 0;
        if (begin == end) {
            if (TLineItems* items = lineItemsSlotOf(id)) // an item more
                *items = {};
            m_records->insertInString(index, line.size(), "," + key);
            begin = line.size() - key.size();
            end = line.size();
        } else {
            const std::string_view list = std::string_view(line).substr(begin + key.size(), end - begin - key.size());
            if (listNames(list, partner))
                return true;
            for (std::string_view item : splitIds(list))
                largest = std::max(largest, idOf(item));
        }
        hint = {
            id, kind, index, 0, begin + key.size(), end, largest, plain || begin + key.size() == end, m_linkHintClock};
    }
    const std::string added = (hint.listEnd == hint.listBegin ? "" : ";") + std::to_string(partner);
    const std::size_t sizeBefore = m_records->lengthOf(index);
    m_records->insertInString(index, hint.listEnd, added);
    longLineChanged(id, index, sizeBefore, hint.listEnd, 0, added.size());
    hint.listEnd += added.size();
    hint.lineSize = m_records->lengthOf(index);
    hint.largestListed = std::max(hint.largestListed, partner);
    m_modified = true;
    noteRecordChanged(id);
    if (m_saveAtOnce)
        saveDB();
    return true;
}

namespace
{

// The list without the partner and without empty items; false when the list does not name the partner.
bool listWithout(std::string_view list, std::int32_t partner, std::string& kept)
{
    kept.clear();
    bool removed = false;
    for (std::string_view item : splitIds(list)) {
        if (partner != 0 && idOf(item) == partner) {
            removed = true;
            continue;
        }
        if (item.empty())
            continue;
        if (!kept.empty())
            kept += ';';
        kept += item;
    }
    return removed;
}

} // namespace

void TMiniDB::removeLinkOneWay(std::int32_t id, std::int32_t partner, std::uint8_t kind)
{
    // As with an added link, a record other than the current one loses the link in its stored line: a building
    // losing its persons one by one is neither parsed nor written back for each of them.
    setAsideUnchangedLongCurrent(id);
    if (id > 0 && partner != 0 && id != m_currentId && m_records && lineOfId(id) >= 0) {
        reloadBeforeWriteBack(); // as a write-back does: what other workstations saved comes first
        if (removeLinkInLine(id, partner, kind))
            return;
    }
    if (!ensureCurrent(id))
        return;
    const std::string key = linkKey(kind);
    std::string kept;
    if (listWithout(m_fields.getValue(key), partner, kept))
        setPlainField(id, key, kept);
}

bool TMiniDB::removeLinkInLine(std::int32_t id, std::int32_t partner, std::uint8_t kind)
{
    const std::int32_t index = lineOfId(id);
    if (index < 0 || id == m_currentId)
        return false;
    TLinkListHint& hint = linkHintFor(id, kind);
    const bool hinted = hint.holds(id, kind, index, m_records->lengthOf(index));
    if (hinted && hint.plain) {
        // One item goes, with a separator beside it. A long line keeps the room as a gap where the item stood, so
        // neither this nor the next removal moves the rest of the line; the persons of a building are mostly deleted
        // in the order they were linked, so the next item is found right behind the gap.
        const std::size_t listSize = hint.listEnd - hint.listBegin;
        auto parts = m_records->piecesOf(index, hint.listBegin, listSize);
        if (!splitBetweenItems(parts))
            parts = {m_records->pieceOf(index, hint.listBegin, listSize), {}};
        std::size_t begin = 0, end = 0;
        if (!findListItem(parts, partner, begin, end))
            return true; // not linked: nothing changes
        if (end < listSize)
            ++end;
        else if (begin > 0)
            --begin;
        const std::size_t sizeBefore = m_records->lengthOf(index);
        m_records->eraseInString(index, hint.listBegin + begin, end - begin);
        longLineChanged(id, index, sizeBefore, hint.listBegin + begin, end - begin, 0);
        hint.listEnd -= end - begin;
        hint.lineSize = m_records->lengthOf(index);
    } else {
        const std::string& line = (*m_records)[index]; // read whole
        const std::string key = linkKey(kind) + "=";
        std::size_t begin = 0, end = 0;
        if (!findPlainItem(line, key, begin, end)) {
            hint = {};
            return false;
        }
        const std::size_t listBegin = begin == end ? end : begin + key.size();
        const std::string_view list = std::string_view(line).substr(listBegin, end - listBegin);
        std::string kept;
        if (!listNames(list, partner) || !listWithout(list, partner, kept))
            return true; // not linked: nothing changes
        std::string changed = line.substr(0, listBegin) + kept;
        changed.append(line, end);
        const std::size_t sizeBefore = line.size();
        m_records->setString(index, std::move(changed));
        longLineChanged(id, index, sizeBefore, listBegin, end - listBegin, kept.size());
        // What is left names each partner once (or not): the next link taken out is only cut out of it.
        std::int32_t largest = 0;
        const bool plain = listIsPlain(kept, largest);
        hint = {id, kind, index, line.size(), listBegin, listBegin + kept.size(), largest, plain, m_linkHintClock};
    }
    m_modified = true;
    noteRecordChanged(id);
    if (m_saveAtOnce)
        saveDB();
    return true;
}

TMiniDB::TLinkListHint& TMiniDB::linkHintFor(std::int32_t id, std::uint8_t kind)
{
    ++m_linkHintClock;
    TLinkListHint* found = nullptr;
    for (TLinkListHint& hint : m_linkHints) {
        if (hint.id != id)
            continue;
        if (hint.kind == kind)
            found = &hint;
        else
            hint = {};
    }
    if (!found) {
        // The slot given up is the one whose list is cheapest to find again: a free or outdated one, else the
        // shortest list, among equals the one left longest. So a long list keeps its hint while the records losing
        // their links to it lose links of their own too (a building's doors each with its cylinder); in turn, a short
        // list would push it out after a few records and have it split whole again.
        const auto cost = [this](const TLinkListHint& hint) {
            const bool current = hint.id != 0 && hint.line >= 0 && m_records && hint.line == lineOfId(hint.id) &&
                                 m_records->lengthOf(hint.line) == hint.lineSize;
            return std::pair(current ? hint.listEnd - hint.listBegin : 0, hint.used);
        };
        found =
            &*std::min_element(m_linkHints.begin(), m_linkHints.end(),
                               [&cost](const TLinkListHint& a, const TLinkListHint& b) { return cost(a) < cost(b); });
        *found = {};
    }
    found->used = m_linkHintClock;
    return *found;
}

void TMiniDB::forgetLinkHints(std::int32_t id)
{
    for (TLinkListHint& hint : m_linkHints)
        if (id == 0 || hint.id == id)
            hint = {};
    for (TLineItems& items : m_lineItems)
        if (id == 0 || items.id == id)
            items = {};
}

// ---- queries ----

std::string TMiniDB::getLinkText(std::int32_t id, std::uint8_t kind)
{
    const std::string key = linkKey(kind);
    if (const std::int32_t index = recordtext::longLineToReadInPlace(*this, id, key); index >= 0)
        return longLineValue(id, index, key);
    if (!ensureCurrent(id))
        return {};
    return m_fields.getValue(key);
}

void TMiniDB::getLinks(std::int32_t id, std::uint8_t kind, TItemList& ids)
{
    ids.clear();
    const std::string list = getLinkText(id, kind);
    for (std::string_view item : splitIds(list))
        if (std::int32_t partner = idOf(item); partner > 0)
            (void)ids.add(partner);
}

std::int32_t TMiniDB::firstLink(std::int32_t id, std::uint8_t kind)
{
    if (kind == 0)
        return 0;
    const std::string list = getLinkText(id, kind);
    return idOf(std::string_view(list).substr(0, list.find(';')));
}

std::int32_t TMiniDB::onlyLink(std::int32_t id, std::uint8_t kind)
{
    if (kind == 0)
        return 0;
    const std::string list = getLinkText(id, kind);
    std::size_t semicolon = list.find(';');
    if (semicolon != std::string::npos && semicolon + 1 < list.size())
        return 0;
    return idOf(std::string_view(list).substr(0, semicolon));
}

bool TMiniDB::hasLinks(std::int32_t id, std::uint8_t kind)
{
    return !getLinkText(id, kind).empty();
}

bool TMiniDB::hasAnyLinks(std::int32_t id)
{
    if (!ensureCurrent(id))
        return false;
    for (int i = 0; i < m_fields.count(); ++i) {
        std::string_view key = recordtext::keyOfItem(m_fields[i]);
        if (recordtext::linkKindOfKey(key) >= 0 && !m_fields.getValue(key).empty())
            return true;
    }
    return false;
}

bool TMiniDB::isLinked(std::int32_t id, std::uint8_t kind, std::int32_t partner)
{
    if (partner <= 0)
        return false;
    const std::string list = getLinkText(id, kind);
    for (std::string_view item : splitIds(list))
        if (idOf(item) == partner)
            return true;
    return false;
}

int TMiniDB::countLinks(std::int32_t id, std::uint8_t kind)
{
    TItemList ids;
    getLinks(id, kind, ids);
    return ids.count();
}

bool TMiniDB::sameLinks(std::int32_t a, std::int32_t b, std::uint8_t kind)
{
    TItemList first, second;
    getLinks(a, kind, first);
    getLinks(b, kind, second);
    std::vector<std::int32_t> x = idsOf(first), y = idsOf(second);
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    return x == y;
}

// ---- link attributes ----

std::string TMiniDB::getLinkAttr(std::int32_t id, std::int32_t partner, std::string_view name)
{
    if (id == 0 || partner == 0 || name.empty())
        return {};
    TQStringList attrs;
    attrs.setCommaText(getField(id, attrKey(partner)));
    return attrs.getValue(name);
}

bool TMiniDB::setLinkAttr(std::int32_t id, std::int32_t partner, std::string_view name, std::string_view value)
{
    if (id == 0 || partner == 0 || name.empty() || !ensureCurrent(id))
        return false;
    const std::string key = attrKey(partner);
    TQStringList attrs;
    attrs.setCommaText(getField(id, key));
    if (attrs.setValueX(name, value))
        setField(id, key, attrs.commaText());
    return true;
}

void TMiniDB::clearLinkAttrs(std::int32_t id, std::int32_t partner, bool bothSides)
{
    if (id == 0 || partner == 0)
        return;
    // A record other than the current one is parsed only when it may hold them: a building losing its persons one
    // by one is not parsed for each of them.
    const auto mayHold = [this](std::int32_t record, std::int32_t other) {
        const std::int32_t index = record == m_currentId || !m_records ? -1 : lineOfId(record);
        if (index < 0)
            return true;
        // A long line's items are known where they lie: a key losing its thousands of holders is not searched
        // whole for each of them.
        if (const TLineItems* items = itemsOfLongLine(record))
            return longLineItem(*items, attrKey(other) + "=") != nullptr;
        return lineMayNameAttrs((*m_records)[index], other);
    };
    if (mayHold(id, partner) && ensureCurrent(id) && !m_fields.getValue(attrKey(partner)).empty())
        deleteField(id, attrKey(partner));
    if (bothSides && mayHold(partner, id) && ensureCurrent(partner) && !m_fields.getValue(attrKey(id)).empty())
        deleteField(partner, attrKey(id));
}

// ---- two-sided ----

void TMiniDB::link(std::int32_t a, std::int32_t b, std::uint8_t kindOfA, std::uint8_t kindOfB)
{
    TUpdateBracket update(*this);
    addLinkOneWay(a, b, kindOfB);
    addLinkOneWay(b, a, kindOfA);
}

void TMiniDB::unlink(std::int32_t a, std::int32_t b, std::uint8_t kindOfA, std::uint8_t kindOfB)
{
    TUpdateBracket update(*this);
    removeLinkOneWay(a, b, kindOfB);
    removeLinkOneWay(b, a, kindOfA);
    clearLinkAttrs(a, b, true);
}

void TMiniDB::setLinks(std::string& conflict, std::int32_t id, std::uint8_t kindOfId, std::uint8_t kind,
                       const TItemList* newIds, bool oneWay)
{
    conflict = "[No Dataset]";
    if (!ensureCurrent(id))
        return;
    conflict.clear();
    std::vector<std::int32_t> wanted;
    if (newIds)
        for (TItemValue v : *newIds)
            if (v > 0 && v <= INT32_MAX)
                wanted.push_back(static_cast<std::int32_t>(v));
    TItemList current;
    getLinks(id, kind, current);
    std::vector<std::int32_t> dropped;
    for (TItemValue v : current)
        if (std::find(wanted.begin(), wanted.end(), v) == wanted.end())
            dropped.push_back(static_cast<std::int32_t>(v));

    std::vector<std::int32_t> involved{id};
    involved.insert(involved.end(), wanted.begin(), wanted.end());
    involved.insert(involved.end(), dropped.begin(), dropped.end());
    TRecordLockSet locks(*this);
    conflict = locks.lockAllOrRecords(involved);
    if (!conflict.empty())
        return;

    const bool savedSaveAtOnce = m_saveAtOnce;
    const std::int32_t savedNotLogged = m_idNotLogged;
    m_saveAtOnce = false;
    m_idNotLogged = id;
    // One bracket around all partners: the file is written once, after the record's own write-back.
    TUpdateBracket update(*this);
    for (std::int32_t partner : dropped)
        unlink(id, partner, kindOfId, kind);
    for (std::int32_t partner : wanted) {
        addLinkOneWay(id, partner, kind);
        if (!oneWay)
            addLinkOneWay(partner, id, kindOfId);
    }
    m_saveAtOnce = savedSaveAtOnce;
    m_idNotLogged = savedNotLogged;
    touchRecord(id);
}

bool TMiniDB::setSingleLink(std::int32_t id, std::int32_t newPartner, std::uint8_t kindOfId, std::uint8_t kindOfPartner,
                            std::int32_t ticket)
{
    const std::int32_t old = firstLink(id, kindOfPartner);
    if (old == newPartner && onlyLink(id, kindOfPartner) == newPartner)
        return true;
    TRecordLockSet locks(*this);
    std::string conflict = locks.lockRecords({id, old, newPartner});
    if (!conflict.empty()) {
        endWriteAccess(ticket);
        ShowDbAccessRefused(conflict, false);
        return false;
    }
    TUpdateBracket update(*this);
    if (old != 0)
        unlink(id, old, kindOfId, kindOfPartner);
    if (newPartner != 0)
        link(id, newPartner, kindOfId, kindOfPartner);
    return true;
}

bool TMiniDB::removeAllLinks(std::int32_t id, bool withKind66)
{
    if (!ensureCurrent(id))
        return false;
    std::int32_t kindNumber = 0;
    if (!recordtext::parseInt32(m_fields.getValue("c"), kindNumber) || kindNumber < 0 || kindNumber > 255)
        return false;
    const auto kind = static_cast<std::uint8_t>(kindNumber);
    std::vector<std::int32_t> partners;
    for (int i = 0; i < m_fields.count(); ++i) {
        const std::string& item = m_fields[i];
        std::string_view key = recordtext::keyOfItem(item);
        int linkKind = recordtext::linkKindOfKey(key);
        if (linkKind < 0 || key.size() == item.size() || (linkKind == kKindKeyPiece && !withKind66))
            continue;
        for (std::string_view partner : splitIds(std::string_view(item).substr(key.size() + 1)))
            if (std::int32_t p = idOf(partner); p > 0)
                partners.push_back(p);
    }
    if (partners.empty())
        return true;
    TWriteAccess access(*this);
    if (!access.held())
        return false;
    std::vector<std::int32_t> involved{id};
    involved.insert(involved.end(), partners.begin(), partners.end());
    TRecordLockSet locks(*this);
    std::string conflict = locks.lockAllOrRecords(involved);
    if (!conflict.empty()) {
        access.end();
        ShowDbAccessRefused(conflict, false);
        return false;
    }
    const std::int32_t savedNotLogged = m_idNotLogged;
    m_idNotLogged = id;
    TUpdateBracket update(*this);
    for (std::int32_t partner : partners)
        unlink(id, partner, kind, kindOfId(partner));
    m_idNotLogged = savedNotLogged;
    touchRecord(id);
    return true;
}

bool TMiniDB::takeOverLinks(std::int32_t source, std::int32_t target)
{
    if (source == 0 || target == 0 || source == target)
        return false;
    const std::int32_t sourceSystem = getKeySystem(source);
    const std::int32_t targetSystem = getKeySystem(target);
    if (targetSystem != 0 && targetSystem != sourceSystem)
        return false;
    TWriteAccess access(*this);
    if (!access.held())
        return false;
    (void)reloadDB();
    TUpdateBracket update(*this);
    if (sourceSystem != 0)
        setKeySystem(target, sourceSystem);
    const std::int32_t sourceTotal = getIntField(source, "total");
    if (sourceTotal > 0 && getIntField(target, "total") == 0) {
        const std::int32_t targetCount = getIntField(target, "cnt");
        setIntField(target, "total", sourceTotal);
        setIntField(target, "cnt", static_cast<std::int64_t>(sourceTotal) + targetCount);
    }
    for (std::uint8_t kind : {std::uint8_t{3}, std::uint8_t{6}, std::uint8_t{7}}) {
        TItemList ids;
        getLinks(source, kind, ids);
        std::string conflict;
        setLinks(conflict, target, kindOfId(target), kind, &ids, false);
    }
    return true;
}

// ---- mother and daughters ----

std::int32_t TMiniDB::motherOf(std::int32_t daughter)
{
    return firstLink(daughter, kDaughterToMother);
}

void TMiniDB::addDaughter(std::int32_t mother, std::int32_t daughter)
{
    if (mother == 0 || daughter == 0 || mother == daughter)
        return;
    link(mother, daughter, kDaughterToMother, kMotherToDaughters);
}

void TMiniDB::removeDaughter(std::int32_t mother, std::int32_t daughter)
{
    if (mother == 0)
        mother = motherOf(daughter);
    if (mother == 0 || daughter == 0)
        return;
    TUpdateBracket update(*this);
    removeLinkOneWay(mother, daughter, kMotherToDaughters);
    removeLinkOneWay(daughter, mother, kDaughterToMother);
}

void TMiniDB::moveDaughter(std::int32_t daughter, std::int32_t newMother)
{
    const std::int32_t current = motherOf(daughter);
    if (newMother == current)
        return;
    TUpdateBracket update(*this);
    if (current != 0)
        removeDaughter(current, daughter);
    if (newMother != 0)
        addDaughter(newMother, daughter);
}

void TMiniDB::listMotherAndDaughters(std::int32_t id, TItemList& ids)
{
    ids.clear();
    const std::int32_t mother = motherOf(id);
    const std::int32_t root = mother != 0 ? mother : id;
    if (root <= 0)
        return;
    (void)ids.add(root);
    TItemList daughters;
    getLinks(root, kMotherToDaughters, daughters);
    for (TItemValue d : daughters)
        if (ids.indexOf(d) < 0)
            (void)ids.add(d);
    if (mother != 0 && ids.indexOf(mother) < 0)
        (void)ids.add(mother);
    if (ids.indexOf(id) < 0)
        (void)ids.add(id);
}

// A purged record disappears from the lists of its mother and its daughters too, so no id is left dangling there.
void TMiniDB::removeMotherDaughterEntries(std::int32_t id)
{
    TItemList mothers, daughters;
    getLinks(id, kDaughterToMother, mothers);
    getLinks(id, kMotherToDaughters, daughters);
    for (TItemValue m : mothers) {
        removeLinkOneWay(static_cast<std::int32_t>(m), id, kMotherToDaughters);
        clearLinkAttrs(static_cast<std::int32_t>(m), id, false);
    }
    for (TItemValue d : daughters) {
        removeLinkOneWay(static_cast<std::int32_t>(d), id, kDaughterToMother);
        clearLinkAttrs(static_cast<std::int32_t>(d), id, false);
    }
}
