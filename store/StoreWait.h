#pragma once
// The pause between attempts to take a lock file held by another workstation. Injectable so that tests (and the
// multi-process test programs) run the retry loops without sleeping.
#include <functional>

// Waits the given time (default: sleeps).
void storeWait(int milliseconds);
// Replaces the wait; an empty function restores sleeping.
void setStoreWait(std::function<void(int milliseconds)> wait);
