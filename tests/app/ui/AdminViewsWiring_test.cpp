// The read-only views of the administration menu in the real program: started through its real start-up on the
// demo client, driven by menu items and keys; the views' own windows are operated through their controls while
// their modal loops run, only message boxes are scripted.
#include "tests/app/ui/RunningProgram.h"

#include "admin/ui/ChangeLogForm.h"
#include "admin/ui/KeysAndHoldersFrameUnit.h"
#include "admin/ui/PlanForm.h"
#include "admin/ui/RelationsForm.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/ui/WaitPanelUnit.h"
#include "frames/ui/FrameKeysView.h"
#include "frames/ui/FramePersonsView.h"
#include "output/ui/PrintSelectUnit.h"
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
#include "tables/ui/StringGrid.h"
#include "tables/ui/TableGridUnit.h"
#include "shell/ui/WindowFrameUnit.h"
#include "tables/TableUnit.h"
#include "store/CoreGlobals.h"
#include "store/MiniDBUnit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace
{

class AdminViewsWiringTest : public RunningProgram
{
};

TEST_F(AdminViewsWiringTest, ThePlanLeadsToAKeyAndTheOtherViewsOpenFromTheMenus)
{
    runProgram({"datapath=" + base, "DemoData"}, [this](TClavoraForm& form) {
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);

        // F7: the plan of the first locking system; a click on a key's name, then "Schlüssel aufrufen".
        std::int32_t picked = 0;
        whenShown<TPlanForm>([&picked](TPlanForm& plan) {
            // The demo keys open their doors directly: key columns, no cylinder rows.
            EXPECT_GT(plan.matrix.keyColumnCount(), 0);
            const int col = plan.matrix.infoCount + 1;
            const QRect head = plan.Grid->visualRect(plan.Grid->model()->index(1, col));
            plan.GridMouseDown(Qt::LeftButton, head.center().x(), head.center().y());
            picked = plan.matrix.rememberedKey;
            plan.GotoKeyBtn->click();
        });
        QTest::keyClick(&form, Qt::Key_F7);
        ASSERT_NE(picked, 0);
        EXPECT_EQ(pageCallbacks().currentPage(), pgKeys);
        auto* keys = qobject_cast<TFrameKeysView*>(form.pageWidget(pgKeys));
        ASSERT_NE(keys, nullptr);
        EXPECT_EQ(keys->currentKey(), picked);

        // "Beziehungen ...": the relations listed.
        int listed = 0;
        whenShown<TRelationsForm>([&listed](TRelationsForm& relations) {
            relations.StartBtn->click();
            listed = relations.Grid->cells().rowCount() - 1;
            relations.CloseBtn->click();
        });
        menu(form, "Relations1");
        EXPECT_GT(listed, 0);

        // "Schlüssel und Besitzer ..." of "Extrafenster": the holder of the first line is shown.
        std::int32_t holder = 0;
        auto* poll = new QTimer(&form);
        QObject::connect(poll, &QTimer::timeout, &form, [&form, &holder, poll] {
            TWindowFrame* top = form.TopModalFrame();
            auto* frame =
                top && top->modalLoopRunning() ? qobject_cast<TKeysAndHoldersFrame*>(top->content()) : nullptr;
            if (!frame)
                return;
            poll->stop();
            ASSERT_NE(frame->Grid, nullptr);
            ASSERT_GT(frame->Grid->table()->count(), 1);
            frame->Grid->setRow(1);
            holder = static_cast<std::int32_t>(frame->Grid->table()->row(1)->Tag2);
            frame->GotoPersonBtn->click();
        });
        poll->start(5);
        menu(form, "ExportKeysAndHoldersExcel2");
        delete poll;
        ASSERT_NE(holder, 0);
        EXPECT_EQ(pageCallbacks().currentPage(), pgPersons);

        // "Detailliertes Bearbeitungsprotokoll ...": this month's changes, or the notice that there are none.
        bool shown = false;
        whenShown<TChangeLogForm>([&shown](TChangeLogForm& log) {
            const bool rows = log.Grid->cells().object(0, 1) != 0;
            shown = rows != !log.noResultsPanel->isHidden();
            log.CloseBtn->click();
        });
        menu(form, "ChangeLog1");
        EXPECT_TRUE(shown);
        for (const TDialogRequest& request : dialogs.requests())
            EXPECT_NE(request.kind, TMsgDlgType::Error) << request.text;
    });
}

