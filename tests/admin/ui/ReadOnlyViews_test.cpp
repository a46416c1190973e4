// The keys-and-holders frame, the relations window and the change-log window on the offscreen platform: the
// go-to buttons, the export and its right, the relations collected once per opening, the header click, the
// change log's month, filters, notices and the record it leads to.
#include "admin/PlanFixture.h"

#include "admin/KeysAndHoldersTableUnit.h"
#include "admin/ui/ChangeLogForm.h"
#include "admin/ui/KeysAndHoldersFrameUnit.h"
#include "admin/ui/RelationsForm.h"
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/ui/WaitPanelUnit.h"
#include "foundation/StringCuts.h"
#include "shell/DesktopServices.h"
#include "tables/ExcelUnit.h"
#include "tables/FieldCatalogue.h"
#include "tables/GridExport.h"
#include "shell/UnitCV100Win.h"
#include "store/CoreTexts.h"
#include "tables/TableUnit.h"
#include "shell/UserAuthUnit.h"
#include "shell/ui/GridExportDialog.h"
#include "tables/ui/StringGrid.h"
#include "tables/ui/GridTablesUi.h"
#include "tables/ui/TableGridUnit.h"
#include "store/HolderLists.h"
#include "store/ItemKinds.h"
#include "store/StoreSession.h"
#include "store/TimeBackUnit.h"
#include "support/TestPaths.h"
#include "shell/Services.h"
#include "support/ListExportFakes.h"
#include "support/WaitPanelWatch.h"
#include "output/ConverterProcess.h"
#include "render/HtmlToPdfUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace
{

using namespace plantest;

class ReadOnlyViewsTest : public PlanFixture
{
protected:
    void SetUp() override
    {
        PlanFixture::SetUp();
        setDialogHost(&dialogs);
        shellContext().coreText = [](int n) { return CoreText(n); };
        gUserAuth->SetAllLevels(UaYesAll);
        ASSERT_TRUE(
            FieldCatalogue.loaded() ||
            LoadFieldCatalogueFile(FieldCatalogue, std::string(CLAVORA_SOURCE_DIR) + "/data/System/Fields.csv", true));
        installService<IGridSpreadsheetWriter>(&m_writer);
    }
    void TearDown() override
    {
        installService<IGridSpreadsheetWriter>(nullptr);
        setExportFileChooser({});
        setKeysAndHoldersExportChooser({});
        setRelationsFormRunner({});
        setChangeLogRunner({});
        setDialogHost(nullptr);
        shellContext().coreText = nullptr;
        gUserAuth->SetAllLevels(UaNo);
        delete relationsForm();
        delete changeLogForm();
        PlanFixture::TearDown();
    }
    testsupport::TGridWriterFake m_writer{
        [](const TGridCells& cells, int col, int row, const std::string& file, int format) {
            return ExportGridCellsToSpreadsheet(&cells, col, row, file, format);
        }};
    void hold(std::int32_t k, std::int32_t holder)
    {
        auto list = LoadHoldersOf(k, 0, true);
        auto h = std::make_unique<TOwnerInfo>();
        h->item = k;
        h->holderType = kHolderPerson;
        h->holderId = holder;
        h->quantity = "1";
        h->date = "2024-01-01";
        (void)list->add(std::move(h));
        db.setField(k, "own", list->toText());
    }
    // The grid's texts as an export writes them: trimmed at both ends.
    static void expectReadBack(const TGridCells& cells, int firstCol, int firstRow, const std::string& file)
    {
        TReadExcel reader;
        ASSERT_TRUE(reader.OpenFile(file)) << file;
        for (int row = firstRow; row < cells.rowCount(); ++row)
            for (int col = firstCol; col < cells.colCount(); ++col)
                EXPECT_EQ(reader.cellText(col - firstCol, row - firstRow), trimStr(cells.cell(col, row)))
                    << file << " " << col << "/" << row;
    }

    // A key whose changes from now on go to the month's change log in travel, after the month's snapshot.
    std::int32_t keyWithChangeLog(const std::string& travel)
    {
        const std::int32_t k = key("K", 0, "2");
        db.flushCacheAndSaveDB();
        auto owned = makeTimebackLog(travel);
        TTimebackLog* log = owned.get();
        db.attachChangeLog(std::move(owned));
        EXPECT_TRUE(writeMonthSnapshotIfMissing(db, log));
        return k;
    }
    // The change-log window, set to read March 2024 of travel.
    static TChangeLogForm* changeLogOn(const std::string& travel)
    {
        ShowChangeLogAll();
        TChangeLogForm* form = changeLogForm();
        form->timeTravelFolder = travel;
        form->model.monthDate = changelog::LastMomentOfMonth(2024, 3);
        return form;
    }

    // The change-log window's print of March 2024 of travel, as the printer is handed it; false when none was.
    static bool printChangeLog(const std::string& travel, TTable& printed)
    {
        bool anyPrinted = false;
        testsupport::TGridPrintingFake printer(
            [&](const TStringGrid* grid, TContentForm*) {
                struct TAppender {
                    TTable& table;
                    TTableRow* AddRow() { return table.GetRow(table.count()); }
                } appender{printed};
                anyPrinted = GridToTable(grid, &appender, 0, 0, false);
                if (TTableRow* heading = printed.row(0))
                    heading->Kind = kRowHeading;
            },
            [&](void* table, TContentForm*) {
                anyPrinted = true;
                const auto* given = static_cast<const TTable*>(table);
                for (int r = 0; r < given->count(); ++r) {
                    TTableRow* row = printed.GetRow(r);
                    row->Kind = given->row(r)->Kind;
                    for (int c = 0; c < given->row(r)->count(); ++c)
                        row->SetCellText(c, given->row(r)->GetCellText(c));
                }
            });
        TScopedService<ITablePrinting> printing(&printer);
        (void)changeLogOn(travel);
        setChangeLogRunner([&](TChangeLogForm& f) {
            f.PrintBtnClick();
            return TChangeLogForm::kResultClose;
        });
        (void)RunChangeLogForm();
        return anyPrinted;
    }

    // The print rendered on a landscape page as the list print makes it, saved as pdf: its words with their boxes
    // (pdftotext -bbox); empty when it did not render.
    static std::string wordBoxesOfPrint(const TTable& printed, const std::string& pdf)
    {
        TRenderOrder order;
        order.html = TableToHtmlPage(&printed, "");
        order.landscape = true;
        order.marginTop = 16;
        order.marginRight = 15;
        order.marginBottom = 16;
        order.marginLeft = 22;
        TStatusResult rendered;
        RenderHtmlToPdf(rendered, order);
        if (rendered.code != Status::Ok || !SaveRenderResult(order, pdf))
            return {};
        TConverterRun run;
        run.program = "/usr/bin/pdftotext";
        run.arguments = {"-bbox", pdf, "-"};
        return runConverterProgram(run).output;
    }

    TScriptedDialogHost dialogs;
};

TEST_F(ReadOnlyViewsTest, KeysAndHoldersGoesToTheKeyOrPersonOfADataRowOnly)
{
    const std::int32_t k = key("K", 0, "2");
    const std::int32_t p = named(kKindPerson, "Paula");
    hold(k, p);
    TKeysAndHoldersFrame frame(nullptr);
    frame.RefreshKeysAndHolders();
    ASSERT_NE(frame.Grid, nullptr);
    EXPECT_EQ(frame.SysCombo->itemData(0).toLongLong(), keysandholders::kAllKeySystems);
    EXPECT_EQ(frame.SysCombo->itemData(1).toLongLong(), 0) << "then the keys without locking system";
    EXPECT_EQ(frame.DeptCombo->itemText(0).toStdString(), "alle Abteilungen");
    frame.Grid->setRow(0);
    frame.GotoPersonBtnClick();
    EXPECT_EQ(frame.SelectedPersonId, 0) << "the heading row leads nowhere";
    frame.Grid->setRow(1);
    frame.GotoPersonBtnClick();
    EXPECT_EQ(frame.SelectedPersonId, p);
    frame.GotoKeyBtnClick();
    EXPECT_EQ(frame.SelectedKeyId, k);

    frame.HoldersOrder->setChecked(true);
    EXPECT_EQ(frame.Grid->table()->row(1)->GetCellText(0), "Paula");
}

TEST_F(ReadOnlyViewsTest, KeysAndHoldersExportNeedsTheRightAndReadsBack)
{
    hold(key("K 1", 0, "2"), named(kKindPerson, "Paula"));
    TKeysAndHoldersFrame frame(nullptr);
    frame.RefreshKeysAndHolders();
    std::vector<std::string> asked;
    setKeysAndHoldersExportChooser([&](const std::string& proposed) {
        asked.push_back(proposed);
        return dir.path().string() + "/kh.xlsx";
    });
    gUserAuth->Levels[UserCanPrint] = UaNo;
    frame.ExportBtnClick();
    EXPECT_TRUE(asked.empty()) << "refused without the print right";
    EXPECT_FALSE(dialogs.requests().empty());
    gUserAuth->SetAllLevels(UaYesAll);
    frame.ExportBtnClick();
    ASSERT_EQ(asked.size(), 1u);
    // Named by the view, as its PDF is.
    EXPECT_TRUE(asked.front().starts_with("Schl\xC3\xBCssel und Besitzer ")) << asked.front();
    TReadExcel reader;
    ASSERT_TRUE(reader.OpenFile(dir.path().string() + "/kh.xlsx"));
    EXPECT_EQ(reader.cellText(0, 1), "K 1");
    EXPECT_EQ(reader.cellText(9, 1), "Paula");
}

// Building the view's list and writing its export take seconds at a large client: the wait panel over the grid
// shows how far each got, its bar rising to its end.
TEST_F(ReadOnlyViewsTest, KeysAndHoldersShowHowFarTheListAndItsExportGot)
{
    for (int i = 1; i <= 30; ++i)
        hold(key("K " + std::to_string(i), 0, "2"), named(kKindPerson, "Person " + std::to_string(i)));
    gUserAuth->SetAllLevels(UaYesAll);
    setKeysAndHoldersExportChooser([this](const std::string&) { return dir.path().string() + "/kh.xlsx"; });
    TKeysAndHoldersFrame frame(nullptr);
    for (const bool exporting : {false, true}) {
        const TWaitPanelWatch watch(&frame);
        if (exporting)
            frame.ExportBtnClick();
        else
            frame.RefreshKeysAndHolders();
        const std::vector<int> moved = watch.positions();
        ASSERT_GT(moved.size(), 10u) << (exporting ? "export" : "list");
        EXPECT_TRUE(std::is_sorted(moved.begin(), moved.end()));
        EXPECT_EQ(moved.back(), 100);
        for (const TWaitPanelWatch::Seen& s : watch.seen)
            EXPECT_EQ(s.max, 100);
    }
    TReadExcel reader;
    ASSERT_TRUE(reader.OpenFile(dir.path().string() + "/kh.xlsx"));
    EXPECT_EQ(reader.cellText(9, 30).rfind("Person ", 0), 0u) << "the export is whole";
}

// One key held by many makes a long list of a single key: its bar goes on moving after the keys are read, while the
// rows are made and the columns sized, in either order, and the columns still fit their widest texts.
TEST_F(ReadOnlyViewsTest, KeysAndHoldersBarMovesThroughTheListOfAKeyHeldByMany)
{
    const std::int32_t entrance = key("Eingang", 0, "2");
    auto holdings = LoadHoldersOf(entrance, 0, true);
    for (int i = 0; i < 300; ++i) {
        auto h = std::make_unique<TOwnerInfo>();
        h->item = entrance;
        h->holderType = kHolderPerson;
        h->holderId = named(kKindPerson, i == 150 ? "Wilhelmine Wawrzyniak-Weißenbach" : "P " + std::to_string(i));
        h->quantity = "1";
        h->date = "2024-01-01";
        (void)holdings->add(std::move(h));
    }
    db.setField(entrance, "own", holdings->toText());
    TKeysAndHoldersFrame frame(nullptr);
    frame.resize(1000, 600);
    for (const bool byHolders : {false, true}) {
        (byHolders ? frame.HoldersOrder : frame.KeysOrder)->setChecked(true);
        const TWaitPanelWatch watch(&frame);
        frame.RefreshKeysAndHolders();
        const std::vector<int> moved = watch.positions();
        ASSERT_GT(moved.size(), 10u) << byHolders;
        EXPECT_TRUE(std::is_sorted(moved.begin(), moved.end())) << byHolders;
        EXPECT_EQ(moved.back(), 100) << byHolders;
        ASSERT_EQ(frame.Grid->table()->count(), 301);
        const QFontMetrics fm(frame.Grid->font());
        const int holderColumn = byHolders ? 0 : 9;
        const int widest = fm.horizontalAdvance(QString::fromUtf8("Wilhelmine Wawrzyniak-Weißenbach"));
        EXPECT_EQ(frame.Grid->columnWidth(holderColumn), widest + widest / 8 * (byHolders ? 1 : 0) + 12) << byHolders;
    }
}

// The view's grid is made at its first filling, inside the window already shown and before its layout has given it
// a size: the panel stands whole and centred over the window, not cut off in the grid's corner.
TEST_F(ReadOnlyViewsTest, KeysAndHoldersWaitPanelStandsWholeInTheMiddleOfItsWindow)
{
    for (int i = 1; i <= 30; ++i)
        hold(key("K " + std::to_string(i), 0, "2"), named(kKindPerson, "Person " + std::to_string(i)));
    QWidget window;
    window.resize(1000, 600);
    auto* frame = new TKeysAndHoldersFrame(&window);
    frame->setGeometry(window.rect());
    window.show();
    const TWaitPanelWatch watch(&window);
    frame->RefreshKeysAndHolders();
    ASSERT_FALSE(watch.seen.empty());
    for (const TWaitPanelWatch::Seen& s : watch.seen) {
        EXPECT_TRUE(window.rect().contains(s.area))
            << s.area.x() << "," << s.area.y() << " " << s.area.width() << "x" << s.area.height();
        EXPECT_LE(std::abs(s.area.center().x() - window.rect().center().x()), 1);
        EXPECT_LE(std::abs(s.area.center().y() - window.rect().center().y()), 1);
    }
}

// The open view holds the rows it shows, not a row of cells per holding, and sizes its columns as a grid holding
// every row would, in either order.
TEST_F(ReadOnlyViewsTest, KeysAndHoldersHoldsTheRowsReadAndSizesItsColumnsByEveryRow)
{
    std::vector<std::int32_t> persons;
    for (const char* name : {"Paula Sommerfeld-Wiedemann", "Al", "Bernd"})
        persons.push_back(named(kKindPerson, name));
    for (int i = 0; i < 150; ++i)
        hold(key("K " + std::string(static_cast<std::size_t>(i % 37), 'x'), 0, "2"),
             persons[static_cast<std::size_t>(i) % persons.size()]);
    TKeysAndHoldersFrame frame(nullptr);
    frame.resize(1000, 600);
    for (const bool byHolders : {false, true}) {
        (byHolders ? frame.HoldersOrder : frame.KeysOrder)->setChecked(true);
        frame.RefreshKeysAndHolders();
        TTable& shown = *frame.Grid->table();
        ASSERT_EQ(shown.count(), 151);
        EXPECT_LE(shown.heldCellCount(), (1 + TTable::kLaidOutRowsHeld) * keysandholders::kColumnCount);

        auto held = std::make_unique<TTable>();
        keysandholders::BuildKeysAndHoldersTable(*held, keysandholders::kAllKeySystems, true, false, {});
        held->RemoveEmptyRows(); // every row held from now on
        if (byHolders)
            keysandholders::SortTableByHolders(*held);
        else
            keysandholders::MarkKeyGroups(*held);
        TTableGrid reference(&frame);
        reference.setFont(frame.Grid->font());
        reference.SetTable(held.release(), true, true);
        reference.AutoSizeColumns(true, 300);
        // The last column takes the room left, which depends on the grid's own width.
        for (int c = 0; c + 1 < keysandholders::kColumnCount; ++c)
            EXPECT_EQ(frame.Grid->columnWidth(c), reference.columnWidth(c)) << byHolders << " column " << c;
        for (int r = 0; r < shown.count(); ++r)
            ASSERT_EQ(shown.row(r)->GetCellText(0), reference.table()->row(r)->GetCellText(0)) << r;
    }
}

// The list the view prints, laid out as its print makes it (landscape, the list's margins): its fifteen columns do
// not fit with every word whole. The headings over short values or empty columns give way first, but no word, a
// heading's or a holding's, breaks into a piece of one or two letters ("K/en/n") while others can give room, and
// numbers and dates stay whole.
TEST_F(ReadOnlyViewsTest, KeysAndHoldersPrintBreaksNoWordIntoCrumbs)
{
    const std::int32_t system = KeySystemNumberOfName("Anlage1");
    const std::int32_t house = named(kKindBuilding, "Hauptgebäude");
    const std::int32_t office = door("Verwaltung Büro 1", {}, house);
    const char* const people[][3] = {{"Zimmermann, Florian", "Gebäudemanagement", "8993"},
                                     {"Schuhmacher, David", "Administration", "2783"},
                                     {"Pfeffer, Jacqueline", "Instandhaltung", "4549"},
                                     {"Köhler, Christina", "Procurement", "7443"}};
    std::vector<std::int32_t> holders;
    for (const auto& p : people) {
        const std::int32_t person = named(kKindPerson, p[0]);
        db.setField(person, "Abt", p[1]);
        db.setField(person, "Nr", p[2]);
        db.link(person, house, kKindPerson, kKindBuilding);
        holders.push_back(person);
    }
    for (const char* name : {"GS 1", "GS 2", "203"}) {
        const std::int32_t k = key(name, system, name[0] == 'G' ? "2" : "1", "5");
        locks(k, cylinder(std::string("Z ") + name, system, office));
        for (std::int32_t person : holders)
            hold(k, person);
    }
    TKeysAndHoldersFrame frame(nullptr);
    frame.RefreshKeysAndHolders();
    const TTable& table = *frame.Grid->table();
    TRenderOrder order;
    order.html = TableToHtmlPage(&table, "");
    order.landscape = true;
    order.marginTop = 16;
    order.marginRight = 15;
    order.marginBottom = 16;
    order.marginLeft = 22;
    TStatusResult rendered;
    RenderHtmlToPdf(rendered, order);
    ASSERT_EQ(rendered.code, Status::Ok) << order.errorText;
    const std::string pdf = dir.path().string() + "/list.pdf";
    ASSERT_TRUE(SaveRenderResult(order, pdf));

    TConverterRun run;
    run.program = "/usr/bin/pdftotext";
    run.arguments = {"-bbox", pdf, "-"};
    const std::string boxes = runConverterProgram(run).output;
    std::set<std::string> drawn;
    const std::regex word(R"(<word [^>]*>([^<]*)</word>)");
    for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator(); ++it)
        drawn.insert((*it)[1].str());
    ASSERT_FALSE(drawn.empty()) << boxes;
    std::set<std::string> whole;
    for (int r = 0; r < table.count(); ++r)
        for (int c = 0; c < table.row(r)->count(); ++c) {
            std::istringstream words(table.row(r)->GetCellText(c));
            for (std::string w; words >> w;) {
                whole.insert(w);
                if (std::regex_match(w, std::regex("[0-9][0-9.:-]*"))) {
                    EXPECT_EQ(drawn.count(w), 1u) << "\"" << w << "\" of column " << c << " is broken";
                }
            }
        }
    for (const std::string& piece : drawn)
        if (whole.count(piece) == 0) {
            EXPECT_GE(QString::fromStdString(piece).size(), 3) << piece << " in\n" << boxes;
        }
}

