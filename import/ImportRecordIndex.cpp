/*
 * Keeps two hash tables in step: one from a record's id to its rank and stored keys, the other
 * from a 32-bit tag of a key to the ids filed under it. put asks the callback for a record's keys
 * and, where they differ from the stored ones, takes the old entries out and files the new.
 * Lookups go from the tag to its ids, then check each id's stored text for the key itself.
 * References into a table hold only until its next insert or erase.
 */
#include "import/ImportRecordIndex.h"

#include <algorithm>
#include <cstring>
#include <utility>

// --- TFlat ---

template <class V> std::size_t TImportRecordIndex::TFlat<V>::slotOf(std::uint32_t key) const
{
    // A table never filled has no slots: the mask would wrap round and home would shift by 64,
    // which is undefined.
    if (m_size == 0)
        return kNone;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = home(key);; i = (i + 1) & mask) {
        if (m_slots[i].key == key)
            return i;
        // Since erase closes its gaps, a free slot proves that the key lies nowhere further on.
        if (m_slots[i].key == 0)
            return kNone;
    }
}

template <class V> V& TImportRecordIndex::TFlat<V>::insert(std::uint32_t key, bool& added)
{
    // At most half full: probes stay short, and a free slot always ends them.
    if ((m_size + 1) * 2 > m_slots.size())
        reserve(std::max<std::size_t>(m_size + 1, m_slots.size()));
    // Read after the reserve, which may have changed the number of slots: the ninth key in 16
    // slots makes them 32.
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = home(key);; i = (i + 1) & mask) {
        TSlot& slot = m_slots[i];
        // A key of 0 would match a free slot and go uncounted, which is why keyTag turns 0 into 1.
        if (slot.key == key) {
            added = false;
            return slot.value;
        }
        if (slot.key == 0) {
            slot.key = key;
            ++m_size;
            added = true;
            return slot.value;
        }
    }
}

template <class V> void TImportRecordIndex::TFlat<V>::erase(std::uint32_t key)
{
    std::size_t i = slotOf(key);
    if (i == kNone)
        return;
    const std::size_t mask = m_slots.size() - 1;
    // Each slot after it that its probe would no longer reach moves into the gap.
    for (std::size_t j = (i + 1) & mask; m_slots[j].key != 0; j = (j + 1) & mask) {
        const std::size_t k = home(m_slots[j].key);
        // An entry stays when its home lies after the gap i and no later than j, going round the
        // end. With 16 slots, i = 14 and j = 1, the homes 15, 0 and 1 stay, while 13 and 14 move
        // back.
        const bool reachable = i <= j ? (i < k && k <= j) : (i < k || k <= j);
        if (reachable)
            continue;
        m_slots[i] = std::move(m_slots[j]);
        i = j;
    }
    m_slots[i] = TSlot{};
    --m_size;
}

template <class V> void TImportRecordIndex::TFlat<V>::clear()
{
    std::fill(m_slots.begin(), m_slots.end(), TSlot{});
    m_size = 0;
}

template <class V> void TImportRecordIndex::TFlat<V>::reserve(std::size_t count)
{
    // Capacity and shift change together, as home keeps the top 64 - shift bits. A count of 100
    // ends at 256 slots and a shift of 56.
    std::size_t capacity = 16;
    int shift = 60;
    while (capacity < count * 2) {
        capacity *= 2;
        --shift;
    }
    if (capacity <= m_slots.size())
        return;
    std::vector<TSlot> old(capacity);
    old.swap(m_slots);
    m_shift = shift;
    m_size = 0;
    const std::size_t mask = m_slots.size() - 1;
    for (TSlot& slot : old) {
        if (slot.key == 0)
            continue;
        std::size_t i = home(slot.key);
        // The old keys are all different, so any free slot from the new home on will do without
        // comparing.
        while (m_slots[i].key != 0)
            i = (i + 1) & mask;
        m_slots[i] = std::move(slot);
        ++m_size;
    }
}

// --- TImportRecordIndex ---

std::uint32_t TImportRecordIndex::keyTag(std::string_view key)
{
    const std::uint64_t hash = std::hash<std::string_view>{}(key);
    const auto tag = static_cast<std::uint32_t>(hash ^ (hash >> 32));
    return tag == 0 ? 1 : tag;
}

template <class F> void TImportRecordIndex::eachKey(const THeld& held, F f) const
{
    const char* at = m_keyText.data() + held.at;
    const char* const end = at + held.size;
    while (at < end) {
        std::uint32_t size = 0;
        // Copied rather than read through a pointer: after a key of 3 bytes the next length starts
        // at offset 7, which is not aligned.
        std::memcpy(&size, at, sizeof size);
        at += sizeof size;
        f(std::string_view(at, size));
        at += size;
    }
}

