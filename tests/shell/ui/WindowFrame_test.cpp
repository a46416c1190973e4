// Window frames with their own modal loop, content frames and the backdrop of a content form.
#include "foundation/LngUnit.h"
#include "foundation/MessagePump.h"
#include "foundation/ui/QtMessagePump.h"
#include "foundation/ui/WaitPanelUnit.h"
#include "shell/ui/ContentFormUnit.h"
#include "shell/ui/FrameSwitcher.h"
#include "shell/ui/WindowFrameUnit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QImage>
#include <QKeySequence>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>
#include <set>
#include <gtest/gtest.h>

namespace
{

// Runs the action once the loop that is about to start processes events.
void whileRunning(std::function<void()> action)
{
    // A zero timer fires on the next pass of an event loop, so the action runs inside the
    // ShowModal or exec called after it, not here. Callers mostly capture their locals by
    // reference, which works because that loop runs, and the action with it, before those locals
    // leave scope.
    QTimer::singleShot(0, std::move(action));
}

// Puts a fresh language environment into the global gLngEnv for the length of a scope and restores
// the former pointer on the way out, so tests that follow see the texts they had before.
class ScopedLanguages
{
public:
    ScopedLanguages() : m_saved(gLngEnv) { gLngEnv = m_env.get(); }
    ~ScopedLanguages() { gLngEnv = m_saved; }

private:
    // As a member with its own initializer it exists before the constructor body reads it, and it
    // is destroyed after the destructor body has put the saved pointer back. gLngEnv therefore
    // does not point to a freed environment in between.
    std::unique_ptr<TLngEnvironment> m_env = std::make_unique<TLngEnvironment>();
    TLngEnvironment* m_saved;
};

// Owns one visible form for the length of a test. The form is held through a QPointer because
// several tests delete it themselves: the pointer then becomes null, and the destructor's delete
// of a null pointer does nothing.
struct ShownForm {
    ShownForm()
    {
        // Called again for each form a test makes, so repeated calls within one process have to be
        // harmless.
        installQtMessagePump();
        form = new TContentForm;
        // Later expectations are built on this size, such as the centred frame's left edge at (800
        // - 308) / 2 = 246. A different width here breaks them.
        form->resize(800, 600);
        form->show();
    }
    ~ShownForm() { delete form.data(); }
    QPointer<TContentForm> form;
};

// One way of ending a modal frame: act runs inside the frame's loop, and expected is compared both
// with what ShowModal returns and with the modalResult the frame keeps.
struct ResultCase {
    const char* name;
    std::function<void(TWindowFrame*)> act;
    int expected;
};

// GoogleTest finds this overload through the namespace of ResultCase and prints the case name in
// its messages instead of the raw bytes of the struct, so it has to stay beside the type.
void PrintTo(const ResultCase& c, std::ostream* os)
{
    *os << c.name;
}

class ModalResults : public ::testing::TestWithParam<ResultCase>
{
};

} // namespace

