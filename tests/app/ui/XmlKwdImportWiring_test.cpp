// The locking-plan imports from XML and KWD files and the journal viewer in the program as it starts: the File
// menu's import items run the real import service; only the file dialogs and the message boxes are answered here.
#include "tests/app/ui/RunningProgram.h"
#include "support/TestPaths.h"

#include "foundation/DateClock.h"
#include "foundation/ItemListUnit.h"
#include "foundation/MandantUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/ui/MsgDlgHost.h"
#include "admin/DemoRecords.h"
#include "import/ImportJournalUnit.h"
#include "import/ui/BookingUnit.h"
#include "import/ui/ImportForm.h"
#include "shell/ShellPages.h"
#include "shell/ShellSession.h"
#include "shell/UserAuthUnit.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ClavoraMain.h"
#include "shell/ui/LoginChain.h"
#include "shell/ui/LoginView.h"
#include "shell/ui/MainMenus.h"
#include "shell/ui/ModalHelpers.h"
#include "shell/ui/PageFrames.h"
#include "frames/ui/ListingFrameUnit.h"
#include <QListWidget>
#include "tables/ui/StringGrid.h"
#include "store/CoreGlobals.h"
#include "store/MiniDBUnit.h"
#include "store/TimeBackUnit.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

class XmlKwdImportWiringTest : public RunningProgram
{
protected:
    void SetUp() override
    {
        RunningProgram::SetUp();
        setDateClock(&clock);
    }
    void TearDown() override
    {
        resetImportFileDialogs();
        setDateClock(nullptr);
        RunningProgram::TearDown();
    }

    // Starts the program on a new client, logs in without users and runs body where the message loop would run.
    void runLoggedIn(const std::function<void(TClavoraForm&)>& body)
    {
        runProgram([&body](TClavoraForm& form) {
            logIn(form);
            EXPECT_TRUE(shellSession().LoggedIn);
            body(form);
        });
    }

    // "Personen importieren ..." with a persons table: one generated person changed, two new ones, the persons the
    // table does not list removed. The steps the window allowed.
    std::vector<std::string> importPersons(TClavoraForm& form)
    {
        write("in/persons.csv", "Name;Abteilung;Nr.;Geb\xC3\xA4ude;Bemerkung\r\n"
                                "Person 7;Technik;7;;\r\n"
                                "Meier, Hans;Verwaltung;1001;;neu\r\n"
                                "Schulz, Eva;Technik;1002;;\r\n");
        write("in/persons.ipo", "DataFileName=persons.csv\r\nContainsColumnHeader=1\r\nPrimaryContentClass=5\r\n"
                                "KeySystemID=0\r\nBuildingID=0\r\nFields=166;169;170;171;172;\r\n");
        const std::string profile = dir("in") + "/persons.ipo";
        importFileDialogs().open = [profile](const std::string&, const std::string&, const std::string&) {
            return std::optional<std::string>(profile);
        };
        std::vector<std::string> steps;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, qApp, [this, &steps, &poll] {
            TImportForm* window = importForm();
            if (!window || !window->isVisible())
                return;
            poll.stop();
            dialogs.answer(mrYes); // "Daten laden?"
            window->OpenBtn->click();
            window->RemoveUnlistedPersons1->trigger();
            steps.push_back(window->CheckBtn->isEnabled() ? "check" : "no check");
            window->CheckBtn->click();
            steps.push_back(window->ImportBtn->isEnabled() ? "import" : "no import");
            window->ImportBtn->click();
            if (window->isVisible()) {
                steps.push_back("still open");
                window->reject();
            }
        });
        poll.start(5);
        menu(form, "ImportPersons1");
        poll.stop();
        resetImportFileDialogs();
        return steps;
    }

    struct Seen {
        std::string dialogFolder;         // the folder the open dialog showed
        std::vector<std::string> journal; // the rows of the journal window, cells joined by "|"
        int journalWindows = 0;
    };

    // Triggers the menu item; while it runs, the open dialog gets the file and the journal window is read and closed.
    Seen menuWithFile(TClavoraForm& form, const char* item, const std::string& file)
    {
        Seen seen;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QDialog* top = trackedModalForm();
            if (!top || !top->isVisible())
                return;
            if (auto* open = qobject_cast<QFileDialog*>(top)) {
                seen.dialogFolder = open->directory().absolutePath().toStdString() + "/";
                // Typed into the name field, as a user does: the dialog's own list may still be loading.
                if (auto* name = open->findChild<QLineEdit*>("fileNameEdit"))
                    name->setText(QString::fromStdString(file));
                QMetaObject::invokeMethod(open, "accept");
            } else if (auto* booking = qobject_cast<TBookingForm*>(top)) {
                ++seen.journalWindows;
                const TGridCells& cells = booking->Grid->cells();
                for (int r = 0; r < cells.rowCount(); ++r) {
                    std::string row;
                    for (int c = 0; c < 7; ++c)
                        row += (c ? "|" : "") + cells.cell(c, r);
                    seen.journal.push_back(row);
                }
                booking->EscBtn->click();
            }
        });
        poll.start(5);
        QAction* action = form.menus()->item(item);
        EXPECT_NE(action, nullptr) << item;
        if (action)
            action->trigger();
        poll.stop();
        return seen;
    }

    std::int32_t named(std::uint8_t kind, const std::string& name)
    {
        TItemList ids;
        (void)MainDB->listIdsOfClass(kind, ids);
        for (TItemValue id : ids)
            if (MainDB->getField(static_cast<std::int32_t>(id), "n") == name)
                return static_cast<std::int32_t>(id);
        return 0;
    }

    // 1 June 2026, 10:00:00 local (bias 0).
    TFixedDateClock clock{std::chrono::sys_days{std::chrono::year{2026} / 6 / 1} + std::chrono::hours{10}};
};

