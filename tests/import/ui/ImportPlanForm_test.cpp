// The locking-plan import window and its area dialog, offscreen: the colours and hints of fixture F3's areas, the
// dialog's refusal without a term, the settings file of the data folder, a missing keyword file, and an import
// through the window's buttons.
#include "import/ui/ImportPlanDefForm.h"
#include "import/ui/ImportPlanForm.h"

#include "foundation/MessagePump.h"
#include "foundation/PgmSet.h"
#include "foundation/ui/WaitPanelUnit.h"
#include "foundation/ui/WinColor.h"
#include "import/ImportTexts.h"
#include "tables/FileRefusals.h"
#include "tables/ui/StringGrid.h"
#include "store/CoreTexts.h"
#include "tests/import/ImportTestSupport.h"
#include "tests/import/LockingPlanFixture.h"
#include "support/PumpHook.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace
{

// The fixture surrounds each test with the same clean state. Keywords, manual definitions and
// remembered choices live outside the form, so a test that left one behind would change what the
// next one recognises or counts.
class PlanFormTest : public ImportDbTest
{
protected:
    void SetUp() override
    {
        ImportDbTest::SetUp();
        ASSERT_TRUE(LoadPlanLanguage(lockingplanfixture::shippedKeywords()));
        // The tests below compare exact definition counts, so the shared list has to start empty.
        FreeIndiDefs();
        // The choices a window of an earlier test kept (a naming without its column) are not this test's.
        ForgetPlanImportChoices();
    }
    // The plan's own state is released first and the database base class last, the reverse of the
    // order in SetUp.
    void TearDown() override
    {
        ForgetPlanImportChoices();
        FreeIndiDefs();
        FreePlanLanguage();
        ImportDbTest::TearDown();
    }
};

TEST_F(PlanFormTest, AreasOfF3ShowTheirColoursAndHints)
{
    // Both manual definitions stand before the sheet is loaded. The arguments after the term are
    // column and row, so this one marks cell (5, 4), which the table below expects in yellow.
    IndiDefs().DefineData(kDefKindColumn, pcCylinderType, 5, 4); // the ZYA column taken for a type, by hand
    IndiDefs().DefineData(kDefKindGroupRow, pgGroup, 6, 2);
    TImportPlanForm form;
    form.PrepareImportPlanForm();
    EXPECT_EQ(form.step(), 0);
    EXPECT_FALSE(form.ImportBtn->isEnabled());
    ASSERT_TRUE(form.LoadSheetFile(lockingplanfixture::planCsv()));
    EXPECT_EQ(form.step(), 1);
    EXPECT_TRUE(form.ImportBtn->isEnabled());
    // Making (1, 1) the current cell gives it the highlight colour expected below; every other
    // case must stay clear of that cell.
    form.Grid->setCurrentIndex(form.Grid->model()->index(1, 1));

    struct Case {
        int col;
        int row;
        QColor colour;
    };
    // Cells are given as column, then row. The last entry expects a default QColor, which is
    // invalid and so differs from any real colour, white and black included: the cell has no
    // colour of its own.
    const Case cases[] = {
        {2, 3, winColorToQColor(0xAFAFFF)}, // "Tür" found by its keyword
        {2, 5, winColorToQColor(0xF0FFE8)}, // a door cell
        {7, 1, winColorToQColor(0xF0FFE8)}, // a group key's name
        {7, 5, winColorToQColor(0xFFE0E0)}, // the matrix
        {5, 4, QColor(Qt::yellow)},         // manual definition of an information column
        {6, 2, winColorToQColor(0x17CDFF)}, // manual definition of a group-key row
        {1, 1, winColorToQColor(0xC56A31)}, // the current cell
        {3, 1, QColor()},                   // nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(form.cellColor(c.col, c.row), c.colour) << c.col << "," << c.row;

    // The door cell carries several meanings, so its hint is searched for each text. The matrix
    // cell has just one, and its hint is compared as a whole.
    const std::string doorHint = form.sheet().CellHint(2, 5);
    EXPECT_NE(doorHint.find("= " + CoreText(3)), std::string::npos) << doorHint;
    EXPECT_NE(doorHint.find("= " + CoreText(87)), std::string::npos) << doorHint;
    EXPECT_EQ(form.sheet().CellHint(7, 5), "= Matrix");
    EXPECT_NE(form.sheet().CellHint(6, 2).find(PlanDefText(2)), std::string::npos);
    EXPECT_NE(form.sheet().CellHint(7, 1).find("= " + CoreText(127)), std::string::npos);
}

TEST_F(PlanFormTest, AreaDialogRefusesOkWithoutATerm)
{
    // The list and the terms are local, so the counts below show what this dialog alone did, not
    // what the shared definitions hold.
    TIndiDefList defs;
    TPlanTerms terms;
    SetUpPlanTerms(terms);
    TGridCells grid(4, 4, 1, 1);
    // The title has a leading blank on purpose: the definition made from it further down must read
    // "Raumnummer" without it.
    grid.setCell(2, 1, " Raumnummer");
    TImportPlanDefForm dialog(defs, terms, grid, 2, 1);
    EXPECT_TRUE(dialog.TitleRadio->isChecked());
    // Each list has one row per term, which is why a term's enum value can serve as the row number
    // when pcRoomNo is selected below.
    EXPECT_EQ(dialog.Box1->count(), kPlanColumnCount);
    EXPECT_EQ(dialog.Box2->count(), kPlanGroupRowCount);
    // No term is selected yet. OK must then report the error, leave the result at 0 so that the
    // dialog stays open, and add no definition.
    dialog.OkBtnClick();
    EXPECT_EQ(boxes(TMsgDlgType::Error), (std::vector<std::string>{PlanDefText(1)}));
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(defs.count(), 0);

    dialog.Box1->setCurrentRow(pcRoomNo);
    dialog.OkBtnClick();
    EXPECT_EQ(dialog.result(), mrOk);
    EXPECT_EQ(defs.TitleTextOf(kDefKindColumn, pcRoomNo), "Raumnummer");

    // A second dialog on the same cell meets the definition just stored. Choosing "nothing" there
    // removes it, so the count goes from 1 back to 0.
    TImportPlanDefForm clear(defs, terms, grid, 2, 1);
    clear.NothingRadio->click();
    clear.OkBtnClick();
    EXPECT_EQ(defs.count(), 0);
}

TEST_F(PlanFormTest, SettingsFileIsReadBeforeAndWrittenAfterTheWindow)
{
    // The data folder is a program-wide setting; it is kept here and put back at the end for the
    // tests that follow.
    const std::string previous = gPgmSet.dataPath;
    gPgmSet.dataPath = folder() + "/";
    TIndiDefList stored;
    stored.append({kDefKindColumn, pcDoor, "Raum", 2, 4, 2, 3});
    ASSERT_TRUE(stored.SaveToFile(folder() + "/PlanImportSettings.pis"));
    // The start value -1 tells a callback that never ran from a window that opened with no
    // definitions.
    int seen = -1;
    // The timer is queued before the modal call below, which blocks. It fires inside that window's
    // event loop, where the window can be reached as the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<TImportPlanForm*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        // The count is taken before the next line adds a definition, so it shows only what came
        // from the file.
        seen = IndiDefs().count();
        IndiDefs().DefineData(kDefKindColumn, pcPosition, 1, 4);
        window->reject();
    });
    // The window is rejected and the call returns false, yet the file must hold both definitions
    // afterwards: the stored one and the one added while the window was open. Saving does not
    // depend on an import.
    EXPECT_FALSE(ExecuteImportPlanForm());
    EXPECT_EQ(seen, 1);
    TIndiDefList back;
    ASSERT_TRUE(back.LoadFromFile(folder() + "/PlanImportSettings.pis"));
    EXPECT_EQ(back.count(), 2);
    EXPECT_EQ(back.DataColumnOf(kDefKindColumn, pcPosition), 1);
    gPgmSet.dataPath = previous;
}

