#pragma once
// The rows of a long list made on demand from its own entries, kept while read lately: such a list costs the rows in
// view, not the list.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

template <class Row, std::size_t Held> class TRecentRows
{
public:
    // The row kept for index, marked as read; null when it is not kept.
    Row* find(int index)
    {
        ++m_reads;
        // A row is mostly read cell after cell.
        if (m_last < m_slots.size() && m_slots[m_last].index == index) {
            m_slots[m_last].lastRead = m_reads;
            return &m_slots[m_last].row;
        }
        for (std::size_t i = 0; i < m_slots.size(); ++i)
            if (m_slots[i].index == index) {
                m_slots[i].lastRead = m_reads;
                m_last = i;
                return &m_slots[i].row;
            }
        return nullptr;
    }
    // The row kept for index without marking it; null when it is not kept.
    const Row* peek(int index) const
    {
        const auto kept =
            std::find_if(m_slots.begin(), m_slots.end(), [index](const TSlot& slot) { return slot.index == index; });
        return kept != m_slots.end() ? &kept->row : nullptr;
    }
    // The place for a row not kept, marked as read: a new one while fewer than Held are kept, else the one read
    // longest ago, whose row the caller replaces.
    Row& take(int index)
    {
        std::size_t slot = m_slots.size();
        if (slot < Held)
            m_slots.emplace_back();
        else
            slot = static_cast<std::size_t>(
                std::min_element(m_slots.begin(), m_slots.end(),
                                 [](const TSlot& a, const TSlot& b) { return a.lastRead < b.lastRead; }) -
                m_slots.begin());
        m_slots[slot].index = index;
        m_slots[slot].lastRead = ++m_reads;
        m_last = slot;
        return m_slots[slot].row;
    }
    // Forgets the row kept for index; its place is the first to be taken again.
    void drop(int index)
    {
        for (TSlot& slot : m_slots)
            if (slot.index == index)
                slot = TSlot();
    }
    void clear()
    {
        m_slots.clear();
        m_slots.shrink_to_fit();
        m_last = 0;
    }
    template <class F> void forEach(F visit) const
    {
        for (const TSlot& slot : m_slots)
            if (slot.index >= 0)
                visit(slot.row);
    }

private:
    struct TSlot {
        int index = -1;
        Row row{};
        std::uint64_t lastRead = 0;
    };
    std::vector<TSlot> m_slots;
    std::uint64_t m_reads = 0;
    std::size_t m_last = 0;
};