void TImportRecordIndex::fill(const std::vector<std::int32_t>& ids)
{
    reset();
    m_filled = true;
    // Non-zero only while the loop runs, so that the first record filed can size the tables for
    // all of them.
    m_filling = ids.size();
    m_held.reserve(ids.size() + m_expected);
    for (std::int32_t id : ids)
        put(id);
    m_filling = 0;
}

void TImportRecordIndex::reset()
{
    m_held.clear();
    m_byKey.clear();
    m_lists.clear();
    m_freeLists.clear();
    m_keyText.clear();
    m_lastRank = 0;
    m_filled = false;
}

std::span<const std::int32_t> TImportRecordIndex::idsOf(const TIds& ids) const
{
    if (!ids.isList())
        return {&ids.value, 1};
    return m_lists[ids.list()];
}

bool TImportRecordIndex::hasKey(std::int32_t id, std::string_view key) const
{
    const THeld* held = m_held.find(heldKey(id));
    if (!held)
        return false;
    bool found = false;
    eachKey(*held, [&](std::string_view own) { found = found || own == key; });
    return found;
}

// Both sides are sorted and free of duplicates, so comparing position by position is enough; i
// also shows when one side has more keys.
bool TImportRecordIndex::sameKeys(const THeld& held) const
{
    std::size_t i = 0;
    bool same = true;
    eachKey(held, [&](std::string_view own) {
        same = same && i < m_put.size() && m_put[i] == own;
        ++i;
    });
    return same && i == m_put.size();
}

void TImportRecordIndex::put(std::int32_t id)
{
    m_keys.clear();
    m_keysOf(id, m_keys);
    m_put.clear();
    // The views are taken only once m_keys is complete, as its buffer may move while it grows.
    for (std::size_t i = 0; i < m_keys.size(); ++i)
        m_put.push_back(m_keys[i]);
    std::sort(m_put.begin(), m_put.end());
    m_put.erase(std::unique(m_put.begin(), m_put.end()), m_put.end());

    std::int32_t rank = 0;
    if (THeld* held = m_held.find(heldKey(id))) {
        if (sameKeys(*held))
            return;
        unfile(id, *held);
        if (m_put.empty()) {
            m_held.erase(heldKey(id));
            return;
        }
        // Copied now because the insert below may move the held entries; with its old rank the
        // record keeps its place.
        rank = held->rank;
    } else {
        if (m_put.empty())
            return;
        // Records entered as 7, 3, 9 rank 1, 2, 3 when Entered, and 7, 3, 9 when ById.
        rank = m_order == TOrder::ById ? id : m_lastRank + 1;
        m_lastRank = std::max(m_lastRank, rank);
    }
    // A changed record's old keys stay behind in the text until the index is filled anew: records change far less
    // often than they are made.
    std::size_t bytes = 0;
    for (std::string_view key : m_put)
        bytes += sizeof(std::uint32_t) + key.size();
    // The records of a kind have about as many keys as the first, and about as long.
    if (m_held.size() == 0) {
        // With 1000 records to fill, 200 expected and two keys of 10 bytes each, this makes room
        // for 2400 tags and 42000 bytes of text.
        m_byKey.reserve((m_filling + m_expected) * m_put.size());
        // Later records' names run longer (numbers gain digits): a little room spares copying the whole text.
        m_keyText.reserve((m_filling + m_expected) * bytes * 5 / 4);
    }
    if (m_keyText.size() + bytes > m_keyText.capacity())
        m_keyText.reserve(std::max(m_keyText.capacity() * 2, m_keyText.size() + bytes));
    bool added = false;
    THeld& held = m_held.insert(heldKey(id), added);
    // The rank has to stand before file runs: when two keys of this record share a tag, file meets
    // the record's own id and looks up its rank.
    held.rank = rank;
    held.at = static_cast<std::uint32_t>(m_keyText.size());
    held.size = static_cast<std::uint32_t>(bytes);
    for (std::string_view key : m_put) {
        const auto size = static_cast<std::uint32_t>(key.size());
        m_keyText.append(reinterpret_cast<const char*>(&size), sizeof size);
        m_keyText.append(key);
    }
    for (std::string_view key : m_put)
        file(id, rank, key);
}

