// The main window: pages under the tab strip reached through the page callbacks, the mode colour, the start-up
// placement, the closing order, a suspend, and the screenshot.
#include "shell/ui/ClavoraForm.h"

#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"
#include "foundation/MandantUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmParams.h"
#include "foundation/PgmSet.h"
#include "foundation/ProgramModes.h"
#include "foundation/SettingsFiles.h"
#include "foundation/ui/QtMessagePump.h"
#include "shell/MainCommands.h"
#include "shell/MainSettings.h"
#include "shell/ShellPages.h"
#include "shell/StartModes.h"
#include "shell/UnitCV100Win.h"
#include "shell/ui/FrameSwitcher.h"
#include "shell/ui/HelpViewer.h"
#include "shell/ui/LoginView.h"
#include "shell/ui/MenuAccelerators.h"
#include "shell/ui/PageFrames.h"
#include "shell/ui/QtTranslations.h"
#include "shell/ui/ShellServices.h"
#include "shell/ui/TabImages.h"
#include "shell/ui/UsersView.h"
#include "shell/ui/WindowFrameUnit.h"
#include "shell/ui/WindowPlacement.h"
#include "store/CoreWords.h"
#include "store/KindWords.h"
#include "support/LanguageTables.h"
#include "tests/support/TestSupport.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QLibraryInfo>
#include <QFileInfo>
#include <QFileDialog>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

namespace
{

// A page view that reports an input in progress.
class EditingPage : public QFrame, public IPageView
{
public:
    explicit EditingPage(QWidget* owner) : QFrame(owner) {}
    // As long as this returns true the page counts as busy, which is what makes the main window
    // refuse to close.
    bool editing() const override { return inputOpen; }
    void cancelInput() override { inputOpen = false; }
    // Starts true, so a page fresh from the maker already has an open input; a test that needs an
    // idle page sets it to false itself.
    bool inputOpen = true;
};

// The per-user settings go to a folder of the test.
class ScopedUserSettings
{
public:
    // Points XDG_CONFIG_HOME to the temporary folder for the life of the object and keeps the old
    // value for the destructor.
    ScopedUserSettings()
    {
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            m_saved = old;
        ::setenv("XDG_CONFIG_HOME", m_dir.path().c_str(), 1);
        // The stores are dropped after the variable has changed, so the next access reads from the
        // new folder and not from settings already held in memory.
        resetSettingsStores();
    }
    // Puts the variable back while the temporary folder still exists, because members are
    // destroyed only after this body has run.
    ~ScopedUserSettings()
    {
        // An empty m_saved covers both a variable that was not set and one that was set to
        // nothing; either way it is removed again.
        if (m_saved.empty())
            ::unsetenv("XDG_CONFIG_HOME");
        else
            ::setenv("XDG_CONFIG_HOME", m_saved.c_str(), 1);
        resetSettingsStores();
    }

private:
    testsupport::TempDir m_dir;
    std::string m_saved;
};

// Gives each test a shown 1000 by 700 window and a scripted dialog host. The session, the page
// makers and the mode flags are global, so both ends of a test bring them back to a known state.
class ClavoraFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        installQtMessagePump();
        resetSession();
        // The stored placement is global too; a value left by an earlier test would otherwise
        // still be there when this window is made.
        StoredWindowState.clear();
        form = std::make_unique<TClavoraForm>();
        form->resize(1000, 700);
        form->show();
    }
    void TearDown() override
    {
        // The window goes first, while the dialog host, the makers and the session it may still
        // use are in place.
        form.reset();
        // Makers registered by a test can capture its local variables by reference, so none may
        // stay registered once the test has ended.
        for (int page = 0; page < kPageCount; ++page)
            registerPageFrameMaker(page, nullptr);
        resetSession();
        SandboxMode = false;
        TimeTravelActive = false;
        runFlags().dataReadOnly = false;
    }

    // Declared before the scope below, which takes its address; members are destroyed in reverse
    // order, so the scope ends before the host does.
    TScriptedDialogHost dialogs;
    TScopedDialogHost dialogScope{&dialogs};
    std::unique_ptr<TClavoraForm> form;
};

