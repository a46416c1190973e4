#include "tables/ListSearch.h"

#include "foundation/ItemListUnit.h"
#include "foundation/LocaleCollator.h"
#include "foundation/MessagePump.h"
#include "foundation/StringCuts.h"
#include "foundation/StringList.h"
#include "foundation/TextChars.h"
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

// A list line with its sort key in collation order. A key's markers keep their meaning under the collation: U+00FF
// ("sorts last") becomes U+FFFF, which sorts after every letter, and the control character before the record id
// becomes U+FFFE, which sorts before everything, so a name comes before the longer names it begins.
template <class Line> struct TKeyed {
    QCollatorSortKey key;
    Line line;
};

std::int64_t gCollationKeysMade = 0;

QCollatorSortKey makeKey(const QString& text)
{
    ++gCollationKeysMade;
    return nameCollator().sortKey(text);
}

QCollatorSortKey makeCollationKey(const std::string& key)
{
    QString text = QString::fromUtf8(key);
    text.replace(QChar(0x00FF), QChar(0xFFFF));
    text.replace(QChar(0x0001), QChar(0xFFFE));
    return makeKey(text);
}

// The collation keys of the sort keys listed lately. Making a key is the dearest step of a fill, and a refill (F5,
// a page shown again, the next letter of a search) lists mostly the same lines; a sort key ends in its record's id,
// so an entry stays right for as long as the record's text does. Entries not used in the last fills are dropped
// once they outnumber the ones in use, so the cache holds about what the lists show.
class TCollationKeyCache
{
public:
    QCollatorSortKey keyOf(std::string sortKey)
    {
        // One lookup both finds a known key and places a new one; the sort key moves into the cache.
        const auto [at, added] = m_entries.try_emplace(std::move(sortKey));
        TEntry& entry = at->second;
        if (added)
            entry.key = makeCollationKey(at->first);
        if (added || entry.fill != m_fill) {
            entry.fill = m_fill;
            ++m_usedInFill;
        }
        return *entry.key;
    }
    // Closes a fill: forgets the entries of older fills when they have come to outnumber the recent ones.
    void endFill()
    {
        m_recentSizes[m_fill % kRecentFills] = m_usedInFill;
        std::size_t recent = 0;
        for (std::size_t size : m_recentSizes)
            recent += size;
        if (m_entries.size() > 2 * recent + kSpare) {
            const std::uint64_t oldest = m_fill >= kRecentFills ? m_fill - kRecentFills + 1 : 0;
            std::erase_if(m_entries, [oldest](const auto& entry) { return entry.second.fill < oldest; });
        }
        ++m_fill;
        m_usedInFill = 0;
        m_recentSizes[m_fill % kRecentFills] = 0;
    }

private:
    static constexpr std::uint64_t kRecentFills = 32;
    static constexpr std::size_t kSpare = 4096;
    struct TEntry {
        std::optional<QCollatorSortKey> key;
        std::uint64_t fill = 0;
    };
    std::unordered_map<std::string, TEntry> m_entries;
    std::array<std::size_t, kRecentFills> m_recentSizes{};
    std::uint64_t m_fill = 0;
    std::size_t m_usedInFill = 0;
};

TCollationKeyCache& keyCache()
{
    static TCollationKeyCache cache;
    return cache;
}

QCollatorSortKey collationKey(std::string key)
{
    return keyCache().keyOf(std::move(key));
}

// The lines in key order, equal keys in the order they came: the lines are collected first and sorted once, as
// inserting each at its place costs time in the square of the lines. The sort moves a key and an index, not the
// lines with their texts.
template <class Line> std::vector<Line> sortedLines(std::vector<TKeyed<Line>>& keyed)
{
    keyCache().endFill();
    std::vector<std::pair<const QCollatorSortKey*, std::size_t>> order;
    order.reserve(keyed.size());
    for (std::size_t i = 0; i < keyed.size(); ++i)
        order.emplace_back(&keyed[i].key, i);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first->compare(*b.first) < 0; });
    std::vector<Line> lines;
    lines.reserve(keyed.size());
    for (const auto& [key, at] : order)
        lines.push_back(std::move(keyed[at].line));
    return lines;
}

// The word before the last blank ahead of the last tab, trimmed; none when there is no such blank.
std::optional<std::string> firstWordOf(std::string_view listText)
{
    std::string_view head = listText.substr(0, listText.rfind('\t'));
    const std::size_t blank = head.rfind(' ');
    if (blank == std::string_view::npos)
        return std::nullopt;
    return trimStr(std::string(head.substr(0, blank)));
}

