// The main menu's commands of the view, sort, extra-window, help and info menus, and the window's keys.
#include "shell/MainCommands.h"

#include "shell/MainCommandHelpers.h"

#include "foundation/LngUnit.h"
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "foundation/ProgramModes.h"
#include "foundation/WaitPanelUnit.h"
#include "shell/DeadlineAutostart.h"
#include "shell/DeptNrSwap.h"
#include "shell/ProgramFiles.h"
#include "shell/LoginLogic.h"
#include "shell/ShellPages.h"
#include "shell/UnitCV100Win.h"
#include "store/CoreTexts.h"
#include "store/ListSorting.h"
#include "store/MiniDBUnit.h"

using namespace maincmd;

// ---- View and sort ----

void TMainCommands::Refresh1Click()
{
    if (!noPump() || CheckUnsavedChanges())
        return;
    TMiniDB* db = database();
    // No login is asked for here, so a database that is missing or not open has to be ruled out
    // before the reload.
    if (!db || !db->isOpen())
        return;
    db->reloadDB();
    // Passes true after the explicit reload, where the other commands in this file pass false.
    RefreshAllViews(true);
}

void TMainCommands::ShowMem1Click()
{
    if (CheckLoggedInAndSaved())
        if (IBasketWindows* basket = serviceOrNotice<IBasketWindows>())
            basket->ToggleBasketForm();
}

void TMainCommands::ToggleViewTabCommand(int page)
{
    if (CheckLoggedInAndSaved())
        ToggleViewTab(page, true);
}

void TMainCommands::sortCommand(const std::function<void(int kind)>& change)
{
    // Shared frame of the sort commands: finds the item kind of the current page, lets change set
    // the mode, then refreshes and saves. Kind 0 means the page has nothing to sort, and nothing
    // is saved.
    if (!CheckLoggedInAndSaved())
        return;
    const int kind = ItemKindOfPage(currentPage());
    if (kind == 0)
        return;
    change(kind);
    // Runs even when change turned the kind down, since a return inside the lambda ends only the
    // lambda. The new order is on show before it is saved.
    RefreshAllViews(false);
    ProcessMessagesCounted();
    SaveViewSort();
}

void TMainCommands::SortName1Click()
{
    // Mode 0 is also what the two toggles below fall back to.
    sortCommand([](int kind) { KindSortMode[static_cast<std::size_t>(kind)] = 0; });
}

void TMainCommands::SortLock1Click()
{
    sortCommand([](int kind) {
        // Mode 2 exists only for kinds 4 and 6; for others the mode stays as it was.
        if (kind != 4 && kind != 6)
            return;
        std::int32_t& mode = KindSortMode[static_cast<std::size_t>(kind)];
        // A second call switches the sorting off again and leaves before SetNameDisplay, so the
        // name display is not touched on the way back.
        if (mode == 2) {
            mode = 0;
            return;
        }
        mode = 2;
        const int page = kind == 4 ? pgKeys : pgCylinders;
        // The display is set only where the page already has a frame; the sort mode chosen above
        // stays in force either way.
        if (IMasterDataPages* pages = service<IMasterDataPages>(); pages && PageFrame(page))
            pages->SetNameDisplay(page);
    });
}

void TMainCommands::SortPos1Click()
{
    sortCommand([](int kind) {
        if (kind != 3 && kind != 6)
            return;
        std::int32_t& mode = KindSortMode[static_cast<std::size_t>(kind)];
        // Toggles between 1 and 0. For kind 6 a mode of 2 becomes 1: each kind holds a single
        // mode, so this sorting replaces the one from SortLock1Click.
        mode = mode == 1 ? 0 : 1;
    });
}

void TMainCommands::SortNotAdjust1Click()
{
    // Kept apart from KindSortMode, so this flag and the chosen sort mode do not overwrite each
    // other.
    sortCommand([](int kind) { NaturalSortKinds[static_cast<std::size_t>(kind)] = false; });
}

void TMainCommands::SortAdjust1Click()
{
    sortCommand([](int kind) { NaturalSortKinds[static_cast<std::size_t>(kind)] = true; });
}

// ---- Extra windows ----

void TMainCommands::Barcode1Click()
{
    if (CheckLoggedInAndSaved())
        if (IHandoverWindows* handover = serviceOrNotice<IHandoverWindows>())
            showRecord(handover->ShowBarcodeForm(0));
}

void TMainCommands::KeyBox1Click()
{
    if (CheckLoggedInAndSaved())
        if (IHandoverWindows* handover = serviceOrNotice<IHandoverWindows>())
            (void)handover->ShowKeyBoxForm(TKeyBoxPreset{.category = 0});
}

void TMainCommands::Plan1Click()
{
    if (!CheckLoggedInAndSaved())
        return;
    // The panel is held by this variable until the reset below.
    auto wait = openWaitPanel({});
    ProcessMessagesCounted();
    IAdminViews* admin = serviceOrNotice<IAdminViews>();
    const std::int32_t record = admin ? admin->ShowPlanForm() : 0;
    ProcessMessagesCounted();
    // The database is fetched after the form has returned and reloaded whether or not a record was
    // picked.
    if (TMiniDB* db = database())
        db->reloadDB();
    // Released by hand so that the panel is gone before the views refresh and the jump; the end of
    // the scope would come after both.
    wait.reset();
    RefreshIfReloaded();
    showRecord(record);
}

