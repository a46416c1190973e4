#include "tables/ListSearch.h"

#include "foundation/ItemListUnit.h"
#include "foundation/LocaleCollator.h"
#include "foundation/MessagePump.h"
#include "foundation/StringCuts.h"
#include "foundation/StringList.h"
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

bool listed(const TItemList* list, std::int32_t id)
{
    return list && list->indexOf(id) >= 0;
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

// The sort keys of one list in collation order; add answers the place of the new key (after equal ones). A key's
// markers keep their meaning under the collation: U+00FF ("sorts last") becomes U+FFFF, which sorts after every
// letter, and the control character before the record id becomes U+FFFE, which sorts before everything, so a name
// comes before the longer names it begins.
class TSortKeys
{
public:
    int add(const std::string& key)
    {
        QString text = QString::fromUtf8(key);
        text.replace(QChar(0x00FF), QChar(0xFFFF));
        text.replace(QChar(0x0001), QChar(0xFFFE));
        QCollatorSortKey sortKey = nameCollator().sortKey(text);
        const auto at =
            std::upper_bound(m_keys.begin(), m_keys.end(), sortKey,
                             [](const QCollatorSortKey& a, const QCollatorSortKey& b) { return a.compare(b) < 0; });
        const auto index = static_cast<int>(at - m_keys.begin());
        m_keys.insert(at, std::move(sortKey));
        return index;
    }

private:
    std::vector<QCollatorSortKey> m_keys;
};

std::unique_ptr<TSortKeys> newKeyList()
{
    return std::make_unique<TSortKeys>();
}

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
    std::string_view head = listText.substr(0, listText.rfind('\t'));
    const std::size_t blank = head.rfind(' ');
    if (blank == std::string_view::npos)
        return;
    const std::string word = trimStr(std::string(head.substr(0, blank)));
    int index = -1;
    const bool known = wordList.sorted() ? wordList.find(word, index) : (index = wordList.indexOf(word)) >= 0;
    if (known)
        wordList.setObjectInt(index, wordList.objectInt(index) + 1);
    else
        wordList.addObjectInt(word, 0);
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

    auto result = std::make_unique<TStringList>();
    result->setCapacity(ids->count());
    const std::unique_ptr<TSortKeys> keys = newKeyList();
    if (wordList)
        prepareWordList(*wordList, ids->count() / 2);

    for (int i = 0; i < ids->count(); ++i) {
        if (cancelCounter && i % kIdsPerPump == 0) {
            // A newer search started while messages ran: it replaces this one.
            ProcessMessagesCounted();
            if (*cancelCounter != startValue)
                return nullptr;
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
        if ((systemRestricted || buildingRestricted) && !listed(storeSession().RecentlySavedIds.get(), id)) {
            if (KeySystemHiddenForUser(KeySystemOfRecord(*MainDB, id)))
                continue;
            if (buildingRestricted && !ItemAllowedForUser(id))
                continue;
        }
        if (wordList)
            CountFirstWord(text, *wordList);
        if (!effective.empty() && !search->matches(wholeText ? std::string_view(text) : beforeFirstTab(text)))
            continue;
        if (MainDB->hasLinks(id, kMotherLinks) && result->indexOfObject(reinterpret_cast<void*>(TItemValue{id})) >= 0)
            continue;

        std::string key;
        std::uint8_t itemKind = kind;
        std::int32_t motherId = 0;
        std::string motherText;
        std::string motherKey;
        ListSortKeyBuilder(key, id, itemKind, text, keyMode, motherId, motherText, motherKey);
        if (motherId != 0 && result->indexOfObject(reinterpret_cast<void*>(TItemValue{motherId})) < 0) {
            const int at = keys->add(motherKey);
            result->insertItem(at, motherText, reinterpret_cast<void*>(TItemValue{motherId}));
        }
        const int at = keys->add(motherKey + key);
        result->insertItem(at, motherId != 0 ? std::string(kDaughterMark) + text : text,
                           reinterpret_cast<void*>(TItemValue{id}));
    }
    if (wordList)
        finishWordList(*wordList);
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
    const std::unique_ptr<TSortKeys> keys = newKeyList();
    const std::unique_ptr<TItemList> all = MainDB->newIdListOfClass(kind);
    prepareWordList(*out.words, all ? all->count() / 2 : 0);

    auto insertLine = [&](std::int32_t id, std::string text, bool checked) {
        std::string key;
        std::uint8_t itemKind = kind;
        std::int32_t motherId = 0;
        std::string motherText;
        std::string motherKey;
        ListSortKeyBuilder(key, id, itemKind, text, keyMode, motherId, motherText, motherKey);
        const int at = keys->add(key);
        out.lines.insert(out.lines.begin() + at, TCheckLine{std::move(text), id, checked});
    };
    auto inBuilding = [&](std::int32_t id) { return building == 0 || BuildingOfItem(id) == building; };

    if (all) {
        for (TItemValue value : *all) {
            const auto id = static_cast<std::int32_t>(value);
            if (!listed(linkedIds, id) || !inBuilding(id))
                continue;
            std::string text = MainDB->getListText(id, false);
            if (!effective.empty() && !search->matches(text))
                continue;
            insertLine(id, std::move(text), true);
        }
        for (TItemValue value : *all) {
            const auto id = static_cast<std::int32_t>(value);
            if (id == excludeId || listed(linkedIds, id))
                continue;
            if ((keySystem != 0 && MainDB->getKeySystem(id) != keySystem) || !inBuilding(id))
                continue;
            std::string text = MainDB->getListText(id, true);
            if (text.empty())
                continue;
            CountFirstWord(text, *out.words);
            if (!showUnchecked || (!effective.empty() && !search->matches(text)))
                continue;
            insertLine(id, std::move(text), false);
        }
    }
    finishWordList(*out.words);
    return out;
}
