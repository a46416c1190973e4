#include "app/Subsystems.h"

#include "shell/ui/ClavoraMain.h"

namespace
{

// Runs once the shell's own services and views exist; each feature folder adds its installer here.
void installFeatureFolders() {}

} // namespace

void InstallSubsystems()
{
    setSubsystemInstaller(&installFeatureFolders);
}
