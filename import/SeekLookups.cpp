/*
 * Finds the stored record that an imported item names, by text keys instead of reading each
 * candidate. A key is one letter for the kind of comparison followed by the prepared text, so
 * texts of different comparisons cannot meet. Indexes are made on first use, one for each
 * combination of kind, scope and value, and are filled from the store; after that they learn of
 * changes only through recordChanged. Filing and searching must prepare texts in the same way, so
 * a change to a rule has to be made in SeekItemMatchKeys, keysOf and find together.
 */
#include "import/SeekLookups.h"

#include "foundation/ItemListUnit.h"
#include "foundation/LngFile.h"
#include "foundation/StringCuts.h"
#include "foundation/TextChars.h"
#include "import/ImportPass.h"
#include "store/ItemKinds.h"
#include "store/MiniDBUnit.h"

#include <array>
#include <span>

namespace
{

// The keys of the comparisons, in the order in which they are tried.
constexpr char kExtIdKey = 'x';
constexpr char kExactKey = '1';
constexpr char kUpperKey = '2';
constexpr char kLooseKey = '3';
constexpr char kPersonKey = '4';
// A stored "Muster, Anna" is filed here as "ANNA MUSTER", so that a sought "Anna Muster" meets it.
constexpr char kPersonSwappedKey = '5';
constexpr char kBuildingNameKey = 'b';
constexpr char kLockingKey = 'k';

// Upper case as lngUpperText makes it, in out.
void seekUpperInto(std::string& out, std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 128) {
            // One byte from 128 up hands the whole text to lngUpperText; only pure ASCII takes the
            // short way below, where 32 is the distance between small and capital letters.
            out = lngUpperText(text);
            return;
        }
    out.assign(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
}

// Upper case without blanks, "-", "." and "/", made from the upper case.
void seekLooseOfUpperInto(std::string& out, std::string_view upper)
{
    out.clear();
    for (char c : upper)
        if (c != ' ' && c != '-' && c != '.' && c != '/')
            out += c;
}

// Runs of blanks as one, none at the end; in place.
void seekCollapseBlanks(std::string& s)
{
    // The write position never overtakes the read position, so the loop may overwrite the text it
    // is reading. Leading blanks go as well, because nothing is written yet: " A  B " becomes "A
    // B".
    std::size_t to = 0;
    for (const char c : s) {
        if (c == ' ' && (to == 0 || s[to - 1] == ' '))
            continue;
        s[to++] = c;
    }
    while (to > 0 && s[to - 1] == ' ')
        --to;
    s.resize(to);
}

// "rest first": the trimmed text after the first separator, a blank, the trimmed text before it.
void seekSwapAroundInto(std::string& out, std::string_view s, std::size_t at)
{
    // "MUSTER, ANNA" with the comma at 6 gives "ANNA MUSTER". The buffer must not be the one s
    // looks into: it is overwritten here, before the part in front of the separator is read.
    out.assign(trimBlanks(s.substr(at + 1)));
    out += ' ';
    out += trimBlanks(s.substr(0, at));
}

std::string seekSwapAround(std::string_view s, std::size_t at)
{
    std::string out;
    seekSwapAroundInto(out, s, at);
    return out;
}

// A person's name as PersonNamesMatch compares it.
void seekPersonNameInto(std::string& out, std::string_view s)
{
    seekUpperInto(out, trimBlanks(s));
    seekCollapseBlanks(out);
}

std::string seekPersonName(std::string_view s)
{
    std::string out;
    seekPersonNameInto(out, s);
    return out;
}

// Made in out, which a caller may keep between lookups so that most keys need no new buffer.
std::string_view seekKeyIn(std::string& out, char comparison, std::string_view name, std::string_view name2)
{
    // The returned view looks into out and holds only until out changes again. Keys needed at the
    // same time therefore need a buffer each.
    out.clear();
    out += comparison;
    TImportRecordIndex::appendJoinedKey(out, {name, name2});
    return out;
}

std::string_view seekKeyIn(std::string& out, char comparison, std::string_view text)
{
    out.clear();
    out += comparison;
    out += text;
    return out;
}

std::string seekKey(char comparison, std::string_view text)
{
    std::string key;
    seekKeyIn(key, comparison, text);
    return key;
}

std::vector<std::int32_t> seekIdsOf(const TItemList& list)
{
    std::vector<std::int32_t> ids;
    ids.reserve(static_cast<std::size_t>(list.count()));
    for (TItemValue v : list)
        ids.push_back(static_cast<std::int32_t>(v));
    return ids;
}

} // namespace

