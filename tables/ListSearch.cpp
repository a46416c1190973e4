#include "tables/ListSearch.h"

#include "foundation/CollationPrimaries.h"
#include "foundation/ItemListUnit.h"
#include "foundation/LocaleCollator.h"
#include "foundation/MessagePump.h"
#include "foundation/StringCuts.h"
#include "foundation/StringList.h"
#include "foundation/TextChars.h"
#include "platform/HugePageBlocks.h"
#include "store/CoreGlobals.h"
#include "store/CoreWords.h"
#include "store/KeySystems.h"
#include "store/ListSorting.h"
#include "store/MiniDBUnit.h"
#include "store/RecordLookups.h"
#include "store/StoreSession.h"
#include "store/UserVisibility.h"

#include <QCollator>
#include <QString>

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace
{

constexpr std::int32_t kAllKeySystems = 2147483647;
constexpr std::uint8_t kMotherLinks = 11;
constexpr int kIdsPerPump = 64;
constexpr std::string_view kDaughterMark = " \xC2\xBB "; // " » "

// Stand-in until the views register their phrase class: the phrase anywhere in the text, in any letter case.
class ContainsPhrase : public ISearchPhrase
{
public:
    void setPhrase(std::string_view phrase) override { m_upper = upperCaseQuick(std::string(phrase)); }
    bool matches(std::string_view text) const override
    {
        return upperCaseQuick(std::string(text)).find(m_upper) != std::string::npos;
    }

private:
    std::string m_upper;
};

TSearchPhraseFactory gFactory = nullptr;

// The ids of a list for lookups in constant time: looking each record up in the list itself cost time in the
// records times the list, the square of the client where a record links most of a kind.
std::unordered_set<std::int32_t> idSetOf(const TItemList* list)
{
    std::unordered_set<std::int32_t> ids;
    if (!list)
        return ids;
    ids.reserve(static_cast<std::size_t>(list->count()));
    for (TItemValue value : *list)
        ids.insert(static_cast<std::int32_t>(value));
    return ids;
}

// Room for a fill's working lists, kept from one fill to the next. A large list's first fill spent about a third of
// its time on the system handing out fresh pages for lists it dropped at its end; the next fill (another page, the
// next letter of a search) lists about as many lines again. A fill lets messages run, so another one may start
// inside it: each level of nesting has its own room.
template <class T> class TReusedVector
{
public:
    TReusedVector()
    {
        if (pool().size() <= depth())
            pool().push_back(std::make_unique<std::vector<T>>());
        m_items = pool()[depth()++].get();
        m_items->clear();
    }
    ~TReusedVector()
    {
        m_items->clear();
        --depth();
    }
    TReusedVector(const TReusedVector&) = delete;
    TReusedVector& operator=(const TReusedVector&) = delete;
    std::vector<T>& operator*() const { return *m_items; }
    std::vector<T>* operator->() const { return m_items; }

private:
    static std::vector<std::unique_ptr<std::vector<T>>>& pool()
    {
        static std::vector<std::unique_ptr<std::vector<T>>> vectors;
        return vectors;
    }
    static std::size_t& depth()
    {
        static std::size_t level = 0;
        return level;
    }
    std::vector<T>* m_items;
};

// The ids a fill has listed so far, in one open-addressed table: a node per id in a hash set made this check a sixth
// of a fill, most of it waiting for memory once a list no longer fits the processor's caches.
class TListedIds
{
public:
    explicit TListedIds(std::size_t expected) : m_slots(*m_room) { resize(expected); }
    bool contains(std::int32_t id) const { return m_slots[find(id)] == id; }
    // True when the id was not listed yet.
    bool insert(std::int32_t id)
    {
        std::size_t at = find(id);
        if (m_slots[at] == id)
            return false;
        if (2 * (m_count + 1) > m_slots.size()) {
            resize(2 * (m_count + 1));
            at = find(id);
        }
        m_slots[at] = id;
        ++m_count;
        return true;
    }

private:
    static constexpr std::int64_t kFree = std::numeric_limits<std::int64_t>::min();
    // The slot holding the id, or the free slot where it would go.
    std::size_t find(std::int32_t id) const
    {
        const std::size_t mask = m_slots.size() - 1;
        // The high bits of the product: ids that differ only above their low bits spread as well.
        std::size_t at = static_cast<std::size_t>(
            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(id)) * 0x9E3779B97F4A7C15ULL) >> m_shift);
        while (m_slots[at] != kFree && m_slots[at] != id)
            at = (at + 1) & mask;
        return at;
    }
    void resize(std::size_t expected)
    {
        std::size_t size = 16;
        m_shift = 60;
        while (size < 2 * expected) {
            size *= 2;
            --m_shift;
        }
        std::vector<std::int64_t> held;
        if (m_count > 0)
            held = m_slots;
        m_slots.assign(size, kFree);
        for (std::int64_t id : held)
            if (id != kFree)
                m_slots[find(static_cast<std::int32_t>(id))] = id;
    }
    TReusedVector<std::int64_t> m_room;
    std::vector<std::int64_t>& m_slots;
    std::size_t m_count = 0;
    int m_shift = 60;
};

