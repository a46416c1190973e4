#pragma once
// The key-holders page's held-keys grid is the lending overview's table: its filling and column choice, with the
// linked-files window and the take-back into the basket reached through their folders' services. app/ installs it.
#include "shell/HeldKeysServices.h"

IHeldKeysServices& heldKeysService();
