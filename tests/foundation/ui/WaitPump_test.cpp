// A wait the user may stop at its panel lets the user's input reach the panel alone, so that no command starts under
// it; a box that a timer or a request opens in front of the wait takes its input, and the wait's time limit holds
// while the box stands.
#include "foundation/ErrorUnit.h"
#include "foundation/HelperProcess.h"
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/StoppableWait.h"
#include "foundation/ui/MsgDlgHost.h"
#include "foundation/ui/QtMessagePump.h"
#include "foundation/ui/WaitPanelUnit.h"

#include "support/NeverAnsweringHelper.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QAbstractItemView>
#include <QCompleter>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{

using WaitClock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

class WaitPumpTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_previousPump = messagePump();
        installQtMessagePump();
        installQtDialogs(&m_window);
        installWaitPanelFactory(&m_window);
        setStoppableWaitPanelDelay(0);
        m_window.resize(600, 400);
        m_window.show();
        m_window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    }
    void TearDown() override
    {
        setStoppableWaitPanelDelay(-1);
        setWaitPanelFactory({});
        setDialogHost(nullptr);
        setPlainMessageSink(nullptr);
        setMessagePump(m_previousPump);
    }

    // Another window shown beside the test's window, which keeps the activation (as the basket beside the main window).
    void showBeside(QWidget& other)
    {
        other.resize(300, 200);
        other.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
        m_window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    }

    // The modal window in front, when it is a box.
    static QMessageBox* boxInFront() { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }

    testsupport::TempDir dir;
    QWidget m_window;
    TMessagePumpFn m_previousPump = nullptr;
};

struct TDroppedAnswer : IHelperAnswer {
    char byte = 0;
    char* room(std::size_t& size) override
    {
        size = 1;
        return &byte;
    }
    bool took(std::size_t) override { return true; }
};

QAbstractButton* buttonOfRole(QMessageBox& box, QMessageBox::ButtonRole role)
{
    for (QAbstractButton* button : box.buttons())
        if (box.buttonRole(button) == role && button->isVisible())
            return button;
    return nullptr;
}

// Half a second into a wait on a helper that never answers, with its panel standing, a timer opens a box: its loop
// runs inside the wait's pump. The helper's time limit (1.5 s) passes while the box stands and ends the helper
// there; then the user answers the box as a user does, and the wait ends at once, timed out.
TEST_F(WaitPumpTest, ABoxOpenedDuringAWaitIsAnsweredAndTheWaitStillEnds)
{
    const std::string pids = dir.file("pids");
    const std::string helper = testsupport::neverAnsweringHelper(dir, pids);
    struct Case {
        const char* label;
        std::function<int()> ask;
        std::function<void(QMessageBox&)> answer;
        int expected;
    };
    const Case cases[] = {
        {"an information box, by Return", [] { return showInfo("Die Sitzung endet in einer Minute."); },
         [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }, mrOk},
        {"a question, by a click", [] { return askYesNo("Weiter?"); },
         [](QMessageBox& box) {
             QAbstractButton* yes = buttonOfRole(box, QMessageBox::YesRole);
             ASSERT_NE(yes, nullptr);
             QTest::mouseClick(yes, Qt::LeftButton);
         },
         mrYes},
        {"a question, by Escape", [] { return askYesNo("Weiter?"); },
         [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, mrNo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove(pids);
        int answer = -1;
        bool helperEndedUnderTheBox = false;
        bool answered = false;
        WaitClock::time_point answeredAt;
        WaitClock::time_point boxSeen;
        QTimer::singleShot(500, &m_window, [&] { answer = c.ask(); });
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QMessageBox* box = boxInFront();
            if (!box)
                return;
            const WaitClock::time_point now = WaitClock::now();
            if (!answered) {
                if (boxSeen == WaitClock::time_point())
                    boxSeen = now;
                const std::vector<pid_t> running = testsupport::readHelperPids(pids);
                helperEndedUnderTheBox = running.size() == 2 && testsupport::processEnded(running[0]) &&
                                         testsupport::processEnded(running[1]);
                // A generous bound for a busy machine: the limit is 1.5 s.
                if (!helperEndedUnderTheBox && now - boxSeen < seconds(15))
                    return;
                answered = true;
                answeredAt = now;
                c.answer(*box);
            } else if (now - answeredAt > seconds(3)) {
                box->done(0); // the user's answer was not taken: the box goes without one
            }
        });
        watch.start();
        TDroppedAnswer sink;
        THelperLimits limits;
        limits.timeoutMs = 1500;
        const THelperRun run = runHelperProgram(helper, {}, {}, sink, limits, {true, "Bitte warten"});
        const WaitClock::time_point returned = WaitClock::now();
        watch.stop();
        EXPECT_TRUE(answered) << "a box opened during the wait";
        EXPECT_TRUE(helperEndedUnderTheBox) << "the helper's time limit held while the box stood";
        EXPECT_EQ(answer, c.expected) << "the user's answer was taken";
        EXPECT_EQ(run.end, THelperRun::TEnd::TimedOut);
        EXPECT_LT(returned - answeredAt, seconds(5)) << "the wait ended once the box was answered";
        for (const pid_t pid : testsupport::readHelperPids(pids)) {
            EXPECT_TRUE(testsupport::processEndedWithin(pid, seconds(5))) << pid;
            ::kill(pid, SIGKILL);
        }
        EXPECT_TRUE(m_window.findChildren<TWaitPanel*>().isEmpty());
    }
}

