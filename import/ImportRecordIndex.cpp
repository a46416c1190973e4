#include "import/ImportRecordIndex.h"

#include <algorithm>

void TImportRecordIndex::fill(const std::vector<std::int32_t>& ids)
{
    reset();
    m_filled = true;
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
    m_lastRank = 0;
    m_filled = false;
}

void TImportRecordIndex::put(std::int32_t id)
{
    std::vector<std::string>& keys = m_keys;
    keys.clear();
    m_keysOf(id, keys);
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    auto it = m_held.find(id);
    if (it != m_held.end()) {
        const auto& entries = it->second.entries;
        if (std::equal(keys.begin(), keys.end(), entries.begin(), entries.end(),
                       [](const std::string& key, const TByKey::value_type* entry) { return key == entry->first; }))
            return;
        unfile(id, it->second);
        if (keys.empty()) {
            m_held.erase(it);
            return;
        }
        it->second.entries.clear();
    } else {
        if (keys.empty())
            return;
        const std::int64_t rank = m_order == TOrder::ById ? id : m_lastRank + 1;
        m_lastRank = std::max(m_lastRank, rank);
        it = m_held.emplace(id, THeld{rank, {}}).first;
        // The records of a kind have about as many keys as the first.
        if (m_held.size() == 1)
            m_byKey.reserve((m_filling + m_expected) * keys.size());
    }
    THeld& held = it->second;
    held.entries.reserve(keys.size());
    for (std::string& key : keys) {
        auto& entry = *m_byKey.try_emplace(std::move(key)).first;
        std::vector<std::int32_t>& ids = entry.second;
        // Mostly a new record, which comes last; otherwise the lists are as short as the duplicates of a name.
        auto at = ids.end();
        while (at != ids.begin() && m_held.at(*(at - 1)).rank > held.rank)
            --at;
        ids.insert(at, id);
        held.entries.push_back(&entry);
    }
}

void TImportRecordIndex::remove(std::int32_t id)
{
    const auto it = m_held.find(id);
    if (it == m_held.end())
        return;
    unfile(id, it->second);
    m_held.erase(it);
}

void TImportRecordIndex::unfile(std::int32_t id, const THeld& held)
{
    for (TByKey::value_type* entry : held.entries) {
        std::erase(entry->second, id);
        if (entry->second.empty())
            m_byKey.erase(m_byKey.find(entry->first));
    }
}

const std::vector<std::int32_t>& TImportRecordIndex::find(std::string_view key) const
{
    static const std::vector<std::int32_t> none;
    const auto it = m_byKey.find(key);
    return it == m_byKey.end() ? none : it->second;
}

std::int32_t TImportRecordIndex::first(std::string_view key, const std::function<bool(std::int32_t)>& accept) const
{
    for (std::int32_t id : find(key))
        if (!accept || accept(id))
            return id;
    return 0;
}

std::int32_t TImportRecordIndex::first(const std::vector<std::string>& keys,
                                       const std::function<bool(std::int32_t)>& accept) const
{
    std::vector<std::pair<std::int64_t, std::int32_t>> ranked;
    for (const std::string& key : keys)
        for (std::int32_t id : find(key))
            ranked.emplace_back(m_held.at(id).rank, id);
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
    for (std::string_view text : texts) {
        out += std::to_string(text.size());
        out += ':';
        out += text;
    }
}
