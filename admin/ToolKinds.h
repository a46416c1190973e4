#pragma once
// The item kinds and pages the maintenance tools name.
#include "store/ItemKinds.h"

inline constexpr int kPageDoors = 2;
inline constexpr int kPageCylinders = 3;
inline constexpr int kPageKeys = 5;
inline constexpr int kPagePersons = 7;
