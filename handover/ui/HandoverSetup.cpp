#include "handover/ui/HandoverSetup.h"

#include "handover/ui/BarcodeForm.h"
#include "handover/ui/DefectCylUnit.h"
#include "handover/ui/FrameHistoryView.h"
#include "handover/ui/FrameLimitsUnit.h"
#include "handover/ui/FrameTransferUnit.h"
#include "handover/ui/FristEdUnit.h"
#include "handover/ui/KeyBoxForm.h"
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
    // Stock overview and barcode window.
    registerEntryPoint(entry::ShowKeyBoxForm, [](const TEntryArgs&) {
        const TKeyBoxJump jump = ShowKeyBoxForm();
        TEntryResult result;
        result.ok = jump.record != 0;
        result.id = jump.record;
        result.secondId = jump.holder;
        return result;
    });
    registerEntryPoint(entry::ShowBarcodeForm, [](const TEntryArgs& args) {
        TEntryResult result;
        result.id = ShowBarcodeForm(args.id);
        result.ok = result.id != 0;
        return result;
    });
}