TEST_F(XmlKwdImportWiringTest, TheFileMenuImportsKwdAndXmlPlansAndShowsTheJournals)
{
    testsupport::TempDir files;
    const std::string kwd = testsupport::copyFixture("import/plan.kwd", files);
    const std::string xml = testsupport::copyFixture("import/plan.xml", files);

    runLoggedIn([&](TClavoraForm& form) {
        ASSERT_TRUE(MainDB && MainDB->isOpen());
        const std::string journals = importJournalFolder().value_or(std::string());
        ASSERT_FALSE(journals.empty());

        const Seen first = menuWithFile(form, "ImportKWD1", kwd);
        EXPECT_TRUE(errors().empty()) << errors().front();
        EXPECT_EQ(first.journalWindows, 1);
        EXPECT_EQ(first.journal, (std::vector<std::string>{"| Typ| Position| Bezeichnung| Neu| Buchung| Gesamt",
                                                           " 1| Cyl| 001| Z1| 2| +2| 2", " 2| Cyl| 002| Z2| 1| +1| 1",
                                                           " 3| Key| Büro; Büro Nord| 100| 3| +3| 3",
                                                           " 4| Key| Haupt| 200| 1| +1| 1"}));
        const std::int32_t z1 = named(6, "Z1");
        ASSERT_NE(z1, 0);
        EXPECT_EQ(MainDB->getField(z1, "k603"), "101");
        EXPECT_NE(named(3, "Tür Z1"), 0);

        // The XML plan names a building the client lacks: made when the user says yes.
        dialogs.answer(mrYes);
        const Seen second = menuWithFile(form, "ImportXML1", xml);
        EXPECT_EQ(second.journalWindows, 0);
        EXPECT_TRUE(errors().empty()) << errors().front();
        EXPECT_EQ(dialogs.pendingAnswers(), 0);
        const std::int32_t z10 = named(6, "Z10");
        ASSERT_NE(z10, 0);
        EXPECT_EQ(MainDB->getField(z10, "ccnt"), "2");
        EXPECT_NE(named(2, "Haus A"), 0);
        EXPECT_EQ(MainDB->getField(named(4, "S1"), "total"), "5");

        // A second KWD import a minute later changes nothing: its journal holds the header alone.
        clock.set(clock.now() + std::chrono::minutes(1));
        const Seen third = menuWithFile(form, "ImportKWD1", kwd);
        EXPECT_EQ(third.journal.size(), 2u);

        // The journal viewer of the menu opens in the client's journal folder, which holds both journals.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(journals))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"2026-06-01 10.00.00.csv", "2026-06-01 10.01.00.csv"}));
        const Seen viewer = menuWithFile(form, "ImportShowBooking1", journals + "2026-06-01 10.00.00.csv");
        EXPECT_EQ(fs::path(viewer.dialogFolder), fs::path(journals));
        EXPECT_EQ(viewer.journalWindows, 1);
        EXPECT_EQ(viewer.journal, first.journal);
        EXPECT_TRUE(errors().empty());
    });
}

// A month in which the program's own tools made records: a record generator run (no change-log line per record
// while it runs), a KWD plan with its locking-system names and a persons table that changes a generated person,
// adds two and removes the unlisted ones. The month's snapshot, taken at the opening before all three, replayed to
// the month's end holds every record line and the names of the data file.
// With the program's own boxes: the XML plan's building question answered by Enter (its Yes) goes on with the
// import. The box closing after its answer stopped the check as if the user had left it ("not imported").
TEST_F(XmlKwdImportWiringTest, TheBuildingQuestionAnsweredYesInItsBoxImportsThePlan)
{
    testsupport::TempDir files;
    const std::string xml = testsupport::copyFixture("import/plan.xml", files);
    runLoggedIn([&](TClavoraForm& form) {
        TQtDialogHost realBoxes(&form);
        const TScopedDialogHost boxes(&realBoxes);
        std::vector<std::string> said;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&said] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
                said.push_back(box->text().toStdString());
                QTest::keyClick(box, Qt::Key_Return);
            }
        });
        answer.start(5);
        (void)menuWithFile(form, "ImportXML1", xml);
        answer.stop();
        ASSERT_EQ(said.size(), 2u);
        EXPECT_NE(said[0].find("Haus A"), std::string::npos) << said[0];
        EXPECT_NE(said[1].find("Die Datei wurde verarbeitet."), std::string::npos) << said[1];
        EXPECT_NE(named(2, "Haus A"), 0);
        EXPECT_NE(named(6, "Z10"), 0);
    });
}

