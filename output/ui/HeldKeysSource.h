#pragma once
// The key-holders page's held-keys grid is the lending overview's table; the page comes before the document output,
// so this installs the output's filling (and the linked-files window it opens) into heldKeysServices().
void installHeldKeysSource();
