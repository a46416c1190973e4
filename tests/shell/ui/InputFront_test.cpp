// Whatever stands in front of the user (a wait, a dialog frame running modally in its window, a box, a popup, one
// over another), the keys reach it and the window behind takes no input, after Alt pressed alone and after a click
// into the window behind as well.
#include "foundation/ErrorUnit.h"
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/StoppableWait.h"
#include "foundation/ui/MsgDlgHost.h"
#include "foundation/ui/QtMessagePump.h"
#include "foundation/ui/WaitPanelUnit.h"
#include "shell/ui/ContentFormUnit.h"
#include "shell/ui/WindowFrameUnit.h"

#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace
{

using WaitClock = std::chrono::steady_clock;

void whileRunning(std::function<void()> action)
{
    QTimer::singleShot(0, std::move(action));
}

// The key goes where the keyboard sends it: to the control that has the focus, else the active window.
// The key goes where the keyboard sends it: to an open popup, else the control that has the focus, else the active
// window.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = QApplication::activePopupWidget();
    if (target && target->focusWidget())
        target = target->focusWidget();
    if (!target)
        target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    if (target)
        QTest::keyClick(target, key, modifiers);
}

void pressAltAlone()
{
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    QTest::keyPress(target, Qt::Key_Alt, Qt::AltModifier);
    target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    QTest::keyRelease(target, Qt::Key_Alt, Qt::AltModifier);
}

bool inside(const QWidget* area, const QWidget* control)
{
    return area && control && (control == area || area->isAncestorOf(control));
}

// The main window: a menu command on F9, a list on the page, a field outside the page that no backdrop covers.
struct Desk {
    Desk()
    {
        previousPump = messagePump();
        installQtMessagePump();
        form = new TContentForm;
        form->resize(800, 600);
        installQtDialogs(form);
        installWaitPanelFactory(form);
        setStoppableWaitPanelDelay(0);
        QAction* basket = form->menuBar()->addMenu(QStringLiteral("Ansicht"))->addAction(QStringLiteral("Warenkorb"));
        basket->setShortcut(QKeySequence(Qt::Key_F9));
        QObject::connect(basket, &QAction::triggered, [this] { ++commands; });
        list = new QListWidget(form->clientArea());
        list->addItems({QStringLiteral("GS 1"), QStringLiteral("X 2")});
        list->setCurrentRow(0);
        list->setGeometry(10, 10, 200, 300);
        outside = new QLineEdit;
        form->statusBar()->addWidget(outside);
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form));
        list->setFocus();
    }
    ~Desk()
    {
        delete form.data();
        setStoppableWaitPanelDelay(-1);
        setWaitPanelFactory({});
        setDialogHost(nullptr);
        setPlainMessageSink(nullptr);
        setMessagePump(previousPump);
    }
    Desk(const Desk&) = delete;
    Desk& operator=(const Desk&) = delete;

    // Whether the window behind took any input.
    std::string behindTook() const
    {
        if (commands)
            return "its command ran";
        if (!outside->text().isEmpty())
            return "its field took the keys";
        if (list->currentRow() != 0)
            return "its list took the keys";
        if (focusTaken)
            return "its field took the focus";
        return {};
    }

    QPointer<TContentForm> form;
    QListWidget* list = nullptr;
    QLineEdit* outside = nullptr;
    int commands = 0;
    bool focusTaken = false;
    TMessagePumpFn previousPump = nullptr;
};

// What stands in front while the user acts.
struct Front {
    QWidget* area = nullptr; // takes the keys: Tab stays in it (none for a wait, whose keys only Escape answers)
    bool popup = false;      // keys other than the answer would close it
};

// A way to stand in front: builds its members one over another and runs user in the innermost one's loop; answers
// the key that answered the front ("Escape", "Return"), or nothing when no key did.
using TStack = std::function<std::string(Desk&, const std::function<void(const Front&)>&)>;

