// The holdings of one record as a working list: reading the "own" field, finding holdings, and writing the list
// back without losing what another workstation stored meanwhile.
#include "store/HolderLists.h"

#include "foundation/GuidText.h"
#include "foundation/HeldLocks.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/SLUnit.h"
#include "foundation/StatusMsgList.h"
#include "store/CoreTexts.h"
#include "store/HolderListsInternal.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBTexts.h"
#include "store/MiniDBUnit.h"

#include <algorithm>

namespace
{

constexpr std::string_view kErrorFileName = "Error OwnerList.txt";
// Shorter lists are searched; longer ones get an index on their first look-up.
constexpr int kIndexedFrom = 16;

// The holder id of a holder key ("E1234"); -1 when it is none.
std::int64_t holderIdOfKey(std::string_view holderKey)
{
    if (holderKey.size() < 2)
        return -1;
    return holders::idOrZero(holderKey.substr(1));
}

void reportBadEntries(const TStringList& badEntries)
{
    TMiniDB* db = holders::openDatabase();
    const std::string fileName = (db ? db->folder() : std::string()) + std::string(kErrorFileName);
    if (!db || !saveToFile_asAnsi(&badEntries, fileName))
        logStatus(3, Status::FileWriteError, "TOwnersInfoList.parse()", {}, fileName);
    std::string text;
    for (const auto& item : badEntries.items())
        text += item.text + "\r";
    // Lists are read under the write access of the change that reads them: the box waits until it is given back.
    showWhenLocksFree([fileName, text] { showCopyableText("Error in data line.\r" + fileName, text); });
}

// Stable: only a left text greater byte by byte moves right.
// Holdings of equal keys keep their order. A list of a key issued to everyone is as long as the client has persons:
// one holding out of place must not cost a pass over the list per place it moves.
template <typename Key> void sortHoldings(std::deque<std::unique_ptr<TOwnerInfo>>& items, Key key)
{
    const auto before = [&key](const auto& a, const auto& b) { return key(*a) < key(*b); };
    // Read as written, a list is in order already.
    if (!std::is_sorted(items.begin(), items.end(), before))
        std::stable_sort(items.begin(), items.end(), before);
}

} // namespace

bool TOwnersInfoList::parse(std::string_view ownText, std::int64_t forItem, std::int64_t filter, bool all)
{
    clear();
    item = forItem;
    holderFilter = filter;
    includeAll = all;
    status = Status::Ok;
    m_readText = std::string(ownText);
    if (ownText.empty())
        return true;

    TStringList badEntries;
    std::size_t start = 0;
    while (start <= ownText.size()) {
        const std::size_t semicolon = ownText.find(';', start);
        const std::string_view entry =
            ownText.substr(start, semicolon == std::string_view::npos ? std::string_view::npos : semicolon - start);
        start = semicolon == std::string_view::npos ? ownText.size() + 1 : semicolon + 1;
        if (entry.empty())
            continue; // a stray ";" holds no holding
        auto holding = std::make_unique<TOwnerInfo>();
        const Status parsed = holding->parse(entry, forItem, filter, all);
        if (isOk(parsed)) {
            add(std::move(holding));
        } else if (parsed == Status::DataError) {
            status = Status::DataError;
            badEntries.add(std::string(entry));
        } else {
            status = Status::IncompleteData;
        }
    }
    if (!badEntries.empty())
        reportBadEntries(badEntries);
    sortByDate();
    return true;
}

bool TOwnersInfoList::load(std::int64_t forItem, std::int64_t filter, bool all)
{
    TMiniDB* db = holders::openDatabase();
    if (!db || forItem <= 0) {
        clear();
        item = 0;
        return false;
    }
    // Inside a save the list is read once and kept: this is a copy of it as the save's handovers left it.
    if (holders::TKeptList* kept = holders::keptListOf(*db, forItem)) {
        holders::copyKeptList(*kept, *this, filter, all);
        return true;
    }
    // Cut from the stored line: listing every key's holders (the deadlines) need not parse every key whole.
    return parse(db->peekField(static_cast<std::int32_t>(forItem), "own"), forItem, filter, all);
}

bool TOwnersInfoList::loadOf(std::int64_t forItem)
{
    return load(forItem, 0, true);
}

std::string TOwnersInfoList::toText()
{
    std::string out;
    out.reserve(m_items.size() * 200);
    for (const auto& holding : m_items) {
        const std::string entry = holding->toText(true, true);
        if (entry.empty())
            continue;
        if (!out.empty())
            out += ';';
        out += entry;
    }
    return out;
}

