#pragma once
// Shared by the history-log files only.
#include <string_view>
#include <vector>

namespace historydetail
{

// Forgets the year list (a new location or prefix).
void resetYears();
// Runs the history pump; false when the application is ending.
bool runPump();
// The first four characters of a year key as a number; 0 when they are none.
int yearOfKey(std::string_view key);
// The items of a head, split at ";". The name ("n=") is the last item and runs to the end of the head: the
// character references of its stored form hold ";" too.
std::vector<std::string_view> headItems(std::string_view head);

} // namespace historydetail