// Under a wait, no key of the window behind it starts anything: an action's key (of the window or of the whole
// program), a shortcut object's, a key to the focused button; the keys go nowhere and Escape still stops the wait. A
// box opened in front of the wait takes its keys.
TEST_F(WaitPumpTest, UnderAWaitNoKeyOfTheWindowBehindStartsACommand)
{
    int fired = 0;
    auto* help = new QAction(&m_window);
    help->setShortcut(QKeySequence(Qt::Key_F1));
    m_window.addAction(help);
    QObject::connect(help, &QAction::triggered, [&fired] { ++fired; });
    auto* everywhere = new QAction(&m_window);
    everywhere->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    everywhere->setShortcutContext(Qt::ApplicationShortcut);
    m_window.addAction(everywhere);
    QObject::connect(everywhere, &QAction::triggered, [&fired] { ++fired; });
    auto* basket = new QShortcut(QKeySequence(Qt::Key_F9), &m_window);
    QObject::connect(basket, &QShortcut::activated, [&fired] { ++fired; });
    auto* save = new QPushButton(QStringLiteral("Speichern"), &m_window);
    QObject::connect(save, &QPushButton::clicked, [&fired] { ++fired; });
    save->show();
    save->setFocus();

    const auto press = [](const QKeySequence& keys) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        if (target)
            QTest::keySequence(target, keys);
    };
    const std::vector<QKeySequence> keys{QKeySequence(Qt::Key_F1), QKeySequence(Qt::CTRL | Qt::Key_N),
                                         QKeySequence(Qt::Key_F9), QKeySequence(Qt::Key_Space)};
    for (const QKeySequence& k : keys) {
        const int before = fired;
        press(k);
        EXPECT_EQ(fired, before + 1) << k.toString().toStdString();
    }
    ASSERT_EQ(fired, static_cast<int>(keys.size())) << "without a wait every key starts its command";
    fired = 0;

    int boxAnswer = -1;
    bool stopped = false;
    QTimer::singleShot(300, &m_window, [&] {
        for (const QKeySequence& k : keys)
            press(k);
        // A box in front of the wait takes its keys.
        QTimer::singleShot(0, &m_window, [&] {
            if (QMessageBox* box = boxInFront()) {
                QTest::keySequence(box, QKeySequence(Qt::Key_Escape));
                if (boxInFront() == box)
                    box->done(0);
            }
        });
        boxAnswer = askYesNo("Weiter?");
        press(QKeySequence(Qt::Key_Escape));
    });
    const WaitClock::time_point until = WaitClock::now() + seconds(20);
    {
        TStoppableWait wait("Bitte warten");
        while (!(stopped = wait.pump()) && WaitClock::now() < until)
            std::this_thread::sleep_for(milliseconds(5));
    }
    EXPECT_EQ(fired, 0) << "a key under the wait started a command";
    EXPECT_EQ(boxAnswer, mrNo) << "the box in front took its keys";
    EXPECT_TRUE(stopped) << "Escape stopped the wait";
}