// Compares the names in upper case with blanks collapsed, then with either side turned around at
// its comma, then with a turned around at its first blank. Only a is turned at a blank, so the
// order of the arguments counts: "Anna Maria Muster" as a matches "Maria Muster Anna", but not the
// other way round. find and SeekItemMatchKeys express the same rule as keys.
bool PersonNamesMatch(std::string_view a, std::string_view b)
{
    std::string ua = seekPersonName(a);
    std::string ub = seekPersonName(b);
    if (ua == ub)
        return true;
    if (const auto comma = ua.find(','); comma != std::string::npos && seekSwapAround(ua, comma) == ub)
        return true;
    if (const auto comma = ub.find(','); comma != std::string::npos && seekSwapAround(ub, comma) == ua)
        return true;
    if (const auto blank = ua.find(' '); blank != std::string::npos && seekSwapAround(ua, blank) == ub)
        return true;
    return false;
}

void SeekItemMatchKeys(const TSeekItem& item, bool sought, std::vector<std::string>& keys)
{
    keys.clear();
    // The candidates lead every key: a cylinder of kind K in locking system 3 starts with "K:3:",
    // a person with its kind and "::". Equal names in two locking systems thus stay apart.
    std::string scope = std::to_string(item.kind) + ':';
    if (item.kind == kKindKey || item.kind == kKindCylinder || item.kind == kKindGroup)
        scope += std::to_string(item.keySystem);
    else if (item.kind == kKindDoor)
        scope += std::to_string(item.building);
    scope += ':';
    const auto add = [&](char comparison, std::string_view text) {
        std::string key = scope;
        key += comparison;
        key += text;
        keys.push_back(std::move(key));
    };
    if (!item.extId.empty())
        add(kExtIdKey, item.extId);
    if (item.name.empty())
        return;
    // A name taken with another external id names another record: the name keys carry the external id.
    scope += item.extId;
    // The lambda reads scope by reference, so the keys added from here on carry the external id,
    // while the one added above does not.
    scope += ':';
    std::string joined;
    TImportRecordIndex::appendJoinedKey(joined, {item.name, item.name2});
    add(kExactKey, joined);
    std::string upper, upper2;
    seekUpperInto(upper, item.name);
    seekUpperInto(upper2, item.name2);
    joined.clear();
    TImportRecordIndex::appendJoinedKey(joined, {upper, upper2});
    add(kUpperKey, joined);
    // Names of keys are not compared loosely: "1-1" and "11" would become the same text.
    if (item.kind != kKindKey) {
        std::string loose, loose2;
        seekLooseOfUpperInto(loose, upper);
        seekLooseOfUpperInto(loose2, upper2);
        joined.clear();
        TImportRecordIndex::appendJoinedKey(joined, {loose, loose2});
        add(kLooseKey, joined);
    }
    if (item.kind != kKindPerson)
        return;
    const std::string person = seekPersonName(item.name);
    add(kPersonKey, person);
    const std::size_t comma = person.find(',');
    if (!sought) {
        // Filed names carry only the comma swap. The swap at a blank belongs to the sought side
        // alone, as in PersonNamesMatch, where the item's name is a.
        if (comma != std::string::npos)
            add(kPersonSwappedKey, seekSwapAround(person, comma));
        return;
    }
    // The unchanged name is also sought among the swapped ones; this covers the case where the
    // earlier item is the one with the comma.
    add(kPersonSwappedKey, person);
    if (comma != std::string::npos)
        add(kPersonKey, seekSwapAround(person, comma));
    if (const std::size_t blank = person.find(' '); blank != std::string::npos)
        add(kPersonKey, seekSwapAround(person, blank));
}

TImportRecordIndex& TSeekLookups::setOf(std::uint8_t kind, TScope scope, std::int32_t value)
{
    for (const auto& set : m_sets)
        if (set->kind == kind && set->scope == scope && set->value == value)
            return *set->index;
    auto set = std::make_unique<TSet>();
    set->kind = kind;
    set->scope = scope;
    set->value = value;
    // The callback keeps this reference for as long as the index lives. It stays good when m_sets
    // grows, because the vector moves the pointers and not the sets.
    TSet& made = *set;
    // When several records match, the order of the candidates decides: a building's doors count in
    // the order of its link list, everything else by id.
    const auto order =
        scope == TScope::Building ? TImportRecordIndex::TOrder::Entered : TImportRecordIndex::TOrder::ById;
    set->index = std::make_unique<TImportRecordIndex>(
        order, [this, &made](std::int32_t id, TImportRecordIndex::TKeys& keys) { keysOf(made, id, keys); });
    m_sets.push_back(std::move(set));
    // Not the doors of one building, nor one locking: those hold a share of the kind, and there may be many.
    if (kind == m_expectedKind && (scope == TScope::Kind || scope == TScope::KeySystem))
        made.index->expect(m_expected);

    TItemList ids;
    if (scope == TScope::Building)
        m_db.getLinks(value, kKindDoor, ids);
    else
        (void)m_db.listIdsOfClass(kind, ids);
    // The building's own list says which doors are its candidates, and in which order.
    m_filling = scope == TScope::Building;
    // For the other scopes the whole kind is offered and keysOf drops the records that do not
    // belong. Once m_filling is off, a building's doors are tested too, since a changed door may
    // have left the building.
    made.index->fill(seekIdsOf(ids));
    m_filling = false;
    return *made.index;
}

