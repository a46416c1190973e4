// The one way out of a long loop: every "stop" the user has ends the loops that run, and nothing else does.
#include "foundation/BoxesAfterAccess.h"
#include "foundation/LoopRun.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/ui/MsgDlgHost.h"
#include "foundation/ui/WaitPanelUnit.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

// A box of each kind, answered as scripted, inside a loop: which stop the loop.
TEST(LoopRun, ABoxLeftByCancelStopsTheLoopAndNoOtherAnswerDoes)
{
    struct Case {
        const char* name;
        std::function<int()> ask;
        int answer;
        bool stops;
    };
    const std::vector<Case> cases{
        {"OK/Cancel answered Cancel", [] { return askOkCancel("Zeile 2"); }, mrCancel, true},
        {"OK/Cancel closed or Escape", [] { return askOkCancel("Zeile 2"); }, mrNone, true},
        {"OK/Cancel answered OK", [] { return askOkCancel("Zeile 2"); }, mrOk, false},
        {"Yes/Cancel answered Cancel", [] { return askYesCancel("Zeile 2"); }, mrCancel, true},
        {"Yes/No answered No", [] { return askYesNo("Zeile 2"); }, mrNo, false},
        {"Yes/No closed", [] { return askYesNo("Zeile 2"); }, mrNone, false},
        {"an error box", [] { return showError("Zeile 2"); }, mrNone, false},
        {"an error box answered OK", [] { return showError("Zeile 2"); }, mrOk, false},
        {"an error box left by Escape or its close button", [] { return showError("Zeile 2"); }, mrCancel, true},
        {"three captions with Cancel", [] { return askCustom3("Zeile 2", "A", "B", {}, true); }, mrCancel, true},
    };
    for (const Case& c : cases) {
        TScriptedDialogHost host;
        const TScopedDialogHost scope(&host);
        host.answer(c.answer);
        const TLoopRun loop;
        (void)c.ask();
        EXPECT_EQ(loop.stopped(), c.stops) << c.name;
    }
}

TEST(LoopRun, OutsideALoopACancelStopsNothingAndNestedLoopsStopTogether)
{
    TScriptedDialogHost host;
    const TScopedDialogHost scope(&host);
    host.answer(mrCancel);
    EXPECT_EQ(askOkCancel("x"), mrCancel);
    EXPECT_FALSE(loopRunning());
    EXPECT_FALSE(stopRunningLoops());

    const TLoopRun outer;
    {
        const TLoopRun inner;
        host.answer(mrCancel);
        (void)askOkCancel("x");
        EXPECT_TRUE(inner.stopped());
        EXPECT_TRUE(runningLoopStopped());
    }
    EXPECT_TRUE(outer.stopped()) << "the user leaves the work, not one loop of it";
    {
        const TLoopRun later;
        EXPECT_FALSE(later.stopped()) << "a run starts unstopped";
    }
}

// Notices held back until the write access is given back (one per new door or row) are left on any of them: the
// rest are not shown, and that is said once.
TEST(LoopRun, HeldNoticesLeftOnTheSecondShowNoMore)
{
    TScriptedDialogHost host;
    const TScopedDialogHost scope(&host);
    {
        const TBoxesAfterAccess boxes;
        for (int i = 1; i <= 5; ++i)
            EXPECT_EQ(showInfo("Neue Tür angelegt: " + std::to_string(i)), mrOk);
        EXPECT_TRUE(host.requests().empty());
        host.answer(mrOk);
        host.answer(mrCancel);
    }
    ASSERT_EQ(host.requests().size(), 3u);
    EXPECT_EQ(host.requests()[1].text, "Neue Tür angelegt: 2");
    EXPECT_EQ(host.last().text, "Nach 2 von 5 Meldungen abgebrochen: die übrigen werden nicht angezeigt.");
    EXPECT_FALSE(loopRunning());
}

