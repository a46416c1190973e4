// The locking-plan window on the offscreen platform over the imported plan F3: the system box, the matrix shown,
// the stored "PlanView" letters, the go-to buttons, the selection kept between openings, the searches' notices and
// the painted marks and rotated key names.
#include "admin/PlanFixture.h"

#include "admin/ui/PlanForm.h"
#include "foundation/LngEnvironment.h"
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/ui/WaitPanelUnit.h"
#include "foundation/StringCuts.h"
#include "tables/ExcelUnit.h"
#include "tables/GridExport.h"
#include "shell/KeySystemList.h"
#include "shell/ui/GridExportDialog.h"
#include "shell/MainSettings.h"
#include "shell/UnitCV100Win.h"
#include "shell/UserAuthUnit.h"
#include "tables/ui/StringGrid.h"
#include "store/StoreSession.h"
#include "support/FakeServices.h"
#include "shell/Services.h"
#include "support/ListExportFakes.h"
#include "support/WaitPanelWatch.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using namespace plantest;
using namespace plan;

class PlanFormTest : public PlanFixture
{
protected:
    void SetUp() override
    {
        PlanFixture::SetUp();
        setDialogHost(&dialogs);
        user = named(1, "U");
        storeSession().LoggedInUserId = user;
        system = importedF3();
        (void)BuildKeySystemLists();
        PlanViewSettings.clear();
    }
    void TearDown() override
    {
        setPlanFormRunner({});
        setDialogHost(nullptr);
        PlanViewSettings.clear();
        delete planForm();
        PlanFixture::TearDown();
    }
    // Runs the window with the body and answers the record it leads to.
    std::int32_t run(const std::function<int(TPlanForm&)>& body)
    {
        setPlanFormRunner(body);
        return ShowPlanForm();
    }

    // 60 doors behind the three of the import, 40 keys behind its two; key K40 locks the last door's cylinder.
    void largePlan()
    {
        std::int32_t lastCylinder = 0;
        for (int n = 4; n <= 63; ++n) {
            const std::string pos = std::to_string(n);
            lastCylinder = cylinder("Z" + pos, system, door("T" + pos, pos), pos);
        }
        std::int32_t lastKey = 0;
        for (int n = 1; n <= 40; ++n) {
            lastKey = key((n < 10 ? "K0" : "K") + std::to_string(n), system, "2");
            locks(lastKey, f3Cylinders[0]);
        }
        locks(lastKey, lastCylinder);
        db.flushCacheAndSaveDB();
    }

    TScriptedDialogHost dialogs;
    std::int32_t user = 0;
    std::int32_t system = 0;
};

TEST_F(PlanFormTest, TheImportedPlanWithItsDefaultColumnsAndTheStoredView)
{
    run([&](TPlanForm& form) {
        EXPECT_EQ(form.KeysystemCombo->currentText().toStdString(), "Anlage West");
        EXPECT_EQ(form.HouseCombo->currentText().toStdString(), "-");
        EXPECT_FALSE(form.ESKeysCheck->isChecked());
        EXPECT_TRUE(form.UnusedKeysCheck->isChecked());
        const TGridCells& cells = form.Grid->cells();
        EXPECT_EQ(cells.cell(1, 3), " 101  30/30");
        EXPECT_EQ(cells.cell(4, 1), " GS1");
        EXPECT_EQ(marks(form.matrix, 3) + marks(form.matrix, 4) + marks(form.matrix, 5), "XX-XX-");
        EXPECT_TRUE(form.noResultsPanel->isHidden());
        return TPlanForm::kResultClose;
    });
    EXPECT_EQ(PlanViewSettings, "ACI");
    EXPECT_EQ(db.getIniValue(user, "PlanView"), "ACI");
    // Opening and closing again with the same view writes nothing.
    const std::string stored = testsupport::readFileBytes(db.fileName());
    run([](TPlanForm&) { return TPlanForm::kResultClose; });
    EXPECT_EQ(testsupport::readFileBytes(db.fileName()), stored);

    run([&](TPlanForm& form) {
        form.SortClick(TPlanSort::DoorName);
        EXPECT_GE(form.matrix.column[pcDoor], 0) << "the door-name sort shows the door column";
        return TPlanForm::kResultClose;
    });
    EXPECT_EQ(db.getIniValue(user, "PlanView"), "ABCIK");
    run([&](TPlanForm& form) {
        EXPECT_TRUE(form.SortDoor1->isChecked()) << "the stored view brings the sort back";
        form.SortClick(TPlanSort::RoomNr);
        return TPlanForm::kResultClose;
    });
    EXPECT_EQ(db.getIniValue(user, "PlanView"), "ABCIM") << "the room-number sort is not stored";
}

