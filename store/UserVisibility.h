#pragma once
// What the logged-in user may see: the rights object points these at the user's hidden locking-system numbers
// (user field "cnvks") and hidden building ids ("cnvb") after login; null or empty for an unrestricted user.
#include <cstdint>

class TItemList;

extern const TItemList* HiddenKeySystemsOfUser;
extern const TItemList* HiddenBuildingsOfUser;

bool KeySystemHiddenForUser(std::int32_t number);
bool BuildingHiddenForUser(std::int32_t building);

// Buildings unless hidden; doors and persons by their building (none: allowed); keys and cylinders when one of
// the doors they open has no building or a visible one (a cylinder without door is allowed, a key without door is
// not); every other kind allowed.
bool ItemAllowedForUser(std::int32_t id);
