// The master-data pages in the running program: saving records, the page prints, the search window, linked files and
// the record lists' keys.
#include "tests/app/ui/ProgramWiring.h"

#include "foundation/DateClock.h"
#include "foundation/LogFileReads.h"
#include "foundation/LogLineCodec.h"
#include "foundation/Scramble.h"
#include "foundation/Utf16.h"
#include "frames/ui/FramePersonsView.h"
#include "frames/ui/MsgDlgFrameUnit.h"
#include "handover/ui/ObjectSelWin.h"
#include "shell/ui/WordWrapUnit.h"
#include "store/ItemKinds.h"
#include "store/MiniDBGuards.h"
#include "store/StockUnit.h"
#include "shell/ui/GridExportDialog.h"
#include "tables/ExcelUnit.h"
#include "tables/GridCells.h"
#include "tables/ui/StringGrid.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTabWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <utility>

namespace
{

namespace fs = std::filesystem;

// The buildings page is the real view: a building made through its widgets is stored and listed.
TEST_F(ProgramWiringTest, TheBuildingsPageSavesABuilding)
{
    runProgram({"datapath=" + base}, [this](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        pageCallbacks().showPage(pgBuildings, true);
        auto* page = qobject_cast<TFrameBuildings2View*>(form.pageWidget(pgBuildings));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(PageFrame(pgBuildings), static_cast<IPageView*>(page));
        page->NewBtn->click();
        page->BuildingNameEd->setText("Haus");
        page->BuildingName2Ed->setText("Nord");
        page->SaveBtn->click();
        const std::int32_t id = page->page().CurrentId;
        ASSERT_NE(id, 0);
        EXPECT_EQ(MainDB->getDisplayName(id), "Haus [Nord]");
        EXPECT_GE(page->ListingFrame->ListBox->count(), 1);
        EXPECT_TRUE(texts(TMsgDlgType::Error).empty());

        // The logout lets the page reset the one-building question's defaults.
        struct TOneBuilding : testsupport::TIdleAdminViews {
            void OnlyThisHouseDefaults() override { ++reset; }
            int reset = 0;
        } admin;
        {
            const TScopedService<IAdminViews> installed(&admin);
            menu(form, "Logout1");
        }
        EXPECT_FALSE(shellSession().LoggedIn);
        EXPECT_EQ(admin.reset, 1);
    });
}

// What another workstation saved shows once the clerk changes the page, without F5: a building made there is listed
// on the buildings page on returning to it.
TEST_F(ProgramWiringTest, APageChangeShowsWhatAnotherWorkstationSaved)
{
    runProgram({"datapath=" + base}, [](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        pageCallbacks().showPage(pgBuildings, true);
        auto* page = qobject_cast<TFrameBuildings2View*>(form.pageWidget(pgBuildings));
        ASSERT_NE(page, nullptr);
        const int listed = page->ListingFrame->ListBox->count();
        std::int32_t id = 0;
        {
            TMiniDB other;
            ASSERT_TRUE(other.openFile(MainDB->fileName(), "Clavora"));
            id = other.newRecord(kKindBuilding);
            other.setField(id, "n", "Anbau");
            other.flushCacheAndSaveDB();
        }
        auto* tabs = form.findChild<QTabWidget*>();
        ASSERT_NE(tabs, nullptr);
        tabs->setCurrentIndex(pgKeys);
        EXPECT_TRUE(MainDB->isActive(id)) << "the page change read the file";
        tabs->setCurrentIndex(pgBuildings);
        EXPECT_EQ(page->ListingFrame->ListBox->count(), listed + 1);
    });
}

// The record pages and how often the lists of each page made so far have filled.
constexpr std::array kRecordPages = {pgKeys, pgBuildings, pgCylinders, pgGroups, pgDoors, pgCabinets, pgPersons};

std::map<int, int> recordListFills(TClavoraForm& form)
{
    std::map<int, int> counts;
    for (const int page : kRecordPages)
        if (QWidget* widget = form.pageWidget(page))
            for (const TListingFrame* frame : widget->findChildren<TListingFrame*>())
                counts[page] += frame->fills().fillCount();
    return counts;
}

// Each record list fills once per refresh: at the login (the page shown) or at the first visit of its page after
// it, and on F5. The program's own refills of the building and locking-system boxes (at the login, the logout and
// every refresh) fill none again: on a large client each fill froze the window for seconds.
TEST_F(ProgramWiringTest, EachRecordListFillsOncePerRefresh)
{
    runProgram({"datapath=" + base}, [](TClavoraForm& form) {
        const auto fills = [&form] { return recordListFills(form); };
        const auto plusOne = [](std::map<int, int> counts) {
            for (auto& [page, count] : counts)
                ++count;
            return counts;
        };
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        std::map<int, int> counts = fills();
        ASSERT_FALSE(counts.empty());
        for (const auto& [page, count] : counts)
            EXPECT_EQ(count, 1) << "page " << page;

        for (const int page : kRecordPages) {
            const bool made = form.pageWidget(page) == nullptr;
            pageCallbacks().showPage(page, true);
            if (made && fills().contains(page))
                counts[page] = 1;
            EXPECT_EQ(fills(), counts) << "first visit of page " << page;
            counts = fills();
        }
        menu(form, "Refresh1");
        EXPECT_EQ(fills(), plusOne(counts)) << "F5";

        counts = fills();
        menu(form, "Logout1");
        ASSERT_FALSE(shellSession().LoggedIn);
        EXPECT_EQ(fills(), counts) << "logout";
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        // As at the first login only the page shown fills; the others fill as they are shown again.
        const int shown = pageCallbacks().currentPage();
        ++counts[shown];
        EXPECT_EQ(fills(), counts) << "second login";
        for (const int page : kRecordPages) {
            pageCallbacks().showPage(page, true);
            if (page != shown)
                ++counts[page];
            EXPECT_EQ(fills(), counts) << "first visit after the second login of page " << page;
        }
        pageCallbacks().showPage(pgKeys, true);
        EXPECT_EQ(fills(), counts) << "second visit";
    });
}

// A save refreshes each record list once, also while a list is filtered on a building: the building save asked
// for a refresh twice, the door save refilled the building boxes twice, each refill passing through "all
// buildings" and back, and the filtered doors list filled five times (seconds each on a large client), three times
// on F5.
TEST_F(ProgramWiringTest, ASaveFillsEachRecordListOnce)
{
    runProgram({"datapath=" + base}, [](TClavoraForm& form) {
        const auto fills = [&form] { return recordListFills(form); };
        const auto expectOneFillEach = [&fills](const std::map<int, int>& before, const char* what) {
            for (const auto& [page, count] : fills())
                EXPECT_EQ(count - before.at(page), 1) << what << ", page " << page;
        };
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        for (const int page : kRecordPages)
            pageCallbacks().showPage(page, true);

        pageCallbacks().showPage(pgBuildings, true);
        auto* buildings = qobject_cast<TFrameBuildings2View*>(form.pageWidget(pgBuildings));
        ASSERT_NE(buildings, nullptr);
        for (const char* name : {"Haus A", "Haus B"}) {
            const std::map<int, int> before = fills();
            buildings->NewBtn->click();
            buildings->BuildingNameEd->setText(name);
            buildings->SaveBtn->click();
            expectOneFillEach(before, "building save");
        }

        pageCallbacks().showPage(pgDoors, true);
        auto* doors = qobject_cast<TFrameDoors2View*>(form.pageWidget(pgDoors));
        ASSERT_NE(doors, nullptr);
        QComboBox* filter = doors->ListingFrame->HouseCombo;
        const int houseB = filter->findText("Haus B");
        ASSERT_GT(houseB, 0);
        filter->setCurrentIndex(houseB);
        std::vector<QString> shown;
        QObject::connect(filter, &QComboBox::currentIndexChanged, filter,
                         [&shown, filter] { shown.push_back(filter->currentText()); });
        const std::map<int, int> before = fills();
        doors->NewBtn->click();
        doors->DoorNameEd->setText("Eingang");
        doors->SaveBtn->click();
        ASSERT_NE(doors->page().CurrentId, 0);
        expectOneFillEach(before, "door save, list filtered");
        EXPECT_EQ(filter->currentText(), "Haus B");
        for (const QString& text : shown)
            EXPECT_EQ(text, "Haus B") << "the filter passed through another entry";

        const std::map<int, int> beforeF5 = fills();
        menu(form, "Refresh1");
        expectOneFillEach(beforeF5, "F5, list filtered");
    });
}

// The history page is the real view: a record's history handed to it shows the page with the client's lines.
TEST_F(ProgramWiringTest, TheHistoryPageShowsTheWholeClientsLines)
{
    runProgram({"datapath=" + base}, [](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        ShowHistoryOf(0, 0, {});
        auto* page = qobject_cast<TFrameHistory*>(form.pageWidget(pgHistory));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(PageFrame(pgHistory), static_cast<IPageView*>(page));
        EXPECT_EQ(form.currentPage(), pgHistory);
        EXPECT_TRUE(page->TipPanel->isHidden());
        EXPECT_EQ(page->HistoryGrid->cells().cell(1, 0), "Aktion");
    });
}

// The key-groups page is the real view: Ctrl+N and Ctrl+S reach it through the main window's routing.
TEST_F(ProgramWiringTest, TheGroupsPageTakesTheEditKeysAndSavesAGroup)
{
    runProgram({"datapath=" + base}, [this](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        pageCallbacks().showPage(pgGroups, true);
        auto* page = qobject_cast<TFrameGroupsView*>(form.pageWidget(pgGroups));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(PageFrame(pgGroups), static_cast<IPageView*>(page));
        const auto key = [](char letter) {
            IShellWindows* windows = service<IShellWindows>();
            return windows && windows->HandleShortcutKey(pgGroups, letter);
        };
        EXPECT_FALSE(key('S')) << "no save in view mode";
        EXPECT_TRUE(key('N'));
        page->NameEd->setText("Erdgeschoss");
        EXPECT_TRUE(key('S'));
        const std::int32_t id = page->groups().CurrentId;
        ASSERT_NE(id, 0);
        EXPECT_EQ(MainDB->getField(id, "n"), "Erdgeschoss");
        EXPECT_EQ(page->ListingFrame->ListBox->count(), 1);
        EXPECT_TRUE(texts(TMsgDlgType::Error).empty());
    });
}

// The deadlines page is the real view: the login makes it and fills it.
TEST_F(ProgramWiringTest, TheLoginFillsTheDeadlinesPage)
{
    runProgram({"datapath=" + base}, [this](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        auto* page = qobject_cast<TFrameLimits*>(form.pageWidget(pgLimits));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(PageFrame(pgLimits), static_cast<IPageView*>(page));
        EXPECT_EQ(page->LimitsNoResultsPanel->text().toStdString(), DeadlinesText(1));
        EXPECT_TRUE(page->LimitsInfoPanel->isHidden());
        EXPECT_TRUE(texts(TMsgDlgType::Error).empty());
    });
}

// A login lists the due deadlines once, also after a logout: the deadlines page made by the first login was listed
// by the login's refresh of the views as well, reading every holding of the client twice.
TEST_F(ProgramWiringTest, ALoginAfterALogoutListsTheDeadlinesOnce)
{
    runProgram({"datapath=" + base}, [](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        auto* page = qobject_cast<TFrameLimits*>(form.pageWidget(pgLimits));
        ASSERT_NE(page, nullptr);
        // Every listing empties the grid first and every captioning writes its headings, which the grid announces.
        TGridCells& cells = page->LimitsGrid->cells();
        const std::function<void()> shown = cells.onChanged;
        const auto announced = std::make_shared<int>(0);
        cells.onChanged = [announced, shown] {
            ++*announced;
            if (shown)
                shown();
        };
        (void)page->FillGrid();
        const int oneListing = std::exchange(*announced, 0);
        ASSERT_GT(oneListing, 0);
        page->ApplyLanguage();
        const int oneCaptioning = std::exchange(*announced, 0);

        menu(form, "Logout1");
        ASSERT_FALSE(shellSession().LoggedIn);
        *announced = 0;
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        EXPECT_EQ(*announced, oneCaptioning + oneListing) << "the login captions the page and lists it once";
        EXPECT_EQ(page->LimitsNoResultsPanel->text().toStdString(), DeadlinesText(1));
        cells.onChanged = shown;
    });
}

// The cylinders page is the real view with the handover folder's pinning display: a cylinder made through its
// widgets is stored with its total.
TEST_F(ProgramWiringTest, TheCylindersPageShowsThePinningAndSavesACylinder)
{
    runProgram({"datapath=" + base}, [this](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        pageCallbacks().showPage(pgCylinders, true);
        auto* page = qobject_cast<TFrameCylsView*>(form.pageWidget(pgCylinders));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(PageFrame(pgCylinders), static_cast<IPageView*>(page));
        EXPECT_EQ(QString::fromLatin1(page->PinsFrame->metaObject()->className()), QStringLiteral("TPinningFrame"));
        page->NewBtn->click();
        page->NameEd->setText("Haupteingang");
        page->TotalEd->setText("3");
        page->SaveBtn->click();
        const std::int32_t id = page->cyls().CurrentId;
        ASSERT_NE(id, 0);
        EXPECT_EQ(MainDB->getField(id, "n"), "Haupteingang");
        EXPECT_EQ(MainDB->getField(id, "ccnt"), "3");
        EXPECT_EQ(page->CountEd->text(), "3");
        EXPECT_TRUE(texts(TMsgDlgType::Error).empty());

        // A quantity lowered below the pieces in doors asks first: Cancel keeps the file and the input.
        {
            TWriteAccess access(*MainDB);
            ASSERT_TRUE(access.held());
            TUpdateBracket update(*MainDB);
            MainDB->link(id, MainDB->newNamedRecord(kKindDoor, "Tor", {}), kKindCylinder, kKindDoor);
        }
        page->EdBtn->click();
        page->TotalEd->setText("0");
        dialogs.answer(mrCancel);
        page->SaveBtn->click();
        EXPECT_EQ(texts(TMsgDlgType::Error), std::vector<std::string>{StockBelowZeroQuestion()});
        EXPECT_EQ(MainDB->getField(id, "ccnt"), "3");
        EXPECT_FALSE(page->SaveBtn->isHidden()) << "still editing";
        EXPECT_EQ(page->TotalEd->text(), "0");
        dialogs.answer(mrYes);
        page->SaveBtn->click();
        EXPECT_EQ(MainDB->getField(id, "ccnt"), "0");
        EXPECT_EQ(page->CountEd->text(), "-1");
    });
}

// The key-cabinets page is the real view: a new cabinet is saved through the edit keys.
TEST_F(ProgramWiringTest, TheCabinetsPageSavesACabinet)
{
    runProgram({"datapath=" + base}, [this](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        pageCallbacks().showPage(pgCabinets, true);
        auto* page = qobject_cast<TFrameCabinetView*>(form.pageWidget(pgCabinets));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(PageFrame(pgCabinets), static_cast<IPageView*>(page));
        const auto key = [](char letter) {
            IShellWindows* windows = service<IShellWindows>();
            return windows && windows->HandleShortcutKey(pgCabinets, letter);
        };
        EXPECT_TRUE(key('N'));
        page->NameEd->setText("Schrank Flur");
        EXPECT_TRUE(key('S'));
        const std::int32_t id = page->cabinets().CurrentId;
        ASSERT_NE(id, 0);
        EXPECT_EQ(MainDB->getField(id, "n"), "Schrank Flur");
        EXPECT_TRUE(texts(TMsgDlgType::Error).empty());
    });
}

// A print service that records the jobs of the list prints and answers with the first record choice it can take.
class TWiringPrintService : public TReceiptPrintingStub
{
public:
    TPrintResult PrintList(const TPrintJob& job) override
    {
        jobs.push_back(job);
        return {TPrintOutcome::Cancelled, {}};
    }
    std::vector<TPrintJob> jobs;
};

// "Drucken ..." prints the list of the page shown through its page and "Türen exportieren ..." shows the doors page
// and exports its list with the spreadsheet output preselected; the key-holders and keys pages print their lists.
TEST_F(ProgramWiringTest, TheMainWindowPrintsAndExportsThePageShown)
{
    TWiringPrintService service;
    runProgram({"datapath=" + base}, [this, &service](TClavoraForm& form) {
        // The service the start-up installed gives way to the recording one while the body runs.
        const TScopedService<IReceiptPrinting> swap(&service);
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        pageCallbacks().showPage(pgCylinders, true);
        auto* cylinders = qobject_cast<TFrameCylsView*>(form.pageWidget(pgCylinders));
        ASSERT_NE(cylinders, nullptr);
        cylinders->NewBtn->click();
        cylinders->NameEd->setText("Haupteingang");
        cylinders->SaveBtn->click();
        ASSERT_NE(cylinders->cyls().CurrentId, 0);

        menu(form, "Print1");
        ASSERT_EQ(service.jobs.size(), 1u);
        EXPECT_EQ(service.jobs[0].recordKind, 6);
        EXPECT_FALSE(service.jobs[0].preselectSpreadsheet);
        ASSERT_EQ(service.jobs[0].choices.size(), 2u);
        EXPECT_TRUE(service.jobs[0].choices[0].enabled) << "a cylinder is shown";

        menu(form, "ExportDoors1");
        EXPECT_NE(qobject_cast<TFrameDoors2View*>(form.pageWidget(pgDoors)), nullptr);
        // The notice before the export says what the data folder's path that follows is.
        ASSERT_FALSE(texts(TMsgDlgType::Information).empty());
        const std::string notice = texts(TMsgDlgType::Information).back();
        EXPECT_GT(notice.find('\r'), 0u) << notice;
        ASSERT_EQ(service.jobs.size(), 2u);
        EXPECT_EQ(service.jobs[1].recordKind, 3);
        EXPECT_TRUE(service.jobs[1].preselectSpreadsheet);

        // The key-holders page's print: its person list.
        pageCallbacks().showPage(pgPersons, true);
        EXPECT_TRUE(hasPagePrint(pgPersons));
        (void)RunPagePrint(pgPersons, false);
        ASSERT_EQ(service.jobs.size(), 3u);
        EXPECT_EQ(service.jobs[2].recordKind, 5);
        EXPECT_FALSE(service.jobs[2].preselectSpreadsheet);

        // The keys page's export: its key list with the spreadsheet chosen.
        pageCallbacks().showPage(pgKeys, true);
        EXPECT_TRUE(hasPagePrint(pgKeys));
        (void)RunPagePrint(pgKeys, true);
        ASSERT_EQ(service.jobs.size(), 4u);
        EXPECT_EQ(service.jobs[3].recordKind, 4);
        EXPECT_TRUE(service.jobs[3].preselectSpreadsheet);
    });
}

// "Schließung:" and "Länge:" of the cylinders page open the stock overview on the cylinders with the lock number
// (and the length) as exact phrases in its search.
TEST_F(ProgramWiringTest, TheCylindersLockLabelsPresetTheStockOverview)
{
    runProgram({"datapath=" + base}, [](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        pageCallbacks().showPage(pgCylinders, true);
        auto* page = qobject_cast<TFrameCylsView*>(form.pageWidget(pgCylinders));
        ASSERT_NE(page, nullptr);
        page->NewBtn->click();
        page->NameEd->setText("Haupteingang");
        page->LockNrEd->setText(" 12 ");
        page->CylLenEd->setText("30/35");
        page->SaveBtn->click();
        ASSERT_NE(page->cyls().CurrentId, 0);
        for (const bool withLength : {false, true}) {
            std::string lock, length;
            std::vector<std::string> rows;
            QTimer::singleShot(0, [&] {
                TKeyBoxForm* box = keyBoxForm();
                lock = box->SeekLockEd->text().toStdString();
                length = box->SeekLenEd->text().toStdString();
                for (int row = 1; row < box->Grid->cells().rowCount(); ++row)
                    if (box->Grid->cells().object(0, row) != 0)
                        rows.push_back(box->Grid->cells().cell(0, row));
                box->done(2);
            });
            page->cyls().LockLabelClick(withLength);
            EXPECT_EQ(lock, "\"12\"");
            EXPECT_EQ(length, withLength ? "\"30/35\"" : "");
            EXPECT_EQ(rows.size(), 1u) << "the cylinder is found";
        }
        FreeKeyBoxForm();
    });
}

// The stock overview's Export writes a key's remark of several lines into one cell with its line breaks: xlsx, ods
// and csv read back give the same lines, while the overview's grid shows the remark on one line.
TEST_F(ProgramWiringTest, TheStockOverviewExportKeepsTheLinesOfARemark)
{
    const TDesktopServices savedDesktop = desktopServices();
    runProgram({"datapath=" + base}, [this](TClavoraForm& form) {
        desktopServices().exploreSelectFile = [](const std::string&) { return true; };
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        const std::int32_t key = MainDB->newNamedRecord(kKindKey, "Z 100", {});
        MainDB->setField(key, "cnt", "1");
        MainDB->setField(key, "total", "1");
        MainDB->setField(key, "r", "\"Zeile 1\",\"Zeile 2, mit Komma\",,\"Zeile 4\"");
        const std::string lines = "Zeile 1\nZeile 2, mit Komma\n\nZeile 4";
        for (const char* extension : {"xlsx", "ods", "csv"}) {
            SCOPED_TRACE(extension);
            const std::string file = base + "stock." + extension;
            setExportFileChooser([file](const std::string&) { return file; });
            std::string shown;
            QTimer::singleShot(0, [&] {
                TKeyBoxForm* box = keyBoxForm();
                const TGridCells& cells = box->Grid->cells();
                for (int row = 1; row < cells.rowCount(); ++row)
                    for (int col = 0; col < cells.colCount(); ++col)
                        if (cells.object(0, row) == key && cells.cell(col, row).find("Zeile 1") != std::string::npos)
                            shown =
                                box->Grid->model()->data(box->Grid->model()->index(row, col)).toString().toStdString();
                box->ExportBtn->click();
                box->done(2);
            });
            // The item as the user reaches it: its menu opened first, which sets the items' states.
            QAction* action = form.menus()->item("KeyBox1");
            ASSERT_NE(action, nullptr);
            for (QObject* owner : action->associatedObjects())
                if (auto* menu = qobject_cast<QMenu*>(owner))
                    emit menu->aboutToShow();
            action->trigger();
            setExportFileChooser({});
            EXPECT_EQ(shown, " Zeile 1 Zeile 2, mit Komma  Zeile 4") << "the grid shows one line";

            TReadExcel reader;
            ASSERT_TRUE(reader.OpenFile(file));
            TGridCells read(1, 1, 0, 0);
            ASSERT_TRUE(reader.CopyToGrid(&read, 0, 0, false, TReadExcel::TLineBreaks::Kept));
            std::vector<std::string> remarks;
            for (int row = 0; row < read.rowCount(); ++row)
                for (int col = 0; col < read.colCount(); ++col)
                    if (read.cell(col, row).find("Zeile 1") != std::string::npos)
                        remarks.push_back(read.cell(col, row));
            EXPECT_EQ(remarks, std::vector<std::string>{lines});
        }
        FreeKeyBoxForm();
    });
    desktopServices() = savedDesktop;
}

// The doors page is the real view: a door made through its widgets is stored and listed.
TEST_F(ProgramWiringTest, TheDoorsPageSavesADoor)
{
    runProgram({"datapath=" + base}, [this](TClavoraForm& form) {
        auto* page = doorsPageWithASavedDoor(form);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(PageFrame(pgDoors), static_cast<IPageView*>(page));
        const std::int32_t id = page->page().CurrentId;
        ASSERT_NE(id, 0);
        EXPECT_EQ(MainDB->getField(id, "n"), "Eingang");
        EXPECT_GE(page->ListingFrame->ListBox->count(), 1);
        EXPECT_TRUE(texts(TMsgDlgType::Error).empty());
    });
}

// The doors page's floor-plan mark follows the picture the plan view in its place adds and removes.
TEST_F(ProgramWiringTest, TheDoorsPageFloorPlanMarkFollowsThePicture)
{
    const std::string picture = path("plan.jpg");
    {
        QImage plan(400, 300, QImage::Format_RGB32);
        plan.fill(Qt::white);
        ASSERT_TRUE(plan.save(QString::fromStdString(picture), "JPEG", 95));
    }
    runProgram({"datapath=" + base}, [this, &picture](TClavoraForm& form) {
        logIn(form, "", "");
        pageCallbacks().showPage(pgBuildings, true);
        auto* buildings = qobject_cast<TFrameBuildings2View*>(form.pageWidget(pgBuildings));
        ASSERT_NE(buildings, nullptr);
        buildings->NewBtn->click();
        buildings->BuildingNameEd->setText("Haus");
        buildings->SaveBtn->click();
        const std::int32_t house = buildings->page().CurrentId;
        ASSERT_NE(house, 0);

        pageCallbacks().showPage(pgDoors, true);
        auto* page = qobject_cast<TFrameDoors2View*>(form.pageWidget(pgDoors));
        ASSERT_NE(page, nullptr);
        page->NewBtn->click();
        page->DoorNameEd->setText("Eingang");
        const int houseRow = page->HouseCombo->findText("Haus");
        ASSERT_GE(houseRow, 0);
        page->HouseCombo->setCurrentIndex(houseRow);
        emit page->HouseCombo->activated(houseRow);
        page->FloorEd->setText("EG");
        page->SaveBtn->click();
        ASSERT_NE(page->page().CurrentId, 0);
        ASSERT_EQ(MainDB->getField(page->page().CurrentId, "flr"), "EG");
        EXPECT_FALSE(page->FloorPlanBtn->text().contains(QChar(0x2022)));

        page->FloorPlanBtn->click();
        auto* plan = page->findChild<TFloorPlanFrame*>();
        ASSERT_NE(plan, nullptr);
        setFloorplanFileChooser([&picture](const std::string&, const std::string&, std::string& chosen) {
            chosen = picture;
            return true;
        });
        plan->AddPlan1Click();
        EXPECT_TRUE(plan->PlanShown());
        EXPECT_TRUE(page->FloorPlanBtn->text().contains(QChar(0x2022))) << page->FloorPlanBtn->text().toStdString();

        dialogs.answer(mrYes);
        plan->DelPlan1Click();
        EXPECT_FALSE(plan->PlanShown());
        EXPECT_FALSE(page->FloorPlanBtn->text().contains(QChar(0x2022))) << page->FloorPlanBtn->text().toStdString();
        setFloorplanFileChooser({});
        EXPECT_TRUE(errors().empty());
    });
}

// Ctrl+F's search window is the real one: the chosen hit is shown in its page.
TEST_F(ProgramWiringTest, TheSearchWindowShowsTheChosenDoorInItsPage)
{
    runProgram({"datapath=" + base}, [](TClavoraForm& form) {
        logIn(form, "", "");
        pageCallbacks().showPage(pgDoors, true);
        auto* page = qobject_cast<TFrameDoors2View*>(form.pageWidget(pgDoors));
        ASSERT_NE(page, nullptr);
        page->NewBtn->click();
        page->DoorNameEd->setText("Archivraum");
        page->SaveBtn->click();
        const std::int32_t archive = page->page().CurrentId;
        page->NewBtn->click();
        page->DoorNameEd->setText("Eingang");
        page->SaveBtn->click();
        ASSERT_NE(page->page().CurrentId, archive);
        pageCallbacks().showPage(pgBuildings, true);
        QTimer::singleShot(0, [] {
            TFindForm* find = findForm();
            find->SeekCombo->setEditText("ARCHIV");
            find->SeekBtnClick();
            find->GotoBtn->click();
        });
        menu(form, "Seek1");
        EXPECT_EQ(pageCallbacks().currentPage(), pgDoors);
        EXPECT_EQ(page->page().CurrentId, archive);
        releaseFindForm();
    });
}

// A separate window closed by Escape gives the main window back the activation and the keys: nothing else does
// without a window manager. Ctrl+F then opens the search window. The windows are those of the menu (Settings, the
// search window, the stock list, the relations, the floor plan, the link to another database), the object selection
// and the file dialogs opened straight from the main window.
TEST_F(ProgramWiringTest, AfterASeparateWindowClosesTheMainWindowTakesTheKeys)
{
    runProgram({"datapath=" + base}, [this](TClavoraForm& form) {
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        const std::int32_t person = MainDB->newNamedRecord(kKindPerson, "Zander, Anna", {});
        RefreshAllViews(false);
        ASSERT_TRUE(ShowItemInItsPage(person, true));
        ASSERT_EQ(PageFrame(pgPersons)->currentId(), person);
        // The item as the user reaches it: its menu opened first, which sets the items' states.
        const auto item = [&form](const char* name) {
            return [&form, name] {
                QAction* action = form.menus()->item(name);
                ASSERT_NE(action, nullptr);
                for (QObject* owner : action->associatedObjects())
                    if (auto* menu = qobject_cast<QMenu*>(owner))
                        emit menu->aboutToShow();
                action->trigger();
            };
        };
        const std::vector<std::pair<const char*, std::function<void()>>> windows = {
            {"Settings1", item("Settings1")},
            {"Seek1", item("Seek1")},
            {"KeyBox1", item("KeyBox1")},
            {"Relations1", item("Relations1")},
            {"Floorplan1", item("Floorplan1")},
            {"LinkToExtraDB1", item("LinkToExtraDB1")},
            {"object selection", [] { (void)objectSelectionService().ChooseDoorOnFloor(0, ""); }},
            {"AddLinkedFile1", item("AddLinkedFile1")},
            {"ExportInventoryTemplate1", item("ExportInventoryTemplate1")},
            {"Screenshot1", item("Screenshot1")},
        };
        for (const auto& [name, open] : windows) {
            SCOPED_TRACE(name);
            bool shown = false;
            whenShown<QDialog>([&shown](QDialog& window) {
                shown = true;
                QWidget* focus = QApplication::focusWidget();
                QTest::keyClick(focus && focus->window() == &window ? focus : &window, Qt::Key_Escape);
            });
            open();
            ASSERT_TRUE(shown) << (dialogs.requests().empty() ? std::string() : dialogs.last().text);
            EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
            EXPECT_EQ(QApplication::activeWindow(), &form);
            bool found = false;
            auto* poll = new QTimer(&form);
            QObject::connect(poll, &QTimer::timeout, &form, [&found, poll] {
                if (auto* find = qobject_cast<TFindForm*>(QApplication::activeModalWidget())) {
                    poll->stop();
                    found = true;
                    find->reject();
                }
            });
            poll->start(5);
            key(form, Qt::Key_F, Qt::ControlModifier);
            delete poll;
            EXPECT_TRUE(found) << "Ctrl+F after the window closed";
        }
        releaseFindForm();
        FreeKeyBoxForm();
    });
}

// Linking a file to the shown door goes through the real services and ends in the linked-files window.
TEST_F(ProgramWiringTest, AFileLinkedToTheShownDoorIsListedInTheLinkedFilesWindow)
{
    write("docs/plan.pdf", "pdf");
    const std::string document = path("docs/plan.pdf");
    runProgram({"datapath=" + base}, [&document](TClavoraForm& form) {
        auto* page = doorsPageWithASavedDoor(form);
        ASSERT_NE(page, nullptr);
        setLinkedFileDialog([&document](const std::string&, std::string& chosen) {
            chosen = document;
            return true;
        });
        std::vector<std::string> names;
        auto* timer = new QTimer(&form);
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, &form, [&form, &names, timer] {
            TWindowFrame* top = form.TopModalFrame();
            auto* window = top ? top->findChild<TLinkedFilesFrame*>() : nullptr;
            if (!window || !top->modalLoopRunning())
                return;
            timer->stop();
            for (int row = 1; row < window->Grid->table()->count(); ++row)
                names.push_back(window->Grid->table()->row(row)->GetCellText(2));
            top->WindowCloseBtnClick();
        });
        timer->start();
        menu(form, "AddLinkedFile1");
        EXPECT_EQ(names, (std::vector<std::string>{"plan.pdf"}));
        setLinkedFileDialog({});
    });
}

