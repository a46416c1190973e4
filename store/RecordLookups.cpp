/*
 * Answers lookups by scanning the id lists of one kind in MainDB and testing each record with a
 * predicate. The find routines prepare the wanted text once and go through firstActive, the id
 * collectors through idsWhere, and the choice-box lists through addFieldValues. These three
 * helpers check MainDB before calling a predicate, which is why the predicates use it unchecked.
 * The key door texts share representativeDoor, whose nonzero answer likewise proves that MainDB is
 * there. Nothing is cached here, so the cost of a search grows with the number of records of the
 * kind.
 */
#include "store/RecordLookups.h"

#include "foundation/ItemListUnit.h"
#include "foundation/StringCuts.h"
#include "foundation/StringList.h"
#include "store/CoreGlobals.h"
#include "store/DsRepresentativesUnit.h"
#include "store/ItemKinds.h"
#include "store/LinkQueries.h"
#include "store/MiniDBUnit.h"

#include <functional>

namespace
{

// The first active record of the kind that matches.
std::int32_t firstActive(std::uint8_t kind, std::int32_t excluded, const std::function<bool(std::int32_t)>& matches)
{
    // The predicates passed in dereference MainDB, so this test has to stay ahead of the first
    // call to matches.
    if (!MainDB)
        return 0;
    TItemList ids;
    (void)MainDB->listActiveIdsOfClass(kind, ids);
    for (TItemValue value : ids) {
        const auto id = static_cast<std::int32_t>(value);
        // The excluded id is compared first, which spares its field reads. A caller checking
        // whether a name is taken passes the record being edited, so that it does not find itself.
        if (id != excluded && matches(id))
            return id;
    }
    return 0;
}

void idsWhere(std::uint8_t kind, bool onlyActive, TItemList& list, const std::function<bool(std::int32_t)>& matches)
{
    // Cleared before the database test, so that a caller without a database gets an empty list and
    // not its earlier contents.
    list.clear();
    if (!MainDB)
        return;
    TItemList ids;
    if (onlyActive)
        (void)MainDB->listActiveIdsOfClass(kind, ids);
    else
        (void)MainDB->listIdsOfClass(kind, ids);
    for (TItemValue id : ids)
        if (matches(static_cast<std::int32_t>(id)))
            (void)list.add(id);
}

void prepareValueList(TStringList& list)
{
    // Case handling and the duplicate rule are set before sorting is switched on and before a
    // value is added, so that both already apply to the first insertion. The list is not cleared:
    // FillAreaList relies on this to gather two kinds in one list.
    list.setCaseSensitive(false);
    list.setDuplicates(TStringList::Duplicates::Ignore);
    list.setSorted(true);
}

void addFieldValues(TStringList& list, std::uint8_t kind, std::string_view key,
                    const std::function<bool(std::int32_t)>& take = {})
{
    // The list is prepared even when there is no database, so the caller gets its sorted form in
    // both cases.
    prepareValueList(list);
    if (!MainDB)
        return;
    TItemList ids;
    (void)MainDB->listActiveIdsOfClass(kind, ids);
    for (TItemValue value : ids) {
        const auto id = static_cast<std::int32_t>(value);
        // An empty function object means that every active record of the kind counts; calling it
        // would throw, hence the test before the call.
        if (take && !take(id))
            continue;
        std::string text = MainDB->getField(id, key);
        if (!text.empty())
            list.add(std::move(text));
    }
}

// The representative door; a building given as context is used as the preferred building itself.
std::int32_t representativeDoor(std::int32_t key, std::int32_t building)
{
    // Answers 0 for records that are not keys. Callers therefore read door fields only after a
    // nonzero answer and need no kind test of their own.
    if (!MainDB || MainDB->kindOfId(key) != kKindKey)
        return 0;
    // Only a record that really is a building takes the direct path. Any other context, 0
    // included, goes to the representatives object, which chooses from that context itself.
    if (building != 0 && MainDB->kindOfId(building) == kKindBuilding) {
        std::int32_t door = 0;
        std::int32_t doorBuilding = 0;
        KeyDoorInBuilding(key, building, door, doorBuilding);
        return door;
    }
    return gDsRepresentatives.getFor(MainDB, key)->getRepresentativeItem(building);
}

} // namespace

