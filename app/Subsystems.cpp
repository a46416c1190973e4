#include "app/Subsystems.h"

#include "admin/ui/AdminSetup.h"
#include "admin/ui/FloorplanFrameUnit.h"
#include "admin/ui/SpecialFunctionsSetup.h"
#include "foundation/ui/FieldRules.h"
#include "foundation/ui/WindowActivation.h"
#include "frames/FrameKeysUnit.h"
#include "frames/KeysPageActions.h"
#include "frames/PersonsViewAccess.h"
#include "frames/ui/FrameDoors2View.h"
#include "frames/ui/FrameKeysView.h"
#include "frames/ui/FramesSetup.h"
#include "handover/BulkToolSupport.h"
#include "handover/ImportTransferExecution.h"
#include "handover/ImportedPieces.h"
#include "handover/ui/BasketWinUnit.h"
#include "handover/ui/HandoverPageServices.h"
#include "handover/ui/HandoverSetup.h"
#include "handover/ui/ObjectSelWin.h"
#include "import/ui/ImportSetup.h"
#include "output/PictureSource.h"
#include "output/ui/GridListPrint.h"
#include "output/ui/HeldKeysSource.h"
#include "output/ui/OutputPrintService.h"
#include "output/ui/OutputPrintTemplates.h"
#include "output/ui/OutputSetup.h"
#include "shell/BulkToolServices.h"
#include "shell/DBAdminCommand.h"
#include "shell/FeatureServices.h"
#include "shell/PersonsListing.h"
#include "shell/MainSettings.h"
#include "shell/PrintTemplates.h"
#include "shell/ReceiptPrinting.h"
#include "shell/ShellPages.h"
#include "shell/UnitCV100Win.h"
#include "shell/Services.h"
#include "shell/ui/ClavoraMain.h"
#include "shell/ui/FloorplanPlace.h"
#include "shell/ui/ShellServices.h"
#include "shell/ui/TablePrinting.h"
#include "shell/ui/WindowPlacement.h"
#include "tables/GridExport.h"

namespace
{

// The login chain's steps that belong to the pages, in the order the chain needs them. It stays here because the
// steps belong to three feature folders and only app/ may know them all; each step itself lives in its folder.
class TSessionSteps : public ISessionSteps
{
public:
    void NoDueDeadlines() override { HandoverNoDueDeadlines(); }
    void PagesLoggedIn() override { FramesPagesLoggedIn(); }
    void PagesLoggedOut() override
    {
        FramesPagesLoggedOut();
        CloseSpecialFunctionWindowsAtLogout();
    }
};

// Runs once the shell's own services and views exist. Each feature folder builds its views and implementations;
// installing them into the services other folders call happens only here.
void installFeatureFolders()
{
    // Every field the windows below make follows the program's rules for Tab and the wheel.
    installFieldRules();
    // A window that shows while none of the program's holds the activation takes it (no window manager gives it).
    installWindowActivation();
    // Every window opens within the screen, its buttons on it, whatever size its own code gives it.
    installWindowScreenFit();
    InstallFramesViews();
    InstallHandoverViews();
    InstallOutputViews();
    InstallImportViews();
    InstallAdminViews();

    // The main window's own windows for its commands (they act on the window once it is made).
    installService<IShellWindows>(&shellWindowsService());
    // The services the feature folders offer each other.
    installService<IReceiptPrinting>(&receiptPrintingService());
    installService<IPrintTemplates>(&printTemplatesService());
    // Lists printed from a table or a list view's grid (history, deadlines, ...), and the grid export's workbooks.
    installService<ITablePrinting>(&tablePrintingService());
    installService<IGridSpreadsheetWriter>(&gridSpreadsheetWriterService());
    installService<IPersonsListing>(&personsListing());
    // The key-holders page's held-keys grid (the lending overview's table).
    installService<IHeldKeysServices>(&heldKeysService());
    installService<IMasterDataPages>(&masterDataPagesService());
    installService<ISettingsViews>(&keysPageSettingsViews());
    installService<IKeysPageActions>(&keysPageActionsService());
    installService<IHandoverWindows>(&handoverWindowsService());
    installService<IBasketWindows>(&basketWindowsService());
    // The handover folder's parts of the keys and cylinders pages and of the holdings grids.
    installService<IKeyCabinetRowsMaker>(&keyCabinetRowsMakerService());
    installService<IPinningDisplayMaker>(&pinningDisplayMakerService());
    installService<IKeyPageServices>(&keyPageServicesService());
    installService<IKeyHoldingServices>(&keyHoldingServicesService());
    installService<IKeyPageDoors>(&keyPageDoorsService());
    installService<IKeyPieces>(&importedPiecesService());
    installService<ILinkedFilesWindow>(&linkedFilesWindowService());
    installService<IInfoFrame>(&infoFrameService());
    installService<IImportTransfers>(&importTransfersService());
    installService<IImportViews>(&importViewsService());
    installService<IObjectSelection>(&objectSelectionService());
    // The floor-plan view and the doors page it is shown in.
    installService<IFloorplanView>(&floorplanViewService());
    installService<IFloorplanPlace>(&doorsPagePlaceService());
    installService<IBulkToolServices>(&bulkToolServices());
    installService<IDBAdminForm>(&dbAdminFormService());
    installService<IAdminViews>(&adminViewsService());
    static TSessionSteps sessionSteps;
    installService<ISessionSteps>(&sessionSteps);
}

} // namespace

void InstallSubsystems()
{
    // Template pictures of every format Qt reads, not only PNG and JPEG.
    installPictureSource();
    setSubsystemInstaller(&installFeatureFolders);
}
