#pragma once
// The database unit's texts (section "MultiItemsDB") and its refusal messages.
#include <string>
#include <string_view>

// Text n of the table, translated; "#13#" becomes a line break.
std::string MiniDBText(int n);
// The same with "%1" replaced.
std::string MiniDBTextParam(int n, std::string_view param);
// A numbered text of the language file (98, 100, 110) used by the load-error text.
std::string MiniDBLanguageText(int n);

// An error box shown once this process gives back its write access and record locks (but those of a record in edit
// mode): a box open under them would keep other workstations out until the user clicks. Shown at once when nothing
// is held.
void showErrorWhenFree(std::string text);

// "The save / the edit was refused": names the other workstation (cut before "@@"), or says that no write access
// could be reserved when the identity is empty or "*".
void ShowDbAccessRefused(std::string_view identity, bool saving);
// Both shown once the locks are free (see showErrorWhenFree).
// No exclusive access: names the workstation as given.
void ShowExclusiveAccessRefused(std::string_view identity);
