#include "handover/ui/HandoverSetup.h"

#include "handover/ui/FrameHistoryView.h"
#include "handover/ui/FrameLimitsUnit.h"
#include "handover/ui/FrameTransferUnit.h"
#include "handover/ui/FristEdUnit.h"
#include "shell/ShellPages.h"
#include "shell/ui/PageFrames.h"

void InstallHandoverViews()
{
    registerPageFrameMaker(pgTransfer, &MakeTransferPage);
    InstallHistoryPage();
    InstallDeadlinesPage();
    InstallHoldingPropertiesWindow();
}
