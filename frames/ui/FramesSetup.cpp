/*
 * Joins the main window's shell to the pages. Small adapter classes implement the shell's
 * interfaces by forwarding to the pages' free functions, and each service function returns one
 * static object, made at its first call. InstallFramesViews registers the pages and their print
 * callbacks, while login and logout are passed on to the pages that need them.
 */
#include "frames/ui/FramesSetup.h"

#include "shell/PagePrints.h"
#include "tables/SearchLikeGoogleUnit.h"
#include "frames/ui/FrameBuildings2View.h"
#include "frames/ui/FrameCabinetView.h"
#include "frames/ui/FrameDoors2View.h"
#include "frames/ui/FrameCylsView.h"
#include "frames/ui/FrameGroupsView.h"
#include "frames/ui/FrameKeysView.h"
#include "frames/ui/FramePersonsView.h"
#include "frames/ui/KeyPartsSetup.h"
#include "frames/ui/LinkedFilesFrameUnit.h"
#include "frames/ui/FindAndLinksSetup.h"
#include "frames/ui/FrameMotherView.h"
#include "frames/ui/MsgDlgFrameUnit.h"
#include "frames/ui/PersonSideParts.h"
#include "shell/FeatureServices.h"
#include "shell/MainCommands.h"
#include "shell/ShellPages.h"
#include "shell/ui/PageFrames.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ClavoraMain.h"

namespace
{

class TMasterDataPages : public IMasterDataPages
{
public:
    bool KeysCanDuplicate() const override { return KeysPageCanDuplicate(); }
    void NewKeyRing() override { (void)KeysPageNewKeyRing(); }
    void SetNameDisplay(int page) override { KeysPageNameDisplay(page); }
    // The leading :: is needed: without it the name would find this member, which would then call
    // itself without end.
    bool DoorsPageKey(int key, bool keyDown) override { return ::DoorsPageKey(key, keyDown); }
    TRecordJump ShowFindForm() override { return ShowFindWindow(); }
    void ShowKeyHolding(std::int32_t key, std::int32_t holder) override { (void)KeysPageShowHolding(key, holder); }
    void LinkToExtraDB() override { LinkPersonToExtraDB(); }
    bool AddLinkedFile(int, std::int32_t record) override { return LinkFileToRecord(record); }
    // Passes the kind and drops the record id; the persons page ignores kinds other than its own.
    void UpdateLinkedFilesLine(int kind, std::int32_t) override { PersonsPageLinkedFilesLine(kind); }
};

class TKeyPageDoors : public IKeyPageDoors
{
public:
    bool startNewDoor(const std::string& name, std::int32_t keySystem, std::int32_t key) override
    {
        return DoorsPageStartNewDoor(name, keySystem, key);
    }
};

} // namespace

IMasterDataPages& masterDataPagesService()
{
    static TMasterDataPages pages;
    return pages;
}

IKeyPageDoors& keyPageDoorsService()
{
    static TKeyPageDoors doors;
    return doors;
}

IKeysPageActions& keysPageActionsService()
{
    static TKeysPageActions actions;
    return actions;
}

void FramesPagesLoggedIn()
{
    PersonsPageLoggedIn();
}

void FramesPagesLoggedOut()
{
    PersonsPageLogout();
    // The buildings page is reset only if its frame exists; otherwise the cast gives null and
    // there is nothing to clear.
    if (auto* page = dynamic_cast<TFrameBuildings2View*>(PageFrame(pgBuildings)))
        page->page().ResetOnLogout();
}

namespace
{

class TLinkedFilesWindow : public ILinkedFilesWindow
{
public:
    bool ShowLinkedFilesWindow(int, std::int32_t record) override
    {
        ::ShowLinkedFilesWindow(ClavoraMainWindow(), record, {});
        // The window is opened in either case; the result only tells whether a record id was
        // given, so 0 yields false.
        return record != 0;
    }
    void ShowHolderLinkedFiles(std::int32_t person, const std::string& guid) override
    {
        ::ShowLinkedFilesWindow(ClavoraMainWindow(), person, guid);
    }
};

} // namespace

IInfoFrame& infoFrameService()
{
    // Takes a function instead of a window pointer, so the main window is looked up when it is
    // wanted and need not exist at the first call.
    static TInfoFrame frame([]() -> QWidget* { return ClavoraMainWindow(); });
    return frame;
}

ILinkedFilesWindow& linkedFilesWindowService()
{
    static TLinkedFilesWindow window;
    return window;
}

void InstallFramesViews()
{
    InstallSearchLikeGoogle();
    registerPageFrameMaker(pgBuildings, &MakeBuildingsPage);
    InstallGroupsPage();
    InstallCabinetsPage();
    InstallDoorsPage();
    InstallCylindersPage();
    InstallKeysPage();
    InstallPersonsPage();
    InstallFindAndLinkedFiles();
    // The main window's print and export of the page shown; the master-data pages print through their page logic.
    for (int page : {pgBuildings, pgDoors, pgCylinders, pgKeys})
        registerPagePrint(page, [page](bool exportList) {
            auto* view = dynamic_cast<TFrameMotherView*>(PageFrame(page));
            return view && view->logic().Print(exportList);
        });
}
