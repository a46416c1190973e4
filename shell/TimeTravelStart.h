#pragma once
// The start of the read-only time-travel instance from inside a login: the client's time-travel folder, its data
// folder and the logged-in user (handed over in a one-time file) go with the moment to the second instance.
#include "foundation/DateClock.h"

#include <string>

// Starts the instance on the client's state at the UTC moment, with the records to show as current (ids joined
// by ";"). 0: started; 2: the month of the moment has no snapshot; 1: the client has no time-travel folder; 3: the
// program could not be started again (failure, when given, says why).
int StartTimeTravelAt(TDateTime utc, const std::string& currentItems, std::string* failure = nullptr);
// The caption's date of the time-travel instance: TimeTravelDate in local time, the short date and "hh:nn"; empty
// outside time travel.
std::string TimeTravelDateText();
