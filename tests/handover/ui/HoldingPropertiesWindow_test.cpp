// The holding-properties window on the scenario database: the key stays locked against a second workstation while
// the window is open, Cancel changes nothing and releases the lock, the edits reach the holding, an invalid
// deadline keeps the window open, and the keys and key-holders pages reach it through the handover windows service.
#include "handover/TransferFixture.h"
#include "support/TestPaths.h"

#include "handover/ui/FristEdUnit.h"
#include "shell/MainCommands.h"
#include "shell/ShellPages.h"
#include "support/TestSupport.h"
#include "handover/ui/HandoverSetup.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace handovertest;

// The second workstation: a helper process on the same data file under its own identity.
class Station : public testsupport::LineChild
{
public:
    // The helper program is found through TEST_PROGS_DIR and gets the data file, user and host as
    // its three arguments. The last two form the identity that lock messages show, such as
    // bert@pc2.
    Station(const std::string& dataFile, const std::string& user, const std::string& host)
        : LineChild(std::string(TEST_PROGS_DIR) + "/handover_station", {dataFile, user, host})
    {
    }
    // Posts one command and blocks until its answer arrives. Lines starting with "message " may
    // come before the answer. They are set aside in messages, so the caller gets only the answer
    // itself, such as "lock 0".
    std::string send(const std::string& command)
    {
        post(command);
        for (;;) {
            std::string line = readLine();
            if (line.rfind("message ", 0) != 0)
                return line;
            // 8 is the length of "message " with its trailing space, so only the text is stored.
            messages.push_back(line.substr(8));
        }
    }
    // Collected over all commands and not emptied between them, so a test looks at back() for the
    // latest one.
    std::vector<std::string> messages;
};

// A keys page that offers one selected holding.
class HoldingPage : public IPageView
{
public:
    TOwnerInfo* selectedHolding() const override { return holding; }
    TOwnerInfo* holding = nullptr;
};

// Drives a window whose opening call returns only after it has closed. The test leaves a script
// with whileShown, then makes the opening call, and the timer runs the script from inside that
// call.
class HoldingWindowTest : public TransferFixture
{
protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        // With an interval of 0 the timer fires on each pass of the event loop, so the script
        // starts as soon as the window is visible.
        m_timer.setInterval(0);
        m_timer.callOnTimeout([this] {
            TFristEdForm* form = fristEdForm();
            // Until a script is waiting and the window is visible, the tick does nothing and the
            // timer goes on.
            if (!m_script || !form || !form->isVisible())
                return;
            // Stopped, and the script taken out of the member, before it runs: events handled
            // during the script can then not start it a second time.
            m_timer.stop();
            const auto script = std::exchange(m_script, nullptr);
            script(*form);
            // Without this a script that ends early would leave the opening call waiting for good.
            if (form->isVisible())
                form->reject();
        });
        // Each test starts from a real holding: an issue of two pieces marked A7, found again
        // later by the guid the order received.
        auto o = issueOfTwo();
        o->Marking = "A7";
        ASSERT_TRUE(ExecuteTransferOrder(o.get()));
        guid = o->NewHoldingGuid;
    }
    void TearDown() override
    {
        // Stopped before the base class clears up, because a script whose window never opened
        // leaves the timer running.
        m_timer.stop();
        TransferFixture::TearDown();
    }

    // Loads the holders anew on each call, so a test compares what was saved and not an object it
    // edited. The result is a clone because the list, which owns the found entry, ends with this
    // method. Null when no holding has the guid.
    std::unique_ptr<TOwnerInfo> stored()
    {
        auto holdings = LoadHoldersOf(K, 0, true);
        const TOwnerInfo* h = holdings->findByGuid(guid);
        return h ? h->Clone() : nullptr;
    }
    std::string lockFileText() { return testsupport::readFileBytes(dataFile() + ".wpi"); }

    // Runs the script once the window is up; whatever the script leaves open is cancelled.
    void whileShown(std::function<void(TFristEdForm&)> script)
    {
        // Returns at once and must come before the call that opens the window. The script usually
        // captures the test's locals by reference, so they have to outlive that call.
        m_script = std::move(script);
        m_timer.start();
    }
    // Opens the window on the stored holding, fills the three edits and saves.
    bool saveEdits(const QString& deadline, const QString& remark, const QString& marking)
    {
        auto holding = stored();
        EXPECT_TRUE(holding);
        whileShown([&](TFristEdForm& form) {
            form.FristEd->setText(deadline);
            form.RemEd->setText(remark);
            form.EmbossEd->setText(marking);
            form.SaveBtn->click();
        });
        // True only when the window saved. A refused deadline leaves it open after the click, the
        // timer then rejects it, and this returns false.
        return ShowFristEdForm(holding.get());
    }

    std::string guid;

