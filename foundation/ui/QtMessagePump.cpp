#include "foundation/ui/QtMessagePump.h"

#include "foundation/MessagePump.h"
#include "foundation/StoppableWait.h"
#include "foundation/ui/DisplayWatch.h"
#include "foundation/ui/InputOwner.h"
#include "foundation/ui/WaitPanelUnit.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

namespace
{

QPushButton* liveCancel(const TWaitPanel* panel)
{
    QPushButton* cancel = panel ? panel->cancelButton() : nullptr;
    return cancel && panel->isVisible() && cancel->isEnabled() ? cancel : nullptr;
}

// The panel of the wait that stands now, found from the wait itself: never another window's panel, and no window is
// walked (one may be under destruction, its children half gone).
TWaitPanel* standingPanel()
{
    const TStoppableWait* wait = standingWait();
    return wait ? waitPanelWidget(wait->panel()) : nullptr;
}

QPushButton* standingCancel()
{
    return liveCancel(standingPanel());
}

void pressStandingCancel()
{
    if (QPushButton* cancel = standingCancel())
        cancel->click();
}

// The requests held back until no wait pumps, in the order they came.
struct TOutsideWaits {
    QPointer<QObject> context;
    std::string key;
    TFrontMark frontAtRequest;
    std::function<void()> action;
    // Whether it stops the waits (those in place, or every one when null) until it runs, or lets them end on their own.
    bool stops = true;
    const void* place = nullptr;
};

std::vector<TOutsideWaits>& heldRequests()
{
    static std::vector<TOutsideWaits> held;
    return held;
}

QPointer<QTimer>& heldRequestsTimer()
{
    static QPointer<QTimer> timer;
    return timer;
}

// Runs the first held request that is due: the wait has unwound through the code that ran it (its refusal, a box it
// showed) and the loop is free; one per turn, for an action may run a loop of its own. Until then every wait stops
// at once; the action itself may wait (a close that saves).
void runHeldRequest()
{
    std::vector<TOutsideWaits>& held = heldRequests();
    if (!stoppableWaitStanding() && messagePumpDepth() == 0) {
        for (auto it = held.begin(); it != held.end(); ++it) {
            if (it->context && !nothingInFrontSince(it->frontAtRequest))
                continue;
            std::function<void()> action = std::move(it->action);
            const bool live = !it->context.isNull();
            held.erase(it);
            releaseWaits();
            if (live)
                action();
            for (const TOutsideWaits& request : heldRequests())
                if (request.stops)
                    stopWaitsUntilReleased(request.place);
            break;
        }
    }
    if (heldRequests().empty()) {
        releaseWaits();
        if (heldRequestsTimer())
            heldRequestsTimer()->stop();
    }
}

void qtPump()
{
    if (displayGone())
        return;
    if (messagePumpHoldsInput()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return;
    }
    if (messagePumpInputForWaitPanelsOnly()) {
        // The wait stands in front while its pump runs: the input reaches its panel and what comes in front of it.
        const TInputFront wait(TFrontKind::Wait, standingPanel(), {{}, &pressStandingCancel, &closeOutsideWaits});
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace

void installQtMessagePump()
{
    setMessagePump(&qtPump);
}

namespace
{

bool holdOutsideWaits(QObject* context, const char* key, std::function<void()> action, bool stops, const void* place)
{
    // Without an application no loop runs that could hold the request back.
    if (!stoppableWaitStanding() || !QCoreApplication::instance()) {
        action();
        return true;
    }
    if (stops)
        stopWaitsUntilReleased(place);
    std::vector<TOutsideWaits>& held = heldRequests();
    for (TOutsideWaits& request : held)
        if (request.context == context && request.key == key) {
            // Asked again where it stops the wait now: it stops it.
            if (stops && !request.stops) {
                request.stops = true;
                request.place = place;
            }
            return false;
        }
    held.push_back({context, key, inputFrontNow(), std::move(action), stops, place});
    QPointer<QTimer>& timer = heldRequestsTimer();
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, timer, &runHeldRequest);
    }
    if (!timer->isActive())
        timer->start();
    return false;
}

} // namespace

bool runOutsideWaits(QObject* context, const char* key, std::function<void()> action)
{
    return holdOutsideWaits(context, key, std::move(action), true, nullptr);
}

void closeOutsideWaits(QWidget* window)
{
    // Only the window the wait stands in stops it; any other closes once the wait has ended, which goes on.
    const TStoppableWait* wait = standingWait();
    const bool own = wait && window && wait->place() == window->window();
    if (own)
        pressStandingCancel();
    (void)holdOutsideWaits(
        window, "close",
        [window = QPointer<QWidget>(window)] {
            // A window the work closed meanwhile is not asked again.
            if (window && window->isVisible())
                window->close();
        },
        own, own ? static_cast<const void*>(window->window()) : nullptr);
}
