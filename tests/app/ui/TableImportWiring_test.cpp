// The table import as the program starts it: the real start-up, a login, "Personen importieren ..." from the File
// menu, a profile loaded, "Prüfen" and "Import ausführen", and the persons listed on the persons page. Only the file
// dialog and the message boxes are scripted.
#include "tests/app/ui/RunningProgram.h"

#include "app/Subsystems.h"
#include "foundation/MsgDlgUnit.h"
#include "frames/ui/ListingFrameUnit.h"
#include "import/ImportTexts.h"
#include "import/ui/ImportForm.h"
#include "shell/FeatureServices.h"
#include "shell/ShellPages.h"
#include "shell/ShellSession.h"
#include "shell/StartModes.h"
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
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

// Drives one import from start to finish and checks the result in both the page's lists and
// MainDB. The test writes a table and a profile, then starts the program, logs in and adds one
// person the table lacks. The menu call blocks while the import window is open, so a timer set up
// beforehand operates the window and records what it saw in a list of steps. Once the call
// returns, that list shows how far the run got, and the persons page and records are examined.
class TableImportWiringTest : public RunningProgram
{
protected:
    void TearDown() override
    {
        // The open hook set in the test body outlives it, so it is reset before the base class
        // tears down.
        resetImportFileDialogs();
        RunningProgram::TearDown();
    }
};

TEST_F(TableImportWiringTest, PersonsImportedFromTheFileMenuAreListedOnThePersonsPage)
{
    // Five columns match the five numbers in the profile's Fields; the third person has an empty
    // Abteilung, and the first a <BR> inside a value.
    write("in/persons.csv", "Name;Abteilung;Nr.;Gebäude;Bemerkung\r\n"
                            "Meier, Hans;Verwaltung;1001;Haus A;neu<BR>Zeile 2\r\n"
                            "Schulz, Eva;Technik;1002;Haus A;\r\n"
                            "Kurz, Otto;;1003;Haus B;\r\n");
    write("in/persons.ipo", "DataFileName=persons.csv\r\nContainsColumnHeader=1\r\nPrimaryContentClass=5\r\n"
                            "KeySystemID=0\r\nBuildingID=0\r\nFields=166;169;170;171;172;\r\n");
    const std::string profile = dir("in") + "/persons.ipo";
    // The path is captured by value because the hook is kept beyond this statement.
    importFileDialogs().open = [profile](const std::string&, const std::string&, const std::string&) {
        return std::optional<std::string>(profile);
    };

    runProgram([this](TClavoraForm& form) {
        auto* login = LoginFrameOf(form);
        login->LoginNameCombo->setEditText(QString());
        login->LoginPWEd->setText(QString());
        login->LoginOkBtn->click();
        ASSERT_TRUE(shellSession().LoggedIn);
        // A person the file does not list, shown on the persons page: the import removes her.
        std::int32_t anna = 0;
        {
            // The block ends the write access before the import starts.
            TWriteAccess access(*MainDB);
            ASSERT_TRUE(access.held());
            anna = MainDB->newNamedRecord(5, "Alt, Anna", {});
            MainDB->flushCacheAndSaveDB();
        }
        // Anna was written straight to MainDB, so the views are refreshed before the page is asked
        // to show her.
        RefreshAllViews(false);
        pageCallbacks().showPage(pgPersons, true);
        ASSERT_TRUE(PageFrame(pgPersons)->showItem(anna));

        // The window is driven once it is shown, from inside its modal loop.
        std::vector<std::string> steps;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, qApp, [this, &steps, &poll] {
            TImportForm* window = importForm();
            if (!window->isVisible())
                return;
            // Stopped before the clicks, since a box opened by one of them could run the event
            // loop and fire this handler again.
            poll.stop();
            // Read before the profile is loaded, so "Personen" comes from the menu command and not
            // from the profile.
            steps.push_back(window->TableContentCombo->currentText().toStdString());
            dialogs.answer(mrYes); // "Daten laden?"
            window->OpenBtn->click();
            window->RemoveUnlistedPersons1->trigger();
            // click() does nothing on a disabled button, so the state is noted first: a refused
            // check leaves "no check" in the steps.
            steps.push_back(window->CheckBtn->isEnabled() ? "check" : "no check");
            window->CheckBtn->click();
            steps.push_back(window->ImportBtn->isEnabled() ? "import" : "no import");
            window->ImportBtn->click();
            // A window left open would keep the menu call from returning; the extra step then
            // fails the comparison.
            if (window->isVisible()) {
                steps.push_back("still open");
                window->reject();
            }
        });
        poll.start(5);
        menu(form, "ImportPersons1");
        poll.stop();
        EXPECT_EQ(steps, (std::vector<std::string>{"Personen", "check", "import"}));
        for (const TDialogRequest& r : dialogs.requests())
            EXPECT_NE(r.kind, TMsgDlgType::Error) << r.text;

        pageCallbacks().showPage(pgPersons, true);
        QWidget* page = form.pageWidget(pgPersons);
        ASSERT_NE(page, nullptr);
        std::vector<std::string> listed;
        for (TListingFrame* listing : page->findChildren<TListingFrame*>())
            for (int i = 0; i < listing->ListBox->count(); ++i)
                listed.push_back(listing->ListBox->item(i)->text().toStdString());
        // Matched as a substring, so a line may hold more than the name.
        for (const char* name : {"Meier, Hans", "Schulz, Eva", "Kurz, Otto"})
            EXPECT_NE(std::find_if(listed.begin(), listed.end(),
                                   [&](const std::string& line) { return line.find(name) != std::string::npos; }),
                      listed.end())
                << name;
        const std::int32_t eva = MainDB->findByName("Schulz, Eva", 5, 0);
        ASSERT_NE(eva, 0);
        EXPECT_EQ(MainDB->getField(eva, "Abt"), "Technik");
        EXPECT_FALSE(MainDB->isActive(anna));
        // Anna was the page's current person before the import, so 0 here shows that the deletion
        // reached the page.
        EXPECT_EQ(PageFrame(pgPersons)->currentId(), 0) << "a deleted person still shown";
        for (TListingFrame* listing : page->findChildren<TListingFrame*>())
            EXPECT_TRUE(listing->ListBox->selectedItems().empty());
    });
}

} // namespace