bool nonEmpty(const TItemList* list)
{
    return list && list->count() > 0;
}

std::string_view beforeFirstTab(std::string_view text)
{
    return text.substr(0, text.find('\t'));
}

// Names sort ignoring case everywhere ("Öztürk" among the O's, "Schäfer" before "Schröder").
const QCollator& nameCollator()
{
    return localeCollator(false);
}

// A list line's sort key in collation order, cached. A key's markers keep their meaning under the collation: U+00FF
// ("sorts last") becomes U+FFFF, which sorts after every letter, and the control character before the record id
// becomes U+FFFE, which sorts before everything, so a name comes before the longer names it begins. The key's
// first-level run decides most comparisons; the collation key is made only for a comparison the run leaves open.
// rank is the key's place among the distinct keys of the sort named by ranking. text lies in the cache's own blocks.
struct TCachedKey {
    std::string_view text;
    std::optional<QCollatorSortKey> key;
    std::uint64_t fill = 0;
    std::uint64_t ranking = 0;
    std::uint32_t rank = 0;
    TCollationPrimaries::TRun primaries;
};

template <class Line> struct TKeyed {
    TCachedKey* key;
    Line line;
};

std::int64_t gCollationKeysMade = 0;

QCollatorSortKey makeKey(const QString& text)
{
    ++gCollationKeysMade;
    return nameCollator().sortKey(text);
}

const TCollationPrimaries& namePrimaries()
{
    static const TCollationPrimaries primaries = [] {
        TCollationPrimaries made(nameCollator());
        made.alias(0x00FF, 0xFFFF);
        made.alias(0x0001, 0xFFFE);
        return made;
    }();
    return primaries;
}

const QCollatorSortKey& collationKeyOf(TCachedKey& entry)
{
    if (!entry.key) {
        QString text = QString::fromUtf8(entry.text.data(), static_cast<qsizetype>(entry.text.size()));
        text.replace(QChar(0x00FF), QChar(0xFFFF));
        text.replace(QChar(0x0001), QChar(0xFFFE));
        entry.key = nameCollator().sortKey(text);
    }
    return *entry.key;
}

int compareKeys(TCachedKey& a, TCachedKey& b)
{
    if (const std::optional<int> decided = TCollationPrimaries::decide(a.primaries, b.primaries))
        return *decided;
    return collationKeyOf(a).compare(collationKeyOf(b));
}

std::int64_t gCollationKeysCompared = 0;

std::uint64_t hashOf(std::string_view text)
{
    return std::hash<std::string_view>{}(text);
}

// Memory handed out in slices of larger blocks, all given back at once. Once it has handed out more than a huge
// page holds, its blocks are ones the system may back with huge pages: a large client's list fills such a store at
// its first visit, and a page fault for every 4 KB of it was a good part of that visit.
class TSliceMemory
{
public:
    TSliceMemory() = default;
    TSliceMemory(const TSliceMemory&) = delete;
    TSliceMemory& operator=(const TSliceMemory&) = delete;
    ~TSliceMemory()
    {
        for (const TBlock& block : m_blocks)
            if (block.huge)
                freeHugePageBlock(block.data);
            else
                ::operator delete(block.data);
    }
    // Room for bytes, aligned as operator new aligns.
    void* take(std::size_t bytes)
    {
        constexpr std::size_t kAlign = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
        bytes = (bytes + kAlign - 1) & ~(kAlign - 1);
        if (bytes > m_left)
            addBlock(bytes);
        void* slice = m_next;
        m_next += bytes;
        m_left -= bytes;
        return slice;
    }

private:
    static constexpr std::size_t kSmallBlock = 256 * 1024;
    struct TBlock {
        std::byte* data;
        bool huge;
    };
    void addBlock(std::size_t bytes)
    {
        std::byte* data = nullptr;
        if (m_given >= kHugePageBlockSize && bytes <= kHugePageBlockSize)
            data = static_cast<std::byte*>(allocateHugePageBlock());
        const bool huge = data != nullptr;
        const std::size_t size = huge ? kHugePageBlockSize : std::max(bytes, kSmallBlock);
        if (!huge)
            data = static_cast<std::byte*>(::operator new(size));
        m_blocks.push_back({data, huge});
        m_given += size;
        m_next = data;
        m_left = size;
    }
    std::vector<TBlock> m_blocks;
    std::byte* m_next = nullptr;
    std::size_t m_left = 0;
    std::size_t m_given = 0;
};

