// The users page, the rights editor and the restrictions window, offscreen on a client file in a temporary folder.
// Modal dialogs are driven from a zero timer that runs inside their loop.
#include "shell/UsersTestSupport.h"
#include "support/TestPaths.h"

#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"
#include "foundation/ProtectedString.h"
#include "shell/LoginLogic.h"
#include "shell/ShellPages.h"
#include "shell/ui/HiddenLists.h"
#include "shell/ui/RightsEditor.h"
#include "shell/ui/UsersView.h"
#include "store/ItemKinds.h"
#include "store/KeySystems.h"
#include "store/Passwords.h"
#include "foundation/WaitPanelUnit.h"
#include "support/SilentWaitPanel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Fixture for the users page and its two dialogs: anna is logged in with every right and rights
// are in use. It swaps process-wide callbacks, so whatever a test replaces there has to be put
// back in TearDown for the next test.
class UsersUiTest : public UsersDbTest
{
protected:
    void SetUp() override
    {
        UsersDbTest::SetUp();
        m_previousDatabase = pageCallbacks().database;
        // The callback reads MainDB at each call instead of capturing the pointer, so it follows
        // the global if that changes.
        pageCallbacks().database = [] { return MainDB; };
        LoadKeySystemNames();
        storeSession().LoggedInUserId = kAnna;
        shellSession().UserRightsInUse = true;
        gUserAuth->SetAllLevels(UaYesAll);
        m_previousEditor = usersViewRightsEditor();
    }
    void TearDown() override
    {
        // The page registry holds a plain pointer to the frame, so it is cleared before the frame
        // is destroyed. The base fixture comes last, which keeps its set-up in place while the
        // view goes away.
        SetPageFrame(pgUsers, nullptr);
        m_view.reset();
        usersViewRightsEditor() = m_previousEditor;
        restrictionHooks() = {};
        pageCallbacks().database = m_previousDatabase;
        UsersDbTest::TearDown();
    }

    // The frame is created on first use, so a test can change records or session flags before the
    // page reads them. Later calls return the same frame, and m_view keeps the ownership.
    TFrameUsers& view()
    {
        if (!m_view) {
            m_view.reset(static_cast<TFrameUsers*>(createUsersView(nullptr)));
            SetPageFrame(pgUsers, m_view.get());
        }
        return *m_view;
    }

    // Runs the action while the next modal dialog is open.
    static void whileModal(std::function<void()> action) { QTimer::singleShot(0, std::move(action)); }

    bool lockedHere(std::int32_t id)
    {
        const std::string entry = db->itemsLock()->readOwnEntry();
        // Commas around both the list and the id make the search match whole numbers: with "13,35"
        // stored, id 3 is not found.
        return ("," + entry + ",").find("," + std::to_string(id) + ",") != std::string::npos;
    }

    std::unique_ptr<TFrameUsers> m_view;
    // Tests may replace the rights editor with a fake; this copy brings back the real one.
    TEditUserRightsFn m_previousEditor;
    std::function<TMiniDB*()> m_previousDatabase;
};

// ---- rights editor ----

using RightsEditorTest = UsersUiTest;

TEST_F(RightsEditorTest, OpeningShowsTheStoredLevelsOrYesWhenNobodyHasRights)
{
    struct Case {
        const char* what;
        std::string rights;
        bool othersHaveRights;
        int expectedIndex; // of every combo
    };
    // Index 1 is yes, 0 is no and -1 means that nothing is selected. A string that cannot be used
    // for this user must show no choice, not a level the user does not have.
    const Case cases[] = {
        {"nobody has rights", "", false, 1},
        {"others have rights", "", true, -1},
        {"all no", BuildRightsString(kBernd, RightsLevelsFilled(UaNo)), true, 0},
        {"broken string", "0011", true, -1},
        {"another user's string, which the login refuses", BuildRightsString(kAnna, RightsLevelsFilled(UaNo)), true,
         -1},
    };
    for (const Case& c : cases) {
        shellSession().UserRightsInUse = c.othersHaveRights;
        // The deletion lasts for the cases that follow. They do not need the stored fields, as
        // each passes its own string and sets the flag again.
        if (!c.othersHaveRights) {
            db->deleteField(kAnna, "rg");
            db->deleteField(kBernd, "rg");
        }
        std::string rights = c.rights;
        // The timer has to be set before the call that opens the dialog, because that call blocks
        // until the action closes the dialog. For the same reason the captured locals are still
        // alive when the action runs.
        whileModal([&] {
            TAuthorisationsForm* form = authorisationsForm();
            for (int tag = 1; tag <= kRightsComboCount; ++tag)
                EXPECT_EQ(form->combo(tag)->currentIndex(), c.expectedIndex) << c.what << " tag " << tag;
            // Area 2 also offers the level for assigned cabinets, while area 1 normally has only
            // no and yes.
            EXPECT_EQ(form->combo(2)->count(), 3) << c.what;
            EXPECT_EQ(form->combo(1)->count(), 2) << c.what;
            const QColor grey(0xF0, 0xF0, 0xF0);
            // Comparing the two truth values checks both directions: grey without a selection, and
            // not grey with one.
            EXPECT_EQ(form->combo(1)->palette().color(QPalette::Base) == grey, c.expectedIndex < 0) << c.what;
            form->EscBtn->click();
        });
        EXPECT_FALSE(EditUserRights(kBernd, rights)) << c.what;
        // A cancelled dialog must hand back the caller's string untouched, including a broken one.
        EXPECT_EQ(rights, c.rights) << c.what;
    }
    // The form can still be reached after it was closed, so its title can be read here.
    EXPECT_EQ(authorisationsForm()->windowTitle(), "Benutzer-Berechtigungen für bernd");
}