// The doors page prints through the document output's print dialog, which opens on the main window.
TEST_F(ProgramWiringTest, TheDoorsPagePrintOpensThePrintDialog)
{
    runProgram({"datapath=" + base}, [this](TClavoraForm& form) {
        auto* page = doorsPageWithASavedDoor(form);
        ASSERT_NE(page, nullptr);
        bool dialogShown = false;
        auto* poll = new QTimer(&form);
        QObject::connect(poll, &QTimer::timeout, &form, [&form, poll, &dialogShown] {
            TWindowFrame* top = form.TopModalFrame();
            if (!top || !top->modalLoopRunning())
                return;
            poll->stop();
            dialogShown = qobject_cast<TPrintSelectFrame*>(top->content()) != nullptr;
            top->CloseWithResult(kModalCancel);
        });
        poll->start(5);
        EXPECT_FALSE(page->page().Print(false)) << "cancelled";
        EXPECT_TRUE(dialogShown);
        EXPECT_TRUE(texts(TMsgDlgType::Error).empty());
    });
}

// The line a record list highlights is the record its page shows (and hands on, "Ausgeben" included), whether the
// mouse or the keys moved the highlight: on every page with a record list of the demo client.
class ListKeysTest : public ProgramWiringTest, public testing::WithParamInterface<std::pair<int, std::uint8_t>>
{
};

