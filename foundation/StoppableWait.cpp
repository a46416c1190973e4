/*
 * Runs the message loop in small turns while long work goes on, and tells the work when it was
 * stopped. The first wait made stands in g_standing; one made while it lives points to it and
 * hands its pump() over, so the outer wait has to outlive it. A stop comes from the panel or from
 * a place listed by stopWaitsUntilReleased, and stays with the wait once seen.
 */
#include "foundation/StoppableWait.h"

#include "foundation/LngUnit.h"
#include "foundation/LoopRun.h"
#include "foundation/MessagePump.h"

#include <algorithm>
#include <vector>

namespace
{

TLngUnitTexts& texts()
{
    static TLngUnitTexts table("StoppableWait", {
                                                    {1, "Die Datei wird gelesen:"},
                                                    {2, "Abbrechen"},
                                                });
    return table;
}

int g_panelDelayMs = TStoppableWait::kPanelDelayMs;
TStoppableWait* g_standing = nullptr;
// The places whose waits stop until released; a null place stands for every place.
std::vector<const void*> g_stoppedPlaces;

std::uint64_t g_waitsStopped = 0;

bool stoppedAt(const void* place)
{
    return std::any_of(g_stoppedPlaces.begin(), g_stoppedPlaces.end(),
                       [place](const void* stopped) { return !stopped || stopped == place; });
}

} // namespace

void setStoppableWaitPanelDelay(int milliseconds)
{
    g_panelDelayMs = milliseconds < 0 ? TStoppableWait::kPanelDelayMs : milliseconds;
}

// Members are initialised in the order the class declares them: m_lastPump reads m_begun and
// m_place reads m_outer, so that order matters.
TStoppableWait::TStoppableWait(std::string text)
    : m_text(std::move(text)), m_begun(Clock::now()), m_lastPump(m_begun), m_outer(g_standing),
      m_place(m_outer ? m_outer->m_place : waitPlaceNow())
{
    if (!m_outer)
        g_standing = this;
}

TStoppableWait::~TStoppableWait()
{
    if (g_standing == this)
        g_standing = nullptr;
}

bool TStoppableWait::pump()
{
    const bool before = m_stopped;
    m_stopped = pumpOnce();
    // Counted once, by the wait whose stop it is: one made inside another is stopped with it.
    if (m_stopped && !before && !m_outer)
        ++g_waitsStopped;
    return m_stopped;
}

bool TStoppableWait::pumpOnce()
{
    if (m_stopped)
        return true;
    // One made inside another is part of it: its place, its panel, its stop.
    if (m_outer)
        return m_outer->pump();
    if (stoppedAt(m_place))
        return true;
    const auto now = Clock::now();
    // A panel delay set below 40 ms shortens the interval too: with 10 ms set, messages are due
    // again after 10 ms.
    if (now - m_lastPump < std::chrono::milliseconds(std::min(kPumpIntervalMs, g_panelDelayMs)))
        return false;
    if (!m_panel && now - m_begun >= std::chrono::milliseconds(g_panelDelayMs))
        m_panel = openWaitPanel(m_text, texts().text(2));
    if (m_panel)
        ProcessMessagesForWaitPanelCounted();
    else
        ProcessMessagesWithoutInputCounted();
    // Read again, as the messages just run may have taken long.
    m_lastPump = Clock::now();
    // Those messages may have listed this place or pressed Cancel, so the stop is seen in this
    // same call.
    return stoppedAt(m_place) || (m_panel && m_panel->cancelled());
}

std::string readingFileWaitText(const std::string& fileName)
{
    return texts().text(1) + "\n" + fileName;
}

bool pumpStandingWait()
{
    return g_standing && g_standing->pump();
}

bool stoppableWaitStanding()
{
    return g_standing != nullptr;
}

std::uint64_t waitsStoppedSoFar()
{
    return g_waitsStopped;
}

const TStoppableWait* standingWait()
{
    return g_standing;
}

void stopWaitsUntilReleased(const void* place)
{
    g_stoppedPlaces.push_back(place);
    if (g_standing && stoppedAt(g_standing->place()))
        (void)stopRunningLoops();
}

void releaseWaits()
{
    g_stoppedPlaces.clear();
}