// A window closed during a wait whose work goes on with another wait (a probe of a helper, then its conversion): the
// close is held until the work is done, so every wait the work begins meanwhile stops at once and the window closes
// after them; once it closed, a wait runs again until its own end.
TEST_F(WaitPumpTest, AWindowClosedDuringAWaitIsNotKeptWaitingByTheWaitsThatFollow)
{
    const std::string pids = dir.file("pids");
    const std::string helper = testsupport::neverAnsweringHelper(dir, pids);
    QWidget asked;
    asked.resize(300, 200);
    asked.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&asked));
    QTimer::singleShot(700, &asked, [&asked] { asked.windowHandle()->close(); }); // as the title bar's button asks
    const auto wait = [&](int limitMs) {
        TDroppedAnswer sink;
        THelperLimits limits;
        limits.timeoutMs = limitMs;
        return runHelperProgram(helper, {}, {}, sink, limits, {true, "Bitte warten"}).end;
    };
    EXPECT_EQ(wait(20000), THelperRun::TEnd::Stopped) << "the close stopped the wait";
    EXPECT_TRUE(asked.isVisible()) << "the window closed inside the wait's pump";
    const WaitClock::time_point begun = WaitClock::now();
    EXPECT_EQ(wait(20000), THelperRun::TEnd::Stopped) << "the next wait ran while the close was held";
    EXPECT_LT(WaitClock::now() - begun, seconds(5));
    for (const WaitClock::time_point until = WaitClock::now() + seconds(10);
         asked.isVisible() && WaitClock::now() < until;)
        QTest::qWait(20);
    EXPECT_FALSE(asked.isVisible()) << "the window closed after the waits";
    EXPECT_EQ(wait(1000), THelperRun::TEnd::TimedOut) << "a wait after the close runs to its own end";
    for (const pid_t pid : testsupport::readHelperPids(pids))
        ::kill(pid, SIGKILL);
}

// A window closed while a box opened in a wait stands (the box in front, the wait behind it): the box keeps its
// question and takes its answer, the wait stops once it is answered, and the window closes after the wait, never
// while the box or the wait stands.
TEST_F(WaitPumpTest, AWindowClosedWhileABoxOfTheWaitStandsClosesAfterTheBoxAndTheWait)
{
    const std::string pids = dir.file("pids");
    const std::string helper = testsupport::neverAnsweringHelper(dir, pids);
    QWidget asked;
    asked.resize(300, 200);
    asked.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&asked));
    int answer = -1;
    bool closedUnderTheBox = false;
    QTimer::singleShot(500, &m_window, [&answer] { answer = askYesNo("Weiter?"); });
    QTimer watch;
    watch.setInterval(20);
    int seen = 0;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QMessageBox* box = boxInFront();
        if (!box)
            return;
        if (++seen == 1) {
            asked.windowHandle()->close(); // as the title bar's button asks
        } else if (seen == 10) {
            closedUnderTheBox = !asked.isVisible();
            QAbstractButton* yes = buttonOfRole(*box, QMessageBox::YesRole);
            if (yes)
                QTest::mouseClick(yes, Qt::LeftButton);
        } else if (seen > 200) {
            box->done(0); // the user's answer was not taken: the box goes without one
        }
    });
    watch.start();
    TDroppedAnswer sink;
    THelperLimits limits;
    limits.timeoutMs = 20000;
    const WaitClock::time_point begun = WaitClock::now();
    const THelperRun run = runHelperProgram(helper, {}, {}, sink, limits, {true, "Bitte warten"});
    watch.stop();
    EXPECT_EQ(answer, mrYes) << "the box took its answer";
    EXPECT_FALSE(closedUnderTheBox);
    EXPECT_EQ(run.end, THelperRun::TEnd::Stopped) << "the close stopped the wait";
    EXPECT_LT(WaitClock::now() - begun, seconds(10));
    EXPECT_TRUE(asked.isVisible()) << "the window closed inside the wait";
    for (const WaitClock::time_point until = WaitClock::now() + seconds(10);
         asked.isVisible() && WaitClock::now() < until;)
        QTest::qWait(20);
    EXPECT_FALSE(asked.isVisible()) << "the window closed after the wait";
    for (const pid_t pid : testsupport::readHelperPids(pids)) {
        EXPECT_TRUE(testsupport::processEndedWithin(pid, seconds(5))) << pid;
        ::kill(pid, SIGKILL);
    }
}

