#include "handover/ui/HandoverSetup.h"

#include "handover/ui/FrameLimitsUnit.h"
#include "handover/ui/FristEdUnit.h"

void InstallHandoverViews()
{
    InstallDeadlinesPage();
    InstallHoldingPropertiesWindow();
}
