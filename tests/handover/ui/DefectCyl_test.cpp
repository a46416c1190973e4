// The retire window on the offscreen platform with scripted answers: the refusals keep the window and its inputs,
// applying adds the holding, Cancel draws no number, the date stepper, and the cylinders page's retire command.
#include "handover/ui/DefectCylUnit.h"

#include "foundation/MsgDlgUnit.h"
#include "handover/RetireCylinder.h"
#include "shell/ShellPages.h"
#include "shell/ShellSession.h"
#include "shell/UserAuthUnit.h"
#include "store/CoreModelTestSupport.h"
#include "store/CoreTexts.h"
#include "store/DataFileUnit.h"
#include "store/HolderLists.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{

// The fixture provides one cylinder, full rights, German texts and a scripted dialog host.
// runWindow queues the user's actions, opens the retire window and answers whether it was applied;
// tests then look at the messages, the holdings and the next document number. Tests of rights or
// language change these settings for themselves.
class DefectCylTest : public CoreModelTest
{
protected:
    void SetUp() override
    {
        CoreModelTest::SetUp();
        resetSession();
        // Full rights at the start, so a refusal for a missing right can only come from a level
        // the test itself takes away.
        gUserAuth->SetAllLevels(UaYesAll);
        cylinder = named(6, "Z 1");
        // A fatal failure in SetUp keeps the test body from running, so no test starts without the
        // settings record.
        ASSERT_NE(db.getSettingsRecord(true), 0);
        db.flushCacheAndSaveDB();
    }
    void TearDown() override
    {
        // The test registers a local page object, so the slot must not keep pointing to it.
        SetPageFrame(pgCylinders, nullptr);
        resetSession();
        CoreModelTest::TearDown();
    }
    // Runs the window for the cylinder; act sees it once its modal loop runs.
    bool runWindow(std::function<void(TDefectCylForm*)> act)
    {
        // RetireCylinders blocks in the window's modal loop, so act is queued first and runs once
        // that loop handles timers. The window is looked up inside the timer, when it is open. act
        // has to end with the window closed, or the call would not return.
        QTimer::singleShot(0, [act = std::move(act)] { act(defectCylForm()); });
        return RetireCylinders(cylinder);
    }
    std::string own() { return db.getField(cylinder, "own"); }

    LanguageScope texts{lngGerman, true};
    TScriptedDialogHost dialogs;
    // Declared after dialogs and so destroyed before it; the host is never left registered with a
    // destroyed object.
    TScopedDialogHost host{&dialogs};
    std::int32_t cylinder = 0;
};

TEST_F(DefectCylTest, OpensWithCountOneNoActionAndToday)
{
    const bool applied = runWindow([](TDefectCylForm* form) {
        EXPECT_EQ(form->CylNameLabel->text(), "Z 1");
        EXPECT_EQ(form->CntEd->text(), "1");
        // No action is preselected, so the user has to choose one of the two before applying.
        EXPECT_EQ(form->ActionCombo->currentIndex(), -1);
        EXPECT_EQ(form->ActionCombo->count(), 2);
        EXPECT_EQ(form->DateEd->text().toStdString(), gPackedDateToText(todayPacked()));
        EXPECT_EQ(form->RemEd->text(), "");
        EXPECT_FALSE(form->PrintCheck->isEnabled());
        form->CancelBtn->click();
    });
    EXPECT_FALSE(applied);
    EXPECT_EQ(own(), "");
    EXPECT_EQ(NextFormSeqNo(false), 1) << "Cancel draws no number";
}

TEST_F(DefectCylTest, AnEnglishStationSeesWholeLabelsAndEnglishActions)
{
    // Lies over the fixture's German scope until the test ends; the form is created after it to
    // get the English texts.
    LanguageScope english(lngEnglish, true);
    TDefectCylForm form;
    // Fills the window for the cylinder without its modal loop, so no timer is needed here.
    form.Prepare(cylinder);
    EXPECT_EQ(form.Label5->text(), "Quantity");
    for (const QLabel* label : {form.Label4, form.Label5, form.Label1, form.Label2, form.Label3}) {
        // A label narrower than its size hint would cut its text; the next check keeps its right
        // edge from running under the input fields.
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString() << " is cut";
        EXPECT_LE(label->x() + label->width(), form.CntEd->x()) << label->text().toStdString();
    }
    EXPECT_EQ(form.ActionCombo->itemText(0), "Defect/destruction");
    EXPECT_EQ(form.ActionCombo->itemText(1), "Lost");
    EXPECT_EQ(form.ActionCombo->currentIndex(), -1);
}

