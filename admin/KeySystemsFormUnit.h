#pragma once
// The names of the client's locking systems 1 to 500 as the names editor works on them: a name still used by a
// record cannot be blanked, two systems cannot share a name (letter case ignored), and names pasted as lines fill
// the empty fields.
#include <array>
#include <string>

constexpr int kKeySystemNameSlots = 500;
// Slot k at index k - 1, as the fields show them.
using TKeySystemNames = std::array<std::string, kKeySystemNameSlots>;

// The stored names of the slots.
TKeySystemNames CurrentKeySystemNames();

// Reloads when another workstation changed the file, then refuses a user with hidden locking systems (false); a
// missing locking-systems right is shown, and the window still opens read-only.
bool KeySystemsFormMayOpen();

// Trims every name; a blanked name still used by an active record gets its stored name back (with a notice), and
// the first pair of equal names (letter case ignored) is warned about. False when a pair was found.
bool CheckKeySystemNames(TKeySystemNames& names);

enum class TKeySystemsSave {
    Saved,
    NoRight,  // the refusal was shown; saving stays off
    NotValid, // a pair of equal names; the user corrects them
    Failed,   // the file could not be opened or written (the message was shown)
};
// The right, the checks, then the table under write access; all views refreshed.
TKeySystemsSave SaveKeySystemNamesFrom(TKeySystemNames& names);

// Each non-empty trimmed line not already a field's text goes into the next field without a visible character; an
// error names the first line that found no field. The number of fields filled.
int PasteKeySystemNames(TKeySystemNames& names, const std::string& text);