TEST_F(XmlKwdImportWiringTest, AMonthOfToolRunsReplaysToTheDataFile)
{
    testsupport::TempDir files;
    const std::string kwd = testsupport::copyFixture("import/plan.kwd", files);
    runLoggedIn([&](TClavoraForm& form) {
        const std::string snapshot = base + "TimeTravel/2026/2026-06.cvd";
        ASSERT_TRUE(fs::exists(snapshot));
        TDemoRequest request;
        request.kind = 5;
        request.count = 200;
        request.prefix = "Person ";
        EXPECT_EQ(GenerateDemoRecords(request, {}), 200);
        clock.set(clock.now() + std::chrono::minutes(1));
        (void)menuWithFile(form, "ImportKWD1", kwd);
        EXPECT_TRUE(errors().empty()) << errors().front();
        clock.set(clock.now() + std::chrono::minutes(1));
        EXPECT_EQ(importPersons(form), (std::vector<std::string>{"check", "import"}));
        EXPECT_EQ(MainDB->getField(MainDB->findByName("Person 7", 5, 0), "Abt"), "Technik");
        EXPECT_EQ(MainDB->findByName("Person 8", 5, 0), 0) << "an unlisted person stays";
        MainDB->flushCacheAndSaveDB();

        auto recordLines = [](const TMiniDB& db) {
            std::map<std::string, std::string> lines;
            const TQStringList* list = db.recordList();
            for (int i = 0; list && i < list->count(); ++i)
                if (const std::string& line = (*list)[i]; line.starts_with("i="))
                    lines[line.substr(0, line.find(','))] = line;
            return lines;
        };
        TMiniDB past;
        ASSERT_TRUE(past.openPastFile(snapshot, "Clavora"));
        past.setPastState();
        ASSERT_TRUE(
            replayTimebackLog(past, base + "TimeTravel/2026/2026-06.tbl", nowUtc() + 1, true, nullptr, nullptr));
        const auto now = recordLines(*MainDB);
        const auto then = recordLines(past);
        EXPECT_EQ(then.size(), now.size());
        EXPECT_TRUE(then == now);
        EXPECT_FALSE(MainDB->getHeaderValue("KeysystemNames").empty());
        EXPECT_EQ(past.getHeaderValue("KeysystemNames"), MainDB->getHeaderValue("KeysystemNames"));
        past.closeDB();
    });
}

// A new client without named users: the keys of a KWD plan are listed in the order the sort menu shows, right
// after the import and after the next login alike.
TEST_F(XmlKwdImportWiringTest, AfterAKwdImportTheListsAreInTheOrderTheMenuShows)
{
    testsupport::TempDir files;
    std::string plan = "O;KWD;2015\r\nL;1;;Anlage S\r\nB;1;Hauptgeb\xC3\xA4ude;HG\r\n";
    for (const std::string n : {"0", "1", "2", "10", "100"}) {
        plan += "D;Z" + n + ";;T\xC3\xBCr;;" + n + ";;;;;;;1;;;;;C" + n + ";HG\r\n";
        plan += "K;" + n + ";;;Raum " + n + ";;;;;;;;2;;;;;C" + n + "\r\n";
        plan += "C;C" + n + ";;10000" + n + ";;E;;;;;1\r\n";
    }
    const std::string kwd = files.file("plan.kwd");
    testsupport::writeFileBytes(kwd, plan);
    const auto keysAndMenu = [](TClavoraForm& form) {
        pageCallbacks().showPage(pgKeys, true);
        std::vector<std::string> seen;
        for (TListingFrame* listing : form.pageWidget(pgKeys)->findChildren<TListingFrame*>())
            for (int i = 0; i < listing->ListBox->count(); ++i)
                seen.push_back(listing->ListBox->item(i)->text().section('\t', 0, 0).trimmed().toStdString());
        form.menus()->Sort1Click();
        seen.push_back(form.menus()->item("SortNotAdjust1")->isChecked() ? "digit sequence" : "");
        seen.push_back(form.menus()->item("SortAdjust1")->isChecked() ? "numeric value" : "");
        return seen;
    };
    const std::vector<std::string> digitSequence = {"0", "1", "10", "100", "2", "digit sequence", ""};
    runLoggedIn([&](TClavoraForm& form) {
        (void)menuWithFile(form, "ImportKWD1", kwd);
        EXPECT_TRUE(errors().empty()) << errors().front();
        EXPECT_EQ(keysAndMenu(form), digitSequence);
        EXPECT_TRUE(Logout(form, true));
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        EXPECT_EQ(keysAndMenu(form), digitSequence);
    });
}

} // namespace