// The cache's entries and their texts in a few large blocks, found through one open-addressed table: a node and a
// string allocated per line cost a first visit of a large list more than its sort, most of it the system handing
// out fresh pages one at a time. Entries keep their place until the store is replaced by a smaller one.
class TKeyStore
{
public:
    TKeyStore() = default;
    TKeyStore(const TKeyStore&) = delete;
    TKeyStore& operator=(const TKeyStore&) = delete;
    ~TKeyStore()
    {
        for (std::uint32_t at = 0; at < m_count; ++at)
            entryAt(at)->~TCachedKey();
    }
    // Takes the other store's entries; its own go with the other store.
    void swap(TKeyStore& other) noexcept
    {
        std::swap(m_memory, other.m_memory);
        m_blocks.swap(other.m_blocks);
        std::swap(m_textNext, other.m_textNext);
        std::swap(m_textLeft, other.m_textLeft);
        m_slots.swap(other.m_slots);
        std::swap(m_count, other.m_count);
    }
    std::size_t size() const { return m_count; }
    // The entry of the text, or null.
    TCachedKey* find(std::string_view text, std::uint64_t hash) const
    {
        const std::uint64_t slot = m_slots.empty() ? 0 : m_slots[slotOf(text, hash)];
        return slot == 0 ? nullptr : entryAt(static_cast<std::uint32_t>(slot) - 1);
    }
    // A new entry of a text not held yet.
    TCachedKey& add(std::string_view text, std::uint64_t hash)
    {
        if (2 * (m_count + 1) > m_slots.size())
            grow();
        if (m_count % kEntriesPerBlock == 0)
            m_blocks.push_back(static_cast<TCachedKey*>(m_memory->take(kEntriesPerBlock * sizeof(TCachedKey))));
        TCachedKey& entry = *new (m_blocks.back() + m_count % kEntriesPerBlock) TCachedKey();
        entry.text = copied(text);
        m_slots[slotOf(text, hash)] = tagOf(hash) | (m_count + 1);
        ++m_count;
        return entry;
    }
    template <class Visit> void forEach(Visit visit) const
    {
        for (std::uint32_t at = 0; at < m_count; ++at)
            visit(*entryAt(at));
    }

private:
    static constexpr std::size_t kEntriesPerBlock = 4096;
    static constexpr std::size_t kTextBlock = 64 * 1024;
    static std::uint64_t tagOf(std::uint64_t hash) { return hash & 0xFFFFFFFF00000000ULL; }
    TCachedKey* entryAt(std::uint32_t at) const { return m_blocks[at / kEntriesPerBlock] + at % kEntriesPerBlock; }
    // The slot holding the text, or the free slot where it would go.
    std::size_t slotOf(std::string_view text, std::uint64_t hash) const
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t at = static_cast<std::size_t>(hash * 0x9E3779B97F4A7C15ULL >> 20) & mask;
        const std::uint64_t tag = tagOf(hash);
        for (;; at = (at + 1) & mask) {
            const std::uint64_t slot = m_slots[at];
            if (slot == 0)
                return at;
            if ((slot & 0xFFFFFFFF00000000ULL) == tag && entryAt(static_cast<std::uint32_t>(slot) - 1)->text == text)
                return at;
        }
    }
    void grow()
    {
        std::vector<std::uint64_t> held;
        held.swap(m_slots);
        m_slots.assign(std::max<std::size_t>(64, 2 * held.size()), 0);
        for (std::uint64_t slot : held)
            if (slot != 0) {
                const std::string_view text = entryAt(static_cast<std::uint32_t>(slot) - 1)->text;
                m_slots[slotOf(text, hashOf(text))] = slot;
            }
    }
    std::string_view copied(std::string_view text)
    {
        if (m_textLeft < text.size()) {
            const std::size_t size = std::max(kTextBlock, text.size());
            m_textNext = static_cast<char*>(m_memory->take(size));
            m_textLeft = size;
        }
        std::copy(text.begin(), text.end(), m_textNext);
        const std::string_view held(m_textNext, text.size());
        m_textNext += text.size();
        m_textLeft -= text.size();
        return held;
    }

    std::unique_ptr<TSliceMemory> m_memory = std::make_unique<TSliceMemory>();
    std::vector<TCachedKey*> m_blocks;
    char* m_textNext = nullptr;
    std::size_t m_textLeft = 0;
    std::vector<std::uint64_t> m_slots;
    std::uint32_t m_count = 0;
};