void TMainCommands::Floorplan1Click()
{
    if (!CheckLoggedInAndSaved())
        return;
    IFloorplanView* plan = service<IFloorplanView>();
    // True is passed only from the doors page while the panel is not showing. With the panel
    // already visible, or from another page, the lower branch passes false. A missing service on
    // the doors page also lands here and gives the notice.
    if (currentPage() == pgDoors && !(plan && plan->FloorplanPanelVisible())) {
        if (plan)
            plan->ShowFloorplan(true, 0);
        else
            showNotAvailable();
        return;
    }
    // The doors page need not have been opened yet, so its frame is requested before the plan is
    // shown.
    createPageFrame(pgDoors);
    if (plan)
        plan->ShowFloorplan(false, 0);
    else
        showNotAvailable();
}

void TMainCommands::ChangeLog1Click()
{
    if (!CheckLoggedInAndSaved() || !rightsGranted({UserCanPrint}))
        return;
    if (IAdminViews* admin = serviceOrNotice<IAdminViews>())
        admin->ShowChangeLogAll();
}

// ---- Help and info ----

void TMainCommands::HelpInstructionsOnline1Click()
{
    // The link commands have no guards, so they work before login as well.
    OpenWebLink(languageText(281));
}

void TMainCommands::HomepageInstallTips1Click()
{
    OpenWebLink(languageText(280));
}

void TMainCommands::UpdateHomepage1Click()
{
    OpenWebLink(coreText(67) + "update.html");
}

void TMainCommands::Prices1Click()
{
    OpenWebLink(languageText(40));
}

void TMainCommands::TransferHelp1Click()
{
    if (!shellSession().LoggedIn) {
        ShowLoginFirstMsg();
        return;
    }
    // Its help stands for the page: a user whose rights keep the page out of view gets neither.
    if (PageHiddenByRights(pgTransfer))
        return;
    showPage(pgTransfer, true);
    showInfo(MainFormText(5));
}

void TMainCommands::DemoTourStart1Click()
{
    if (!noPump() || CheckUnsavedChanges())
        return;
    if (!shellSession().LoggedIn)
        ShowLoginFirstMsg();
    else if (IShellWindows* windows = serviceOrNotice<IShellWindows>())
        windows->StartDemoTour();
}

void TMainCommands::DemoTour1Click()
{
    if (!CheckLoggedInAndSaved())
        return;
    if (IShellWindows* windows = serviceOrNotice<IShellWindows>())
        windows->StartDemoTour();
}

void TMainCommands::Kontakt1Click()
{
    // Neither a login nor saved input is required for the contact form.
    if (!noPump())
        return;
    if (IShellWindows* windows = serviceOrNotice<IShellWindows>())
        windows->ShowContactForm();
}

void TMainCommands::DeadlineCheckToAutostart1Click()
{
    if (!CheckLoggedInAndSaved())
        return;
    const std::string folder = AutostartFolder();
    // Without an autostart folder the command ends silently; the message below appears only when
    // the entry was created.
    if (folder.empty())
        return;
    if (CreateDeadlineCheckAutostart(folder, languageText(17), gPgmSet.programFile, DeadlineCheckArguments()))
        showInfo(MainFormText(12));
}

// ---- keys typed into the window ----

bool TMainCommands::FormKeyDown(int key)
{
    if (m_host.windowFrameModal())
        return false; // the window frame on top handles its own keys
    // While the backdrop is visible the key counts as handled and reaches no page. The modal test
    // comes first, so a modal frame gives false even with the backdrop showing.
    if (m_host.backdropVisible())
        return true;
    if (currentPage() == pgDoors) {
        IMasterDataPages* pages = service<IMasterDataPages>();
        // The flag tells the doors page a key going down (true) from a typed key (false, in
        // FormKeyPress).
        return pages && pages->DoorsPageKey(key, true);
    }
    return false;
}

bool TMainCommands::FormKeyPress(int key)
{
    // Unlike FormKeyDown, a modal frame answers true here.
    if (m_host.windowFrameModal() || m_host.backdropVisible())
        return true;
    const int page = currentPage();
    // 27 is Escape: it cancels open input first, and only without any does it go back a page. One
    // press thus never does both.
    if (key == 27) {
        // The range relies on the numeric order of the page constants: a page placed between
        // pgBuildings and pgPersons counts as an input page. pgUsers is named separately.
        const bool inputPage = (page >= pgBuildings && page <= pgPersons) || page == pgUsers;
        if (inputPage && PageEditing(page))
            PageFrame(page)->cancelInput();
        else
            (void)ReturnToPreviousPage(-1);
        // Escape counts as handled even when there was no page to return to, so the doors page
        // below does not receive it.
        return true;
    }
    if (page == pgDoors) {
        IMasterDataPages* pages = service<IMasterDataPages>();
        return pages && pages->DoorsPageKey(key, false);
    }
    return false;
}
