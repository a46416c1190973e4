// The start-mode decision, the start-up wait and the time-travel switch.
#include "foundation/Base32.h"
#include "foundation/DateClock.h"
#include "foundation/PgmParams.h"
#include "shell/StartModes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// One row of the decision table: the arguments, whether another instance is already running, and
// the mode that must result.
struct ModeCase {
    std::vector<std::string> args;
    bool otherInstance;
    TStartMode expected;
};

// Needs no set-up, because the decision gets both its inputs as arguments; the class only carries
// the parameter type.
class StartModeTable : public ::testing::TestWithParam<ModeCase>
{
};

TEST_P(StartModeTable, DecidesInTheFixedOrder)
{
    const ModeCase& c = GetParam();
    EXPECT_EQ(DecideStartMode(TPgmParams(c.args), {.otherInstanceRunning = c.otherInstance}), c.expected);
}

using M = TStartMode;
// Many rows combine several switches, so that they fix which one wins and not only what each does
// alone. With another instance running, MakeSetup and uninstall still go first and everything else
// hands over, unless multistart is given; then the remaining switches decide, so remind gives
// Remind instead of HandOverSilent. A switch is on by its bare name or with the value 1, whereas
// MakeSetup=0 and MakeSetup=yes leave it off.
INSTANTIATE_TEST_SUITE_P(
    Modes, StartModeTable,
    ::testing::Values(
        ModeCase{{}, false, M::Interactive}, ModeCase{{}, true, M::HandOver},
        // MakeSetup wins over everything else.
        ModeCase{{"MakeSetup", "action=uninstall", "DeadlineCheck", "remind"}, true, M::MakeSetup},
        ModeCase{{"/MakeSetup:1"}, false, M::MakeSetup}, ModeCase{{"MakeSetup=0"}, false, M::Interactive},
        ModeCase{{"MakeSetup=yes"}, false, M::Interactive},
        // Uninstall comes before the single-instance test; the value is compared lower-cased.
        ModeCase{{"action=UNINSTALL"}, true, M::Uninstall},
        ModeCase{{"-action:uninstall", "DeadlineCheck"}, false, M::Uninstall},
        // The hand-over comes before DeadlineCheck, the installer run and remind.
        ModeCase{{"DeadlineCheck"}, true, M::HandOver}, ModeCase{{"remind"}, true, M::HandOverSilent},
        ModeCase{{"remind", "DeadlineCheck"}, true, M::HandOverSilent}, ModeCase{{"multistart"}, true, M::Interactive},
        ModeCase{{"multistart=", "remind"}, true, M::Remind},
        ModeCase{{"multistart", "DeadlineCheck"}, true, M::DeadlineCheck},
        ModeCase{{"DeadlineCheck"}, false, M::DeadlineCheck},
        ModeCase{{"DeadlineCheck=1", "remind"}, false, M::DeadlineCheck},
        ModeCase{{"DeadlineCheck=0"}, false, M::Interactive},
        // The installer's second run needs exactly "install.cs" and an order.
        ModeCase{{"action=install.cs", "install.cs=QUJD"}, false, M::PostInstall},
        ModeCase{{"action=install.cs", "install.cs=QUJD", "remind"}, false, M::PostInstall},
        ModeCase{{"action=INSTALL.CS", "install.cs=QUJD"}, false, M::Interactive},
        ModeCase{{"action=install.cs", "install.cs="}, false, M::Interactive}, ModeCase{{"remind"}, false, M::Remind},
        ModeCase{{"remind", "timetravel=0000000000000"}, false, M::Remind},
        ModeCase{{"timetravel=41E5A06000000"}, false, M::TimeTravel}, ModeCase{{"timetravel="}, false, M::Interactive},
        ModeCase{{"timetravel=41E5A06000000"}, true, M::HandOver},
        ModeCase{{"datapath=/srv/keys", "window=small"}, false, M::Interactive}));

struct WaitCase {
    std::vector<std::string> args;
    int seconds;
};