// Both sides of a name comparison go through here, so differences in case, outer blanks or doubled
// blanks do not matter: "  main   door " becomes "MAIN DOOR". Only the space character is
// collapsed; a tab inside the text stays.
std::string NormalizeName(std::string_view text)
{
    const std::string upper = upperCaseQuick(trimStr(std::string(text)));
    std::string out;
    out.reserve(upper.size());
    for (char c : upper) {
        // A blank is skipped when the last character written is one already, so the first blank of
        // a run survives.
        if (c == ' ' && !out.empty() && out.back() == ' ')
            continue;
        out += c;
    }
    return out;
}

std::int32_t BuildingIdByName(std::string_view text)
{
    // Unlike the other name searches, this one does not collapse inner blanks, and the stored
    // display name is not trimmed. "Main  Hall" with two blanks does not match "Main Hall".
    const std::string wanted = upperCaseQuick(trimStr(std::string(text)));
    if (wanted.empty())
        return 0;
    return firstActive(kKindBuilding, 0,
                       [&](std::int32_t id) { return upperCaseQuick(MainDB->getDisplayName(id)) == wanted; });
}

std::int32_t FindByDisplayName(std::string_view text, std::uint8_t kind, std::int32_t excluded)
{
    const std::string wanted = NormalizeName(text);
    // A blank search text would otherwise match the first record whose own name is blank.
    if (wanted.empty())
        return 0;
    return firstActive(kind, excluded,
                       [&](std::int32_t id) { return NormalizeName(MainDB->getDisplayName(id)) == wanted; });
}

std::int32_t FindByNameInKeySystem(std::string_view text, std::uint8_t kind, std::int32_t keySystem,
                                   std::int32_t excluded)
{
    const std::string wanted = NormalizeName(text);
    if (wanted.empty())
        return 0;
    return firstActive(kind, excluded, [&](std::int32_t id) {
        // The key system is compared first, so that names are read and normalized just for records
        // of that system. The stored "n" is compared here, not the display name, which may carry
        // additions such as a bracketed "n2".
        return MainDB->getKeySystem(id) == keySystem && NormalizeName(MainDB->getField(id, "n")) == wanted;
    });
}

std::int32_t FindByDisplayNameInKeySystem(std::string_view text, std::uint8_t kind, std::int32_t keySystem,
                                          std::int32_t excluded)
{
    const std::string wanted = NormalizeName(text);
    if (wanted.empty())
        return 0;
    return firstActive(kind, excluded, [&](std::int32_t id) {
        return MainDB->getKeySystem(id) == keySystem && NormalizeName(MainDB->getDisplayName(id)) == wanted;
    });
}

std::int32_t FindDoorByName(std::string_view text, std::int32_t building, std::int32_t excluded)
{
    const std::string wanted = NormalizeName(text);
    if (wanted.empty())
        return 0;
    return firstActive(kKindDoor, excluded, [&](std::int32_t id) {
        // The building test comes first because it is cheaper to reject a door by its link than to
        // normalize its name.
        return (building == 0 || MainDB->firstLink(id, kKindBuilding) == building) &&
               NormalizeName(MainDB->getField(id, "n")) == wanted;
    });
}

std::int32_t FindCylinderByNameAndLength(std::string_view name, std::int32_t keySystem, std::string_view length)
{
    const std::string wantedName = NormalizeName(name);
    const std::string wantedLength = NormalizeName(length);
    return firstActive(kKindCylinder, 0, [&](std::int32_t id) {
        return MainDB->getKeySystem(id) == keySystem && NormalizeName(MainDB->getDisplayName(id)) == wantedName &&
               NormalizeName(MainDB->getField(id, "len")) == wantedLength;
    });
}

std::int32_t FindPersonByNr(std::string_view number, std::int32_t excluded)
{
    const std::string wanted = upperCaseQuick(std::string(number));
    return firstActive(kKindPerson, excluded,
                       [&](std::int32_t id) { return upperCaseQuick(MainDB->getField(id, "Nr")) == wanted; });
}

void IdsInKeySystem(std::uint8_t kind, std::int32_t keySystem, TItemList& list)
{
    idsWhere(kind, false, list, [&](std::int32_t id) { return MainDB->getKeySystem(id) == keySystem; });
}