TEST_F(ReadOnlyViewsTest, ExportsIntoAFolderThatIsNotThereFailWithTheMessage)
{
    hold(key("K", 0, "2"), named(kKindPerson, "Paula"));
    const std::string missing = dir.path().string() + "/fehlt/x.xlsx";
    TKeysAndHoldersFrame frame(nullptr);
    frame.RefreshKeysAndHolders();
    setKeysAndHoldersExportChooser([&](const std::string&) { return missing; });
    frame.ExportBtnClick();
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.last().text, "Fehler beim Export");
    // Printing needs the program's window around the frame.
    frame.PrintBtnClick();
    EXPECT_EQ(dialogs.last().text, "Error: wrong type of parent window");

    setRelationsFormRunner([&](TRelationsForm& form) {
        form.StartBtnClick();
        setExportFileChooser([&](const std::string&) { return missing; });
        form.ExportBtnClick();
        return 2;
    });
    ShowRelationsForm();
    EXPECT_EQ(dialogs.last().text, "Fehler beim Export");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "fehlt"));
}

TEST_F(ReadOnlyViewsTest, RelationsAreCollectedOncePerOpeningAndExported)
{
    const std::int32_t k = key("K", 0, "2");
    hold(k, named(kKindPerson, "Paula"));
    db.link(k, door("Tor"), kKindKey, kKindDoor);
    int runs = 0;
    setRelationsFormRunner([&](TRelationsForm& form) {
        ++runs;
        form.StartBtnClick();
        const int rows = form.Grid->cells().rowCount();
        if (runs == 1) {
            EXPECT_EQ(rows, 2);
            key("Neu", 0, "2");
            form.LeaderCombo->setCurrentIndex(relations::LeadDoors);
            form.StartBtnClick();
            EXPECT_EQ(form.Grid->cells().rowCount(), 2) << "a new lead lays out the relations collected before";
            EXPECT_EQ(form.Grid->cells().cell(0, 0), " T\xC3\xBCr");
            // A left click on the first column's header keeps the order.
            const std::vector<std::string> before = form.Grid->cells().rowTexts(1);
            form.GridMouseDown(Qt::LeftButton, 2, 2);
            EXPECT_EQ(form.Grid->cells().rowTexts(1), before);
            for (const char* name : {"r.xlsx", "r.csv"}) {
                const std::string file = dir.path().string() + "/" + name;
                setExportFileChooser([file](const std::string&) { return file; });
                form.ExportBtnClick();
                expectReadBack(form.Grid->cells(), 0, 0, file);
            }
        } else {
            EXPECT_EQ(rows, 3) << "reopening reads the database again";
        }
        return 2;
    });
    ShowRelationsForm();
    ShowRelationsForm();
    EXPECT_EQ(runs, 2);
}