// The area dialog and the sheet's open dialog give the import window back the activation and the keys when they
// close by Escape: without a window manager they went nowhere, and the window's keys were dead until a click.
TEST_F(PlanFormTest, TheImportWindowHasTheKeysAgainAfterItsDialogs)
{
    std::vector<std::string> lost;
    QTimer::singleShot(0, [&lost] {
        auto* window = qobject_cast<TImportPlanForm*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->LoadSheetFile(lockingplanfixture::planCsv()));
        // The model's index takes the row first, so this is row 1, column 2, the reverse of the
        // argument order of cellColor and CellHint.
        window->Grid->setCurrentIndex(window->Grid->model()->index(1, 2));
        window->Grid->setFocus();
        const std::vector<std::pair<std::string, std::function<void()>>> dialogs = {
            {"area", [window] { window->CellContainsWhat1Click(); }},
            {"open", [window] { window->OpenBtnClick(); }},
        };
        // Each open() blocks until its dialog closes, so the timer that will close the dialog has
        // to be running beforehand.
        for (const auto& [name, open] : dialogs) {
            bool shown = false;
            auto* poll = new QTimer(window);
            QObject::connect(poll, &QTimer::timeout, window, [&shown, poll, window] {
                QWidget* dialog = QApplication::activeModalWidget();
                // Until the dialog is up, the active modal widget is the import window itself.
                // Such ticks are passed over and the timer tries again.
                if (!dialog || dialog == window)
                    return;
                // The timer stops before the key is sent, so no further tick can send a second
                // Escape while the dialog closes.
                poll->stop();
                shown = true;
                QWidget* focus = QApplication::focusWidget();
                // The key goes to the focused widget only if that belongs to the dialog; otherwise
                // the dialog gets it directly, so closing does not depend on the focus having
                // moved there.
                QTest::keyClick(focus && focus->window() == dialog ? focus : dialog, Qt::Key_Escape);
            });
            poll->start(5);
            open();
            // The callback refers to this round's "shown". The timer goes before the round ends,
            // even when no dialog ever appeared and it is still running.
            delete poll;
            EXPECT_TRUE(shown) << name;
            // Activation and focus are checked together, since an active window without a focused
            // child would still ignore the keys. No focus at all counts as lost too.
            if (QApplication::activeWindow() != window || !window->isAncestorOf(QApplication::focusWidget()))
                lost.push_back(name);
        }
        window->reject();
    });
    EXPECT_FALSE(ExecuteImportPlanForm());
    EXPECT_EQ(lost, std::vector<std::string>{});
}