TEST_F(PlanFormTest, GoToButtonsLeadToTheClickedKeyDoorOrCylinderAndTheSelectionStays)
{
    const std::int32_t key = run([&](TPlanForm& form) {
        form.show();
        // A click on the second key's name in the fixed rows selects its column; the first data row stays.
        const QRect head = form.Grid->visualRect(form.Grid->model()->index(1, 5));
        form.GridMouseDown(Qt::LeftButton, head.center().x(), head.center().y());
        EXPECT_TRUE(form.GotoKeyBtn->isEnabled());
        EXPECT_TRUE(form.GotoDoorBtn->isEnabled());
        // A click on an info cell of the third row selects that row.
        const QRect info = form.Grid->visualRect(form.Grid->model()->index(5, 0));
        form.GridMouseDown(Qt::LeftButton, info.center().x(), info.center().y());
        form.GotoKeyBtn->click();
        return form.result();
    });
    EXPECT_EQ(key, gs2);
    const std::int32_t door = run([&](TPlanForm& form) {
        EXPECT_EQ(form.matrix.keyOfColumn(form.matrix.cells.col()), gs2) << "reopening restores the key column";
        EXPECT_EQ(form.matrix.planRow(form.matrix.cells.row())->DoorId, f3Doors[2]) << "and the door row";
        form.GotoDoorBtn->click();
        return form.result();
    });
    EXPECT_EQ(door, f3Doors[2]);
    EXPECT_EQ(run([](TPlanForm& form) {
                  form.GotoCylBtn->click();
                  return form.result();
              }),
              f3Cylinders[2]);
}

TEST_F(PlanFormTest, SearchesTellWhatTheyDidNotFindAndUnusedColumnsGo)
{
    run([&](TPlanForm& form) {
        form.Mitschliessung1Click();
        form.Zentralzylinder1Click();
        EXPECT_EQ(form.matrix.keyColumnCount(), 2);
        form.UnusedKeysCheck->click();
        EXPECT_FALSE(form.UnusedKeysCheck->isChecked());
        EXPECT_EQ(form.matrix.keyColumnCount(), 2) << "both keys have marks";
        form.UnusedKeysCheck->click();
        return TPlanForm::kResultClose;
    });
    ASSERT_EQ(dialogs.requests().size(), 2u);
    EXPECT_EQ(dialogs.requests()[0].text, PlanText(kTextNoCoLocking));
    EXPECT_EQ(dialogs.requests()[1].text, PlanText(kTextNoCentralCylinder));
}

TEST_F(PlanFormTest, TheExportWritesTheWholeMatrixAndReadsBack)
{
    gUserAuth->SetAllLevels(UaYesAll);
    testsupport::TGridWriterFake writer(
        [](const TGridCells& cells, int col, int row, const std::string& file, int format) {
            return ExportGridCellsToSpreadsheet(&cells, col, row, file, format);
        });
    TScopedService<IGridSpreadsheetWriter> writing(&writer);
    run([&](TPlanForm& form) {
        for (const char* name : {"plan.xlsx", "plan.csv"}) {
            const std::string file = dir.path().string() + "/" + name;
            std::string proposed;
            setExportFileChooser([file, &proposed](const std::string& offered) {
                proposed = offered;
                return file;
            });
            form.ExportBtnClick();
            // The file is named by the plan, as the lists are: the window, the locking system and the date.
            EXPECT_TRUE(proposed.starts_with("Schließplan Anlage West ")) << proposed;
            EXPECT_TRUE(proposed.ends_with(".xlsx")) << proposed;
            TReadExcel reader;
            if (!reader.OpenFile(file)) {
                ADD_FAILURE() << name;
                continue;
            }
            const TGridCells& cells = form.Grid->cells();
            for (int row = 0; row < cells.rowCount(); ++row)
                for (int col = 0; col < cells.colCount(); ++col)
                    EXPECT_EQ(reader.cellText(col, row), trimStr(cells.cell(col, row)))
                        << name << " " << col << "/" << row;
            EXPECT_EQ(reader.cellText(4, 1), "GS1");
            EXPECT_EQ(reader.cellText(5, 3), "X");
        }
        return TPlanForm::kResultClose;
    });
    setExportFileChooser({});
    gUserAuth->SetAllLevels(UaNo);
}

