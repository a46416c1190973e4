#pragma once
// The storage the program's growable lists share (integers, item values, object references): one block of
// values with a count and a capacity, never more than MaxCapacity entries. Running out of memory is a result
// (false or -1, the list unchanged), never an exception. The lists themselves choose how far to grow.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

template <typename T, std::int32_t MaxCapacity> class TListCore
{
public:
    static constexpr std::int32_t kMaxCapacity = MaxCapacity;

    int count() const { return m_count; }
    int capacity() const { return m_capacity; }
    T* data() { return m_items.get(); }
    const T* data() const { return m_items.get(); }
    const T* begin() const { return m_items.get(); }
    const T* end() const { return m_items.get() + m_count; }
    // The entry at index; fallback outside 0..count-1.
    T at(int index, T fallback) const { return index >= 0 && index < m_count ? m_items[index] : fallback; }

    int indexOf(const T& value) const
    {
        for (int i = 0; i < m_count; ++i)
            if (m_items[i] == value)
                return i;
        return -1;
    }

    // False when n is below the count or above the maximum, or the memory is not there.
    [[nodiscard]] bool setCapacity(int n)
    {
        if (n < m_count || n > kMaxCapacity)
            return false;
        if (n == m_capacity)
            return true;
        std::unique_ptr<T[]> fresh;
        if (n > 0) {
            fresh.reset(new (std::nothrow) T[static_cast<std::size_t>(n)]);
            if (!fresh)
                return false;
            std::copy(m_items.get(), m_items.get() + m_count, fresh.get());
        }
        m_items = std::move(fresh);
        m_capacity = n;
        return true;
    }

    // Appends the value, first growing by step entries when full; the new index, or -1 (unchanged).
    int append(T value, int step)
    {
        if (m_count >= m_capacity) {
            const std::int64_t wanted = std::int64_t{m_capacity} + step;
            if (wanted > kMaxCapacity || !setCapacity(static_cast<int>(wanted)))
                return -1;
        }
        m_items[m_count] = value;
        return m_count++;
    }

    // Appends the other list's values in one block; true (unchanged) for an empty other list.
    [[nodiscard]] bool appendAll(const TListCore& other)
    {
        if (other.m_count == 0)
            return true;
        const std::int64_t total = std::int64_t{m_count} + other.m_count;
        if (total > kMaxCapacity || (m_capacity < total && !setCapacity(static_cast<int>(total))))
            return false;
        // Reads through other after the reallocation, so adding a list to itself works too.
        std::copy(other.m_items.get(), other.m_items.get() + other.m_count, m_items.get() + m_count);
        m_count = static_cast<std::int32_t>(total);
        return true;
    }

    // Removes the entry; later entries move up. False (unchanged) outside 0..count-1.
    bool eraseAt(int index)
    {
        if (index < 0 || index >= m_count)
            return false;
        std::copy(m_items.get() + index + 1, m_items.get() + m_count, m_items.get() + index);
        --m_count;
        return true;
    }

    // Sets the count within the capacity; new entries take the fill value.
    void setCountWithin(int n, T fill)
    {
        if (n < 0 || n > m_capacity)
            return;
        if (n > m_count)
            std::fill(m_items.get() + m_count, m_items.get() + n, fill);
        m_count = n;
    }

    // Hands the block over and leaves the list empty, without capacity.
    std::unique_ptr<T[]> takeItems()
    {
        m_count = 0;
        m_capacity = 0;
        return std::move(m_items);
    }

    void clear() { takeItems(); }

private:
    std::unique_ptr<T[]> m_items;
    std::int32_t m_count = 0;
    std::int32_t m_capacity = 0;
};

// The public face the value lists share (TIntegerList, TItemList): plain values, nothing owned through them.
template <typename T, std::int32_t MaxCapacity> class TValueList
{
public:
    static constexpr std::int32_t kMaxCapacity = MaxCapacity;

    TValueList() = default;
    TValueList(const TValueList&) = delete;
    TValueList& operator=(const TValueList&) = delete;

    // The index of the new value, or -1 (list unchanged) when the list cannot grow. A full list grows by 16
    // entries while small, then by a quarter, at most 1000 at a time.
    int add(T value)
    {
        const int capacity = m_list.capacity();
        return m_list.append(value, capacity <= 64 ? 16 : std::min(capacity / 4, 1000));
    }
    int indexOf(T value) const { return m_list.indexOf(value); }
    // Ignored outside 0..count-1; later values move up. Never reduces the capacity.
    void deleteAt(int index) { m_list.eraseAt(index); }
    // Removes the first occurrence only; its index, or -1.
    int remove(T value)
    {
        const int index = indexOf(value);
        if (index >= 0)
            deleteAt(index);
        return index;
    }
    void clear() { m_list.clear(); }
    [[nodiscard]] bool setCapacity(int n) { return m_list.setCapacity(n); }
    // Appends the other list's values in one block; true (unchanged) for a null or empty other list.
    [[nodiscard]] bool addList(const TValueList* other) { return !other || m_list.appendAll(other->m_list); }

    int count() const { return m_list.count(); }
    int capacity() const { return m_list.capacity(); }
    const T* begin() const { return m_list.begin(); }
    const T* end() const { return m_list.end(); }

protected:
    TListCore<T, MaxCapacity> m_list;
};
