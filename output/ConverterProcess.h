#pragma once
// Runs an outside converter program to its end: started from an argument vector (never through a shell), with
// extra environment entries, standard input from /dev/null, its standard output and error collected, and killed
// when it runs past the time bound, so that a hanging converter never hangs the program.
#include <cstddef>
#include <string>
#include <vector>

struct TConverterRun {
    std::string program; // absolute path
    std::vector<std::string> arguments;
    std::vector<std::string> environment; // "NAME=value", replacing an inherited entry of that name
    int timeoutMs = 180000;
    std::size_t maxOutputBytes = 1 << 20; // more is read and dropped
};

struct TConverterRunResult {
    bool started = false;
    bool timedOut = false;
    int exitCode = -1; // -1 when the program did not end normally
    std::string output;
    std::string errorOutput;
};

TConverterRunResult runConverterProgram(const TConverterRun& run);
