#pragma once
// Starting other programs. Programs are always started from an argument vector, never through a shell command
// line, so that no argument can change what runs. Logic reaches the system only through this interface, and tests
// install a fake that records the requests.
#include <string>
#include <string_view>
#include <vector>

struct ProcessRequest {
    std::string program;                // full path, or a name looked up on PATH
    std::vector<std::string> arguments; // without the program itself
    std::string workingFolder;          // empty: the caller's current folder
    bool wait = false;                  // block until the program ended
    int* exitCode = nullptr;            // with wait: receives the exit code (-1 when it did not end normally)
    std::string* failure = nullptr;     // when it could not be started: why, as the system says it
    std::string* errorOutput = nullptr; // with wait: receives what it wrote to standard error (else shared)
};

class ProcessLauncher
{
public:
    virtual ~ProcessLauncher() = default;
    // True when the program was started (with wait: started and ended, whatever its exit code).
    virtual bool start(const ProcessRequest& request) = 0;
    // The full path of a program found on PATH; empty when there is none.
    virtual std::string findExecutable(std::string_view name) = 0;
};

// The launcher in use: the system's unless a test installed another.
ProcessLauncher& processLauncher();
// Installs a launcher (not owned); nullptr restores the system launcher.
void setProcessLauncher(ProcessLauncher* launcher);
