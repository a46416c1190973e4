#include "handover/ui/HandoverSetup.h"

#include "handover/ui/DefectCylUnit.h"
#include "shell/MainCommands.h"

void InstallHandoverViews()
{
    // The main menu's "Zylinder ausmustern ..." runs the cylinders page's retire command.
    registerEntryPoint(entry::RetireCylinder, [](const TEntryArgs&) {
        RetireCurrentCylinder();
        return TEntryResult{true};
    });
}
