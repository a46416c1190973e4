#include "admin/MergeDuplicates.h"

#include "admin/BulkChange.h"
#include "foundation/ItemListUnit.h"
#include "foundation/StringCuts.h"
#include "store/ItemKinds.h"
#include "store/MiniDBUnit.h"

#include <QString>

#include <algorithm>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace
{

std::int64_t namesRead = 0;

// A candidate's display name, counted.
std::string candidateName(TMiniDB& db, std::int32_t id)
{
    ++namesRead;
    return db.getDisplayName(id);
}

bool isAsciiAlnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Blanks and control characters removed, every other ASCII character but digits and letters turned into ".".
std::string sanitizedLength(const std::string& text)
{
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20)
            continue;
        out += c < 128 && !isAsciiAlnum(c) ? '.' : ch;
    }
    return out;
}

// "total", else "ccnt"; 1 when both are empty.
std::int64_t stockTotal(TMiniDB& db, std::int32_t id)
{
    std::string text = db.getField(id, "total");
    if (text.empty())
        text = db.getField(id, "ccnt");
    return text.empty() ? 1 : numberOr(text, 0);
}

bool isHeld(TMiniDB& db, std::int32_t id)
{
    return !db.getField(id, "own").empty();
}

std::int64_t fieldNumber(TMiniDB& db, std::int32_t id, const char* key)
{
    return numberOr(db.getField(id, key), 0);
}

std::size_t utf16Length(const std::string& text)
{
    return static_cast<std::size_t>(QString::fromStdString(text).size());
}

// A record's links of one kind as a set, written out: two records have the same set when these texts are equal.
std::string linkSetText(TMiniDB& db, std::int32_t id, std::uint8_t kind)
{
    TItemList links;
    db.getLinks(id, kind, links);
    std::vector<TItemValue> sorted(links.begin(), links.end());
    std::sort(sorted.begin(), sorted.end());
    std::string text;
    for (const TItemValue link : sorted)
        text += std::to_string(link) + ';';
    return text;
}

// The candidates that may merge with each other: those whose texts compared (a locking number, a length, link
// sets) are all equal, each read once, by their places in list order. Comparing every pair read two records per
// pair, which grew with the square of the candidates; the texts of a candidate do not change while others merge
// into it or away.
class TAlike
{
public:
    TAlike(const std::vector<std::int32_t>& candidates,
           const std::function<std::vector<std::string>(std::int32_t)>& textsOf)
        : m_groupOf(candidates.size())
    {
        std::map<std::vector<std::string>, std::size_t> numbers;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const auto [at, added] = numbers.try_emplace(textsOf(candidates[i]), m_groups.size());
            if (added)
                m_groups.emplace_back();
            m_groups[at->second].push_back(i);
            m_groupOf[i] = at->second;
        }
    }
    // The places after the given one with the same texts.
    std::span<const std::size_t> after(std::size_t place) const
    {
        const std::vector<std::size_t>& group = m_groups[m_groupOf[place]];
        return {std::upper_bound(group.begin(), group.end(), place), group.end()};
    }

private:
    std::vector<std::vector<std::size_t>> m_groups;
    std::vector<std::size_t> m_groupOf;
};

// The locking number becomes the name of every survivor that has one.
void nameAfterLocking(TMiniDB& db, const std::vector<std::int32_t>& survivors, bool withLength)
{
    for (const std::int32_t id : survivors) {
        const std::string k603 = db.getField(id, "k603");
        if (k603.empty())
            continue;
        db.deleteField(id, "n2");
        db.setField(id, "n", withLength ? trimmed(k603 + "  " + db.getField(id, "len")) : k603);
        db.updateListText(id);
    }
}

int runMerge(std::int32_t keySystem, int (*worker)(TMiniDB&, std::int32_t))
{
    int count = 0;
    TBulkChange how;
    how.variant = TBulkVariant::C;
    how.waitPanel = true;
    how.activeInputTest = false;
    if (!RunBulkChange(how, [&](TMiniDB& db, IWaitPanel*) { count = worker(db, keySystem); }))
        return -1;
    return count;
}

} // namespace

std::string NormalizedKeyName(std::string_view text)
{
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 33 || c == '-' || c == '/' || c == '_')
            continue;
        out += ch;
    }
    return upperCaseQuick(out);
}

std::int64_t SimilarKeyNamesRead()
{
    return namesRead;
}

