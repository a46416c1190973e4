/*
 * Walks the links between groups and gathers what is reached through them; two routines also
 * remove direct links that a longer path already covers. In TGroupLinks, linkedGroups merges both
 * link directions, groupsAbove follows them transitively and keysOfGroupWithParents collects keys
 * along that walk, with the lookups kept in maps that nothing here clears. So an instance must be
 * dropped once group links, key links or key types change. The free functions work on MainDB and
 * do nothing, or answer an empty list or 0, when it is null. The overloads that take a TGroupLinks
 * use its database instead and share its kept lookups between calls.
 */
#include "store/GroupQueries.h"

#include "foundation/ItemListUnit.h"
#include "store/CoreGlobals.h"
#include "store/ItemKinds.h"
#include "store/LinkQueries.h"
#include "store/MiniDBUnit.h"
#include "store/RecordFieldText.h"

#include <utility>

namespace
{

void addOnce(TItemList& list, TItemValue id)
{
    // A linear search on each call, so this suits short lists; appendUnseen does the same with a
    // set.
    if (id != 0 && list.indexOf(id) < 0)
        (void)list.add(id);
}

void addAllOnce(TItemList& list, const TItemList& more)
{
    for (TItemValue id : more)
        addOnce(list, id);
}

void addTo(TItemList& list, TItemValue id)
{
    (void)list.add(id);
}

void addTo(std::vector<std::int32_t>& list, TItemValue id)
{
    list.push_back(static_cast<std::int32_t>(id));
}

// Appends the ids not in seen yet, in their order; seen keeps the membership tests of long lists cheap.
template <class TList, class TIds> void appendUnseen(TList& list, std::unordered_set<TItemValue>& seen, const TIds& ids)
{
    // The caller may fill seen beforehand to keep ids out. With seen {5} and ids 5, 7, 0, 7 only
    // one 7 is appended.
    for (const auto id : ids)
        if (id != 0 && seen.insert(id).second)
            addTo(list, id);
}

} // namespace

void TGroupLinks::readGroups()
{
    if (m_read)
        return;
    m_read = true;
    TItemList groups;
    (void)m_db.listIdsOfClass(kKindGroup, groups);
    TItemList partners;
    for (TItemValue value : groups) {
        const auto group = static_cast<std::int32_t>(value);
        m_db.getLinks(group, kKindGroup, partners);
        // The entry is made even for a group without links, so linksOf later finds an empty list
        // instead of reading the record again.
        std::vector<std::int32_t>& own = m_ownGroups[group];
        for (TItemValue p : partners) {
            const auto partner = static_cast<std::int32_t>(p);
            own.push_back(partner);
            // A group's link to itself stays in its own list but not in m_namedBy; linkedGroups
            // filters it out of the first.
            if (partner == group)
                continue;
            // A partner listed twice names the group once.
            std::vector<std::int32_t>& namedBy = m_namedBy[partner];
            // Groups are handled one after the other, so a repeat of the current group can only be
            // the last entry. If group 12 lists 7, 9, 7, the second 7 finds 12 at the back and
            // adds nothing.
            if (namedBy.empty() || namedBy.back() != group)
                namedBy.push_back(group);
        }
    }
}

// The map is keyed by id alone, so each map passed as known must be used with one kind only. The
// returned reference stays valid while the map grows, because unordered_map does not move its
// elements.
const std::vector<std::int32_t>&
TGroupLinks::linksOf(std::int32_t id, std::uint8_t kind,
                     std::unordered_map<std::int32_t, std::vector<std::int32_t>>& known)
{
    if (const auto it = known.find(id); it != known.end())
        return it->second;
    TItemList found;
    m_db.getLinks(id, kind, found);
    std::vector<std::int32_t>& ids = known[id];
    for (TItemValue value : found)
        ids.push_back(static_cast<std::int32_t>(value));
    return ids;
}

const std::vector<std::int32_t>& TGroupLinks::linkedGroups(std::int32_t group)
{
    if (const auto it = m_linked.find(group); it != m_linked.end())
        return it->second;
    readGroups();
    std::vector<std::int32_t> linked;
    // Seeded with the group itself, so neither a self link nor a partner's link back can list it.
    std::unordered_set<TItemValue> seen{group};
    appendUnseen(linked, seen, linksOf(group, kKindGroup, m_ownGroups));
    if (const auto it = m_namedBy.find(group); it != m_namedBy.end())
        appendUnseen(linked, seen, it->second);
    return m_linked.emplace(group, std::move(linked)).first->second;
}

