#pragma once
// The clock by which a refresh of every view decides that it has taken long enough to show "Bitte warten" with a bar
// that moves with the pages it refreshes. Tests set their own to step through it; empty restores the steady clock.
#include <functional>

// Seconds, monotonic.
void setViewRefreshClock(std::function<double()> clock);