namespace
{

// A byte after a matched name that ends the word: below 128 and no ASCII digit or letter.
bool endsWord(char ch)
{
    const auto c = static_cast<unsigned char>(ch);
    return c < 128 && !isAsciiAlnum(c);
}

// The partner's links, locking data, longer name and stock move to the key; the partner goes.
void mergeSimilarKey(TMiniDB& db, std::int32_t key, const std::string& name, std::int32_t partner)
{
    for (const std::uint8_t kind : {kKindDoor, kKindCylinder, kKindGroup}) {
        TItemList links;
        db.getLinks(partner, kind, links);
        std::string conflict;
        db.setLinks(conflict, key, kKindKey, kind, &links, false);
    }
    (void)db.removeAllLinks(partner, false);
    if (!db.getField(partner, "k603").empty() && db.getField(key, "k603").empty())
        db.setField(key, "k603", db.getField(partner, "k603"));
    const std::int64_t partnerType = numberOr(db.getField(partner, "kt"), -1);
    if (partnerType > 0 && numberOr(db.getField(key, "kt"), -1) <= 0)
        db.setField(key, "kt", db.getField(partner, "kt"));
    if (utf16Length(db.getDisplayName(partner)) > utf16Length(name)) {
        db.setField(key, "n", db.getField(partner, "n"));
        const std::string second = db.getField(partner, "n2");
        if (second.empty())
            db.deleteField(key, "n2");
        else
            db.setField(key, "n2", second);
    }
    const std::int64_t partnerTotal = fieldNumber(db, partner, "total");
    const std::int64_t keyTotal = fieldNumber(db, key, "total");
    if (partnerTotal > 0 && keyTotal <= 1) {
        const std::int64_t issued = keyTotal - fieldNumber(db, key, "cnt");
        db.setIntField(key, "total", partnerTotal);
        db.setIntField(key, "cnt", partnerTotal - issued);
    }
    (void)db.deleteRecord(partner);
    db.updateListText(key);
}

// The candidates by the names a held key finds them under, each candidate's name read once: its upper-cased display
// name cut at every end of a word (the prefixes that match it) and its normalised name. Looking through every
// candidate for each held key read them all again for every held key.
class TSimilarKeys
{
public:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    TSimilarKeys(TMiniDB& db, std::vector<std::int32_t>& candidates) : m_candidates(candidates)
    {
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            if (candidates[i] == 0)
                continue;
            const std::string name = candidateName(db, candidates[i]);
            const std::string upper = upperCaseQuick(name);
            for (std::size_t end = 0; end <= upper.size(); ++end)
                if (end == upper.size() || endsWord(upper[end]))
                    m_byPrefix[upper.substr(0, end)].push_back(i);
            m_byName[NormalizedKeyName(name)].push_back(i);
        }
    }
    // The place of the one candidate (not 0, not own) that the name is a prefix of, or that has the same normalised
    // name; kNone when none or several.
    std::size_t prefixMatch(std::string_view name, std::int32_t own) const
    {
        return unique(m_byPrefix, upperCaseQuick(std::string(name)), own);
    }
    std::size_t sameName(std::string_view name, std::int32_t own) const
    {
        return unique(m_byName, NormalizedKeyName(name), own);
    }
    std::int32_t at(std::size_t place) const { return place == kNone ? 0 : m_candidates[place]; }
    // Merges the partner found for the key into it and empties its place; the number of keys merged away (0 or 1).
    // A partner found is the only candidate with its id: a second would have made the name ambiguous.
    int absorb(TMiniDB& db, std::int32_t key)
    {
        const std::string name = db.getDisplayName(key);
        std::size_t place = prefixMatch(name, key);
        if (place == kNone)
            place = sameName(name, key);
        if (place == kNone)
            return 0;
        const std::int32_t partner = m_candidates[place];
        m_candidates[place] = 0;
        mergeSimilarKey(db, key, name, partner);
        return 1;
    }

private:
    std::size_t unique(const std::map<std::string, std::vector<std::size_t>>& index, const std::string& text,
                       std::int32_t own) const
    {
        const auto it = index.find(text);
        if (it == index.end())
            return kNone;
        std::size_t found = kNone;
        for (const std::size_t place : it->second) {
            const std::int32_t id = m_candidates[place];
            if (id == 0 || id == own)
                continue;
            if (found != kNone)
                return kNone;
            found = place;
        }
        return found;
    }

    std::vector<std::int32_t>& m_candidates;
    std::map<std::string, std::vector<std::size_t>> m_byPrefix;
    std::map<std::string, std::vector<std::size_t>> m_byName;
};

} // namespace

std::int32_t FindUniquePrefixMatch(TMiniDB& db, std::string_view name, std::int32_t own,
                                   const std::vector<std::int32_t>& candidates)
{
    std::vector<std::int32_t> list = candidates;
    const TSimilarKeys similar(db, list);
    return similar.at(similar.prefixMatch(name, own));
}

std::int32_t FindUniqueSameName(TMiniDB& db, std::string_view name, std::int32_t own,
                                const std::vector<std::int32_t>& candidates)
{
    std::vector<std::int32_t> list = candidates;
    const TSimilarKeys similar(db, list);
    return similar.at(similar.sameName(name, own));
}

void AbsorbSimilarKey(TMiniDB& db, std::int32_t key, std::vector<std::int32_t>& candidates)
{
    (void)TSimilarKeys(db, candidates).absorb(db, key);
}