// What the message pump saw over the relations window: a wait panel that shows, or none.
bool gRelationsPanelSeenByPump = false;
void noteRelationsPanel()
{
    const TWaitPanel* panel = relationsForm()->findChild<TWaitPanel*>();
    gRelationsPanelSeenByPump = gRelationsPanelSeenByPump || (panel && panel->isVisible());
}

TEST_F(ReadOnlyViewsTest, RelationsListShowsTheWaitPanelUntilItsGridIsFilled)
{
    const std::int32_t k = key("K", 0, "2");
    hold(k, named(kKindPerson, "Paula"));
    for (const char* name : {"Tor", "Halle", "Keller"})
        db.link(k, door(name), kKindKey, kKindDoor);
    key("Allein", 0, "2");
    const TMessagePumpFn savedPump = messagePump();
    setRelationsFormRunner([&](TRelationsForm& form) {
        form.show();
        TGridCells& shown = form.Grid->cells();
        // The grid receives the rows: the panel must still lie over the window.
        std::vector<bool> panelWhenFilled;
        const std::function<void()> showCells = shown.onChanged;
        shown.onChanged = [&] {
            if (shown.rowCount() > 1) {
                const TWaitPanel* panel = form.findChild<TWaitPanel*>();
                panelWhenFilled.push_back(panel && panel->isVisible());
            }
            showCells();
        };
        gRelationsPanelSeenByPump = false;
        setMessagePump(&noteRelationsPanel);
        form.StartBtnClick();
        setMessagePump(savedPump);
        shown.onChanged = showCells;
        EXPECT_TRUE(gRelationsPanelSeenByPump) << "messages run once the panel is up, so that it is drawn";
        EXPECT_EQ(panelWhenFilled, std::vector<bool>{true});
        EXPECT_EQ(form.findChild<TWaitPanel*>(), nullptr) << "the panel goes with the build";
        EXPECT_TRUE(form.StartBtn->isEnabled());

        // The list shows the laid-out relations as they stand, each column as wide as its widest text.
        const TGridCells& laid = form.model.cells;
        EXPECT_EQ(shown.rowCount(), 5);
        EXPECT_EQ(shown.rowCount(), laid.rowCount());
        EXPECT_EQ(shown.colCount(), laid.colCount());
        const QFontMetrics metrics(form.Grid->font());
        for (int col = 0; col < laid.colCount(); ++col) {
            int widest = 0;
            for (int row = 0; row < laid.rowCount(); ++row) {
                EXPECT_EQ(shown.cell(col, row), laid.cell(col, row)) << col << "/" << row;
                EXPECT_EQ(shown.object(col, row), laid.object(col, row)) << col << "/" << row;
                widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(laid.cell(col, row))));
            }
            EXPECT_EQ(form.Grid->columnWidth(col), std::min(widest, 300) + 8) << col;
        }
        EXPECT_EQ(shown.cell(0, 1), " Allein");
        EXPECT_EQ(shown.cell(0, 4), " K");
        return 2;
    });
    ShowRelationsForm();
    setMessagePump(savedPump);
}