// Judges by the store's present state, so a record that moved from locking system 3 to 5 fails for
// the first set and passes for the second. The scopes Kind and BuildingNames ask for nothing but
// the kind.
bool TSeekLookups::belongs(const TSet& set, std::int32_t id)
{
    if (m_db.kindOfId(id) != set.kind)
        return false;
    switch (set.scope) {
    case TScope::KeySystem:
    case TScope::Locking:
        return m_db.getKeySystem(id) == set.value;
    case TScope::Building:
        return m_db.isLinked(id, kKindBuilding, set.value);
    case TScope::NoBuilding:
        return !m_db.hasLinks(id, kKindBuilding);
    default:
        return true;
    }
}

void TSeekLookups::keysOf(const TSet& set, std::int32_t id, TImportRecordIndex::TKeys& keys)
{
    // Without keys the record cannot be found in this set, which is how a record that moved away
    // drops out of it.
    if (!m_filling && !belongs(set, id))
        return;
    TTexts& t = m_filed;
    const bool active = m_db.isActive(id);
    const std::string name = m_db.getField(id, "n");
    if (set.scope == TScope::BuildingNames) {
        if (active)
            keys.push_back(seekKeyIn(t.key, kBuildingNameKey, upperCaseQuick(name)));
        return;
    }
    if (set.scope == TScope::Locking) {
        if (active)
            keys.push_back(seekKeyIn(t.key, kLockingKey, m_db.getField(id, "k603")));
        return;
    }
    const std::string name2 = m_db.getField(id, "n2");
    // Filed before the test for active records, because a deleted record is still to be found by
    // its external id, though no longer by its name.
    if (const std::string ext = m_db.getField(id, "extID"); !ext.empty())
        keys.push_back(seekKeyIn(t.key, kExtIdKey, ext));
    if (!active)
        return;
    // No scope and no external id in these keys, unlike those of SeekItemMatchKeys: the index
    // holds one set of candidates only, and find checks the external id on each hit.
    keys.push_back(seekKeyIn(t.key, kExactKey, name, name2));
    seekUpperInto(t.upper, name);
    seekUpperInto(t.upper2, name2);
    keys.push_back(seekKeyIn(t.key, kUpperKey, t.upper, t.upper2));
    if (set.kind != kKindKey) {
        seekLooseOfUpperInto(t.loose, t.upper);
        seekLooseOfUpperInto(t.loose2, t.upper2);
        keys.push_back(seekKeyIn(t.key, kLooseKey, t.loose, t.loose2));
    }
    if (set.kind == kKindPerson) {
        seekPersonNameInto(t.person, name);
        keys.push_back(seekKeyIn(t.key, kPersonKey, t.person));
        if (const auto comma = t.person.find(','); comma != std::string::npos) {
            seekSwapAroundInto(t.swapped, t.person, comma);
            keys.push_back(seekKeyIn(t.key, kPersonSwappedKey, t.swapped));
        }
    }
}

