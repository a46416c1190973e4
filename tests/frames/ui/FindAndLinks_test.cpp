// The search window and the other-database window on the offscreen platform, on a client in a temporary folder:
// the enabled buttons, a search with and without hits, the chosen or empty result, what stays between openings, and
// the second instance started through a fake process launcher.
#include "frames/FramesTestSupport.h"
#include "frames/OtherDBUnit.h"
#include "frames/ui/ExtraDbLinkForm.h"
#include "frames/ui/FindForm.h"
#include "platform/ProcessLauncher.h"
#include "tables/ui/StringGrid.h"
#include "store/CoreModelTestSupport.h"
#include "support/RecordingLauncher.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace
{

// Both windows are fetched through functions that hand out one lasting form, so a test can hold
// the pointer, fill widgets before or during the modal call, and look at them afterwards. SetUp
// prepares one door to be found and one holder to carry a path.
class FindAndLinksTest : public FramesDbTest
{
protected:
    void SetUp() override
    {
        FramesDbTest::SetUp();
        // The launcher goes in before a test can press OK, so a start request lands in
        // launcher.requests, where it can be counted.
        setProcessLauncher(&launcher);
        // The bracket stays open to the end of SetUp and so covers all three writes below.
        TUpdateBracket update(*db);
        // The capitals matter: a later test searches for "kellerraum" in small letters and must
        // still hit door 50.
        db->setField(50, "rom", "Lager KELLERRAUM Ost");
        holder = db->newRecord(5);
        db->setField(holder, "n", "Meier");
    }
    void TearDown() override
    {
        // Terms and results outlive a closed window, so the forms are released after each test;
        // SearchButtonNeedsAVisibleCharacter, for one, counts on an empty term history. The base
        // class comes last because it takes down what the tests ran on.
        releaseFindForm();
        releaseExtraDbLinkForm();
        // The launcher is a member and dies with the fixture, so the pointer to it is withdrawn
        // first.
        setProcessLauncher(nullptr);
        FramesDbTest::TearDown();
    }
    // Runs once the dialog's own loop runs.
    static void whileOpen(std::function<void()> act) { QTimer::singleShot(0, std::move(act)); }
    void type(const std::string& term) { findForm()->SeekCombo->setEditText(QString::fromStdString(term)); }
    // focusWidget() names the child that would receive the focus even when the window is not
    // active or shown. An editable combo box may pass the focus to its line edit, so either one
    // counts.
    bool termHasFocus() const
    {
        const QWidget* focus = findForm()->focusWidget();
        return focus == findForm()->SeekCombo || focus == findForm()->SeekCombo->lineEdit();
    }

    LanguageScope texts{lngGerman, true};
    RecordingLauncher launcher;
    std::int32_t holder = 0;
};

TEST_F(FindAndLinksTest, SearchButtonNeedsAVisibleCharacter)
{
    TFindForm* form = findForm();
    type("   ");
    EXPECT_FALSE(form->SeekBtn->isEnabled());
    // The handler is called directly because click() does nothing on a disabled button; this
    // checks that the handler itself turns blanks away.
    form->SeekBtnClick();
    EXPECT_EQ(form->SeekCombo->count(), 0) << "a term of blanks does nothing";
    type(" k");
    EXPECT_TRUE(form->SeekBtn->isEnabled());
}

TEST_F(FindAndLinksTest, NoHitKeepsOneEmptyRowAndTheFocusInTheTerm)
{
    TFindForm* form = findForm();
    type("zzzz");
    form->SeekBtnClick();
    // Two rows are the heading in row 0 and one blank data row, which the grid keeps when nothing
    // is found.
    const TGridCells& cells = form->Grid->cells();
    EXPECT_EQ(cells.rowCount(), 2);
    EXPECT_EQ(cells.cell(0, 1), "");
    EXPECT_FALSE(form->GotoBtn->isEnabled());
    EXPECT_TRUE(termHasFocus());
}

TEST_F(FindAndLinksTest, ChosenHitIsReturnedAndCancelReturnsNothingWhileTermsAndResultsStay)
{
    TFindForm* form = findForm();
    // The actions are queued before the modal call, since ShowFindForm() returns only after the
    // window closes. The last action must therefore close it, or the test would hang.
    whileOpen([form] {
        form->SeekCombo->setEditText("kellerraum");
        form->SeekBtnClick();
        EXPECT_TRUE(form->GotoBtn->isEnabled());
        form->GotoBtn->click();
    });
    TFindResult result = ShowFindForm();
    EXPECT_EQ(result.recordId, 50);
    EXPECT_EQ(form->Grid->cells().cell(2, 1), " Tür 1  Lager KELLERRAUM Ost");

    // The second opening types nothing, so one history entry and a filled row 1 can only come from
    // the first.
    whileOpen([form] {
        EXPECT_EQ(form->SeekCombo->count(), 1) << "the term history stays";
        EXPECT_EQ(form->Grid->cells().cell(1, 1), " Tür 1") << "the results stay";
        form->EscBtn->click();
    });
    result = ShowFindForm();
    EXPECT_EQ(result.recordId, 0);
    EXPECT_EQ(result.holderId, 0);
    EXPECT_TRUE(result.documentNumber.empty());

    whileOpen([form] { form->reject(); });
    EXPECT_EQ(ShowFindForm().recordId, 0) << "closing the window chooses nothing";
}

TEST_F(FindAndLinksTest, OtherDatabaseButtonNeedsMoreThanTwoCharacters)
{
    TExtraDbLinkForm* form = extraDbLinkForm();
    form->prepare(holder);
    EXPECT_FALSE(form->OkBtn->isEnabled());
    EXPECT_FALSE(form->RemoveBtn->isEnabled());
    // Four characters are typed but only two remain without the blanks, so the button stays
    // disabled; "abc" has three and enables it.
    form->PathEd->setText(" ab ");
    EXPECT_FALSE(form->OkBtn->isEnabled());
    form->PathEd->setText("abc");
    EXPECT_TRUE(form->OkBtn->isEnabled());
    EXPECT_NE(form->DSLabel->text().toStdString().find(": Meier"), std::string::npos);
}

TEST_F(FindAndLinksTest, BadPathKeepsTheWindowOpenAndAFolderStartsTheOtherInstance)
{
    // The blank in the folder name shows that the path travels as one argument and is not split.
    const std::string folderWithBlanks = dir.file("andere Daten");
    std::filesystem::create_directories(folderWithBlanks);
    TExtraDbLinkForm* form = extraDbLinkForm();
    bool stillOpen = false;
    // Capturing by reference works because the locals outlive the modal call. The first OK fails
    // on the missing folder and leaves the window up; the second is accepted and ends the loop.
    whileOpen([&] {
        form->PathEd->setText(QString::fromStdString(dir.file("fehlt")));
        form->OkBtn->click();
        stillOpen = form->isVisible();
        form->PathEd->setText(QString::fromStdString(folderWithBlanks));
        form->OkBtn->click();
    });
    ShowExtraDbLink(holder);
    EXPECT_TRUE(stillOpen);
    // Two clicks but exactly one error box: the good path adds none.
    EXPECT_EQ(boxes(TMsgDlgType::Error), (std::vector<std::string>{OtherDbPathErrorText()}));
    ASSERT_EQ(launcher.requests.size(), 1u);
    EXPECT_EQ(launcher.requests[0].arguments[1], "datapath=" + folderWithBlanks);
    EXPECT_EQ(fieldInFile(holder, "otherDB"), folderWithBlanks);
}

} // namespace