// With the program's boxes, a box that only informs keeps its one button; inside a loop Escape leaves it as Cancel
// (and the loop with it), outside one Escape answers OK as before.
TEST(LoopRun, EscapeOnABoxThatOnlyInformsLeavesTheLoop)
{
    TQtDialogHost qt;
    const TScopedDialogHost scope(&qt);
    const auto pressEscapeOnTheBox = [] {
        QTimer::singleShot(0, [] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            int visibleButtons = 0;
            for (QPushButton* b : box->findChildren<QPushButton*>())
                visibleButtons += b->isVisibleTo(box) ? 1 : 0;
            EXPECT_EQ(visibleButtons, 1);
            QTest::keyClick(box, Qt::Key_Escape);
        });
    };
    pressEscapeOnTheBox();
    EXPECT_EQ(showError("Zeile 2"), mrOk);
    {
        const TLoopRun loop;
        pressEscapeOnTheBox();
        EXPECT_EQ(showError("Zeile 2"), mrCancel);
        EXPECT_TRUE(loop.stopped());
    }
}

// With the program's boxes, a question answered by one of its going-on buttons (clicked or by Enter) leaves the loop
// running: a box that closes after its answer is no window closed by the user.
TEST(LoopRun, ARealBoxAnsweredToGoOnKeepsTheLoopRunning)
{
    TQtDialogHost qt;
    const TScopedDialogHost scope(&qt);
    struct Case {
        const char* name;
        std::function<int()> ask;
        const char* button; // empty: Enter on the box
        int answer;
    };
    const std::vector<Case> cases{
        {"Yes clicked", [] { return msgDlg("Haus A anlegen?", TMsgDlgType::Confirmation, mbYes | mbNo | mbCancel); },
         "Ja", mrYes},
        {"No clicked", [] { return msgDlg("Haus A anlegen?", TMsgDlgType::Confirmation, mbYes | mbNo | mbCancel); },
         "Nein", mrNo},
        {"OK clicked", [] { return askOkCancel("Zeile 2"); }, "OK", mrOk},
        {"Enter on Yes", [] { return msgDlg("Haus A anlegen?", TMsgDlgType::Confirmation, mbYes | mbNo | mbCancel); },
         "", mrYes},
        {"OK of a notice", [] { return showInfo("Neue Tür"); }, "OK", mrOk},
    };
    for (const Case& c : cases) {
        const TLoopRun loop;
        const std::string button = c.button;
        QTimer::singleShot(0, [button] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            if (button.empty()) {
                QTest::keyClick(box, Qt::Key_Return);
                return;
            }
            for (QPushButton* b : box->findChildren<QPushButton*>())
                if (b->isVisibleTo(box) && b->text().remove(QLatin1Char('&')) == QString::fromStdString(button)) {
                    QTest::mouseClick(b, Qt::LeftButton);
                    return;
                }
            ADD_FAILURE() << "no button " << button;
        });
        EXPECT_EQ(c.ask(), c.answer) << c.name;
        EXPECT_FALSE(loop.stopped()) << c.name;
    }
}

TEST(LoopRun, TheWaitPanelsCancelStopsTheLoop)
{
    QWidget window;
    window.resize(600, 400);
    const TLoopRun loop;
    std::unique_ptr<TWaitPanel> panel(showWaitPanel(&window, "Bitte warten", "Abbrechen"));
    ASSERT_NE(panel->cancelButton(), nullptr);
    QTest::mouseClick(panel->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(panel->cancelled());
    EXPECT_TRUE(loop.stopped());
}

// A window's close button stops the loop (the close request of a top-level window, as its title bar's button sends
// it), and so does Escape on a working window; a control closing inside a window does not.
TEST(LoopRun, AWindowsCloseButtonStopsTheLoop)
{
    QWidget window;
    auto* control = new QWidget(&window);
    window.show();
    const TLoopRun loop;
    control->close();
    EXPECT_FALSE(loop.stopped());

    ASSERT_NE(window.windowHandle(), nullptr);
    window.windowHandle()->close();
    EXPECT_TRUE(loop.stopped());
    EXPECT_FALSE(window.isVisible());

    QDialog dialog;
    dialog.show();
    const TLoopRun next;
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(next.stopped()) << "Escape on a window that works";
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