// A wait standing in the active window: once its panel stands with its Cancel, user runs inside its pump, as the
// user's input comes; the wait ends after that on its own. Answers whether it was stopped.
bool waitInFront(Desk& desk, const std::function<void()>& user)
{
    bool acted = false;
    bool done = false;
    const WaitClock::time_point until = WaitClock::now() + std::chrono::seconds(20);
    TStoppableWait wait("Bitte warten");
    while (WaitClock::now() < until) {
        if (wait.pump())
            return true;
        if (done)
            return false;
        if (!acted)
            for (const TWaitPanel* panel : desk.form->findChildren<TWaitPanel*>())
                if (panel->isVisible() && panel->cancelButton()) {
                    acted = true;
                    QTimer::singleShot(0, [&] {
                        user();
                        done = true;
                    });
                    break;
                }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

std::string frameAnswer(int result)
{
    return result == kModalCancel ? "Escape" : result == kModalOk ? "Return" : "";
}

TWindowFrame* question(TContentForm* form, bool backdrop)
{
    TWindowFrame* frame = form->NewWindowFrame(backdrop);
    QFrame* panel = frame->AddPanel();
    panel->resize(260, 120);
    auto* edit = new QLineEdit(panel);
    edit->setObjectName(QStringLiteral("questionEdit"));
    edit->setGeometry(10, 10, 200, 24);
    frame->resize(320, 240);
    return frame;
}

// Ends the frame when no key did.
void endFrame(TWindowFrame* frame)
{
    if (!frame->isHidden())
        frame->CloseWithResult(kModalClose);
}

const TStack aWait = [](Desk& desk, const std::function<void(const Front&)>& user) {
    const bool stopped = waitInFront(desk, [&] { user(Front{}); });
    return std::string(stopped ? "Escape" : "");
};

const TStack aFrame = [](Desk& desk, const std::function<void(const Front&)>& user) {
    TWindowFrame* frame = question(desk.form, true);
    whileRunning([&] {
        frame->findChild<QLineEdit*>()->setFocus();
        user(Front{frame});
        endFrame(frame);
    });
    return frameAnswer(frame->ShowModal());
};

// The user prints from the dialog and the work waits on its helper.
const TStack aWaitOverAFrame = [](Desk& desk, const std::function<void(const Front&)>& user) {
    TWindowFrame* frame = question(desk.form, false);
    bool stopped = false;
    whileRunning([&] {
        stopped = waitInFront(desk, [&] { user(Front{}); });
        endFrame(frame);
    });
    (void)frame->ShowModal();
    return std::string(stopped ? "Escape" : "");
};

// A question a timer opens while the work waits ("Dokument speichern?" as the session ends).
const TStack aFrameOverAWait = [](Desk& desk, const std::function<void(const Front&)>& user) {
    int result = 0;
    (void)waitInFront(desk, [&] {
        TWindowFrame* frame = question(desk.form, false);
        whileRunning([&] {
            user(Front{frame});
            endFrame(frame);
        });
        result = frame->ShowModal();
    });
    return frameAnswer(result);
};

// A window of its own (a document) whose question runs over the wait is deleted while the question stands, as the
// program closes it: nothing of it is asked for the keys again, and the wait is in front once more.
const TStack aDeletedWindowsFrameOverAWait = [](Desk& desk, const std::function<void(const Front&)>& user) {
    int result = 0;
    const bool stopped = waitInFront(desk, [&] {
        QPointer<TContentForm> document = new TContentForm;
        document->resize(400, 300);
        document->show();
        TWindowFrame* frame = question(document, false);
        whileRunning([&] {
            document->activateWindow();
            frame->findChild<QLineEdit*>()->setFocus();
            delete document.data();
        });
        result = frame->ShowModal();
        desk.form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(desk.form));
        user(Front{});
    });
    if (result != kModalClose)
        return std::string("the question outlived its window");
    return std::string(stopped ? "Escape" : "");
};

std::string boxAnswer(int result)
{
    return result == mrNo ? "Escape" : result == mrYes ? "Return" : "";
}

// The box's default button is Yes: Return answers it.
int askInFront(const std::function<void(const Front&)>& user)
{
    whileRunning([&user] {
        // The box takes the activation, as the window system gives it.
        QWidget* box = QApplication::activeModalWidget();
        box->activateWindow();
        for (const WaitClock::time_point until = WaitClock::now() + std::chrono::seconds(5);
             QApplication::activeWindow() != box && WaitClock::now() < until;)
            QTest::qWait(10);
        user(Front{box});
        if (QApplication::activeModalWidget() == box)
            static_cast<QMessageBox*>(box)->done(0);
    });
    return askYesNo("Weiter?");
}

const TStack aBoxOverAWait = [](Desk& desk, const std::function<void(const Front&)>& user) {
    int result = 0;
    (void)waitInFront(desk, [&] { result = askInFront(user); });
    return boxAnswer(result);
};

const TStack aBoxOverAFrame = [](Desk& desk, const std::function<void(const Front&)>& user) {
    TWindowFrame* frame = question(desk.form, false);
    int result = 0;
    whileRunning([&] {
        result = askInFront(user);
        endFrame(frame);
    });
    (void)frame->ShowModal();
    return boxAnswer(result);
};

// A menu without an opener that a timer pops up during the wait: Escape closes it, Return takes its first line.
const TStack aMenuOverAWait = [](Desk& desk, const std::function<void(const Front&)>& user) {
    QAction* chosen = nullptr;
    const bool stoppedUnderTheMenu = waitInFront(desk, [&] {
        QMenu menu;
        menu.addAction(QStringLiteral("Warenkorb"));
        whileRunning([&] {
            menu.setActiveAction(menu.actions().front());
            user(Front{nullptr, true});
            menu.close();
        });
        chosen = menu.exec(desk.form->mapToGlobal(QPoint(50, 50)));
    });
    if (stoppedUnderTheMenu)
        return std::string("the wait behind the menu");
    return std::string(chosen ? "Return" : "Escape");
};

// A name completion (a list without an opener) over the question's field: Escape closes the list, the question stays
// and takes the next Escape; the field it completes is deleted with the list up at the end.
const TStack aCompletionOverAFrame = [](Desk& desk, const std::function<void(const Front&)>& user) {
    TWindowFrame* frame = question(desk.form, true);
    auto* edit = frame->findChild<QLineEdit*>();
    auto* completer = new QCompleter(QStringList{QStringLiteral("Plan A"), QStringLiteral("Plan B")}, edit);
    edit->setCompleter(completer);
    std::string answer;
    whileRunning([&] {
        edit->setFocus();
        QTest::keyClicks(edit, "P");
        QWidget* popup = completer->popup();
        if (!popup->isVisible() || popup->parentWidget()) {
            answer = "no list showed";
            endFrame(frame);
            return;
        }
        user(Front{nullptr, true});
        if (popup->isVisible()) {
            answer = "the list stayed";
            endFrame(frame);
            return;
        }
        if (frame->isHidden()) {
            answer = "the key went past the list";
            return;
        }
        QTest::keyClicks(edit, "l");
        delete edit; // with its list up
        press(Qt::Key_Escape);
        answer = frame->isHidden() ? "Escape" : "the question missed its Escape";
        endFrame(frame);
    });
    (void)frame->ShowModal();
    return answer;
};

struct Interruption {
    const char* name;
    std::function<void(Desk&)> act;
};

// Into the window behind as the window system hands a click over: to the window, at the field's place.
void clickBehind(Desk& desk)
{
    QTest::mouseClick(desk.form->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      desk.outside->mapTo(desk.form, desk.outside->rect().center()));
}

} // namespace

