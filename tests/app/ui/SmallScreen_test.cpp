// The real program on the smallest screen it is made for, 800 x 600, in German and in English: the main window on
// every page and every window the main menu opens can be made small enough to fit with a window manager's frame
// around it; no window asks for more room than the screen has, which would leave its buttons beyond the edge. And
// every window opens within the screen as it is, without a window manager to move or cut it: the one the offscreen
// platform gives is 800 x 600.
#include "tests/app/ui/RunningProgram.h"
#include "tests/app/ui/MenuItems.h"

#include "foundation/LngUnit.h"
#include "foundation/ui/LngCaptions.h"
#include "handover/BasketTableUnit.h"
#include "handover/ui/BasketWinUnit.h"
#include "import/ui/BookingUnit.h"
#include "shell/DesktopServices.h"
#include "shell/ShellPages.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/MainMenus.h"
#include "shell/ui/RightsEditor.h"
#include "shell/ui/UsersView.h"
#include "shell/ui/WindowFrameUnit.h"
#include "shell/ui/WindowPlacement.h"
#include "store/CoreGlobals.h"
#include "store/ItemKinds.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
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

    // Logs in on the demo client in the test's language; web pages and documents are not opened.
    void logInInTheLanguage(TClavoraForm& form)
    {
        desktopServices().openAddress = [](const std::string&) { return true; };
        desktopServices().exploreFolder = [](const std::string&) { return true; };
        desktopServices().exploreSelectFile = [](const std::string&) { return true; };
        ASSERT_TRUE(form.SwitchProgramLanguage(GetParam()));
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
    }

    std::map<std::string, QSize> tooLarge;
};