// The counts of a sorted word list (duplicates ignored, letters compared ignoring ASCII case) kept in a hash while
// a list fills: the word list's sorted insert costs time in the square of the words. Written back in the list's
// order; a word met again keeps the spelling seen first.
class TWordCounts
{
public:
    explicit TWordCounts(TStringList& list) : m_list(list)
    {
        for (const TStringList::Item& item : list.items()) {
            m_index.try_emplace(asciiUpperCopy(item.text), m_words.size());
            m_words.push_back({item.text, reinterpret_cast<std::intptr_t>(item.object)});
        }
    }
    void count(std::string_view listText)
    {
        std::optional<std::string> word = firstWordOf(listText);
        if (!word)
            return;
        const auto [at, added] = m_index.try_emplace(asciiUpperCopy(*word), m_words.size());
        if (added)
            m_words.push_back({std::move(*word), 0});
        else
            ++m_words[at->second].second;
    }
    void writeBack()
    {
        std::stable_sort(m_words.begin(), m_words.end(),
                         [](const auto& a, const auto& b) { return compareIgnoringAsciiCase(a.first, b.first) < 0; });
        m_list.setSorted(false);
        m_list.clear();
        m_list.setCapacity(static_cast<int>(m_words.size()));
        for (auto& [word, seen] : m_words)
            (void)m_list.addObjectInt(std::move(word), seen);
        m_words.clear();
        m_index.clear();
    }

private:
    TStringList& m_list;
    std::vector<std::pair<std::string, std::intptr_t>> m_words;
    std::unordered_map<std::string, std::size_t> m_index;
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

std::unique_ptr<TStringList> FilterItemsBySearch(std::uint8_t kind, const TItemList* ids, std::string_view phrase,
                                                 bool skipUnnamed, bool wholeText, bool keyMode, std::int32_t keySystem,
                                                 const std::int32_t* cancelCounter, TStringList* wordList)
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
    std::vector<TKeyed<TLine>> lines;
    lines.reserve(static_cast<std::size_t>(ids->count()));
    std::unordered_set<std::int32_t> inResult;
    inResult.reserve(lines.capacity());
    std::optional<TWordCounts> words;
    if (wordList) {
        prepareWordList(*wordList, ids->count() / 2);
        words.emplace(*wordList);
    }

    for (int i = 0; i < ids->count(); ++i) {
        if (cancelCounter && i % kIdsPerPump == 0) {
            // A newer search started while messages ran: it replaces this one.
            ProcessMessagesCounted();
            if (*cancelCounter != startValue) {
                if (words)
                    words->writeBack();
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

        std::string key;
        std::uint8_t itemKind = kind;
        std::int32_t motherId = 0;
        std::string motherText;
        std::string motherKey;
        ListSortKeyBuilder(key, id, itemKind, text, keyMode, motherId, motherText, motherKey);
        if (motherId != 0 && inResult.insert(motherId).second)
            lines.push_back({collationKey(motherKey), {std::move(motherText), motherId}});
        inResult.insert(id);
        lines.push_back(
            {collationKey(motherKey + key), {motherId != 0 ? std::string(kDaughterMark) + text : std::move(text), id}});
    }
    if (words) {
        words->writeBack();
        finishWordList(*wordList);
    }
    auto result = std::make_unique<TStringList>();
    result->setCapacity(static_cast<int>(lines.size()));
    for (TLine& line : sortedLines(lines))
        result->insertItem(result->count(), std::move(line.text), reinterpret_cast<void*>(TItemValue{line.id}));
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
    std::vector<TKeyed<TCheckLine>> lines;
    const std::unordered_set<std::int32_t> linked = idSetOf(linkedIds);

    auto insertLine = [&](std::int32_t id, std::string text, bool checked) {
        std::string key;
        std::uint8_t itemKind = kind;
        std::int32_t motherId = 0;
        std::string motherText;
        std::string motherKey;
        ListSortKeyBuilder(key, id, itemKind, text, keyMode, motherId, motherText, motherKey);
        lines.push_back({collationKey(std::move(key)), TCheckLine{std::move(text), id, checked}});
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
    out.lines = sortedLines(lines);
    words.writeBack();
    finishWordList(*out.words);
    return out;
}
