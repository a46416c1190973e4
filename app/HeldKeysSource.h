#pragma once
// The key-holders page's held-keys grid is the lending overview's table; the page comes before the document output,
// so this installs the output's filling, the linked-files window, the take-back into the basket and the column
// choice into heldKeysServices().
void installHeldKeysSource();
