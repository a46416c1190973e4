#pragma once
// The key-holders page's held-keys grid is the lending overview's table: the start-up joins the output's filling
// and column choice, the linked-files window and the take-back into the basket as the grid's IHeldKeysServices, so
// that no feature folder installs into another's.
void installHeldKeysSource();
