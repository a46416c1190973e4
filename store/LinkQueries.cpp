/*
 * Follows the links between keys, key rings, groups, cylinders, doors and buildings, and only
 * reads the database it is given. The usual path runs from a key over its cylinders, its own and
 * those of its groups, to their doors and on to each door's first building. A general master key
 * leaves this path: its doors come from its locking system instead of links. The building tests at
 * the end are built on these walks. Lists are handed out as new objects that the caller owns.
 */
#include "store/LinkQueries.h"

#include "foundation/ItemListUnit.h"
#include "store/ItemKinds.h"
#include "store/MiniDBUnit.h"

namespace
{

constexpr std::uint8_t kDaughters = 11;

// The result is never null, and the callers here use it without a test.
std::unique_ptr<TItemList> linksOf(TMiniDB& db, std::int32_t id, std::uint8_t kind)
{
    auto list = std::make_unique<TItemList>();
    db.getLinks(id, kind, *list);
    return list;
}

// Keeps the order of the target and also drops repeats within the source: 3, 5 joined with 5, 7, 7
// gives 3, 5, 7. Each value scans the target, so long lists cost time.
void appendNew(TItemList& target, const TItemList& source)
{
    for (TItemValue v : source)
        if (target.indexOf(v) < 0)
            (void)target.add(v);
}

void collectGroupCylinders(TMiniDB& db, std::int32_t group, TItemList& cylinders, TItemList& visited)
{
    // Groups may link to each other in a circle; without the visited list A to B to A would
    // recurse without end. The caller shares one list among its starting groups, so a common
    // subgroup is read once.
    if (visited.indexOf(group) >= 0)
        return;
    (void)visited.add(group);
    appendNew(cylinders, *linksOf(db, group, kKindCylinder));
    auto linkedGroups = linksOf(db, group, kKindGroup);
    for (TItemValue g : *linkedGroups)
        collectGroupCylinders(db, static_cast<std::int32_t>(g), cylinders, visited);
}

} // namespace

// Non-zero only for a record with "kt" 5 that has a locking system. An ordinary key gives 0 even
// when its "ks" is set, which getDoorsOfKey relies on to tell the two cases apart.
std::int32_t keySystemOfItem(TMiniDB& db, std::int32_t id)
{
    return db.getField(id, "kt") == "5" ? db.getKeySystem(id) : 0;
}

std::unique_ptr<TItemList> getLinks11(TMiniDB& db, std::int32_t id, bool withSelf)
{
    if (id == 0)
        return std::make_unique<TItemList>();
    // The record itself goes last, after the linked ones.
    auto list = linksOf(db, id, kDaughters);
    if (withSelf)
        (void)list->add(id);
    return list;
}

std::unique_ptr<TItemList> getLinkedKeys(TMiniDB& db, std::int32_t id)
{
    return linksOf(db, id, kKindKey);
}

std::unique_ptr<TItemList> keysOfItem(TMiniDB& db, std::int32_t id, bool withRings, bool ringKeys)
{
    auto keys = linksOf(db, id, kKindKey);
    if (!withRings)
        return keys;
    auto rings = linksOf(db, id, kKindKeyRing);
    for (TItemValue ring : *rings) {
        // With ringKeys a ring is replaced by its keys, otherwise the ring stands in the list
        // itself. A key can be linked directly and also hang on a ring, so repeats are removed:
        // key 7 and a ring with 7 and 8 give 7, 8.
        if (ringKeys) {
            (void)keys->addList(linksOf(db, static_cast<std::int32_t>(ring), kKindKey).get());
            keys->removeDuplicates();
        } else {
            (void)keys->add(ring);
        }
    }
    return keys;
}