TEST_F(RightsEditorTest, AllNoAndOkGiveLevelOneEverywhereAndTheCabinetRestrictionIsWrittenAtOnce)
{
    std::string rights = db->getField(kBernd, "rg");
    whileModal([] {
        TAuthorisationsForm* form = authorisationsForm();
        // The second button has to override the first in each combo, so the result cannot come
        // from values that were already there.
        form->AllYesBtn->click();
        form->AllNoBtn->click();
        EXPECT_EQ(form->combo(1)->palette().color(QPalette::Base), QColor(0xFF, 0xF0, 0xF0));
        form->ShowOnlyAssignedCabsCheck->setChecked(true);
        form->OkBtn->click();
    });
    ASSERT_TRUE(EditUserRights(kBernd, rights));
    std::string content = rights;
    // unprotectString works in place and needs the id of the user the string was built for, so it
    // gets a copy and rights stays protected for later use.
    ASSERT_TRUE(unprotectString(kBernd, content, false));
    // The content is one byte per area, and UaNo is stored as 1, not as 0.
    EXPECT_EQ(content, std::string(12, '\x01'));
    // The cabinet restriction reaches the file when OK is clicked, whereas the levels only come
    // back through the string.
    EXPECT_EQ(fieldInFile(kBernd, "saco"), "y");
    EXPECT_EQ(fieldInFile(kBernd, "rg"), BuildRightsString(kBernd, RightsLevelsFilled(UaNo))); // the page saves rg

    // Cancel changes neither; unticking and OK removes the restriction.
    whileModal([] {
        // Both kinds of change are made before cancelling, so the check on "saco" shows that the
        // tick is not written when it is toggled.
        authorisationsForm()->AllYesBtn->click();
        authorisationsForm()->ShowOnlyAssignedCabsCheck->setChecked(false);
        authorisationsForm()->EscBtn->click();
    });
    EXPECT_FALSE(EditUserRights(kBernd, rights));
    EXPECT_EQ(fieldInFile(kBernd, "saco"), "y");
    whileModal([] {
        EXPECT_TRUE(authorisationsForm()->ShowOnlyAssignedCabsCheck->isChecked());
        authorisationsForm()->ShowOnlyAssignedCabsCheck->setChecked(false);
        authorisationsForm()->OkBtn->click();
    });
    EXPECT_TRUE(EditUserRights(kBernd, rights));
    EXPECT_EQ(fieldInFile(kBernd, "saco"), "");
}

// An area with two choices gets the third one when the stored level needs it. Without it the combo
// could not show UaAssignedCabinet, and a plain OK would lose that level.
TEST_F(RightsEditorTest, AStoredAssignedCabinetLevelInATwoChoiceAreaIsShownAndKept)
{
    std::string rights = BuildRightsString(kBernd, levelsWith(UaNo, {{UserCanEditPersons, UaAssignedCabinet}}));
    whileModal([] {
        QComboBox* persons = authorisationsForm()->combo(1);
        EXPECT_EQ(persons->count(), 3);
        EXPECT_EQ(persons->currentText(), "nur zugewiesene Schränke");
        authorisationsForm()->OkBtn->click();
    });
    ASSERT_TRUE(EditUserRights(kBernd, rights));
    EXPECT_EQ(DecodeUserRights(kBernd, rights)[UserCanEditPersons], UaAssignedCabinet);
}