TEST_F(ReadOnlyViewsTest, RelationsFieldBoxesNameEveryFieldOnceAndColumnsFitTheirTexts)
{
    const std::int32_t k = key("Generalhauptschl\xC3\xBC"
                               "ssel Verwaltungsgeb\xC3\xA4ude Nord",
                               0, "2");
    hold(k, named(kKindPerson, "Paula Musterfrau-Beispielname"));
    db.link(k, door("Haupteingang Verwaltungsgeb\xC3\xA4ude"), kKindKey, kKindDoor);
    setRelationsFormRunner([&](TRelationsForm& form) {
        for (QListWidget* box : form.FieldBoxes) {
            QStringList captions;
            for (int i = 0; i < box->count(); ++i)
                captions << box->item(i)->text();
            for (const QString& caption : captions)
                EXPECT_EQ(captions.count(caption), 1)
                    << box->objectName().toStdString() << ": " << caption.toStdString();
        }
        EXPECT_EQ(form.FieldBoxes[relations::LeadKeys]->item(0)->text(), QString::fromUtf8("Schl\xC3\xBC"
                                                                                           "ssel"));
        EXPECT_EQ(form.FieldBoxes[relations::LeadCylinders]->item(0)->text(), QStringLiteral("Zylinder"));

        form.StartBtnClick();
        const TGridCells& cells = form.Grid->cells();
        EXPECT_EQ(cells.rowCount(), 2);
        const QFontMetrics metrics(form.Grid->font());
        for (int col = 0; col < cells.colCount(); ++col)
            for (int row = 0; row < cells.rowCount(); ++row)
                EXPECT_GE(form.Grid->columnWidth(col),
                          metrics.horizontalAdvance(QString::fromStdString(cells.cell(col, row))))
                    << cells.cell(col, row);
        return 2;
    });
    ShowRelationsForm();
}

