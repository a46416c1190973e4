#pragma once
#include <functional>
#include <string>

class QObject;

// The one way out of a long loop. A loop that asks per row or per record, or works long under a wait panel, runs
// inside a TLoopRun and reads stopped() before each step. While a run lives, every way the user has to say "stop"
// ends it: Cancel on a box that offers Cancel (Escape and the box's close button answer the same), the Cancel button
// of a wait panel, and the close button of a window. Nested runs stop together: the user leaves the work, not one
// loop of it.
class TLoopRun
{
public:
    TLoopRun();
    ~TLoopRun();
    TLoopRun(const TLoopRun&) = delete;
    TLoopRun& operator=(const TLoopRun&) = delete;

    bool stopped() const { return m_stopped; }
    void stop() { m_stopped = true; }
    // What the work has come to, said with the note that the rest of its boxes is not shown: a user who leaves the
    // boxes unread must still learn what was done (what was saved, what not). Asked when the note is shown.
    void tellOutcomeWhenLeft(std::function<std::string()> outcome) { m_outcome = std::move(outcome); }

private:
    friend bool stopRunningLoops();
    friend std::string runningLoopOutcome();
    TLoopRun* m_outer;
    bool m_stopped = false;
    std::function<std::string()> m_outcome;
};

// Whether a loop runs now.
bool loopRunning();
// Whether the innermost running loop was stopped; false while none runs.
bool runningLoopStopped();
// Stops every loop that runs now; false when none runs.
bool stopRunningLoops();
// The outcome the innermost running loop that tells one gives now (see tellOutcomeWhenLeft); empty when none does.
std::string runningLoopOutcome();
// The window of a box whose answer is read once it closes: its closing stops no loop, its answer does (a Cancel, see
// showDialogRequest), so that Yes, No or OK go on with the loop.
void markAnsweringWindow(QObject& window);