TEST_F(DefectCylTest, RefusalsKeepTheWindowAndEveryInput)
{
    // One attempt: the inputs and the number of the message expected for them.
    struct Step {
        int action;
        const char* count;
        const char* date;
        int text;
    };
    // The first step has no action and also a count of 0, which shows that the action is checked
    // before the count. The next three spoil only the count: zero, negative, not a number. The
    // last has a good count and the month 13.
    const Step steps[] = {
        {-1, "0", "10.02.2025", kRetireTextNoAction},
        {kRetireDefect, "0", "10.02.2025", kRetireTextBadCount},
        {kRetireDefect, "-3", "10.02.2025", kRetireTextBadCount},
        {kRetireDefect, "a", "10.02.2025", kRetireTextBadCount},
        {kRetireDefect, "2", "10.13.2025", kRetireTextInvalidDate},
    };
    const bool applied = runWindow([this, &steps](TDefectCylForm* form) {
        for (const Step& step : steps) {
            // Names the step by its count in a failure message.
            SCOPED_TRACE(step.count);
            form->ActionCombo->setCurrentIndex(step.action);
            form->CntEd->setText(step.count);
            form->DateEd->setText(step.date);
            form->RemEd->setText("kaputt");
            form->OkBtn->click();
            EXPECT_TRUE(form->isVisible());
            EXPECT_EQ(dialogs.last().text, lngNumberedTextRec(step.text).Text);
            EXPECT_EQ(form->ActionCombo->currentIndex(), step.action);
            EXPECT_EQ(form->CntEd->text(), step.count);
            EXPECT_EQ(form->DateEd->text(), step.date);
            EXPECT_EQ(form->RemEd->text(), "kaputt");
        }
        // The refused attempts leave the window open, so Cancel has to end the modal loop.
        form->CancelBtn->click();
    });
    EXPECT_FALSE(applied);
    // Five steps, five messages: one for each refused click.
    EXPECT_EQ(dialogs.requests().size(), std::size(steps));
    EXPECT_EQ(own(), "");
    EXPECT_EQ(NextFormSeqNo(false), 1);
}

TEST_F(DefectCylTest, ApplyingAddsTheHoldingWithTheNextDocumentNumber)
{
    const auto retire = [this](int action, const char* count) {
        return runWindow([action, count](TDefectCylForm* form) {
            form->ActionCombo->setCurrentIndex(action);
            form->CntEd->setText(count);
            form->DateEd->setText("10.02.2025");
            // The blanks around the remark are there to be trimmed; the holding is expected to
            // carry "kaputt".
            form->RemEd->setText(" kaputt ");
            form->OkBtn->click();
        });
    };
    // Two runs in a row draw the numbers 0001 and 0002, so the order of these calls decides which
    // holding has which number.
    EXPECT_TRUE(retire(kRetireDefect, "2"));
    EXPECT_TRUE(retire(kRetireLost, "1"));
    EXPECT_TRUE(dialogs.requests().empty());
    auto holdings = LoadHoldersOf(cylinder, 0, true);
    ASSERT_EQ(holdings->count(), 2);
    const TOwnerInfo* defect = holdings->at(0);
    const TOwnerInfo* lost = holdings->at(1);
    // The holder key tells the actions apart: G0 for a defect, F0 for a loss.
    EXPECT_EQ(defect->holderKey, "G0");
    EXPECT_EQ(defect->quantity, "2");
    EXPECT_EQ(defect->remark, "kaputt");
    EXPECT_EQ(lost->holderKey, "F0");
    EXPECT_EQ((std::vector<std::string>{defect->documentNumber, lost->documentNumber}),
              (std::vector<std::string>{"0001", "0002"}));
}

TEST_F(DefectCylTest, DateStepperStartsFromTodayWhenTheFieldHoldsNoDate)
{
    (void)runWindow([](TDefectCylForm* form) {
        // With the field empty the stepper counts from today: one step up gives tomorrow, the two
        // steps down after it lead over today to yesterday.
        form->DateEd->clear();
        form->DateUp->click();
        EXPECT_EQ(form->DateEd->text().toStdString(), gPackedDateToText(nextDayPacked(todayPacked())));
        form->DateDown->click();
        form->DateDown->click();
        EXPECT_EQ(form->DateEd->text().toStdString(), gPackedDateToText(previousDayPacked(todayPacked())));
        form->CancelBtn->click();
    });
}