// "PDF/Drucken" of "Schlüssel und Besitzer" opens the print dialog: the view prints through the window frame it is
// shown in.
TEST_F(AdminViewsWiringTest, KeysAndHoldersPrintsFromItsWindow)
{
    runProgram({"datapath=" + base, "DemoData"}, [this](TClavoraForm& form) {
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        bool printDialog = false;
        auto* printPoll = new QTimer(&form);
        QObject::connect(printPoll, &QTimer::timeout, &form, [&form, &printDialog, printPoll] {
            TWindowFrame* top = form.TopModalFrame();
            if (!top || !top->modalLoopRunning() || !qobject_cast<TPrintSelectFrame*>(top->content()))
                return;
            printPoll->stop();
            printDialog = true;
            top->CloseWithResult(kModalCancel);
        });
        auto* poll = new QTimer(&form);
        QObject::connect(poll, &QTimer::timeout, &form, [&form, poll, printPoll] {
            TWindowFrame* top = form.TopModalFrame();
            auto* view = top && top->modalLoopRunning() ? qobject_cast<TKeysAndHoldersFrame*>(top->content()) : nullptr;
            if (!view)
                return;
            poll->stop();
            printPoll->start(5);
            view->PrintBtn->click();
            printPoll->stop();
            view->EscBtn->click();
        });
        poll->start(5);
        menu(form, "ExportKeysAndHoldersExcel2");
        delete poll;
        delete printPoll;
        EXPECT_TRUE(printDialog);
        EXPECT_EQ(errors(), std::vector<std::string>{});
    });
}

// "Drucken" of the change-log window opens the print dialog in front of it: the window steps aside while the dialog
// of the main window runs, the dialog has the keys (Escape ends it, no second "Drucken"), and the window comes back in
// front with the keys.
TEST_F(AdminViewsWiringTest, TheChangeLogPrintDialogOpensInFrontAndTheWindowComesBack)
{
    runProgram({"datapath=" + base, "DemoData"}, [this](TClavoraForm& form) {
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        bool printShown = false;
        bool logAside = false;
        bool keysInPrint = false;
        bool waitShown = false;
        bool escapeMissed = false;
        bool logBack = false;
        int stage = 0;
        auto* printPoll = new QTimer(&form);
        QObject::connect(printPoll, &QTimer::timeout, &form, [&] {
            TWindowFrame* top = form.TopModalFrame();
            if (!top || !top->modalLoopRunning() || !qobject_cast<TPrintSelectFrame*>(top->content()))
                return;
            if (stage == 1) {
                escapeMissed = true;
                top->CloseWithResult(kModalCancel);
                return;
            }
            stage = 1;
            printShown = true;
            logAside = !changeLogForm()->isVisible() && QApplication::activeModalWidget() == nullptr &&
                       QApplication::activeWindow() == &form;
            const QWidget* focus = QApplication::focusWidget();
            keysInPrint = focus && top->isAncestorOf(focus);
            for (const QWidget* window : QApplication::topLevelWidgets())
                for (const TWaitPanel* panel : window->findChildren<TWaitPanel*>())
                    waitShown = waitShown || panel->isVisible();
            QTest::keyClick(focus ? const_cast<QWidget*>(focus) : static_cast<QWidget*>(&form), Qt::Key_Escape);
        });
        whenShown<TChangeLogForm>([&](TChangeLogForm& log) {
            printPoll->start(5);
            log.PrintBtnClick();
            printPoll->stop();
            logBack =
                log.isVisible() && QApplication::activeModalWidget() == &log && QApplication::activeWindow() == &log;
            log.CloseBtn->click();
        });
        menu(form, "ChangeLog1");
        delete printPoll;
        EXPECT_TRUE(printShown);
        EXPECT_TRUE(logAside);
        EXPECT_TRUE(keysInPrint);
        EXPECT_FALSE(waitShown);
        EXPECT_FALSE(escapeMissed);
        EXPECT_TRUE(logBack);
    });
}

} // namespace
