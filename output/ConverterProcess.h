#pragma once
// Runs an outside converter program to its end: started from an argument vector (never through a shell, ended with
// the program, startChildProgram), with extra environment entries, standard input from /dev/null, its standard output
// and error collected, and killed when it runs past the time bound or the user stops it at its wait panel, so that
// a hanging converter never hangs the program.
#include "foundation/HelperProcess.h"

#include <cstddef>
#include <string>
#include <vector>

struct TConverterRun {
    std::string program; // absolute path
    std::vector<std::string> arguments;
    std::vector<std::string> environment; // "NAME=value", replacing an inherited entry of that name
    int timeoutMs = 180000;
    std::size_t maxOutputBytes = 1 << 20; // more is read and dropped
    THelperWaitShown wait{true, {}};      // a panel saying "Bitte warten" with Cancel
};

struct TConverterRunResult {
    bool started = false;
    bool timedOut = false;
    bool stopped = false; // by the user, at the wait panel
    int exitCode = -1;    // -1 when the program did not end normally
    std::string output;
    std::string errorOutput;
};

TConverterRunResult runConverterProgram(const TConverterRun& run);
