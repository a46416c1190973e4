#pragma once
// The time limit of a wait on another process holds while the wait's own loop cannot look at the clock: a box opened
// by something its pump ran (a timer, a close request) runs a loop of its own inside that pump, and the wait goes on
// only once the box is answered. A timer, which every loop runs, ends the process when the limit passes.
#include <chrono>
#include <functional>
#include <memory>

class QTimer;

class TWaitBound
{
public:
    using Clock = std::chrono::steady_clock;

    // end runs once, on the thread that made the bound, when deadline passes while the bound lives, unless the work
    // is done by then (done answers true: a helper that ended, whose answer stands).
    TWaitBound(Clock::time_point deadline, std::function<void()> end, std::function<bool()> done = {});
    ~TWaitBound();
    TWaitBound(const TWaitBound&) = delete;
    TWaitBound& operator=(const TWaitBound&) = delete;

    // Whether the end ran (the waiting loop, which also looks at the clock itself, counts it as its time-out).
    bool ended() const { return m_ended; }
    // Before the process is reaped: its number may name another process afterwards.
    void disarm();

private:
    Clock::time_point m_deadline;
    std::function<void()> m_end;
    std::function<bool()> m_done;
    bool m_ended = false;
    std::unique_ptr<QTimer> m_timer;
    void endNow();
};
