#include "shell/ShellWait.h"

#include "foundation/MessagePump.h"
#include "shell/UnitCV100Win.h"

std::unique_ptr<IWaitPanel> WaitPanel;

namespace
{

void enablePageControl(bool enabled)
{
    if (const auto& enable = shellContext().enablePageControl)
        enable(enabled);
}

} // namespace

IWaitPanel* ShowWaitText(const std::string& text)
{
    enablePageControl(false);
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
    return exporting ? ShowExportingWait() : ShowPrintingWait();
}

void HidePleaseWait()
{
    WaitPanel.reset();
    enablePageControl(true);
}
