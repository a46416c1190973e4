// The windows of the special functions, demo records, mass renaming and field operations, offscreen: what they show
// when they open, the choices that do nothing, and one tool run through each window.
#include "admin/BulkToolFixture.h"

#include "admin/ui/DBAdminForm.h"
#include "admin/ui/DemoDataForm.h"
#include "admin/ui/KsToolForm.h"
#include "admin/ui/RenameForm.h"
#include "admin/ui/SpecialDeleteForm.h"
#include "admin/ui/SpecialFunctionsSetup.h"
#include "foundation/ui/WaitPanelUnit.h"
#include "shell/FeatureServices.h"
#include "shell/Services.h"
#include "shell/ui/ComboHelpers.h"
#include "shell/ui/ModalHelpers.h"
#include "shell/ui/PictureWidgets.h"
#include "store/CoreWords.h"
#include "store/ItemKinds.h"
#include "store/SaveSteps.h"
#include "support/LanguageTables.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace admintest
{
namespace
{

// Modal windows hold their caller until they close, so a test queues its clicks with whenModal(),
// queues the answers to the tools' questions, and only then opens the window. The demo window does
// not hold its caller and is driven directly after it is shown.
class WindowsTest : public BulkToolTest
{
protected:
    void SetUp() override
    {
        BulkToolTest::SetUp();
        shellSession().LoggedIn = true;
        // The callback reads the member when it is called, so a test changes the current page by
        // assigning to it. It captures this fixture and must be cleared in TearDown() before the
        // object goes.
        pageCallbacks().currentPage = [this] { return page; };
    }
    void TearDown() override
    {
        // The window is kept for the program's run and remembers its page: each test starts as a run does.
        delete specialDeleteForm();
        pageCallbacks().currentPage = nullptr;
        BulkToolTest::TearDown();
    }
    // Runs act once the next modal loop runs.
    static void whenModal(std::function<void()> act) { QTimer::singleShot(0, std::move(act)); }

    int page = pgDoors;
};

TEST_F(WindowsTest, TheSpecialFunctionsOpenAtAutomationAndRunATool)
{
    // The record is written out before the tool runs; it is the one person the tool finds, hence
    // the singular in the message checked below.
    const std::int32_t lonely = named(kKindPerson, "Ohne");
    db.flushCacheAndSaveDB();
    // Proves that the queued steps ran at all: had they not, the expectations inside them would be
    // skipped without a failure.
    bool opened = false;
    whenModal([&opened] {
        TSpecialDeleteForm* form = specialDeleteForm();
        opened = form->isVisible();
        EXPECT_EQ(form->PageControl->currentWidget(), form->AutoSheet);
        EXPECT_EQ(form->StaticText1->text().toStdString(),
                  "Führen Sie vor der Benutzung dieser Spezialfunktionen eine Datensicherung durch.");
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Spezialfunktionen"));
        form->PageControl->setCurrentWidget(form->DelSheet);
        form->DeletePersonsWithoutKeysBtn->click();
        form->CloseBtn->click();
    });
    // The tool's question comes up inside the queued click, while ShowSpecialFunctions() is still
    // running, so its answer has to be waiting before that call.
    dialogs.answer(mrYes);
    ShowSpecialFunctions();
    EXPECT_TRUE(opened);
    EXPECT_FALSE(db.isActive(lonely));
    EXPECT_EQ(infos(), std::vector<std::string>{"Es wurde 1 Person gelöscht."});

    // Left on "Massenlöschung", it opens at "Automatisierung" again; another page stays.
    whenModal([] {
        TSpecialDeleteForm* form = specialDeleteForm();
        EXPECT_EQ(form->PageControl->currentWidget(), form->AutoSheet);
        // Closing on this page prepares the third showing, which must open here, while the second
        // had to leave "Massenlöschung" for "Automatisierung".
        form->PageControl->setCurrentWidget(form->OldSheet);
        form->CloseBtn->click();
    });
    ShowSpecialFunctions();
    whenModal([] {
        TSpecialDeleteForm* form = specialDeleteForm();
        EXPECT_EQ(form->PageControl->currentWidget(), form->OldSheet);
        form->CloseBtn->click();
    });
    ShowSpecialFunctions();
}

TEST_F(WindowsTest, AToolsWaitPanelCoversTheSpecialFunctionsWindow)
{
    const std::int32_t person = named(kKindPerson, "Weg");
    db.flushCacheAndSaveDB();
    bool coveredDuringWork = false;
    bool goneAfterwards = false;
    bool secondToolByKeys = false;
    bool cancelTakesItsClick = false;
    // The hook is called from within the deletion, the moment at which the panel can be observed;
    // before and after the run there is none on the window.
    bulk.onReturnOfHolder = [&](std::int32_t) {
        TSpecialDeleteForm* form = specialDeleteForm();
        const TWaitPanel* panel = form->findChild<TWaitPanel*>();
        coveredDuringWork = panel && panel->isVisible();
        cancelTakesItsClick = panel && panel->cancelButton() && panel->cancelButton()->isEnabled();
        // Space on the tool's own button, which keeps the focus under the panel: no second tool asks anything.
        const std::size_t asked = dialogs.requests().size();
        QTest::keyClick(form->DeleteAllPersonsBtn, Qt::Key_Space);
        // A second tool would begin with a question, so an unchanged number of requests means that
        // the key started nothing.
        secondToolByKeys = dialogs.requests().size() != asked;
    };
    whenModal([&goneAfterwards] {
        TSpecialDeleteForm* form = specialDeleteForm();
        form->PageControl->setCurrentWidget(form->DelSheet);
        form->DeleteAllPersonsBtn->click();
        // click() returns after the whole tool has run, so the panel must be gone from the window
        // by now.
        goneAfterwards = form->findChild<TWaitPanel*>() == nullptr;
        form->CloseBtn->click();
    });
    // The answers are used up in the order of the questions: filter, remark, confirmation.
    // Swapped, the remark would be taken as the department filter.
    dialogs.answer(mrOk, "");    // no department filter
    dialogs.answer(mrOk, "weg"); // the remark
    dialogs.answer(mrYes);
    ShowSpecialFunctions();
    EXPECT_FALSE(db.isActive(person));
    EXPECT_TRUE(coveredDuringWork);
    EXPECT_TRUE(goneAfterwards);
    EXPECT_FALSE(secondToolByKeys);
    EXPECT_TRUE(cancelTakesItsClick);
    // The form object outlives its closing, so its controls can still be asked here.
    EXPECT_TRUE(specialDeleteForm()->DeleteAllPersonsBtn->isEnabled()) << "the controls are on again";

    // Outside the window the tools keep the program's own panel.
    bool coveredOutside = true;
    // Starting from true, the flag turns false only if the hook runs and finds no panel, so a tool
    // that returned nobody's keys could not pass. The new hook also replaces the one that refers
    // to the first run's variables.
    bulk.onReturnOfHolder = [&coveredOutside](std::int32_t) {
        coveredOutside = specialDeleteForm()->findChild<TWaitPanel*>() != nullptr;
    };
    const std::int32_t other = named(kKindPerson, "Auch weg");
    db.flushCacheAndSaveDB();
    dialogs.answer(mrYes);
    // The person of the first run is inactive by now, so the count is 1 and not 2.
    EXPECT_EQ(DeleteAllOfKind("Personen", kKindPerson, pgPersons, 0, "", "", 0), 1);
    EXPECT_FALSE(db.isActive(other));
    EXPECT_FALSE(coveredOutside);
}

TEST_F(WindowsTest, TheSpecialFunctionsNeedRightThree)
{
    gUserAuth->Levels[UserCanEditSystems] = UaNo;
    // No closing click is queued, because the call must come back by itself: the refusal has to
    // come before the window's modal loop.
    ShowSpecialFunctions();
    EXPECT_FALSE(specialDeleteForm()->isVisible());
    EXPECT_EQ(errors().size(), 1u);
}

TEST_F(WindowsTest, TheChoiceIgnoresOkOnNoneAndCancelAnswersZero)
{
    // Neither a record number nor the answer for cancel, so the 0 checked below must come from the
    // function.
    std::int32_t chosen = -1;
    whenModal([] {
        TKsSelForm* form = ksSelForm();
        ASSERT_GT(form->Combo->count(), 0);
        EXPECT_EQ(form->Combo->currentIndex(), 0);
        // With -1 as the fallback, an entry that stands for 0 can be told from no selection at
        // all.
        EXPECT_EQ(ComboSelectedObject(form->Combo, -1), 0) << "\"-\" first";
        EXPECT_EQ(form->Label1->text(), QStringLiteral("alle Zylinder löschen"));
        // OK on "-" leaves the window open and its loop running; the cancel button then ends it,
        // and the caller gets 0 for "nothing chosen".
        form->OkBtn->click();
        EXPECT_TRUE(form->isVisible()) << "OK on \"-\" does nothing";
        form->EscBtn->click();
    });
    chosen = SelectKeySystem("alle Zylinder löschen");
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(infos(), std::vector<std::string>{"Bitte wählen Sie eine Schließanlage."}) << "OK on \"-\" says why";

    const std::int32_t house = named(kKindBuilding, "Haus");
    // The building is offered without any choice being made, so OK at once returns its record
    // number. The choice of a locking system above began with "-" instead.
    whenModal([] {
        TKsSelForm* form = ksSelForm();
        EXPECT_EQ(form->Combo->currentText(), QStringLiteral("Haus"));
        form->OkBtn->click();
    });
    EXPECT_EQ(SelectBuilding("alle Türen löschen"), house);
}

TEST_F(WindowsTest, TheReassignmentMovesTheChosenSystem)
{
    // The key is made with 0 for its system, which matches the old system left at row 0; after the
    // run its "ks" field must no longer be empty.
    const std::int32_t key = keyIn("K1", 0);
    db.flushCacheAndSaveDB();
    whenModal([] {
        TKsToolForm* form = ksToolForm();
        EXPECT_EQ(form->KsOldCombo->currentIndex(), 0);
        ASSERT_GT(form->KsNewCombo->count(), 1);
        // Row 0 is the one selected at the start on the other side, so the target is taken from
        // row 1; the count is checked first so that this row exists.
        form->KsNewCombo->setCurrentIndex(1);
        form->ChangeBtn->click();
    });
    dialogs.answer(mrYes);
    // The result tells whether a tool ran: true after the confirmed change, false for the cabinet
    // window left by its cancel button.
    EXPECT_TRUE(ShowKsTool());
    EXPECT_NE(db.getField(key, "ks"), "");

    whenModal([] {
        TCabinetToolForm* form = cabinetToolForm();
        EXPECT_TRUE(form->OnlyOrphansCheck->isChecked());
        form->EscBtn->click();
    });
    EXPECT_FALSE(ShowCabinetTool());
}

TEST_F(WindowsTest, TheDemoWindowFollowsTheKindAndMakesRecords)
{
    // The page has to be set before the window is shown, because the window takes its first kind
    // from it.
    page = pgDoors;
    ShowDemoDataForm();
    TDemoDataForm* form = demoDataForm();
    ASSERT_TRUE(form->isVisible());
    EXPECT_FALSE(form->RandomLinksCheck->isEnabled());
    EXPECT_EQ(form->ClassBox->count(), 4);
    EXPECT_EQ(form->selectedKind(), kKindDoor) << "the kind of the page shown";
    // The kind decides which list is open: a door takes a building, a key takes a locking system,
    // and the other list is off.
    EXPECT_TRUE(form->HouseCombo->isEnabled());
    EXPECT_FALSE(form->KeysystemCombo->isEnabled());
    EXPECT_EQ(shownPages.back(), pgDoors);

    form->ClassBox->setCurrentRow(0);
    // Moving the row from code is no click, so the click's handler is called to let the window
    // follow the new kind.
    form->ClassBoxClick();
    EXPECT_EQ(form->selectedKind(), kKindKey);
    EXPECT_TRUE(form->KeysystemCombo->isEnabled());
    EXPECT_FALSE(form->HouseCombo->isEnabled());
    EXPECT_EQ(shownPages.back(), pgKeys);

    form->CntEd->setText("abc");
    form->OkBtn->click();
    // Text that is no number makes no records and is replaced by "1", so the next click on OK
    // would have a usable count.
    EXPECT_EQ(form->CntEd->text(), QStringLiteral("1"));
    EXPECT_TRUE(bulk.made.empty());
    EXPECT_EQ(infos().back(), "Es wurden 0 Datensätze erzeugt.");

    form->CntEd->setText("2");
    // The blanks around the name are cut before the number is added: " Test " with a count of 2
    // gives "Test 1" and "Test 2".
    form->NameEd->setText(" Test ");
    std::vector<std::string> panelTexts;
    bulk.onMake = [form, &panelTexts] {
        const TWaitPanel* panel = form->findChild<TWaitPanel*>();
        // One entry is noted for each record made. "none" stands for a missing panel or a panel
        // without its button, so two equal texts prove both at both records.
        panelTexts.push_back(panel && panel->cancelButton() ? panel->messageLabel()->text().toStdString() : "none");
    };
    form->OkBtn->click();
    // Cleared as soon as the run is over, since the hook refers to a variable of this test.
    bulk.onMake = nullptr;
    EXPECT_EQ(panelTexts, (std::vector<std::string>(2, "Datensätze werden erzeugt")))
        << "the panel with its cancel button lies on the demo window";
    EXPECT_EQ(form->findChild<TWaitPanel*>(), nullptr);
    EXPECT_EQ(bulk.made, (std::vector<std::string>{"Test 1", "Test 2"}));
    EXPECT_EQ(infos().back(), "Es wurden 2 Datensätze erzeugt.");
    EXPECT_EQ(shownPages.back(), pgKeys) << "the page of the kind it made, not the doors page";

    ShowDemoDataForm(); // shown already: only to the front
    // A second call must not fill the window anew: the count typed before is still there.
    EXPECT_EQ(form->CntEd->text(), QStringLiteral("2"));

    // A count above the bound is said before the run, not left to the count made afterwards.
    form->CntEd->setText("24000");
    const std::size_t infosBefore = infos().size();
    std::size_t infosAtFirstRecord = 0;
    // The hook notes how many messages stood at the first record and then presses Cancel, so the
    // test does not make 20000 records. Earlier runs have left messages, so the 0 can mean only
    // "not noted yet".
    bulk.onMake = [&] {
        if (infosAtFirstRecord == 0) {
            infosAtFirstRecord = infos().size();
            if (const TWaitPanel* panel = form->findChild<TWaitPanel*>(); panel && panel->cancelButton())
                panel->cancelButton()->click();
        }
    };
    form->OkBtn->click();
    bulk.onMake = nullptr;
    EXPECT_EQ(form->CntEd->text(), QStringLiteral("20000"));
    // Exactly one message more at the first record: the bound was announced before anything was
    // made.
    EXPECT_EQ(infosAtFirstRecord, infosBefore + 1);
    ASSERT_GT(infos().size(), infosBefore);
    // The index equals the number of messages before the run, so it names the first message this
    // run added; the closing message comes behind it.
    EXPECT_EQ(infos()[infosBefore], "Es werden höchstens 20000 Datensätze auf einmal erzeugt.");
    form->EscBtn->click();
    EXPECT_FALSE(form->isVisible());
}

// The records made are saved once at the end, and a save cannot be left half-way: from its first step the demo
// window's panel offers no Cancel (one pressed then would be read by nothing) and says that it saves.
TEST_F(WindowsTest, AtTheFirstSaveStepTheDemoPanelOffersNoCancel)
{
    ShowDemoDataForm();
    TDemoDataForm* form = demoDataForm();
    // Row 0 is the kind of the keys. The kind has to be applied before the run, as the window
    // opened with the one of the doors page.
    form->ClassBox->setCurrentRow(0);
    form->ClassBoxClick();
    form->CntEd->setText("3");
    // The hook only notes what it sees; the values are judged after the run, when it is certain
    // whether the hook came to a panel.
    struct AtSave {
        bool reached = false;
        bool cancel = false;
        std::string text;
    } at;
    setSaveStepHook([&](TSaveStep) {
        const TWaitPanel* panel = form->findChild<TWaitPanel*>();
        // A save has several steps and the hook is called again for later ones: the first step
        // that finds a panel counts, and the rest must not overwrite what it noted.
        if (at.reached || !panel)
            return;
        at.reached = true;
        at.cancel = panel->cancelButton() != nullptr;
        at.text = panel->messageLabel()->text().toStdString();
    });
    form->OkBtn->click();
    // An empty hook goes in before the noted values leave their scope, or a later save would write
    // through dead references.
    setSaveStepHook({});
    ASSERT_TRUE(at.reached);
    EXPECT_FALSE(at.cancel);
    EXPECT_EQ(at.text, "Wird gespeichert ...");
    EXPECT_EQ(bulk.made.size(), 3u);
    EXPECT_EQ(infos().back(), "Es wurden 3 Datensätze erzeugt.");
    form->EscBtn->click();
}

// The window stays open beside the main window: a language switch there reaches its kinds and the designation
// the kind gave, and leaves a designation the user typed as it is.
TEST_F(WindowsTest, TheDemoWindowFollowsALanguageSwitch)
{
    page = pgDoors;
    ShowDemoDataForm();
    TDemoDataForm* form = demoDataForm();
    const auto kinds = [form] {
        std::vector<std::string> words;
        for (int i = 0; i < form->ClassBox->count(); ++i)
            words.push_back(form->ClassBox->item(i)->text().toStdString());
        return words;
    };
    // Both globals are set before the event, because the window takes its words from them while
    // handling it. sendEvent() delivers at once, so the new texts can be read directly afterwards.
    const auto switchTo = [form](TLngEnvironment* language, TLngId id) {
        gLngEnv = language;
        gUserLangId = id;
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(form, &change);
    };
    ASSERT_EQ(form->NameEd->text().toStdString(), "Tür");
    // This environment is local while gLngEnv is global: the German one must be put back before
    // the test ends, or the pointer would be left dangling.
    TLngEnvironment english;
    ASSERT_TRUE(testsupport::loadShippedLanguageFile(english));
    english.setUserLanguage(lngEnglish);
    english.setCurrentLanguage(lngEnglish);
    TLngEnvironment* const german = gLngEnv;
    const TLngId germanId = gUserLangId;

    switchTo(&english, lngEnglish);
    // The English state is copied and compared later, so that the program is back in German before
    // the first comparison.
    const std::vector<std::string> englishKinds = kinds();
    const std::string englishName = form->NameEd->text().toStdString();
    const std::uint8_t englishKind = form->selectedKind();
    // Unlike "Tür", which the kind gave and which became "Door", this text belongs to no kind and
    // must survive the switch back.
    form->NameEd->setText("Probe");
    switchTo(german, germanId);

    EXPECT_EQ(englishKinds, (std::vector<std::string>{"Keys", "Lock Cylinders", "Doors", "Persons"}));
    EXPECT_EQ(englishName, "Door");
    EXPECT_EQ(englishKind, kKindDoor) << "the chosen kind stays chosen";
    EXPECT_EQ(kinds(), (std::vector<std::string>{"Schlüssel", "Schließzylinder", "Türen", "Personen"}));
    EXPECT_EQ(form->NameEd->text().toStdString(), "Probe") << "typed by the user";
    form->EscBtn->click();
}

TEST_F(WindowsTest, TheDemoWindowShowsItsLogoWhileOpen)
{
    ShowDemoDataForm();
    TDemoDataForm* form = demoDataForm();
    ASSERT_NE(form->Image1, nullptr);
    EXPECT_EQ(form->Image1->parentWidget(), form);
    EXPECT_EQ(form->Image1->geometry(), form->rect()) << "stretched over the window";
    const QImage& logo = form->Image1->picture();
    // The picture has rows 0 to 99: row 0 holds the exact top colour, while row 99 must have a red
    // part below 0xE8, clearly less than the 0xFC at the top.
    ASSERT_EQ(logo.height(), 100);
    EXPECT_EQ(QColor(logo.pixel(0, 0)), QColor(0xFC, 0xF9, 0xE8)) << "the top colour";
    EXPECT_LT(QColor(logo.pixel(0, 99)).red(), 0xE8) << "darker towards the bottom colour";
    // Among siblings Qt paints in the order of the children, so the first widget child lies
    // beneath the others. Placed later, the stretched picture would cover the controls.
    EXPECT_EQ(form->children().indexOf(form->Image1), form->children().indexOf(form->findChild<QWidget*>()))
        << "behind every control";
    // Comparing the address shows that a repeated call neither rebuilds nor stacks the picture.
    const TStretchImage* first = form->Image1;
    ShowDemoDataForm(); // shown already: the same logo
    EXPECT_EQ(form->Image1, first);

    form->EscBtn->click();
    // The pointer must be null after closing, not merely unused, since the next showing makes a
    // new picture.
    EXPECT_EQ(form->Image1, nullptr) << "freed when the window closes";
    ShowDemoDataForm();
    EXPECT_NE(form->Image1, nullptr) << "made again for the next showing";
    form->EscBtn->click();
}

TEST_F(WindowsTest, MassRenamingOffersTheNamePartOnlyOnListPages)
{
    const std::int32_t cellar = named(kKindDoor, "Tür 3 (Keller)");
    const std::int32_t hans = named(kKindPerson, "Hans Peter Müller");
    db.flushCacheAndSaveDB();
    // The records shown on the current page. Cutting a name part works on these, whereas the
    // renaming of persons below takes its records without such a list.
    bulk.listed = {cellar};

    // This page has no list of records, so there would be nothing to cut a name part from and the
    // button is off.
    page = pgTransfer;
    whenModal([] {
        TRenameForm* form = renameForm();
        EXPECT_FALSE(form->DeletePartBtn->isEnabled());
        EXPECT_EQ(form->KeysHowCombo->count(), 3);
        EXPECT_EQ(form->KeysHowCombo->currentIndex(), 0);
        form->EscBtn->click();
    });
    EXPECT_FALSE(ShowRenameForm());

    page = pgDoors;
    whenModal([] {
        TRenameForm* form = renameForm();
        EXPECT_TRUE(form->DeletePartBtn->isEnabled());
        // The name is cut from the text sought, and the blank before it goes too: "Tür 3 (Keller)"
        // with "(" becomes "Tür 3".
        form->SeekEd->setText("(");
        form->DeletePartBtn->click();
    });
    EXPECT_TRUE(ShowRenameForm());
    EXPECT_EQ(db.getField(cellar, "n"), "Tür 3");

    whenModal([] { renameForm()->RenamePersonsBtn->click(); });
    dialogs.answer(mrYes);
    EXPECT_TRUE(ShowRenameForm());
    // The first word moves behind a comma: "Hans Peter Müller" becomes "Peter Müller, Hans", so a
    // second given name stays in front of the surname.
    EXPECT_EQ(db.getField(hans, "n"), "Peter Müller, Hans");
    // The word for persons is taken from PersonTerm, because the question uses the term in force
    // and not a fixed "Personen".
    EXPECT_EQ(dialogs.last().text, "Alle Datensätze (" + PersonTerm.Text + ") jetzt umbenennen?");
}

TEST_F(WindowsTest, TheFieldOperationsDialogKeepsItsConditionsApart)
{
    const std::int32_t person = named(kKindPerson, "A");
    db.setField(person, "Abt", "Einkauf");
    db.flushCacheAndSaveDB();
    whenModal([] {
        TDBAdminForm* form = dbAdminForm();
        // Row 4 is the entry of the persons, as the object behind it confirms on the next check.
        EXPECT_EQ(form->ClassCombo->currentIndex(), 4);
        EXPECT_EQ(ComboSelectedObject(form->ClassCombo, 0), kKindPerson);
        EXPECT_TRUE(form->MoveRadio->isChecked());
        // The two conditions exclude each other: ticking the second unticks the first. The third
        // click removes the second as well, so the move below runs without a condition.
        form->IfCheck->click();
        form->IfNotCheck->click();
        EXPECT_FALSE(form->IfCheck->isChecked());
        EXPECT_TRUE(form->IfNotCheck->isChecked());
        form->IfNotCheck->click();
        form->SrcCombo->setEditText("Abt");
        // The equals sign would end the field's code inside the record line, so OK must refuse it,
        // keep the window open and change nothing.
        form->DstCombo->setEditText("Abt=2");
        form->OkBtn->click();
        EXPECT_TRUE(form->isVisible()) << "a code that breaks the record line is refused";
        form->DstCombo->setEditText("Abteilung2");
        form->OkBtn->click();
    });
    ShowDBAdminForm();
    // OK was pressed twice but one error is expected: the corrected code went through.
    EXPECT_EQ(errors(), std::vector<std::string>{"Please enter a field"});
    EXPECT_EQ(db.getField(person, "Abteilung2"), "Einkauf");
    // Moving empties the source field; a copy would have left "Einkauf" in both.
    EXPECT_EQ(db.getField(person, "Abt"), "");
}

// A tool whose right is refused stops before it asks for a locking system; the rights are those of the records the
// tool changes.
TEST_F(WindowsTest, TheToolsAskTheRightsOfTheRecordsTheyChange)
{
    const struct {
        const char* what;
        // A pointer to member lets the table name a button before there is a window; it is applied
        // to the form once that is open.
        QPushButton* TSpecialDeleteForm::*button;
        TUserAuthIndex refused;
    } cases[] = {
        {"merging cylinders moves doors", &TSpecialDeleteForm::MeldCylsBtn, UserCanEditDoors},
        {"new cylinders are linked with keys", &TSpecialDeleteForm::NewCylsBtn, UserCanEditKeys},
    };
    for (const auto& c : cases) {
        // Full rights are given back first, so that in each pass one right is missing and the
        // refusal can be traced to it.
        gUserAuth->SetAllLevels(UaYesAll);
        gUserAuth->Levels[c.refused] = UaNo;
        // Errors add up over the passes, so each pass compares with its own starting count.
        const std::size_t errorsBefore = errors().size();
        bool choiceShown = false;
        whenModal([&c, &choiceShown] {
            TSpecialDeleteForm* form = specialDeleteForm();
            form->PageControl->setCurrentWidget(form->AutoSheet);
            // A choice that opens is answered with cancel after the click returns.
            whenModal([&choiceShown] {
                // If the tool wrongly opens the choice, this runs in the choice's own loop, notes
                // it and cancels, so the test fails instead of hanging.
                choiceShown = ksSelForm()->isVisible();
                ksSelForm()->EscBtn->click();
            });
            (form->*c.button)->click();
            form->CloseBtn->click();
        });
        ShowSpecialFunctions();
        // When no choice opened, the inner step may still be waiting. It must run now, while the
        // flag it refers to is alive, and not in the next pass.
        QApplication::processEvents();
        EXPECT_FALSE(choiceShown) << c.what;
        EXPECT_EQ(errors().size(), errorsBefore + 1) << c.what;
    }
}

// The demo window stays open beside the pages: each run asks for the login and the rights, and the logout closes it.
TEST_F(WindowsTest, TheDemoWindowMakesNothingWithoutLoginOrRightsAndClosesAtLogout)
{
    // The persons page makes persons the chosen kind, so the right taken away below is the one
    // this run needs.
    page = pgPersons;
    ShowDemoDataForm();
    TDemoDataForm* form = demoDataForm();
    ASSERT_TRUE(form->isVisible());
    form->CntEd->setText("20");
    form->NameEd->setText("Demo");

    // The right goes while the window is already open, so a check made only on opening would not
    // stop this run.
    gUserAuth->Levels[UserCanEditPersons] = UaNo;
    form->OkBtn->click();
    EXPECT_TRUE(bulk.made.empty()) << "without the persons right";
    EXPECT_EQ(errors().size(), 1u);
    // With the right restored, the next refusal can have no other cause than the ended session.
    gUserAuth->Levels[UserCanEditPersons] = UaYesAll;

    shellSession().LoggedIn = false;
    // Emptied so that the count below covers just the run without login, which must not switch to
    // the doors page.
    shownPages.clear();
    form->OkBtn->click();
    EXPECT_TRUE(bulk.made.empty()) << "after the session ended";
    EXPECT_EQ(infos().back(), CoreText(30)) << "log in first";
    EXPECT_EQ(std::count(shownPages.begin(), shownPages.end(), pgDoors), 0);

    CloseSpecialFunctionWindowsAtLogout();
    EXPECT_FALSE(form->isVisible());
}

// "Türen zuordnen" closes the window once the doors moved; cancelled on the way, the window stays for another tool.
TEST_F(WindowsTest, CancellingTheDoorAssignmentKeepsTheWindow)
{
    // Stands for a user who picks nothing: 0 is the answer for no building and for no door.
    class TNoBuilding : public IObjectSelection
    {
    public:
        std::int32_t ChooseDoorOnFloor(std::int32_t, const std::string&) override { return 0; }
        std::int32_t ChooseBuilding() override { return 0; }
    } none;
    const TScopedService<IObjectSelection> installed(&none);
    bool stayed = false;
    whenModal([&stayed] {
        TSpecialDeleteForm* form = specialDeleteForm();
        form->PageControl->setCurrentWidget(form->AutoSheet);
        form->AssignDoorsBtn->click();
        // Read directly after the click and before the window is closed by hand, as afterwards it
        // would be hidden in either case.
        stayed = form->isVisible();
        form->CloseBtn->click();
    });
    // The two questions come in this order. The first answer leaves out the doors without a
    // building, the second gives up the target, so the assignment ends before a door moves.
    dialogs.answer(mrNo);     // doors without a building
    dialogs.answer(mrCancel); // no target
    ShowSpecialFunctions();
    EXPECT_TRUE(stayed);
}

} // namespace
} // namespace admintest
