#include "shell/MainProgram.h"

#include "foundation/LngUnit.h"
#include "foundation/MessagePump.h"
#include "foundation/PgmParams.h"
#include "foundation/PgmSet.h"
#include "foundation/ProcessStart.h"
#include "foundation/ProgramModes.h"
#include "foundation/StatusMsgList.h"
#include "shell/LanguageFile.h"
#include "shell/SingleInstance.h"

namespace {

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

} // namespace

int RunMainProgram(const TPgmParams& params, TMainProgramHooks& hooks, const TStartModeEntries& entries)
{
    TRunFlags& flags = runFlags();
    flags.remindMode = RemindRequested(params);

    WaitFromCommandLine(params, hooks.wait);

    // The modes before the single-instance test need no knowledge of another instance.
    TStartMode mode = DecideStartMode(params, {});
    if (mode == TStartMode::MakeSetup) {
        announce(hooks, mode);
        return runJob(entries.makeSetup, "Clavora.makeSetup()");
    }
    if (mode == TStartMode::Uninstall) {
        announce(hooks, mode);
        closeLoader(hooks);
        return runJob(entries.uninstall, "Clavora.RunUninstall()");
    }

    // The instance's name is taken before any window exists, so two starts at the same moment never both run.
    TSingleInstance instance;
    if (!MultistartRequested(params)) {
        const TInstanceClaim claim = instance.claim(flags.remindMode, hooks.handOverTime);
        if (claim == TInstanceClaim::HandedOver) {
            mode = DecideStartMode(params, {.otherInstanceRunning = true});
            announce(hooks, mode);
            if (mode == TStartMode::HandOver)
                closeLoader(hooks);
            return kExitOk;
        }
        if (claim == TInstanceClaim::NoAnswer) {
            return endStartWithFailure(kExitFailure, "Clavora.SendActivateToRunningInstance()",
                                       "another instance of the program is running but did not answer");
        }
    }

    SetHighPriority();
    mode = DecideStartMode(params, {});
    announce(hooks, mode);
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
        break;
    }

    if (ApplyTimeTravelParam(params, flags))
        TimeTravelActive = true;
    if (hooks.setApplicationTitle)
        hooks.setApplicationTitle("Clavora");
    if (hooks.createMainWindow)
        hooks.createMainWindow();
    if (hooks.afterFormCreate1)
        hooks.afterFormCreate1();
    ProcessMessagesCounted();
    if (!ensureLanguage(hooks))
        return kExitFailure;
    if (hooks.afterFormCreate2)
        hooks.afterFormCreate2();

    // From here on a second start reaches this window; one that came during the start-up is answered now.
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
