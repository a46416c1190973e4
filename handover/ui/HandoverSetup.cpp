#include "handover/ui/HandoverSetup.h"

#include "handover/ui/BarcodeForm.h"
#include "handover/ui/KeyBoxForm.h"
#include "shell/MainCommands.h"

void InstallHandoverViews()
{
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
