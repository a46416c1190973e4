// The one way out of a long loop: every "stop" the user has ends the loops that run, and nothing else does.
#include "foundation/BoxesAfterAccess.h"
#include "foundation/HeldLocks.h"
#include "foundation/LoopRun.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/ui/MsgDlgHost.h"
#include "foundation/ui/WaitPanelUnit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>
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
        {"an error box left by Escape or its close button", [] { return showError("Zeile 2"); }, mrCancel, false},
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

// A box that only informs, left by Escape or its close button inside a run, ends the run's notices and nothing else:
// it answers its one button, the work goes on, and the notices held back later in the same work are not shown
// (the note that says so comes once). The questions of the work are still asked, and their Cancel still stops it.
TEST(LoopRun, ANoticeLeftEndsTheNoticesAndTheWorkGoesOn)
{
    TScriptedDialogHost host;
    const TScopedDialogHost scope(&host);
    const TLoopRun work;
    {
        // The check pass's notices (unknown kinds of line), held until its panel is gone.
        const TBoxesAfterAccess checkPass;
        (void)showInfo("Unbekannte Satzart \"X\" gefunden.");
        (void)showInfo("Unbekannte Satzart \"Y\" gefunden.");
        host.answer(mrCancel); // Escape on the first
    }
    EXPECT_FALSE(work.stopped()) << "the import goes on to its second pass";
    EXPECT_TRUE(work.noticesLeft());
    ASSERT_EQ(host.requests().size(), 2u);
    EXPECT_EQ(host.last().text, "Nach 1 von 2 Meldungen abgebrochen: die übrigen werden nicht angezeigt.");
    {
        const TBoxesAfterAccess importPass;
        (void)showInfo("Neue Tür angelegt: 1");
    }
    EXPECT_EQ(host.requests().size(), 2u) << "the second pass's notices are not shown, nor said again";
    showErrorWhenFree("Fehler in Zeile 9");
    EXPECT_EQ(host.requests().size(), 2u) << "nor a row's box shown at once";
    EXPECT_EQ(work.noticesSkipped(), 1u);

    host.answer(mrYes);
    EXPECT_EQ(msgDlg("Gebäude anlegen?", TMsgDlgType::Confirmation, mbYes | mbNo | mbCancel), mrYes);
    EXPECT_FALSE(work.stopped());
    host.answer(mrCancel);
    (void)msgDlg("Gebäude anlegen?", TMsgDlgType::Confirmation, mbYes | mbNo | mbCancel);
    EXPECT_TRUE(work.stopped()) << "a question's Cancel stops the work";
}

// The boxes a run held back until its write access was given back: left on one, the rest are not shown and that is
// said once; where the user had already stopped the run (its panel's Cancel), none is shown and nothing said, the
// run's own account telling what it did.
TEST(LoopRun, HeldBoxesOfARunStoppedBeforeThemAreNotShown)
{
    TScriptedDialogHost host;
    const TScopedDialogHost scope(&host);
    const int access = 0;
    {
        const TLoopRun pass;
        noteWriteAccessHeld(&access, true);
        for (int row = 2; row <= 4; ++row)
            showErrorWhenFree("Fehler in Zeile " + std::to_string(row));
        host.answer(mrOk);
        host.answer(mrCancel);
        noteWriteAccessHeld(&access, false);
        EXPECT_FALSE(pass.stopped());
    }
    ASSERT_EQ(host.requests().size(), 3u);
    EXPECT_EQ(host.last().text, "Nach 2 von 3 Meldungen abgebrochen: die übrigen werden nicht angezeigt.");
    {
        const TLoopRun pass;
        noteWriteAccessHeld(&access, true);
        for (int row = 2; row <= 4; ++row)
            showErrorWhenFree("Fehler in Zeile " + std::to_string(row));
        (void)stopRunningLoops(); // the wait panel's Cancel
        noteWriteAccessHeld(&access, false);
    }
    EXPECT_EQ(host.requests().size(), 3u) << "no \"Nach 0 von 3 Meldungen abgebrochen\"";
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

// With the program's boxes, a box that only informs keeps its one button; inside a loop Escape leaves the loop's
// notices (not its work), outside one Escape answers OK as before.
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
        EXPECT_EQ(showError("Zeile 2"), mrOk) << "the work reads the answer it expects";
        EXPECT_FALSE(loop.stopped());
        EXPECT_TRUE(loop.noticesLeft());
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
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const TLoopRun loop;
    control->close();
    EXPECT_FALSE(loop.stopped());

    ASSERT_NE(window.windowHandle(), nullptr);
    window.windowHandle()->close();
    EXPECT_TRUE(loop.stopped());
    EXPECT_FALSE(window.isVisible());

    QDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    const TLoopRun next;
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(next.stopped()) << "Escape on a window that works";
    EXPECT_FALSE(dialog.isVisible());
}

