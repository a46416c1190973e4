#pragma once
// A plain growable list of pointer-sized values, mostly record ids; it never frees what a value points to.
// Beside it two small shared tables: record ids by item kind and the English names of the document kinds.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

using TItemValue = std::intptr_t;
// Negative when a sorts before b, 0 when equal, positive when after.
using TItemCompare = std::function<std::int32_t(TItemValue a, TItemValue b)>;

class TItemList {
public:
    static constexpr std::int32_t kMaxCapacity = 268435455; // 2^28 - 1

    TItemList() = default;
    TItemList(const TItemList&) = delete;
    TItemList& operator=(const TItemList&) = delete;

    // The index of the new value, or -1 (list unchanged) when the list cannot grow.
    int add(TItemValue value);
    // 0 outside 0..count-1.
    TItemValue get(int index) const { return index >= 0 && index < m_count ? m_items[index] : 0; }
    int indexOf(TItemValue value) const;
    // Never reduces the capacity.
    void deleteAt(int index);
    int remove(TItemValue value);
    void clear();
    [[nodiscard]] bool setCapacity(int n);
    [[nodiscard]] bool ensureCapacity(int n);
    // Appends the other list's values in one block; true (unchanged) for a null or empty other list.
    [[nodiscard]] bool addList(const TItemList* other);
    // Unstable in-place quicksort.
    void sort(const TItemCompare& compare);
    // Keeps the first occurrence of every value, in order.
    void removeDuplicates();

    int count() const { return m_count; }
    int capacity() const { return m_capacity; }
    const TItemValue* begin() const { return m_items.get(); }
    const TItemValue* end() const { return m_items.get() + m_count; }

private:
    void quickSort(int low, int high, const TItemCompare& compare);

    std::unique_ptr<TItemValue[]> m_items;
    std::int32_t m_count = 0;
    std::int32_t m_capacity = 0;
};

// Orders record ids from the highest to the lowest.
std::int32_t compareDescending(TItemValue a, TItemValue b);

// One record id (or 0) per item-kind byte: the records of one handover by kind.
using TIdsByKind = std::array<std::int64_t, 256>;
void clearIdsByKind(TIdsByKind& table);

// English names of the document kinds, indexed by the document-kind number 0..12.
extern const std::array<std::string_view, 13> TransferModeNames;
