#pragma once
// How the program decides from its command line what this start does: one job that ends at once, handing over to
// an instance that already runs, or the interactive main window.
#include "foundation/DateClock.h"

#include <chrono>
#include <functional>
#include <string_view>

class TPgmParams;

enum class TStartMode {
    MakeSetup,      // build the setup program and end
    Uninstall,      // "action=uninstall": uninstall and end
    HandOver,       // an instance runs: activate it and end
    HandOverSilent, // an instance runs and "remind" is given: end without a message to it
    DeadlineCheck,  // check the deadlines of all clients and end
    PostInstall,    // the installer's second run and end
    Remind,         // "remind" without a running instance: end before any window
    TimeTravel,     // interactive, showing a past state of the data read-only
    Interactive,    // the main window
};

const char* startModeName(TStartMode mode);

// What the start-mode decision needs to know besides the command line.
struct TStartFacts {
    // Another instance holds the single-instance lock (only asked when "multistart" is absent).
    bool otherInstanceRunning = false;
};

// The modes in their fixed order: MakeSetup, action=uninstall, the hand-over (unless "multistart"), DeadlineCheck,
// the installer's second run, remind, timetravel, interactive.
TStartMode DecideStartMode(const TPgmParams& params, const TStartFacts& facts);

// The single-instance test is skipped when "multistart" is present, with any value or none.
bool MultistartRequested(const TPgmParams& params);
// The command line holds "remind".
bool RemindRequested(const TPgmParams& params);
// A login from the command line ("autoLogin" or "autoLoginFile") and "autoImport" with a value: the run of an
// unattended import, which nobody watches.
bool UnattendedImportRequested(const TPgmParams& params);
// "action" is exactly "install.cs" and "install.cs" has a value.
bool PostInstallRequested(const TPgmParams& params);

// The seconds the switch "wait" asks for: a whole number above 0, at most 10; anything else 0.
int WaitSecondsFromCommandLine(const TPgmParams& params);

// How the start-up wait passes time; tests advance a clock instead of sleeping.
struct TWaitSeam {
    std::function<void(std::chrono::milliseconds)> sleep; // empty: really sleep
    std::function<void()> pump;                           // empty: the counted message pump
    std::function<bool()> terminating;                    // empty: never
};

// Waits what "wait" asks for in steps of 250 ms, pumping messages after each step and stopping early when the
// application is terminating. Answers the time waited.
std::chrono::milliseconds WaitFromCommandLine(const TPgmParams& params, const TWaitSeam& seam = {});

// The run's flags that the command line sets before the main window exists.
struct TRunFlags {
    bool timeTravelActive = false;
    TDateTime timeTravelDate = 0; // UTC
    bool dataReadOnly = false;
    bool remindMode = false;
};
TRunFlags& runFlags();

// "timetravel" with a value: time travel to the date-time that the value's first 15 characters carry in base-32
// digits, and the data read-only for the whole run. An empty value changes nothing. True when applied.
bool ApplyTimeTravelParam(const TPgmParams& params, TRunFlags& flags);