TEST_P(SmallScreenTest, EveryWindowOfTheMainMenuFitsAnEightHundredBySixHundredScreen)
{
    const TDesktopServices savedDesktop = desktopServices();
    runProgram({"datapath=" + base, "DemoData"}, [this](TClavoraForm& form) {
        logInInTheLanguage(form);
        if (HasFatalFailure())
            return;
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

// Every window as it opens, from the main menu, from a page's button or from a page's context menu, stands within the
// screen, frame and all: nothing beyond its edges, however large the window's own code made it. Before, Relations
// (1000 x 700) and the detailed change log (1000 x 650) had their Export and Close row below the screen, the
// import journal's viewer (900 x 600) its close button cut, the rights editor (502 x 621) its OK and Cancel 5 px
// high and the restrictions window stood 874 x 564.
TEST_P(SmallScreenTest, EveryWindowOpensWithinAnEightHundredBySixHundredScreen)
{
    const TDesktopServices savedDesktop = desktopServices();
    std::map<std::string, QRect> outside;
    // The offscreen platform's screen is of another size: the program is given one of 800 x 600.
    const QRect screen(0, 0, kScreenWidth, kScreenHeight);
    workAreaSource() = [screen](const QWidget*) { return screen; };
    const auto see = [&outside, screen](const std::string& where, QWidget* window) {
        window = window->window();
        // A maximised window covers the work area where a window manager grants it; without one it stands at its
        // normal bounds (the offscreen platform grants it on a screen of its own size).
        const QRect frame = window->isMaximized() ? window->normalGeometry() : window->frameGeometry();
        if (!screen.contains(frame))
            outside[where + " \"" + window->windowTitle().toStdString() + "\""] = frame;
    };
    runProgram({"datapath=" + base, "DemoData"}, [&](TClavoraForm& form) {
        logInInTheLanguage(form);
        if (HasFatalFailure())
            return;
        see("main window", &form);
        for (QAction* item : visibleMenuItems(form.menus()->menuBar())) {
            if (kItemsWithoutWindow.count(item->objectName().toStdString()) || lngLanguageOfMenuItem(item) ||
                !item->isEnabled())
                continue;
            SCOPED_TRACE(item->objectName().toStdString());
            const std::string where = item->objectName().toStdString();
            openAndCloseWindowsOf(form, item, [&](QWidget* window) { see(where, window); });
            ASSERT_TRUE(shellSession().LoggedIn);
        }
        // The pages' buttons (those that change, save or drop the record shown apart) and context menus.
        const QRegularExpression editing(QStringLiteral("New|EdBtn|Save|Cancel|Kill|Del|Dup|Apply|Undo|Logout"));
        for (int page = 1; page < kPageCount; ++page) {
            pageCallbacks().showPage(page, true);
            QApplication::processEvents();
            QWidget* frame = form.pageWidget(page);
            if (!frame)
                continue;
            for (QPushButton* button : frame->findChildren<QPushButton*>()) {
                if (!button->isVisible() || !button->isEnabled() || button->objectName().contains(editing) ||
                    button->menu())
                    continue;
                const std::string where = "page " + std::to_string(page) + " " + button->objectName().toStdString();
                SCOPED_TRACE(where);
                QAction click;
                QObject::connect(&click, &QAction::triggered, button, [button] { button->click(); });
                openAndCloseWindowsOf(form, &click, [&](QWidget* window) { see(where, window); });
                ASSERT_TRUE(shellSession().LoggedIn);
                if (form.pageWidget(page) != frame || !frame->isVisible()) {
                    pageCallbacks().showPage(page, true);
                    QApplication::processEvents();
                }
            }
            for (QMenu* popup : frame->findChildren<QMenu*>())
                for (QAction* item : popup->actions()) {
                    if (item->isSeparator() || item->menu() || !item->isVisible() || !item->isEnabled() ||
                        item->isCheckable())
                        continue;
                    const std::string where = "page " + std::to_string(page) + " " + popup->objectName().toStdString() +
                                              "." + item->objectName().toStdString();
                    SCOPED_TRACE(where);
                    openAndCloseWindowsOf(form, item, [&](QWidget* window) { see(where, window); });
                    ASSERT_TRUE(shellSession().LoggedIn);
                }
        }
        // The users page's rights editor, and the restrictions window its button opens.
        pageCallbacks().showPage(pgUsers, true);
        QApplication::processEvents();
        auto* users = qobject_cast<TFrameUsers*>(form.pageWidget(pgUsers));
        ASSERT_NE(users, nullptr);
        std::int32_t anna = 0;
        {
            TWriteAccess access(*MainDB);
            ASSERT_TRUE(access.held());
            anna = MainDB->newNamedRecord(kKindUser, "Anna", {});
        }
        RefreshAllViews(false);
        ASSERT_TRUE(users->showItem(anna));
        QAction rights;
        QObject::connect(&rights, &QAction::triggered, users, [users] { users->AuthorisationsBtn->click(); });
        openAndCloseWindowsOf(form, &rights, [&](QWidget* window) {
            see("users page AuthorisationsBtn", window);
            if (auto* editor = qobject_cast<TAuthorisationsForm*>(window)) {
                // The walk's poll is busy with the editor: the restrictions window is seen and closed by a poll of
                // its own.
                QTimer inner;
                QObject::connect(&inner, &QTimer::timeout, editor, [&] {
                    QWidget* modal = QApplication::activeModalWidget();
                    if (!modal || modal == editor)
                        return;
                    see("rights editor ViewBtn", modal);
                    if (auto* dialog = qobject_cast<QDialog*>(modal))
                        dialog->reject();
                    else
                        modal->close();
                });
                inner.start(5);
                editor->ViewBtn->click();
                inner.stop();
            }
        });
        // The import journal's viewer with a journal.
        QAction journal;
        QObject::connect(&journal, &QAction::triggered, &form, [] {
            ShowImportJournalWindow({"\tTyp\tPosition\tBezeichnung\tNeu\tBuchung\tGesamt", "1\tKey\t1\tK 1\t1\t1\t1"});
        });
        openAndCloseWindowsOf(form, &journal, [&](QWidget* window) { see("import journal", window); });
    });
    desktopServices() = savedDesktop;
    workAreaSource() = nullptr;
    std::string listed;
    for (const auto& [where, frame] : outside)
        listed += "\n  " + where + ": " + std::to_string(frame.width()) + " x " + std::to_string(frame.height()) +
                  " at " + std::to_string(frame.x()) + "," + std::to_string(frame.y());
    EXPECT_TRUE(outside.empty()) << "windows opening beyond the screen:" << listed;
}

INSTANTIATE_TEST_SUITE_P(Languages, SmallScreenTest, ::testing::Values(lngGerman, lngEnglish),
                         [](const ::testing::TestParamInfo<TLngId>& info) {
                             return info.param == lngGerman ? "German" : "English";
                         });

} // namespace