TEST_P(ListKeysTest, TheKeysMoveTheRecordShownWithTheHighlight)
{
    const auto [page, kind] = GetParam();
    runProgram({"datapath=" + base, "DemoData"}, [this, page, kind](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        for (const char* name : {"Anger", "Birke", "Cedern", "Dohle"})
            if (MainDB->countActive(kind) < 4)
                (void)MainDB->newNamedRecord(kind, name, {});
        RefreshAllViews(false);
        pageCallbacks().showPage(page, true);
        QWidget* shown = form.pageWidget(page);
        auto* view = dynamic_cast<IPageView*>(shown);
        ASSERT_NE(view, nullptr);
        auto* list = shown->findChild<QListWidget*>(QStringLiteral("ListBox"));
        ASSERT_NE(list, nullptr);
        ASSERT_GE(list->count(), 4);
        const auto highlighted = [list] {
            return static_cast<std::int32_t>(list->currentItem()->data(Qt::UserRole).toLongLong());
        };

        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        ASSERT_EQ(list->currentRow(), 1);
        EXPECT_EQ(view->currentId(), highlighted());
        list->setFocus();
        for (const Qt::Key k :
             {Qt::Key_Down, Qt::Key_Home, Qt::Key_End, Qt::Key_Up, Qt::Key_PageUp, Qt::Key_PageDown}) {
            const std::int32_t before = highlighted();
            QTest::keyClick(list, k);
            EXPECT_NE(highlighted(), before) << "key " << k;
            EXPECT_EQ(view->currentId(), highlighted()) << "key " << k;
        }
        // A click on the line already highlighted shows it again after the page showed another record.
        const std::int32_t last = highlighted();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        EXPECT_EQ(view->currentId(), highlighted());
        EXPECT_NE(view->currentId(), last);

        if (page == pgKeys) {
            // A key in stock below the line shown: "Ausgeben" asks nothing before the handover page.
            auto* keys = qobject_cast<TFrameKeysView*>(shown);
            ASSERT_NE(keys, nullptr);
            const auto keyAt = [list](int row) {
                return static_cast<std::int32_t>(list->item(row)->data(Qt::UserRole).toLongLong());
            };
            const auto inStock = [](std::int32_t id) {
                return MainDB->getClass(id) == kKindKey && std::atoi(MainDB->getField(id, "cnt").c_str()) >= 1;
            };
            // The demo fill may have handed out every key's stock: then the last key gets one back (the page shows
            // it afresh when the keys reach it).
            int lastKey = -1;
            bool anyInStock = false;
            for (int row = 0; row < list->count(); ++row) {
                anyInStock = anyInStock || inStock(keyAt(row));
                if (MainDB->getClass(keyAt(row)) == kKindKey)
                    lastKey = row;
            }
            ASSERT_GT(lastKey, 0);
            if (!anyInStock)
                MainDB->setField(keyAt(lastKey), "cnt", "1");
            // The first line may be the one: it is looked at before the first step down.
            QTest::keyClick(list, Qt::Key_Home);
            while (list->currentRow() + 1 < list->count() && !inStock(highlighted()))
                QTest::keyClick(list, Qt::Key_Down);
            ASSERT_TRUE(inStock(highlighted()));
            EXPECT_EQ(keys->keys().Values["cnt"], MainDB->getField(highlighted(), "cnt"));
            const std::int32_t key = highlighted();
            keys->TransferBtn->click();
            auto* transfer = qobject_cast<TFrameTransfer*>(form.pageWidget(pgTransfer));
            ASSERT_NE(transfer, nullptr);
            EXPECT_EQ(transfer->panel().Keys, (std::vector<std::int64_t>{key}));
        }
        EXPECT_TRUE(texts(TMsgDlgType::Error).empty()) << texts(TMsgDlgType::Error).front();
    });
}

