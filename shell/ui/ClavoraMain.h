#pragma once
// The program's body as the toolkit runs it: the application object, the dialogs and the message pump, and the
// main window behind the hooks of the main program.
#include "shell/MainProgram.h"

#include <functional>

// Runs the program; answers the process's exit code. adjust may change the hooks before the start (the test
// programs watch the start through it).
int ClavoraMain(int argc, char** argv, const std::function<void(TMainProgramHooks&)>& adjust = {});
