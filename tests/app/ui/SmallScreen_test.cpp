// The real program on the smallest screen it is made for, 800 x 600, in German and in English: the main window on
// every page and every window the main menu opens can be made small enough to fit with a window manager's frame
// around it; no window asks for more room than the screen has, which would leave its buttons beyond the edge.
#include "tests/app/ui/RunningProgram.h"
#include "tests/app/ui/MenuItems.h"

#include "foundation/LngUnit.h"
#include "foundation/ui/LngCaptions.h"
#include "handover/BasketTableUnit.h"
#include "handover/ui/BasketWinUnit.h"
#include "shell/DesktopServices.h"
#include "shell/ShellPages.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/MainMenus.h"
#include "shell/ui/WindowFrameUnit.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

// The screen, less what a window manager puts around a window (title bar and borders).
constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
constexpr int kFrameWidth = 10;
constexpr int kFrameHeight = 40;

// Menu items that open no window, leave the client, end the program, change data or the window's arrangement.
// clang-format off
const std::set<std::string> kItemsWithoutWindow = {
    "FileClosePgm", "Logout1", "InstallPgmMenu", "New1", "NewBunch1", "Ed1", "Dup1", "Save1", "Mem1", "Refresh1",
    "SpecialSwapDeptNr1", "SmallWinSize1", "OptWinSize1", "WinForeground1", "DemoTour1", "DemoTourStart1",
    "DeadlineCheckToAutostart1", "ViewBuildings1", "ViewCylinders1", "ViewGroups1", "ViewDoors1", "ViewCabinets1",
    "ViewTransfer1", "ViewLimits1", "ViewHistory1", "ViewUsers1"};
// clang-format on

// The smallest size the window can be given: its own minimum, or what its layout needs.
QSize smallestSizeOf(const QWidget* window)
{
    QSize smallest = window->minimumSize();
    if (const QLayout* layout = window->layout())
        smallest = smallest.expandedTo(layout->totalMinimumSize());
    else
        smallest = smallest.expandedTo(window->minimumSizeHint());
    return smallest;
}

class SmallScreenTest : public RunningProgram, public ::testing::WithParamInterface<TLngId>
{
protected:
    void TearDown() override
    {
        FreeBasketForm();
        FreeBasketTable();
        RunningProgram::TearDown();
    }

    void measure(const std::string& where, const QWidget* window)
    {
        const QSize smallest = smallestSizeOf(window);
        if (smallest.width() + kFrameWidth > kScreenWidth || smallest.height() + kFrameHeight > kScreenHeight)
            tooLarge[where + " \"" + window->windowTitle().toStdString() + "\""] = smallest;
    }

    // Runs the item; every window it opens is measured and closed again.
    void openAndMeasure(TClavoraForm& form, QAction* item)
    {
        const std::string where = item->objectName().toStdString();
        openAndCloseWindowsOf(form, item, [this, &where](QWidget* window) { measure(where, window->window()); });
        measure(where + " (main window)", &form);
    }

    std::map<std::string, QSize> tooLarge;
};

TEST_P(SmallScreenTest, EveryWindowOfTheMainMenuFitsAnEightHundredBySixHundredScreen)
{
    const TDesktopServices savedDesktop = desktopServices();
    runProgram({"datapath=" + base, "DemoData"}, [this](TClavoraForm& form) {
        // Web pages and documents are not opened.
        desktopServices().openAddress = [](const std::string&) { return true; };
        desktopServices().exploreFolder = [](const std::string&) { return true; };
        desktopServices().exploreSelectFile = [](const std::string&) { return true; };

        ASSERT_TRUE(form.SwitchProgramLanguage(GetParam()));
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        for (int page = 0; page < kPageCount; ++page) {
            pageCallbacks().showPage(page, true);
            QApplication::processEvents();
            measure("page " + std::to_string(page), &form);
        }
        ASSERT_NE(form.menus()->menuBar(), nullptr);
        for (QAction* item : visibleMenuItems(form.menus()->menuBar())) {
            if (kItemsWithoutWindow.count(item->objectName().toStdString()) || lngLanguageOfMenuItem(item) ||
                !item->isEnabled())
                continue;
            SCOPED_TRACE(item->objectName().toStdString());
            openAndMeasure(form, item);
            ASSERT_TRUE(shellSession().LoggedIn);
        }
    });
    desktopServices() = savedDesktop;
    std::string listed;
    for (const auto& [where, size] : tooLarge)
        listed += "\n  " + where + ": " + std::to_string(size.width()) + " x " + std::to_string(size.height());
    EXPECT_TRUE(tooLarge.empty()) << "windows larger than the screen at their smallest:" << listed;
}

INSTANTIATE_TEST_SUITE_P(Languages, SmallScreenTest, ::testing::Values(lngGerman, lngEnglish),
                         [](const ::testing::TestParamInfo<TLngId>& info) {
                             return info.param == lngGerman ? "German" : "English";
                         });

} // namespace