std::vector<std::int32_t> TGroupLinks::groupsAbove(std::int32_t group, std::unordered_set<std::int32_t>& visited)
{
    std::vector<std::int32_t> above;
    if (!visited.insert(group).second)
        return above;
    // Depth first, each group's links in their order: the order a recursive walk gives, without its depth.
    struct TStep {
        std::int32_t group;
        std::size_t next;
    };
    // An explicit stack: next is the position in that group's links at which the walk resumes
    // after a deeper branch is done. If 1 links to 2 and 3, and 2 to 4, the result is 2, 4, 3.
    std::vector<TStep> path{{group, 0}};
    while (!path.empty()) {
        TStep& step = path.back();
        const std::vector<std::int32_t>& linked = linkedGroups(step.group);
        if (step.next >= linked.size()) {
            path.pop_back();
            continue;
        }
        // next is advanced before the push_back below, which may move the stack's elements and
        // leave step dangling; step must not be used after it.
        const std::int32_t next = linked[step.next++];
        if (!visited.insert(next).second)
            continue;
        above.push_back(next);
        path.push_back({next, 0});
    }
    return above;
}

const std::vector<std::int32_t>& TGroupLinks::keysOfGroupWithParents(std::int32_t group)
{
    if (const auto it = m_keysWithParents.find(group); it != m_keysWithParents.end())
        return it->second;
    std::vector<std::int32_t> keys;
    std::unordered_set<TItemValue> seen;
    appendUnseen(keys, seen, linksOf(group, kKindKey, m_ownKeys));
    // A fresh set for each computation: with groups already visited the walk would be cut short,
    // and the partial key list would be kept for later callers.
    std::unordered_set<std::int32_t> visited;
    for (std::int32_t above : groupsAbove(group, visited))
        appendUnseen(keys, seen, linksOf(above, kKindKey, m_ownKeys));
    return m_keysWithParents.emplace(group, std::move(keys)).first->second;
}

const std::string& TGroupLinks::keyTypeText(std::int32_t key)
{
    if (const auto it = m_keyTypes.find(key); it != m_keyTypes.end())
        return it->second;
    return m_keyTypes.emplace(key, m_db.getField(key, "kt")).first->second;
}

std::unique_ptr<TItemList> GroupsLinkingGroup(std::int32_t group)
{
    auto result = std::make_unique<TItemList>();
    if (!MainDB)
        return result;
    TItemList groups;
    (void)MainDB->listIdsOfClass(kKindGroup, groups);
    for (TItemValue g : groups)
        if (g != group && MainDB->isLinked(static_cast<std::int32_t>(g), kKindGroup, group))
            (void)result->add(g);
    return result;
}

std::unique_ptr<TItemList> GroupsAboveGroup(std::int32_t group, TItemList& visited)
{
    auto result = std::make_unique<TItemList>();
    if (!MainDB || visited.indexOf(group) >= 0)
        return result;
    // Copied before the group is added to visited: groupsAbove answers nothing for a start group
    // that is already in its set.
    std::unordered_set<std::int32_t> seen;
    for (TItemValue id : visited)
        seen.insert(static_cast<std::int32_t>(id));
    TGroupLinks links(*MainDB);
    (void)visited.add(group);
    for (std::int32_t above : links.groupsAbove(group, seen)) {
        (void)visited.add(above);
        (void)result->add(above);
    }
    return result;
}

std::unique_ptr<TItemList> KeysOfGroupWithParents(std::int32_t group)
{
    auto keys = std::make_unique<TItemList>();
    if (!MainDB)
        return keys;
    TGroupLinks links(*MainDB);
    for (std::int32_t key : links.keysOfGroupWithParents(group))
        (void)keys->add(key);
    return keys;
}

void AddSubgroups(TItemList& groups)
{
    if (!MainDB)
        return;
    TGroupLinks links(*MainDB);
    std::unordered_set<TItemValue> seen(groups.begin(), groups.end());
    // Each round looks only at the entries the previous one appended, by index because the list
    // grows meanwhile. From [1], with 1 linked to 2 and 3, and 2 to 4, the rounds cover index 0,
    // then 1 to 2, then 3; the last adds nothing, so from reaches the count and the loop ends.
    int from = 0;
    while (from < groups.count()) {
        const int to = groups.count();
        for (int i = from; i < to; ++i)
            appendUnseen(groups, seen, links.linkedGroups(static_cast<std::int32_t>(groups.get(i))));
        from = to;
    }
}

std::unique_ptr<TItemList> KeysOfItemWithGroups(std::int32_t record)
{
    if (!MainDB)
        return std::make_unique<TItemList>();
    TGroupLinks links(*MainDB);
    return KeysOfItemWithGroups(record, links);
}

std::unique_ptr<TItemList> KeysOfItemWithGroups(std::int32_t record, TGroupLinks& links)
{
    auto keys = std::make_unique<TItemList>();
    TMiniDB& db = links.database();
    // One set for the direct keys and those of all groups: a key reached several ways is listed
    // once, at its first place, direct keys first.
    std::unordered_set<TItemValue> seen;
    TItemList found;
    db.getLinks(record, kKindKey, found);
    appendUnseen(*keys, seen, found);
    TItemList groups;
    db.getLinks(record, kKindGroup, groups);
    for (TItemValue g : groups)
        appendUnseen(*keys, seen, links.keysOfGroupWithParents(static_cast<std::int32_t>(g)));
    return keys;
}

