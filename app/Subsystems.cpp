#include "app/Subsystems.h"

#include "frames/ui/FramesSetup.h"
#include "handover/ui/HandoverSetup.h"
#include "output/ui/OutputSetup.h"
#include "shell/ui/ClavoraMain.h"

namespace
{

// Runs once the shell's own services and views exist; each feature folder adds its installer here.
void installFeatureFolders()
{
    InstallFramesViews();
    InstallHandoverViews();
    InstallOutputViews();
}

} // namespace

void InstallSubsystems()
{
    setSubsystemInstaller(&installFeatureFolders);
}
