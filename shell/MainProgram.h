#pragma once
// The main program: decides the start mode, runs the job of a start that ends at once, or creates the main window
// and runs the message loop. Everything that needs the toolkit or the main window comes in through the hooks, so
// that the order of the steps is the same in the program and in its tests.
#include "shell/StartModeEntries.h"
#include "shell/StartModes.h"

#include <chrono>
#include <functional>
#include <string_view>

class TPgmParams;
class TReceiveForm;

struct TMainProgramHooks {
    TWaitSeam wait;
    std::function<void()> closeLoaderWindow;  // empty: CloseLoaderWindow
    std::function<bool()> ensureLanguageFile; // empty: EnsureLanguageFile of the program record
    std::function<void(std::string_view)> setApplicationTitle;
    std::function<void()> createMainWindow; // the main window, measured (nothing shown yet)
    std::function<void()> afterFormCreate1; // size, place and show it
    std::function<void()> afterFormCreate2; // translation, settings and the first login
    std::function<void()> bringToFront;     // restore and raise the main window
    std::function<int()> runMessageLoop;    // until the application terminates; answers its exit code
    std::function<void()> tearDown;         // free the databases, flush the history log
    // Seen before the mode's work starts (tests and diagnostics).
    std::function<void(TStartMode)> onModeDecided;
    // How long a second start tries to reach the running instance.
    std::chrono::milliseconds handOverTime{5000};
};

// Runs the start in the fixed order: wait, MakeSetup, action=uninstall, single instance (unless "multistart"),
// high priority, DeadlineCheck, the installer's second run, remind, timetravel, the main window. Answers the
// process's exit code: 0 on success; non-zero, with the reason on standard error, on failure.
int RunMainProgram(const TPgmParams& params, TMainProgramHooks& hooks,
                   const TStartModeEntries& entries = startModeEntries());