// The collation keys of the sort keys listed lately. Making a key is the dearest step of a fill, and a refill (F5,
// a page shown again, the next letter of a search) lists mostly the same lines; a sort key ends in its record's id,
// so an entry stays right for as long as the record's text does. Entries not used in the last fills are dropped
// once they outnumber the ones in use, so the cache holds about what the lists show.
//
// A fill first looks where the same list's last fill had its line of that place: a refill meets its lines in the
// same order, and following them costs a read in sequence instead of a hash lookup, which at a large client's size
// mostly waits for memory.
class TCollationKeyCache
{
public:
    // The keys one fill of a list looked up, in the order it did.
    class TFill
    {
    public:
        TFill(TCollationKeyCache& cache, std::size_t list) : m_cache(cache), m_list(list) { ++m_cache.m_openFills; }
        ~TFill() { --m_cache.m_openFills; }
        TFill(const TFill&) = delete;
        TFill& operator=(const TFill&) = delete;
        TCachedKey* keyOf(std::string_view sortKey) { return m_cache.keyOf(*this, sortKey); }
        void expect(std::size_t lines) { m_keys.reserve(lines); }
        // Closes the fill once its keys are no longer read; they are the list's sequence for the next fill.
        void end() { m_cache.endFill(*this); }

    private:
        friend class TCollationKeyCache;
        TCollationKeyCache& m_cache;
        std::size_t m_list;
        std::size_t m_position = 0;
        std::vector<TCachedKey*> m_keys;
    };

private:
    TCachedKey* keyOf(TFill& fill, std::string_view sortKey)
    {
        const std::size_t position = fill.m_position++;
        const auto last = m_sequences.find(fill.m_list);
        if (last != m_sequences.end() && last->second.erasures == m_erasures && position < last->second.keys.size() &&
            last->second.keys[position]->text == sortKey) {
            fill.m_keys.push_back(last->second.keys[position]);
            use(*fill.m_keys.back(), false);
            return fill.m_keys.back();
        }
        const std::uint64_t hash = hashOf(sortKey);
        TCachedKey* entry = m_store.find(sortKey, hash);
        const bool added = entry == nullptr;
        if (added) {
            entry = &m_store.add(sortKey, hash);
            ++gCollationKeysMade;
            entry->primaries = namePrimaries().runOf(sortKey);
        }
        use(*entry, added);
        fill.m_keys.push_back(entry);
        return entry;
    }
    void use(TCachedKey& entry, bool added)
    {
        if (added || entry.fill != m_fill) {
            entry.fill = m_fill;
            ++m_usedInFill;
        }
    }
    // Forgets the entries of older fills when they have come to outnumber the recent ones, unless another fill is
    // still open (a fill lets messages run): that one holds its entries. The kept ones move to a new store.
    void endFill(TFill& fill)
    {
        m_recentSizes[m_fill % kRecentFills] = m_usedInFill;
        std::size_t recent = 0;
        for (std::size_t size : m_recentSizes)
            recent += size;
        bool erased = false;
        if (m_openFills <= 1 && m_store.size() > 2 * recent + kSpare) {
            const std::uint64_t oldest = m_fill >= kRecentFills ? m_fill - kRecentFills + 1 : 0;
            TKeyStore kept;
            m_store.forEach([&kept, oldest](const TCachedKey& entry) {
                if (entry.fill >= oldest) {
                    TCachedKey& copy = kept.add(entry.text, hashOf(entry.text));
                    const std::string_view text = copy.text;
                    copy = entry;
                    copy.text = text;
                }
            });
            erased = kept.size() < m_store.size();
            if (erased) {
                m_store.swap(kept);
                ++m_erasures;
            }
        }
        ++m_fill;
        m_usedInFill = 0;
        m_recentSizes[m_fill % kRecentFills] = 0;
        TSequence& sequence = m_sequences[fill.m_list];
        sequence.keys = std::move(fill.m_keys);
        sequence.erasures = erased ? m_erasures - 1 : m_erasures;
        fill.m_keys.clear();
    }