// A wait that pumps until its own end (ms after it began) unless it is stopped first; answers whether it was stopped.
bool waitFor(int ms, const std::function<void()>& during = {})
{
    const WaitClock::time_point end = WaitClock::now() + milliseconds(ms);
    TStoppableWait wait("Bitte warten");
    while (WaitClock::now() < end) {
        if (wait.pump())
            return true;
        if (during)
            during();
        std::this_thread::sleep_for(milliseconds(5));
    }
    return false;
}

// A wait stands in one window (the floor plan converting a door's picture) while the user closes another (the
// basket) as the title bar's button asks: the wait runs on to its own end, the other window closes after it. Before,
// the close pressed the Cancel of whatever panel stood ("Converting the metafile was stopped."). Closing the wait's
// own window still stops it, and the window closes after it.
TEST_F(WaitPumpTest, AWindowClosedDuringAnotherWindowsWaitLeavesThatWaitRunning)
{
    QWidget basket;
    showBeside(basket);
    if (HasFatalFailure())
        return;

    bool closedDuringTheWait = false;
    QTimer::singleShot(300, &basket, [&basket] { basket.windowHandle()->close(); });
    EXPECT_FALSE(waitFor(1500, [&] { closedDuringTheWait = closedDuringTheWait || !basket.isVisible(); }))
        << "another window's close stopped the wait";
    EXPECT_FALSE(closedDuringTheWait) << "the window closed inside the wait's pump";
    for (const WaitClock::time_point until = WaitClock::now() + seconds(10);
         basket.isVisible() && WaitClock::now() < until;)
        QTest::qWait(20);
    EXPECT_FALSE(basket.isVisible()) << "the window closed after the wait";

    QTimer::singleShot(300, &m_window, [this] { m_window.windowHandle()->close(); });
    const WaitClock::time_point begun = WaitClock::now();
    EXPECT_TRUE(waitFor(20000)) << "the close of the wait's own window stopped it";
    EXPECT_LT(WaitClock::now() - begun, seconds(10));
    EXPECT_TRUE(m_window.isVisible()) << "the window closed inside the wait's pump";
    for (const WaitClock::time_point until = WaitClock::now() + seconds(10);
         m_window.isVisible() && WaitClock::now() < until;)
        QTest::qWait(20);
    EXPECT_FALSE(m_window.isVisible()) << "the window closed after its wait";
}