TEST_F(ClavoraFormTest, ThirteenTabsAndEachPageFrameIsMadeOnceOnFirstUse)
{
    const char* captions[] = {"Login",       "Gebäude",  "Türen",   "Zylinder",  "Gruppen",  "Schlüssel", "Schränke",
                              "Mitarbeiter", "Übergabe", "Fristen", "Protokoll", "Benutzer", "Hilfe"};
    ASSERT_EQ(form->PageControl()->count(), kPageCount);
    // The strip is complete from the start, but no page widget exists until its page is first
    // asked for.
    for (int page = 0; page < kPageCount; ++page) {
        EXPECT_EQ(form->PageControl()->tabText(page).toStdString(), captions[page]);
        EXPECT_EQ(form->pageWidget(page), nullptr) << page;
    }

    int made = 0;
    // The maker counts its calls, which shows whether a later showPage makes a second frame.
    registerPageFrameMaker(pgKeys, [&made](QWidget* owner) {
        ++made;
        return new EditingPage(owner);
    });
    // Making a frame does not show it: it becomes a hidden child of the client area, and the
    // current page stays as it was.
    pageCallbacks().createPageFrame(pgKeys);
    QWidget* keys = form->pageWidget(pgKeys);
    ASSERT_NE(keys, nullptr);
    EXPECT_TRUE(keys->isHidden());
    EXPECT_EQ(keys->parentWidget(), form->clientArea());
    // The maker returns a widget that also implements IPageView, so the view is reached by a cross
    // cast from the QWidget pointer and must be the same object.
    EXPECT_EQ(PageFrame(pgKeys), dynamic_cast<IPageView*>(keys));

    // Keys is shown, left and shown again, after having been made above: four chances to make the
    // frame, yet made stays 1.
    pageCallbacks().showPage(pgKeys, false);
    pageCallbacks().showPage(pgBuildings, false);
    pageCallbacks().showPage(pgKeys, false);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(form->pageWidget(pgKeys), keys);
    // A page without a registered view gets a plain frame.
    EXPECT_NE(form->pageWidget(pgBuildings), nullptr);
    // The plain frame exists as a widget but has no IPageView, so callers of PageFrame must expect
    // null even for a page that has been made.
    EXPECT_EQ(PageFrame(pgBuildings), nullptr);
}

// The tabs carry the twelve pictures of the image list, in the order of the pages' image indexes.
TEST_F(ClavoraFormTest, TabsShowTheirPictures)
{
    std::vector<QImage> images;
    for (int i = 0; i < kTabImageCount; ++i) {
        const QImage image = DrawTabImage(i);
        ASSERT_EQ(image.size(), QSize(kTabImageSize, kTabImageSize)) << i;
        // Counts the pixels that are not fully transparent, so a picture that came out empty or
        // nearly empty is noticed.
        int painted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                painted += qAlpha(image.pixel(x, y)) > 0;
        EXPECT_GT(painted, 60) << i;
        // Each picture is compared with those drawn before it, so every pair is compared once and
        // no two pages can share a drawing.
        for (const QImage& other : images)
            EXPECT_NE(image, other) << i;
        images.push_back(image);
    }
    // The indexes just outside the range, one past the last and one before the first, give a null
    // image.
    EXPECT_TRUE(DrawTabImage(kTabImageCount).isNull());
    EXPECT_TRUE(DrawTabImage(-1).isNull());

    // The login page has no picture, hence -1. The order is not that of the tabs: page 2 (doors)
    // takes image 3, page 3 (cylinders) image 1 and page 4 (groups) image 2.
    const int expected[kPageCount] = {-1, 0, 3, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11};
    for (int page = 0; page < kPageCount; ++page) {
        const QIcon icon = form->PageControl()->tabIcon(page);
        ASSERT_EQ(TabImageIndexOfPage(page), expected[page]) << page;
        if (expected[page] < 0) {
            EXPECT_TRUE(icon.isNull()) << page;
            continue;
        }
        // QImage's comparison also looks at the pixel format, so the icon's picture is converted
        // before it is compared with the drawn one.
        const QImage shown =
            icon.pixmap(kTabImageSize, kTabImageSize).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(shown, images[static_cast<std::size_t>(expected[page])]) << page;
    }
}

TEST_F(ClavoraFormTest, OnePageIsShownAtATimeInThePageArea)
{
    // Showing persons after doors hides the doors page and records it as the previous one. The
    // hidden frame is kept, so it can be shown again without being made anew.
    pageCallbacks().showPage(pgDoors, false);
    pageCallbacks().showPage(pgPersons, false);
    EXPECT_EQ(pageCallbacks().currentPage(), pgPersons);
    EXPECT_EQ(shellSession().PreviousPage, pgDoors);
    EXPECT_TRUE(form->pageWidget(pgDoors)->isHidden());
    EXPECT_TRUE(form->pageWidget(pgPersons)->isVisible());
    // The shown page fills exactly the area the frame switcher reports; the tab widget itself does
    // not contain the page.
    EXPECT_EQ(form->pageWidget(pgPersons)->geometry(), frameSwitcher().bounds());

    // A click on a tab goes the same way.
    form->PageControl()->setCurrentIndex(pgHistory);
    EXPECT_EQ(shellSession().PreviousPage, pgPersons);
    EXPECT_TRUE(form->pageWidget(pgPersons)->isHidden());
    EXPECT_TRUE(form->pageWidget(pgHistory)->isVisible());

    // Hides the page, the tab strip and the bevel together. Showing them again brings back the
    // page that was current, here the history, without the caller naming it.
    pageCallbacks().showMainContent(false);
    EXPECT_TRUE(form->pageWidget(pgHistory)->isHidden());
    EXPECT_TRUE(form->PageControl()->isHidden());
    EXPECT_TRUE(form->bevel()->isHidden());
    pageCallbacks().showMainContent(true);
    EXPECT_TRUE(form->pageWidget(pgHistory)->isVisible());
    EXPECT_TRUE(form->bevel()->isVisible());
}