bool TOwnersInfoList::save()
{
    if (item <= 0)
        return false;
    if (status == Status::IncompleteData) {
        (void)showError("Cannot save incomplete Owner List.");
        return false;
    }
    TMiniDB* db = holders::openDatabase();
    if (!db)
        return false;
    if (db->updateNesting() > 0)
        return holders::saveIntoKeptList(*db, *this);
    const auto id = static_cast<std::int32_t>(item);
    const std::string newText = toText();
    if (newText == db->getField(id, "own")) {
        m_readText = newText;
        return true;
    }

    TWriteAccess access(*db);
    if (!access.held()) {
        ShowWriteAccessRefused();
        return false;
    }
    (void)db->reloadDB();
    TRecordLock lock(*db, id, true, access);
    if (!lock.locked())
        return false;
    // This list was read before the reload: when the stored list moved on meanwhile, writing it would drop the
    // other workstation's holdings.
    const std::string stored = db->getField(id, "own");
    if (stored != m_readText && stored != newText) {
        lock.unlock();
        access.end();
        logStatus(3, Status::FileTimeChanged, "TOwnersInfoList.save()", "changed by another workstation",
                  std::to_string(item));
        // The handover engine saves the list under its own access: the box waits until that is given back.
        showErrorWhenFree(
            TranslateFromGerman("Die Besitzerliste kann nicht gespeichert werden: Sie wurde inzwischen geändert.")
                .Text);
        return false;
    }
    db->setField(id, "own", newText);
    m_readText = newText;
    return true;
}

TOwnerInfo* TOwnersInfoList::findByText(std::string_view text) const
{
    for (const auto& holding : m_items)
        if (holding->text == text)
            return holding.get();
    return nullptr;
}

TOwnerInfo* TOwnersInfoList::scanForGuid(std::string_view guid) const
{
    for (const auto& holding : m_items)
        if (holding->guid == guid)
            return holding.get();
    return nullptr;
}

TOwnerInfo* TOwnersInfoList::findByGuid(std::string_view guid) const
{
    if (guid.empty() || count() < kIndexedFrom)
        return scanForGuid(guid);
    buildIndex();
    if (const auto it = m_byGuid.find(std::string(guid)); it != m_byGuid.end() && it->second->guid == guid)
        return it->second;
    // Given its GUID after the index was made (or not in the list): searched, and indexed when found.
    TOwnerInfo* found = scanForGuid(guid);
    if (found)
        m_byGuid[found->guid] = found;
    return found;
}

void TOwnersInfoList::buildIndex() const
{
    if (m_indexed)
        return;
    m_indexed = true;
    m_byGuid.clear();
    m_byHolder.clear();
    for (const auto& holding : m_items)
        indexAdded(holding.get());
}

void TOwnersInfoList::indexAdded(TOwnerInfo* holding) const
{
    if (!holding->guid.empty())
        m_byGuid[holding->guid] = holding;
    m_byHolder[holding->holderId].push_back(holding);
}

void TOwnersInfoList::indexRemoved(const TOwnerInfo* holding) const
{
    if (const auto it = m_byGuid.find(holding->guid); it != m_byGuid.end() && it->second == holding)
        m_byGuid.erase(it);
    if (const auto it = m_byHolder.find(holding->holderId); it != m_byHolder.end()) {
        auto& held = it->second;
        held.erase(std::remove(held.begin(), held.end(), holding), held.end());
        if (held.empty())
            m_byHolder.erase(it);
    }
}

std::vector<TOwnerInfo*> TOwnersInfoList::holdingsOfHolder(std::int64_t holderId) const
{
    std::vector<TOwnerInfo*> found;
    if (count() < kIndexedFrom) {
        for (const auto& holding : m_items)
            if (holding->holderId == holderId)
                found.push_back(holding.get());
        return found;
    }
    buildIndex();
    const auto it = m_byHolder.find(holderId);
    if (it == m_byHolder.end())
        return found;
    found = it->second;
    if (found.size() > 1) {
        // In list order: the index keeps the order they came in, the list the order by date.
        std::unordered_map<const TOwnerInfo*, int> position;
        for (const TOwnerInfo* holding : found)
            position[holding] = 0;
        for (int i = 0; i < count(); ++i)
            if (auto p = position.find(m_items[static_cast<std::size_t>(i)].get()); p != position.end())
                p->second = i;
        std::sort(found.begin(), found.end(),
                  [&](const TOwnerInfo* a, const TOwnerInfo* b) { return position[a] < position[b]; });
    }
    return found;
}

bool TOwnersInfoList::containsHolder(std::string_view holderKey) const
{
    const std::int64_t holderId = holderIdOfKey(holderKey);
    if (holderId < 0 || count() < kIndexedFrom)
        return std::any_of(m_items.begin(), m_items.end(), [&](const auto& h) { return h->holderKey == holderKey; });
    const std::vector<TOwnerInfo*> held = holdingsOfHolder(holderId);
    return std::any_of(held.begin(), held.end(), [&](const TOwnerInfo* h) { return h->holderKey == holderKey; });
}