// The close of the wait's window is held, and the work, stopped, opens a window of its own and waits there (a box's
// window asking what to do with what it has): that wait runs to its own end, where before every wait begun while the
// close was held stopped at once. A wait begun in the closing window meanwhile still stops at once.
TEST_F(WaitPumpTest, AWaitInAWindowTheWorkOpensRunsWhileAClosedWindowsCloseIsHeld)
{
    QTimer::singleShot(300, &m_window, [this] { m_window.windowHandle()->close(); });
    ASSERT_TRUE(waitFor(20000)) << "the close stopped the wait";
    ASSERT_TRUE(m_window.isVisible());
    EXPECT_TRUE(waitFor(20000)) << "a wait in the closing window ran while its close was held";

    QWidget opened;
    opened.resize(300, 200);
    opened.show();
    // At once, as the work goes on without a turn of the loop (which would run the held close).
    QApplication::setActiveWindow(&opened);
    ASSERT_EQ(QApplication::activeWindow(), &opened);
    EXPECT_FALSE(waitFor(1000)) << "the wait in the window the work opened stopped";
    EXPECT_TRUE(m_window.isVisible()) << "the window closed inside a wait";
    for (const WaitClock::time_point until = WaitClock::now() + seconds(10);
         m_window.isVisible() && WaitClock::now() < until;)
        QTest::qWait(20);
    EXPECT_FALSE(m_window.isVisible()) << "the window closed after the waits";
}

// A window closed during a wait closes after it, but not under a box the work shows after the wait (its word about the
// wait): what stood in front when the close came is asked, and the box came since. Once the box is answered, it closes.
TEST_F(WaitPumpTest, AWindowsCloseHeldDuringAWaitWaitsForTheBoxTheWorkShowsAfterIt)
{
    QWidget other;
    showBeside(other);
    if (HasFatalFailure())
        return;
    QTimer::singleShot(300, &other, [&other] { other.windowHandle()->close(); });
    ASSERT_FALSE(waitFor(1000)) << "another window's close stopped the wait";
    ASSERT_TRUE(other.isVisible());
    bool closedUnderTheBox = false;
    QTimer::singleShot(0, &m_window, [&] {
        QTest::qWait(300); // the held close's turns come while the box stands
        closedUnderTheBox = !other.isVisible();
        if (QMessageBox* box = boxInFront())
            box->done(0);
    });
    (void)showInfo("Die Umwandlung ist fertig.");
    EXPECT_FALSE(closedUnderTheBox) << "the window closed under the box that came after its close";
    for (const WaitClock::time_point until = WaitClock::now() + seconds(10);
         other.isVisible() && WaitClock::now() < until;)
        QTest::qWait(20);
    EXPECT_FALSE(other.isVisible()) << "the window closed after the box";
}