// A long month takes seconds to lay out and to measure: the window's wait panel shows how far both got.
TEST_F(ReadOnlyViewsTest, ALongMonthIsLaidOutUnderAWaitPanelThatShowsItsProgress)
{
    const std::string travel = dir.path().string() + "/TimeTravel/";
    const std::int32_t k = keyWithChangeLog(travel);
    for (int i = 0; i < 40; ++i) {
        db.setField(k, "r", std::to_string(i));
        db.flushCacheAndSaveDB();
    }
    TChangeLogForm* form = changeLogOn(travel);
    form->model.waitPanelEntries = 40;
    ui.panelTexts.clear();
    ui.progressPositions.clear();
    ui.pumpsHoldingInput.clear();
    setChangeLogRunner([&](TChangeLogForm& f) {
        EXPECT_EQ(f.model.entries.count(), 40);
        return TChangeLogForm::kResultClose;
    });
    (void)RunChangeLogForm();
    form->model.waitPanelEntries = 20'000;
    EXPECT_NE(std::find(ui.panelTexts.begin(), ui.panelTexts.end(), "Bitte warten"), ui.panelTexts.end());
    EXPECT_EQ(ui.progressMax, 100);
    const std::vector<int>& moved = ui.progressPositions;
    ASSERT_GT(moved.size(), 20u) << "the entries laid out, then the columns measured";
    EXPECT_TRUE(std::is_sorted(moved.begin(), moved.end()));
    EXPECT_EQ(moved.back(), 100);
    EXPECT_EQ(std::count(ui.pumpsHoldingInput.begin(), ui.pumpsHoldingInput.end(), false), 0)
        << "the user's input waits until the month is shown";
}