    static constexpr std::uint64_t kRecentFills = 32;
    static constexpr std::size_t kSpare = 4096;
    struct TSequence {
        std::vector<TCachedKey*> keys;
        std::uint64_t erasures = 0;
    };
    TKeyStore m_store;
    std::unordered_map<std::size_t, TSequence> m_sequences;
    std::array<std::size_t, kRecentFills> m_recentSizes{};
    std::uint64_t m_fill = 0;
    std::uint64_t m_erasures = 0;
    std::size_t m_usedInFill = 0;
    int m_openFills = 0;
};

TCollationKeyCache& keyCache()
{
    static TCollationKeyCache cache;
    return cache;
}

// The list a fill belongs to, for following its last fill: search results and check lists of a kind, with and
// without mothers.
std::size_t listOf(std::uint8_t kind, bool keyMode, bool checkList)
{
    return std::size_t{kind} * 4 + (keyMode ? 1 : 0) + (checkList ? 2 : 0);
}

std::uint64_t gRankings = 0;

// The places of the lines in key order, equal keys in the order they came: the lines are collected first and sorted
// once, as inserting each at its place costs time in the square of the lines. The sort moves a key and an index, not
// the lines with their texts. A sort leaves each key its place among the sort's keys; when every key of a later fill
// holds a place from the same sort (a refill, a narrower search), the places give the order without comparing keys.
template <class Line>
void sortKeyed(TCollationKeyCache::TFill& fill, std::vector<TKeyed<Line>>& keyed, std::vector<std::size_t>& order)
{
    const std::uint64_t ranking = keyed.empty() ? 0 : keyed.front().key->ranking;
    const bool ranked = ranking != 0 && std::all_of(keyed.begin(), keyed.end(), [ranking](const auto& line) {
                            return line.key->ranking == ranking;
                        });
    order.clear();
    order.reserve(keyed.size());
    if (ranked) {
        const TReusedVector<std::uint64_t> places;
        places->reserve(keyed.size());
        for (std::size_t i = 0; i < keyed.size(); ++i)
            places->push_back(std::uint64_t{keyed[i].key->rank} << 32 | i);
        std::sort(places->begin(), places->end());
        for (std::uint64_t place : *places)
            order.push_back(static_cast<std::size_t>(place & 0xFFFFFFFFU));
    } else {
        for (std::size_t i = 0; i < keyed.size(); ++i)
            order.push_back(i);
        const auto less = [&keyed](std::size_t a, std::size_t b) {
            ++gCollationKeysCompared;
            return compareKeys(*keyed[a].key, *keyed[b].key) < 0;
        };
        std::stable_sort(order.begin(), order.end(), less);
        const std::uint64_t newRanking = ++gRankings;
        std::uint32_t rank = 0;
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (i > 0 && less(order[i - 1], order[i]))
                ++rank;
            keyed[order[i]].key->ranking = newRanking;
            keyed[order[i]].key->rank = rank;
        }
    }
    // The keys are not read from here on: the fill may close, which may drop the cache's older keys.
    fill.end();
}

// The word before the last blank ahead of the last tab, trimmed; none when there is no such blank.
std::optional<std::string_view> firstWordIn(std::string_view listText)
{
    std::string_view head = listText.substr(0, listText.rfind('\t'));
    const std::size_t blank = head.rfind(' ');
    if (blank == std::string_view::npos)
        return std::nullopt;
    return trimBlanks(head.substr(0, blank));
}

std::optional<std::string> firstWordOf(std::string_view listText)
{
    const std::optional<std::string_view> word = firstWordIn(listText);
    return word ? std::optional<std::string>(std::string(*word)) : std::nullopt;
}