// Typed with the keyboard alone: the count, Tab, the action chosen by the arrow key, Tab, the date, Tab, the remark
// with its blanks, Enter. Tab goes field to field and never onto the date's arrows, so the blanks stay in the
// remark and the date is the one typed; the Down key in the date field steps that date.
TEST_F(DefectCylTest, TypedFieldToFieldTheHoldingKeepsWhatWasTyped)
{
    std::vector<std::string> afterTabs;
    const bool applied = runWindow([&afterTabs](TDefectCylForm* form) {
        // Asks for the focused widget anew on each use, because Tab moves the focus between the
        // calls.
        const auto focused = [form] { return form->focusWidget(); };
        const auto tab = [&] {
            QTest::keyClick(focused(), Qt::Key_Tab);
            afterTabs.push_back(focused() ? focused()->objectName().toStdString() : std::string());
        };
        // Selects the preset 1, so the typed 2 replaces it instead of being added to it.
        QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(focused(), "2");
        tab();
        // The box starts at -1, so one Down chooses the first entry, the defect, which is checked
        // below as G0.
        QTest::keyClick(focused(), Qt::Key_Down);
        tab();
        QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(focused(), "11.02.2025");
        // Steps the typed 11.02.2025 back by one day, hence the 10th in the saved holding.
        QTest::keyClick(focused(), Qt::Key_Down);
        tab();
        QTest::keyClicks(focused(), "kaputt am Tor");
        // Enter in the remark field applies the window, so the loop ends without a click on a
        // button.
        QTest::keyClick(focused(), Qt::Key_Return);
    });
    EXPECT_TRUE(applied);
    EXPECT_EQ(afterTabs, (std::vector<std::string>{"ActionCombo", "DateEd", "RemEd"}));
    auto holdings = LoadHoldersOf(cylinder, 0, true);
    ASSERT_EQ(holdings->count(), 1);
    const TOwnerInfo* defect = holdings->at(0);
    EXPECT_EQ(defect->holderKey, "G0");
    EXPECT_EQ(defect->quantity, "2");
    // Compares the ten characters of the date, YYYY-MM-DD, and leaves aside whatever may follow.
    EXPECT_EQ(defect->date.substr(0, 10), "2025-02-10");
    EXPECT_EQ(defect->remark, "kaputt am Tor");
}

// The cylinders page as the retire command sees it.
class CylindersPage : public IPageView
{
public:
    bool editing() const override { return isEditing; }
    std::int32_t currentId() const override { return id; }
    // Notes the call, so a test can tell whether the command has shown the cylinder again.
    bool showItem(std::int32_t shownId) override
    {
        shown.push_back(shownId);
        return true;
    }
    bool isEditing = false;
    std::int32_t id = 0;
    std::vector<std::int32_t> shown;
};

TEST_F(DefectCylTest, RetireCommandNeedsAShownCylinderTheRightAndNoInput)
{
    CylindersPage page;
    SetPageFrame(pgCylinders, &page);
    // The id is still 0, which stands for no cylinder, so the command ends without a message.
    RetireCurrentCylinder();
    EXPECT_TRUE(dialogs.requests().empty()) << "no cylinder shown: nothing";

    page.id = cylinder;
    page.isEditing = true;
    RetireCurrentCylinder();
    // Input in progress is refused with a message before any window opens; no timer is queued that
    // could close one.
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.last().text, CoreText(32));

    page.isEditing = false;
    // Takes away the one level the command needs, with the page no longer editing, so the second
    // message comes from the missing right.
    gUserAuth->Levels[UserCanEditSystems] = UaNo;
    RetireCurrentCylinder();
    EXPECT_EQ(dialogs.requests().size(), 2u) << "the refusal";
    EXPECT_TRUE(page.shown.empty());

    gUserAuth->Levels[UserCanEditSystems] = UaYesAll;
    // Queued before the command, which blocks until the window is closed.
    QTimer::singleShot(0, [] {
        TDefectCylForm* form = defectCylForm();
        form->ActionCombo->setCurrentIndex(kRetireDefect);
        form->OkBtn->click();
    });
    RetireCurrentCylinder();
    // The page is asked once to show the cylinder, after the one run that was applied.
    EXPECT_EQ(page.shown, (std::vector<std::int32_t>{cylinder}));
    // The count was left at its preset 1, which gives the holder G0 the quantity 1.
    EXPECT_NE(own().find("G0=1|"), std::string::npos) << own();
}

} // namespace