// The month's rows are made when they are shown, measured, exported or searched: the window holds the rows in view,
// and every row still reads, sizes its column and exports as it shows.
TEST_F(ReadOnlyViewsTest, TheChangeLogHoldsTheRowsInViewAndShowsEveryRow)
{
    const std::string travel = dir.path().string() + "/TimeTravel/";
    const std::int32_t k = keyWithChangeLog(travel);
    const std::int32_t other = key("Zweiter Schl\xC3\xBCssel mit einem langen Namen", 0, "3");
    for (int i = 0; i < 150; ++i) {
        db.setField(i % 50 == 49 ? other : k, "r", "Bemerkung " + std::to_string(i) + std::string(i % 7, 'W'));
        db.flushCacheAndSaveDB();
    }
    TChangeLogForm* form = changeLogOn(travel);
    setChangeLogRunner([&](TChangeLogForm& f) {
        f.show();
        QCoreApplication::processEvents();
        const TGridCells& cells = f.Grid->cells();
        EXPECT_GT(cells.rowCount(), 150);
        const auto rowsInView = static_cast<std::size_t>(f.Grid->viewport()->height() / f.Grid->rowHeight(1) + 2);
        const auto cols = static_cast<std::size_t>(cells.colCount());
        EXPECT_LE(cells.storedCellCount(), cols * (rowsInView + 1)) << rowsInView << " rows in view";
        // Each column as wide as its widest text, at most 300, plus 8.
        const QFontMetrics metrics(f.Grid->font());
        for (int col = 0; col < cells.colCount(); ++col) {
            int widest = 0;
            for (int row = 0; row < cells.rowCount(); ++row)
                widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(cells.cell(col, row))));
            EXPECT_EQ(f.Grid->columnWidth(col), std::min(widest, 300) + 8) << col;
        }
        const std::string file = dir.path().string() + "/month.csv";
        setExportFileChooser([file](const std::string&) { return file; });
        f.ExportBtnClick();
        expectReadBack(cells, 1, 1, file);
        EXPECT_LE(cells.storedCellCount(), cols * (TGridCells::kLaidOutRowsHeld + 1)) << "the rows read last";

        // The record selected stays selected when the month is loaded again.
        const int row = cells.rowCount() - 1;
        EXPECT_EQ(cells.object(0, row), other);
        f.Grid->cells().setRow(row);
        f.SeekBtnClick();
        EXPECT_EQ(f.currentRecord(), other);
        EXPECT_LT(cells.row(), row) << "its first row";
        return TChangeLogForm::kResultClose;
    });
    EXPECT_EQ(RunChangeLogForm(), 0);
    EXPECT_EQ(form->Grid->cells().storedCellCount(), 0u);
}

