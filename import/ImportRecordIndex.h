#pragma once
// Records found by keys made from their fields, for the length of one import pass. A lookup that compares every
// record of a kind reads and parses each of them again for every item of the file; the index reads each record once
// and answers from a hash table. The pass holds the write access and every record lock, so records change only
// through the pass itself, which puts every record it makes or changes back in (put) and so keeps the index true.
//
// Lookups answer the records under a key in the order in which a search through the records would have met them:
// by id, or (the doors of a building) in the order the records were entered, a record entered later coming last.
//
// An import files some hundred thousand keys, and most lookups (those of records still to be made) find nothing: the
// tables are flat arrays probed in place, a key's single record is held in its slot, and each record's keys lie in
// one text, so that filing a record allocates next to nothing and a lookup touches one slot. The tables hold 32-bit
// tags of the keys' hashes; a record is answered only when its own keys hold the key itself.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TImportRecordIndex
{
public:
    // The keys of one record, in one buffer kept from record to record.
    class TKeys
    {
    public:
        void clear()
        {
            m_text.clear();
            m_ends.clear();
        }
        void push_back(std::string_view key)
        {
            m_text += key;
            m_ends.push_back(m_text.size());
        }
        std::size_t size() const { return m_ends.size(); }
        bool empty() const { return m_ends.empty(); }
        std::string_view operator[](std::size_t i) const
        {
            const std::size_t from = i == 0 ? 0 : m_ends[i - 1];
            return std::string_view(m_text).substr(from, m_ends[i] - from);
        }

    private:
        std::string m_text;
        std::vector<std::size_t> m_ends;
    };

    // The keys a record is found under; none leaves it out (a record that does not belong).
    using TKeysOf = std::function<void(std::int32_t id, TKeys& keys)>;

    enum class TOrder { ById, Entered };

    TImportRecordIndex(TOrder order, TKeysOf keysOf) : m_order(order), m_keysOf(std::move(keysOf)) {}

    // About how many records may still be put in besides those filled: the table is made large enough at once,
    // not grown again and again while a pass makes them.
    void expect(std::size_t records) { m_expected = records; }
    // Enters the records (in the order given).
    void fill(const std::vector<std::int32_t>& ids);
    bool filled() const { return m_filled; }
    // Forgets every record: the next lookup fills the index anew.
    void reset();
    // Reads the record again and files it under its keys now; a record found under no key leaves. A record held
    // keeps its place.
    void put(std::int32_t id);
    void remove(std::int32_t id);
    bool holds(std::int32_t id) const { return m_held.find(heldKey(id)) != nullptr; }

    // Starts loading the key's slot: a lookup of several keys then waits for memory once, not once a key.
    void prefetch(std::string_view key) const { m_byKey.prefetch(keyTag(key)); }
    // The records under the key, in rank order.
    std::vector<std::int32_t> find(std::string_view key) const;
    // The first record under the key that accept takes, 0 when none.
    std::int32_t first(std::string_view key, const std::function<bool(std::int32_t)>& accept) const;
    // The first record under any of the keys that accept takes, 0 when none.
    std::int32_t first(std::span<const std::string> keys, const std::function<bool(std::int32_t)>& accept) const;

    // A key of several texts, none of which can pass for another split: "ab"+"c" and "a"+"bc" differ.
    static std::string joinedKey(std::initializer_list<std::string_view> texts);
    // The same key added to out, so that a caller may build keys in one buffer kept between lookups.
    static void appendJoinedKey(std::string& out, std::initializer_list<std::string_view> texts);

private:
    // Open addressing with linear probing over 32-bit keys; key 0 marks a free slot. Erasing shifts the slots after
    // it back, so no slot is left marked as erased. Slots of 8 bytes (16 for a held record): an import's tables are
    // touched at random, so their size is what a pass pays in cache misses and first touches of fresh memory.
    template <class V> class TFlat
    {
    public:
        V* find(std::uint32_t key)
        {
            const std::size_t at = slotOf(key);
            return at == kNone ? nullptr : &m_slots[at].value;
        }
        const V* find(std::uint32_t key) const
        {
            const std::size_t at = slotOf(key);
            return at == kNone ? nullptr : &m_slots[at].value;
        }
        void prefetch(std::uint32_t key) const
        {
            if (m_size != 0)
                __builtin_prefetch(&m_slots[home(key)]);
        }
        // The value under the key, a new one when there was none; may move every value.
        V& insert(std::uint32_t key, bool& added);
        void erase(std::uint32_t key);
        void clear();
        void reserve(std::size_t count);
        std::size_t size() const { return m_size; }

    private:
        struct TSlot {
            std::uint32_t key = 0;
            V value{};
        };
        static constexpr std::size_t kNone = ~std::size_t{0};
        // Fibonacci hashing: sequential ids and hashes alike spread over the slots.
        std::size_t home(std::uint32_t key) const { return (key * 0x9E3779B97F4A7C15ull) >> m_shift; }
        std::size_t slotOf(std::uint32_t key) const;
        std::vector<TSlot> m_slots;
        std::size_t m_size = 0;
        int m_shift = 64;
    };

    struct THeld {
        std::int32_t rank = 0;
        std::uint32_t at = 0;   // its keys in m_keyText: each a 4-byte length and the key, sorted
        std::uint32_t size = 0; // bytes
    };
    // The records under one tag: a record's id (ids are positive), or ~n for the list n of m_lists. Keys whose
    // hashes share a tag share its records; the check against each record's own keys tells them apart.
    struct TIds {
        std::int32_t value = 0;
        bool isList() const { return value < 0; }
        std::size_t list() const { return static_cast<std::size_t>(~value); }
    };

    static std::uint32_t heldKey(std::int32_t id) { return static_cast<std::uint32_t>(id) + 1; }
    static std::uint32_t keyTag(std::string_view key);
    std::span<const std::int32_t> idsOf(const TIds& ids) const;
    bool hasKey(std::int32_t id, std::string_view key) const;
    bool sameKeys(const THeld& held) const;
    void file(std::int32_t id, std::int32_t rank, std::string_view key);
    void unfile(std::int32_t id, const THeld& held);
    template <class F> void eachKey(const THeld& held, F f) const;

    TOrder m_order;
    TKeysOf m_keysOf;
    bool m_filled = false;
    std::int32_t m_lastRank = 0;
    std::size_t m_expected = 0;
    std::size_t m_filling = 0;           // records fill enters
    TKeys m_keys;                        // put's keys, kept between records
    std::vector<std::string_view> m_put; // the same, sorted and each once
    std::string m_keyText;               // every held record's keys
    TFlat<THeld> m_held;
    TFlat<TIds> m_byKey;
    std::vector<std::vector<std::int32_t>> m_lists; // ids in rank order of the keys several records share
    std::vector<std::uint32_t> m_freeLists;
};
