#pragma once
// What the logged-in user may see, read from the hidden lists the store session holds (HiddenKeySystemsOfUser and
// HiddenBuildingsOfUser of store/StoreSession.h).
#include "store/StoreSession.h"

#include <cstdint>

bool KeySystemHiddenForUser(std::int32_t number);
bool BuildingHiddenForUser(std::int32_t building);

// Buildings unless hidden; doors and persons by their building (none: allowed); keys and cylinders when one of
// the doors they open has no building or a visible one (a cylinder without door is allowed, a key without door is
// not); every other kind allowed.
bool ItemAllowedForUser(std::int32_t id);