// The change log's print with its default columns, on a landscape page as the list print makes it: some fifty
// changes, one of them of ten fields, print every word whole; before, four columns and ten pairs of "Feld oder
// Aktion" and "Inhalt" side by side broke every word into pieces of one to three letters.
TEST_F(ReadOnlyViewsTest, TheChangeLogPrintsEveryWordWhole)
{
    const std::string travel = dir.path().string() + "/TimeTravel/";
    const std::int32_t k = keyWithChangeLog(travel);
    for (int i = 0; i < 48; ++i) {
        db.setField(k, "r", "Bemerkung zur Ausgabe " + std::to_string(i));
        db.flushCache();
    }
    const char* const fields[][2] = {
        {"n", "Generalschlüssel"}, {"n2", "Hauptgebäude"}, {"area", "Verwaltung"},     {"min", "2"},
        {"bc", "4711000012"},      {"k603", "Schließung"}, {"k605", "Wendeschlüssel"}, {"r", "Tresor"},
        {"keyemboss", "GS-0815"},  {"Hook", "12"}};
    for (const auto& [code, value] : fields)
        db.setField(k, code, value);
    db.flushCacheAndSaveDB();

    TTable printed;
    ASSERT_TRUE(printChangeLog(travel, printed));

    const std::string boxes = wordBoxesOfPrint(printed, dir.path().string() + "/log.pdf");
    std::set<std::string> drawn;
    const std::regex word(R"(<word [^>]*>([^<]*)</word>)");
    for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator(); ++it)
        drawn.insert((*it)[1].str());
    ASSERT_FALSE(drawn.empty()) << boxes;
    int broken = 0;
    for (int r = 0; r < printed.count(); ++r)
        for (int c = 0; c < printed.row(r)->count(); ++c) {
            // A date and its time are joined by a blank that does not break; the reader sees two words.
            std::string text = printed.row(r)->GetCellText(c);
            for (std::size_t at; (at = text.find("\xC2\xA0")) != std::string::npos;)
                text.replace(at, 2, " ");
            std::istringstream words(text);
            for (std::string w; words >> w;)
                if (drawn.count(w) == 0 && ++broken <= 5) {
                    ADD_FAILURE() << "\"" << w << "\" of column " << c << " is broken";
                }
        }
    EXPECT_EQ(broken, 0);
}

// A change's date and time stand on one line of the print where the page has room for them, in German as in English:
// the German print broke every "2024-03-05" / "14:07" onto two lines (its longer labels took the room) while the
// English one kept them together.
TEST_F(ReadOnlyViewsTest, TheChangeLogPrintKeepsEachDateAndTimeOnOneLine)
{
    const std::string travel = dir.path().string() + "/TimeTravel/";
    const std::int32_t k = keyWithChangeLog(travel);
    const std::int32_t settings = db.getSettingsRecord(true);
    const char* const fields[][2] = {{"n", "Generalschlüssel Verwaltung"},
                                     {"n2", "Hauptgebäude Nord"},
                                     {"area", "Verwaltung und Buchhaltung"},
                                     {"r", "liegt im Tresor der Hausverwaltung, zweites Fach von oben"},
                                     {"min", "2"},
                                     {"keyemboss", "GS-0815"}};
    for (const auto& [code, value] : fields) {
        db.setField(k, code, value);
        db.flushCache();
    }
    db.setField(settings, "MandantName", "Stadtverwaltung Musterstadt, Liegenschaftsamt");
    db.setField(settings, "MinStkKeys", "1");
    db.flushCacheAndSaveDB();

    for (const TLngId language : {lngGerman, lngEnglish}) {
        SCOPED_TRACE(language == lngGerman ? "de" : "en");
        const LanguageScope scope(language, true);
        TTable printed;
        ASSERT_TRUE(printChangeLog(travel, printed));
        const std::string boxes = wordBoxesOfPrint(printed, dir.path().string() + "/log.pdf");
        // Each word's line (its top) and text; a date and its time are one word where nothing but a blank that does
        // not break stands between them.
        std::vector<std::pair<double, std::string>> words;
        const std::regex word(R"re(<word [^>]*yMin="([0-9.]+)"[^>]*>([^<]*)</word>)re");
        for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator(); ++it)
            words.emplace_back(std::stod((*it)[1].str()), (*it)[2].str());
        const std::regex date("2024-03-[0-9][0-9]");
        const std::regex time("[0-9][0-9]:[0-9][0-9]$");
        int dates = 0;
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (!std::regex_search(words[i].second, date))
                continue;
            ++dates;
            const bool timeOnItsLine = std::regex_search(words[i].second, time) ||
                                       (i + 1 < words.size() && std::abs(words[i + 1].first - words[i].first) < 0.5 &&
                                        std::regex_match(words[i + 1].second, time));
            EXPECT_TRUE(timeOnItsLine) << words[i].second << " without its time on its line";
        }
        EXPECT_GE(dates, static_cast<int>(std::size(fields))) << boxes;
    }
}