TEST_F(ClavoraFormTest, HiddenTabIsShownOnlyWhenForced)
{
    pageCallbacks().showPage(pgDoors, false);
    pageCallbacks().setTabVisible(pgUsers, false);
    // Without force a request for a page with a hidden tab is ignored: the doors page stays
    // current and the users tab stays hidden.
    pageCallbacks().showPage(pgUsers, false);
    EXPECT_EQ(pageCallbacks().currentPage(), pgDoors);
    EXPECT_FALSE(pageCallbacks().tabVisible(pgUsers));

    // With force the tab is made visible first, so that the current page always has its tab in the
    // strip afterwards.
    pageCallbacks().showPage(pgUsers, true);
    EXPECT_EQ(pageCallbacks().currentPage(), pgUsers);
    EXPECT_TRUE(pageCallbacks().tabVisible(pgUsers));
}

TEST_F(ClavoraFormTest, HelpPageIsNeverRememberedAsThePreviousPage)
{
    // Traced through the steps: keys to help records keys; help back to keys records nothing; keys
    // to help to doors still leaves keys. Leaving the help page never overwrites the previous
    // page, so the way back from help leads to a working page.
    pageCallbacks().showPage(pgKeys, false);
    form->HelpF1Click();
    EXPECT_EQ(pageCallbacks().currentPage(), pgHelp);
    EXPECT_EQ(shellSession().PreviousPage, pgKeys);
    pageCallbacks().showPage(pgKeys, false);
    EXPECT_EQ(shellSession().PreviousPage, pgKeys);
    form->PageControl()->setCurrentIndex(pgHelp);
    form->PageControl()->setCurrentIndex(pgDoors);
    EXPECT_EQ(shellSession().PreviousPage, pgKeys);

    // On the handover page F1 runs the handover help and stays.
    int transferHelps = 0;
    // The handover page has its own help function, replaced here by a counter; F1 must call it in
    // place of switching to the help page.
    form->transferHelp = [&transferHelps] { ++transferHelps; };
    pageCallbacks().showPage(pgTransfer, false);
    form->HelpF1Click();
    EXPECT_EQ(transferHelps, 1);
    EXPECT_EQ(pageCallbacks().currentPage(), pgTransfer);
}