TEST_F(PlanFormTest, MissingKeywordFileKeepsTheWindowClosed)
{
    // SetUp has loaded the keywords already. They are dropped here so that the window has to look
    // for its file, in a program folder that has none.
    FreePlanLanguage();
    const std::string previous = gPgmSet.programFolder;
    gPgmSet.programFolder = folder() + "/";
    EXPECT_FALSE(ExecuteImportPlanForm());
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_NE(dialogs.last().text.find("LockingPlan.lng"), std::string::npos);
    gPgmSet.programFolder = previous;
}

TEST_F(PlanFormTest, ImportThroughTheWindowClosesItWithResultOne)
{
    TImportPlanForm form;
    form.PrepareImportPlanForm();
    ASSERT_TRUE(form.LoadSheetFile(lockingplanfixture::planCsv()));
    form.ContinueBtn->click();
    EXPECT_EQ(form.step(), 2);
    // The form is never shown, so isVisible would be false for every button. isVisibleTo asks
    // whether the button would appear with the form, which is what the step changes.
    EXPECT_FALSE(form.ContinueBtn->isVisibleTo(&form));
    form.ImportBtn->click();
    EXPECT_EQ(form.result(), mrOk);
    TItemList doors;
    db->listActiveIdsOfClass(3, doors);
    EXPECT_EQ(doors.count(), 3);
    // Other information boxes may appear as well; just those containing the import's closing text
    // are counted, and there must be exactly one.
    int notices = 0;
    for (const std::string& text : boxes(TMsgDlgType::Information))
        notices += text.find(importText(2)) != std::string::npos ? 1 : 0;
    EXPECT_EQ(notices, 1);
}

