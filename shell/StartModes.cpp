/*
 * Turns the command line into one start mode and carries out the small steps around it.
 * DecideStartMode only reads its arguments, so the caller must find out beforehand whether another
 * instance runs and pass that in. The wait works through optional callbacks with real defaults,
 * and ApplyTimeTravelParam writes into the flags it is given, while runFlags holds the one set
 * shared by the process.
 */
#include "shell/StartModes.h"

#include "foundation/Base32.h"
#include "foundation/MessagePump.h"
#include "foundation/PgmParams.h"
#include "foundation/StatusMsgList.h"
#include "foundation/TextChars.h"

#include <charconv>
#include <thread>

namespace
{

constexpr int kMaxWaitSeconds = 10;
constexpr std::chrono::milliseconds kWaitStep{250};

} // namespace

const char* startModeName(TStartMode mode)
{
    switch (mode) {
    case TStartMode::MakeSetup:
        return "MakeSetup";
    case TStartMode::Uninstall:
        return "Uninstall";
    case TStartMode::HandOver:
        return "HandOver";
    case TStartMode::HandOverSilent:
        return "HandOverSilent";
    case TStartMode::DeadlineCheck:
        return "DeadlineCheck";
    case TStartMode::PostInstall:
        return "PostInstall";
    case TStartMode::Remind:
        return "Remind";
    case TStartMode::TimeTravel:
        return "TimeTravel";
    case TStartMode::Interactive:
        return "Interactive";
    }
    return "?";
}

bool MultistartRequested(const TPgmParams& params)
{
    return params.findParam("multistart") > 0;
}

bool RemindRequested(const TPgmParams& params)
{
    return params.findParam("remind") > 0;
}

bool UnattendedImportRequested(const TPgmParams& params)
{
    return !params.getParamValue("autoImport").empty() &&
           (params.findParam("autoLogin") > 0 || params.findParam("autoLoginFile") > 0);
}

bool PostInstallRequested(const TPgmParams& params)
{
    return params.getParamValue("action") == "install.cs" && !params.getParamValue("install.cs").empty();
}

TStartMode DecideStartMode(const TPgmParams& params, const TStartFacts& facts)
{
    if (params.ParamExistsSimpleOrIs1("MakeSetup"))
        return TStartMode::MakeSetup;
    if (asciiLowerCopy(params.getParamValue("action")) == "uninstall")
        return TStartMode::Uninstall;
    // A running instance outranks the modes below: "DeadlineCheck" then gives HandOver, and adding
    // "multistart" gives DeadlineCheck. The two tests above come first, so they win even while an
    // instance runs.
    if (!MultistartRequested(params) && facts.otherInstanceRunning)
        return RemindRequested(params) ? TStartMode::HandOverSilent : TStartMode::HandOver;
    if (params.ParamExistsSimpleOrIs1("DeadlineCheck"))
        return TStartMode::DeadlineCheck;
    if (PostInstallRequested(params))
        return TStartMode::PostInstall;
    if (RemindRequested(params))
        return TStartMode::Remind;
    if (!params.getParamValue("timetravel").empty())
        return TStartMode::TimeTravel;
    return TStartMode::Interactive;
}

int WaitSecondsFromCommandLine(const TPgmParams& params)
{
    const std::string value = params.getParamValue("wait");
    int seconds = 0;
    const char* end = value.data() + value.size();
    const auto [rest, error] = std::from_chars(value.data(), end, seconds);
    // The whole text must be a number that fits an int: "5" gives 5 and "60" is capped to 10,
    // while "5s", "+5", "-3" and a number too large for int give 0.
    if (value.empty() || error != std::errc() || rest != end || seconds <= 0)
        return 0;
    return std::min(seconds, kMaxWaitSeconds);
}

std::chrono::milliseconds WaitFromCommandLine(const TPgmParams& params, const TWaitSeam& seam)
{
    // Four steps of 250 ms make a second: a wait of 3 gives 12 steps and answers 3000 ms.
    const int steps = WaitSecondsFromCommandLine(params) * 4;
    std::chrono::milliseconds waited{0};
    for (int i = 0; i < steps; ++i) {
        if (seam.terminating && seam.terminating())
            break;
        if (seam.sleep)
            seam.sleep(kWaitStep);
        else
            std::this_thread::sleep_for(kWaitStep);
        // Counts the nominal step, so time spent pumping is not part of the answer.
        waited += kWaitStep;
        if (seam.pump)
            seam.pump();
        else
            ProcessMessagesCounted();
    }
    return waited;
}

TRunFlags& runFlags()
{
    static TRunFlags flags;
    return flags;
}

bool ApplyTimeTravelParam(const TPgmParams& params, TRunFlags& flags)
{
    const std::string value = params.getParamValue("timetravel");
    if (value.empty())
        return false;
    // Set before the date is judged: a value that decodes to 0 is logged, yet the run is still
    // read-only and the answer is true.
    flags.timeTravelActive = true;
    flags.timeTravelDate = base32ToDouble(std::string_view(value).substr(0, 15));
    flags.dataReadOnly = true;
    if (flags.timeTravelDate == 0)
        logStatus(4, Status::InvalidDate, "Clavora.ApplyTimeTravelParam()", "not a base-32 time", value);
    return true;
}
