#include "handover/ui/HandoverSetup.h"

#include "handover/ui/DefectCylUnit.h"
#include "handover/ui/FrameHistoryView.h"
#include "handover/ui/FrameLimitsUnit.h"
#include "handover/ui/FrameTransferUnit.h"
#include "handover/ui/FristEdUnit.h"
#include "shell/MainCommands.h"
#include "shell/ShellPages.h"
#include "shell/ui/PageFrames.h"

void InstallHandoverViews()
{
    registerPageFrameMaker(pgTransfer, &MakeTransferPage);
    InstallHistoryPage();
    InstallDeadlinesPage();
    InstallHoldingPropertiesWindow();
    // The main menu's "Zylinder ausmustern ..." runs the cylinders page's retire command.
    registerEntryPoint(entry::RetireCylinder, [](const TEntryArgs&) {
        RetireCurrentCylinder();
        return TEntryResult{true};
    });
}