// The button row keeps its place on every page, whichever of its buttons a mode shows: a second click where "Neu"
// was never lands on another button.
TEST_P(ListKeysTest, TheButtonRowKeepsItsPlaceInEveryMode)
{
    const auto [page, kind] = GetParam();
    runProgram({"datapath=" + base, "DemoData"}, [this, page, kind](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        if (MainDB->countActive(kind) == 0)
            (void)MainDB->newNamedRecord(kind, "Anger", {});
        RefreshAllViews(false);
        pageCallbacks().showPage(page, true);
        QWidget* shown = form.pageWidget(page);
        auto* view = dynamic_cast<IPageView*>(shown);
        ASSERT_NE(view, nullptr);
        QWidget* row = shown->findChild<QWidget*>(page == pgUsers ? "UserBtnPanel" : "BtnPanel");
        ASSERT_NE(row, nullptr);
        auto* list = shown->findChild<QListWidget*>(QStringLiteral("ListBox"));
        ASSERT_NE(list, nullptr);
        ASSERT_GT(list->count(), 0);
        const auto id = static_cast<std::int32_t>(list->item(0)->data(Qt::UserRole).toLongLong());
        // Where the row sits on the page, and the first button's rectangle there.
        const auto place = [shown, row] {
            QApplication::processEvents();
            QRect first;
            for (const QAbstractButton* button : row->findChildren<QAbstractButton*>())
                if (!button->isHidden() && (first.isNull() || button->x() < first.x()))
                    first = button->geometry();
            return std::pair{QRect(row->mapTo(shown, QPoint()), row->size()),
                             first.translated(row->mapTo(shown, QPoint()))};
        };

        view->clear();
        const auto [empty, newButton] = place();
        ASSERT_FALSE(newButton.isNull());
        ASSERT_TRUE(view->showItem(id));
        EXPECT_EQ(place().first, empty) << "a record shown";
        EXPECT_TRUE(place().second.contains(newButton.center())) << "a record shown";
        menu(form, "Ed1");
        ASSERT_TRUE(view->editing());
        EXPECT_EQ(place().first, empty) << "editing";
        view->cancelInput();
        EXPECT_EQ(place().first, empty) << "back in view mode";
        EXPECT_TRUE(place().second.contains(newButton.center())) << "back in view mode";
    });
}