private:
    QTimer m_timer;
    std::function<void(TFristEdForm&)> m_script;
};

TEST_F(HoldingWindowTest, OpeningLocksTheKeyAndCancelReleasesItChangingNothing)
{
    // Taken before the window opens, so that Cancel can be checked byte for byte.
    const std::string before = testsupport::readFileBytes(dataFile());
    auto holding = stored();
    ASSERT_TRUE(holding);
    Station bert(dataFile(), "bert", "pc2");
    ASSERT_EQ(bert.send("open"), "open 1");
    // The script copies what it sees into these strings, and they are checked after the window has
    // closed.
    std::string shownKey, shownHolder, shownDeadline, shownMarking, shownRemark, lockWhileOpen, bertsLock;
    whileShown([&](TFristEdForm& form) {
        shownKey = form.KeyLabel->text().toStdString();
        shownHolder = form.HolderLabel->text().toStdString();
        shownDeadline = form.FristEd->text().toStdString();
        shownMarking = form.EmbossEd->text().toStdString();
        shownRemark = form.RemEd->text().toStdString();
        lockWhileOpen = lockFileText();
        // The begin succeeds while the window is open, so what stops the second workstation is the
        // lock on K alone.
        EXPECT_EQ(bert.send("begin"), "begin 1");
        bertsLock = bert.send("lock " + std::to_string(K));
        // Edits are made before Cancel, otherwise an unchanged file would prove nothing.
        form.FristEd->setText("");
        form.RemEd->setText("anders");
        form.CancelBtn->click();
    });
    EXPECT_FALSE(ShowFristEdForm(holding.get()));

    EXPECT_EQ(shownKey.rfind("K", 0), 0u) << shownKey;
    EXPECT_EQ(shownHolder, HolderDisplayText({kHolderPerson, P}));
    EXPECT_EQ(shownDeadline, isoDateToDisplayText("2025-03-01"));
    EXPECT_EQ(shownMarking, "A7");
    EXPECT_EQ(shownRemark, "Umzug");
    // Compared whole: one line of user@host=key with its line end, so no other lock stands in the
    // file.
    EXPECT_EQ(lockWhileOpen, "anna@pc1=" + std::to_string(K) + "\r\n");
    EXPECT_EQ(bertsLock, "lock 0") << "the key is edited at the first workstation";
    ASSERT_FALSE(bert.messages.empty());
    EXPECT_NE(bert.messages.back().find("anna@pc1"), std::string::npos) << bert.messages.back();

    EXPECT_EQ(testsupport::readFileBytes(dataFile()), before);
    EXPECT_EQ(lockFileText().find("anna@pc1"), std::string::npos) << "released";
    EXPECT_EQ(bert.send("begin"), "begin 1");
    // Taking the lock from the other process shows the release in effect, not just in the lock
    // file's text.
    EXPECT_EQ(bert.send("lock " + std::to_string(K)), "lock 1");
    EXPECT_EQ(bert.send("unlock " + std::to_string(K)), "unlock");
    EXPECT_EQ(bert.send("end"), "end");
    EXPECT_EQ(bert.send("quit"), "bye");
}

TEST_F(HoldingWindowTest, AKeyEditedElsewhereDoesNotOpenTheWindow)
{
    auto holding = stored();
    Station bert(dataFile(), "bert", "pc2");
    ASSERT_EQ(bert.send("open"), "open 1");
    ASSERT_EQ(bert.send("begin"), "begin 1");
    ASSERT_EQ(bert.send("lock " + std::to_string(K)), "lock 1");
    // The lock outlasts the end of bert's begin, so K is still held when the window is asked for.
    ASSERT_EQ(bert.send("end"), "end");
    // Counted beforehand, so the refusal is shown to add exactly one error.
    const std::size_t shown = errors().size();
    bool opened = false;
    whileShown([&](TFristEdForm&) { opened = true; });

    EXPECT_FALSE(ShowFristEdForm(holding.get()));
    EXPECT_FALSE(opened);
    ASSERT_EQ(errors().size(), shown + 1);
    EXPECT_NE(errors().back().find("bert@pc2"), std::string::npos) << errors().back();
    EXPECT_FALSE(db.hasWriteAccess());
    EXPECT_EQ(bert.send("quit"), "bye");
}