// Windows that come and go while the work runs in its window stop nothing: a tooltip of one of its controls, a popup
// menu, a form answered OK, a helper window the program shows and closes, a kept form shown again and closed. The
// user closing the working window still stops it.
TEST(LoopRun, OnlyTheUserClosingTheWorkingWindowStopsTheRun)
{
    QDialog working;
    working.resize(400, 300);
    auto* button = new QPushButton(QStringLiteral("Import"), &working);
    button->setToolTip(QStringLiteral("Startet den Import"));
    QWidget keptForm;
    keptForm.show();
    keptForm.hide(); // made once and kept, hidden when the run starts
    working.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&working));
    const TLoopRun run;
    struct Case {
        const char* name;
        std::function<void()> comeAndGo;
    };
    const std::vector<Case> cases{
        {"a tooltip shown and gone",
         [button] {
             QToolTip::showText(button->mapToGlobal(QPoint(2, 2)), button->toolTip(), button);
             EXPECT_TRUE(QTest::qWaitFor([&] { return QToolTip::isVisible(); }));
             QToolTip::hideText();
             EXPECT_TRUE(QTest::qWaitFor([&] { return !QToolTip::isVisible(); }));
         }},
        {"a popup menu opened and left",
         [&working] {
             QMenu menu(&working);
             menu.addAction(QStringLiteral("Kopieren"));
             menu.popup(working.mapToGlobal(QPoint(10, 10)));
             EXPECT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }));
             QTest::keyClick(&menu, Qt::Key_Escape);
             EXPECT_TRUE(QTest::qWaitFor([&] { return !menu.isVisible(); }));
         }},
        {"a form answered OK",
         [&working] {
             QDialog form(&working);
             QTimer::singleShot(0, &form, [&form] { form.accept(); });
             EXPECT_EQ(form.exec(), QDialog::Accepted);
         }},
        {"a helper window closed by the program",
         [] {
             QWidget helper;
             helper.show();
             ASSERT_TRUE(QTest::qWaitForWindowExposed(&helper));
             helper.windowHandle()->close();
         }},
        {"a kept form shown and closed by the program",
         [&keptForm] {
             keptForm.show();
             keptForm.windowHandle()->close();
         }},
    };
    for (const Case& c : cases) {
        c.comeAndGo();
        EXPECT_FALSE(run.stopped()) << c.name;
    }
    working.windowHandle()->close();
    EXPECT_TRUE(run.stopped()) << "the user closed the window the run works in";
}

// The close button of the window a run works in, pressed while one of the run's questions stands over it (the window
// system's request, which the toolkit would drop for a window a box blocks): the run stops, the question is left as
// by Escape, and the window's close goes through. A window opened meanwhile, or a close outside a run, leaves the
// question standing.
TEST(LoopRun, TheWorkingWindowsCloseWhileAQuestionIsOpenStopsTheRun)
{
    TQtDialogHost qt;
    const TScopedDialogHost scope(&qt);
    QDialog working;
    working.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&working));
    const auto answerOk = [] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        QTest::keyClick(box, Qt::Key_Return);
    };
    QTimer::singleShot(0, [&] {
        EXPECT_FALSE(leaveBoxesForClosing(*working.windowHandle())) << "no run";
        answerOk();
    });
    EXPECT_EQ(askOkCancel("Zeile 2: Person anlegen?"), mrOk);

    ASSERT_TRUE(QTest::qWaitForWindowActive(&working));
    const TLoopRun run;
    QWidget helper;
    helper.show();
    QTimer::singleShot(0, [&] {
        EXPECT_FALSE(leaveBoxesForClosing(*helper.windowHandle())) << "a window opened meanwhile";
        EXPECT_NE(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(leaveBoxesForClosing(*working.windowHandle()));
    });
    EXPECT_EQ(askOkCancel("Zeile 3: Person anlegen?"), mrCancel);
    EXPECT_TRUE(run.stopped());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    working.windowHandle()->close(); // the request, let through now
    EXPECT_FALSE(working.isVisible());
}