void IdsInKeySystem2(std::uint8_t kind, std::int32_t keySystem, TItemList& list)
{
    idsWhere(kind, true, list, [&](std::int32_t id) { return MainDB->getKeySystem(id) == keySystem; });
}

void IdsInBuilding(std::uint8_t kind, std::int32_t building, TItemList& list)
{
    idsWhere(kind, false, list, [&](std::int32_t id) { return MainDB->firstLink(id, kKindBuilding) == building; });
}

void IdsInBuilding2(std::uint8_t kind, std::int32_t building, TItemList& list)
{
    idsWhere(kind, true, list, [&](std::int32_t id) { return MainDB->firstLink(id, kKindBuilding) == building; });
}

void KeyDoorInBuilding(std::int32_t key, std::int32_t building, std::int32_t& door, std::int32_t& doorBuilding)
{
    // Both outputs are zeroed up front, so they hold defined values without a database too.
    door = 0;
    doorBuilding = 0;
    if (MainDB)
        (void)keyDoorInBuilding(*MainDB, key, building, door, doorBuilding);
}

std::string KeyDoorName(std::int32_t key, std::int32_t building)
{
    const std::int32_t door = representativeDoor(key, building);
    return door != 0 ? MainDB->getField(door, "n") : std::string();
}

bool KeyDoorRoom(std::int32_t key, std::int32_t building, std::string& roomNumber, std::string& room)
{
    roomNumber.clear();
    room.clear();
    const std::int32_t door = representativeDoor(key, building);
    if (door == 0)
        return false;
    roomNumber = MainDB->getField(door, "romn");
    room = MainDB->getField(door, "rom");
    return true;
}

std::string KeyDoorBuildingName(std::int32_t key, std::int32_t building)
{
    const std::int32_t door = representativeDoor(key, building);
    if (door == 0)
        return {};
    // The building is read from the door found, not taken from the argument: the representative
    // door can lie in another building when the key opens none in the one asked for.
    const std::int32_t doorBuilding = MainDB->firstLink(door, kKindBuilding);
    return doorBuilding != 0 ? MainDB->getField(doorBuilding, "n") : std::string();
}

std::int32_t BuildingOfItem(std::int32_t record)
{
    return MainDB ? MainDB->firstLink(record, kKindBuilding) : 0;
}

std::int32_t FloorOfItem(std::int32_t record, std::int32_t& building, std::string& floorText)
{
    building = 0;
    floorText.clear();
    if (!MainDB)
        return 0;
    const std::int32_t floor = MainDB->firstLink(record, kKindFloor);
    // Building and floor text come from the same record. With a floor link both are read from the
    // floor, and values on the record itself are ignored; without one the record stands in and the
    // answer is 0, although the outputs may be filled.
    const std::int32_t source = floor != 0 ? floor : record;
    building = MainDB->firstLink(source, kKindBuilding);
    floorText = MainDB->getField(source, "flr");
    return floor;
}

std::unique_ptr<TStringList> CabinetList(std::int32_t record)
{
    auto list = std::make_unique<TStringList>();
    // Sorting is on before the first line is added, and the duplicate rule is left alone, so two
    // cabinets of the same name each keep their line and id.
    list->setSorted(true);
    if (!MainDB)
        return list;
    TItemList cabinets;
    if (record == 0)
        (void)MainDB->listActiveIdsOfClass(kKindCabinet, cabinets);
    else
        MainDB->getLinks(record, kKindCabinet, cabinets);
    for (TItemValue id : cabinets)
        list->addObjectInt(MainDB->getDisplayName(static_cast<std::int32_t>(id)), id);
    return list;
}

void FillFloorsOfBuilding(std::int32_t building, TStringList& list)
{
    addFieldValues(list, kKindDoor, "flr",
                   [&](std::int32_t id) { return MainDB->firstLink(id, kKindBuilding) == building; });
}

void FillAreaList(TStringList& list)
{
    // The second call prepares the same list again and adds to it, so an area used by both keys
    // and key rings appears once.
    addFieldValues(list, kKindKey, "area");
    addFieldValues(list, kKindKeyRing, "area");
}

void FillDepartmentList(TStringList& list)
{
    addFieldValues(list, kKindPerson, "Abt");
}

void FillFirmList(TStringList& list)
{
    addFieldValues(list, kKindPerson, "Firm");
}