// The import's wait panel offers Cancel, and the window's close button works while the rows are written: either way
// at a middle row nothing of the plan is saved and the user is told so once; Cancel keeps the window open, the close
// button closes it.
TEST_F(PlanFormTest, CancelOrTheCloseButtonWhileTheRowsAreWrittenSavesNothing)
{
    // A header and 80 rows, long enough to be stopped midway. Row 1 reads "1;Tür 1;101;30;1":
    // position, door, locking number, length and one matrix mark.
    std::string csv = "Pos;Tür;Schließung;Zyl.-Länge;ZYA\r\n";
    for (int i = 1; i <= 80; ++i)
        csv += std::to_string(i) + ";Tür " + std::to_string(i) + ";" + std::to_string(100 + i) + ";30;1\r\n";
    const std::string sheet = dir.file("many.csv");
    testsupport::writeFileBytes(sheet, csv);
    const TMessagePumpFn previousPump = messagePump();
    // Both rounds use the same database. The second can count its doors from zero only because the
    // first one left none behind.
    for (const bool byClose : {false, true}) {
        SCOPED_TRACE(byClose ? "the close button" : "Cancel");
        TImportPlanForm form;
        form.PrepareImportPlanForm();
        installWaitPanelFactory(&form);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form)) << "the window the user works in";
        ASSERT_TRUE(form.LoadSheetFile(sheet));
        form.ContinueBtn->click();
        // The file's bytes are taken just before the import, so that any write during the stopped
        // run shows up in the comparison below.
        const std::string before = fileBytes();
        const std::size_t boxesBefore = dialogs.requests().size();
        bool hadCancel = false;
        std::size_t doorsAtStop = 0;
        static TMessagePumpFn chained = nullptr;
        // A static is initialised once only, so the pump to pass on to is assigned anew in each
        // round.
        chained = previousPump;
        setMessagePump(&pumpHook);
        // This runs whenever the import lets messages through. It looks for the wait panel, counts
        // the doors written so far and, at the first count of 20 or more, stops the import as a
        // user would.
        onPump() = [&] {
            TWaitPanel* panel = nullptr;
            for (QWidget* w : QApplication::allWidgets())
                if (auto* p = dynamic_cast<TWaitPanel*>(w); p && p->cancelButton())
                    panel = p;
            hadCancel = hadCancel || (panel && panel->cancelButton() && panel->cancelButton()->isVisibleTo(panel));
            TItemList doors;
            db->listActiveIdsOfClass(3, doors);
            // A doorsAtStop other than 0 means the stop has been asked for, so later calls do not
            // click or close again.
            if (doorsAtStop == 0 && doors.count() >= 20) {
                doorsAtStop = static_cast<std::size_t>(doors.count());
                if (byClose && form.windowHandle())
                    form.windowHandle()->close(); // as the title bar's button asks
                else if (panel && panel->cancelButton())
                    panel->cancelButton()->click();
            }
            if (chained)
                chained();
        };
        form.ImportBtn->click();
        // The hook refers to locals of this round, so it is emptied before they go out of scope;
        // then the former pump and panel factory return.
        onPump() = {};
        setMessagePump(previousPump);
        setWaitPanelFactory({});

        EXPECT_TRUE(hadCancel) << "the wait panel offers Cancel";
        EXPECT_GE(doorsAtStop, 20u);
        EXPECT_LT(doorsAtStop, 80u) << "stopped at a middle row";
        EXPECT_EQ(fileBytes(), before);
        TItemList doors;
        db->listActiveIdsOfClass(3, doors);
        EXPECT_EQ(doors.count(), 0);
        std::vector<std::string> told;
        // Messages of the earlier round are still in the list. Starting at boxesBefore leaves only
        // this round's, and exactly one is expected.
        for (std::size_t i = boxesBefore; i < dialogs.requests().size(); ++i)
            told.push_back(dialogs.requests()[i].text);
        EXPECT_EQ(told, std::vector<std::string>{importText(37)});
        EXPECT_EQ(form.isVisible(), !byClose);
        EXPECT_NE(form.result(), mrOk);
    }
}

TEST_F(PlanFormTest, AMissingNamingColumnKeepsTheWindowOpen)
{
    TImportPlanForm form;
    form.PrepareImportPlanForm();
    ASSERT_TRUE(form.LoadSheetFile(lockingplanfixture::planCsv()));
    form.ContinueBtn->click();
    // The combo's index equals the enum value. This choice outlives the form, which is why the
    // fixture forgets such choices before and after each test.
    form.CylNameCombo->setCurrentIndex(cnCylinderColumn); // the sheet has no "Zylinder" column
    form.ImportBtn->click();
    EXPECT_EQ(form.result(), 0);
    EXPECT_EQ(boxes(TMsgDlgType::Error), (std::vector<std::string>{PlanUnitText(17)}));
}

} // namespace