// A plan wider than a workbook holds: the refusal names the workbook's limit and the plan's key count, in the
// user's language.
TEST_F(PlanFormTest, AWorkbookTooNarrowForThePlanIsRefusedWithItsLimitAndTheKeyCount)
{
    gUserAuth->SetAllLevels(UaYesAll);
    testsupport::TGridWriterFake writer(
        [](const TGridCells&, int, int, const std::string&, int) { return TGridExportResult::TooWide; });
    TScopedService<IGridSpreadsheetWriter> writing(&writer);
    setExportFileChooser([this](const std::string&) { return dir.path().string() + "/plan.xlsx"; });
    TLngEnvironment english;
    ASSERT_NE(english.loadFile(std::string(CLAVORA_SOURCE_DIR) + "/data/System/Languages/Clavora.lng", false), nullptr);
    english.setUserLanguage(lngEnglish);
    english.setCurrentLanguage(lngEnglish);
    TLngEnvironment* const saved = gLngEnv;
    run([&](TPlanForm& form) {
        form.ExportBtnClick();
        gLngEnv = &english;
        form.ExportBtnClick();
        gLngEnv = saved;
        return TPlanForm::kResultClose;
    });
    setExportFileChooser({});
    gUserAuth->SetAllLevels(UaNo);
    ASSERT_EQ(dialogs.requests().size(), 2u);
    EXPECT_EQ(dialogs.requests()[0].text, "Der Schlie\xC3\x9fplan hat 2 Schl\xC3\xBCssel, eine Excel-Datei fasst aber "
                                          "h\xC3\xB6"
                                          "chstens 16384 Spalten. Als CSV-Datei l\xC3\xA4sst er sich exportieren.");
    EXPECT_EQ(dialogs.requests()[1].text,
              "The locking plan has 2 keys, but an Excel file holds at most 16384 columns. It can be exported as a CSV "
              "file.");
}

// The search window finds a record; the plan selects its key column or cylinder row, or says it is not in view.
class FoundRecord : public testsupport::TIdleMasterDataPages
{
public:
    TRecordJump ShowFindForm() override { return {record, 0, false}; }
    std::int32_t record = 0;
};

TEST_F(PlanFormTest, TheSearchSelectsAKeyOrCylinderOrSaysItIsNotInView)
{
    FoundRecord found;
    const TScopedService<IMasterDataPages> pages(&found);
    const std::int32_t otherKey = key("Fremd", system + 1, "2");
    const std::int32_t otherCylinder = cylinder("Fremd", system + 1);
    run([&](TPlanForm& form) {
        found.record = gs2;
        form.Find1Click();
        EXPECT_EQ(form.matrix.rememberedKey, gs2);
        found.record = f3Cylinders[1];
        form.Find1Click();
        EXPECT_EQ(form.matrix.rememberedCylinder, f3Cylinders[1]);
        EXPECT_TRUE(dialogs.requests().empty());
        found.record = otherKey;
        form.Find1Click();
        found.record = otherCylinder;
        form.Find1Click();
        found.record = f3Doors[0];
        form.Find1Click();
        return TPlanForm::kResultClose;
    });
    ASSERT_EQ(dialogs.requests().size(), 2u) << "a door found says nothing";
    EXPECT_EQ(dialogs.requests()[0].text, PlanText(kTextKeyNotInView));
    EXPECT_EQ(dialogs.requests()[1].text, PlanText(kTextCylinderNotInView));
}

TEST_F(PlanFormTest, ASystemWithoutRecordsShowsTheNoticeAndNoError)
{
    const std::int32_t empty = KeySystemNumberOfName("Leer");
    (void)BuildKeySystemLists();
    run([&](TPlanForm& form) {
        form.KeysystemCombo->setCurrentIndex(form.KeysystemCombo->findText("Leer"));
        form.KeysystemComboChange();
        EXPECT_FALSE(form.noResultsPanel->isHidden());
        EXPECT_EQ(form.noResultsPanel->text().toStdString(), PlanText(kTextNoAssignments));
        EXPECT_FALSE(form.GotoKeyBtn->isEnabled());
        return TPlanForm::kResultClose;
    });
    EXPECT_GT(empty, 0);
    EXPECT_TRUE(dialogs.requests().empty());
}