TOwnerInfo* TOwnersInfoList::findBestMatch(std::string_view holderKey, std::string_view dateText,
                                           std::string_view documentNumber) const
{
    TOwnerInfo* byDocument = nullptr;
    TOwnerInfo* byDate = nullptr;
    TOwnerInfo* last = nullptr;
    const std::int64_t holderId = holderIdOfKey(holderKey);
    std::vector<TOwnerInfo*> candidates;
    if (holderId >= 0 && count() >= kIndexedFrom) {
        candidates = holdingsOfHolder(holderId);
    } else {
        for (const auto& holding : m_items)
            candidates.push_back(holding.get());
    }
    for (TOwnerInfo* holding : candidates) {
        if (holding->holderKey != holderKey)
            continue;
        last = holding;
        if (!documentNumber.empty() && holding->documentNumber == documentNumber)
            byDocument = last;
        if (!dateText.empty() && holding->date == dateText)
            byDate = last;
    }
    return byDocument ? byDocument : byDate ? byDate : last;
}

bool TOwnersInfoList::assignMissingGuids()
{
    bool given = false;
    for (const auto& holding : m_items) {
        TGUID g;
        if (holding->guid.empty() && createGuid(g)) {
            holding->guid = guidToStr(g);
            given = true;
        }
    }
    return given;
}

bool TOwnersInfoList::hasHoldingWithoutGuid() const
{
    return std::any_of(m_items.begin(), m_items.end(), [](const auto& h) { return h->guid.empty(); });
}

void TOwnersInfoList::sortByDate()
{
    sortHoldings(m_items, [](const TOwnerInfo& h) -> const std::string& { return h.date; });
}

void TOwnersInfoList::sortByDeadline()
{
    sortHoldings(m_items, [](const TOwnerInfo& h) -> const std::string& { return h.deadline; });
}

TOwnerInfo* TOwnersInfoList::at(int index) const
{
    return index >= 0 && index < count() ? m_items[static_cast<std::size_t>(index)].get() : nullptr;
}

TOwnerInfo* TOwnersInfoList::add(std::unique_ptr<TOwnerInfo> holding)
{
    return insert(count(), std::move(holding));
}

TOwnerInfo* TOwnersInfoList::insert(int index, std::unique_ptr<TOwnerInfo> holding)
{
    if (!holding)
        return nullptr;
    holding->owner = this;
    TOwnerInfo* added = holding.get();
    index = std::clamp(index, 0, count());
    m_items.insert(m_items.begin() + index, std::move(holding));
    if (m_indexed)
        indexAdded(added);
    return added;
}

int TOwnersInfoList::indexOf(const TOwnerInfo* holding) const
{
    const int n = count();
    const auto at = [&](int i) { return m_items[static_cast<std::size_t>(i)].get() == holding; };
    // The holding changed last is mostly the one added last; else a bulk change (the holders of a key deleted one
    // by one) goes along the list, forwards or backwards: searched outwards from where the last one was found.
    if (n > 0 && at(n - 1))
        return m_lastFound = n - 1;
    const int from = std::clamp(m_lastFound, 0, std::max(n - 1, 0));
    for (int step = 0; from - step >= 0 || from + step < n; ++step) {
        if (from + step < n && at(from + step))
            return m_lastFound = from + step;
        if (step > 0 && from - step >= 0 && at(from - step))
            return m_lastFound = from - step;
    }
    return -1;
}

std::unique_ptr<TOwnerInfo> TOwnersInfoList::extract(const TOwnerInfo* holding)
{
    const int index = indexOf(holding);
    if (index < 0)
        return nullptr;
    std::unique_ptr<TOwnerInfo> taken = std::move(m_items[static_cast<std::size_t>(index)]);
    m_items.erase(m_items.begin() + index);
    if (m_indexed)
        indexRemoved(taken.get());
    taken->owner = nullptr;
    return taken;
}

void TOwnersInfoList::settle(const TOwnerInfo* holding)
{
    const int index = indexOf(holding);
    if (index < 0)
        return;
    std::unique_ptr<TOwnerInfo> moved = std::move(m_items[static_cast<std::size_t>(index)]);
    m_items.erase(m_items.begin() + index);
    // The sort is stable: among holdings of the same date it keeps the place the holding had.
    const auto byDate = [](const std::unique_ptr<TOwnerInfo>& h, const std::string& date) { return h->date < date; };
    const auto dateBefore = [](const std::string& date, const std::unique_ptr<TOwnerInfo>& h) {
        return date < h->date;
    };
    const auto lo = std::lower_bound(m_items.begin(), m_items.end(), moved->date, byDate) - m_items.begin();
    const auto hi = std::upper_bound(m_items.begin(), m_items.end(), moved->date, dateBefore) - m_items.begin();
    const auto place = std::clamp<std::ptrdiff_t>(index, lo, hi);
    m_items.insert(m_items.begin() + place, std::move(moved));
}

void TOwnersInfoList::remove(const TOwnerInfo* holding)
{
    (void)extract(holding);
}

void TOwnersInfoList::clear()
{
    m_items.clear();
    m_readText.clear();
    m_keptVersion = 0;
    m_indexed = false;
    m_byGuid.clear();
    m_byHolder.clear();
}

std::unique_ptr<TOwnersInfoList> LoadHoldersOf(std::int64_t item, std::int64_t holderFilter, bool includeAll)
{
    auto list = std::make_unique<TOwnersInfoList>();
    (void)list->load(item, holderFilter, includeAll);
    return list;
}
