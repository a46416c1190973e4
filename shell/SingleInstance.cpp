/*
 * Decides whether this run owns the named receive form or another run already holds it. claim
 * hooks the form and keeps it in m_form, or contacts the holder until it answers or the time is
 * up; release gives the form up. An activate sent by a later start reaches the owner's
 * OnCommFormReceive, which calls bringToFront.
 */
#include "shell/SingleInstance.h"

#include "foundation/StatusMsgList.h"
#include "platform/LocalChannel.h"

#include <thread>

namespace
{

using Clock = std::chrono::steady_clock;

constexpr auto kRetryPause = std::chrono::milliseconds(20);
constexpr int kLoaderTimeoutMs = 200;

int msLeft(Clock::time_point deadline)
{
    // Whole milliseconds, cut off: 0.6 ms left gives 0, as does a deadline already passed.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

TSingleInstance::TSingleInstance() = default;

TSingleInstance::~TSingleInstance() = default;

TInstanceClaim TSingleInstance::claim(bool silent, std::chrono::milliseconds allowed)
{
    if (m_form)
        return TInstanceClaim::Owner;
    if (localChannelPath(kCommFormCaption).empty()) {
        logStatus(3, Status::InvalidFilePath, "Clavora.SingleInstance()",
                  "no private runtime folder: a second instance cannot be detected");
        return TInstanceClaim::Unavailable;
    }
    const auto deadline = Clock::now() + allowed;
    for (;;) {
        auto form = std::make_unique<TReceiveForm>();
        if (hookReceiveForm(form.get(), kCommFormCaption)) {
            m_form = std::move(form);
            return TInstanceClaim::Owner;
        }
        // The name is held: the holder either listens already, or is between taking the lock and listening, or
        // is just ending. Only an answer counts as a running instance.
        const bool answered =
            silent ? findReceiveWindow(kCommFormCaption, std::max(msLeft(deadline), 1))
                   : sendCopyData(kCommFormCaption, kCopyDataActivate, {}, std::max(msLeft(deadline), 1));
        if (answered)
            return TInstanceClaim::HandedOver;
        // Tested after the attempt, so an allowed time of 0 still gets one, with a timeout of 1
        // ms.
        if (msLeft(deadline) == 0)
            return TInstanceClaim::NoAnswer;
        // The next pass tries the hook again first, so this run becomes the owner if the holder
        // has ended meanwhile.
        std::this_thread::sleep_for(kRetryPause);
    }
}

void TSingleInstance::release()
{
    m_form.reset();
}

bool SendActivateToRunningInstance(std::chrono::milliseconds allowed)
{
    return sendCopyData(kCommFormCaption, kCopyDataActivate, {}, static_cast<int>(allowed.count()));
}

void CloseLoaderWindow()
{
    // Looking first keeps a start without a loader out of the log; only one that was found and
    // then fails to answer is reported.
    if (!findReceiveWindow(kLoaderFormCaption, kLoaderTimeoutMs))
        return;
    if (!sendCopyData(kLoaderFormCaption, kCopyDataCloseLoader, {}, kLoaderTimeoutMs))
        logStatus(2, Status::Error, "Clavora.CloseLoaderWindow()", "the loader window did not answer");
}

bool OnCommFormReceive(TReceiveForm& form, const std::function<void()>& bringToFront)
{
    if (form.indexOfCode(kCopyDataActivate) == -1)
        return false;
    // Emptied before the callback, so several waiting activates bring the window forward once.
    form.clearQueue();
    logStatus(1, Status::Ok, "Unit1.OnCommFormReceive()", "activate");
    if (bringToFront)
        bringToFront();
    return true;
}