TEST_F(ClavoraFormTest, GradientIsPaintedOnlyWhenTheModeColourChanges)
{
    // The window has already been shown, so the paint count is read as a starting point and only
    // differences from it are checked.
    const int painted = form->gradientPaintCount();
    form->SetModeColour();
    EXPECT_EQ(form->gradientPaintCount(), painted);
    // The colour outside the special modes. Setting it again leaves the gradient alone, since the
    // window compares it with the colour painted last.
    EXPECT_EQ(form->modeColour(), 0xC0C0B8u);

    SandboxMode = true;
    form->SetModeColour();
    // Mode colours hold red in the lowest byte: 0x0000FF is the pure red, 255, 0, 0, that the
    // image shows in its top row.
    EXPECT_EQ(form->modeColour(), 0x0000FFu);
    EXPECT_EQ(form->gradientPaintCount(), painted + 1);
    // The gradient runs from the mode colour in the first row to the fixed colour EC E9 D8 in the
    // last one.
    const QImage top = form->leftColorImage()->pixmap().toImage();
    EXPECT_EQ(top.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(top.pixelColor(0, top.height() - 1), QColor(0xEC, 0xE9, 0xD8));

    // Two calls follow the change back, but only the first finds a different colour, so the total
    // is painted + 2 and not painted + 3.
    SandboxMode = false;
    form->SetModeColour();
    form->SetModeColour();
    EXPECT_EQ(form->gradientPaintCount(), painted + 2);
    TimeTravelActive = true;
    form->SetModeColour();
    // Read with red in the lowest byte this is red DE, green CF and blue 12.
    EXPECT_EQ(form->modeColour(), 0x12CFDEu);
}

TEST_F(ClavoraFormTest, LayoutFollowsTheClientArea)
{
    form->resize(2000, 1500);
    // The size change reaches the layout through events, so they are processed before anything is
    // measured.
    QCoreApplication::processEvents();
    const QSize client = form->clientArea()->size();
    // The tab strip has a greatest width of 1289 and is centred beyond that. In a client area 2000
    // wide 711 pixels remain, and the integer division puts the left edge at 355.
    const int x = (client.width() - 1289) / 2;
    EXPECT_EQ(form->PageControl()->geometry().width(), 1289);
    EXPECT_EQ(form->PageControl()->geometry().left(), x);
    // The page area is limited in height as well: 1033 less the 43 above it leaves 990.
    EXPECT_EQ(frameSwitcher().bounds().height(), 1033 - 43);
}

TEST_F(ClavoraFormTest, CloseRequestWithAnOpenDialogFrameClosesOnlyThatFrame)
{
    TWindowFrame* frame = form->NewWindowFrame(false);
    ASSERT_NE(frame, nullptr);
    // Starts true, so the check for false below also proves that the close request really ran.
    bool windowClosed = true;
    // ShowModal blocks in its own event loop. The close request is therefore queued beforehand and
    // runs inside that loop, while the frame is open.
    QTimer::singleShot(0, [this, &windowClosed] { windowClosed = form->close(); });
    // The main window's close request ends the frame with kModalClose and is itself refused, so a
    // second request is needed to close the window.
    EXPECT_EQ(frame->ShowModal(), kModalClose);
    EXPECT_FALSE(windowClosed);
    EXPECT_TRUE(form->isVisible());
}

TEST_F(ClavoraFormTest, ActiveInputRefusesClosingAndShowsItsPage)
{
    // This frame reports an open input as soon as it is made, which stands for a user who left the
    // page in the middle of an entry.
    registerPageFrameMaker(pgBuildings, [](QWidget* owner) { return new EditingPage(owner); });
    pageCallbacks().showPage(pgBuildings, false);
    pageCallbacks().showPage(pgDoors, false);
    // The input is found although another page is shown. The query refuses, brings the busy page
    // to the front and leaves a message with the dialog host.
    EXPECT_EQ(form->FormCloseQuery(), TCloseAnswer::Refused);
    EXPECT_EQ(pageCallbacks().currentPage(), pgBuildings);
    EXPECT_FALSE(dialogs.requests().empty());

    // The cast is valid because the maker registered above made this page. With the input ended
    // nothing holds the window open any more.
    static_cast<EditingPage*>(form->pageWidget(pgBuildings))->inputOpen = false;
    // An accepted close can write the placement to the per-user settings, so they are redirected
    // before the second query.
    ScopedUserSettings settings;
    EXPECT_EQ(form->FormCloseQuery(), TCloseAnswer::Close);
}

TEST_F(ClavoraFormTest, ClosingStoresAChangedPlacement)
{
    ScopedUserSettings settings;
    // The frame, title bar included, as it was placed.
    PlaceFrameOnWorkArea(form.get(), QRect(40, 30, 700, 500));
    EXPECT_EQ(form->FormCloseQuery(), TCloseAnswer::Close);
    // The order is left, top, width, height, measured over the whole frame. The same text must be
    // in the global and in the stored setting.
    const std::string expected = "40;30;700;500";
    EXPECT_EQ(StoredWindowState, expected);
    EXPECT_EQ(getRegistrySetting("WindowState"), expected);
    // After an accepted close the tab strip is disabled, so no page change can start while the
    // window is going down.
    EXPECT_FALSE(form->PageControl()->isEnabled());
}

TEST_F(ClavoraFormTest, StartPlacementComesFromTheStoredStateUnlessTheWindowIsSmall)
{
    ScopedUserSettings settings;
    // A window manager's frame, the same whichever windows this process showed before (the placement and the check
    // read the margins at different times).
    const QMargins frame(5, 30, 5, 5);
    // Kept to be put back at the end of the test: the margins source is global and would otherwise
    // affect windows of later tests.
    const TFrameMarginsFn platformFrame = frameMarginsSource();
    frameMarginsSource() = [frame](const QWidget*) { return frame; };
    // A stored size of 500 by 300, below the smallest allowed one, so the test sees the size being
    // raised as well as the position being used.
    setRegistrySetting("WindowState", "100;50;500;300");
    TClavoraForm placed;
    placed.afterFormCreate1(TPgmParams());
    // The global keeps the text as it was read, not the corrected size; closing compares the new
    // placement with this text.
    EXPECT_EQ(StoredWindowState, "100;50;500;300");
    // Raised to the minimum size; on a screen narrower than 889 pixels moved left to end at its edge.
    const int screenWidth = placed.screen()->geometry().width();
    // On a screen 800 wide the window moves to 800 - 789 = 11; from 889 on it stays at 100; on a
    // screen narrower than 789 the left edge stops at 0.
    EXPECT_EQ(FrameRectOf(&placed), QRect(std::max(std::min(100, screenWidth - 789), 0), 50, 789, 533));

    TClavoraForm small;
    small.afterFormCreate1(TPgmParams({"window=small"}));
    // With window=small the stored placement is passed over, so the size must not be the 789 by
    // 533 that it led to above.
    EXPECT_NE(small.geometry().size(), QSize(789, 533));
    EXPECT_LE(small.width(), 1350);

    // An empty store maximises the window.
    StoredWindowState.clear();
    setRegistrySetting("WindowState", "");
    TClavoraForm maximised;
    maximised.afterFormCreate1(TPgmParams());
    EXPECT_TRUE(maximised.isMaximized());
    frameMarginsSource() = platformFrame;
}

TEST_F(ClavoraFormTest, SuspendLogsOutUnlessTheDataAreReadOnly)
{
    int forcedLogouts = 0;
    // Counts forced logouts only; a call with force false would leave the number as it is and fail
    // the check.
    form->hooks().logout = [&forcedLogouts](bool force) { forcedLogouts += force ? 1 : 0; };
    // The window registers itself during afterFormCreate2, which this test does not run, so it is
    // entered by hand.
    PowerEventWindow = form.get();
    EXPECT_TRUE(form->PowerSuspend());
    EXPECT_EQ(forcedLogouts, 1);
    form->prepareForSleep(false); // waking up
    EXPECT_EQ(forcedLogouts, 1);

    // With read-only data the suspend hook is not called at all, and the false result tells the
    // caller that nothing was done.
    runFlags().dataReadOnly = true;
    EXPECT_FALSE(form->PowerSuspend());
    EXPECT_EQ(forcedLogouts, 1);

    // The destructor clears the global pointer, so a power event that arrives later finds no
    // window instead of a destroyed one.
    form.reset();
    EXPECT_EQ(PowerEventWindow, nullptr);
}

TEST_F(ClavoraFormTest, DestructionFlushesTheLogsAndReleasesTheCallbacks)
{
    // Counted in a local because the hook is called from the destructor, when the window can no
    // longer be asked.
    int flushes = 0;
    form->hooks().flushHistoryLogs = [&flushes] { ++flushes; };
    form.reset();
    EXPECT_EQ(flushes, 1);
    // The callbacks are global and lead into the window, so its destructor empties them. Code that
    // may run after that point must check them before a call.
    EXPECT_FALSE(pageCallbacks().showPage);
    EXPECT_FALSE(pageCallbacks().createPageFrame);
}

TEST_F(ClavoraFormTest, LoaderTimerRunsOnce)
{
    int closed = 0;
    form->hooks().closeLoaderWindow = [&closed] { ++closed; };
    form->loaderEndTimer()->start();
    EXPECT_EQ(form->loaderEndTimer()->interval(), 100);
    // The handler is called directly, so the test need not wait the 100 milliseconds; it closes
    // the loader window and stops its own timer.
    form->LoaderEndTimerTimer();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(form->loaderEndTimer()->isActive());
}

TEST_F(ClavoraFormTest, WiringOfTheRunningWindow)
{
    const TPgmParams savedParams = PgmParams();
    // The parameters are global and are put back right after the call, before any check can end
    // the test early.
    PgmParams() = TPgmParams({"SigPad=0"});
    // Set to true so that SigPad=0 has something to change; finding false below shows that the
    // settings were read during the wiring.
    SigPadEnabled = true;
    std::vector<std::string> steps;
    form->hooks().gotoLogin = [&steps](bool first) { steps.push_back(first ? "first login" : "login"); };
    form->afterFormCreate2();
    PgmParams() = savedParams;

    // The wiring asks for the login exactly once, and marks it as the first one of the run.
    EXPECT_EQ(steps, (std::vector<std::string>{"first login"}));
    ASSERT_NE(form->menus(), nullptr);
    // An empty language menu is accepted only where no language files are loaded; with files
    // present it must have entries.
    EXPECT_FALSE(form->languageMenu()->actions().isEmpty() && gLngEnv && gLngEnv->fileCount() > 0);
    EXPECT_NE(form->pageWidget(pgLogin), nullptr);
    EXPECT_TRUE(form->bottomColorPanel()->isVisible());
    EXPECT_EQ(PowerEventWindow, form.get());
    EXPECT_TRUE(form->loaderEndTimer()->isActive());
    EXPECT_FALSE(SigPadEnabled) << "the program settings were read";
    SigPadEnabled = true;
}

TEST_F(ClavoraFormTest, CaptionJoinsTheStartLabelAndTheClient)
{
    const TPgmParams savedParams = PgmParams();
    const TMandantInfoRec* savedClient = gCurrentClientEntry;
    TMandantInfoRec client;
    client.title = "Werk Nord";
    // A local entry is enough because gCurrentClientEntry only points to it; the pointer is put
    // back before the function ends.
    struct Case {
        std::vector<std::string> args;
        const TMandantInfoRec* client;
        std::string text;
    };
    // The separator appears only between two parts that are both there, so a missing start label
    // or client leaves no stray dash.
    const Case cases[] = {
        {{"multistart=Zweit"}, &client, "Zweit  -  Werk Nord"},
        {{}, &client, "Werk Nord"},
        {{"multistart=Zweit"}, nullptr, "Zweit"},
        {{}, nullptr, ""},
    };
    for (const Case& c : cases) {
        PgmParams() = TPgmParams(c.args);
        gCurrentClientEntry = c.client;
        form->UpdateMainCaption();
        EXPECT_EQ(form->windowTitle().toStdString(), MainCaption(c.text)) << c.text;
    }
    PgmParams() = savedParams;
    gCurrentClientEntry = savedClient;
}

TEST_F(ClavoraFormTest, TabPopupRenamesOnlyBuildingsDoorsAndPersons)
{
    for (int page = 0; page < kPageCount; ++page) {
        // Forced, so every page is reached even if its tab were hidden, and the popup is filled
        // for each one in turn.
        pageCallbacks().showPage(page, true);
        form->TabPopupPopup();
        const bool renamable = page == pgBuildings || page == pgDoors || page == pgPersons;
        // The rename entry is the first action of the popup. Its text names the tab, and it is
        // disabled, not removed, where renaming is not possible.
        const QAction* item = form->tabPopup()->actions().front();
        EXPECT_EQ(item->isEnabled(), renamable) << page;
        EXPECT_TRUE(item->text().endsWith(QStringLiteral(": Reiter umbenennen ..."))) << page;
    }

    // Nobody is logged in: the wording dialog does not open.
    int dialogs = 0;
    form->hooks().renameKindWords = [&dialogs](std::uint8_t) {
        ++dialogs;
        return true;
    };
    pageCallbacks().showPage(pgDoors, false);
    form->RenameTabMenuClick();
    EXPECT_EQ(dialogs, 0);
}

// A right click on another tab than the page shown acts on the tab clicked; beside the tabs on the page shown.
TEST_F(ClavoraFormTest, TheTabMenuActsOnTheTabClicked)
{
    // A hidden tab has no usable rectangle to click, so the tabs used below are made visible
    // first.
    for (const int page : {pgDoors, pgCylinders, pgPersons})
        form->setTabVisible(page, true);
    pageCallbacks().showPage(pgKeys, true);
    QTabWidget* pages = form->PageControl();
    const QTabBar* tabs = pages->tabBar();
    const QAction* item = form->tabPopup()->actions().front();
    for (const auto& [tab, renamable] :
         {std::pair<int, bool>{pgDoors, true}, {pgPersons, true}, {pgCylinders, false}, {-1, false}}) {
        // tabRect is in the tab bar's coordinates but the signal carries a point of the tab
        // widget, hence the mapping. The point 2, 1000 lies below the strip and hits no tab.
        const QPoint at = tab < 0 ? QPoint(2, 1000) : tabs->mapTo(pages, tabs->tabRect(tab).center());
        emit pages->customContextMenuRequested(at);
        // The request opens the popup, which is closed again before the next one; its action keeps
        // the state it was given.
        form->tabPopup()->hide();
        EXPECT_EQ(item->isEnabled(), renamable) << tab;
        // Copied before the next call, because that call fills the same action again for an
        // explicitly named tab and the two texts are then compared.
        const QString caption = item->text();
        form->TabPopupPopup(tab < 0 ? pgKeys : tab);
        EXPECT_EQ(caption, item->text()) << tab;
    }
    // A right click only chooses what the menu acts on; the page shown remains the keys page.
    EXPECT_EQ(form->currentPage(), pgKeys);
}

TEST_F(ClavoraFormTest, LanguageSwitchWithoutLanguageFilesOnlyRetitles)
{
    int followers = 0;
    form->hooks().languageSwitched = [&followers] { ++followers; };
    // A wrong text is put on the tab, so that its return to the proper word proves the retitling.
    form->PageControl()->setTabText(pgKeys, QStringLiteral("x"));
    // False says that no language was switched, yet the tab texts are renewed and the followers
    // run once.
    EXPECT_FALSE(form->SwitchProgramLanguage(lngEnglish));
    EXPECT_EQ(followers, 1);
    EXPECT_EQ(form->PageControl()->tabText(pgKeys).toStdString(), ItemKindWord(4, true).Text);
}

TEST_F(ClavoraFormTest, MissingHelpFileChangesNothing)
{
    std::vector<std::string> opened;
    // The opener would accept any file and note it, so an empty list shows that the missing file
    // was noticed before the opener was asked.
    registerHelpFileOpener([&opened](const std::string& path) {
        opened.push_back(path);
        return true;
    });
    EXPECT_FALSE(form->ShowHelpPage("no-such-page.html"));
    EXPECT_FALSE(form->ShowHelpPage(""));
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(form->helpFileName().empty());
    // The opener holds a reference to the local list and must be gone before the test returns.
    registerHelpFileOpener(nullptr);
}

// The window in the shipped languages, with the per-user settings in a folder of the test.
class ClavoraFormLanguageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::loadShippedLanguageFile(env));
        saved = gLngEnv;
        // The environment is a member of the fixture, so the global pointer to it is valid only
        // until TearDown puts the former one back.
        gLngEnv = &env;
        savedRegistryKey = gPgmSet.registryKey;
        gPgmSet.registryKey = "\\Software\\Olvar\\Clavora";
        // German is chosen before the window is made, so its first captions already come from the
        // language file.
        env.switchLanguage(lngGerman, lngEnglish);
        installQtMessagePump();
        form = std::make_unique<TClavoraForm>();
        form->afterFormCreate2();
    }
    void TearDown() override
    {
        // The window is destroyed while its language environment is still the global one; only
        // then is the pointer put back.
        form.reset();
        gLngEnv = saved;
        gPgmSet.registryKey = savedRegistryKey;
        // Runs after the pointer is back, so the core words are built from the former environment
        // and no longer from this fixture's.
        InitCoreWords();
        (void)FollowQtTranslations({}); // Qt's texts English again for the tests that follow
    }
    std::string caption(const char* item) const
    {
        // The accelerator mark is removed, so the expected texts can be written as the user reads
        // them.
        return CaptionWithoutAccelerator(form->menus()->item(item)->text()).toStdString();
    }

    // Declared first and so destroyed last: all that the window reads or writes until its end goes
    // to the test's folder.
    ScopedUserSettings settings;
    TScriptedDialogHost dialogs;
    TScopedDialogHost dialogScope{&dialogs};
    TLngEnvironment env;
    TLngEnvironment* saved = nullptr;
    std::string savedRegistryKey;
    std::unique_ptr<TClavoraForm> form;
};

