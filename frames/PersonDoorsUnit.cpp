/*
 * Builds a key holder's door and room lists from the keys and key rings linked to him. A first
 * pass over the keys collects the systems that keySystemOfItem reports, a second one gathers the
 * doors and leaves out keys of those systems unless details are wanted. The rooms are then derived
 * from the collected doors, and the summary lines go on top last. Without a person or an open
 * database both lists stay empty.
 */
#include "frames/PersonDoorsUnit.h"

#include "foundation/ItemListUnit.h"
#include "shell/ShellPages.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/DoubleLocks.h"
#include "store/ItemKinds.h"
#include "store/KeySystems.h"
#include "store/LinkQueries.h"
#include "store/MiniDBUnit.h"
#include "store/RecordNames.h"

#include <algorithm>
#include <set>

namespace
{

constexpr char kListTextMode = '\t';

// The door formatter installed for the lines of this list only.
class TDoorFormatterScope
{
public:
    // Remembers the formatter it replaces and puts it back on destruction, also when an exception
    // leaves the block, so other lists keep theirs.
    explicit TDoorFormatterScope(TMiniDB& db) : m_db(db), m_previous(db.setFormatter(kKindDoor, DoorDetailName)) {}
    ~TDoorFormatterScope() { (void)m_db.setFormatter(kKindDoor, m_previous); }
    TDoorFormatterScope(const TDoorFormatterScope&) = delete;
    TDoorFormatterScope& operator=(const TDoorFormatterScope&) = delete;

private:
    TMiniDB& m_db;
    TListFormatter m_previous;
};

} // namespace

TPersonDoorsAndRooms PersonDoorsAndRooms(std::int32_t person, bool ghsDetailed)
{
    TPersonDoorsAndRooms result;
    TMiniDB* db = MainDB && MainDB->isOpen() ? MainDB : nullptr;
    if (person == 0 || !db)
        return result;
    const auto keys = KeysAndKeyRings(person);
    std::vector<std::int32_t> ghs;
    for (TItemValue key : *keys)
        if (const std::int32_t system = keySystemOfItem(*db, static_cast<std::int32_t>(key)); system != 0)
            ghs.push_back(system);
    result.ghsDetailedVisible = !ghs.empty();

    std::vector<std::int32_t> doors;
    for (TItemValue value : *keys) {
        const auto key = static_cast<std::int32_t>(value);
        if (!ghsDetailed && std::find(ghs.begin(), ghs.end(), db->getKeySystem(key)) != ghs.end())
            continue;
        const auto opened = getDoorsOf(*db, key);
        // Several keys may open the same door; the first hit fixes its place in the list.
        for (TItemValue door : *opened)
            if (std::find(doors.begin(), doors.end(), static_cast<std::int32_t>(door)) == doors.end())
                doors.push_back(static_cast<std::int32_t>(door));
    }
    {
        TDoorFormatterScope formatter(*db);
        for (std::int32_t door : doors)
            result.doors.push_back({db->formatItem(door, false, kListTextMode), door});
    }
    // The set drops repeated rooms and sorts them by text; a door without room text stands there
    // under its own name.
    std::set<std::string> rooms;
    for (std::int32_t door : doors) {
        std::string room = RoomText(door);
        rooms.insert(room.empty() ? db->getDisplayName(door) : room);
    }
    result.rooms.assign(rooms.begin(), rooms.end());
    // Inserted at the front in reverse, so systems collected as 4, 9 end up with 4 above 9.
    if (!ghsDetailed)
        for (auto it = ghs.rbegin(); it != ghs.rend(); ++it) {
            const std::string line = CoreText(19) + " " + KeySystemName(*it); // "alle von"
            result.doors.insert(result.doors.begin(), {line, 0});
            result.rooms.insert(result.rooms.begin(), line);
        }
    return result;
}

bool ShowPersonDoor(const TPersonDoorLine* line, const std::function<bool()>& doorsPageEditing)
{
    if (doorsPageEditing && doorsPageEditing())
        return false;
    return line && line->door != 0 && ShowItemInItsPage(line->door, true);
}