std::int32_t TSeekLookups::find(const TSeekItem& item, bool doorsWithoutBuilding)
{
    const TImportRecordIndex* index = nullptr;
    // A door item without a building, when doorsWithoutBuilding is not set, falls through to the
    // last branch and is sought among all doors.
    if (item.kind == kKindDoor && (item.building > 0 || doorsWithoutBuilding))
        index = doorsWithoutBuilding ? &setOf(kKindDoor, TScope::NoBuilding, 0)
                                     : &setOf(kKindDoor, TScope::Building, item.building);
    else if (item.kind == kKindKey || item.kind == kKindCylinder || item.kind == kKindGroup)
        index = &setOf(item.kind, TScope::KeySystem, item.keySystem);
    else
        index = &setOf(item.kind, TScope::Kind, 0);

    // Every key is made before the first is looked up, so that their slots load together: most items are new, and
    // each key misses.
    TTexts& t = m_sought;
    // A view left empty means that the comparison is not made. A key that was made is never empty,
    // since it starts with its comparison letter.
    std::array<std::string_view, 4> keys;
    enum { kExt, kExact, kUpper, kLoose };
    if (!item.extId.empty())
        keys[kExt] = seekKeyIn(m_nameKeys[kExt], kExtIdKey, item.extId);
    // At most four are made, which is the size of m_personKeys: the name twice, its comma swap and
    // its blank swap. The array keeps texts of earlier items, so only the first persons entries
    // may be read.
    std::size_t persons = 0;
    if (!item.name.empty()) {
        keys[kExact] = seekKeyIn(m_nameKeys[kExact], kExactKey, item.name, item.name2);
        seekUpperInto(t.upper, item.name);
        seekUpperInto(t.upper2, item.name2);
        keys[kUpper] = seekKeyIn(m_nameKeys[kUpper], kUpperKey, t.upper, t.upper2);
        if (item.kind != kKindKey) {
            seekLooseOfUpperInto(t.loose, t.upper);
            seekLooseOfUpperInto(t.loose2, t.upper2);
            keys[kLoose] = seekKeyIn(m_nameKeys[kLoose], kLooseKey, t.loose, t.loose2);
        }
        // The stored names PersonNamesMatch pairs with this one: the same, the same with either side's parts
        // swapped around its comma, or this one's swapped around its first blank.
        if (item.kind == kKindPerson) {
            seekPersonNameInto(t.person, item.name);
            (void)seekKeyIn(m_personKeys[persons++], kPersonKey, t.person);
            (void)seekKeyIn(m_personKeys[persons++], kPersonSwappedKey, t.person);
            if (const auto comma = t.person.find(','); comma != std::string::npos) {
                seekSwapAroundInto(t.swapped, t.person, comma);
                (void)seekKeyIn(m_personKeys[persons++], kPersonKey, t.swapped);
            }
            if (const auto blank = t.person.find(' '); blank != std::string::npos) {
                seekSwapAroundInto(t.swapped, t.person, blank);
                (void)seekKeyIn(m_personKeys[persons++], kPersonKey, t.swapped);
            }
        }
    }
    for (std::string_view key : keys)
        if (!key.empty())
            index->prefetch(key);
    for (std::size_t i = 0; i < persons; ++i)
        index->prefetch(m_personKeys[i]);

    // The external id decides first, among deleted records too.
    if (!keys[kExt].empty())
        if (const std::int32_t id = index->first(keys[kExt], {}))
            return id;
    if (item.name.empty())
        return 0;
    // A name match whose record carries another external id is another record.
    const auto acceptable = [&](std::int32_t id) {
        // An item with id "7" takes a record without id or with "7", but not one with "9". An item
        // without id takes only records without one.
        const std::string ext = m_db.getField(id, "extID");
        return ext.empty() || ext == item.extId;
    };
    // One comparison goes through all candidates before the next begins, so an exact match wins
    // over an upper case match that stands earlier in the order.
    for (std::string_view key : {keys[kExact], keys[kUpper], keys[kLoose]})
        if (!key.empty())
            if (const std::int32_t id = index->first(key, acceptable))
                return id;
    if (persons == 0)
        return 0;
    // Handed over in one call because PersonNamesMatch ranks none of its spellings above another;
    // the order of the candidates is to decide, not the order of the keys.
    return index->first(std::span<const std::string>(m_personKeys.data(), persons), acceptable);
}

std::int32_t TSeekLookups::buildingByName(std::string_view name)
{
    // Both sides use upperCaseQuick here, not seekUpperInto; keysOf files the building names in
    // the same way.
    return setOf(kKindBuilding, TScope::BuildingNames, 0)
        .first(seekKey(kBuildingNameKey, upperCaseQuick(trimStr(std::string(name)))), {});
}

std::vector<std::int32_t> TSeekLookups::withLocking(std::uint8_t kind, std::int32_t keySystem, std::string_view locking)
{
    // The locking is compared letter for letter, without change of case or blanks.
    return setOf(kind, TScope::Locking, keySystem).find(seekKey(kLockingKey, locking));
}

void TSeekLookups::recordChanged(std::int32_t id)
{
    // To be called after the store holds the change, because the keys are read from it again. All
    // sets of the kind are told, as the record may leave one and enter another. For a new building
    // link the door's id is the one to report, since the building sets hold doors.
    const std::uint8_t kind = m_db.kindOfId(id);
    for (const auto& set : m_sets)
        if (set->kind == kind && set->index->filled())
            set->index->put(id);
}
