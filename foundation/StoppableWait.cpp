#include "foundation/StoppableWait.h"

#include "foundation/LngUnit.h"
#include "foundation/LoopRun.h"
#include "foundation/MessagePump.h"

#include <algorithm>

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
bool g_waitsStopped = false;

} // namespace

void setStoppableWaitPanelDelay(int milliseconds)
{
    g_panelDelayMs = milliseconds < 0 ? TStoppableWait::kPanelDelayMs : milliseconds;
}

TStoppableWait::TStoppableWait(std::string text)
    : m_text(std::move(text)), m_begun(Clock::now()), m_lastPump(m_begun), m_outer(g_standing)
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
    if (g_waitsStopped)
        m_stopped = true;
    if (m_outer && !m_stopped)
        m_stopped = m_outer->pump();
    if (m_stopped || m_outer)
        return m_stopped;
    const auto now = Clock::now();
    if (now - m_lastPump < std::chrono::milliseconds(std::min(kPumpIntervalMs, g_panelDelayMs)))
        return false;
    if (!m_panel && now - m_begun >= std::chrono::milliseconds(g_panelDelayMs))
        m_panel = openWaitPanel(m_text, texts().text(2));
    if (m_panel)
        ProcessMessagesForWaitPanelCounted();
    else
        ProcessMessagesWithoutInputCounted();
    m_lastPump = Clock::now();
    m_stopped = g_waitsStopped || (m_panel && m_panel->cancelled());
    return m_stopped;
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

void stopWaitsUntilReleased()
{
    g_waitsStopped = true;
    if (g_standing)
        (void)stopRunningLoops();
}

void releaseWaits()
{
    g_waitsStopped = false;
}