int MergeKeysOfSameLocking(TMiniDB& db, std::int32_t keySystem)
{
    std::vector<std::int32_t> keys;
    for (const std::int32_t key : activeIdsInKeySystem(db, kKindKey, keySystem))
        if (!isHeld(db, key) && !db.getField(key, "total").empty() && !db.getField(key, "cnt").empty() &&
            db.motherOf(key) == 0)
            keys.push_back(key);
    const TAlike alike(keys, [&db](std::int32_t key) {
        return std::vector<std::string>{db.getField(key, "k603"), linkSetText(db, key, kKindCabinet),
                                        linkSetText(db, key, kKindCylinder), linkSetText(db, key, kKindGroup),
                                        linkSetText(db, key, kKindDoor)};
    });
    int count = 0;
    std::vector<std::int32_t> survivors;
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        const std::int32_t a = keys[i];
        if (a == 0)
            continue;
        bool merged = false;
        for (const std::size_t j : alike.after(i)) {
            const std::int32_t b = keys[j];
            if (b == 0)
                continue;
            const std::int64_t cnt = fieldNumber(db, b, "cnt");
            const std::int64_t total = fieldNumber(db, b, "total");
            if (!db.deleteRecord(b))
                continue;
            db.setIntField(a, "total", fieldNumber(db, a, "total") + total);
            db.setIntField(a, "cnt", fieldNumber(db, a, "cnt") + cnt);
            keys[j] = 0;
            ++count;
            merged = true;
        }
        if (merged)
            survivors.push_back(a);
    }
    nameAfterLocking(db, survivors, false);
    return count;
}

int MergeKeysOfSimilarName(TMiniDB& db, std::int32_t keySystem)
{
    std::vector<std::int32_t> held;
    std::vector<std::int32_t> free;
    for (const std::int32_t key : activeIdsInKeySystem(db, kKindKey, keySystem)) {
        if (!isHeld(db, key))
            free.push_back(key);
        else if (!db.hasLinks(key, kKindDoor) && !db.hasLinks(key, kKindCylinder) && !db.hasLinks(key, kKindGroup))
            held.push_back(key);
    }
    TSimilarKeys similar(db, free);
    int count = 0;
    for (const std::int32_t key : held)
        count += similar.absorb(db, key);
    return count;
}

int MergeCylindersOfSameLockingIn(TMiniDB& db, std::int32_t keySystem)
{
    std::vector<std::int32_t> cylinders;
    for (const std::int32_t cylinder : activeIdsInKeySystem(db, kKindCylinder, keySystem))
        if (!isHeld(db, cylinder) &&
            (!db.getField(cylinder, "total").empty() || !db.getField(cylinder, "ccnt").empty()))
            cylinders.push_back(cylinder);
    const TAlike alike(cylinders, [&db](std::int32_t cylinder) {
        return std::vector<std::string>{db.getField(cylinder, "k603"), sanitizedLength(db.getField(cylinder, "len")),
                                        linkSetText(db, cylinder, kKindKey), linkSetText(db, cylinder, kKindGroup)};
    });
    int count = 0;
    std::vector<std::int32_t> survivors;
    for (std::size_t i = 0; i + 1 < cylinders.size(); ++i) {
        const std::int32_t a = cylinders[i];
        if (a == 0)
            continue;
        TItemList doors;
        db.getLinks(a, kKindDoor, doors);
        std::int64_t sum = 0;
        bool merged = false;
        for (const std::size_t j : alike.after(i)) {
            const std::int32_t b = cylinders[j];
            if (b == 0)
                continue;
            const std::int64_t total = stockTotal(db, b);
            TItemList doorsOfB;
            db.getLinks(b, kKindDoor, doorsOfB);
            if (!db.deleteRecord(b))
                continue;
            for (const TItemValue door : doorsOfB)
                if (doors.indexOf(door) < 0)
                    (void)doors.add(door);
            sum += total;
            cylinders[j] = 0;
            ++count;
            merged = true;
        }
        if (!merged)
            continue;
        survivors.push_back(a);
        // The older "total" is read before "ccnt": it goes, as the cylinders page's save and the import let it go,
        // so that the sum is the count every page reads.
        db.setIntField(a, "ccnt", stockTotal(db, a) + sum);
        db.deleteField(a, "total");
        std::string conflict;
        db.setLinks(conflict, a, kKindCylinder, kKindDoor, &doors, false);
    }
    nameAfterLocking(db, survivors, true);
    return count;
}

int MeldKeys(std::int32_t keySystem)
{
    return runMerge(keySystem, &MergeKeysOfSameLocking);
}

int MeldKeysBySimilarName(std::int32_t keySystem)
{
    return runMerge(keySystem, &MergeKeysOfSimilarName);
}

int MergeCylindersOfSameLocking(std::int32_t keySystem)
{
    return runMerge(keySystem, &MergeCylindersOfSameLockingIn);
}
