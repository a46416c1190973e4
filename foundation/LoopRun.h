#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <utility>

class QObject;
class QWindow;

// The one way out of a long loop. A loop that asks per row or per record, or works long under a wait panel, runs
// inside a TLoopRun and reads stopped() before each step. While a run lives, only the user's own "stop" ends it:
// Cancel on a box that offers Cancel (Escape and the box's close button answer the same), the Cancel button of a
// wait panel, and the user closing (close button or Escape) the window the run works in, that is the window the
// user worked in as it began (the modal window in front, else the active window, else the main window), where the
// close goes through. Tooltips, popups, menus, boxes answered Yes, No or OK, windows the program opens meanwhile,
// windows standing beside the working window and a close that closes nothing stop nothing. A nested run works in
// a window of its own, counted while it runs; nested runs stop together: the user leaves the work, not one loop of
// it.
//
// A box that only informs stops no work: left by Escape or its close button, it ends the run's notices (those held
// back are not shown, and that is said once) while the work goes on.
class TLoopRun
{
public:
    TLoopRun();
    ~TLoopRun();
    TLoopRun(const TLoopRun&) = delete;
    TLoopRun& operator=(const TLoopRun&) = delete;

    bool stopped() const { return m_stopped; }
    void stop() { m_stopped = true; }
    // Whether the user left the notices of this run (or of a run it lies in).
    bool noticesLeft() const;
    // What the work has come to, said with the note that the rest of its boxes is not shown: a user who leaves the
    // boxes unread must still learn what was done (what was saved, what not). Asked when the note is shown.
    void tellOutcomeWhenLeft(std::function<std::string()> outcome) { m_outcome = std::move(outcome); }
    // For a run whose outcome is known only at its end: the note that its notices were left is kept instead of
    // shown, for the run to say with its outcome in one box (takeLeftNote).
    void keepLeftNote() { m_keepLeftNote = true; }
    std::string takeLeftNote() { return std::exchange(m_leftNote, {}); }
    // The notices shown while this run lived, and those passed over once they were left (see skipLeftNotice).
    std::size_t noticesShown() const { return m_noticesShown; }
    std::size_t noticesSkipped() const { return m_noticesSkipped; }

private:
    friend bool stopRunningLoops();
    friend void leaveRunningNotices();
    friend void countNoticeShown();
    friend bool skipLeftNotice();
    friend bool runningNoticesLeft();
    friend std::string runningLoopOutcome();
    friend void sayLeftNoteOnce(const std::string&, const std::function<void(const std::string&)>&);
    TLoopRun* m_outer;
    bool m_stopped = false;
    bool m_noticesLeft = false;
    bool m_leftTold = false;
    bool m_keepLeftNote = false;
    std::string m_leftNote;
    std::size_t m_noticesShown = 0;
    std::size_t m_noticesSkipped = 0;
    std::function<std::string()> m_outcome;
};

// Whether a loop runs now.
bool loopRunning();
// Whether the innermost running loop was stopped; false while none runs.
bool runningLoopStopped();
// Stops every loop that runs now; false when none runs.
bool stopRunningLoops();
// The user left a box that only informs: every running loop shows no more of its notices, and goes on.
void leaveRunningNotices();
// While it lives, a box shown is a notice even where it offers Cancel (a row's held box whose answer the work no
// longer reads): leaving it, by Cancel as by Escape, ends the notices and not the work.
class TNoticeOnly
{
public:
    TNoticeOnly();
    ~TNoticeOnly();
    TNoticeOnly(const TNoticeOnly&) = delete;
    TNoticeOnly& operator=(const TNoticeOnly&) = delete;
};
bool noticeOnly();

// Whether the notices of the running loops were left; false while none runs.
bool runningNoticesLeft();
// A box that only informs was shown inside the running loops (counted for the note that the rest are not shown).
void countNoticeShown();
// Whether a notice about to be shown is passed over, the running loops' notices being left; it is counted then.
bool skipLeftNotice();
// The outcome the innermost running loop that tells one gives now (see tellOutcomeWhenLeft); empty when none does.
std::string runningLoopOutcome();
// Says the note that the notices were left once for the running loops: the first time, show is called with it (or
// a run that keeps it takes it, see keepLeftNote); later times nothing. Outside a loop, always shown.
void sayLeftNoteOnce(const std::string& note, const std::function<void(const std::string&)>& show);
// Whether a loop runs and window is one it works in (see TLoopRun): the user closing it stops the loop.
bool isRunningLoopWindow(const QObject& window);
// The window a run works in when the window system names no active window of the program as it begins (right after a
// box closed, or the program in the background): the window the program gave the activation to, else its main
// window. Set by the code that shows the program's boxes.
void setFallbackWorkingWindow(std::function<QWindow*()> window);
// The window of a box whose answer is read once it closes: its closing stops no loop, its answer does (a Cancel, see
// showDialogRequest), so that Yes, No or OK go on with the loop.
void markAnsweringWindow(QObject& window);
