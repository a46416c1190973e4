// The special functions, demo records, mass renaming and field operations as the program reaches them: the main
// window built by the real start-up, offscreen, driven by its menu items; only message boxes are scripted.
#include "tests/app/ui/RunningProgram.h"

#include "admin/ui/DBAdminForm.h"
#include "admin/ui/DemoDataForm.h"
#include "admin/ui/RenameForm.h"
#include "admin/ui/SpecialDeleteForm.h"
#include "app/Subsystems.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmParams.h"
#include "foundation/ui/MsgDlgHost.h"
#include "frames/ui/ListingFrameUnit.h"
#include "shell/FileSections.h"
#include "shell/LoginLogic.h"
#include "shell/MainCommands.h"
#include "shell/ShellPages.h"
#include "shell/ShellSession.h"
#include "shell/UserAuthUnit.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ClavoraMain.h"
#include "shell/ui/LoginChain.h"
#include "shell/ui/LoginView.h"
#include "shell/ui/MainMenus.h"
#include "shell/ui/PageFrames.h"
#include "store/CoreGlobals.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace
{

// Two helpers work through the database and the screen: person() writes a record and refreshes the
// views, and listed() reads back what a page then shows. The tests compare the two sides after
// each menu command.
class SpecialFunctionsWiringTest : public RunningProgram
{
protected:
    // The names the page's record list shows.
    static std::vector<std::string> listed(TClavoraForm& form, int page)
    {
        // Brings the page to the front before reading, and it stays in front afterwards, so a call
        // also changes which page the next menu command starts from.
        pageCallbacks().showPage(page, true);
        std::vector<std::string> names;
        // A page without a widget gives an empty list, so the name check in the test fails instead
        // of the program crashing. Where a page holds several listings, their lines are joined.
        if (QWidget* shown = form.pageWidget(page))
            for (TListingFrame* listing : shown->findChildren<TListingFrame*>())
                for (int i = 0; i < listing->ListBox->count(); ++i)
                    names.push_back(listing->ListBox->item(i)->text().trimmed().toStdString());
        return names;
    }
    static bool lists(const std::vector<std::string>& names, const std::string& name)
    {
        // Matches part of a line, so "Tür 1" would also be found in "Tür 10"; the three doors made
        // here cannot be mistaken for each other.
        return std::any_of(names.begin(), names.end(),
                           [&name](const std::string& n) { return n.find(name) != std::string::npos; });
    }
    // A record made as an import would make it, under the write access.
    static std::int32_t person(const std::string& name)
    {
        // Held until the function returns, so creating, saving and refreshing all happen under the
        // one access.
        TWriteAccess access(*MainDB);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(access.held());
        const std::int32_t id = MainDB->newNamedRecord(5, name, {});
        MainDB->flushCacheAndSaveDB();
        RefreshAllViews(false);
        return id;
    }
};

TEST_F(SpecialFunctionsWiringTest, TheMenuReachesEveryWindowOfTheMaintenanceTools)
{
    // A failed ASSERT inside the lambda leaves only the lambda, so the remaining steps are skipped
    // and control goes back to runProgram.
    runProgram([this](TClavoraForm& form) {
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);

        // "Daten automatisiert erzeugen ...": three doors, which the doors page lists.
        pageCallbacks().showPage(pgDoors, true);
        // The generator does not hold up the menu call, so its fields can be filled in directly on
        // the following lines, without a timer.
        menu(form, "RandomData1");
        TDemoDataForm* demo = demoDataForm();
        ASSERT_TRUE(demo->isVisible());
        EXPECT_EQ(demo->selectedKind(), 3);
        demo->CntEd->setText("3");
        // Only the stem of the name: with a count of 3 the records become "Tür 1", "Tür 2" and
        // "Tür 3".
        demo->NameEd->setText("Tür");
        demo->OkBtn->click();
        EXPECT_EQ(texts(TMsgDlgType::Information).back(), "Es wurden 3 Datensätze erzeugt.");
        demo->EscBtn->click();
        const std::vector<std::string> doors = listed(form, pgDoors);
        for (const char* name : {"Tür 1", "Tür 2", "Tür 3"})
            EXPECT_TRUE(lists(doors, name)) << name;
        // A second database object reads the saved file, so the count shows that the doors reached
        // the disk and not just MainDB's memory.
        TMiniDB onDisk;
        ASSERT_TRUE(onDisk.openFile(MainDB->fileName(), "Clavora"));
        EXPECT_EQ(onDisk.countActive(3), 3);

        // "Massenumbenennung ..." on the persons page.
        const std::int32_t hans = person("Hans Peter Müller");
        pageCallbacks().showPage(pgPersons, true);
        // The menu call does not return while the rename window is open, so the click is queued
        // beforehand and runs once that window is waiting for events.
        QTimer::singleShot(0, [] { renameForm()->RenamePersonsBtn->click(); });
        // The answer has to be lined up before the menu call, since the confirmation comes up
        // inside it.
        dialogs.answer(mrYes);
        menu(form, "MassRename1");
        // The first word moves behind a comma: "Hans Peter Müller" becomes "Peter Müller, Hans".
        EXPECT_TRUE(lists(listed(form, pgPersons), "Peter Müller, Hans"));

        // "Spezialfunktionen ..." deletes the persons without keys, the one the persons page shows among them.
        ASSERT_TRUE(PageFrame(pgPersons)->showItem(hans));
        // Stays false if the queued lambda never runs, so the later check also proves that the
        // window came up.
        bool specialShown = false;
        QTimer::singleShot(0, [&specialShown] {
            TSpecialDeleteForm* special = specialDeleteForm();
            specialShown = special->isVisible();
            special->PageControl->setCurrentWidget(special->DelSheet);
            special->DeletePersonsWithoutKeysBtn->click();
            // Closing the window is what lets the menu call below return.
            special->CloseBtn->click();
        });
        dialogs.answer(mrYes);
        menu(form, "SpecialFunctions1");
        EXPECT_TRUE(specialShown);
        EXPECT_FALSE(MainDB->isActive(hans));
        EXPECT_EQ(texts(TMsgDlgType::Information).back(), "Es wurde 1 Person gelöscht.");
        // An id of 0 means that the page shows no record.
        EXPECT_EQ(PageFrame(pgPersons)->currentId(), 0) << "a deleted person still shown";
        for (TListingFrame* listing : form.pageWidget(pgPersons)->findChildren<TListingFrame*>())
            EXPECT_TRUE(listing->ListBox->selectedItems().empty());

        // The hidden "Datenbank-Editor ..." opens the field operations.
        QAction* dbAdmin = form.menus()->item("DBAdmin1");
        ASSERT_NE(dbAdmin, nullptr);
        EXPECT_FALSE(dbAdmin->isVisible());
        bool adminShown = false;
        QTimer::singleShot(0, [&adminShown] {
            adminShown = dbAdminForm()->isVisible();
            dbAdminForm()->EscBtn->click();
        });
        dbAdmin->trigger();
        EXPECT_TRUE(adminShown);
        // Covers the whole run up to here. The front() after the check is evaluated only when it
        // fails, so an empty list does no harm.
        EXPECT_TRUE(texts(TMsgDlgType::Error).empty()) << texts(TMsgDlgType::Error).front();
    });
}

