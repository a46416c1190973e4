#include "app/Subsystems.h"

#include "app/PageServices.h"
#include "frames/KeysPageActions.h"
#include "frames/ui/FramesSetup.h"
#include "handover/ui/HandoverSetup.h"
#include "output/ui/BasketWinUnit.h"
#include "output/ui/OutputSetup.h"
#include "shell/FeatureServices.h"
#include "shell/ui/ClavoraMain.h"

namespace
{

// The login chain's steps that belong to the pages, in the order the chain needs them.
class TSessionSteps : public ISessionSteps
{
public:
    void NoDueDeadlines() override { HandoverNoDueDeadlines(); }
    void PagesLoggedOut() override { FramesPagesLoggedOut(); }
};

// Runs once the shell's own services and views exist. Each feature folder builds its views and implementations;
// installing them into the services other folders call happens only here. The services of import/ and admin/
// (IImportViews, IAdminViews) and the doors page's floor plan (IFloorplanView) have no implementation yet.
void installFeatureFolders()
{
    InstallFramesViews();
    InstallHandoverViews();
    InstallOutputViews();
    InstallPageServices();

    installService<IMasterDataPages>(&masterDataPagesService());
    installService<IKeysPageActions>(&keysPageActionsService());
    installService<IHandoverWindows>(&handoverWindowsService());
    installService<IBasketWindows>(&basketWindowsService());
    installService<ILinkedFilesWindow>(&linkedFilesWindowService());
    static TSessionSteps sessionSteps;
    installService<ISessionSteps>(&sessionSteps);
}

} // namespace

void InstallSubsystems()
{
    setSubsystemInstaller(&installFeatureFolders);
}