TEST_F(ClavoraFormLanguageTest, SwitchRecaptionsKindItemsPlainPagesAndRunsTheFollowers)
{
    int followers = 0;
    form->hooks().languageSwitched = [&followers] { ++followers; };
    // No view is registered for the groups, so this makes the plain frame, whose label shows the
    // page name.
    pageCallbacks().createPageFrame(pgGroups);
    // The same label is checked after every switch, which shows that a page already made gets new
    // text and is not replaced.
    const QLabel* groupsPage = form->pageWidget(pgGroups)->findChild<QLabel*>();
    ASSERT_NE(groupsPage, nullptr);

    struct Case {
        TLngId language;
        std::vector<std::pair<const char*, const char*>> items;
        const char* groups;
    };
    // English comes first because the fixture starts in German; in this order both steps change
    // the language, and the followers run twice.
    const Case cases[] = {
        {lngEnglish,
         {{"ViewBuildings1", "Buildings"},
          {"ViewUsers1", "Users"},
          {"ViewCylinders1", "Lock Cylinders"},
          {"Users1", "Users ..."},
          {"EditCylinders1", "Lock Cylinders ..."}},
         "Groups"},
        {lngGerman,
         {{"ViewBuildings1", "Gebäude"},
          {"ViewUsers1", "Benutzer"},
          {"ViewCylinders1", "Schließzylinder"},
          {"Users1", "Benutzer ..."},
          {"EditCylinders1", "Schließzylinder ..."}},
         "Gruppen"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(form->SwitchProgramLanguage(c.language));
        for (const auto& [item, text] : c.items)
            EXPECT_EQ(caption(item), text) << item;
        EXPECT_EQ(groupsPage->text().toStdString(), c.groups);
    }
    EXPECT_EQ(followers, 2);
}

TEST_F(ClavoraFormLanguageTest, ChosenLanguageOutlivesTheRunWithoutAProgramSettingsFile)
{
    // Nothing has been chosen yet, and the store of the test's folder is empty, so the code is an
    // empty string.
    EXPECT_EQ(TClavoraForm::StoredLanguageCode(), "");
    // The menu handler both switches the running window and stores the code, here en, for the next
    // start.
    form->OnLanguageMenuClick(lngEnglish, "en");
    EXPECT_EQ(caption("ViewBuildings1"), "Buildings");

    // The next run reads its settings anew.
    resetSettingsStores();
    EXPECT_EQ(TClavoraForm::StoredLanguageCode(), "en");
}

// The login page inside the window, with the language step the program's start-up installs.
TEST_F(ClavoraFormLanguageTest, LoginPageFollowsEverySwitch)
{
    // afterFormCreate2 makes the login page, so the window of the fixture has a plain one. It is
    // made anew after the real view has been registered.
    form.reset();
    RegisterLoginView();
    form = std::make_unique<TClavoraForm>();
    form->afterFormCreate2();
    InstallFormServices(*form);
    auto* login = qobject_cast<TFrameLogin*>(form->pageWidget(pgLogin));
    ASSERT_NE(login, nullptr);
    // English comes twice, so the way back from German is covered as well as the first switch.
    const std::tuple<TLngId, const char*, const char*> cases[] = {
        {lngEnglish, "User login", "Password:"},
        {lngGerman, "Benutzer-Anmeldung", "Passwort:"},
        {lngEnglish, "User login", "Password:"},
    };
    for (const auto& [language, box, password] : cases) {
        form->SwitchProgramLanguage(language);
        EXPECT_EQ(login->LoginGroupBox->title().trimmed().toStdString(), box);
        EXPECT_EQ(login->PwLabel->text().toStdString(), password);
        // The label has to grow with its text: Qt's size hint is the width the current wording
        // needs, and the name box must start to the right of it.
        EXPECT_GE(login->UsernameLabel->width(), login->UsernameLabel->sizeHint().width());
        EXPECT_GT(login->LoginNameCombo->x(), login->UsernameLabel->x() + login->UsernameLabel->sizeHint().width());
    }
    // The services were installed for this window, so they are removed before it is destroyed.
    RemoveFormServices();
    form.reset();
    registerPageFrameMaker(pgLogin, nullptr);
}

// What an English run shows of the window's own texts, of pages made after the switch and of the commands.
TEST_F(ClavoraFormLanguageTest, EnglishRunLeavesNoGermanText)
{
    registerPageFrameMaker(pgUsers, &createUsersView);
    registerPageFrameMaker(pgHelp, &MakeHelpPageFrame);
    // The switch comes before the pages are made; they have to start in English, without a later
    // switch to correct them.
    ASSERT_TRUE(form->SwitchProgramLanguage(lngEnglish));
    pageCallbacks().createPageFrame(pgCabinets);
    pageCallbacks().createPageFrame(pgUsers);
    pageCallbacks().createPageFrame(pgHelp);
    // The frames exist by now, so the makers have done their work and must not reach the next
    // test.
    registerPageFrameMaker(pgUsers, nullptr);
    registerPageFrameMaker(pgHelp, nullptr);

    EXPECT_EQ(form->pageWidget(pgCabinets)->findChild<QLabel*>()->text().toStdString(), "Cabinets");
    const char* tabs[] = {"Login",    "Buildings", "Doors",     "Cylinders", "Groups", "Keys", "Cabinets",
                          "Employee", "Handover",  "Deadlines", "History",   "Users",  "Help"};
    for (int page = 0; page < kPageCount; ++page)
        EXPECT_EQ(form->PageControl()->tabText(page).toStdString(), tabs[page]);
    std::vector<std::string> labels;
    // Labels without text are skipped and the rest sorted below, so the check depends neither on
    // empty placeholders nor on the order in which the widgets were made.
    for (const QLabel* label : form->pageWidget(pgUsers)->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            labels.push_back(label->text().toStdString());
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels, (std::vector<std::string>{
                          "Login name:", "Name on printouts:", "Password:", "Remark:", "Repeat:", "Software users"}));
    EXPECT_EQ(form->pageWidget(pgHelp)->findChild<QPushButton*>()->text().toStdString(), "back to the last tab");
    // The menu text carries its key after a tab character, and this part stays in the caption when
    // the accelerator mark is removed.
    EXPECT_EQ(caption("ShowMem2"), "Remembered records / basket ...\tF9");
    // The notice of a command whose function is not built yet, and the other texts of the commands.
    (void)TMainCommands::SortPosCaption(3);
    testsupport::expectTableTranslated(env, "MainCommands");
}

TEST(ClavoraFormTexts, ShippedLanguageFileTranslatesEveryText)
{
    TLngEnvironment env;
    ASSERT_TRUE(testsupport::loadShippedLanguageFile(env));
    // The argument is set on a line of its own behind a carriage return. The text is German, since
    // this test makes no switch.
    EXPECT_EQ(TClavoraForm::TextOfFmt(2, "/daten"), "Keine Schreib-/Lösch-Zugriffsrechte im Datenordner\r/daten");
    testsupport::expectTableTranslated(env, "Unit1");
}

// Qt's own dialogs follow the program's language switch: a file dialog open meanwhile too.
TEST_F(ClavoraFormLanguageTest, QtOwnDialogTextsFollowTheSwitch)
{
    // Without the installed translation Qt's texts stay English, so the German half could not
    // succeed; the test is skipped, not failed.
    if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_de.qm"))
        GTEST_SKIP() << "Qt's German translation is not installed";
    QFileDialog dialog;
    // A native dialog would have no Qt label to look at, so Qt's own dialog is forced.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const auto* lookIn = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    ASSERT_NE(lookIn, nullptr);
    for (const auto& [language, text] : {std::pair{lngGerman, "Suchen in:"}, {lngEnglish, "Look in:"}}) {
        EXPECT_TRUE(form->SwitchProgramLanguage(language));
        // Qt posts the language change to the top-level widgets, so the open dialog has its new
        // text only after the events have been processed.
        QCoreApplication::processEvents();
        EXPECT_EQ(lookIn->text().toStdString(), text) << language;
    }
}

} // namespace
