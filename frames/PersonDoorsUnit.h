#pragma once
// The doors and rooms a key holder reaches with the keys and key rings linked to him, without widgets. Grand
// master keys (key type "5") open their whole locking system: unless the user asks for the details each of them
// stands as one summary line "alle von <system>" on top of both lists, and the doors of keys of such a system are
// left out.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One line of the doors list; door 0 for a summary line.
struct TPersonDoorLine {
    std::string text;
    std::int32_t door = 0;
    bool operator==(const TPersonDoorLine&) const = default;
};

struct TPersonDoorsAndRooms {
    std::vector<TPersonDoorLine> doors;
    std::vector<std::string> rooms;
    bool ghsDetailedVisible = false; // GhsDoorsDetailedCheck shown: the person holds a grand master key
};

// FillDoorsAndRooms for the person (0: both lists empty).
TPersonDoorsAndRooms PersonDoorsAndRooms(std::int32_t person, bool ghsDetailed);

// ShowSelectedDoor: nothing while the doors page edits (doorsPageEditing) or for a summary line; otherwise the door
// on its page. True when shown.
bool ShowPersonDoor(const TPersonDoorLine* line, const std::function<bool()>& doorsPageEditing);