// The print from the window shows a remark as the lines the key page shows, one below the other, not as the comma
// text they are kept in, and a key without a type as "(leer)", not as the 0 it is kept as.
TEST_F(ReadOnlyViewsTest, TheChangeLogPrintsARemarkAsItsLines)
{
    const std::string travel = dir.path().string() + "/TimeTravel/";
    const std::int32_t k = keyWithChangeLog(travel);
    db.setField(k, "r", "\"Erste Zeile\",,\"Nach \"\"Leerzeile\"\"\"");
    db.flushCache();
    (void)key("Ohne Art", 0, "0");
    db.flushCacheAndSaveDB();
    TTable printed;
    ASSERT_TRUE(printChangeLog(travel, printed));
    std::vector<std::string> values;
    for (int r = 1; r < printed.count(); ++r)
        values.push_back(printed.row(r)->GetCellText(printed.row(r)->count() - 1));
    EXPECT_NE(std::find(values.begin(), values.end(), "Erste Zeile\r\n\r\nNach \"Leerzeile\""), values.end());
    EXPECT_NE(std::find(values.begin(), values.end(), "(leer)"), values.end());
    EXPECT_EQ(std::find(values.begin(), values.end(), "0"), values.end());

    const std::string boxes = wordBoxesOfPrint(printed, dir.path().string() + "/log.pdf");
    std::map<std::string, double> top;
    const std::regex word(R"re(<word [^>]*yMin="([0-9.]+)"[^>]*>([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator(); ++it)
        top.emplace((*it)[2].str(), std::stod((*it)[1].str()));
    ASSERT_TRUE(top.count("Erste") && top.count("Nach")) << boxes;
    EXPECT_GT(top["Nach"], top["Erste"] + 10) << "an empty line between them";
    for (const auto& [text, y] : top)
        EXPECT_EQ(text.find(','), std::string::npos) << text;
}

TEST_F(ReadOnlyViewsTest, ChangeLogWindowListsTheMonthAndLeadsToTheRecord)
{
    const std::string travel = dir.path().string() + "/TimeTravel/";
    const std::int32_t k = keyWithChangeLog(travel);
    db.setField(k, "n", "K2");
    db.flushCacheAndSaveDB();

    TChangeLogForm* form = changeLogOn(travel);
    setChangeLogRunner([&](TChangeLogForm& f) {
        EXPECT_EQ(f.MonthLabel->text().toStdString(), "Monat 3/2024");
        EXPECT_TRUE(f.noResultsPanel->isHidden());
        EXPECT_TRUE(f.GotoBtn->isEnabled()) << "the one data row is selected";
        EXPECT_TRUE(f.PrintBtn->isEnabled());
        const std::string file = dir.path().string() + "/log.csv";
        setExportFileChooser([file](const std::string&) { return file; });
        f.ExportBtnClick();
        expectReadBack(f.Grid->cells(), 1, 1, file);
        return TChangeLogForm::kResultGoto;
    });
    EXPECT_EQ(RunChangeLogForm(), k);
    // The window stays for the next opening, but not the month's entries and rows.
    EXPECT_EQ(form->model.entries.capacity(), 0);
    EXPECT_EQ(form->Grid->cells().storedCellCount(), 0u);
    EXPECT_EQ(form->Grid->cells().rowCount(), 2);

    // Another month: no snapshot gives the notice; a damaged one names the month.
    setChangeLogRunner([&](TChangeLogForm& f) {
        // The popup names the row's user and record and limits the list to them.
        f.Grid->cells().setRow(1);
        f.GridPopupPopup();
        EXPECT_EQ(f.OnlyThisDataset1->text().toStdString(), "nur dieser Datensatz  (K2)");
        EXPECT_TRUE(f.OnlyThisUser1->isEnabled());
        f.OnlyThisDataset1Click();
        EXPECT_EQ(f.model.recordFilter, k);
        f.AllDatasets1Click();
        EXPECT_EQ(f.model.recordFilter, 0);
        f.MonthUpDownClick(-1);
        EXPECT_EQ(f.MonthLabel->text().toStdString(), "Monat 2/2024");
        f.SeekBtnClick();
        EXPECT_FALSE(f.noResultsPanel->isHidden());
        EXPECT_EQ(f.noResultsPanel->text().toStdString(), changelog::ChangeLogText(changelog::kTextNoResults));
        std::filesystem::create_directories(travel + "2024");
        testsupport::writeFileBytes(travel + "2024/2024-02.cvd", "\x01\r\nLastID=2000000000\r\ni=1,c=4\r\n");
        f.SeekBtnClick();
        return TChangeLogForm::kResultClose;
    });
    EXPECT_EQ(RunChangeLogForm(), 0);
    ASSERT_FALSE(dialogs.requests().empty());
    EXPECT_NE(dialogs.last().text.find("2/2024"), std::string::npos) << dialogs.last().text;
    EXPECT_EQ(form->model.monthDate, changelog::LastMomentOfMonth(2024, 2)) << "the month survives the closing";
}

} // namespace
