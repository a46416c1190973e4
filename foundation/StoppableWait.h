#pragma once
// A wait on work the program cannot cut into steps of its own (a helper program, a workbook read in one piece) shows
// itself and can be ended: from kPanelDelayMs on a wait panel stands over the active window with the text (naming
// the file) and a Cancel button; the window is never left unchanged and deaf for the whole wait. Before the panel
// stands the user's input stays queued; while it stands, the input reaches the panel alone, and Escape or closing a
// window press its Cancel (ProcessMessagesForWaitPanelCounted), so none of it is lost without effect. A wait made
// while another lives is part of it: one panel, its text and its time, and a stop ends both.
#include "foundation/WaitPanelUnit.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

class TStoppableWait
{
public:
    static constexpr int kPanelDelayMs = 500;
    static constexpr int kPumpIntervalMs = 40;

    explicit TStoppableWait(std::string text);
    ~TStoppableWait();
    TStoppableWait(const TStoppableWait&) = delete;
    TStoppableWait& operator=(const TStoppableWait&) = delete;

    // Lets messages run when due and opens the panel when its time came; true once the user stopped the wait.
    bool pump();
    bool stopped() const { return m_stopped; }
    bool panelShown() const { return m_panel != nullptr; }
    IWaitPanel* panel() const { return m_panel.get(); }
    // The window the wait stands in (waitPlaceNow() when it began).
    const void* place() const { return m_place; }

private:
    using Clock = std::chrono::steady_clock;
    bool pumpOnce();
    std::string m_text;
    Clock::time_point m_begun;
    Clock::time_point m_lastPump;
    std::unique_ptr<IWaitPanel> m_panel;
    bool m_stopped = false;
    TStoppableWait* m_outer;
    const void* m_place;
};

// Pumps the wait that lives now (a step of work under it that has no wait of its own: a sheet copied into a grid);
// true once it was stopped, false while none lives.
bool pumpStandingWait();

// How many waits were stopped so far (by their Cancel, Escape, their window's close, the program's end): a piece of
// work that compares it before and after knows that a wait of its own was stopped, and tells that once, in place of
// the failures that follow from the stop.
std::uint64_t waitsStoppedSoFar();
// Whether a stoppable wait lives now (its pump may run anything the message loop runs).
bool stoppableWaitStanding();
// The outermost wait that lives now (the one whose panel stands), or null.
const TStoppableWait* standingWait();
// For a request that must not run inside a wait's pump (a window's close, a logout, the program's end): the wait that
// lives now stops at its next pump, as its Cancel does (the loops working under it stop too), and so does every wait
// begun until releaseWaits(), so that the next step of the same work does not keep the request waiting. Given a place
// (a window that closes), only the waits standing in that place stop: a wait the work begins meanwhile in another
// window (one it opens) runs to its own end.
void stopWaitsUntilReleased(const void* place = nullptr);
void releaseWaits();

// The panel's delay (kPanelDelayMs unless set; negative restores it), for tests that cannot wait for it.
void setStoppableWaitPanelDelay(int milliseconds);

// "Die Datei wird gelesen:" and the file's name on the next line, in the user's language.
std::string readingFileWaitText(const std::string& fileName);