INSTANTIATE_TEST_SUITE_P(EveryRecordList, ListKeysTest,
                         testing::Values(std::pair{pgKeys, kKindKey}, std::pair{pgPersons, std::uint8_t{5}},
                                         std::pair{pgDoors, std::uint8_t{3}}, std::pair{pgCylinders, std::uint8_t{6}},
                                         std::pair{pgCabinets, std::uint8_t{8}},
                                         std::pair{pgBuildings, std::uint8_t{2}}, std::pair{pgGroups, std::uint8_t{7}},
                                         std::pair{pgUsers, kKindUser}));

// A door typed field by field on the demo client: the new cylinder's name typed last keeps the door's name, floor and
// the cylinder's length, and the cylinder made with the door takes the door's locking system, so the cylinders page
// lists it under that system.
TEST_F(ProgramWiringTest, ANewCylinderTypedOnTheDoorsPageKeepsTheTypedDoorAndTakesItsSystem)
{
    runProgram({"datapath=" + base, "DemoData"}, [this](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        pageCallbacks().showPage(pgDoors, true);
        auto* page = qobject_cast<TFrameDoors2View*>(form.pageWidget(pgDoors));
        ASSERT_NE(page, nullptr);
        page->NewBtn->click();
        ASSERT_EQ(page->page().EditState, esNew);
        QTest::keyClicks(page->DoorNameEd, "Lager");
        QTest::keyClicks(page->FloorEd, "2");
        // "-", "am Gebäude", then the named systems.
        ASSERT_GT(page->KeysystemCombo->count(), 2);
        page->KeysystemCombo->setCurrentIndex(2);
        emit page->KeysystemCombo->activated(2);
        const std::int32_t system = static_cast<std::int32_t>(ComboSelectedId(page->KeysystemCombo, 0));
        ASSERT_NE(system, 0);
        QTest::keyClicks(page->CylLenEd, "30/35");
        page->CylCombo->setFocus();
        QTest::keyClicks(page->CylCombo->lineEdit(), "Lager Zyl");
        EXPECT_EQ(page->DoorNameEd->text(), "Lager");
        EXPECT_EQ(page->FloorEd->text(), "2");
        EXPECT_EQ(page->CylLenEd->text(), "30/35");
        EXPECT_EQ(ComboSelectedId(page->KeysystemCombo, 0), system);
        // The demo client's notice that nothing is saved closes as the user closes it.
        EXPECT_EQ(applyWithReceipt(form, page->SaveBtn), (std::vector<std::string>{"TMsgDlgFrame"}));
        ASSERT_EQ(page->page().EditState, esView);
        const std::int32_t door = page->page().CurrentId;
        EXPECT_EQ(MainDB->getField(door, "n"), "Lager");
        EXPECT_EQ(MainDB->getField(door, "flr"), "2");
        const std::int32_t cylinder = MainDB->firstLink(door, 6);
        ASSERT_NE(cylinder, 0);
        EXPECT_EQ(MainDB->getDisplayName(cylinder), "Lager Zyl");
        EXPECT_EQ(MainDB->getField(cylinder, "len"), "30/35");
        EXPECT_EQ(MainDB->getKeySystemInt(cylinder), system);

        pageCallbacks().showPage(pgCylinders, true);
        auto* cylinders = qobject_cast<TFrameCylsView*>(form.pageWidget(pgCylinders));
        ASSERT_NE(cylinders, nullptr);
        const std::vector<std::int32_t> listed = cylinders->listedIds();
        EXPECT_NE(std::find(listed.begin(), listed.end(), cylinder), listed.end());
        EXPECT_TRUE(texts(TMsgDlgType::Error).empty()) << texts(TMsgDlgType::Error).front();
    });
}