TEST(InputFront, TheUserCanAlwaysAnswerWhatIsInFront)
{
    struct Row {
        const char* stack;
        TStack run;
        // What Escape and Return answer; "" where the key answers nothing (Return under a wait).
        const char* escape;
        const char* ret;
        bool popup = false; // Alt and a click beside a popup close it, as they should
    };
    const Row rows[] = {
        {"a wait over the window", aWait, "Escape", ""},
        {"a frame running modally", aFrame, "Escape", "Return"},
        {"a wait begun while a frame runs modally", aWaitOverAFrame, "Escape", ""},
        {"a frame running modally over a wait", aFrameOverAWait, "Escape", "Return"},
        {"a question whose window is deleted over a wait", aDeletedWindowsFrameOverAWait, "Escape", ""},
        {"a box over a wait", aBoxOverAWait, "Escape", "Return"},
        {"a box over a frame", aBoxOverAFrame, "Escape", "Return"},
        {"a menu without an opener over a wait", aMenuOverAWait, "Escape", "Return", true},
        {"a name completion over a frame", aCompletionOverAFrame, "Escape", nullptr, true},
    };
    const Interruption interruptions[] = {
        {"nothing", [](Desk&) {}},
        {"Alt alone", [](Desk&) { pressAltAlone(); }},
        {"a click behind", [](Desk& desk) { clickBehind(desk); }},
        {"a click behind, then Alt alone",
         [](Desk& desk) {
             clickBehind(desk);
             pressAltAlone();
         }},
    };
    for (const Row& row : rows)
        for (const Interruption& interruption : interruptions)
            for (const Qt::Key answer : {Qt::Key_Escape, Qt::Key_Return}) {
                const char* expected = answer == Qt::Key_Escape ? row.escape : row.ret;
                if (!expected || (row.popup && std::string(interruption.name) != "nothing"))
                    continue;
                SCOPED_TRACE(std::string(row.stack) + ", after " + interruption.name + ", " +
                             (answer == Qt::Key_Escape ? "Escape" : "Return"));
                Desk desk;
                const std::string answeredBy = row.run(desk, [&](const Front& front) {
                    interruption.act(desk);
                    desk.focusTaken = QApplication::focusWidget() == desk.outside;
                    if (!front.popup) {
                        press(Qt::Key_Tab);
                        if (front.area) {
                            EXPECT_TRUE(inside(front.area, QApplication::focusWidget())) << "Tab left what is in front";
                        }
                        press(Qt::Key_Tab, Qt::ShiftModifier);
                        press(Qt::Key_F9);
                        press(Qt::Key_X);
                    }
                    press(answer);
                });
                EXPECT_EQ(answeredBy, expected);
                EXPECT_EQ(desk.behindTook(), "") << "the window behind took input";
            }
}
