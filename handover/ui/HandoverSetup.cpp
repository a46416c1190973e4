#include "handover/ui/HandoverSetup.h"

#include "handover/ui/FrameHistoryView.h"

void InstallHandoverViews()
{
    InstallHistoryPage();
}