TEST_F(HoldingWindowTest, EmptyDeadlineAndMarkingAreRemovedAndTheRemarkIsReplaced)
{
    // The marking is stored as copyId: A7 from the setup becomes empty here, while the quantity of
    // 2, which the window does not edit, must stay.
    ASSERT_TRUE(saveEdits("", "neu", ""));
    auto after = stored();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->deadline, "");
    EXPECT_EQ(after->copyId, "");
    EXPECT_EQ(after->remark, "neu");
    EXPECT_EQ(after->quantity, "2");
    EXPECT_EQ(lockFileText().find("anna@pc1"), std::string::npos) << "released";

    // A second window on the reloaded holding goes the other way, from empty to filled. The spaces
    // around the date are dropped and 15.03.2025 is stored as 2025-03-15.
    ASSERT_TRUE(saveEdits(" 15.03.2025 ", "", "B1"));
    after = stored();
    EXPECT_EQ(after->deadline, "2025-03-15");
    EXPECT_EQ(after->copyId, "B1");
    EXPECT_EQ(after->remark, "");
}

TEST_F(HoldingWindowTest, AnInvalidDeadlineShowsText230AndTheWindowStaysOpen)
{
    LanguageScope german(lngGerman, true);
    const std::string before = testsupport::readFileBytes(dataFile());
    auto holding = stored();
    bool openAfterSave = false, buttonsEnabled = false;
    whileShown([&](TFristEdForm& form) {
        form.FristEd->setText("32.13.2025");
        form.SaveBtn->click();
        openAfterSave = form.isVisible();
        // A refused save must leave both buttons usable, or the user could neither correct the
        // date nor leave.
        buttonsEnabled = form.SaveBtn->isEnabled() && form.CancelBtn->isEnabled();
        form.CancelBtn->click();
    });
    EXPECT_FALSE(ShowFristEdForm(holding.get()));
    EXPECT_TRUE(openAfterSave);
    EXPECT_TRUE(buttonsEnabled);
    ASSERT_FALSE(errors().empty());
    EXPECT_EQ(errors().back(), "Bitte geben Sie ein gültiges Datum ein.");
    EXPECT_EQ(testsupport::readFileBytes(dataFile()), before);
}