TEST_F(RightsEditorTest, TheDotLeaderDoesNotGrowAndSkipsWideCaptions)
{
    QLabel label("Personen");
    // The caption gets two spaces and then dots until the text is at least 200 pixels wide in the
    // label's own font.
    TAuthorisationsForm::PadLabel(&label);
    const QString padded = label.text();
    EXPECT_TRUE(padded.startsWith("Personen  ."));
    EXPECT_GE(QFontMetrics(label.font()).horizontalAdvance(padded), 200);
    // Padding a second time must change nothing, or the captions would grow whenever the labels
    // are padded again.
    TAuthorisationsForm::PadLabel(&label);
    EXPECT_EQ(label.text(), padded);

    // Sixty wide letters already exceed the target width, so no dots are added.
    QLabel wide(QString(60, QLatin1Char('W')));
    TAuthorisationsForm::PadLabel(&wide);
    EXPECT_EQ(wide.text(), QString(60, QLatin1Char('W')));
}

// ---- restrictions window ----

class HiddenListsTest : public UsersUiTest
{
protected:
    // Builds the window directly, without a modal loop, in the order the checks rely on: user
    // first, then the lists filled for that user, then SetUnchanged, so that the filled lists
    // count as the stored state. A second call destroys the earlier form and with it any reference
    // returned before.
    TDisallowForm& open(std::int32_t user)
    {
        m_form = std::make_unique<TDisallowForm>();
        m_form->setUserId(user);
        m_form->FillKeySystems();
        m_form->FillBuildings();
        m_form->SetUnchanged();
        return *m_form;
    }
    static std::vector<std::int32_t> ids(const QListWidget* list)
    {
        std::vector<std::int32_t> out;
        for (int i = 0; i < list->count(); ++i)
            out.push_back(list->item(i)->data(Qt::UserRole).toInt());
        return out;
    }
    // Selects through the current row, as a click would, because the move buttons act on the
    // selected entry. An id that is not in the list leaves the selection as it was.
    static void select(QListWidget* list, std::int32_t id)
    {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toInt() == id)
                list->setCurrentRow(i);
    }
    std::unique_ptr<TDisallowForm> m_form;
};