// A popup in front of a wait counts as in front. A dialog opened during the wait (a file dialog) shows its name
// completion, a popup without a parent: its list takes the keys (Down chooses its first line) and Escape closes it,
// where before the wait took them and Escape stopped it. The dialog deleted with its list up leaves the wait standing
// (no window under destruction is walked: before, the program crashed there). A menu open when a wait begins goes, so
// that it neither covers the panel nor takes the click on its Cancel.
TEST_F(WaitPumpTest, APopupInFrontOfAWaitTakesItsInputAndAPopupBehindItGoes)
{
    int chosenRow = -1;
    bool listShown = false;
    bool listClosedByEscape = false;
    bool stoppedBeforeTheEnd = true;
    QTimer::singleShot(200, &m_window, [&] {
        auto* dialog = new QDialog(&m_window);
        auto* edit = new QLineEdit(dialog);
        auto* completer = new QCompleter(QStringList{QStringLiteral("Plan A"), QStringLiteral("Plan B")}, edit);
        edit->setCompleter(completer);
        QTimer::singleShot(0, dialog, [&, dialog, edit, completer] {
            edit->setFocus();
            QTest::keyClicks(edit, "P");
            QWidget* list = completer->popup();
            listShown = list->isVisible() && !list->parentWidget();
            if (!listShown) {
                dialog->reject();
                return;
            }
            QTest::keyClick(list, Qt::Key_Down);
            chosenRow = static_cast<QAbstractItemView*>(list)->currentIndex().row();
            edit->clear();
            QTest::keyClicks(edit, "P");
            if (list->isVisible()) {
                QTest::keyClick(list, Qt::Key_Escape);
                listClosedByEscape = !list->isVisible();
            }
            edit->clear();
            QTest::keyClicks(edit, "P");
            dialog->deleteLater(); // with its list up
        });
        dialog->exec();
    });
    stoppedBeforeTheEnd = waitFor(3000);
    EXPECT_TRUE(listShown) << "the name completion showed";
    EXPECT_EQ(chosenRow, 0) << "the list took its keys";
    EXPECT_TRUE(listClosedByEscape) << "Escape closed the list";
    EXPECT_FALSE(stoppedBeforeTheEnd) << "a key to the list stopped the wait";

    QMenu menu;
    menu.addAction(QStringLiteral("Warenkorb"));
    menu.popup(m_window.mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    bool clicked = false;
    QTimer::singleShot(300, &m_window, [&] {
        const QList<TWaitPanel*> panels = m_window.findChildren<TWaitPanel*>();
        if (panels.size() == 1 && panels.front()->cancelButton() && !menu.isVisible()) {
            QTest::mouseClick(panels.front()->cancelButton(), Qt::LeftButton);
            clicked = true;
        }
    });
    EXPECT_TRUE(waitFor(20000)) << "the click on Cancel stopped the wait";
    EXPECT_TRUE(clicked) << "the menu stood over the panel";
}

// A wait begun while a box stands (its loop runs the work that waits) stands whole in the box, which grows to hold it:
// before, the box kept its size and the panel's Cancel was a strip at its edge.
TEST_F(WaitPumpTest, AWaitBegunWhileABoxStandsShowsItsCancelWhole)
{
    QRect cancelShown;
    QRect boxArea;
    QTimer::singleShot(0, &m_window, [&] {
        QMessageBox* box = boxInFront();
        if (!box)
            return;
        QApplication::setActiveWindow(box);
        (void)waitFor(600, [&] {
            const QList<TWaitPanel*> panels = box->findChildren<TWaitPanel*>();
            if (panels.size() == 1 && panels.front()->cancelButton()) {
                QPushButton* cancel = panels.front()->cancelButton();
                cancelShown = QRect(cancel->mapTo(box, QPoint(0, 0)), cancel->size());
                boxArea = box->rect();
            }
        });
        box->done(0);
    });
    (void)askYesNo("Weiter?");
    ASSERT_FALSE(cancelShown.isEmpty()) << "no panel stood in the box";
    EXPECT_TRUE(boxArea.contains(cancelShown)) << "the Cancel was cut off";
}

// The display's connection breaks (a closed remote session, an X server that died) while the program works: the
// toolkit ends the program on the spot in its next event processing, and the work below never unwinds (an import pass
// kept none of its rows and told nothing). The pump that finds the display gone ends the program once as a
// terminating signal does, and processes no event again, so that the work unwinds as after the signal. So does the
// table import's pass, which pumps on its own.
TEST_F(WaitPumpTest, APumpThatFindsTheDisplayGoneEndsTheProgramAsASignalDoes)
{
    int ended = 0;
    setDisplayLostHandler([&ended] { ++ended; });
    bool gone = false;
    setDisplayLostProbe([&gone] { return gone; });
    int processed = 0;
    QTimer::singleShot(0, &m_window, [&processed] { ++processed; });
    ProcessMessagesCounted();
    EXPECT_EQ(processed, 1) << "a display that lives: the events run";
    EXPECT_EQ(ended, 0);

    gone = true;
    QTimer::singleShot(0, &m_window, [&processed] { ++processed; });
    ProcessMessagesCounted();
    ProcessMessagesCounted();
    processEventsWhileTheDisplayLives(); // as the table import's pass pumps
    EXPECT_EQ(ended, 1) << "the program's end was asked once";
    EXPECT_EQ(processed, 1) << "an event was processed after the display was gone";

    setDisplayLostProbe({});
    setDisplayLostHandler({});
    QTest::qWait(20);
    EXPECT_EQ(processed, 2);
}

} // namespace