// The windows kept apart from the main window raise their boxes in front of themselves and have the keys again after
// them, with the real boxes: the generator's result box stood behind the generator, which looked dead meanwhile, and
// the special functions went behind the main window after each of their boxes.
TEST_F(SpecialFunctionsWiringTest, TheGeneratorAndTheSpecialFunctionsKeepTheirBoxesInFrontAndTheKeysAfter)
{
    runProgram([this](TClavoraForm& form) {
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        TQtDialogHost realBoxes(&form);
        // From here on the scripted answers are out of play; each box must be dealt with by a
        // whenShown handler, or the click that raised it would not return.
        const TScopedDialogHost boxes(&realBoxes);

        pageCallbacks().showPage(pgDoors, true);
        menu(form, "RandomData1");
        TDemoDataForm* demo = demoDataForm();
        ASSERT_TRUE(QTest::qWaitForWindowActive(demo));
        demo->CntEd->setText("2");
        // Gives the focus a known place, so that its return to this field after the box can be
        // checked.
        demo->CntEd->setFocus();
        QWidget* resultParent = nullptr;
        // Registered before the click on OkBtn, which does not come back until the box is closed.
        whenShown<QMessageBox>([&](QMessageBox& box) {
            resultParent = box.parentWidget();
            QTest::keyClick(&box, Qt::Key_Return);
        });
        demo->OkBtn->click();
        EXPECT_EQ(resultParent, demo);
        EXPECT_EQ(QApplication::activeWindow(), demo);
        EXPECT_EQ(QApplication::focusWidget(), demo->CntEd);
        EXPECT_TRUE(demo->OkBtn->isEnabled());
        demo->EscBtn->click();

        QWidget* questionParent = nullptr;
        QWidget* activeAfterQuestion = nullptr;
        QTimer::singleShot(0, [&] {
            TSpecialDeleteForm* special = specialDeleteForm();
            special->PageControl->setCurrentWidget(special->DelSheet);
            whenShown<QMessageBox>([&questionParent](QMessageBox& box) {
                questionParent = box.parentWidget();
                // Escape turns the question down, as only the windows' order matters here.
                QTest::keyClick(&box, Qt::Key_Escape);
            });
            special->DeletePersonsWithoutKeysBtn->click();
            // Read before CloseBtn is clicked, because afterwards the main window is the active
            // one.
            activeAfterQuestion = QApplication::activeWindow();
            special->CloseBtn->click();
        });
        menu(form, "SpecialFunctions1");
        EXPECT_EQ(questionParent, specialDeleteForm());
        EXPECT_EQ(activeAfterQuestion, specialDeleteForm());
        EXPECT_EQ(QApplication::activeWindow(), &form);
    });
}

TEST_F(SpecialFunctionsWiringTest, WithoutRightThreeTheSpecialFunctionsAreRefused)
{
    runProgram([this](TClavoraForm& form) {
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        gUserAuth->Levels[UserCanEditSystems] = UaNo;
        // Counted from here, so boxes raised earlier, during the login for instance, do not
        // matter.
        const std::size_t before = dialogs.requests().size();
        // No closing click is queued: a refusal returns at once with a single error box.
        menu(form, "SpecialFunctions1");
        EXPECT_FALSE(specialDeleteForm()->isVisible());
        ASSERT_EQ(dialogs.requests().size(), before + 1);
        EXPECT_EQ(dialogs.last().kind, TMsgDlgType::Error);
        menu(form, "DBAdmin1");
        EXPECT_FALSE(dbAdminForm()->isVisible());
        // One further box for the database editor, which the same missing right keeps shut.
        EXPECT_EQ(dialogs.requests().size(), before + 2);
    });
}

} // namespace