namespace
{

// The file commands of the window, with its file dialogs answered by the test.
class PlanFormFiles : public PlanFormTest
{
protected:
    void SetUp() override
    {
        PlanFormTest::SetUp();
        // The chooser stands in for the real file dialogs and returns whatever "answer" holds at
        // that moment. It captures this fixture, so TearDown has to remove it.
        setPlanFileChooser([this](TPlanFileDialog kind, const std::string& preset) {
            asked.emplace_back(kind, preset);
            return answer;
        });
        // The form is a member and so is built before SetUp runs. It is prepared only here, once
        // the base class has loaded the keywords.
        form.PrepareImportPlanForm();
    }
    void TearDown() override
    {
        setPlanFileChooser({});
        PlanFormTest::TearDown();
    }
    std::string answer;
    std::vector<std::pair<TPlanFileDialog, std::string>> asked;
    TImportPlanForm form;
};

TEST_F(PlanFormFiles, DefinitionFilesLoadAndSaveThroughTheirDialogs)
{
    answer = lockingplanfixture::defsPis();
    form.LoadDefs1Click();
    EXPECT_EQ(IndiDefs().count(), 7);
    EXPECT_EQ(IndiDefs().LastDefFile, answer);
    // Loading presets the save dialog with the same file; saving, below, presets the open dialog
    // in return.
    EXPECT_EQ(form.PISSaveDialogFile, answer);

    answer = folder() + "/mine.pis";
    form.SaveDefsAs1Click();
    EXPECT_EQ(form.PISOpenDialogFile, answer);
    // Loading and saving again must reproduce the fixture's file byte for byte.
    EXPECT_EQ(testsupport::readFileBytes(answer), testsupport::readFileBytes(lockingplanfixture::defsPis()));

    testsupport::writeFileBytes(folder() + "/other.pis", "A\tXPIS\r\n");
    answer = folder() + "/other.pis";
    form.LoadDefs1Click();
    EXPECT_EQ(boxes(TMsgDlgType::Error), (std::vector<std::string>{CoreText(91) + "\r" + answer + "\r" +
                                                                   FileReasonText(TFileReason::NotADefinition)}));
    // A refused file does not leave the earlier seven definitions in place: the list is empty
    // afterwards.
    EXPECT_EQ(IndiDefs().count(), 0);

    answer = folder() + "/no-folder/x.pis";
    form.SaveDefsAs1Click();
    EXPECT_EQ(boxes(TMsgDlgType::Error).back(), CoreText(134));
}

TEST_F(PlanFormFiles, SheetIsTiltedAndSaved)
{
    answer = lockingplanfixture::planCsv();
    form.OpenBtnClick();
    EXPECT_EQ(form.OpenDialogFile, answer);
    EXPECT_EQ(form.SaveDialogFile, lockingplanfixture::planCsv()); // the same name with ".csv"
    form.Grid->setCurrentIndex(form.Grid->model()->index(1, 1));
    form.TiltTable1Click();
    // Tilting swaps column and row: "Tür" moves from (2, 3) to (3, 2), and the titles found
    // automatically are dropped.
    EXPECT_EQ(form.sheet().cellText(3, 2), "Tür");
    EXPECT_EQ(form.sheet().cellText(1, 6), "GS1");
    EXPECT_EQ(form.sheet().AutoTitles.count(), 0);

    answer = folder() + "/tilted.csv";
    form.SaveSheetAs1Click();
    // A fresh sheet reads the file, so the check covers what was written and not what the form
    // still holds.
    TPlanSheet back(nullptr);
    ASSERT_TRUE(back.LoadSheetFile(answer));
    EXPECT_EQ(back.cellText(3, 2), "Tür");
}

// The refusal of a file that is no sheet stands alone: the wait panel over the window is gone before its box.
TEST_F(PlanFormFiles, ARefusedSheetIsSaidAfterTheWaitPanel)
{
    // This host notes, at the moment a box is asked for, whether a wait panel of the window is
    // visible, and then answers as the scripted host does.
    struct PanelWatch : TScriptedDialogHost {
        QWidget* window = nullptr;
        std::vector<bool> panelShown;
        TDialogAnswer execute(const TDialogRequest& request) override
        {
            bool shown = false;
            for (const TWaitPanel* panel : window->findChildren<TWaitPanel*>())
                shown = shown || panel->isVisible();
            panelShown.push_back(shown);
            return TScriptedDialogHost::execute(request);
        }
    } watch;
    watch.window = &form;
    const TScopedDialogHost scope(&watch);
    // The window has to be shown: a child widget of a hidden window never counts as visible, and
    // the check would pass without proving anything.
    form.show();
    testsupport::writeFileBytes(folder() + "/notes.xlsx", "just some text");
    answer = folder() + "/notes.xlsx";
    form.OpenBtnClick();
    ASSERT_EQ(watch.requests().size(), 1U);
    EXPECT_EQ(watch.last().text, CoreText(91) + "\r" + answer + "\r" + FileReasonText(TFileReason::NotATable));
    EXPECT_EQ(watch.panelShown, std::vector<bool>{false});
}

TEST_F(PlanFormFiles, EmptySheetIsNotRecognised)
{
    testsupport::writeFileBytes(folder() + "/empty.csv", "");
    answer = folder() + "/empty.csv";
    form.OpenBtnClick();
    EXPECT_FALSE(form.ImportBtn->isEnabled());
    EXPECT_FALSE(form.sheet().Recognised);
}

} // namespace
