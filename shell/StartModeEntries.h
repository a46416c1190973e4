#pragma once
// The jobs of the starts that end at once, and how such a start ends: exit code 0 on success, non-zero on failure
// with the reason on standard error and in the status log. Each job is registered by the code that builds it;
// until then its entry ends with "not available in this build".
#include <functional>
#include <string_view>

class TPgmParams;

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitNotAvailable = 2;

struct TStartModeEntries {
    std::function<int()> makeSetup;                    // build the setup program
    std::function<int()> uninstall;                    // "action=uninstall"
    std::function<int()> deadlineCheck;                // check the deadlines of all clients
    std::function<int(const TPgmParams&)> postInstall; // the installer's second run ("install.cs")
};

// The entries in use; the program's start-up registers the jobs that exist.
TStartModeEntries& startModeEntries();
// Every entry back to "not available" (tests).
void resetStartModeEntries();

// Writes "Clavora: <reason>" to standard error, logs it for the routine at level 4, and answers the code.
int endStartWithFailure(int exitCode, std::string_view routine, std::string_view reason);