// Values above ten are cut to ten, so 25 waits 10 seconds. A negative number, a missing one, or
// text such as "2s" gives no wait at all, and a double dash is not recognised as a switch.
TEST(StartWait, WaitsWhatTheSwitchAsksAtMostTenSeconds)
{
    const std::vector<WaitCase> cases = {
        {{"wait:25"}, 10}, {{"wait=2"}, 2},  {{"/wait:10"}, 10}, {{"wait:11"}, 10}, {{"wait:0"}, 0}, {{"wait:-3"}, 0},
        {{"wait:x"}, 0},   {{"wait:2s"}, 0}, {{"wait"}, 0},      {{"--wait:2"}, 0}, {{}, 0},
    };
    for (const WaitCase& c : cases) {
        const TPgmParams params(c.args);
        EXPECT_EQ(WaitSecondsFromCommandLine(params), c.seconds) << (c.args.empty() ? "" : c.args[0]);

        // The wait passes on an injected clock: steps of 250 ms with a pump after each, no real sleeping.
        TFixedDateClock clock(std::chrono::system_clock::time_point{});
        int pumps = 0;
        TWaitSeam seam;
        // Sleeping only moves the fake clock on, so the clock's final time is the sum of all the
        // steps asked for.
        seam.sleep = [&clock](std::chrono::milliseconds step) { clock.set(clock.now() + step); };
        seam.pump = [&pumps] { ++pumps; };
        const auto waited = WaitFromCommandLine(params, seam);
        // The returned time and the clock must agree. At four steps a second, 2 seconds take 8
        // pumps and 10 seconds take 40; a zero wait pumps not once.
        EXPECT_EQ(waited, std::chrono::seconds(c.seconds));
        EXPECT_EQ(clock.now().time_since_epoch(), std::chrono::seconds(c.seconds));
        EXPECT_EQ(pumps, c.seconds * 4);
    }
}

TEST(StartWait, StopsEarlyWhenTheApplicationTerminates)
{
    TFixedDateClock clock(std::chrono::system_clock::time_point{});
    int pumps = 0;
    TWaitSeam seam;
    seam.sleep = [&clock](std::chrono::milliseconds step) { clock.set(clock.now() + step); };
    seam.pump = [&pumps] { ++pumps; };
    // Turns true after the third pump, so the wait ends after three steps of 250 ms, at 750 ms,
    // instead of running to the limit of ten seconds. The return value is the time really waited,
    // not the time asked for.
    seam.terminating = [&pumps] { return pumps >= 3; };
    EXPECT_EQ(WaitFromCommandLine(TPgmParams({"wait:25"}), seam), std::chrono::milliseconds(750));
    EXPECT_EQ(clock.now().time_since_epoch(), std::chrono::milliseconds(750));
}

TEST(TimeTravelSwitch, SetsThePastDateAndReadOnly)
{
    // The added half day means noon, so the value has a fraction, and the way through the base 32
    // text must keep the time as well as the date.
    const TDateTime past = *encodeDate(2023, 5, 17) + 0.5;
    const std::string value = doubleToBase32(past);

    TRunFlags flags;
    // The switch is found despite its capitals, leading dash and colon. Travelling in time also
    // makes the data read-only, so both flags are checked.
    EXPECT_TRUE(ApplyTimeTravelParam(TPgmParams({"-TimeTravel:" + value}), flags));
    EXPECT_TRUE(flags.timeTravelActive);
    EXPECT_TRUE(flags.dataReadOnly);
    EXPECT_DOUBLE_EQ(flags.timeTravelDate, past);

    // An empty value counts like a missing switch: the answer is false and the flags keep their
    // defaults, with no half-applied state.
    TRunFlags untouched;
    EXPECT_FALSE(ApplyTimeTravelParam(TPgmParams({"timetravel="}), untouched));
    EXPECT_FALSE(ApplyTimeTravelParam(TPgmParams({"multistart"}), untouched));
    EXPECT_FALSE(untouched.timeTravelActive);
    EXPECT_FALSE(untouched.dataReadOnly);
    EXPECT_EQ(untouched.timeTravelDate, 0);
}

} // namespace
