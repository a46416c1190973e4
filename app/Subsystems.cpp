#include "app/Subsystems.h"

#include "admin/ui/AdminSetup.h"
#include "app/HeldKeysSource.h"
#include "app/PageServices.h"
#include "frames/KeysPageActions.h"
#include "frames/PersonsViewAccess.h"
#include "frames/ui/FramesSetup.h"
#include "handover/ImportTransferExecution.h"
#include "handover/ImportedPieces.h"
#include "handover/ui/BasketWinUnit.h"
#include "handover/ui/HandoverSetup.h"
#include "import/ui/ImportSetup.h"
#include "output/ui/OutputPrintService.h"
#include "output/ui/OutputSetup.h"
#include "shell/FeatureServices.h"
#include "shell/PersonsListing.h"
#include "shell/ReceiptPrinting.h"
#include "shell/Services.h"
#include "shell/ui/ClavoraMain.h"

namespace
{

// The login chain's steps that belong to the pages, in the order the chain needs them.
class TSessionSteps : public ISessionSteps
{
public:
    void NoDueDeadlines() override { HandoverNoDueDeadlines(); }
    void PagesLoggedIn() override { FramesPagesLoggedIn(); }
    void PagesLoggedOut() override { FramesPagesLoggedOut(); }
};

// Runs once the shell's own services and views exist. Each feature folder builds its views and implementations;
// installing them into the services other folders call happens only here.
void installFeatureFolders()
{
    InstallFramesViews();
    InstallHandoverViews();
    InstallOutputViews();
    InstallImportViews();
    InstallAdminViews();
    InstallPageServices();

    // The services the feature folders offer each other.
    static TOutputReceiptPrinting receiptPrinting;
    installService<IReceiptPrinting>(&receiptPrinting);
    installService<IPersonsListing>(&personsListing());
    // The key-holders page's held-keys grid (the lending overview's table).
    installHeldKeysSource();
    installService<IMasterDataPages>(&masterDataPagesService());
    installService<IKeysPageActions>(&keysPageActionsService());
    installService<IHandoverWindows>(&handoverWindowsService());
    installService<IBasketWindows>(&basketWindowsService());
    installService<IKeyPieces>(&importedPiecesService());
    installService<ILinkedFilesWindow>(&linkedFilesWindowService());
    installService<IImportTransfers>(&importTransfersService());
    static TSessionSteps sessionSteps;
    installService<ISessionSteps>(&sessionSteps);
}

} // namespace

void InstallSubsystems()
{
    setSubsystemInstaller(&installFeatureFolders);
}
