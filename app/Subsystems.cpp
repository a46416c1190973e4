#include "app/Subsystems.h"

#include "admin/FloorplanUnit.h"
#include "admin/ui/AdminSetup.h"
#include "admin/ui/FloorplanFrameUnit.h"
#include "admin/ui/SpecialFunctionsSetup.h"
#include "app/BulkToolSupport.h"
#include "app/HeldKeysSource.h"
#include "app/PageServices.h"
#include "frames/KeysPageActions.h"
#include "frames/PersonsViewAccess.h"
#include "frames/ui/FrameDoors2View.h"
#include "frames/ui/ListingFrameUnit.h"
#include "frames/ui/FramesSetup.h"
#include "handover/ImportTransferExecution.h"
#include "handover/ImportedPieces.h"
#include "handover/ui/BasketWinUnit.h"
#include "handover/ui/HandoverSetup.h"
#include "handover/ui/ObjectSelWin.h"
#include "import/ui/ImportSetup.h"
#include "output/PictureSource.h"
#include "output/ui/OutputPrintService.h"
#include "output/ui/OutputPrintTemplates.h"
#include "output/ui/OutputSetup.h"
#include "shell/BulkToolServices.h"
#include "shell/DBAdminCommand.h"
#include "shell/FeatureServices.h"
#include "shell/PersonsListing.h"
#include "shell/PrintTemplates.h"
#include "shell/ReceiptPrinting.h"
#include "shell/ShellPages.h"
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
    void PagesLoggedOut() override
    {
        FramesPagesLoggedOut();
        CloseSpecialFunctionWindowsAtLogout();
    }
};

// The floor-plan view (admin/) takes the doors page's place for it, and the page asks the view about plans.
void wireFloorplanToDoorsPage()
{
    const auto doorsPage = [] { return dynamic_cast<TFrameDoors2View*>(PageFrame(pgDoors)); };
    TFloorplanDoorsPage& page = floorplanDoorsPage();
    page.place = [doorsPage]() -> QWidget* {
        if (!doorsPage() && pageCallbacks().createPageFrame)
            pageCallbacks().createPageFrame(pgDoors);
        TFrameDoors2View* view = doorsPage();
        return view ? view->FloorPlanFrame : nullptr;
    };
    page.showPlace = [doorsPage](bool planShown) {
        TFrameDoors2View* view = doorsPage();
        if (!view)
            return;
        view->FloorPlanFrame->setVisible(planShown);
        view->ListingFrame->setVisible(!planShown);
        if (!planShown)
            view->ListingFrame->setFocus();
    };
    page.selectedFloor = [doorsPage]() -> std::pair<std::int32_t, std::string> {
        TFrameDoors2View* view = doorsPage();
        if (!view)
            return {};
        view->collectValues();
        return {view->page().HouseChoice, view->page().Values["flr"]};
    };
    page.planChanged = [doorsPage] {
        if (TFrameDoors2View* view = doorsPage())
            view->page().FloorPlanChanged();
    };
    TDoorsPageHooks& hooks = doorsPageHooks();
    hooks.hasFloorplanPicture = [](std::int32_t building, const std::string& floor) {
        return HasFloorplanPicture(building, floor);
    };
    hooks.closeFloorPlan = [] { CloseFloorplanView(); };
    hooks.floorplanOfDoor = [](std::int32_t door) { return FloorplanOfDoor(door); };
    hooks.floorPlanKey = [](int key, bool keyDown) { return FloorplanPageKey(key, keyDown); };
}

// Runs once the shell's own services and views exist. Each feature folder builds its views and implementations;
// installing them into the services other folders call happens only here.
void installFeatureFolders()
{
    InstallFramesViews();
    InstallHandoverViews();
    InstallOutputViews();
    InstallImportViews();
    InstallAdminViews();
    wireFloorplanToDoorsPage();
    InstallPageServices();

    // The services the feature folders offer each other.
    static TOutputReceiptPrinting receiptPrinting;
    installService<IReceiptPrinting>(&receiptPrinting);
    static TOutputPrintTemplates printTemplates;
    installService<IPrintTemplates>(&printTemplates);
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
    installService<IImportViews>(&importViewsService());
    installService<IObjectSelection>(&objectSelectionService());
    installService<IBulkToolServices>(&bulkToolServices());
    installService<IDBAdminForm>(&dbAdminFormService());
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