TEST_F(PlanFormTest, MarksAreDarkGreenBlocksUnderRotatedKeyNames)
{
    QImage shot;
    int markX = 0, markY = 0, emptyX = 0, emptyY = 0, headX = 0, headTop = 0, headBottom = 0;
    run([&](TPlanForm& form) {
        form.resize(700, 500);
        form.show();
        const QRect mark = form.Grid->visualRect(form.Grid->model()->index(3, 4));
        const QRect empty = form.Grid->visualRect(form.Grid->model()->index(4, 4));
        const QRect head = form.Grid->visualRect(form.Grid->model()->index(1, 4));
        EXPECT_GT(head.height(), head.width()) << "the key-name row is as high as the rotated names";
        shot = form.Grid->viewport()->grab().toImage();
        markX = mark.center().x();
        markY = mark.center().y();
        emptyX = empty.center().x() + 3;
        emptyY = empty.center().y();
        headX = head.left();
        headTop = head.top();
        headBottom = head.bottom();
        return TPlanForm::kResultClose;
    });
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.pixelColor(markX, markY), QColor(0x00, 0x40, 0x00));
    EXPECT_NE(shot.pixelColor(emptyX, emptyY), QColor(0x00, 0x40, 0x00));
    // Some ink of the rotated name in the head cell (drawn in the text colour on the yellow or grey ground).
    bool ink = false;
    for (int y = headTop; y <= headBottom && !ink; ++y)
        for (int x = headX; x < headX + 22 && !ink; ++x) {
            const QColor c = shot.pixelColor(x, y);
            ink = c.lightness() < 100;
        }
    EXPECT_TRUE(ink);
}

