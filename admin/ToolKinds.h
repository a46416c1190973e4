#pragma once
// Left for admin/Conversions.cpp until it takes the store's item kinds and shell's page numbers itself; nothing
// else includes this header.
#include "shell/ShellPages.h"
#include "store/ItemKinds.h"

inline constexpr int kPageCylinders = pgCylinders;
inline constexpr int kPageKeys = pgKeys;