namespace
{

// Two steps, from the record to its keys and from each key to its links of the given kind, merged
// without repeats in the order found.
std::unique_ptr<TItemList> linksOfItemKeys(std::int32_t record, std::uint8_t kind)
{
    auto result = std::make_unique<TItemList>();
    if (!MainDB)
        return result;
    TItemList keys;
    MainDB->getLinks(record, kKindKey, keys);
    TItemList found;
    for (TItemValue key : keys) {
        MainDB->getLinks(static_cast<std::int32_t>(key), kind, found);
        addAllOnce(*result, found);
    }
    return result;
}

} // namespace

std::unique_ptr<TItemList> GroupsOfItemKeys(std::int32_t record)
{
    return linksOfItemKeys(record, kKindGroup);
}

std::unique_ptr<TItemList> CylindersOfItemKeys(std::int32_t record)
{
    return linksOfItemKeys(record, kKindCylinder);
}

std::int32_t FirstSingleLockKey(std::int32_t record, int& count)
{
    count = 0;
    if (!MainDB)
        return 0;
    TGroupLinks links(*MainDB);
    return FirstSingleLockKey(record, count, links);
}

std::int32_t FirstSingleLockKey(std::int32_t record, int& count, TGroupLinks& links)
{
    count = 0;
    TItemList keys;
    links.database().getLinks(record, kKindKey, keys);
    std::int32_t first = 0;
    for (TItemValue key : keys) {
        const std::int32_t kt = recordtext::int32Or0(links.keyTypeText(static_cast<std::int32_t>(key)));
        if (kt != 0 && kt != 1)
            continue;
        if (first == 0)
            first = static_cast<std::int32_t>(key);
        // A count of 2 means two or more. For key types 2, 1, 0, 0 the answer is the second key,
        // and the fourth key's type is not asked for.
        if (++count >= 2)
            break;
    }
    return first;
}

std::int32_t PersonWithKeys(std::int32_t record, bool fallback)
{
    if (!MainDB)
        return 0;
    // A given record with keys is answered as it is, without a check that it is an active person.
    if (record != 0 && MainDB->hasLinks(record, kKindKey))
        return record;
    TItemList persons;
    (void)MainDB->listActiveIdsOfClass(kKindPerson, persons);
    for (TItemValue p : persons)
        if (MainDB->hasLinks(static_cast<std::int32_t>(p), kKindKey))
            return static_cast<std::int32_t>(p);
    if (!fallback)
        return 0;
    if (record != 0)
        return record;
    return persons.count() > 0 ? static_cast<std::int32_t>(persons.get(persons.count() - 1)) : 0;
}

int RemoveDoorLinksCoveredByCylinders(std::int32_t key)
{
    if (!MainDB)
        return 0;
    std::unique_ptr<TItemList> cylinders = getCylindersOf(*MainDB, key, true, true);
    TItemList covered;
    for (TItemValue c : *cylinders)
        addDoorsOfCylinder(*MainDB, static_cast<std::int32_t>(c), covered);
    // The loop runs over this local list, so unlinking does not disturb it.
    TItemList doors;
    MainDB->getLinks(key, 3, doors);
    int removed = 0;
    for (TItemValue door : doors) {
        if (covered.indexOf(door) < 0)
            continue;
        MainDB->unlink(key, static_cast<std::int32_t>(door), kKindKey, 3);
        ++removed;
    }
    return removed;
}

int RemoveCylinderLinksCoveredByGroups(std::int32_t group)
{
    if (!MainDB)
        return 0;
    TGroupLinks links(*MainDB);
    return RemoveCylinderLinksCoveredByGroups(group, links);
}

int RemoveCylinderLinksCoveredByGroups(std::int32_t group, TGroupLinks& links)
{
    TMiniDB& db = links.database();
    std::unordered_set<std::int32_t> visited;
    std::unordered_set<TItemValue> covered;
    TItemList found;
    // The walk leaves out the group itself, so its own cylinder links never count as covering
    // themselves.
    for (const std::int32_t above : links.groupsAbove(group, visited)) {
        // Read from the database each time, not kept in links, because an earlier call of the same
        // run may have removed some. If groups 1 and 2 are linked and both list cylinder 9, the
        // call for 1 removes its link; the call for 2 then no longer finds 9 in group 1 and keeps
        // its own.
        db.getLinks(above, kKindCylinder, found);
        covered.insert(found.begin(), found.end());
    }
    TItemList cylinders;
    db.getLinks(group, kKindCylinder, cylinders);
    int removed = 0;
    for (TItemValue c : cylinders) {
        if (c == 0 || covered.count(c) == 0)
            continue;
        db.unlink(group, static_cast<std::int32_t>(c), kKindGroup, kKindCylinder);
        ++removed;
    }
    return removed;
}
