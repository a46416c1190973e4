#include "frames/ui/FramesSetup.h"

#include "frames/PagePrints.h"
#include "frames/SearchLikeGoogleUnit.h"
#include "frames/ui/FrameBuildings2View.h"
#include "frames/ui/FrameCabinetView.h"
#include "frames/ui/FrameDoors2View.h"
#include "frames/ui/FrameCylsView.h"
#include "frames/ui/FrameGroupsView.h"
#include "frames/ui/FrameKeysView.h"
#include "frames/ui/FramePersonsView.h"
#include "frames/ui/KeyPartsSetup.h"
#include "frames/ui/FindAndLinksSetup.h"
#include "frames/ui/FrameMotherView.h"
#include "frames/ui/MsgDlgFrameUnit.h"
#include "frames/ui/PersonSideParts.h"
#include "shell/MainCommands.h"
#include "shell/ShellPages.h"
#include "shell/ui/PageFrames.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ClavoraMain.h"

void InstallFramesViews()
{
    InstallSearchLikeGoogle();
    InstallInfoFrame([]() -> QWidget* { return ClavoraMainWindow(); });
    registerPageFrameMaker(pgBuildings, &MakeBuildingsPage);
    // The logout's step for the buildings page: the one-building question asks again.
    registerEntryPoint("BuildingsLogout", [](const TEntryArgs&) {
        if (auto* page = dynamic_cast<TFrameBuildings2View*>(PageFrame(pgBuildings)))
            page->page().ResetOnLogout();
        return TEntryResult{true};
    });
    // The logout's step for the key-holders page: the photo store is closed.
    InstallPersonsLogout();
    InstallPersonsViewMode();
    InstallGroupsPage();
    InstallCabinetsPage();
    InstallDoorsPage();
    InstallCylindersPage();
    InstallKeysPage();
    InstallKeyPageEntries();
    InstallPersonsPage();
    InstallFindAndLinkedFiles();
    // The main window's print and export of the page shown; the master-data pages print through their page logic.
    InstallPagePrintEntry();
    for (int page : {pgBuildings, pgDoors, pgCylinders, pgKeys})
        registerPagePrint(page, [page](bool exportList) {
            auto* view = dynamic_cast<TFrameMotherView*>(PageFrame(page));
            return view && view->logic().Print(exportList);
        });
}
