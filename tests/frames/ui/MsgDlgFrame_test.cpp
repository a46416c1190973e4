// The message frame: text layout, the information's keys and the confirmation's answers.
#include "frames/ui/MsgDlgFrameUnit.h"

#include "foundation/MsgDlgUnit.h"
#include "foundation/ui/QtMessagePump.h"
#include "shell/UnitCV100Win.h"
#include "store/MiniDBUnit.h"
#include "shell/ui/ContentFormUnit.h"
#include "shell/ui/WindowFrameUnit.h"
#include "shell/ui/WordWrapUnit.h"
#include "shell/Services.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>

namespace
{

// A visible form for the modal windows to open on. Declare it first in a test, so that it is
// destroyed after the locals that refer to it.
struct ShownForm {
    ShownForm()
    {
        installQtMessagePump();
        form = new TContentForm;
        form->resize(900, 700);
        form->show();
    }
    ~ShownForm() { delete form.data(); }
    QPointer<TContentForm> form;
};

// Acts on the dialog once its modal loop runs, and remembers what it saw.
struct DialogSeen {
    // The starting values differ from what the information test expects (a caption, no cancel
    // button, OK at 40), so that test fails if the dialog was never looked at.
    std::string caption;
    bool cancelVisible = true;
    int okLeft = -1;
};

// Acts once the dialog's modal loop runs (making the dialog lets messages run, so a plain queued call could come
// too early).
void whileRunning(TContentForm* form, DialogSeen* seen, std::function<void(TWindowFrame*)> act)
{
    // A child of the form, so it is freed with the form even when no dialog ever appears.
    auto* timer = new QTimer(form);
    timer->setInterval(5);
    // The function is moved into the slot because whileRunning returns before the dialog is
    // opened. `seen` is only pointed to and must live until then.
    QObject::connect(timer, &QTimer::timeout, form, [form, seen, act = std::move(act), timer] {
        TWindowFrame* top = form->TopModalFrame();
        if (!top || !top->modalLoopRunning())
            return;
        // Stopped before acting, as the action may let messages run and another tick would act a
        // second time.
        timer->stop();
        // Deleted later, because the timer is still emitting the signal that runs this slot.
        timer->deleteLater();
        if (seen) {
            // Read before the action, which may close the window.
            seen->caption = top->windowBar()->text().toStdString();
            // Asks whether the button would show within its window, whatever the state of the
            // widgets above that.
            seen->cancelVisible = top->cancelBtn()->isVisibleTo(top);
            seen->okLeft = top->okBtn()->x();
        }
        act(top);
    });
    timer->start();
}

std::vector<int> labelRows(const TTextArea& area)
{
    std::vector<int> rows;
    for (const QLabel* label : area.labels())
        rows.push_back(label->y());
    return rows;
}

} // namespace

TEST(MsgDlgFrame, TwoLineBreaksGiveAnEmptyLine)
{
    TMsgDlgFrame frame(nullptr);
    // Each \r ends a line. The empty middle line gets no label, so there are two labels, two line
    // steps apart.
    frame.SetMessageText("erste\r\rdritte");
    const std::vector<int> rows = labelRows(*frame.textArea());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1] - rows[0], 2 * frame.textArea()->lineStep());
}

TEST(MsgDlgFrame, LongTextWrapsAndGrowsInHeightOnly)
{
    TMsgDlgFrame shortFrame(nullptr);
    shortFrame.SetMessageText("kurz");
    TMsgDlgFrame longFrame(nullptr);
    std::string text;
    // 40 times ten characters, 400 in all, with a space after each word to break at.
    for (int i = 0; i < 40; ++i)
        text += "Schlüssel ";
    longFrame.SetMessageText(text);

    EXPECT_EQ(longFrame.width(), shortFrame.width());
    EXPECT_GT(longFrame.height(), shortFrame.height() + longFrame.textArea()->lineStep());
    // No label may reach past the right edge of the text column.
    for (const QLabel* label : longFrame.textArea()->labels())
        EXPECT_LE(label->x() + label->width(), TMsgDlgFrame::kTextLeft + TMsgDlgFrame::kTextWidth);
}

TEST(MsgDlgFrame, EscapeClosesTheInformationLikeOk)
{
    ShownForm shown;
    DialogSeen seen;
    int result = 0;
    whileRunning(shown.form, &seen, [&result](TWindowFrame* top) {
        QTest::keyClick(top->okBtn(), Qt::Key_Escape);
        // Taken here because the window frame is already freed when ShowMsgDlgInfo returns.
        result = top->modalResult();
        if (!top->isHidden()) // not closed by Escape: end it so the test does not hang
            top->CloseWithResult(kModalClose);
    });
    ShowMsgDlgInfo(shown.form, "Die Datenbank enthält Demodaten.");
    EXPECT_EQ(result, kModalOk);
    EXPECT_EQ(seen.caption, "  Info");
    EXPECT_FALSE(seen.cancelVisible);
    EXPECT_EQ(seen.okLeft, 40);
    EXPECT_TRUE(shown.form->windowFrames().empty()); // the window frame was freed
}

