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
    if (!db || !db->isOpen())
        return;
    db->reloadDB();
    RefreshAllViews(true);
}

void TMainCommands::ShowMem1Click()
{
    if (CheckLoggedInAndSaved())
        (void)callEntryPoint(entry::ToggleBasketForm);
}

void TMainCommands::ToggleViewTabCommand(int page)
{
    if (CheckLoggedInAndSaved())
        ToggleViewTab(page, true);
}

void TMainCommands::sortCommand(const std::function<void(int kind)>& change)
{
    if (!CheckLoggedInAndSaved())
        return;
    const int kind = ItemKindOfPage(currentPage());
    if (kind == 0)
        return;
    change(kind);
    RefreshAllViews(false);
    ProcessMessagesCounted();
    SaveViewSort();
}

void TMainCommands::SortName1Click()
{
    sortCommand([](int kind) { KindSortMode[static_cast<std::size_t>(kind)] = 0; });
}

void TMainCommands::SortLock1Click()
{
    sortCommand([](int kind) {
        if (kind != 4 && kind != 6)
            return;
        std::int32_t& mode = KindSortMode[static_cast<std::size_t>(kind)];
        if (mode == 2) {
            mode = 0;
            return;
        }
        mode = 2;
        const int page = kind == 4 ? pgKeys : pgCylinders;
        if (PageFrame(page))
            (void)tryEntryPoint(entry::SetNameDisplay, entryArgs(page));
    });
}

void TMainCommands::SortPos1Click()
{
    sortCommand([](int kind) {
        if (kind != 3 && kind != 6)
            return;
        std::int32_t& mode = KindSortMode[static_cast<std::size_t>(kind)];
        mode = mode == 1 ? 0 : 1;
    });
}

void TMainCommands::SortNotAdjust1Click()
{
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
        showResult(callEntryPoint(entry::ShowBarcodeForm));
}

void TMainCommands::KeyBox1Click()
{
    if (CheckLoggedInAndSaved())
        (void)callEntryPoint(entry::ShowKeyBoxForm);
}

void TMainCommands::Plan1Click()
{
    if (!CheckLoggedInAndSaved())
        return;
    auto wait = openWaitPanel({});
    ProcessMessagesCounted();
    const auto answered = callEntryPoint(entry::ShowPlanForm);
    ProcessMessagesCounted();
    if (TMiniDB* db = database())
        db->reloadDB();
    wait.reset();
    RefreshIfReloaded();
    showResult(answered);
}

void TMainCommands::Floorplan1Click()
{
    if (!CheckLoggedInAndSaved())
        return;
    if (currentPage() == pgDoors) {
        const auto shown = tryEntryPoint(entry::FloorplanPanelVisible);
        if (!(shown && shown->ok)) {
            (void)callEntryPoint(entry::ShowFloorplan, entryArgs(pgDoors, 0, 0, true));
            return;
        }
    }
    createPageFrame(pgDoors);
    (void)callEntryPoint(entry::ShowFloorplan, entryArgs(pgDoors));
}

void TMainCommands::ChangeLog1Click()
{
    if (!CheckLoggedInAndSaved() || !rightsGranted({UserCanPrint}))
        return;
    const auto wait = openWaitPanel({});
    (void)callEntryPoint(entry::ShowChangeLogAll);
}

// ---- Help and info ----

void TMainCommands::HelpInstructionsOnline1Click()
{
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
    showPage(pgTransfer, true);
    showInfo(MainFormText(5));
}

void TMainCommands::DemoTourStart1Click()
{
    if (!noPump() || CheckUnsavedChanges())
        return;
    if (shellSession().LoggedIn)
        (void)callEntryPoint(entry::StartDemoTour);
    else
        ShowLoginFirstMsg();
}

void TMainCommands::DemoTour1Click()
{
    if (CheckLoggedInAndSaved())
        (void)callEntryPoint(entry::StartDemoTour);
}

void TMainCommands::Kontakt1Click()
{
    if (noPump())
        (void)callEntryPoint(entry::ShowContactForm);
}

void TMainCommands::DeadlineCheckToAutostart1Click()
{
    if (!CheckLoggedInAndSaved())
        return;
    const std::string folder = AutostartFolder();
    if (folder.empty())
        return;
    if (CreateDeadlineCheckAutostart(folder, languageText(17), gPgmSet.programFile))
        showInfo(MainFormText(12));
}

// ---- keys typed into the window ----

bool TMainCommands::FormKeyDown(int key)
{
    if (m_host.windowFrameModal())
        return false; // the window frame on top handles its own keys
    if (m_host.backdropVisible())
        return true;
    if (currentPage() == pgDoors) {
        const auto used = tryEntryPoint(entry::DoorsPageKey, entryArgs(pgDoors, 0, key, true));
        return used && used->ok;
    }
    return false;
}

bool TMainCommands::FormKeyPress(int key)
{
    if (m_host.windowFrameModal() || m_host.backdropVisible())
        return true;
    const int page = currentPage();
    if (key == 27) {
        const bool inputPage = (page >= pgBuildings && page <= pgPersons) || page == pgUsers;
        if (inputPage && PageEditing(page))
            PageFrame(page)->cancelInput();
        else
            (void)ReturnToPreviousPage(-1);
        return true;
    }
    if (page == pgDoors) {
        const auto used = tryEntryPoint(entry::DoorsPageKey, entryArgs(pgDoors, 0, key));
        return used && used->ok;
    }
    return false;
}
