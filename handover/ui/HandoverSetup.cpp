#include "handover/ui/HandoverSetup.h"

void InstallHandoverViews()
{
}
