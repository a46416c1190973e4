#include "store/GroupQueries.h"

#include "foundation/ItemListUnit.h"
#include "store/CoreGlobals.h"
#include "store/ItemKinds.h"
#include "store/LinkQueries.h"
#include "store/MiniDBUnit.h"
#include "store/RecordFieldText.h"

namespace
{

void addOnce(TItemList& list, TItemValue id)
{
    if (id != 0 && list.indexOf(id) < 0)
        (void)list.add(id);
}

void addAllOnce(TItemList& list, const TItemList& more)
{
    for (TItemValue id : more)
        addOnce(list, id);
}

// Groups linked with the group, whichever side holds the link.
std::unique_ptr<TItemList> linkedGroups(std::int32_t group)
{
    auto groups = std::make_unique<TItemList>();
    MainDB->getLinks(group, kKindGroup, *groups);
    addAllOnce(*groups, *GroupsLinkingGroup(group));
    (void)groups->remove(group);
    return groups;
}

} // namespace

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
    (void)visited.add(group);
    const std::unique_ptr<TItemList> neighbours = linkedGroups(group);
    for (TItemValue g : *neighbours) {
        if (visited.indexOf(g) >= 0)
            continue;
        addOnce(*result, g);
        addAllOnce(*result, *GroupsAboveGroup(static_cast<std::int32_t>(g), visited));
    }
    (void)result->remove(group);
    return result;
}

std::unique_ptr<TItemList> KeysOfGroupWithParents(std::int32_t group)
{
    auto keys = std::make_unique<TItemList>();
    if (!MainDB)
        return keys;
    TItemList visited;
    std::unique_ptr<TItemList> groups = GroupsAboveGroup(group, visited);
    TItemList found;
    MainDB->getLinks(group, kKindKey, found);
    addAllOnce(*keys, found);
    for (TItemValue g : *groups) {
        MainDB->getLinks(static_cast<std::int32_t>(g), kKindKey, found);
        addAllOnce(*keys, found);
    }
    return keys;
}

void AddSubgroups(TItemList& groups)
{
    if (!MainDB)
        return;
    int from = 0;
    while (from < groups.count()) {
        const int to = groups.count();
        for (int i = from; i < to; ++i)
            addAllOnce(groups, *linkedGroups(static_cast<std::int32_t>(groups.get(i))));
        from = to;
    }
}

std::unique_ptr<TItemList> KeysOfItemWithGroups(std::int32_t record)
{
    auto keys = std::make_unique<TItemList>();
    if (!MainDB)
        return keys;
    TItemList found;
    MainDB->getLinks(record, kKindKey, found);
    addAllOnce(*keys, found);
    TItemList groups;
    MainDB->getLinks(record, kKindGroup, groups);
    for (TItemValue g : groups)
        addAllOnce(*keys, *KeysOfGroupWithParents(static_cast<std::int32_t>(g)));
    return keys;
}

namespace
{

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
    TItemList keys;
    MainDB->getLinks(record, kKindKey, keys);
    std::int32_t first = 0;
    for (TItemValue key : keys) {
        const std::int32_t kt = recordtext::int32Or0(MainDB->getField(static_cast<std::int32_t>(key), "kt"));
        if (kt != 0 && kt != 1)
            continue;
        if (first == 0)
            first = static_cast<std::int32_t>(key);
        if (++count >= 2)
            break;
    }
    return first;
}

std::int32_t PersonWithKeys(std::int32_t record, bool fallback)
{
    if (!MainDB)
        return 0;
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
    TItemList visited;
    std::unique_ptr<TItemList> groups = GroupsAboveGroup(group, visited);
    TItemList covered;
    TItemList found;
    for (TItemValue g : *groups) {
        MainDB->getLinks(static_cast<std::int32_t>(g), kKindCylinder, found);
        addAllOnce(covered, found);
    }
    TItemList cylinders;
    MainDB->getLinks(group, kKindCylinder, cylinders);
    int removed = 0;
    for (TItemValue c : cylinders) {
        if (covered.indexOf(c) < 0)
            continue;
        MainDB->unlink(group, static_cast<std::int32_t>(c), kKindGroup, kKindCylinder);
        ++removed;
    }
    return removed;
}
