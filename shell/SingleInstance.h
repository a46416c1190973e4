#pragma once
// One interactive instance per user. The first start takes the receive window's name at once (a lock file and a
// private local socket) before it creates any window, so of two starts at the same moment exactly one runs; the
// other reaches the first through the socket and ends.
#include "foundation/wmCopyDataUnit.h"

#include <chrono>
#include <memory>
#include <string_view>

// The name under which the running instance's receive window is found.
constexpr std::string_view kCommFormCaption = "ClavoraCommForm";
// The name of the separate start program's loader window.
constexpr std::string_view kLoaderFormCaption = "TClavoraaLoaderForm";

enum class TInstanceClaim {
    Owner,       // this process is the instance; its receive window listens
    HandedOver,  // another instance runs and took the activation message (or was found, when silent)
    NoAnswer,    // another instance holds the name but did not answer in time
    Unavailable, // no private runtime folder: single instance cannot be kept (logged)
};

class TSingleInstance
{
public:
    TSingleInstance();
    ~TSingleInstance();
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    // Takes the name, or hands over to the instance that holds it: with silent, the other instance is only looked
    // for and gets no message. Retries within the time allowed while the holder is still starting up.
    TInstanceClaim claim(bool silent, std::chrono::milliseconds allowed = std::chrono::seconds(5));

    // The receive window of this instance; null unless claim answered Owner.
    TReceiveForm* receiveForm() const { return m_form.get(); }
    // Gives the name up (the job of this start ends without a main window).
    void release();

private:
    std::unique_ptr<TReceiveForm> m_form;
};

// Sends the running instance's receive window the activation message; false when nobody answered in time.
[[nodiscard]] bool SendActivateToRunningInstance(std::chrono::milliseconds allowed = std::chrono::seconds(5));

// Asks the start program's loader window, when one exists, to close.
void CloseLoaderWindow();

// The receive event of the main window: when the queue holds an activation message, clears the queue and calls
// bringToFront (which restores and raises the main window). A queue without one is left as it is. True when the
// window was brought to the front.
bool OnCommFormReceive(TReceiveForm& form, const std::function<void()>& bringToFront);
