#pragma once
// The clock behind every "now" and "today" of the program, and the date-time value the stored files carry.
// Tests install a fixed clock so that dates relative to today are reproducible.
#include <chrono>
#include <optional>

// Days since 30 December 1899 as an IEEE double, the fraction being the time of day. Stored files carry its bits.
using TDateTime = double;

class IDateClock
{
public:
    virtual ~IDateClock() = default;
    virtual std::chrono::system_clock::time_point now() const = 0;
    // Minutes that UTC lies ahead of local time at that instant (local = UTC - bias); nullopt when the zone is
    // unknown, which leaves times unshifted.
    virtual std::optional<int> utcBiasMinutes(std::chrono::system_clock::time_point at) const = 0;
};

// nullptr restores the system clock and time zone. The clock must outlive its use.
void setDateClock(const IDateClock* clock);
const IDateClock& dateClock();

// A clock standing still at one instant with a fixed bias; for tests and replays.
class TFixedDateClock : public IDateClock
{
public:
    explicit TFixedDateClock(std::chrono::system_clock::time_point at, std::optional<int> biasMinutes = 0)
        : m_at(at), m_bias(biasMinutes)
    {
    }
    std::chrono::system_clock::time_point now() const override { return m_at; }
    std::optional<int> utcBiasMinutes(std::chrono::system_clock::time_point) const override { return m_bias; }
    void set(std::chrono::system_clock::time_point at) { m_at = at; }

private:
    std::chrono::system_clock::time_point m_at;
    std::optional<int> m_bias;
};

// Conversions between the date-time value and calendar dates; invalid dates give nullopt.
std::optional<TDateTime> encodeDate(int year, int month, int day);
TDateTime timePointToDateTime(std::chrono::system_clock::time_point at);

// The current UTC date and time, with milliseconds.
TDateTime nowUtc();
// The current local date and time.
TDateTime nowLocal();
// The UTC date-time moved into local time by the zone's current bias; unchanged when the zone is unknown.
TDateTime utcToLocal(TDateTime utc);
// Seconds and milliseconds since local midnight.
int secondsOfDayNow();
int msOfDayNow();
// The larger of the local and the UTC year; a year below 2022 means a wrong system clock: a note is shown and
// 2022 is used.
int currentYearChecked();