TEST_P(ModalResults, EachWayOfEndingGivesItsCode)
{
    ShownForm shown;
    TWindowFrame* frame = shown.form->NewWindowFrame(false);
    ASSERT_NE(frame, nullptr);
    bool closeHandlerRan = false;
    frame->OnClose = [&](TWindowFrame*) { closeHandlerRan = true; };
    // GetParam is a static function of the test base, so the lambda needs to capture only the
    // frame.
    whileRunning([frame] { GetParam().act(frame); });
    EXPECT_EQ(frame->ShowModal(), GetParam().expected);
    EXPECT_EQ(frame->modalResult(), GetParam().expected);
    if (std::string(GetParam().name) != "ApplicationEnds") { // shutdown ends the loop without hiding the frame
        EXPECT_TRUE(frame->isHidden());
    }
    EXPECT_TRUE(closeHandlerRan);
    // The form's list of modal frames must be empty again after each ending, otherwise a later
    // Escape or a new dialog would meet a frame that no longer runs.
    EXPECT_EQ(shown.form->TopModalFrame(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    WindowFrame, ModalResults,
    ::testing::Values(
        ResultCase{"Ok", [](TWindowFrame* f) { QTest::mouseClick(f->okBtn(), Qt::LeftButton); }, kModalOk},
        ResultCase{"Cancel", [](TWindowFrame* f) { QTest::mouseClick(f->cancelBtn(), Qt::LeftButton); }, kModalCancel},
        ResultCase{"Escape", [](TWindowFrame* f) { QTest::keyClick(f, Qt::Key_Escape); }, kModalCancel},
        ResultCase{"EscapeRoutedByTheForm",
                   [](TWindowFrame* f) {
                       // HandleEscapeKey takes the key by reference and sets it to 0 once it has
                       // used it, which tells the caller not to pass the key on. With one frame
                       // running, the top modal frame is f itself.
                       int key = Qt::Key_Escape;
                       TContentForm::formOf(f->parentWidget())->TopModalFrame()->HandleEscapeKey(key);
                       EXPECT_EQ(key, 0);
                   },
                   kModalCancel},
        ResultCase{"TitleBarClose", [](TWindowFrame* f) { QTest::mouseClick(f->windowCloseBtn(), Qt::LeftButton); },
                   kModalClose},
        ResultCase{
            "AllDialogsEnded",
            [](TWindowFrame* f) { EXPECT_TRUE(TContentForm::formOf(f->parentWidget())->CloseModalFrames(false)); },
            kModalClose},
        ResultCase{"ApplicationEnds",
                   [](TWindowFrame*) {
                       // The flag goes up and down within one action, so it is false again before
                       // the loop gets control back. The loop has to be ended by the change
                       // itself; checking the flag between events would miss it.
                       setApplicationTerminating(true);
                       setApplicationTerminating(false);
                   },
                   kModalClose}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowFrame, DeletingTheFrameOrTheFormWhileTheLoopRunsGivesClose)
{
    // The first pass deletes only the frame, the second the whole form and the frame with it. Both
    // happen while ShowModal is still on the stack of the destroyed object.
    for (bool deleteForm : {false, true}) {
        ShownForm shown;
        QPointer<TWindowFrame> frame = shown.form->NewWindowFrame(true);
        bool closeHandlerRan = false;
        frame->OnClose = [&](TWindowFrame*) { closeHandlerRan = true; };
        QPointer<TContentForm> form = shown.form;
        whileRunning([&] {
            if (deleteForm)
                delete form.data();
            else
                delete frame.data();
        });
        // The loop destroys the object whose method is running, so on return ShowModal has to
        // notice this without reading its own members, and it answers kModalClose.
        EXPECT_EQ(frame->ShowModal(), kModalClose) << deleteForm;
        EXPECT_TRUE(frame.isNull());
        EXPECT_FALSE(closeHandlerRan); // nothing of a destroyed frame is touched
        // Only in the first pass is there still a form to ask; in the second the QPointer is null
        // and these calls would go through a null pointer.
        if (!deleteForm) {
            EXPECT_EQ(form->backdrop(), nullptr) << "the frame's backdrop goes with it";
            EXPECT_TRUE(form->windowFrames().empty());
        }
    }
}

TEST(WindowFrame, NestedLoopsBothEndWhenTheFormIsDestroyed)
{
    ShownForm shown;
    TWindowFrame* outer = shown.form->NewWindowFrame(true);
    int innerResult = 0;
    QPointer<TContentForm> form = shown.form;
    // The outer loop runs this action, which starts the inner loop, and the deletion runs inside
    // that one. Unwinding goes the other way: the inner ShowModal returns first and fills
    // innerResult, then the outer returns, both from frames that are already destroyed.
    whileRunning([&] {
        TWindowFrame* inner = form->NewWindowFrame(true);
        whileRunning([&] { delete form.data(); });
        innerResult = inner->ShowModal();
    });
    EXPECT_EQ(outer->ShowModal(), kModalClose);
    EXPECT_EQ(innerResult, kModalClose);
    EXPECT_TRUE(form.isNull());
    // Each loop has to count itself out even though its frame is gone. A depth left above 0 would
    // keep commands that test the pump blocked for good.
    EXPECT_EQ(messagePumpDepth(), 0);
}

TEST(WindowFrame, EscapeNeedsAUsableCancelButton)
{
    ShownForm shown;
    TWindowFrame* frame = shown.form->NewWindowFrame(false);
    frame->show();
    struct Case {
        std::function<void()> prepare;
        int key;
        bool closes;
    };
    // The closing case stands last because the frame is not shown again between cases: once
    // hidden, it would make the isHidden check of a later case fail. Return is left untouched,
    // since only Escape is answered here.
    const Case cases[] = {
        {[&] { frame->cancelBtn()->setEnabled(false); }, Qt::Key_Escape, false},
        {[&] { frame->cancelBtn()->hide(); }, Qt::Key_Escape, false},
        {[] {}, Qt::Key_Return, false},
        {[] {}, Qt::Key_Escape, true},
    };
    for (const Case& c : cases) {
        // Undoes what the previous case did to the button, so that each case differs from a usable
        // Cancel button by its own change alone.
        frame->cancelBtn()->setEnabled(true);
        frame->cancelBtn()->show();
        c.prepare();
        // A copy, because the call writes to it: 0 afterwards means the key was used, which must
        // agree with the frame being hidden.
        int key = c.key;
        frame->HandleEscapeKey(key);
        EXPECT_EQ(key == 0, c.closes);
        EXPECT_EQ(frame->isHidden(), c.closes);
    }
    EXPECT_EQ(frame->modalResult(), kModalCancel);
}

// A dialog that asks while the work's wait panel stands (the panel lies over the form's content): the form shows no
// teal while the dialog waits for the user, and the panel is back for the rest of the work once it is answered.
TEST(WindowFrame, NoWaitPanelStandsOverOrBesideTheDialog)
{
    ShownForm shown;
    // Pending events are processed first so that shows, hides and layouts have taken effect before
    // the form is rendered into an image. Pixels with exactly the colour (0, 128, 128) are then
    // counted over the whole form.
    const auto tealPixels = [&shown] {
        QCoreApplication::processEvents();
        const QImage shot = shown.form->grab().toImage();
        int count = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                count += shot.pixelColor(x, y) == QColor(0, 128, 128);
        return count;
    };
    TWaitPanel* panel = showWaitPanel(shown.form, "Bitte warten");
    ASSERT_NE(panel, nullptr);
    // Proves that the count can see the panel at all; without it, the 0 expected later would say
    // nothing.
    ASSERT_GT(tealPixels(), 0) << "the panel stands";
    TWindowFrame* frame = shown.form->NewWindowFrame(false);
    // The dialog covers just 200 by 120 pixels of the 800 by 600 form, so a panel still standing
    // beside it would show up in the count.
    frame->setGeometry(10, 10, 200, 120);
    // No count can give -1, so the check for 0 also fails when the action did not run.
    int whileOpen = -1;
    whileRunning([&] {
        whileOpen = tealPixels();
        frame->CloseWithResult(kModalOk);
    });
    EXPECT_EQ(frame->ShowModal(), kModalOk);
    EXPECT_EQ(whileOpen, 0);
    EXPECT_TRUE(panel->isVisible()) << "the work goes on under its panel";
    delete panel;
}

// The flag is raised before ShowModal and no action is queued, so nothing in the test would end a
// loop that did start. ShowModal has to return by itself and leave the frame hidden with
// kModalClose as its result.
TEST(WindowFrame, EndsAtOnceWhenClosingOrTheApplicationEnds)
{
    ShownForm shown;
    TWindowFrame* frame = shown.form->NewWindowFrame(false);
    setApplicationTerminating(true);
    EXPECT_EQ(frame->ShowModal(), kModalClose);
    // The flag is global to the process and has to be lowered again for the tests that follow. The
    // EXPECT before it does not leave the function on failure, so this line is still reached.
    setApplicationTerminating(false);
    EXPECT_EQ(frame->modalResult(), kModalClose);
    EXPECT_TRUE(frame->isHidden());
}

TEST(WindowFrame, CloseQueryVetoKeepsTheFrameOpen)
{
    ShownForm shown;
    TWindowFrame* frame = shown.form->NewWindowFrame(false);
    bool allowClose = false;
    std::vector<int> asked;
    // The handler answers through the allow reference. OK is asked first and refused, so
    // modalResult stays 0 and the frame visible; then allowClose becomes true and Cancel goes
    // through. The handler has by then seen kModalOk and kModalCancel, in that order.
    frame->OnCloseQuery = [&](TWindowFrame*, int result, bool& allow) {
        asked.push_back(result);
        allow = allowClose;
    };
    whileRunning([&] {
        QTest::mouseClick(frame->okBtn(), Qt::LeftButton);
        EXPECT_FALSE(frame->isHidden());
        EXPECT_EQ(frame->modalResult(), 0);
        allowClose = true;
        QTest::mouseClick(frame->cancelBtn(), Qt::LeftButton);
    });
    EXPECT_EQ(frame->ShowModal(), kModalCancel);
    EXPECT_EQ(asked, (std::vector<int>{kModalOk, kModalCancel}));

    // A hidden frame cannot be closed.
    allowClose = true;
    // The query would now allow closing, so the result stays at kModalCancel because the frame is
    // hidden and not because of a veto.
    frame->CloseWithResult(kModalOk);
    EXPECT_EQ(frame->modalResult(), kModalCancel);
}

TEST(WindowFrame, CommandsThatTestThePumpDoNothingWhileAFrameRuns)
{
    ShownForm shown;
    TWindowFrame* frame = shown.form->NewWindowFrame(false);
    int commandRuns = 0;
    // Models a command that refuses to run inside another loop. Called inside the frame's loop it
    // returns early and commandRuns stays 0; called after ShowModal, with the depth back at 0, it
    // counts 1.
    auto command = [&] {
        if (messagePumpDepth() > 0)
            return;
        ++commandRuns;
    };
    int depthInside = 0;
    whileRunning([&] {
        depthInside = messagePumpDepth();
        command();
        frame->CloseWithResult(kModalOk);
    });
    EXPECT_EQ(frame->ShowModal(), kModalOk);
    EXPECT_GT(depthInside, 0);
    EXPECT_EQ(commandRuns, 0);
    EXPECT_EQ(messagePumpDepth(), 0);
    command();
    EXPECT_EQ(commandRuns, 1);
}

TEST(WindowFrame, TwoFramesShareOneBackdropAndTheMenuComesBackAsItWas)
{
    ShownForm shown;
    TContentForm* form = shown.form;
    QMenuBar* menu = form->menuBar();
    QAction* file = menu->addMenu(QStringLiteral("Datei"))->menuAction();
    QAction* extra = menu->addMenu(QStringLiteral("Extras"))->menuAction();
    // Disabled before the backdrop exists, to show that the menu gets back its earlier state item
    // by item and is not simply enabled as a whole.
    extra->setEnabled(false);
    auto* page = new QLabel(QStringLiteral("Seite"), form->clientArea());
    page->show();

    // The backdrop comes with the frame's creation, not with ShowModal: the page is hidden, the
    // menu disabled and a picture in place before a loop has started.
    TWindowFrame* first = form->NewWindowFrame(true);
    const int level = first->backdropLevel();
    ASSERT_NE(level, 0);
    EXPECT_EQ(form->BackdropLevel(), level);
    EXPECT_TRUE(page->isHidden());
    EXPECT_FALSE(file->isEnabled());
    EXPECT_FALSE(form->backdrop()->picture().isNull());

    int innerResult = 0;
    whileRunning([&] {
        // A second frame made while a backdrop stands joins it: it gets the same level instead of
        // a new one. The level is what ties a frame to the backdrop it uses.
        TWindowFrame* second = form->NewWindowFrame(true);
        EXPECT_EQ(second->backdropLevel(), level);
        EXPECT_EQ(form->backdrop()->level(), level);
        whileRunning([&] {
            EXPECT_EQ(form->TopModalFrame(), second);
            EXPECT_EQ(form->modalFrames().size(), 2U);
            second->CloseWithResult(kModalOk);
        });
        innerResult = second->ShowModal();
        // The shared backdrop stays while the other still runs: the window behind takes no clicks beside it.
        EXPECT_NE(form->backdrop(), nullptr);
        EXPECT_EQ(form->BackdropLevel(), level);
        EXPECT_TRUE(page->isHidden());
        EXPECT_FALSE(file->isEnabled());
        EXPECT_EQ(form->TopModalFrame(), first);
        // The second frame goes before the first one closes, so the checks after the outer loop
        // see the backdrop released by its last user: the page is back and the Datei menu enabled.
        delete second;
        first->CloseWithResult(kModalCancel);
    });
    EXPECT_EQ(first->ShowModal(), kModalCancel);
    EXPECT_EQ(innerResult, kModalOk);
    EXPECT_FALSE(page->isHidden());
    EXPECT_TRUE(file->isEnabled());
    EXPECT_FALSE(extra->isEnabled()) << "a menu item disabled before stays disabled";
}

TEST(WindowFrame, KeptBackdropIsRemovedByTheCaller)
{
    ShownForm shown;
    TWindowFrame* frame = shown.form->NewWindowFrame(true);
    // With this set, the end of the loop leaves the backdrop standing, and whoever asked for it
    // has to call RemoveBackdrop afterwards.
    frame->setKeepBackdrop(true);
    whileRunning([&] { frame->CloseWithResult(kModalOk); });
    EXPECT_EQ(frame->ShowModal(), kModalOk);
    EXPECT_NE(shown.form->backdrop(), nullptr);

    // One above the current level matches no backdrop, so the call must free nothing and must also
    // leave the caller's variable unchanged. A level of 0 means no backdrop and is ignored as
    // well.
    int stale = frame->backdropLevel() + 1;
    int none = 0;
    shown.form->FreeBackdrop(stale);
    shown.form->FreeBackdrop(none);
    EXPECT_NE(shown.form->backdrop(), nullptr) << "a stale level or 0 frees nothing";
    EXPECT_EQ(stale, frame->backdropLevel() + 1);

    // Frees the backdrop belonging to the frame's own level and resets that level to 0, so the
    // frame no longer refers to it.
    frame->RemoveBackdrop();
    EXPECT_EQ(shown.form->backdrop(), nullptr);
    EXPECT_EQ(frame->backdropLevel(), 0);
}

TEST(WindowFrame, BackdropHidesWhenTheWindowGrowsPastThePicture)
{
    ShownForm shown;
    TWindowFrame* frame = shown.form->NewWindowFrame(true);
    TUnsharpImage* backdrop = shown.form->backdrop();
    const QSize client = shown.form->clientArea()->size();
    const QSize formSize = shown.form->size();
    EXPECT_EQ(backdrop->size(), client);
    struct Step {
        int grow;
        bool visible;
    };
    // The picture was made for the original client size. At 800 + 9 = 809 pixels wide the backdrop
    // still stands, at 810 it hides, and back at 800 it shows again, so hiding is not final.
    for (Step step : {Step{9, true}, Step{10, false}, Step{0, true}}) {
        shown.form->resize(formSize.width() + step.grow, formSize.height());
        EXPECT_EQ(!backdrop->isHidden(), step.visible) << step.grow;
    }
    delete frame;
}

TEST(WindowFrame, NoFrameIsMadeWhileTheFormIsDestroyed)
{
    ShownForm shown;
    TWindowFrame* modeless = shown.form->NewWindowFrame(false);
    modeless->show();
    // Enters the frame in the modal list by hand, without a loop, so that destroying the form
    // closes it and runs its OnClose handler.
    shown.form->AddModalFrame(modeless);
    // Starts as true so that the test also fails when the handler does not run. The handler asks
    // the form for a frame in the middle of its destruction and must get null, since a new frame
    // would belong to a form that is going away.
    bool gotFrame = true;
    TContentForm* form = shown.form;
    modeless->OnClose = [&](TWindowFrame*) { gotFrame = form->NewWindowFrame(false) != nullptr; };
    delete shown.form.data();
    EXPECT_FALSE(gotFrame);
}

TEST(WindowFrame, FreeOnPurgeFramesGoAtTheNextNewFrame)
{
    ShownForm shown;
    QPointer<TWindowFrame> old = shown.form->NewWindowFrame(false);
    QPointer<TWindowFrame> kept = shown.form->NewWindowFrame(false);
    // Marking the frame does not delete it yet. The purge happens in the next NewWindowFrame call,
    // which removes old, leaves the unmarked one and appends the new frame behind it.
    old->setFreeOnPurge(true);
    TWindowFrame* fresh = shown.form->NewWindowFrame(false);
    EXPECT_TRUE(old.isNull());
    EXPECT_FALSE(kept.isNull());
    EXPECT_EQ(shown.form->windowFrames(), (std::vector<TWindowFrame*>{kept.data(), fresh}));
}

TEST(WindowFrame, CaptionHasTwoLeadingSpaces)
{
    // Declared before the form so that it is destroyed after it: the form and its frames still
    // find the environment while they are taken down.
    ScopedLanguages languages;
    ShownForm shown;
    TWindowFrame* frame = shown.form->NewWindowFrame(false);
    frame->SetCaption("Einstellungen");
    EXPECT_EQ(frame->windowBar()->text(), QStringLiteral("  Einstellungen"));
    EXPECT_EQ(frame->cancelBtn()->text(), QStringLiteral("Abbrechen"));
}

TEST(WindowFrame, ContentFitsAndFullScreenRestoresThePlace)
{
    ShownForm shown;
    auto* content = new TContentFrame(shown.form, QSize(300, 200));
    TWindowFrame* frame = ShowInWindowFrame(content, shown.form, 2, false);
    ASSERT_NE(frame, nullptr);
    frame->show(); // a hidden widget lays out its children when shown
    EXPECT_EQ(content->hostFrame(), frame);
    EXPECT_EQ(frame->content(), content);
    // The frame is sized round its content: 300 + 8 = 308 wide and 200 + 8 + 34 + 56 = 298 high.
    EXPECT_EQ(frame->size(), QSize(308, 200 + 8 + 34 + 56));
    frame->Centre();
    const QRect centred = frame->geometry();
    EXPECT_EQ(centred.topLeft(), QPoint((800 - 308) / 2, (shown.form->clientArea()->height() - 298) / 2));

    frame->FullscreenBtnClick();
    EXPECT_EQ(frame->placement(), PlacementFill);
    EXPECT_EQ(frame->geometry(), shown.form->clientArea()->rect());
    // In full screen the edges take 4 pixels instead of 8, so the content becomes 796 wide; 34 and
    // 56 still come off the height.
    EXPECT_EQ(content->size(), QSize(800 - 4, shown.form->clientArea()->height() - 4 - 34 - 56));
    // The second click returns to the rectangle stored on entering full screen, so the geometry
    // has to match the centred one exactly.
    frame->FullscreenBtnClick();
    EXPECT_EQ(frame->placement(), PlacementCentre);
    EXPECT_EQ(frame->geometry(), centred);

    // The title bar's double click toggles full screen once the button is offered.
    frame->WindowBarDblClick();
    // The button is still hidden, so the double click is ignored and the placement stays as it
    // was.
    EXPECT_EQ(frame->placement(), PlacementCentre);
    frame->fullscreenBtn()->show();
    frame->WindowBarDblClick();
    EXPECT_EQ(frame->placement(), PlacementFill);
    frame->WindowBarDblClick();
    EXPECT_EQ(frame->geometry(), centred);

    // Deleting the content from outside must clear the frame's pointer to it, as the frame itself
    // lives on.
    delete content;
    EXPECT_EQ(frame->content(), nullptr);
    EXPECT_EQ(ShowInWindowFrame(nullptr, shown.form, 2, false), nullptr);
    // A plain widget belongs to no content form, so there is nothing to make a frame on and the
    // answer is null, the same as for a null content.
    QWidget plain;
    EXPECT_EQ(ShowInWindowFrame(new TContentFrame(&plain), &plain, 2, false), nullptr);
}

TEST(WindowFrame, LeavingFullScreenWithoutASavedPlaceDoesNothing)
{
    ShownForm shown;
    TWindowFrame* frame = shown.form->NewWindowFrame(false);
    // Sets the placement directly instead of going through FullscreenBtnClick, so no rectangle has
    // been saved to return to.
    frame->setPlacement(PlacementFill);
    frame->setGeometry(1, 2, 300, 200);
    frame->LeaveFullScreen(); // the saved rectangle is still empty
    EXPECT_EQ(frame->placement(), PlacementFill);
    EXPECT_EQ(frame->geometry(), QRect(1, 2, 300, 200));
}

TEST(WindowFrame, DraggingSnapsBackIntoTheWindow)
{
    ShownForm shown;
    TWindowFrame* frame = shown.form->NewWindowFrame(false);
    frame->show();
    frame->move(100, 100);
    // The mouse moves from y 10 to y -101, which is 111 up, and takes the frame from 100 to -11.
    // The frame may leave the window during the drag; only the release brings the top back to 0,
    // while x stays at 100.
    frame->WindowBarMouseDown(50, 10);
    frame->WindowBarMouseMove(50, -101, true); // Top -11
    EXPECT_EQ(frame->y(), -11);
    frame->WindowBarMouseUp();
    EXPECT_EQ(frame->pos(), QPoint(100, 0));
    EXPECT_FALSE(frame->dragging());
    frame->WindowBarMouseMove(0, 0, true); // no drag: nothing moves
    EXPECT_EQ(frame->pos(), QPoint(100, 0));
}

TEST(WindowFrame, PanelsGoBelowTheTitleBarAndAMemoFillsTheWindow)
{
    ShownForm shown;
    TWindowFrame* frame = shown.form->NewWindowFrame(false);
    frame->show();
    QFrame* panel = frame->AddPanel();
    EXPECT_EQ(panel->parentWidget(), frame->fullPanel());
    EXPECT_EQ(panel->y(), frame->windowBar()->y() + 34 + 4);
    QPlainTextEdit* memo = frame->AddMemo();
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height, hence
    // the + 1 here and in the checks below.
    EXPECT_EQ(memo->geometry().top(), frame->windowBar()->geometry().bottom() + 1);
    EXPECT_EQ(memo->geometry().bottom() + 1, frame->footPanel()->y());
    // Without the foot the memo reaches down to 2 pixels above the frame's lower edge. The resize
    // makes the frame lay itself out again.
    frame->footPanel()->hide();
    frame->resize(600, 400);
    EXPECT_EQ(memo->geometry().bottom() + 1 + 2, frame->height());
}

TEST(WindowFrame, HostEnabling)
{
    ShownForm shown;
    auto* content = new TContentFrame(shown.form);
    // The return value tells whether something changed: false while the content has no host frame,
    // true when the frame goes from enabled to disabled, false again when it is already disabled,
    // and false for null.
    EXPECT_FALSE(SetHostWindowFrameEnabled(content, false));
    TWindowFrame* frame = ShowInWindowFrame(content, shown.form, 1, false);
    EXPECT_TRUE(SetHostWindowFrameEnabled(content, false));
    EXPECT_FALSE(frame->isEnabled());
    EXPECT_FALSE(SetHostWindowFrameEnabled(content, false));
    EXPECT_FALSE(SetHostWindowFrameEnabled(nullptr, true));
}

namespace
{

// A main window as the program has one: a menu command on F9, a list on the page that has the focus, and a field
// outside the page area that no backdrop covers.
struct KeyboardForm : ShownForm {
    KeyboardForm()
    {
        basket = form->menuBar()->addMenu(QStringLiteral("Ansicht"))->addAction(QStringLiteral("Warenkorb"));
        basket->setShortcut(QKeySequence(Qt::Key_F9));
        // The lambda keeps the address of this object, which stays valid because each test holds
        // the form as a local and does not move it.
        QObject::connect(basket, &QAction::triggered, [this] { ++basketShown; });
        list = new QListWidget(form->clientArea());
        list->addItem(QStringLiteral("GS 1"));
        list->setGeometry(10, 10, 200, 300);
        list->show();
        // Made without a parent; addWidget hands it to the status bar, which then deletes it
        // together with the form.
        outside = new QLineEdit;
        form->statusBar()->addWidget(outside);
        form->activateWindow();
        // Activation arrives through the window system and takes time, and the application has no
        // focus widget until the window is active. Without the wait, the focus set on the list
        // might not count yet when a dialog opens.
        EXPECT_TRUE(QTest::qWaitForWindowActive(form));
        list->setFocus();
    }
    QAction* basket = nullptr;
    int basketShown = 0;
    QListWidget* list = nullptr;
    QLineEdit* outside = nullptr;
};

// The key goes where the keyboard sends it: to the control that has the focus.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Looked up anew for each key, since the previous key may have moved the focus. With no focus
    // widget the active window receives the key.
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target ? target : QApplication::activeWindow(), key, modifiers);
}

bool inside(const QWidget* frame, const QWidget* control)
{
    // No focus at all counts as outside. The frame is compared separately because isAncestorOf
    // does not count a widget as its own ancestor.
    return control && (control == frame || frame->isAncestorOf(control));
}

// A dialog's controls: a line edit, a check box, a push button and a combo box, on a content frame or a panel.
std::vector<QWidget*> addControls(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    auto* check = new QCheckBox(QStringLiteral("Querformat"), parent);
    auto* button = new QPushButton(QStringLiteral("Vorlage ..."), parent);
    auto* combo = new QComboBox(parent);
    combo->addItem(QStringLiteral("Standard"));
    int top = 10;
    for (QWidget* control : std::initializer_list<QWidget*>{edit, check, button, combo}) {
        // The tops are 10, 40, 70 and 100, so the last control ends at 124 and fits into the 150
        // pixels of height that both fill functions provide.
        control->setGeometry(10, top, 200, 24);
        control->show();
        top += 30;
    }
    // The order is relied on by the tests: index 0 is the line edit, 1 the check box and 2 the
    // push button.
    return {edit, check, button, combo};
}

// One kind of dialog for the keyboard tests: whether it has a backdrop, and the function that puts
// the controls on a given frame and returns them.
struct DialogCase {
    const char* name;
    bool backdrop;
    std::function<std::vector<QWidget*>(TWindowFrame*)> fill;
};

void PrintTo(const DialogCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<QWidget*> fillContent(TWindowFrame* frame)
{
    // The content starts as a child of the client area, and SetContent moves it into the frame.
    // The tests depend on that move, as they look for the focus among the frame's descendants.
    auto* content = new TContentFrame(TContentForm::formOf(frame->parentWidget())->clientArea(), QSize(260, 150));
    std::vector<QWidget*> controls = addControls(content);
    frame->SetContent(content, true);
    return controls;
}

std::vector<QWidget*> fillPanel(TWindowFrame* frame)
{
    // The same controls without a content frame, so that keyboard handling is also tested for a
    // frame whose content() was not set.
    QFrame* panel = frame->AddPanel();
    panel->resize(260, 150);
    return addControls(panel);
}

class DialogKeys : public ::testing::TestWithParam<DialogCase>
{
};

} // namespace

TEST_P(DialogKeys, TabGoesRoundTheDialogAndReachesEveryButton)
{
    KeyboardForm shown;
    TWindowFrame* frame = shown.form->NewWindowFrame(GetParam().backdrop);
    const std::vector<QWidget*> controls = GetParam().fill(frame);
    std::vector<QWidget*> expected = controls;
    expected.insert(expected.end(), {frame->okBtn(), frame->cancelBtn(), frame->windowCloseBtn()});
    frame->resize(320, 320);
    whileRunning([&] {
        controls.front()->setFocus();
        for (const Qt::KeyboardModifiers modifiers : {Qt::NoModifier, Qt::ShiftModifier}) {
            std::set<QWidget*> reached;
            // Seven widgets are expected, four controls and three buttons, so 14 presses go round
            // about twice in each direction. Each press must stay in the dialog, and the set then
            // shows whether one of the seven was skipped.
            for (std::size_t i = 0; i < 2 * expected.size(); ++i) {
                press(Qt::Key_Tab, modifiers);
                QWidget* focus = QApplication::focusWidget();
                EXPECT_TRUE(inside(frame, focus))
                    << "Tab left the dialog for " << (focus ? focus->metaObject()->className() : "nothing");
                reached.insert(focus);
            }
            for (QWidget* control : expected)
                EXPECT_TRUE(reached.count(control) == 1)
                    << control->metaObject()->className() << " never reached, modifiers " << modifiers;
        }
        press(Qt::Key_Escape);
    });
    EXPECT_EQ(frame->ShowModal(), kModalCancel);
}

TEST_P(DialogKeys, ReturnPressesTheFocusedButtonOrElseOk)
{
    struct Case {
        const char* focus; // "first" control, or the footer's "ok"/"cancel", or the content's push "button"
        Qt::Key key;
        bool okEnabled;
        int expected; // 0: the dialog stays open
    };
    // A focused Cancel or push button takes Return for itself, while the edit and the check box
    // leave it to OK. With OK disabled, Return does nothing. The push button's case expects 0
    // because its click is no answer to the dialog.
    const Case cases[] = {
        {"first", Qt::Key_Return, true, kModalOk}, {"first", Qt::Key_Enter, true, kModalOk},
        {"check", Qt::Key_Return, true, kModalOk}, {"cancel", Qt::Key_Return, true, kModalCancel},
        {"ok", Qt::Key_Return, true, kModalOk},    {"first", Qt::Key_Return, false, 0},
        {"button", Qt::Key_Return, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.focus) + (c.okEnabled ? "" : ", OK disabled"));
        KeyboardForm shown;
        TWindowFrame* frame = shown.form->NewWindowFrame(GetParam().backdrop);
        const std::vector<QWidget*> controls = GetParam().fill(frame);
        frame->okBtn()->setEnabled(c.okEnabled);
        int templateEdits = 0;
        QObject::connect(qobject_cast<QPushButton*>(controls[2]), &QPushButton::clicked, [&] { ++templateEdits; });
        const std::map<std::string, QWidget*> targets = {{"first", controls[0]},
                                                         {"check", controls[1]},
                                                         {"button", controls[2]},
                                                         {"ok", frame->okBtn()},
                                                         {"cancel", frame->cancelBtn()}};
        whileRunning([&] {
            targets.at(c.focus)->setFocus();
            // Qt::Key_Enter is the key of the numeric keypad and arrives with the keypad modifier,
            // unlike Qt::Key_Return.
            press(c.key, c.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            EXPECT_EQ(frame->isHidden(), c.expected != 0);
            // Ends the loop in the cases where the dialog is meant to stay open, which is why an
            // expected 0 is compared with kModalClose below. It also keeps a failing case from
            // hanging.
            if (!frame->isHidden())
                frame->CloseWithResult(kModalClose);
        });
        EXPECT_EQ(frame->ShowModal(), c.expected != 0 ? c.expected : kModalClose);
        EXPECT_EQ(templateEdits, std::string(c.focus) == "button" ? 1 : 0) << "a focused button takes Return";
    }
}

// Ended by Return or Escape, or by OK after a window of its own (a file dialog) was opened and closed on the way.
TEST_P(DialogKeys, AfterTheDialogTheFocusIsBackAndTheWindowsShortcutsWork)
{
    // The 0 is no key code here but selects the pass in which another window is opened and closed
    // before the frame is ended with OK.
    for (const int end : {int(Qt::Key_Return), int(Qt::Key_Escape), 0}) {
        SCOPED_TRACE(end == 0 ? std::string("a window of its own") : "key " + std::to_string(end));
        KeyboardForm shown;
        TWindowFrame* frame = shown.form->NewWindowFrame(GetParam().backdrop);
        const std::vector<QWidget*> controls = GetParam().fill(frame);
        whileRunning([&] {
            EXPECT_TRUE(inside(frame, QApplication::focusWidget())) << "the dialog has the keys from the start";
            if (end == 0) {
                QDialog save(shown.form);
                save.show();
                EXPECT_TRUE(QTest::qWaitForWindowActive(&save));
                save.accept();
                frame->CloseWithResult(kModalOk);
            } else {
                press(Qt::Key(end));
            }
            // Serves as a failure mark: kModalClose is returned only if the key did not end the
            // dialog, and the check on ShowModal rejects it.
            if (!frame->isHidden())
                frame->CloseWithResult(kModalClose);
        });
        EXPECT_NE(frame->ShowModal(), kModalClose);
        // The extra window may have taken the activation, so the test waits for the form to be
        // active before it reads the focus. The list had the focus before the dialog and must have
        // it again.
        EXPECT_TRUE(QTest::qWaitForWindowActive(shown.form));
        EXPECT_EQ(QApplication::focusWidget(), shown.list);
        press(Qt::Key_F9);
        EXPECT_EQ(shown.basketShown, 1);
    }
}

// A dialog opened over another (the window after a document over the view that printed it) gives the keys back to
// the one below, also when the focus had left it for the window itself (a wait panel between them) or a control
// behind it: its Escape then closes it.
TEST_P(DialogKeys, ADialogOverAnotherGivesTheKeysBackToTheOneBelow)
{
    for (const bool onWindow : {true, false}) {
        SCOPED_TRACE(onWindow ? "focus on the window" : "focus on a control behind");
        KeyboardForm shown;
        TWindowFrame* below = shown.form->NewWindowFrame(GetParam().backdrop);
        (void)GetParam().fill(below);
        bool keysBack = false;
        whileRunning([&] {
            // Takes the focus out of the lower dialog before the upper one is made. Giving the
            // keys back to whatever had them last would send them to the window or the list, so
            // the lower dialog has to be preferred.
            if (onWindow)
                shown.form->setFocus();
            else
                shown.list->setFocus();
            TWindowFrame* over = shown.form->NewWindowFrame(false);
            (void)fillPanel(over);
            whileRunning([] { press(Qt::Key_Escape); });
            EXPECT_EQ(over->ShowModal(), kModalCancel);
            keysBack = inside(below, QApplication::focusWidget());
            // Goes to whatever has the focus now, so the lower dialog ends with kModalCancel only
            // if the keys really came back to it.
            press(Qt::Key_Escape);
            if (!below->isHidden())
                below->CloseWithResult(kModalClose);
        });
        EXPECT_EQ(below->ShowModal(), kModalCancel);
        EXPECT_TRUE(keysBack);
    }
}

// A question over a window whose "Close" button answers Escape (the document's "keep or delete" over the list
// that printed it): Escape closes the question in front, as its close button does, also without a foot with
// Cancel, and the window behind stays until the next Escape.
TEST_P(DialogKeys, EscapeClosesTheQuestionInFrontNeverTheWindowBehind)
{
    KeyboardForm shown;
    TWindowFrame* below = shown.form->NewWindowFrame(GetParam().backdrop);
    const std::vector<QWidget*> controls = GetParam().fill(below);
    auto* close = new QPushButton(QStringLiteral("Schließen"), controls.front()->parentWidget());
    // A button's shortcut is active for its whole window, so this one could answer an Escape that
    // is meant for the question in front.
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    close->show();
    int closed = 0;
    QObject::connect(close, &QPushButton::clicked, [&] {
        ++closed;
        below->CloseWithResult(kModalCancel);
    });
    int answer = 0;
    whileRunning([&] {
        TWindowFrame* question = shown.form->NewWindowFrame(false);
        const std::vector<QWidget*> buttons = fillPanel(question);
        // Hides the Cancel button along with the foot, so Escape has no such button to use and has
        // to end the question with kModalClose, as the title bar's button does.
        question->footPanel()->hide();
        whileRunning([&] {
            press(Qt::Key_Escape);
            QTest::qWait(300); // a button's shortcut clicks it a moment later
            EXPECT_EQ(closed, 0) << "the window behind the question closed";
            // Ends a question that ignored Escape with kModalOk, which differs from the expected
            // kModalClose and so shows up in answer.
            if (!question->isHidden())
                question->CloseWithResult(kModalOk);
        });
        answer = question->ShowModal(buttons[2]);
        EXPECT_FALSE(below->isHidden());
        press(Qt::Key_Escape);
        QTest::qWait(300);
        if (!below->isHidden())
            below->CloseWithResult(kModalClose);
    });
    EXPECT_EQ(below->ShowModal(), kModalCancel);
    EXPECT_EQ(answer, kModalClose);
    EXPECT_EQ(closed, 1) << "the window's own Escape after the question";
}

// A dialog that waits for its user ("Dokument speichern?") blocks the window behind it: the window's shortcut, a
// click into its menu bar and into a field beside the dialog start nothing and take no keys, while the dialog's own
// controls and the windows it opens keep theirs. After it, the window is the window again.
TEST_P(DialogKeys, TheDialogBlocksTheWindowBehindIt)
{
    KeyboardForm shown;
    TWindowFrame* frame = shown.form->NewWindowFrame(GetParam().backdrop);
    const std::vector<QWidget*> controls = GetParam().fill(frame);
    // Clicked as the window system hands a click over: to the window, at the control's place.
    const auto click = [&shown](QWidget* control, QPoint at) {
        QTest::mouseClick(shown.form->windowHandle(), Qt::LeftButton, Qt::NoModifier, control->mapTo(shown.form, at));
    };
    whileRunning([&] {
        press(Qt::Key_F9);
        QMenuBar* bar = shown.form->menuBar();
        // Aims at the middle of the first menu's entry, where a click would normally open its
        // popup; a null active popup afterwards shows that the click was swallowed.
        click(bar, bar->actionGeometry(bar->actions().front()).center());
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the menu opened";
        click(shown.outside, shown.outside->rect().center());
        EXPECT_TRUE(inside(frame, QApplication::focusWidget())) << "the field behind took the keys";
        auto* edit = qobject_cast<QLineEdit*>(controls.front());
        click(edit, edit->rect().center());
        EXPECT_EQ(QApplication::focusWidget(), edit);
        QTest::keyClicks(edit, "A4");
        EXPECT_EQ(edit->text(), "A4") << "the dialog's own field";
        // A real window on top of the dialog with a loop of its own. The block on the window
        // behind must not reach it, so its Escape has to end it with Rejected.
        QDialog box(frame);
        whileRunning([&box] {
            QTest::keyClick(&box, Qt::Key_Escape);
            if (box.isVisible())
                box.done(7);
        });
        EXPECT_EQ(box.exec(), QDialog::Rejected) << "a box of the dialog takes its keys";
        frame->CloseWithResult(kModalOk);
    });
    EXPECT_EQ(frame->ShowModal(), kModalOk);
    EXPECT_EQ(shown.basketShown, 0) << "the window's command ran behind the dialog";
    EXPECT_TRUE(QTest::qWaitForWindowActive(shown.form));
    press(Qt::Key_F9);
    EXPECT_EQ(shown.basketShown, 1);
}

// Alt pressed alone, as the keyboard sends it: the menu bar takes the keys when it is released.
void pressAltAlone()
{
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    QTest::keyPress(target, Qt::Key_Alt, Qt::AltModifier);
    // Looked up again because the press may already have moved the focus, and the release has to
    // go where the keyboard would send it then.
    target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    QTest::keyRelease(target, Qt::Key_Alt, Qt::AltModifier);
}

// A question that waits for its user ("Dokument speichern?") keeps the keys whatever the user does beside it: after
// Alt pressed alone (which gives a window's menu bar the keys) and after a click into the window behind, Tab goes
// round the question and Escape answers it. Before, the keys went to the menu bar or the window behind and were
// dropped there: Escape, Tab, Return and Space did nothing until Alt again or the mouse.
TEST_P(DialogKeys, EveryQuestionAnswersToTheKeyboardAfterAltAndAfterAClickBehind)
{
    {
        // Checks first, without a dialog, that Alt alone does move the keys to the menu bar here.
        // If it did not, the cases below would pass without testing anything. The braces destroy
        // this form before the others are made.
        KeyboardForm shown;
        pressAltAlone();
        ASSERT_EQ(QApplication::focusWidget(), shown.form->menuBar()) << "Alt alone gives the menu bar the keys";
    }
    struct Interruption {
        const char* name;
        std::function<void(KeyboardForm&)> act;
    };
    const Interruption interruptions[] = {
        {"Alt alone", [](KeyboardForm&) { pressAltAlone(); }},
        {"a click behind",
         [](KeyboardForm& shown) {
             // Into the page beside the dialog (its lower right corner).
             QWidget* page = shown.form->clientArea();
             QTest::mouseClick(shown.form->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                               page->mapTo(shown.form, page->rect().bottomRight() - QPoint(5, 5)));
         }},
        {"a click into the menu bar",
         [](KeyboardForm& shown) {
             QMenuBar* bar = shown.form->menuBar();
             // Aims 5 pixels from the right end of the bar, away from its single entry, so the
             // click meets the bar itself and not a menu.
             QTest::mouseClick(shown.form->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                               bar->mapTo(shown.form, QPoint(bar->width() - 5, bar->height() / 2)));
         }},
        {"a click behind, then Alt alone",
         [](KeyboardForm& shown) {
             QTest::mouseClick(shown.form->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                               shown.outside->mapTo(shown.form, shown.outside->rect().center()));
             pressAltAlone();
         }},
    };
    for (const Interruption& interruption : interruptions) {
        SCOPED_TRACE(interruption.name);
        KeyboardForm shown;
        TWindowFrame* frame = shown.form->NewWindowFrame(GetParam().backdrop);
        const std::vector<QWidget*> controls = GetParam().fill(frame);
        // At 320 by 320 the dialog leaves the lower right corner of the page free, which is where
        // one of the interruptions clicks.
        frame->resize(320, 320);
        QWidget* afterTab = nullptr;
        whileRunning([&] {
            controls.front()->setFocus();
            interruption.act(shown);
            press(Qt::Key_Tab);
            // Kept for a check after the loop. The pointer stays valid because closing hides the
            // frame and does not delete it.
            afterTab = QApplication::focusWidget();
            press(Qt::Key_Escape);
            if (!frame->isHidden())
                frame->CloseWithResult(kModalOk);
        });
        EXPECT_EQ(frame->ShowModal(), kModalCancel) << "Escape answered the question";
        EXPECT_TRUE(inside(frame, afterTab)) << "Tab went round the question";
        EXPECT_EQ(shown.basketShown, 0);
    }
}

// The last argument turns the case name into part of the test name, so GoogleTest requires names
// that are unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(WindowFrame, DialogKeys,
                         ::testing::Values(DialogCase{"ContentWithBackdrop", true, fillContent},
                                           DialogCase{"ContentWithoutBackdrop", false, fillContent},
                                           DialogCase{"PanelWithBackdrop", true, fillPanel}),
                         [](const auto& info) { return std::string(info.param.name); });
