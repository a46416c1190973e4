// Editing records in the running program: a password emptied on the users page, and the building choice of a door
// after a building was saved.
#include "tests/app/ui/ProgramWiring.h"

#include "shell/UsersLogic.h"

#include <QComboBox>
#include <QLineEdit>

namespace
{

// Emptying both password fields of a user is refused with its reason; the user still logs in with the password
// he had, and never with none.
TEST_F(ProgramWiringTest, AnEmptiedPasswordIsRefusedAndTheUserStillLogsIn)
{
    runProgram({"datapath=" + base}, [this](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        menu(form, "Users1");
        ASSERT_EQ(form.currentPage(), pgUsers);
        TFrameUsers& users = usersPage(form);
        key(form, Qt::Key_N, Qt::ControlModifier);
        ASSERT_EQ(shellSession().UsersViewState, 2);
        EXPECT_EQ(users.UserPW1Ed->text(), "") << "a new user has no password to keep";
        users.UserNameEd->setText("Anna");
        users.UserPW1Ed->setText(kPassword);
        users.UserPW2Ed->setText(kPassword);
        key(form, Qt::Key_S, Qt::ControlModifier);
        ASSERT_EQ(shellSession().UsersViewState, 0);

        key(form, Qt::Key_E, Qt::ControlModifier);
        ASSERT_EQ(shellSession().UsersViewState, 1);
        // Emptied as a user does: all selected and deleted in each field.
        for (QLineEdit* field : {users.UserPW1Ed, users.UserPW2Ed}) {
            field->setFocus();
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(field, Qt::Key_Backspace);
            EXPECT_EQ(field->text(), "");
        }
        key(form, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(texts(TMsgDlgType::Error), std::vector<std::string>{UsersText(17)});
        EXPECT_EQ(shellSession().UsersViewState, 1);
        users.UserCancelBtn->click();
        ASSERT_EQ(shellSession().UsersViewState, 0);

        menu(form, "Logout1");
        ASSERT_FALSE(shellSession().LoggedIn);
        logIn(form, "Anna", "");
        EXPECT_FALSE(shellSession().LoggedIn);
        logIn(form, "Anna", kPassword);
        EXPECT_TRUE(shellSession().LoggedIn);
    });
}

// A building saved on the buildings page is offered at once when a door is changed, after F5 and after a cancelled
// change as well.
TEST_F(ProgramWiringTest, ABuildingSavedMeanwhileIsOfferedForAnExistingDoor)
{
    runProgram({"datapath=" + base}, [](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        const auto saveBuilding = [&form](const char* name) {
            pageCallbacks().showPage(pgBuildings, true);
            auto* buildings = qobject_cast<TFrameBuildings2View*>(form.pageWidget(pgBuildings));
            ASSERT_NE(buildings, nullptr);
            buildings->NewBtn->click();
            buildings->BuildingNameEd->setText(name);
            buildings->SaveBtn->click();
            ASSERT_NE(buildings->page().CurrentId, 0);
        };
        saveBuilding("Haus A");

        pageCallbacks().showPage(pgDoors, true);
        auto* doors = qobject_cast<TFrameDoors2View*>(form.pageWidget(pgDoors));
        ASSERT_NE(doors, nullptr);
        doors->NewBtn->click();
        doors->DoorNameEd->setText("Eingang");
        doors->HouseCombo->setCurrentIndex(doors->HouseCombo->findText("Haus A"));
        doors->SaveBtn->click();
        const std::int32_t door = doors->page().CurrentId;
        ASSERT_NE(door, 0);

        saveBuilding("Haus B");
        pageCallbacks().showPage(pgDoors, true);
        menu(form, "Refresh1");
        menu(form, "Refresh1");
        ASSERT_EQ(doors->page().CurrentId, door);
        for (const char* attempt : {"first change", "change after a cancel"}) {
            key(form, Qt::Key_E, Qt::ControlModifier);
            ASSERT_NE(doors->page().EditState, esView) << attempt;
            EXPECT_GE(doors->HouseCombo->findText("Haus B"), 0) << attempt;
            EXPECT_EQ(doors->HouseCombo->currentText(), "Haus A") << attempt;
            doors->CancelBtn->click();
        }
    });
}

} // namespace