TEST(MsgDlgFrame, EnterClosesTheInformation)
{
    ShownForm shown;
    int result = 0;
    whileRunning(shown.form, nullptr, [&result](TWindowFrame* top) {
        QTest::keyClick(top->okBtn(), Qt::Key_Return);
        result = top->modalResult();
        if (!top->isHidden())
            top->CloseWithResult(kModalClose);
    });
    ShowMsgDlgInfo(shown.form, "Text");
    EXPECT_EQ(result, kModalOk);
}

// One way to end the confirmation: the name for the test's suffix, the action on the window and
// the answer it must give.
struct ConfirmCase {
    const char* name;
    std::function<void(TWindowFrame*)> act;
    int expected;
};

class ConfirmAnswers : public testing::TestWithParam<ConfirmCase>
{
};

TEST_P(ConfirmAnswers, OkIsOneEverythingElseEleven)
{
    ShownForm shown;
    DialogSeen seen;
    whileRunning(shown.form, &seen, GetParam().act);
    EXPECT_EQ(ShowMsgDlgConfirm(shown.form, "Wirklich?"), GetParam().expected);
    EXPECT_EQ(seen.caption, "  Bestätigung");
    EXPECT_TRUE(seen.cancelVisible);
}

// The last argument names the instances, for example .../Ok instead of .../0; GoogleTest needs
// these names unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Ends, ConfirmAnswers,
    testing::Values(ConfirmCase{"Ok", [](TWindowFrame* f) { f->okBtn()->click(); }, 1},
                    ConfirmCase{"Cancel", [](TWindowFrame* f) { f->cancelBtn()->click(); }, 11},
                    ConfirmCase{"Escape", [](TWindowFrame* f) { QTest::keyClick(f->okBtn(), Qt::Key_Escape); }, 11},
                    ConfirmCase{"CloseButton", [](TWindowFrame* f) { f->windowCloseBtn()->click(); }, 11}),
    [](const testing::TestParamInfo<ConfirmCase>& info) { return std::string(info.param.name); });

TEST(MsgDlgFrame, NoWindowFrameWithoutAContentForm)
{
    QWidget plain;
    EXPECT_EQ(NewMsgDlgWindow(&plain, "x"), nullptr);
    // Without a form nobody can be asked, and the answer is the same 11 as for a cancelled
    // question.
    EXPECT_EQ(ShowMsgDlgConfirm(&plain, "x"), 11);
    ShowMsgDlgInfo(&plain, "x"); // shows nothing, returns at once
}

// A page of the form (a widget in its client area, or deeper) opens the window on the form it is shown on.
TEST(MsgDlgFrame, AWidgetOnTheFormOpensTheWindowOnItsForm)
{
    ShownForm shown;
    auto* page = new QWidget(shown.form->clientArea());
    auto* field = new QWidget(page);
    for (QWidget* asking : {page, field}) {
        // Set up again for each widget, since the timer acts on one dialog and then stops.
        whileRunning(shown.form, nullptr, [](TWindowFrame* top) { top->okBtn()->click(); });
        EXPECT_EQ(ShowMsgDlgConfirm(asking, "Wirklich?"), kModalOk);
    }
}

TEST(MsgDlgFrame, TheShellsDemoDataNoticeShowsAsTheInformationFrame)
{
    ShownForm shown;
    TMiniDB db;
    db.setLoadState(5);
    // The callback refers to the local database, so the context is cleared at the end of the test.
    shellContext().database = [&db] { return &db; };
    TInfoFrame frame([&shown]() -> QWidget* { return shown.form; });
    TScopedService<IInfoFrame> installed(&frame);
    // Records any ordinary message box, so the test can tell that the notice came through the
    // frame alone.
    TScriptedDialogHost boxes;
    const TScopedDialogHost scoped(&boxes);
    DialogSeen seen;
    std::string shownText;
    whileRunning(shown.form, &seen, [&shownText](TWindowFrame* top) {
        // The search goes through all levels of the window; only labels sitting directly on the
        // message frame count, which leaves out those of the window around it.
        for (const QLabel* label : top->findChildren<QLabel*>())
            if (label->parentWidget() && qobject_cast<TMsgDlgFrame*>(label->parentWidget()))
                shownText += label->text().toStdString();
        top->okBtn()->click();
    });
    EXPECT_TRUE(CheckDatabaseMode5());
    EXPECT_EQ(seen.caption, "  Info");
    EXPECT_FALSE(shownText.empty());
    EXPECT_TRUE(boxes.requests().empty()) << "no message box besides the frame";
    shellContext() = {};
}
