#pragma once
// The per-id tables of a loaded data file: each record's line, kind, active flag, display name and list text.
// While the ids are about as many as the records the tables are indexed by id; beyond that (a file whose ids lie
// far apart, or one stray huge id) they hold only the ids present, so that what an open costs follows the file's
// size, never its largest id.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class TRecordIndex
{
public:
    struct Entry {
        std::int32_t line = -1; // -1: no record line
        std::uint8_t kind = 0;
        bool active = false;
        // Made on first use after a load or a formatter change: an open pays for the texts of the lists shown.
        bool listTextStale = false;
        std::string name;
        std::string listText;
    };

    // Tables indexed by id while the largest id stays below this many per entry held (plus a fixed slack).
    static constexpr std::int64_t kDenseIdsPerEntry = 4;
    static constexpr std::int64_t kDenseSlack = 65536;

    // Forgets every entry and chooses the layout for ids up to largestId among about count records.
    void reset(std::int32_t largestId, std::size_t count)
    {
        m_dense.clear();
        m_dense.shrink_to_fit();
        m_sparse.clear();
        m_expected = count;
        m_held = 0;
        m_isSparse = !denseFits(largestId);
        if (!m_isSparse)
            m_dense.reserve(static_cast<std::size_t>(largestId) + 1);
    }
    void clear() { reset(0, 0); }

    bool sparse() const { return m_isSparse; }

    const Entry* find(std::int32_t id) const
    {
        if (id <= 0)
            return nullptr;
        if (!m_isSparse)
            return static_cast<std::size_t>(id) < m_dense.size() ? &m_dense[static_cast<std::size_t>(id)] : nullptr;
        auto it = m_sparse.find(id);
        return it == m_sparse.end() ? nullptr : &it->second;
    }
    Entry* find(std::int32_t id) { return const_cast<Entry*>(static_cast<const TRecordIndex&>(*this).find(id)); }

    // The entry of the id (> 0), made when missing; the tables turn sparse when the id lies far beyond the others.
    Entry& at(std::int32_t id)
    {
        if (!m_isSparse && static_cast<std::size_t>(id) >= m_dense.size()) {
            if (denseFits(id)) {
                m_dense.resize(static_cast<std::size_t>(id) + 1);
            } else {
                for (std::size_t i = 1; i < m_dense.size(); ++i)
                    if (m_dense[i].line >= 0 || !m_dense[i].name.empty() || !m_dense[i].listText.empty() ||
                        m_dense[i].listTextStale)
                        m_sparse.emplace(static_cast<std::int32_t>(i), std::move(m_dense[i]));
                m_dense.clear();
                m_dense.shrink_to_fit();
                m_isSparse = true;
            }
        }
        if (!m_isSparse)
            return m_dense[static_cast<std::size_t>(id)];
        auto [it, made] = m_sparse.try_emplace(id);
        (void)made;
        return it->second;
    }

    // Counts a record line added to the tables (for the choice of layout).
    void counted() { ++m_held; }

    // Every entry's list text is to be made anew on its next use.
    void markListTextsStale()
    {
        if (!m_isSparse)
            for (Entry& e : m_dense)
                e.listTextStale = e.line >= 0;
        else
            for (auto& [id, e] : m_sparse)
                e.listTextStale = e.line >= 0;
    }

    // The next id after the given one that has a record line; 0 when none.
    std::int32_t nextId(std::int32_t after) const
    {
        if (!m_isSparse) {
            for (std::size_t i = static_cast<std::size_t>(after < 0 ? 0 : after) + 1; i < m_dense.size(); ++i)
                if (m_dense[i].line >= 0)
                    return static_cast<std::int32_t>(i);
            return 0;
        }
        for (auto it = m_sparse.upper_bound(after); it != m_sparse.end(); ++it)
            if (it->second.line >= 0)
                return it->first;
        return 0;
    }

    // The ids the tables have room for (dense) or hold (sparse).
    std::size_t idCapacity() const { return m_isSparse ? m_sparse.size() : m_dense.size(); }

private:
    bool denseFits(std::int64_t id) const
    {
        const std::size_t entries = m_held > m_expected ? m_held : m_expected;
        return id <= kDenseSlack + kDenseIdsPerEntry * static_cast<std::int64_t>(entries);
    }

    bool m_isSparse = false;
    std::size_t m_expected = 0; // records the file was loaded with
    std::size_t m_held = 0;     // record lines entered since
    std::vector<Entry> m_dense;
    std::map<std::int32_t, Entry> m_sparse;
};
