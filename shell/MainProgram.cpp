#include "shell/MainProgram.h"

#include "foundation/LngUnit.h"
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmParams.h"
#include "foundation/PgmSet.h"
#include "foundation/ProcessStart.h"
#include "foundation/ProgramModes.h"
#include "foundation/StatusMsgList.h"
#include "shell/LanguageFile.h"
#include "shell/SingleInstance.h"
#include "store/CoreLogs.h"
#include "store/StoreSession.h"

#include <optional>
#include <string_view>

namespace
{

void closeLoader(TMainProgramHooks& hooks)
{
    if (hooks.closeLoaderWindow)
        hooks.closeLoaderWindow();
    else
        CloseLoaderWindow();
}

bool ensureLanguage(TMainProgramHooks& hooks)
{
    if (hooks.ensureLanguageFile)
        return hooks.ensureLanguageFile();
    return gLngEnv && EnsureLanguageFile(gPgmSet, *gLngEnv);
}

void announce(TMainProgramHooks& hooks, TStartMode mode)
{
    logStatus(1, Status::Ok, "Clavora.main()", std::string("start mode ") + startModeName(mode));
    if (hooks.onModeDecided)
        hooks.onModeDecided(mode);
}

int runJob(const std::function<int()>& job, std::string_view routine)
{
    if (!job)
        return endStartWithFailure(kExitNotAvailable, routine, "this start mode is not available in this build");
    return job();
}

// The modes before the single-instance test need no knowledge of another instance: MakeSetup and the uninstall end
// the start here. nullopt: the start goes on.
std::optional<int> runModeBeforeInstanceTest(const TPgmParams& params, TMainProgramHooks& hooks,
                                             const TStartModeEntries& entries)
{
    const TStartMode mode = DecideStartMode(params, {});
    if (mode == TStartMode::MakeSetup) {
        announce(hooks, mode);
        return runJob(entries.makeSetup, "Clavora.makeSetup()");
    }
    if (mode == TStartMode::Uninstall) {
        announce(hooks, mode);
        closeLoader(hooks);
        return runJob(entries.uninstall, "Clavora.RunUninstall()");
    }
    return std::nullopt;
}

// The instance's name is taken before any window exists, so two starts at the same moment never both run. A start
// that handed its work to the running instance, or could not reach it, ends here.
std::optional<int> claimSingleInstance(const TPgmParams& params, TMainProgramHooks& hooks, TSingleInstance& instance)
{
    if (MultistartRequested(params))
        return std::nullopt;
    const TInstanceClaim claim = instance.claim(runFlags().remindMode, hooks.handOverTime);
    if (claim == TInstanceClaim::HandedOver) {
        const TStartMode mode = DecideStartMode(params, {.otherInstanceRunning = true});
        announce(hooks, mode);
        if (mode == TStartMode::HandOver)
            closeLoader(hooks);
        return kExitOk;
    }
    if (claim == TInstanceClaim::NoAnswer)
        return endStartWithFailure(kExitFailure, "Clavora.SendActivateToRunningInstance()",
                                   "another instance of the program is running but did not answer");
    return std::nullopt;
}

// The modes that run without the main window: the deadline check, the installer's second run and remind.
std::optional<int> runModeWithoutWindow(TStartMode mode, const TPgmParams& params, TMainProgramHooks& hooks,
                                        const TStartModeEntries& entries, TSingleInstance& instance)
{
    switch (mode) {
    case TStartMode::DeadlineCheck:
        // Not an interactive instance: a start during the check must not hand over to it.
        instance.release();
        SetNormalPriority();
        if (!ensureLanguage(hooks))
            return kExitFailure;
        return runJob(entries.deadlineCheck, "Clavora.RunDeadlineCheck()");
    case TStartMode::PostInstall:
        instance.release();
        if (!entries.postInstall)
            return endStartWithFailure(kExitNotAvailable, "Clavora.RunPostInstall()",
                                       "this start mode is not available in this build");
        return entries.postInstall(params);
    case TStartMode::Remind:
        return kExitOk;
    default:
        return std::nullopt;
    }
}

// Makes, places and shows the main window with its language and first login; false when the language file is
// missing.
bool createMainWindow(const TPgmParams& params, TMainProgramHooks& hooks)
{
    TRunFlags& flags = runFlags();
    if (ApplyTimeTravelParam(params, flags)) {
        TimeTravelActive = true;
        // The caption names the moment from the first showing of the window on.
        storeSession().TimeTravelDate = flags.timeTravelDate;
    }
    if (hooks.setApplicationTitle)
        hooks.setApplicationTitle("Clavora");
    if (hooks.createMainWindow)
        hooks.createMainWindow();
    if (hooks.afterFormCreate1)
        hooks.afterFormCreate1();
    ProcessMessagesCounted();
    if (!ensureLanguage(hooks))
        return false;
    if (hooks.afterFormCreate2)
        hooks.afterFormCreate2();
    return true;
}

// The message loop; from its start on a second start reaches this window, and one that came during the start-up is
// answered first.
int runMessageLoop(TMainProgramHooks& hooks, TSingleInstance& instance)
{
    if (TReceiveForm* form = instance.receiveForm()) {
        form->onReceive = [&hooks](TReceiveForm& f) { OnCommFormReceive(f, hooks.bringToFront); };
        OnCommFormReceive(*form, hooks.bringToFront);
    }
    const int exitCode = hooks.runMessageLoop ? hooks.runMessageLoop() : kExitOk;
    if (TReceiveForm* form = instance.receiveForm())
        form->onReceive = nullptr;
    if (hooks.tearDown)
        hooks.tearDown();
    return exitCode;
}

} // namespace

int RunMainProgram(const TPgmParams& params, TMainProgramHooks& hooks, const TStartModeEntries& entries)
{
    runFlags().remindMode = RemindRequested(params);
    WaitFromCommandLine(params, hooks.wait);
    if (const auto ended = runModeBeforeInstanceTest(params, hooks, entries))
        return *ended;

    TSingleInstance instance;
    if (const auto ended = claimSingleInstance(params, hooks, instance))
        return *ended;

    SetHighPriority();
    const TStartMode mode = DecideStartMode(params, {});
    announce(hooks, mode);
    if (const auto ended = runModeWithoutWindow(mode, params, hooks, entries, instance))
        return *ended;

    // Nobody watches an unattended import's run: no box waits for a click and no write access for an answer whether
    // to wait on; each goes to the error log, and the run ends with its failure.
    std::optional<TNobodyAnswers> nobody;
    if (UnattendedImportRequested(params))
        nobody.emplace([](std::string_view text) { LogError(text, ""); });
    if (!createMainWindow(params, hooks))
        return kExitFailure;
    return runMessageLoop(hooks, instance);
}