void TImportRecordIndex::file(std::int32_t id, std::int32_t rank, std::string_view key)
{
    bool added = false;
    TIds& ids = m_byKey.insert(keyTag(key), added);
    if (added) {
        ids.value = id;
        return;
    }
    if (!ids.isList()) {
        std::uint32_t list = 0;
        if (m_freeLists.empty()) {
            list = static_cast<std::uint32_t>(m_lists.size());
            m_lists.emplace_back();
        } else {
            list = m_freeLists.back();
            m_freeLists.pop_back();
        }
        // The slot's single id moves into the list, and the slot then names the list: list 0 is
        // stored as -1, list 3 as -4.
        m_lists[list].push_back(ids.value);
        ids.value = ~static_cast<std::int32_t>(list);
    }
    std::vector<std::int32_t>& list = m_lists[ids.list()];
    // Mostly a new record, which comes last; otherwise the lists are as short as the duplicates of a name.
    auto at = list.end();
    // Between ranks 3 and 8 a rank of 5 goes before the 8. An equal rank stops the walk, so an id
    // filed twice under one tag stands next to itself, which find needs to drop the repeat.
    while (at != list.begin() && m_held.find(heldKey(*(at - 1)))->rank > rank)
        --at;
    list.insert(at, id);
}

void TImportRecordIndex::remove(std::int32_t id)
{
    const THeld* held = m_held.find(heldKey(id));
    if (!held)
        return;
    // The held entry tells which tags to clear, so it is erased last.
    unfile(id, *held);
    m_held.erase(heldKey(id));
}

void TImportRecordIndex::unfile(std::int32_t id, const THeld& held)
{
    eachKey(held, [&](std::string_view key) {
        const std::uint32_t tag = keyTag(key);
        TIds* ids = m_byKey.find(tag);
        if (!ids)
            return;
        if (!ids->isList()) {
            if (ids->value == id)
                m_byKey.erase(tag);
            return;
        }
        std::vector<std::int32_t>& list = m_lists[ids->list()];
        // Takes out one entry for each key, as an id filed under a tag by two keys stands there
        // twice.
        if (const auto at = std::find(list.begin(), list.end(), id); at != list.end())
            list.erase(at);
        if (list.empty()) {
            // The list number is read before the erase, which frees the slot ids points to.
            m_freeLists.push_back(static_cast<std::uint32_t>(ids->list()));
            m_byKey.erase(tag);
        }
    });
}

std::vector<std::int32_t> TImportRecordIndex::find(std::string_view key) const
{
    std::vector<std::int32_t> found;
    if (const TIds* ids = m_byKey.find(keyTag(key)))
        for (std::int32_t id : idsOf(*ids))
            // Another key of the same tag, or a second key of one record sharing it, answers nothing more.
            if ((found.empty() || found.back() != id) && hasKey(id, key))
                found.push_back(id);
    return found;
}

// accept runs while the ids are walked in place, so it must not put or remove records.
std::int32_t TImportRecordIndex::first(std::string_view key, const std::function<bool(std::int32_t)>& accept) const
{
    if (const TIds* ids = m_byKey.find(keyTag(key)))
        for (std::int32_t id : idsOf(*ids))
            if (hasKey(id, key) && (!accept || accept(id)))
                return id;
    return 0;
}

std::int32_t TImportRecordIndex::first(std::span<const std::string> keys,
                                       const std::function<bool(std::int32_t)>& accept) const
{
    std::vector<std::pair<std::int32_t, std::int32_t>> ranked; // no heap block unless a key has records
    for (const std::string& key : keys)
        if (const TIds* ids = m_byKey.find(keyTag(key)))
            for (std::int32_t id : idsOf(*ids))
                if (hasKey(id, key))
                    ranked.emplace_back(m_held.find(heldKey(id))->rank, id);
    // Rank decides across all keys, not their order: a record of rank 2 under the second key comes
    // before one of rank 5 under the first. A record under two of the keys may be offered to
    // accept twice.
    std::sort(ranked.begin(), ranked.end());
    for (const auto& [rank, id] : ranked)
        if (!accept || accept(id))
            return id;
    return 0;
}

std::string TImportRecordIndex::joinedKey(std::initializer_list<std::string_view> texts)
{
    std::string key;
    appendJoinedKey(key, texts);
    return key;
}

void TImportRecordIndex::appendJoinedKey(std::string& out, std::initializer_list<std::string_view> texts)
{
    // Each text follows its length in bytes: "ab" and "c" give "2:ab1:c", "a" and "bc" give
    // "1:a2:bc".
    for (std::string_view text : texts) {
        out += std::to_string(text.size());
        out += ':';
        out += text;
    }
}

// The header's inline lookups call into these; made here whether or not this file's own calls were inlined.
template class TImportRecordIndex::TFlat<TImportRecordIndex::THeld>;
template class TImportRecordIndex::TFlat<TImportRecordIndex::TIds>;