// A window that refuses to close (its form asks first, or has work of its own to finish).
class TRefusingWindow : public QWidget
{
protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

// The close button of the window a run works in, pressed while one of the run's questions stands over it, where the
// window refuses to close (its form asks first, or has work of its own to finish): the run goes on, and the question
// stands for its answer.
TEST(LoopRun, AWorkingWindowThatRefusesItsCloseKeepsItsRunAndQuestion)
{
    TQtDialogHost qt;
    const TScopedDialogHost scope(&qt);
    TRefusingWindow refusing;
    refusing.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&refusing));
    const TLoopRun run;
    bool questionStood = false;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(leaveBoxesForClosing(*refusing.windowHandle()));
        questionStood = QApplication::activeModalWidget() == box && box->isVisible();
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(askOkCancel("Zeile 3: Person anlegen?"), mrOk);
    EXPECT_TRUE(questionStood);
    EXPECT_FALSE(run.stopped());
    EXPECT_TRUE(refusing.isVisible());
}

// The run works in the window the user worked in as it began. Closing a window standing beside it (a list of demo
// records, the template editor) stops nothing, nor does a close its working window refuses; a nested run works in a
// window of its own, which stops the work while that run lives and nothing once it has ended.
TEST(LoopRun, OnlyAClosedWorkingWindowStopsItsRun)
{
    QWidget main;
    QWidget beside;
    beside.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&beside));
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    {
        const TLoopRun run;
        beside.windowHandle()->close();
        EXPECT_FALSE(run.stopped()) << "a window beside the one the run works in";
        EXPECT_FALSE(beside.isVisible());
        main.windowHandle()->close();
        EXPECT_TRUE(run.stopped());
    }
    {
        TRefusingWindow refusing;
        refusing.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&refusing));
        const TLoopRun run;
        refusing.windowHandle()->close();
        EXPECT_TRUE(refusing.isVisible());
        EXPECT_FALSE(run.stopped()) << "a close that closes nothing";
    }

    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    const TLoopRun outer;
    QWidget records; // a window the work opens, in which an inner run works
    records.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&records));
    {
        const TLoopRun inner;
    }
    records.windowHandle()->close();
    EXPECT_FALSE(outer.stopped()) << "the inner run's window, once that run has ended";
    records.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&records));
    {
        const TLoopRun inner;
        records.windowHandle()->close();
        EXPECT_TRUE(inner.stopped());
    }
    EXPECT_TRUE(outer.stopped()) << "the user leaves the work, not one loop of it";
}

// The window system's close button of a window behind a modal editor whose run shows a notice: the request is taken
// apart from the display as the X11 filter takes it. The main window and a window beside it cannot close (the editor
// holds them back): the notice stays, the run goes on. The editor's own close button leaves the notice, stops the run
// and closes the editor.
TEST(LoopRun, AWindowBehindTheModalEditorStopsNothing)
{
    TQtDialogHost qt;
    const TScopedDialogHost scope(&qt);
    QWidget main;
    QWidget beside;
    beside.show();
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    QDialog editor(&main);
    editor.resize(300, 200);
    bool stoppedWhileBehind = true;
    bool noticeStood = false;
    bool editorClosed = false;
    QTimer::singleShot(0, &editor, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
        const TLoopRun names;
        QTimer::singleShot(0, [&] {
            QWidget* notice = QApplication::activeModalWidget();
            ASSERT_NE(notice, nullptr);
            ASSERT_NE(notice, &editor);
            EXPECT_FALSE(blockedWindowCloseRequested(main.winId()));
            EXPECT_FALSE(blockedWindowCloseRequested(beside.winId()));
            noticeStood = QApplication::activeModalWidget() == notice && notice->isVisible();
            stoppedWhileBehind = names.stopped();
            EXPECT_TRUE(blockedWindowCloseRequested(editor.winId()));
            editor.windowHandle()->close(); // the request, let through now
        });
        (void)showInfo("System1 wird noch verwendet.");
        EXPECT_TRUE(names.stopped());
        editorClosed = !editor.isVisible();
    });
    editor.exec();
    EXPECT_TRUE(noticeStood);
    EXPECT_FALSE(stoppedWhileBehind);
    EXPECT_TRUE(editorClosed);
}

} // namespace