// Typed as a user types: a day the month does not have is refused with the sentence and stored as nothing else,
// the window stays open; Tab goes from the deadline to the remark (not to the stepper arrows) and the remark typed
// there is kept for the save.
TEST_F(HoldingWindowTest, ADayTheMonthLacksIsRefusedAndTabGoesFieldToField)
{
    LanguageScope german(lngGerman, true);
    const std::string before = testsupport::readFileBytes(dataFile());
    auto holding = stored();
    std::vector<std::string> focusAfterTab;
    std::string shownAfterTab;
    bool openAfterSave = false;
    bool saved = false;
    whileShown([&](TFristEdForm& form) {
        QTest::keyClick(form.EmbossEd, Qt::Key_Tab);
        focusAfterTab.push_back(form.focusWidget() ? form.focusWidget()->objectName().toStdString() : "");
        QWidget* deadline = form.focusWidget();
        // A failed ASSERT leaves only this script, not the test: the timer callback then rejects
        // the window and the checks below still run.
        ASSERT_EQ(deadline, form.FristEd);
        deadline->setFocus();
        // Selects the stored deadline so that the typed date replaces it and is not added to it.
        QTest::keyClick(deadline, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(deadline, "31.02.2026");
        QTest::keyClick(deadline, Qt::Key_Tab);
        focusAfterTab.push_back(form.focusWidget() ? form.focusWidget()->objectName().toStdString() : "");
        // Leaving the field keeps an invalid text as typed, so the user can see what to correct.
        shownAfterTab = form.FristEd->text().toStdString();
        if (QWidget* remark = form.focusWidget()) {
            QTest::keyClick(remark, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(remark, "zurueck bis Maerz");
        }
        form.SaveBtn->click();
        openAfterSave = form.isVisible();
        // Corrected, the same window saves the date and the remark.
        form.FristEd->setText("28.02.2026");
        // The first save was refused; 28.02.2026 exists, so this one closes the window and also
        // stores the remark typed before the refusal.
        form.SaveBtn->click();
        saved = !form.isVisible();
    });
    EXPECT_TRUE(ShowFristEdForm(holding.get()));
    EXPECT_EQ(focusAfterTab, (std::vector<std::string>{"FristEd", "RemEd"}));
    EXPECT_EQ(shownAfterTab, "31.02.2026");
    EXPECT_TRUE(openAfterSave);
    ASSERT_FALSE(errors().empty());
    EXPECT_EQ(errors().back(), "Bitte geben Sie ein gültiges Datum ein.");
    EXPECT_TRUE(saved);
    auto after = stored();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->deadline, "2026-02-28");
    EXPECT_EQ(after->remark, "zurueck bis Maerz");
    EXPECT_NE(testsupport::readFileBytes(dataFile()), before);
}

// What the deadline field does with typed text: its colour while typing, the time dropped when leaving it, and
// the day stepper (today is 2025-02-20).
TEST_F(HoldingWindowTest, TheDeadlineFieldMarksStepsAndDropsATime)
{
    // Built directly and never shown, so no script is needed and the field's handlers are called
    // by hand.
    TFristEdForm form;
    auto holding = stored();
    form.LoadHolding(*holding);
    const auto base = [&form] { return form.FristEd->palette().color(QPalette::Base); };
    EXPECT_EQ(base(), QColor(Qt::white)) << "the stored deadline as shown is a date";
    form.FristEd->setText("32.13.2025");
    EXPECT_EQ(base(), QColor(0xFF, 0xA0, 0xA0));
    form.FristEd->setText("");
    // Empty counts as valid, in keeping with a save that removes the deadline.
    EXPECT_EQ(base(), QColor(Qt::white));
    form.FristEd->setText("10.03.2025 9:05");
    EXPECT_EQ(base(), QColor(Qt::white));
    const auto shown = [&form] { return form.FristEd->text().toStdString(); };
    // No focus moves in an unshown window, so the exit handler is called itself. It cuts
    // "10.03.2025 9:05" down to the date.
    form.FristEdExit();
    EXPECT_EQ(shown(), gPackedDateToText(packDate(2025, 3, 10)));
    form.LimitUpDownClick(1);
    EXPECT_EQ(shown(), gPackedDateToText(packDate(2025, 3, 11)));
    form.FristEd->setText("");
    // With no date in the field the step starts from today: 20 February less one day gives the
    // 19th.
    form.LimitDownBtn->click();
    EXPECT_EQ(shown(), gPackedDateToText(packDate(2025, 2, 19)));
}

TEST_F(HoldingWindowTest, TheKeysPageOpensItForItsSelectedHoldingThroughTheService)
{
    IHandoverWindows& windows = handoverWindowsService();
    auto holding = stored();
    HoldingPage keys;
    keys.holding = holding.get();
    SetPageFrame(pgKeys, &keys);
    whileShown([](TFristEdForm& form) {
        form.RemEd->setText("per Eintrag");
        form.SaveBtn->click();
    });
    const bool saved = windows.ShowFristEdForm(pgKeys);
    // The frame points to a local page, so it is taken back before any check. The result waits in
    // a variable for that reason.
    SetPageFrame(pgKeys, nullptr);
    EXPECT_TRUE(saved);
    EXPECT_EQ(stored()->remark, "per Eintrag");

    // The same page without a holding, under another page id: the service returns false, and no
    // script is waiting because no window is expected.
    keys.holding = nullptr;
    SetPageFrame(pgPersons, &keys);
    const bool none = windows.ShowFristEdForm(pgPersons);
    SetPageFrame(pgPersons, nullptr);
    EXPECT_FALSE(none) << "no holding selected";
}

// The window's captions come from the shipped language file.
TEST_F(HoldingWindowTest, TheWindowSpeaksEnglishWithTheShippedLanguageFile)
{
    // Set before the form is built, because the captions are read without showing it.
    LanguageScope english(lngEnglish, true);
    TFristEdForm form;
    EXPECT_EQ(form.windowTitle(), "Properties of the key holding");
    EXPECT_EQ(form.EmbossLabel->text(), "Identifier:");
    EXPECT_EQ(form.SaveBtn->text(), "Apply");
    EXPECT_EQ(form.CancelBtn->text(), "Cancel");
}

} // namespace
