#pragma once
// Records found by keys made from their fields, for the length of one import pass. A lookup that compares every
// record of a kind reads and parses each of them again for every item of the file; the index reads each record once
// and answers from a hash table. The pass holds the write access and every record lock, so records change only
// through the pass itself, which puts every record it makes or changes back in (put) and so keeps the index true.
//
// Lookups answer the records under a key in the order in which a search through the records would have met them:
// by id, or (the doors of a building) in the order the records were entered, a record entered later coming last.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TImportRecordIndex
{
public:
    // The keys a record is found under; none leaves it out (a record that does not belong).
    using TKeysOf = std::function<void(std::int32_t id, std::vector<std::string>& keys)>;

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
    bool holds(std::int32_t id) const { return m_held.count(id) != 0; }

    // The records under the key, in rank order.
    const std::vector<std::int32_t>& find(std::string_view key) const;
    // The first record under the key that accept takes, 0 when none.
    std::int32_t first(std::string_view key, const std::function<bool(std::int32_t)>& accept) const;
    // The first record under any of the keys that accept takes, 0 when none.
    std::int32_t first(const std::vector<std::string>& keys, const std::function<bool(std::int32_t)>& accept) const;

    // A key of several texts, none of which can pass for another split: "ab"+"c" and "a"+"bc" differ.
    static std::string joinedKey(std::initializer_list<std::string_view> texts);
    // The same key added to out, so that a caller may build keys in one buffer kept between lookups.
    static void appendJoinedKey(std::string& out, std::initializer_list<std::string_view> texts);

private:
    // Looked up by a view of the key, without making a string of it.
    struct TKeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    // Ids in rank order per key.
    using TByKey = std::unordered_map<std::string, std::vector<std::int32_t>, TKeyHash, std::equal_to<>>;
    struct THeld {
        std::int64_t rank = 0;
        std::vector<TByKey::value_type*> entries; // its keys' entries, by key; they stay where they are
    };
    void unfile(std::int32_t id, const THeld& held);

    TOrder m_order;
    TKeysOf m_keysOf;
    bool m_filled = false;
    std::int64_t m_lastRank = 0;
    std::size_t m_expected = 0;
    std::size_t m_filling = 0;       // records fill enters
    std::vector<std::string> m_keys; // put's keys, kept so that each put does not grow a list anew
    std::unordered_map<std::int32_t, THeld> m_held;
    TByKey m_byKey;
};
