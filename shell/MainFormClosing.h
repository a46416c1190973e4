#pragma once
// The order in which the main window closes and is destroyed. The window frames, views and settings it consults
// come in as functions, so the main window supplies its own and tests script them.
#include <functional>
#include <string>

class TPgmParams;

struct TMainFormClosing {
    std::function<bool()> applicationTerminating;
    // The topmost running modal window frame exists and is running; closing it ends it with result 11.
    std::function<bool()> topModalFrameRunning;
    std::function<void()> closeTopModalFrame;
    // Ends every running modal window frame (forced: without asking them); false when one refuses.
    std::function<bool(bool force)> closeModalFrames;
    std::function<void()> beep;
    // Each shows its own page or message when it answers true.
    std::function<bool()> activeInputPending;
    std::function<bool()> unsavedChangesPending;
    // The window's placement as text, and where it is stored between runs.
    std::function<std::string()> windowPlacement;
    std::function<void(const std::string&)> storeWindowState;
    std::string storedWindowState;
    std::function<void()> showClosing; // tab strip disabled, busy cursor
    // The close goes ahead and the application does not terminate: the open client is left as a logout leaves it
    // (a sandbox offered for deletion).
    std::function<void()> leaveClient;

    // Destruction.
    std::function<void()> freeDatabases;     // the client's and the locksmith database
    std::function<void()> flushHistoryLogs;  // forced
    std::function<void()> forgetPowerWindow; // power events no longer log this window out
};

enum class TCloseAnswer {
    DialogFrameClosed, // the request closed the open dialog frame only
    Refused,
    Close,
};

// A close request: an open dialog frame is closed first and the window stays; then every window frame ends (a
// refusal beeps); unless the application terminates, an active input or unsaved work refuses, and otherwise the open
// client is left (leaveClient). The placement is stored as "WindowState" unless the switch "window" is present.
TCloseAnswer MainFormCloseQuery(TMainFormClosing& closing, const TPgmParams& params);

// The window goes: window frames ended (forced), databases freed, history logs flushed, the power-event window
// forgotten.
void MainFormDestroy(TMainFormClosing& closing);