// The counts of a sorted word list (duplicates ignored, letters compared ignoring ASCII case) kept in a hash while
// a list fills: the word list's sorted insert costs time in the square of the words. Written back in the list's
// order; a word met again keeps the spelling seen first. The hash is a table of the words' places, looked up with
// the word as the line holds it: a list of numbered records has a word per line, and a node and a copy in capitals
// of each cost more than counting it.
class TWordCounts
{
public:
    explicit TWordCounts(TStringList& list) : m_list(list)
    {
        for (const TStringList::Item& item : list.items()) {
            const std::uint64_t hash = hashIgnoringCase(item.text);
            const std::size_t slot = slotOf(item.text, hash);
            if (m_slots.empty() || m_slots[slot] == 0)
                place(hash, m_words.size());
            m_words.push_back({item.text, reinterpret_cast<std::intptr_t>(item.object)});
        }
    }
    void count(std::string_view listText)
    {
        const std::optional<std::string_view> word = firstWordIn(listText);
        if (!word)
            return;
        const std::uint64_t hash = hashIgnoringCase(*word);
        if (!m_slots.empty()) {
            if (const std::uint32_t at = m_slots[slotOf(*word, hash)]; at != 0) {
                ++m_words[at - 1].second;
                return;
            }
        }
        place(hash, m_words.size());
        m_words.push_back({std::string(*word), 0});
    }
    // With dropSingles the words seen once are left out before the sort, as the finished list drops them: a list
    // of numbered records has a word per line, nearly all seen once.
    void writeBack(bool dropSingles)
    {
        if (dropSingles)
            std::erase_if(m_words, [](const auto& word) { return word.second == 0; });
        std::stable_sort(m_words.begin(), m_words.end(),
                         [](const auto& a, const auto& b) { return compareIgnoringAsciiCase(a.first, b.first) < 0; });
        m_list.setSorted(false);
        m_list.clear();
        m_list.setCapacity(static_cast<int>(m_words.size()));
        for (auto& [word, seen] : m_words)
            (void)m_list.addObjectInt(std::move(word), seen);
        m_words.clear();
        m_slots.clear();
        m_hashes.clear();
    }

private:
    static std::uint64_t hashIgnoringCase(std::string_view word)
    {
        std::uint64_t hash = 14695981039346656037ULL;
        for (char c : word)
            hash = (hash ^ static_cast<unsigned char>(asciiUpper(c))) * 1099511628211ULL;
        return hash;
    }
    // The slot of the word (its place + 1), or the free slot where it would go.
    std::size_t slotOf(std::string_view word, std::uint64_t hash) const
    {
        if (m_slots.empty())
            return 0;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t at = static_cast<std::size_t>(hash >> 7) & mask;; at = (at + 1) & mask) {
            const std::uint32_t held = m_slots[at];
            if (held == 0 || (m_hashes[held - 1] == hash && textchars_detail::equalIgnoringAsciiCase(
                                                                std::string_view(m_words[held - 1].first), word)))
                return at;
        }
    }
    // Enters the word about to be appended at the place.
    void place(std::uint64_t hash, std::size_t at)
    {
        m_hashes.resize(at + 1);
        m_hashes[at] = hash;
        if (2 * (++m_placed) > m_slots.size()) {
            std::vector<std::uint32_t> held;
            held.swap(m_slots);
            m_slots.assign(std::max<std::size_t>(64, 2 * held.size()), 0);
            const std::size_t mask = m_slots.size() - 1;
            for (std::uint32_t entry : held)
                if (entry != 0) {
                    std::size_t free = static_cast<std::size_t>(m_hashes[entry - 1] >> 7) & mask;
                    while (m_slots[free] != 0)
                        free = (free + 1) & mask;
                    m_slots[free] = entry;
                }
        }
        const std::size_t mask = m_slots.size() - 1;
        std::size_t free = static_cast<std::size_t>(hash >> 7) & mask;
        while (m_slots[free] != 0)
            free = (free + 1) & mask;
        m_slots[free] = static_cast<std::uint32_t>(at + 1);
    }

    TStringList& m_list;
    TReusedVector<std::pair<std::string, std::intptr_t>> m_wordsRoom;
    TReusedVector<std::uint64_t> m_hashesRoom;
    TReusedVector<std::uint32_t> m_slotsRoom;
    std::vector<std::pair<std::string, std::intptr_t>>& m_words = *m_wordsRoom;
    std::vector<std::uint64_t>& m_hashes = *m_hashesRoom; // per place in m_words
    std::vector<std::uint32_t>& m_slots = *m_slotsRoom;
    std::size_t m_placed = 0;
};

void prepareWordList(TStringList& words, int capacity)
{
    words.setSorted(true);
    words.setDuplicates(TStringList::Duplicates::Ignore);
    words.setCapacity(capacity);
}

void finishWordList(TStringList& words)
{
    DropSingleWords(words);
    words.setSorted(false);
    (void)words.insert(0, ShowAllWord, nullptr);
}

} // namespace

void setSearchPhraseFactory(TSearchPhraseFactory factory)
{
    gFactory = factory;
}

std::unique_ptr<ISearchPhrase> newSearchPhrase(std::string_view phrase)
{
    std::unique_ptr<ISearchPhrase> search = gFactory ? gFactory() : nullptr;
    if (!search)
        search = std::make_unique<ContainsPhrase>();
    search->setPhrase(phrase);
    return search;
}