// The lines of a log, a change log or a snapshot as their readers take them (the earlier UTF-16 form converted,
// ciphered lines deciphered), one text; empty for a file that is none of them.
std::string linesAsRead(const std::string& file)
{
    std::string bytes;
    if (readLogFile(file, bytes) != TLogRead::Read)
        return {};
    std::string text;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = std::min(bytes.find("\r\n", at), bytes.size());
        std::string line = bytes.substr(at, end - at);
        decodeLogLine(line);
        text += line + "\n";
        at = end + 2;
    }
    return text;
}

// "Eintrag endgültig vernichten" as the user reaches it: a key holder deleted on the key-holders page, whose window
// says how to destroy him for good, shown again through the list's popup "gelöschte Einträge anzeigen" and destroyed
// through its item, confirmed in its window. Both windows open on the main window, and the person is gone. The
// client's logs are in the earlier program's UTF-16 form by then, last year's with the copy an earlier conversion
// left, and a month snapshot holds the person: afterwards no file of the client names the person, and no snapshot or
// change log holds the person's record.
TEST_F(ProgramWiringTest, AKeyHolderDeletedOnThePageIsDestroyedForGoodThroughTheListsPopup)
{
    runProgram({"datapath=" + base}, [this](TClavoraForm& form) {
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        pageCallbacks().showPage(pgPersons, true);
        auto* page = qobject_cast<TFramePersonsView*>(form.pageWidget(pgPersons));
        ASSERT_NE(page, nullptr);
        page->NewBtn->click();
        page->MaNameEd->setText("Mustermann, Erika");
        page->SaveBtn->click();
        const std::int32_t person = page->currentPerson();
        ASSERT_NE(person, 0);
        // The logs as the earlier program wrote them, a copy of last year's beside it; the snapshots hold the person.
        const auto earlierForm = [](const std::string& bytes) {
            return "\xFF\xFE" + unitsToUtf16LEBytes(utf8ToUtf16(bytes));
        };
        std::string yearLog;
        for (const auto& entry : fs::recursive_directory_iterator(base)) {
            const std::string file = entry.path().string();
            if (entry.path().extension() == ".cvl" || entry.path().extension() == ".tbl")
                testsupport::writeFileBytes(file, earlierForm(testsupport::readFileBytes(file)));
            if (entry.path().extension() == ".cvl")
                yearLog = file;
            if (entry.path().extension() == ".cvd" && file.find("/TimeTravel/") != std::string::npos)
                fs::copy_file(MainDB->fileName(), file, fs::copy_options::overwrite_existing);
        }
        ASSERT_FALSE(yearLog.empty());
        const std::string lastYear = base + "Log" + std::to_string(currentYearChecked() - 1) + ".cvl";
        fs::copy_file(yearLog, lastYear);
        fs::copy_file(yearLog, lastYear + ".bak");
        ASSERT_NE(linesAsRead(lastYear + ".bak").find(shiftScramble("Mustermann, Erika")), std::string::npos)
            << "the copy names the person";
        // Each window the page opens: its text, answered with OK.
        std::vector<std::string> windows;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, &form, [&form, &windows] {
            TWindowFrame* top = form.TopModalFrame();
            if (!top || !top->modalLoopRunning())
                return;
            std::string text;
            if (auto* message = qobject_cast<TMsgDlgFrame*>(top->content()))
                for (const QLabel* line : message->textArea()->labels())
                    text += line->text().toStdString() + "|";
            windows.push_back(text);
            top->okBtn()->click();
        });
        answer.start(5);
        // The page's question is a message box: yes.
        dialogs.answer(mrYes);
        page->KillBtn->click();
        ASSERT_FALSE(MainDB->isActive(person));
        ASSERT_EQ(windows.size(), 1u) << "the information after the deletion";
        EXPECT_NE(windows[0].find("Mustermann, Erika"), std::string::npos) << windows[0];

        // The list's popup as a right click in the list opens it, its items clicked.
        QListWidget* list = page->ListingFrame->ListBox;
        const auto popupItem = [page, list](QAction* item, int row) {
            const QRect line = row < list->count() ? list->visualItemRect(list->item(row)) : QRect(2, 2, 1, 1);
            QContextMenuEvent click(QContextMenuEvent::Mouse, line.center(),
                                    list->viewport()->mapToGlobal(line.center()));
            QApplication::sendEvent(list->viewport(), &click);
            ASSERT_TRUE(page->ListPopup->isVisible());
            ASSERT_TRUE(item->isEnabled()) << item->text().toStdString();
            QTest::mouseClick(page->ListPopup, Qt::LeftButton, {}, page->ListPopup->actionGeometry(item).center());
        };
        popupItem(page->ShowDeletedEntries1, list->count());
        ASSERT_EQ(list->count(), 1) << "the deleted person listed";
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        ASSERT_EQ(page->currentPerson(), person);
        popupItem(page->FinallyDeletePerson1, 0);
        answer.stop();
        ASSERT_EQ(windows.size(), 2u) << "the confirmation";
        EXPECT_NE(windows[1].find("Mustermann, Erika"), std::string::npos) << windows[1];
        EXPECT_EQ(MainDB->getClass(person), kKindPurged) << "destroyed";
        EXPECT_EQ(MainDB->getField(person, "n"), "");
        EXPECT_EQ(list->count(), 0);
        EXPECT_TRUE(errors().empty()) << errors().front();

        const std::string record = "i=" + std::to_string(person) + ",";
        int logs = 0;
        for (const auto& entry : fs::recursive_directory_iterator(base)) {
            if (!entry.is_regular_file())
                continue;
            const std::string file = entry.path().string();
            SCOPED_TRACE(file);
            const std::string bytes = testsupport::readFileBytes(file);
            for (const std::string& name : {std::string("Mustermann"), std::string("Erika")}) {
                EXPECT_EQ(bytes.find(name), std::string::npos);
                EXPECT_EQ(bytes.find(unitsToUtf16LEBytes(utf8ToUtf16(name))), std::string::npos);
            }
            const std::string lines = linesAsRead(file);
            logs += !lines.empty();
            EXPECT_EQ(lines.find("Mustermann"), std::string::npos) << lines;
            EXPECT_EQ(lines.find(shiftScramble("Mustermann, Erika")), std::string::npos) << lines;
            // Of the record, only its tombstone stands.
            if (file.find("/TimeTravel/") != std::string::npos)
                for (std::size_t at = 0, end = 0; at < lines.size(); at = end + 1) {
                    end = lines.find('\n', at);
                    const std::string line = lines.substr(at, end - at);
                    if (line.starts_with(record) || line.find("\t" + record) != std::string::npos) {
                        EXPECT_NE(line.find(",c=" + std::to_string(kKindPurged) + ","), std::string::npos) << line;
                    }
                }
        }
        EXPECT_GE(logs, 4) << "the year logs, the copy, a change log";
        EXPECT_TRUE(fs::exists(lastYear + ".bak")) << "the copy is kept, without the name";
    });
}

} // namespace
