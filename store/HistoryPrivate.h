#pragma once
// Shared by the history-log files only.
#include <string_view>

namespace historydetail
{

// Forgets the year list (a new location or prefix).
void resetYears();
// Runs the history pump; false when the application is ending.
bool runPump();
// The first four characters of a year key as a number; 0 when they are none.
int yearOfKey(std::string_view key);

} // namespace historydetail