std::unique_ptr<TItemList> getCylindersOf(TMiniDB& db, std::int32_t id, bool direct, bool viaGroups)
{
    auto cylinders = direct ? linksOf(db, id, kKindCylinder) : std::make_unique<TItemList>();
    // Group cylinders are added to the direct ones only when new. The linked groups are followed
    // to any depth.
    if (viaGroups) {
        TItemList visited;
        auto groups = linksOf(db, id, kKindGroup);
        for (TItemValue g : *groups)
            collectGroupCylinders(db, static_cast<std::int32_t>(g), *cylinders, visited);
    }
    return cylinders;
}

void addDoorsOfCylinder(TMiniDB& db, std::int32_t cylinder, TItemList& doors)
{
    appendNew(doors, *linksOf(db, cylinder, kKindDoor));
}

std::unique_ptr<TItemList> doorsOfKeySystem(TMiniDB& db, std::int32_t keySystem)
{
    auto doors = std::make_unique<TItemList>();
    TItemList active;
    (void)db.listActiveIdsOfClass(kKindDoor, active);
    for (TItemValue v : active) {
        const auto door = static_cast<std::int32_t>(v);
        // A match on the door's own number ends its turn, so it is not added again through its
        // cylinder.
        if (db.getKeySystem(door) == keySystem) {
            (void)doors->add(door);
            continue;
        }
        // Only the first cylinder counts, and it is asked even when the door has another number of
        // its own. A door with system 3 whose first cylinder has 4 is listed for both 3 and 4.
        const std::int32_t cylinder = db.firstLink(door, kKindCylinder);
        if (cylinder != 0 && db.getKeySystem(cylinder) == keySystem)
            (void)doors->add(door);
    }
    return doors;
}

std::unique_ptr<TItemList> getDoorsOfKey(TMiniDB& db, std::int32_t key)
{
    // For a general master key the links are not looked at; it gets the doors of its whole locking
    // system.
    if (std::int32_t system = keySystemOfItem(db, key); system != 0)
        return doorsOfKeySystem(db, system);
    auto doors = linksOf(db, key, kKindDoor);
    auto cylinders = getCylindersOf(db, key, true, true);
    for (TItemValue c : *cylinders)
        addDoorsOfCylinder(db, static_cast<std::int32_t>(c), *doors);
    return doors;
}

std::unique_ptr<TItemList> doorsOfKeyRing(TMiniDB& db, std::int32_t ring)
{
    auto doors = std::make_unique<TItemList>();
    auto keys = linksOf(db, ring, kKindKey);
    // Goes through getDoorsOfKey, so a general master key on the ring brings in all doors of its
    // system. A door opened by several keys is listed once.
    for (TItemValue k : *keys)
        appendNew(*doors, *getDoorsOfKey(db, static_cast<std::int32_t>(k)));
    return doors;
}

std::unique_ptr<TItemList> getDoorsOf(TMiniDB& db, std::int32_t id)
{
    // Whatever is not a key ring is treated as a key, so the caller must pass one of the two.
    return db.kindOfId(id) == kKindKeyRing ? doorsOfKeyRing(db, id) : getDoorsOfKey(db, id);
}

std::unique_ptr<TItemList> doorsOfItem(TMiniDB& db, std::int32_t id)
{
    // Persons fall to the default and get an empty list; hasDoorInBuilding handles them before it
    // calls this.
    switch (db.kindOfId(id)) {
    case kKindBuilding:
    case kKindCylinder:
        return linksOf(db, id, kKindDoor);
    case kKindDoor: {
        auto doors = std::make_unique<TItemList>();
        (void)doors->add(id);
        return doors;
    }
    case kKindKey:
        return getDoorsOfKey(db, id);
    case kKindGroup: {
        auto doors = std::make_unique<TItemList>();
        auto cylinders = getCylindersOf(db, id, true, true);
        for (TItemValue c : *cylinders)
            addDoorsOfCylinder(db, static_cast<std::int32_t>(c), *doors);
        return doors;
    }
    case kKindKeyRing:
        return doorsOfKeyRing(db, id);
    default:
        return std::make_unique<TItemList>();
    }
}

