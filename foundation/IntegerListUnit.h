#pragma once
// A growable list of 32-bit integers (row indexes, history references, counts).
#include <cstdint>
#include <memory>

class TIntegerList {
public:
    static constexpr std::int32_t kMaxCapacity = 536870911; // 2^29 - 1

    TIntegerList() = default;
    TIntegerList(const TIntegerList&) = delete;
    TIntegerList& operator=(const TIntegerList&) = delete;

    // The index of the new value, or -1 (list unchanged) when the list cannot grow.
    int add(std::int32_t value);
    int indexOf(std::int32_t value) const;
    // Ignored outside 0..count-1; later values move up.
    void deleteAt(int index);
    // Removes the first occurrence only.
    int remove(std::int32_t value);
    void clear();
    [[nodiscard]] bool setCapacity(int n);
    // True (unchanged) for a null or empty other list.
    [[nodiscard]] bool addList(const TIntegerList* other);

    // 0 outside 0..count-1.
    std::int32_t item(int index) const { return index >= 0 && index < m_count ? m_items[index] : 0; }
    int count() const { return m_count; }
    int capacity() const { return m_capacity; }
    const std::int32_t* begin() const { return m_items.get(); }
    const std::int32_t* end() const { return m_items.get() + m_count; }

private:
    std::unique_ptr<std::int32_t[]> m_items;
    std::int32_t m_count = 0;
    std::int32_t m_capacity = 0;
};
