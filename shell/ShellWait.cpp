/*
 * Keeps at most one wait panel over the main window: the variants fetch their text by number and
 * go through ShowWaitText, and HidePleaseWait ends the wait. The main window's own panel maker is
 * tried first; openWaitPanel steps in when that is unset or yields null.
 */
#include "shell/ShellWait.h"

#include "foundation/MessagePump.h"
#include "shell/UnitCV100Win.h"

std::unique_ptr<IWaitPanel> WaitPanel;

namespace
{

IWaitPanel* gOutputWaitPanel = nullptr;

void enablePageControl(bool enabled)
{
    if (const auto& enable = shellContext().enablePageControl)
        enable(enabled);
}

} // namespace

IWaitPanel* ShowWaitText(const std::string& text)
{
    enablePageControl(false);
    gOutputWaitPanel = nullptr;
    WaitPanel.reset(); // the old panel goes before the new one is laid over the window
    if (const auto& make = shellContext().mainWaitPanel)
        WaitPanel = make(text);
    if (!WaitPanel)
        WaitPanel = openWaitPanel(text);
    ProcessMessagesCounted();
    return WaitPanel.get();
}

IWaitPanel* ShowPleaseWait()
{
    return ShowWaitText(ShellCoreText(45));
}

IWaitPanel* ShowPrintingWait()
{
    return ShowWaitText(ShellCoreText(7));
}

IWaitPanel* ShowExportingWait()
{
    return ShowWaitText(ShellCoreText(154));
}

IWaitPanel* ShowOutputWait(bool exporting)
{
    // Set after the call because ShowWaitText clears it; a panel opened any other way thus never
    // counts as an output panel.
    gOutputWaitPanel = exporting ? ShowExportingWait() : ShowPrintingWait();
    return gOutputWaitPanel;
}

IWaitPanel* OutputWaitPanel()
{
    return WaitPanel.get() == gOutputWaitPanel ? gOutputWaitPanel : nullptr;
}

void HidePleaseWait()
{
    gOutputWaitPanel = nullptr;
    WaitPanel.reset();
    enablePageControl(true);
}