std::unique_ptr<TItemList> buildingsOfItemKeys(TMiniDB& db, std::int32_t id)
{
    auto keys = keysOfItem(db, id, true, true);
    // Null means that the item has no keys at all, while an empty list means that its keys reach
    // no door with a building. Callers must test for null before use.
    if (keys->count() == 0)
        return nullptr;
    auto buildings = std::make_unique<TItemList>();
    for (TItemValue k : *keys) {
        auto doors = doorsOfItem(db, static_cast<std::int32_t>(k));
        for (TItemValue d : *doors) {
            const std::int32_t building = db.firstLink(static_cast<std::int32_t>(d), kKindBuilding);
            if (building != 0 && buildings->indexOf(building) < 0)
                (void)buildings->add(building);
        }
    }
    return buildings;
}

bool itemKeysReachBuilding(TMiniDB& db, std::int32_t id, const TItemList* buildings)
{
    // Leaves before the walk over keys and doors when no building could match.
    if (id == 0 || !buildings || buildings->count() == 0)
        return false;
    auto reached = buildingsOfItemKeys(db, id);
    if (!reached)
        return false;
    for (TItemValue b : *reached)
        if (buildings->indexOf(b) >= 0)
            return true;
    return false;
}

bool buildingInList(TMiniDB& db, std::int32_t id, const TItemList* buildings)
{
    if (id == 0 || !buildings)
        return false;
    // A record without a building looks for 0, which is found only if the list itself holds 0.
    return buildings->indexOf(db.firstLink(id, kKindBuilding)) >= 0;
}

bool hasDoorInBuilding(TMiniDB& db, std::int32_t id, std::int32_t building, const TItemList* buildings)
{
    std::unique_ptr<TItemList> records;
    // A person's building hangs on the person record, so that record is tested in place of doors.
    if (db.kindOfId(id) == kKindPerson) {
        records = std::make_unique<TItemList>();
        (void)records->add(id);
    } else {
        records = doorsOfItem(db, id);
    }
    for (TItemValue r : *records) {
        const std::int32_t first = db.firstLink(static_cast<std::int32_t>(r), kKindBuilding);
        // Either test is enough: the single building or the list. kNoBuilding asks for a record
        // without a building, while a building of 0 matches nothing here and leaves the decision
        // to the list.
        if (building == kNoBuilding ? first == 0 : (building != 0 && first == building))
            return true;
        if (buildings && buildings->indexOf(first) >= 0)
            return true;
    }
    return false;
}

// Picks one door to stand for the key: first one in the wanted building, then the first with a
// building, then the first without. With building 9 and doors 1 (none), 2 (building 4) and 3
// (building 9) the answer is door 3; without door 3 it is door 2 with doorBuilding 4.
bool keyDoorInBuilding(TMiniDB& db, std::int32_t key, std::int32_t building, std::int32_t& door,
                       std::int32_t& doorBuilding)
{
    door = 0;
    doorBuilding = 0;
    auto doors = getDoorsOf(db, key);
    std::int32_t firstWithBuilding = 0, itsBuilding = 0, firstWithout = 0;
    for (TItemValue v : *doors) {
        const auto candidate = static_cast<std::int32_t>(v);
        const std::int32_t at = db.firstLink(candidate, kKindBuilding);
        // With building 0 the first door that has a building ends the search.
        if (at != 0 && (building == 0 || at == building)) {
            door = candidate;
            doorBuilding = at;
            return true;
        }
        if (at != 0 && firstWithBuilding == 0) {
            firstWithBuilding = candidate;
            itsBuilding = at;
        } else if (at == 0 && firstWithout == 0) {
            firstWithout = candidate;
        }
    }
    // True from here does not mean that the wanted building was reached; a caller who needs that
    // compares doorBuilding. It stays 0 when the door has no building, and false means that the
    // key opens no door.
    if (firstWithBuilding != 0) {
        door = firstWithBuilding;
        doorBuilding = itsBuilding;
    } else {
        door = firstWithout;
    }
    return door != 0;
}