std::string EffectivePhrase(std::string_view phrase)
{
    std::string trimmed = trimStr(std::string(phrase));
    if (!trimmed.empty() && upperCaseQuick(trimmed) == ShowAllWordUpper)
        trimmed.clear();
    return trimmed;
}

void CountFirstWord(std::string_view listText, TStringList& wordList)
{
    const std::optional<std::string> word = firstWordOf(listText);
    if (!word)
        return;
    int index = -1;
    const bool known = wordList.sorted() ? wordList.find(*word, index) : (index = wordList.indexOf(*word)) >= 0;
    if (known)
        wordList.setObjectInt(index, wordList.objectInt(index) + 1);
    else
        wordList.addObjectInt(*word, 0);
}

void DropSingleWords(TStringList& wordList)
{
    for (int i = wordList.count() - 1; i >= 0; --i)
        if (wordList.objectInt(i) == 0)
            wordList.erase(i);
}

int CompareNames(std::string_view a, std::string_view b)
{
    return nameCollator().compare(QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size())),
                                  QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())));
}

QCollatorSortKey NameSortKey(std::string_view name)
{
    return makeKey(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}

std::int64_t CollationKeysMade()
{
    return gCollationKeysMade;
}

std::int64_t CollationKeysCompared()
{
    return gCollationKeysCompared;
}

std::unique_ptr<TStringList> FilterItemsBySearch(std::uint8_t kind, const TItemList* ids, std::string_view phrase,
                                                 bool skipUnnamed, bool wholeText, bool keyMode, std::int32_t keySystem,
                                                 const std::int32_t* cancelCounter, TStringList* wordList,
                                                 const TWorkProgress& progress)
{
    if (!ids || !MainDB)
        return nullptr;
    const std::int32_t startValue = cancelCounter ? *cancelCounter : 0;
    SelectSortCompare(kind);
    const std::string effective = EffectivePhrase(phrase);
    const std::unique_ptr<ISearchPhrase> search = newSearchPhrase(effective);

    const bool systemRestricted = keySystem == kAllKeySystems && nonEmpty(storeSession().HiddenKeySystemsOfUser);
    const bool buildingRestricted = nonEmpty(storeSession().HiddenBuildingsOfUser);
    const std::unordered_set<std::int32_t> recentlySaved = systemRestricted || buildingRestricted
                                                               ? idSetOf(storeSession().RecentlySavedIds.get())
                                                               : std::unordered_set<std::int32_t>();

    struct TLine {
        std::string text;
        std::int32_t id;
    };
    const TReusedVector<TKeyed<TLine>> reused;
    std::vector<TKeyed<TLine>>& lines = *reused;
    lines.reserve(static_cast<std::size_t>(ids->count()));
    TListedIds inResult(static_cast<std::size_t>(ids->count()));
    TCollationKeyCache::TFill fill(keyCache(), listOf(kind, keyMode, false));
    fill.expect(static_cast<std::size_t>(ids->count()));
    std::optional<TWordCounts> words;
    if (wordList) {
        prepareWordList(*wordList, ids->count() / 2);
        words.emplace(*wordList);
    }

    // The sort keys are built into the same buffers line after line; the cache keeps its own copy of a new one.
    std::string key;
    std::string motherText;
    std::string motherKey;
    for (int i = 0; i < ids->count(); ++i) {
        if (progress && i % kIdsPerPump == 0)
            progress(i, ids->count());
        if (cancelCounter && i % kIdsPerPump == 0) {
            // A newer search started while messages ran: it replaces this one.
            ProcessMessagesCounted();
            if (*cancelCounter != startValue) {
                if (words)
                    words->writeBack(false);
                return nullptr;
            }
        }
        const auto id = static_cast<std::int32_t>(ids->get(i));
        std::string text = MainDB->getListText(id, skipUnnamed);
        if (text.empty()) {
            if (skipUnnamed)
                continue;
            text = "unknown";
        }
        if (keySystem != kAllKeySystems) {
            const bool inSystem =
                MainDB->kindOfId(id) == 3 ? ItemUsesKeySystem(id, keySystem) : MainDB->getKeySystem(id) == keySystem;
            if (!inSystem)
                continue;
        }
        // What the user saved since the login stays visible even when it now lies in a hidden area.
        if ((systemRestricted || buildingRestricted) && !recentlySaved.contains(id)) {
            if (KeySystemHiddenForUser(KeySystemOfRecord(*MainDB, id)))
                continue;
            if (buildingRestricted && !ItemAllowedForUser(id))
                continue;
        }
        if (words)
            words->count(text);
        if (!effective.empty() && !search->matches(wholeText ? std::string_view(text) : beforeFirstTab(text)))
            continue;
        if (inResult.contains(id) && MainDB->hasLinks(id, kMotherLinks))
            continue;

        std::uint8_t itemKind = kind;
        std::int32_t motherId = 0;
        motherText.clear();
        ListSortKeyBuilder(key, id, itemKind, text, keyMode, motherId, motherText, motherKey);
        if (motherId != 0 && inResult.insert(motherId))
            lines.push_back({fill.keyOf(motherKey), {std::move(motherText), motherId}});
        (void)inResult.insert(id);
        if (!motherKey.empty())
            key.insert(0, motherKey);
        lines.push_back({fill.keyOf(key), {motherId != 0 ? std::string(kDaughterMark) + text : std::move(text), id}});
    }
    if (progress)
        progress(ids->count(), ids->count());
    if (words) {
        words->writeBack(true);
        finishWordList(*wordList);
    }
    const TReusedVector<std::size_t> order;
    sortKeyed(fill, lines, *order);
    auto result = std::make_unique<TStringList>();
    result->setCapacity(static_cast<int>(lines.size()));
    for (std::size_t at : *order)
        result->insertItem(result->count(), std::move(lines[at].line.text),
                           reinterpret_cast<void*>(TItemValue{lines[at].line.id}));
    return result;
}

TCheckListContent ComposeCheckList(std::uint8_t kind, const TItemList* linkedIds, std::string_view phrase,
                                   bool showUnchecked, bool keyMode, std::int32_t excludeId, std::int32_t keySystem,
                                   std::int32_t building)
{
    TCheckListContent out;
    out.words = std::make_unique<TStringList>();
    if (!MainDB) {
        finishWordList(*out.words);
        return out;
    }
    SelectSortCompare(kind);
    const std::string effective = EffectivePhrase(phrase);
    const std::unique_ptr<ISearchPhrase> search = newSearchPhrase(effective);
    const std::unique_ptr<TItemList> all = MainDB->newIdListOfClass(kind);
    prepareWordList(*out.words, all ? all->count() / 2 : 0);
    TWordCounts words(*out.words);
    const TReusedVector<TKeyed<TCheckLine>> reused;
    std::vector<TKeyed<TCheckLine>>& lines = *reused;
    TListedIds linked(linkedIds ? static_cast<std::size_t>(linkedIds->count()) : 0);
    if (linkedIds)
        for (TItemValue value : *linkedIds)
            (void)linked.insert(static_cast<std::int32_t>(value));
    TCollationKeyCache::TFill fill(keyCache(), listOf(kind, keyMode, true));

    std::string key;
    std::string motherText;
    std::string motherKey;
    auto insertLine = [&](std::int32_t id, std::string text, bool checked) {
        std::uint8_t itemKind = kind;
        std::int32_t motherId = 0;
        motherText.clear();
        ListSortKeyBuilder(key, id, itemKind, text, keyMode, motherId, motherText, motherKey);
        lines.push_back({fill.keyOf(key), TCheckLine{std::move(text), id, checked}});
    };
    auto inBuilding = [&](std::int32_t id) { return building == 0 || BuildingOfItem(id) == building; };

    if (all) {
        for (TItemValue value : *all) {
            const auto id = static_cast<std::int32_t>(value);
            if (!linked.contains(id) || !inBuilding(id))
                continue;
            std::string text = MainDB->getListText(id, false);
            if (!effective.empty() && !search->matches(text))
                continue;
            insertLine(id, std::move(text), true);
        }
        for (TItemValue value : *all) {
            const auto id = static_cast<std::int32_t>(value);
            if (id == excludeId || linked.contains(id))
                continue;
            if ((keySystem != 0 && MainDB->getKeySystem(id) != keySystem) || !inBuilding(id))
                continue;
            std::string text = MainDB->getListText(id, true);
            if (text.empty())
                continue;
            words.count(text);
            if (!showUnchecked || (!effective.empty() && !search->matches(text)))
                continue;
            insertLine(id, std::move(text), false);
        }
    }
    const TReusedVector<std::size_t> order;
    sortKeyed(fill, lines, *order);
    out.lines.reserve(order->size());
    for (std::size_t at : *order)
        out.lines.push_back(std::move(lines[at].line));
    words.writeBack(true);
    finishWordList(*out.words);
    return out;
}
