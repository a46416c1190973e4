// The locking-plan import as the program offers it: started through the real start-up, logged in, File >
// "Excel-Schließplan importieren ..." opens the import window, which loads the sheet and the area definitions of
// fixture F3 (only its file dialogs and the message boxes are scripted) and imports; the doors page lists the doors.
#include "tests/app/ui/RunningProgram.h"
#include "tests/import/LockingPlanFixture.h"

#include "foundation/MsgDlgUnit.h"
#include "frames/ui/FrameDoors2View.h"
#include "frames/ui/ListingFrameUnit.h"
#include "import/ImportTexts.h"
#include "import/ui/ImportPlanForm.h"
#include "shell/LoginLogic.h"
#include "shell/ShellPages.h"
#include "shell/ShellSession.h"
#include "shell/UserAuthUnit.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ClavoraMain.h"
#include "shell/ui/LoginChain.h"
#include "shell/ui/LoginView.h"
#include "shell/ui/MainMenus.h"
#include "shell/ui/PageFrames.h"
#include "store/CoreGlobals.h"
#include "store/MiniDBUnit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace
{

class PlanSheetImportWiringTest : public RunningProgram
{
protected:
    void TearDown() override
    {
        setPlanFileChooser({});
        RunningProgram::TearDown();
    }
};

TEST_F(PlanSheetImportWiringTest, TheMenuImportsFixtureF3AndTheDoorsPageListsItsDoors)
{
    const std::string sheet = lockingplanfixture::planCsv();
    const std::string defs = lockingplanfixture::defsPis();
    std::vector<TPlanFileDialog> asked;
    setPlanFileChooser([&](TPlanFileDialog kind, const std::string&) {
        asked.push_back(kind);
        return kind == TPlanFileDialog::OpenSheet ? sheet : kind == TPlanFileDialog::OpenDefs ? defs : std::string();
    });
    runProgram({"datapath=" + base}, [this, &asked](TClavoraForm& form) {
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);

        // The window is modal: it is driven from inside its own loop, as a user would click through it.
        bool driven = false;
        int windowResult = -1;
        auto* poll = new QTimer(&form);
        QObject::connect(poll, &QTimer::timeout, &form, [&] {
            auto* window = qobject_cast<TImportPlanForm*>(QApplication::activeModalWidget());
            if (!window || driven)
                return;
            driven = true;
            window->findChild<QAction*>("LoadDefs1")->trigger();
            window->OpenBtn->click();
            EXPECT_EQ(window->step(), 1);
            EXPECT_TRUE(window->ImportBtn->isEnabled());
            window->ContinueBtn->click();
            window->ImportBtn->click();
            windowResult = window->result();
        });
        poll->start(5);
        menu(form, "ImportPlan1");
        poll->stop();
        delete poll;
        ASSERT_TRUE(driven);
        EXPECT_EQ(windowResult, 1);
        EXPECT_EQ(asked, (std::vector<TPlanFileDialog>{TPlanFileDialog::OpenDefs, TPlanFileDialog::OpenSheet}));

        pageCallbacks().showPage(pgDoors, true);
        auto* page = qobject_cast<TFrameDoors2View*>(form.pageWidget(pgDoors));
        ASSERT_NE(page, nullptr);
        std::vector<std::string> listed;
        for (int i = 0; i < page->ListingFrame->ListBox->count(); ++i)
            listed.push_back(page->ListingFrame->ListBox->item(i)->text().toStdString());
        for (const char* door : {"Büro", "Lager", "Flur"})
            EXPECT_NE(std::find_if(listed.begin(), listed.end(),
                                   [door](const std::string& s) { return s.find(door) != std::string::npos; }),
                      listed.end())
                << door;
        int notices = 0;
        for (const TDialogRequest& r : dialogs.requests())
            notices += r.text.find(importText(2)) != std::string::npos ? 1 : 0;
        EXPECT_EQ(notices, 1) << "the closing notice";
        for (const TDialogRequest& r : dialogs.requests())
            EXPECT_NE(r.kind, TMsgDlgType::Error) << r.text;
    });
}

// The main window is hidden while the import window is open; closing the import window after the import must not
// end the program as the last visible window would: the main window comes back, the program goes on.
TEST_F(PlanSheetImportWiringTest, TheProgramGoesOnWithItsMainWindowAfterTheImportWindowCloses)
{
    const std::string sheet = lockingplanfixture::planCsv();
    const std::string defs = lockingplanfixture::defsPis();
    setPlanFileChooser([&](TPlanFileDialog kind, const std::string&) {
        return kind == TPlanFileDialog::OpenSheet ? sheet : kind == TPlanFileDialog::OpenDefs ? defs : std::string();
    });
    bool mainHiddenMeanwhile = false;
    int windowResult = -1;
    bool mainShownAfter = false;
    const bool running = runProgramInItsLoop({"datapath=" + base}, [&](TClavoraForm& form) {
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        whenShown<TImportPlanForm>([&](TImportPlanForm& window) {
            mainHiddenMeanwhile = !form.isVisible();
            window.findChild<QAction*>("LoadDefs1")->trigger();
            window.OpenBtn->click();
            window.ContinueBtn->click();
            window.ImportBtn->click();
            windowResult = window.result();
        });
        menu(form, "ImportPlan1");
        QCoreApplication::processEvents();
        mainShownAfter = form.isVisible();
    });
    EXPECT_TRUE(mainHiddenMeanwhile);
    EXPECT_EQ(windowResult, 1);
    EXPECT_TRUE(mainShownAfter);
    EXPECT_TRUE(running);
}

} // namespace
