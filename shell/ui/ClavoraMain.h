#pragma once
// The program's body as the toolkit runs it: the application object, the dialogs and the message pump, and the
// main window behind the hooks of the main program.
#include "shell/MainProgram.h"

#include <functional>

class TClavoraForm;

using TAdjustHooks = std::function<void(TMainProgramHooks&)>;

// Runs the program; answers the process's exit code. adjust may change the hooks before the start (the test
// programs watch the start through it).
int ClavoraMain(int argc, char** argv, const TAdjustHooks& adjust = {});

// Everything ClavoraMain does once the application object exists: the program's services, the hooks that make and
// wire the main window, and the main program's start. A test that owns the application object runs the program
// through this, with its own message loop in the hooks.
int RunClavora(const TPgmParams& params, const TAdjustHooks& adjust = {});

// The page views, services and start modes of the feature folders (frames, handover, output, import,
// administration) lie above the shell; the program's entry installs them here and RunClavora calls them once its
// own services and views are registered. Setting it again replaces the earlier one.
void setSubsystemInstaller(std::function<void()> install);

// The main window while RunClavora runs; null before it is made and after it is gone.
TClavoraForm* ClavoraMainWindow();
