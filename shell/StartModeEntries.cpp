/*
 * Keeps one process-wide table of callable jobs, filled at first with placeholders that fail with
 * kExitNotAvailable until other code assigns real ones. Placeholders report through
 * endStartWithFailure, which hands the given code back so a caller can return it directly.
 */
#include "shell/StartModeEntries.h"

#include "foundation/StatusMsgList.h"

#include <cstdio>
#include <string>

namespace
{

int notAvailable(std::string_view job, std::string_view routine)
{
    return endStartWithFailure(kExitNotAvailable, routine, std::string(job) + " is not available in this build");
}

TStartModeEntries defaultEntries()
{
    TStartModeEntries entries;
    entries.makeSetup = [] { return notAvailable("Building the setup program (MakeSetup)", "Clavora.makeSetup()"); };
    entries.uninstall = [] { return notAvailable("Uninstalling (action=uninstall)", "Clavora.RunUninstall()"); };
    entries.deadlineCheck = [] {
        return notAvailable("The deadline check (DeadlineCheck)", "Clavora.RunDeadlineCheck()");
    };
    entries.postInstall = [](const TPgmParams&) {
        return notAvailable("The installation from an order (action=install.cs)", "Clavora.RunPostInstall()");
    };
    return entries;
}

} // namespace

TStartModeEntries& startModeEntries()
{
    static TStartModeEntries entries = defaultEntries();
    return entries;
}

void resetStartModeEntries()
{
    // Assigns into the same object, so references obtained earlier stay valid and jobs registered
    // before are dropped.
    startModeEntries() = defaultEntries();
}

int endStartWithFailure(int exitCode, std::string_view routine, std::string_view reason)
{
    // A string_view need not end in a null character, which %s relies on, hence the copy.
    const std::string text(reason);
    std::fprintf(stderr, "Clavora: %s\n", text.c_str());
    std::fflush(stderr);
    logStatus(4, Status::Error, routine, text);
    return exitCode;
}
