/*
 * Supplies the current time through a replaceable clock and turns it into day-count values, local
 * times and a plausible year. Functions that need "now" read g_dateClock, and local time is
 * derived by subtracting the clock's bias in minutes. An unknown bias leaves the UTC value as it
 * is.
 */
#include "foundation/DateClock.h"

#include "foundation/PgmSet.h"

#include <cmath>
#include <ctime>
#include <string>

namespace
{

using namespace std::chrono;

class SystemDateClock : public IDateClock
{
public:
    system_clock::time_point now() const override { return system_clock::now(); }
    std::optional<int> utcBiasMinutes(system_clock::time_point at) const override
    {
        std::time_t t = system_clock::to_time_t(at);
        std::tm local{};
        if (!localtime_r(&t, &local))
            return std::nullopt;
        // tm_gmtoff counts seconds east of UTC while the bias counts minutes the other way, hence
        // the sign: two hours east is 7200 and gives -120.
        return static_cast<int>(-local.tm_gmtoff / 60);
    }
};

const SystemDateClock g_systemClock;
const IDateClock* g_dateClock = &g_systemClock;

constexpr sys_days kDateTimeEpoch = sys_days{year{1899} / December / 30};
constexpr double kMsPerDay = 86400000.0;

system_clock::time_point localNowPoint()
{
    system_clock::time_point utc = g_dateClock->now();
    std::optional<int> bias = g_dateClock->utcBiasMinutes(utc);
    return bias ? utc - minutes(*bias) : utc;
}

int yearOf(system_clock::time_point at)
{
    return static_cast<int>(year_month_day{floor<days>(at)}.year());
}

} // namespace

void setDateClock(const IDateClock* clock)
{
    g_dateClock = clock ? clock : &g_systemClock;
}

const IDateClock& dateClock()
{
    return *g_dateClock;
}

std::optional<TDateTime> encodeDate(int y, int m, int d)
{
    if (y < 1 || y > 9999)
        return std::nullopt;
    year_month_day ymd{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
    // ok() refuses days the month lacks, such as 30 February. A valid 1 January 1900 gives 2.
    if (m < 1 || d < 1 || !ymd.ok())
        return std::nullopt;
    return static_cast<double>((sys_days{ymd} - kDateTimeEpoch).count());
}

TDateTime timePointToDateTime(system_clock::time_point at)
{
    // floor rounds towards the past for instants before 1970 too, where a plain cast would round
    // towards zero.
    auto ms = floor<milliseconds>(at.time_since_epoch()).count();
    return static_cast<double>(ms) / kMsPerDay + static_cast<double>((sys_days{} - kDateTimeEpoch).count());
}

TDateTime nowUtc()
{
    return timePointToDateTime(g_dateClock->now());
}

TDateTime nowLocal()
{
    return timePointToDateTime(localNowPoint());
}

TDateTime utcToLocal(TDateTime utc)
{
    // The bias is that of the present instant, not of the value passed in.
    std::optional<int> bias = g_dateClock->utcBiasMinutes(g_dateClock->now());
    return bias ? utc - *bias / 1440.0 : utc;
}

int msOfDayNow()
{
    system_clock::time_point local = localNowPoint();
    return static_cast<int>(duration_cast<milliseconds>(local - floor<days>(local)).count());
}

int secondsOfDayNow()
{
    return msOfDayNow() / 1000;
}

int currentYearChecked()
{
    system_clock::time_point utc = g_dateClock->now();
    // Around New Year the two years differ for some hours, and the later one counts.
    int y = std::max(yearOf(utc), yearOf(localNowPoint()));
    if (y < 2022) {
        DebugShowMessage("Date error: Year " + std::to_string(y));
        return 2022;
    }
    return y;
}