TEST_F(PlanFormTest, OnALargePlanTheHeadingsAndInfoColumnsStayAndTheHintNamesDoorAndKey)
{
    largePlan();
    QImage shot;
    QPoint origin;
    int headerY = 0;
    std::string cornerHint, infoHint, headHint, markHint;
    run([&](TPlanForm& form) {
        form.resize(1000, 700);
        form.show();
        QApplication::processEvents();
        TStringGrid* grid = form.Grid;
        grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
        QApplication::processEvents();
        EXPECT_GT(grid->verticalScrollBar()->value(), 0);
        EXPECT_GT(grid->horizontalScrollBar()->value(), 0);
        const QRect area = grid->viewport()->rect();
        auto hintAt = [grid](int x, int y) {
            const QPoint at(x, y);
            QHelpEvent help(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
            QApplication::sendEvent(grid->viewport(), &help);
            const std::string text = QToolTip::text().toStdString();
            QToolTip::hideText();
            return text;
        };
        cornerHint = hintAt(3, 3);
        infoHint = hintAt(3, area.bottom() - 3);
        headHint = hintAt(area.right() - 3, 3);
        markHint = hintAt(area.right() - 3, area.bottom() - 3);
        shot = grid->grab().toImage();
        origin = grid->viewport()->mapTo(grid, QPoint(0, 0));
        headerY = grid->rowHeight(0) + grid->rowHeight(1) + 3;
        return TPlanForm::kResultClose;
    });
    ASSERT_FALSE(shot.isNull());
    // The grey of the two heading rows over the info columns, and the green of their headers below it.
    EXPECT_EQ(shot.pixelColor(origin + QPoint(3, 3)), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(shot.pixelColor(origin + QPoint(3, headerY)), QColor(0xBC, 0xDC, 0x7C));
    EXPECT_EQ(cornerHint, "");
    EXPECT_EQ(infoHint, "T\xC3\xBCr: T63");
    EXPECT_EQ(headHint, "Schl\xC3\xBCssel: K40");
    EXPECT_EQ(markHint, "T\xC3\xBCr: T63\nSchl\xC3\xBCssel: K40");
}

TEST_F(PlanFormTest, AClickedCellOfAScrolledPlanStaysWhereItIs)
{
    largePlan();
    run([&](TPlanForm& form) {
        form.resize(1000, 700);
        form.show();
        QApplication::processEvents();
        TStringGrid* grid = form.Grid;
        QScrollBar* across = grid->horizontalScrollBar();
        QScrollBar* down = grid->verticalScrollBar();
        across->setValue(across->maximum() / 2);
        down->setValue(down->maximum() / 2);
        QApplication::processEvents();
        const int left = across->value();
        const int top = down->value();
        const QPoint at(grid->viewport()->width() - 40, grid->viewport()->height() / 2);
        const QModelIndex clicked = grid->indexAt(at);
        EXPECT_TRUE(form.matrix.isKeyColumn(clicked.column()));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
        EXPECT_EQ(across->value(), left);
        EXPECT_EQ(down->value(), top);
        EXPECT_EQ(form.matrix.cells.col(), clicked.column());
        EXPECT_EQ(form.matrix.cells.row(), clicked.row());
        return TPlanForm::kResultClose;
    });
}

// The window opens with the keys in its grid (in the system box Down would switch to another system's plan), and
// the keys move the selected cell as in every grid: the crosshair, the remembered ids and the go-to buttons follow.
TEST_F(PlanFormTest, TheKeysMoveTheSelectedCellFromTheStart)
{
    largePlan();
    run([&](TPlanForm& form) {
        form.resize(1000, 700);
        form.show();
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        EXPECT_EQ(QApplication::focusWidget(), form.Grid);
        const TPlanMatrix& m = form.matrix;
        const int firstKey = m.infoCount + 1;
        const int lastKey = m.cells.colCount() - 1;
        const int lastRow = m.cells.rowCount() - 1;
        EXPECT_EQ(m.cells.col(), firstKey);
        EXPECT_EQ(m.cells.row(), kFirstDataRow);
        struct Step {
            const char* name;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            int col;
            int row;
        };
        const std::vector<Step> steps = {
            {"Right", Qt::Key_Right, Qt::NoModifier, firstKey + 1, kFirstDataRow},
            {"Down", Qt::Key_Down, Qt::NoModifier, firstKey + 1, kFirstDataRow + 1},
            {"Ctrl+End", Qt::Key_End, Qt::ControlModifier, lastKey, lastRow},
            {"Up", Qt::Key_Up, Qt::NoModifier, lastKey, lastRow - 1},
            {"Home", Qt::Key_Home, Qt::NoModifier, firstKey, lastRow - 1},
            {"End", Qt::Key_End, Qt::NoModifier, lastKey, lastRow - 1},
            {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, firstKey, kFirstDataRow},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            QTest::keyClick(form.Grid, step.key, step.modifiers);
            EXPECT_EQ(m.cells.col(), step.col);
            EXPECT_EQ(m.cells.row(), step.row);
            EXPECT_EQ(m.rememberedKey, m.keyOfColumn(step.col));
            const TPlanRow* row = m.planRow(step.row);
            EXPECT_EQ(m.rememberedCylinder, row ? row->CylinderId : -1);
            EXPECT_TRUE(form.GotoCylBtn->isEnabled());
        }
        // Page Down moves the cell down by a page of rows, Page Up back to the first.
        QTest::keyClick(form.Grid, Qt::Key_PageDown);
        EXPECT_GT(m.cells.row(), kFirstDataRow + 1);
        QTest::keyClick(form.Grid, Qt::Key_PageUp);
        EXPECT_EQ(m.cells.row(), kFirstDataRow);
        return TPlanForm::kResultClose;
    });
}

// A wait panel over the main window that notes how many rows the matrix held when it came and when it went, and
// (when asked) its bar's maximum and positions.
class MatrixWatchPanel : public IWaitPanel
{
public:
    explicit MatrixWatchPanel(std::vector<std::string>& log, std::vector<int>* bar = nullptr) : m_log(log), m_bar(bar)
    {
        m_log.push_back("shown at " + rows());
    }
    ~MatrixWatchPanel() override { m_log.push_back("gone at " + rows()); }
    void setText(const std::string&) override {}
    void addCancelButton(const std::string&) override {}
    void setProgressMax(int n) override
    {
        if (m_bar)
            m_bar->push_back(-n);
    }
    void setProgressPos(int n) override
    {
        if (m_bar)
            m_bar->push_back(n);
    }
    bool cancelled() const override { return false; }

private:
    static std::string rows() { return std::to_string(planForm()->matrix.dataRowCount()) + " rows"; }
    std::vector<std::string>& m_log;
    std::vector<int>* m_bar;
};

// The bar rose step by step to its end: a maximum of 100 and more than a few rising positions ending at 100.
void expectRisingTo100(int max, const std::vector<int>& positions)
{
    EXPECT_EQ(max, 100);
    EXPECT_GT(positions.size(), 10u);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_EQ(positions.empty() ? 0 : positions.back(), 100);
}

// What the message pump saw over the plan window: a wait panel that shows, or none.
bool gPanelSeenByPump = false;
void notePanelOverPlanWindow()
{
    const TWaitPanel* panel = planForm()->findChild<TWaitPanel*>();
    gPanelSeenByPump = gPanelSeenByPump || (panel && panel->isVisible());
}

TEST_F(PlanFormTest, TheWaitPanelShowsWhileTheMatrixIsBuilt)
{
    std::vector<std::string> mainPanel;
    TShellContext& shell = shellContext();
    const auto savedPanel = shell.mainWaitPanel;
    shell.mainWaitPanel = [&mainPanel](const std::string&) { return std::make_unique<MatrixWatchPanel>(mainPanel); };
    const TMessagePumpFn savedPump = messagePump();
    gPanelSeenByPump = false;
    run([&](TPlanForm& form) {
        // Opening: the plan window is not up yet, so the panel lies over the main window for the whole build.
        EXPECT_EQ(mainPanel, (std::vector<std::string>{"shown at 0 rows", "gone at 3 rows"}));
        // A rebuild in the open window: the panel lies over it, and messages run once so that it is drawn.
        form.show();
        setMessagePump(&notePanelOverPlanWindow);
        form.KeysystemComboChange();
        setMessagePump(savedPump);
        EXPECT_TRUE(gPanelSeenByPump);
        EXPECT_EQ(form.findChild<TWaitPanel*>(), nullptr) << "the panel goes with the build";
        EXPECT_EQ(form.matrix.dataRowCount(), 3);
        return TPlanForm::kResultClose;
    });
    setMessagePump(savedPump);
    shell.mainWaitPanel = savedPanel;
    EXPECT_EQ(mainPanel, (std::vector<std::string>{"shown at 0 rows", "gone at 3 rows"}))
        << "the rebuild in the open window leaves the main window alone";
}

TEST_F(PlanFormTest, TheWaitPanelShowsHowFarTheBuildGot)
{
    largePlan();
    std::vector<std::string> mainPanel;
    std::vector<int> mainBar;
    TShellContext& shell = shellContext();
    const auto savedPanel = shell.mainWaitPanel;
    shell.mainWaitPanel = [&](const std::string&) { return std::make_unique<MatrixWatchPanel>(mainPanel, &mainBar); };
    run([&](TPlanForm& form) {
        // Opening: the bar over the main window goes through the rows, their marks and the columns' sizing.
        EXPECT_FALSE(mainBar.empty());
        if (!mainBar.empty())
            expectRisingTo100(-mainBar.front(), std::vector<int>(mainBar.begin() + 1, mainBar.end()));
        // A rebuild in the open window: the bar of the panel over it, at the moments it can paint.
        form.show();
        const TWaitPanelWatch watch(&form);
        form.KeysystemComboChange();
        expectRisingTo100(watch.seen.empty() ? 0 : watch.seen.back().max, watch.positions());
        return TPlanForm::kResultClose;
    });
    shell.mainWaitPanel = savedPanel;
}

// The user's input waits while a rebuild runs: the build has read the choices it builds for, and a choice taken
// inside its pump would be built first and then overwritten by the build for the choice no longer shown.
int gPumpsInRebuild = 0;
bool gInputTakenByPump = false;
void noteInputTaken()
{
    ++gPumpsInRebuild;
    gInputTakenByPump = gInputTakenByPump || !messagePumpHoldsInput();
}

TEST_F(PlanFormTest, TheUsersInputWaitsWhileTheMatrixIsRebuilt)
{
    const TMessagePumpFn savedPump = messagePump();
    gPumpsInRebuild = 0;
    gInputTakenByPump = false;
    run([&](TPlanForm& form) {
        form.show();
        setMessagePump(&noteInputTaken);
        form.KeysystemComboChange();
        setMessagePump(savedPump);
        return TPlanForm::kResultClose;
    });
    setMessagePump(savedPump);
    EXPECT_GT(gPumpsInRebuild, 0);
    EXPECT_FALSE(gInputTakenByPump);
}

} // namespace
