/*
 * Runs the main window's close request and its destruction as fixed sequences of supplied
 * functions. Steps that can refuse come before those that leave the client and store the
 * placement, so a refused close changes neither.
 */
#include "shell/MainFormClosing.h"

#include "foundation/PgmParams.h"

namespace
{

constexpr std::size_t kStoredStateLength = 31;

// An unset test counts as "no", so its step is skipped.
bool ask(const std::function<bool()>& test)
{
    return test && test();
}

void call(const std::function<void()>& action)
{
    if (action)
        action();
}

} // namespace

TCloseAnswer MainFormCloseQuery(TMainFormClosing& closing, const TPgmParams& params)
{
    const bool terminating = ask(closing.applicationTerminating);
    if (!terminating && ask(closing.topModalFrameRunning)) {
        call(closing.closeTopModalFrame);
        return TCloseAnswer::DialogFrameClosed;
    }
    if (closing.closeModalFrames && !closing.closeModalFrames(terminating)) {
        call(closing.beep);
        return TCloseAnswer::Refused;
    }
    // Unsaved changes are not asked about while an input is pending, so the user gets one message
    // at a time.
    if (!terminating && (ask(closing.activeInputPending) || ask(closing.unsavedChangesPending)))
        return TCloseAnswer::Refused;
    if (!terminating)
        call(closing.leaveClient);
    if (params.findParam("window") == 0 && closing.windowPlacement) {
        const std::string placement = closing.windowPlacement();
        if (placement != closing.storedWindowState) {
            if (closing.storeWindowState)
                closing.storeWindowState(placement);
            // Only this copy is cut to 31 characters; storeWindowState receives the whole text.
            closing.storedWindowState = placement.substr(0, kStoredStateLength);
        }
    }
    call(closing.showClosing);
    return TCloseAnswer::Close;
}

void MainFormDestroy(TMainFormClosing& closing)
{
    if (closing.closeModalFrames)
        (void)closing.closeModalFrames(true);
    call(closing.freeDatabases);
    call(closing.flushHistoryLogs);
    call(closing.forgetPowerWindow);
}