TEST_F(HiddenListsTest, HidingAndSavingStoresTheIdsInListOrder)
{
    TDisallowForm& form = open(kBernd);
    // The boxes ending in 1 hold key systems and are saved to "cnvks"; those ending in 2 hold
    // buildings and are saved to "cnvb".
    EXPECT_EQ(ids(form.AllBox1), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(ids(form.AllBox2), (std::vector<std::int32_t>{4, 5}));
    EXPECT_TRUE(form.DisBox1->count() == 0 && form.DisBox2->count() == 0);
    EXPECT_FALSE(form.SaveBtn->isEnabled() || form.UndoBtn->isEnabled() || form.DisallowBtn2->isEnabled());
    EXPECT_TRUE(form.CloseBtn->isEnabled());

    select(form.AllBox1, 2);
    EXPECT_TRUE(form.DisallowBtn1->isEnabled());
    form.DisallowBtn1->click();
    // Building 5 is hidden before 4 on purpose: the stored text "5;4" then shows that the order of
    // the moves is kept and not sorted.
    select(form.AllBox2, 5);
    form.DisallowBtn2->click();
    select(form.AllBox2, 4);
    form.DisallowBtn2->click();
    EXPECT_TRUE(form.SaveBtn->isEnabled() && form.UndoBtn->isEnabled());
    // While there are unsaved moves the window offers save and undo, but not close.
    EXPECT_FALSE(form.CloseBtn->isEnabled());
    EXPECT_FALSE(form.DisallowBtn2->isEnabled()); // its list is empty now
    form.SaveBtn->click();
    EXPECT_EQ(fieldInFile(kBernd, "cnvks"), "2");
    EXPECT_EQ(fieldInFile(kBernd, "cnvb"), "5;4");
    EXPECT_FALSE(form.SaveBtn->isEnabled());
    EXPECT_TRUE(form.CloseBtn->isEnabled());

    // Unhiding the last hidden system stores an empty text; undo drops unsaved moves.
    select(form.DisBox1, 2);
    form.AllowBtn1->click();
    form.SaveBtn->click();
    EXPECT_EQ(fieldInFile(kBernd, "cnvks"), "");
    select(form.DisBox2, 4);
    form.AllowBtn2->click();
    // Undo reads the stored state again, so building 4, moved out just before, is back among the
    // hidden ones.
    form.UndoBtn->click();
    EXPECT_EQ(ids(form.DisBox2), (std::vector<std::int32_t>{4, 5})); // refilled in building order
    EXPECT_FALSE(form.SaveBtn->isEnabled());
}

TEST_F(HiddenListsTest, AnUnnamedSystemIsDroppedAndTheLoggedInUserSeesTheChangeAtOnce)
{
    // No key system is named for id 77, so it has no entry in the list and cannot be written back.
    db->setField(kAnna, "cnvks", "77;3");
    int rebuilt = 0;
    int refreshed = 0;
    restrictionHooks().buildKeySystemList = [&] { ++rebuilt; };
    restrictionHooks().refreshBuildingCombos = [&] { ++refreshed; };
    TDisallowForm& form = open(kAnna);
    EXPECT_EQ(ids(form.DisBox1), (std::vector<std::int32_t>{3}));
    select(form.AllBox2, 4);
    form.DisallowBtn2->click();
    form.SaveBtn->click();
    // Only a building was moved, yet saving writes both lists, and this is where 77 disappears
    // from the record.
    EXPECT_EQ(fieldInFile(kAnna, "cnvks"), "3");
    // As anna is the logged-in user, the lists in gUserAuth change with the save and do not wait
    // for her next login.
    EXPECT_EQ(gUserAuth->HiddenBuildings.indexOf(4), 0);
    EXPECT_EQ(gUserAuth->HiddenKeySystems.indexOf(3), 0);
    EXPECT_EQ(rebuilt, 1);
    EXPECT_EQ(refreshed, 1);
}

TEST_F(HiddenListsTest, TheRightsEditorOpensTheWindowForItsUser)
{
    std::string rights;
    whileModal([] {
        // The inner timer is set from within the first dialog's loop, before the click on ViewBtn.
        // That click blocks until the restrictions window closes, so only then does EscBtn close
        // the rights editor.
        whileModal([] {
            TDisallowForm* restrictions = disallowForm();
            ASSERT_NE(restrictions, nullptr);
            EXPECT_EQ(restrictions->userId(), kBernd);
            restrictions->CloseBtn->click();
        });
        authorisationsForm()->ViewBtn->click();
        authorisationsForm()->EscBtn->click();
    });
    EXPECT_FALSE(EditUserRights(kBernd, rights));
}

// ---- users page ----

using UsersViewTest = UsersUiTest;

TEST_F(UsersViewTest, ShowsTheLoggedInUserAndANewUserIsSavedWithPassword)
{
    TFrameUsers& v = view();
    EXPECT_EQ(shellSession().UsersViewUserId, kAnna);
    EXPECT_EQ(v.UserNameEd->text(), "anna");
    EXPECT_EQ(v.ListBox->count(), 2);
    // A shortcut works only while its button is available; the return value says whether the key
    // was used.
    EXPECT_FALSE(v.HandleKeyDown('S')); // the save button is hidden in view mode

    ASSERT_TRUE(v.HandleKeyDown('N'));
    // UsersViewState is 0 when viewing, 1 when editing a stored user and 2 when entering a new
    // one.
    EXPECT_EQ(shellSession().UsersViewState, 2);
    EXPECT_TRUE(shellSession().UserEditing);
    EXPECT_FALSE(v.ListBox->isEnabled());

    // Refused: no password yet; the editor stays open, and the fields show nothing, as nothing was typed.
    v.UserNameEd->setText("carla");
    v.UserSaveBtn->click();
    EXPECT_EQ(dialogs.last().text, UsersText(16));
    EXPECT_EQ(shellSession().UsersViewState, 2);
    EXPECT_EQ(v.UserPW1Ed->text(), "");
    EXPECT_EQ(v.UserPW2Ed->text(), "");

    v.UserPW1Ed->setText("geheim123");
    v.UserPW2Ed->setText("geheim123");
    v.UserRemMemo->setPlainText("Zeile eins\nZeile, zwei");
    v.UserSaveBtn->click();
    EXPECT_EQ(shellSession().UsersViewState, 0);
    ASSERT_GT(shellSession().UsersViewUserId, 5);
    // The id is copied because the session field follows whichever user the page shows.
    const std::int32_t carla = shellSession().UsersViewUserId;
    EXPECT_EQ(fieldInFile(carla, "n"), "carla");
    EXPECT_TRUE(CheckUserPassword(*db, carla, "geheim123"));
    EXPECT_EQ(v.ListBox->count(), 3);
    EXPECT_EQ(v.ListBox->currentItem()->text(), "carla");
    // The remark holds a line break and a comma, so it shows that both survive storing and reading
    // back.
    EXPECT_EQ(v.UserRemMemo->toPlainText(), "Zeile eins\nZeile, zwei");
    // The record lock has to be gone after the save, or others could not edit the new user.
    EXPECT_FALSE(lockedHere(carla));
}

TEST_F(UsersViewTest, RefusalsKeepTheEditOpen)
{
    TPasswordPolicy policy;
    // The policy asks for two digits, so "geheim1" with its single digit falls short.
    policy.digits = 2;
    ASSERT_TRUE(SavePasswordPolicy(db.get(), policy));
    TFrameUsers& v = view();
    v.ShowItem(kBernd);
    v.UserEdBtn->click();
    ASSERT_EQ(shellSession().UsersViewState, 1);
    EXPECT_TRUE(lockedHere(kBernd));
    struct Case {
        const char* what;
        QString name;
        QString password;
    };
    // The placeholder stands for an unchanged password, so the first two cases can be refused only
    // for the name.
    const Case cases[] = {
        {"blank name", "  ", TFrameUsers::passwordPlaceholder()},
        {"duplicate in other case", "Anna", TFrameUsers::passwordPlaceholder()},
        {"password below the policy", "bernd", "geheim1"},
    };
    for (const Case& c : cases) {
        v.UserNameEd->setText(c.name);
        v.UserPW1Ed->setText(c.password);
        v.UserPW2Ed->setText(c.password);
        // Counting the dialogs shows that each refusal raises exactly one message; looking at the
        // last one alone could pick up the message of the case before.
        const std::size_t before = dialogs.requests().size();
        v.UserSaveBtn->click();
        EXPECT_EQ(dialogs.requests().size(), before + 1) << c.what;
        EXPECT_EQ(dialogs.last().kind, TMsgDlgType::Error) << c.what;
        EXPECT_EQ(shellSession().UsersViewState, 1) << c.what;
    }
    // After three refused saves the file still has the old name, so nothing was written halfway.
    EXPECT_EQ(fieldInFile(kBernd, "n"), "bernd");
    v.UserCancelBtn->click();
    EXPECT_EQ(shellSession().UsersViewState, 0);
    EXPECT_FALSE(lockedHere(kBernd));
    EXPECT_EQ(v.UserNameEd->text(), "bernd");
}

TEST_F(UsersViewTest, EmptyingThePasswordIsRefusedAndTheStoredOneStillLogsIn)
{
    TFrameUsers& v = view();
    v.ShowItem(kBernd);
    v.UserEdBtn->click();
    // A known password is stored first, so that the login at the end can prove that it survived.
    v.UserPW1Ed->setText("alt-123");
    v.UserPW2Ed->setText("alt-123");
    v.UserSaveBtn->click();
    ASSERT_EQ(shellSession().UsersViewState, 0);

    v.UserEdBtn->click();
    // The stored password is never put into the field. An untouched placeholder means keep it,
    // whereas an emptied field asks for no password, and that is refused.
    EXPECT_EQ(v.UserPW1Ed->text(), TFrameUsers::passwordPlaceholder());
    v.UserPW1Ed->clear();
    v.UserPW2Ed->clear();
    v.UserSaveBtn->click();
    EXPECT_EQ(dialogs.last().text, UsersText(17));
    EXPECT_EQ(dialogs.last().kind, TMsgDlgType::Error);
    EXPECT_EQ(shellSession().UsersViewState, 1);
    v.UserCancelBtn->click();
    EXPECT_EQ(CheckLogin(*db, "bernd", "alt-123", nullptr, false).outcome, TLoginOutcome::Accepted);
    // The empty password must not log in either, which would be the sign that the refused save had
    // gone through after all.
    EXPECT_EQ(CheckLogin(*db, "bernd", "", nullptr, false).outcome, TLoginOutcome::Refused);
}

TEST_F(UsersViewTest, RightsAreHeldUntilTheSaveAndDroppedWhenAnotherUserIsShown)
{
    TFrameUsers& v = view();
    int opened = 0;
    bool answer = false;
    // The fake editor changes the string even when it answers false, so the cancelled cases show
    // that the page goes by the answer and drops the changed string.
    usersViewRightsEditor() = [&](std::int32_t id, std::string& rights) {
        ++opened;
        EXPECT_EQ(id, shellSession().UsersViewUserId);
        rights = BuildRightsString(id, levelsWith(UaNo, {{UserCanPrint, UaYesAll}}));
        return answer;
    };

    // Cancelled from view mode: back in view mode, the record unlocked.
    v.ShowItem(kBernd);
    v.AuthorisationsBtn->click();
    // Opening the rights from view mode starts an edit with its record lock; a cancelled editor
    // has to undo both.
    EXPECT_EQ(shellSession().UsersViewState, 0);
    EXPECT_FALSE(lockedHere(kBernd));
    // Cancelled from edit mode: the edit stays.
    v.UserEdBtn->click();
    v.AuthorisationsBtn->click();
    EXPECT_EQ(shellSession().UsersViewState, 1);
    v.UserCancelBtn->click();

    answer = true;
    v.AuthorisationsBtn->click();
    ASSERT_TRUE(v.rightsChanged());
    // After OK the new rights are only held by the page, and the file keeps the old ones until the
    // save.
    EXPECT_EQ(fieldInFile(kBernd, "rg"), BuildRightsString(kBernd, RightsLevelsFilled(UaNo)));
    v.UserSaveBtn->click();
    EXPECT_EQ(DecodeUserRights(kBernd, fieldInFile(kBernd, "rg"))[UserCanPrint], UaYesAll);
    EXPECT_FALSE(v.rightsChanged());

    // Cancelling drops a pending change.
    v.AuthorisationsBtn->click();
    ASSERT_TRUE(v.rightsChanged());
    v.UserCancelBtn->click();
    EXPECT_FALSE(v.rightsChanged());
    // Four openings: two cancelled, one saved and one dropped with the edit.
    EXPECT_EQ(opened, 4);

    // A user being entered cannot get rights before the first save.
    v.UserNewBtn->click();
    v.AuthorisationsBtn->click();
    EXPECT_EQ(dialogs.last().text, UsersText(10));
    // The count is still 4, so the refusal comes before the editor is opened.
    EXPECT_EQ(opened, 4);
}

TEST_F(UsersViewTest, TakingTheLastAdministratorsRightAwayIsRefused)
{
    TFrameUsers& v = view();
    usersViewRightsEditor() = [](std::int32_t id, std::string& rights) {
        rights = BuildRightsString(id, RightsLevelsFilled(UaNo));
        return true;
    };
    // The page starts with the logged-in user, so no ShowItem call is needed.
    v.AuthorisationsBtn->click(); // anna, the logged-in user and only administrator
    v.UserSaveBtn->click();
    // The refusal names who holds the right now.
    EXPECT_EQ(dialogs.last().text, AdminCheckText(*db, TAdminCheck::LastUsersAdmin));
    EXPECT_NE(dialogs.last().text.find(UsersText1(20, "anna")), std::string::npos);
    EXPECT_EQ(shellSession().UsersViewState, 1);
    // The levels in memory must not run ahead of the refused save, or anna would lose the right
    // for this session.
    EXPECT_EQ(gUserAuth->Levels[UserCanEditUsers], UaYesAll);
    v.UserCancelBtn->click();
}

// Two administrators and a clerk made while nobody has rights of his own: the clerk's limited rights are the first
// stored. Both administrators keep every right, in writing, and are named; their dialogs show what they have.
TEST_F(UsersViewTest, TheFirstRightsOfAClerkLeaveTheAdministratorsTheirRightsAndSaySo)
{
    db->deleteField(kAnna, "rg");
    db->deleteField(kBernd, "rg");
    const std::int32_t carla = db->newRecord(kKindUser);
    db->setField(carla, "n", "carla");
    db->flushCacheAndSaveDB();
    // The session flag has to agree with the fields just deleted: nobody has rights of his own
    // now.
    shellSession().UserRightsInUse = false;
    // The string is built with carla's id, because a rights string is valid only for the user it
    // was made for.
    const std::string clerk = BuildRightsString(carla, levelsWith(UaNo, {{UserCanKeyIssue, UaYesAll}}));

    TFrameUsers& v = view();
    usersViewRightsEditor() = [&](std::int32_t, std::string& rights) {
        rights = clerk;
        return true;
    };
    v.ShowItem(carla);
    v.AuthorisationsBtn->click();
    v.UserSaveBtn->click();
    ASSERT_EQ(fieldInFile(carla, "rg"), clerk) << dialogs.last().text;
    EXPECT_EQ(dialogs.last().text, KeptRightsNotice({"anna", "bernd"}));
    EXPECT_NE(dialogs.last().text.find("bernd"), std::string::npos);

    // bernd logs in with every right, and his dialog shows them; carla's shows hers.
    TUserAuth bernd;
    // A separate TUserAuth plays bernd's login, so anna stays logged in through gUserAuth.
    bernd.LoginUser(db.get(), kBernd, AnyUserHasRights(*db));
    EXPECT_EQ(bernd.Levels[UserCanEditUsers], UaYesAll);
    EXPECT_EQ(bernd.Levels[UserCanSettings], UaYesAll);
    // The second half needs the real dialog, so the fake editor is replaced before EditUserRights
    // is called.
    usersViewRightsEditor() = m_previousEditor;
    struct Case {
        std::int32_t user;
        std::vector<int> expected; // combo index of tags 1..12
    };
    // Index 1 is yes and 0 is no. The single 1 in carla's row is at tag 6, the area for issuing
    // keys, the only right her string grants.
    const Case cases[] = {
        {kBernd, std::vector<int>(12, 1)},
        {carla, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::string rights = db->getField(c.user, "rg");
        std::vector<int> shown;
        whileModal([&] {
            TAuthorisationsForm* form = authorisationsForm();
            for (int tag = 1; tag <= kRightsComboCount; ++tag)
                shown.push_back(form->combo(tag)->currentIndex());
            form->EscBtn->click();
        });
        EXPECT_FALSE(EditUserRights(c.user, rights));
        EXPECT_EQ(shown, c.expected) << db->getField(c.user, "n");
    }
}

TEST_F(UsersViewTest, DeletingAsksFirstAndNeverRemovesTheLoggedInUser)
{
    TFrameUsers& v = view();
    v.UserKillBtn->click(); // anna is logged in
    EXPECT_EQ(dialogs.last().text, AdminCheckText(TAdminCheck::LoggedInUser));
    EXPECT_TRUE(activeInFile(kAnna));

    v.ShowItem(kBernd);
    // The answer has to be in place before the click, because the question is asked and answered
    // within it.
    dialogs.answer(mrNo);
    v.UserKillBtn->click();
    EXPECT_EQ(dialogs.last().text, "Benutzer \"bernd\" wirklich löschen?");
    EXPECT_TRUE(activeInFile(kBernd));
    dialogs.answer(mrYes);
    v.UserKillBtn->click();
    EXPECT_FALSE(activeInFile(kBernd));
    // After the deletion no user is shown: the id goes back to 0 and only anna remains in the
    // list.
    EXPECT_EQ(shellSession().UsersViewUserId, 0);
    EXPECT_EQ(v.ListBox->count(), 1);
    EXPECT_EQ(history, (std::vector<std::string>{"Del 3 bernd"}));
}

TEST_F(UsersViewTest, TypingIntoTheReadOnlyNameSaysTheEditorIsNotOpen)
{
    TFrameUsers& v = view();
    // The key goes to a read-only field, so the text stays as it is and the message is the only
    // effect.
    QTest::keyClick(v.UserNameEd, Qt::Key_A);
    ASSERT_FALSE(dialogs.requests().empty());
    EXPECT_NE(dialogs.last().text.find("Bearbeitungsmodus"), std::string::npos);
    EXPECT_EQ(v.UserNameEd->text(), "anna");
    // This finds the page through the frame that view() registered, so view() must have been
    // called first.
    EXPECT_TRUE(ShowItemInItsPage(kBernd, false));
    EXPECT_EQ(v.UserNameEd->text(), "bernd");
}

// Another workstation's save holds the write access for a few attempts each time the page writes: before, the users
// page started its edit (reload and record lock) and the save of bernd's deletion waited without a panel, the page
// sitting still; now every wait shows over the page from its second attempt, as the record pages' do.
TEST_F(UsersViewTest, EditingSavingAndDeletingWaitForTheWriteAccessOverThePage)
{
    std::vector<QWidget*> panels;
    // The factory notes which widget each wait panel is meant to cover, and the silent panel
    // displays nothing during the test.
    setStoreWaitPanel([&panels](QWidget* control) -> std::unique_ptr<IWaitPanel> {
        panels.push_back(control);
        return std::make_unique<TSilentWaitPanel>();
    });
    // A second lock object on the same ".wpf" file acts as the other workstation.
    TAccessProtection otherStation(db->fileName() + ".wpf"); // outside this process's lock objects
    std::int32_t otherTicket = 0;
    int waits = 0;
    // Everything runs in one thread, so the other station can let go only from inside the page's
    // own wait. Each third wait ends its hold, which leaves the page several failed attempts
    // first; the counter runs on through all three operations.
    setStoreWait([&](int) {
        if (++waits % 3 == 0 && otherStation.held())
            otherStation.Finish(otherTicket);
    });
    const auto otherSaves = [&] { ASSERT_TRUE(otherStation.Start(nullptr, otherTicket)); };

    TFrameUsers& v = view();
    v.ShowItem(kBernd);
    otherSaves();
    v.UserEdBtn->click();
    ASSERT_EQ(shellSession().UsersViewState, 1);
    EXPECT_TRUE(lockedHere(kBernd));
    // The list grows by one entry per operation, so each wait has exactly one panel, and it lies
    // over the page itself.
    EXPECT_EQ(panels, std::vector<QWidget*>{&v}) << "the edit's wait";

    v.RealNameEd->setText("Bernd Berger");
    otherSaves();
    v.UserSaveBtn->click();
    EXPECT_EQ(shellSession().UsersViewState, 0);
    EXPECT_EQ(fieldInFile(kBernd, "nice"), "Bernd Berger");
    EXPECT_EQ(panels, (std::vector<QWidget*>{&v, &v})) << "the save's wait";

    dialogs.answer(mrYes);
    otherSaves();
    v.UserKillBtn->click();
    EXPECT_FALSE(activeInFile(kBernd));
    EXPECT_EQ(panels, (std::vector<QWidget*>{&v, &v, &v})) << "the deletion's wait";
    // A message without buttons has no first one to look at, so the empty check comes first. A
    // leading Retry button would mean that the user was asked to go on waiting.
    for (const TDialogRequest& r : dialogs.requests())
        EXPECT_TRUE(r.buttons.empty() || r.buttons.front().modalResult != mrRetry) << "asked to wait on: " << r.text;
    // The factory refers to the local list, so it is removed before that list goes out of scope.
    setStoreWaitPanel({});
    if (otherStation.held())
        otherStation.Finish(otherTicket);
}

TEST(RightsEditorTexts, ShippedLanguageFileTranslatesThem)
{
    TLngEnvironment env;
    ASSERT_NE(env.loadFile(std::string(CLAVORA_SOURCE_DIR) + "/data/System/Languages/Clavora.lng", false), nullptr);
    for (int n : {1, 2, 3}) {
        // The returned record names the language its text is in; getting English back shows that
        // the file has an entry for the German text.
        const TLngStrRec english = env.translateTo(AuthorisationsText(n), lngGerman, lngEnglish, lngEnglish);
        EXPECT_EQ(english.Lng, lngEnglish) << n;
    }
}

// Opened in English, a window shows every caption and its title in English: the shipped file holds each German caption
// and the window applies it.
template <class Form> void expectEnglishCaptions()
{
    // Opens the window twice, first under the current environment for the German captions and then
    // under the English one, and compares the two by position. That works because both forms
    // create their widgets in the same order.
    TLngEnvironment english;
    ASSERT_NE(english.loadFile(std::string(CLAVORA_SOURCE_DIR) + "/data/System/Languages/Clavora.lng", false), nullptr);
    const auto captions = [](const Form& form) {
        // The title too: "Restriktionen" stood German over an English window.
        std::vector<std::pair<std::string, std::string>> named{{"title", form.windowTitle().trimmed().toStdString()}};
        // The template keyword is needed because the type of form depends on the template
        // parameter.
        for (QAbstractButton* button : form.template findChildren<QAbstractButton*>())
            named.emplace_back(button->objectName().toStdString(), button->text().toStdString());
        // Labels without an object name are left out, as a failure could not say which one it
        // means.
        for (QLabel* label : form.template findChildren<QLabel*>())
            if (!label->objectName().isEmpty())
                named.emplace_back(label->objectName().toStdString(), label->text().toStdString());
        return named;
    };
    std::vector<std::pair<std::string, std::string>> german;
    {
        Form form;
        german = captions(form);
    }
    english.setUserLanguage(lngEnglish);
    english.setCurrentLanguage(lngEnglish);
    TLngEnvironment* const saved = gLngEnv;
    // The environment is switched before the second form is constructed, since the captions are
    // read right after construction and must be English by then.
    gLngEnv = &english;
    std::vector<std::pair<std::string, std::string>> shown;
    {
        Form form;
        shown = captions(form);
    }
    // The pointer is restored before the assertions: a failing ASSERT leaves the function at once,
    // and gLngEnv would then point to the destroyed local environment.
    gLngEnv = saved;
    ASSERT_EQ(shown.size(), german.size());
    for (std::size_t i = 0; i < german.size(); ++i) {
        const auto& [name, text] = german[i];
        if (text.empty())
            continue; // filled in later from the data
        const TLngStrRec wanted = english.translateTo(text, lngGerman, lngEnglish, lngEnglish);
        // There are two separate failures: the language file has no entry for the caption, or it
        // has one and the window does not apply it.
        EXPECT_EQ(wanted.Lng, lngEnglish) << name << ": \"" << text << "\" has no English entry";
        EXPECT_EQ(shown[i].second, wanted.Text) << name;
    }
}

TEST(RightsEditorTexts, TheRightsWindowAndItsViewRestrictionShowNoGermanCaptionInEnglish)
{
    {
        // Both windows go through the same template, so the trace tells which of them a failure
        // belongs to.
        SCOPED_TRACE("rights");
        expectEnglishCaptions<TAuthorisationsForm>();
    }
    {
        SCOPED_TRACE("view restriction");
        expectEnglishCaptions<TDisallowForm>();
    }
}

} // namespace
