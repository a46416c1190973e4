#pragma once
// The search behind every record list: which records a search phrase, a locking-system filter and the user's
// restrictions leave, in sort-key order with daughters below their mothers, and the quick-filter words (first words
// seen more than once) offered in the search combo.
#include "foundation/WaitPanelUnit.h"

#include <QCollator>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TItemList;
class TStringList;

// A search phrase as the record views read it. The views' own phrase class registers itself as the factory; until
// then a phrase matches a text that contains it in any letter case.
class ISearchPhrase
{
public:
    virtual ~ISearchPhrase() = default;
    virtual void setPhrase(std::string_view phrase) = 0;
    virtual bool matches(std::string_view text) const = 0;
};
using TSearchPhraseFactory = std::unique_ptr<ISearchPhrase> (*)();
void setSearchPhraseFactory(TSearchPhraseFactory factory);
std::unique_ptr<ISearchPhrase> newSearchPhrase(std::string_view phrase);

// The trimmed phrase, empty when it is the show-all entry in any letter case.
std::string EffectivePhrase(std::string_view phrase);

// Names compared as the user's locale does, ignoring case (below 0: a first); the order of every list of names.
int CompareNames(std::string_view a, std::string_view b);
// A name's collation key: keys compare as CompareNames compares their names. A sort of many names makes each key
// once instead of converting and comparing both names at every comparison.
QCollatorSortKey NameSortKey(std::string_view name);
// Sorts the entries by the name nameOf(entry) gives, in CompareNames order (equal names keep their order), with
// one collation key per entry.
template <class T, class NameOf> void SortByNames(std::vector<T>& entries, NameOf nameOf)
{
    std::vector<std::pair<QCollatorSortKey, std::size_t>> keys;
    keys.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        keys.emplace_back(NameSortKey(nameOf(entries[i])), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
    std::vector<T> sorted;
    sorted.reserve(entries.size());
    for (const auto& [key, at] : keys)
        sorted.push_back(std::move(entries[at]));
    entries = std::move(sorted);
}
// How many collation keys the lists and sorts have made in this run.
std::int64_t CollationKeysMade();
// How many times the record lists' sorts have compared two collation keys in this run.
std::int64_t CollationKeysCompared();

// The list texts of the ids that pass, in sort-key order, each with its record id as object; a daughter follows its
// mother (listed even when the mother itself does not match) with " » " before its text. skipUnnamed leaves out
// records without a list text (else listed as "unknown"); without wholeText only the text before the first tab is
// searched; keySystem 2147483647 means every locking system; keyMode asks the sort keys for mothers. Every 64 ids
// messages run once when a cancel counter is given; a change of the counter meanwhile answers null. A word list,
// when given, receives the first words seen more than once, after the show-all entry. The progress hears of the ids
// gone through. The caller owns the result.
[[nodiscard]] std::unique_ptr<TStringList> FilterItemsBySearch(std::uint8_t kind, const TItemList* ids,
                                                               std::string_view phrase, bool skipUnnamed,
                                                               bool wholeText, bool keyMode, std::int32_t keySystem,
                                                               const std::int32_t* cancelCounter, TStringList* wordList,
                                                               const TWorkProgress& progress = {});

// Counts the word before the last blank ahead of the last tab into the sorted word list (object = times seen
// again: 0 for a new word).
void CountFirstWord(std::string_view listText, TStringList& wordList);
// Deletes the words seen only once.
void DropSingleWords(TStringList& wordList);

// One line of a check list of linked records.
struct TCheckLine {
    std::string text;
    std::int32_t id = 0;
    bool checked = false;
    bool operator==(const TCheckLine&) const = default;
};
struct TCheckListContent {
    std::vector<TCheckLine> lines;      // checked and unchecked lines together in sort-key order
    std::unique_ptr<TStringList> words; // the show-all entry, then the words seen more than once
};
// The records of the kind for a check list: the linked ones checked (of the building, when given), and, with
// showUnchecked, the other active ones of the locking system (when not 0) and building, except excludeId. The
// phrase (the show-all entry counts as none) filters both.
TCheckListContent ComposeCheckList(std::uint8_t kind, const TItemList* linkedIds, std::string_view phrase,
                                   bool showUnchecked, bool keyMode, std::int32_t excludeId, std::int32_t keySystem,
                                   std::int32_t building);
