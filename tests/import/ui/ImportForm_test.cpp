#include "import/ImportPassTestSupport.h"
#include "import/ImportHandoverRows.h"
#include "import/ImportTexts.h"
#include "import/ui/ConcatCellsForm.h"
#include "import/ui/ImportForm.h"
#include "foundation/MessagePump.h"
#include "foundation/StoppableWait.h"
#include "foundation/XlsReader.h"
#include "foundation/ui/QtMessagePump.h"
#include "foundation/ui/WaitPanelUnit.h"
#include "tables/FileRefusals.h"
#include "tables/FieldCatalogue.h"
#include "shell/UnitCV100Win.h"
#include "store/CoreTexts.h"
#include "store/SaveSteps.h"
#include "support/LanguageTables.h"
#include "support/WaitPanelWatch.h"

#include <QApplication>
#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{

class ImportFormTest : public ImportPassTest
{
protected:
    void SetUp() override
    {
        ImportPassTest::SetUp();
        // The window works with the program's catalogue: here the test catalogue.
        ASSERT_TRUE(LoadFieldCatalogueFile(FieldCatalogue, dir.file("System/Fields.csv"), true));
        importFileDialogs().open = [this](const std::string&, const std::string& filter, const std::string&) {
            filters.push_back(filter);
            return chosen.empty() ? std::optional<std::string>() : std::optional<std::string>(chosen);
        };
        form = importForm();
        headlines = form->model().headlines();
        ASSERT_TRUE(form->PrepareImportForm(true));
    }
    void TearDown() override
    {
        // The window lives for the run: what a test switched stays for the next one.
        form->model().setHeadlines(headlines);
        form->model().clearTable();
        form->model().clearMapping();
        resetImportFileDialogs();
        ImportPassTest::TearDown();
    }

    std::vector<std::string> headingRow() const
    {
        std::vector<std::string> texts;
        for (int c = 0; c < form->DataGrid->model()->columnCount(); ++c)
            texts.push_back(form->DataGrid->model()->index(0, c).data().toString().toStdString());
        return texts;
    }

    TImportForm* form = nullptr;
    bool headlines = true;
    std::string chosen;
    std::vector<std::string> filters;
};

TEST_F(ImportFormTest, LoadedProfileHeadsTheGridAndTheCheckMarksProcessedCells)
{
    write("persons.csv", kPersonsCsv);
    chosen = write("persons.ipo", kPersonsIpo);
    EXPECT_FALSE(form->CheckBtn->isEnabled());
    dialogs.answer(mrYes); // "Daten laden?"
    form->OpenBtn->click();
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_NE(filters[0].find("*.ipo"), std::string::npos);
    EXPECT_EQ(form->FnEd->text().toStdString(), dir.file("persons.csv"));
    EXPECT_EQ(headingRow(), (std::vector<std::string>{" Name", " Abteilung", " Nr.", " Gebäude", " Bemerkung"}));
    EXPECT_EQ(form->GoodBox->count(), 5);
    EXPECT_EQ(form->TableContentCombo->currentData().toInt(), 5);
    EXPECT_TRUE(form->RemoveUnlistedPersons1->isChecked());
    EXPECT_TRUE(form->CheckBtn->isEnabled());
    EXPECT_FALSE(form->ImportBtn->isEnabled());

    const std::string before = fileBytes();
    form->CheckBtn->click();
    EXPECT_EQ(fileBytes(), before);
    EXPECT_TRUE(form->ImportBtn->isEnabled());
    const QModelIndex processed = form->DataGrid->model()->index(2, 0);
    EXPECT_EQ(form->model().grid().object(0, 2), kProcessedMark);
    EXPECT_EQ(processed.data(Qt::BackgroundRole).value<QColor>(), QColor(0xE0, 0xFF, 0xE0));
    EXPECT_FALSE(form->DataGrid->model()->index(1, 0).data(Qt::BackgroundRole).value<QColor>() ==
                 QColor(0xE0, 0xFF, 0xE0))
        << "the file's heading line is not imported";

    // A change after the check asks for a new one.
    form->StockBox->setCurrentRow(0);
    form->AddBtn->click();
    EXPECT_FALSE(form->ImportBtn->isEnabled());
    EXPECT_EQ(form->GoodBox->count(), 6);
}

// A workbook whose reading helper never answers: from half a second on a panel over the window names the file and
// offers Cancel. Pressed a second in, by mouse, by Escape or by closing the window, it ends the wait: one refusal
// within a second, and the window stays open and takes the next table.
TEST_F(ImportFormTest, AHelperThatNeverAnswersIsStoppedFromItsPanel)
{
    using Clock = std::chrono::steady_clock;
    const TMessagePumpFn previousPump = messagePump();
    installQtMessagePump();
    installWaitPanelFactory(form);
    const std::string previousHelper = xlsReaderProgram();
    const std::string helper = dir.file("never-answers");
    testsupport::writeFileBytes(helper, "#!/bin/sh\nexec sleep 600\n");
    std::filesystem::permissions(helper, std::filesystem::perms::owner_all);
    setXlsReaderProgram(helper);
    const std::string workbook = testsupport::copyFixture("foundation/xls/types.xls", dir);
    form->show();

    struct Case {
        const char* label;
        std::function<void(TWaitPanel&)> stop;
        bool closes = false;
    };
    const Case cases[] = {
        {"Cancel clicked", [](TWaitPanel& panel) { QTest::mouseClick(panel.cancelButton(), Qt::LeftButton); }},
        {"Escape", [this](TWaitPanel&) { QTest::keyClick(form, Qt::Key_Escape); }},
        // As the title bar's button asks: the wait ends, and the window closes after it, never inside its pump.
        {"the window's close button", [this](TWaitPanel&) { form->windowHandle()->close(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        form->show();
        chosen = workbook;
        const std::size_t boxes = dialogs.requests().size();
        std::string panelText;
        Clock::time_point stoppedAt;
        QTimer::singleShot(1000, form, [&] {
            for (TWaitPanel* panel : form->findChildren<TWaitPanel*>())
                if (panel->isVisible() && panel->cancelButton()) {
                    panelText = panel->messageLabel()->text().toStdString();
                    stoppedAt = Clock::now();
                    c.stop(*panel);
                }
        });
        form->OpenBtn->click();
        const auto returned = Clock::now();
        EXPECT_EQ(panelText, readingFileWaitText(workbook));
        ASSERT_NE(stoppedAt, Clock::time_point()) << "no panel with Cancel stood";
        // Room for a loaded machine, well below the reader's own time limit (30 s) and the helper's ten minutes.
        EXPECT_LT(returned - stoppedAt, std::chrono::seconds(20));
        ASSERT_EQ(dialogs.requests().size(), boxes + 1);
        EXPECT_EQ(dialogs.last().text, FileNotLoadedText(workbook, SheetFaultText(TSheetFault::Stopped)));
        EXPECT_TRUE(form->isVisible()) << "the window stood while its wait ended";
        for (const auto until = Clock::now() + std::chrono::seconds(10);
             c.closes && form->isVisible() && Clock::now() < until;)
            QTest::qWait(20);
        EXPECT_EQ(form->isVisible(), !c.closes);
        EXPECT_TRUE(form->findChildren<TWaitPanel*>().isEmpty());
        EXPECT_TRUE(form->OpenBtn->isEnabled());
    }

    form->show();
    chosen = write("keys.csv", kKeysCsv);
    form->OpenBtn->click();
    EXPECT_EQ(form->FnEd->text().toStdString(), chosen);

    form->hide();
    setXlsReaderProgram(previousHelper);
    setWaitPanelFactory({});
    setMessagePump(previousPump);
}

TEST_F(ImportFormTest, LoadingASecondTableAsksAndCancelKeepsTheFirst)
{
    chosen = write("keys.csv", kKeysCsv);
    form->OpenBtn->click();
    EXPECT_EQ(form->FnEd->text().toStdString(), chosen);
    EXPECT_TRUE(dialogs.requests().empty());

    const std::string first = chosen;
    chosen = write("persons.csv", kPersonsCsv);
    dialogs.answer(mrCancel);
    form->OpenBtn->click();
    EXPECT_EQ(dialogs.last().text, importText(5));
    EXPECT_EQ(filters.size(), 1u) << "no file dialog after Cancel";
    EXPECT_EQ(form->FnEd->text().toStdString(), first);

    dialogs.answer(mrYes);
    form->OpenBtn->click();
    EXPECT_EQ(form->FnEd->text().toStdString(), chosen);
}

TEST_F(ImportFormTest, CheckNeedsFileAndMappingAndJoiningReachesTheGrid)
{
    form->TableContentCombo->setCurrentIndex(form->TableContentCombo->findData(5));
    form->TableContentComboSelect();
    EXPECT_FALSE(form->CheckBtn->isEnabled());
    chosen = write("names.csv", "Name;Vorname\r\nMeier;Hans\r\n");
    form->OpenBtn->click();
    EXPECT_FALSE(form->CheckBtn->isEnabled()) << "no mapping yet";
    form->StockBox->setCurrentRow(0);
    form->AddBtn->click();
    EXPECT_TRUE(form->CheckBtn->isEnabled());

    TConcatCellsForm* concat = concatCellsForm();
    QTimer::singleShot(0, concat, [concat] {
        concat->Radio2->setChecked(true);
        concat->OkBtn->click();
    });
    form->ConcatCells1->trigger();
    EXPECT_EQ(form->DataGrid->model()->index(2, 0).data().toString().toStdString(), "Meier, Hans");
    EXPECT_EQ(form->DataGrid->model()->index(1, 0).data().toString().toStdString(), "Name");
}

// A profile's table of many persons, loaded into the window: the grid has more rows than it can show.
class ImportFormGridTest : public ImportFormTest
{
protected:
    void SetUp() override
    {
        ImportFormTest::SetUp();
        std::string csv = "Name;Abteilung;Nr.;Gebäude;Bemerkung\r\n";
        for (int i = 1; i <= 60; ++i)
            csv += "Person " + std::to_string(i) + ";;;Haus A;\r\n";
        write("persons.csv", csv);
        chosen = write("persons.ipo", kPersonsIpo);
        dialogs.answer(mrYes); // "Daten laden?"
        form->OpenBtn->click();
        ASSERT_EQ(form->DataGrid->model()->rowCount(), 62);
        // The program's texts, as the main window installs them.
        shellContext().coreText = [](int n) { return CoreText(n); };
        form->resize(900, 600);
        form->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        form->hide();
        shellContext().coreText = nullptr;
        ImportFormTest::TearDown();
    }
    bool rowInView(int row) const
    {
        const QRect cell = form->DataGrid->visualRect(form->DataGrid->model()->index(row, 0));
        return cell.isValid() && form->DataGrid->viewport()->rect().contains(cell.center());
    }
};

TEST_F(ImportFormGridTest, PassShowsTheWaitPanelOverTheColumnsAndFollowsTheRows)
{
    ASSERT_FALSE(rowInView(40));
    struct Seen {
        int row;
        bool inView;
        bool waitPanelShown;
        std::string waitText;
        bool checkEnabled;
        bool windowEnabled;
    };
    std::vector<Seen> seen;
    auto pump = form->model().seams.pump;
    form->model().seams.pump = [&] {
        const auto* panel = form->ColsPanel->findChild<TWaitPanel*>();
        const int row = form->model().grid().row();
        seen.push_back({row, rowInView(row), panel && panel->isVisible(),
                        panel ? panel->messageLabel()->text().toStdString() : std::string(),
                        form->CheckBtn->isEnabled(), form->isEnabled()});
        pump();
    };
    form->CheckBtn->click();
    form->model().seams.pump = pump;

    ASSERT_EQ(seen.size(), 15u) << "rows 4, 8, ... 60";
    for (const Seen& s : seen) {
        EXPECT_TRUE(s.inView) << s.row;
        EXPECT_TRUE(s.waitPanelShown) << s.row;
        EXPECT_EQ(s.waitText, "Bitte warten");
        EXPECT_FALSE(s.checkEnabled) << "the controls are off during the pass";
        EXPECT_TRUE(s.windowEnabled) << "the window itself stays enabled under its wait panel";
    }
    EXPECT_EQ(seen.back().row, 60);
    EXPECT_EQ(form->ColsPanel->findChild<TWaitPanel*>(), nullptr);
    EXPECT_TRUE(form->CheckBtn->isEnabled());
    EXPECT_TRUE(form->ImportBtn->isEnabled());
    EXPECT_TRUE(form->OpenBtn->isEnabled());
    EXPECT_TRUE(rowInView(2)) << "back at the first data row";
}

// The pass shows the row it works on by choosing it, and turns the view a page on when it leaves it: the grid keeps
// its rows and repaints the cells the pass marked once at its end, rather than laying the whole table out anew and
// moving by a row at each row shown (20,000 rows took minutes).
TEST_F(ImportFormGridTest, PassFollowsItsRowsWithoutRebuildingTheGrid)
{
    for (QPushButton* pass : {form->CheckBtn, form->ImportBtn}) {
        int rebuilt = 0;
        int repainted = 0;
        const QMetaObject::Connection resets =
            QObject::connect(form->DataGrid->model(), &QAbstractItemModel::modelReset, [&] { ++rebuilt; });
        const QMetaObject::Connection changes =
            QObject::connect(form->DataGrid->model(), &QAbstractItemModel::dataChanged, [&] { ++repainted; });
        std::vector<int> tops{form->DataGrid->verticalScrollBar()->value()};
        const QMetaObject::Connection scrolls = QObject::connect(
            form->DataGrid->verticalScrollBar(), &QScrollBar::valueChanged, [&](int top) { tops.push_back(top); });
        pass->click();
        QObject::disconnect(resets);
        QObject::disconnect(changes);
        QObject::disconnect(scrolls);
        ASSERT_GE(tops.size(), 3u) << "down the 60 rows, and back to the first";
        const int bottom = form->DataGrid->verticalScrollBar()->maximum();
        for (std::size_t i = 1; i + 1 < tops.size(); ++i)
            EXPECT_TRUE(tops[i] == bottom || tops[i] - tops[i - 1] > 4)
                << "a page at a time, not the 4 rows to the next row shown: " << tops[i - 1] << " to " << tops[i];
        EXPECT_EQ(rebuilt, 0) << pass->objectName().toStdString();
        EXPECT_GE(repainted, 1) << pass->objectName().toStdString();
        EXPECT_LE(repainted, 2) << "at the pass's end and back at its first row, not at each of its 15 rows shown";
        EXPECT_EQ(form->DataGrid->model()->rowCount(), 62);
    }
    EXPECT_EQ(form->DataGrid->model()->index(2, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(0xE0, 0xFF, 0xE0))
        << "the rows the import took are marked";
}

// A pass over many rows takes a while: the bar of the wait panel over the columns follows the rows to its end.
TEST_F(ImportFormGridTest, PassMovesTheBarOfItsWaitPanelWithTheRows)
{
    for (QPushButton* pass : {form->CheckBtn, form->ImportBtn}) {
        SCOPED_TRACE(pass->objectName().toStdString());
        const TWaitPanelWatch watch(form);
        pass->click();
        // The rows, with Cancel; then the import's save, which the panel says and offers no Cancel for.
        std::vector<int> moved;
        std::size_t i = 0;
        for (; i < watch.seen.size() && watch.seen[i].text == "Bitte warten"; ++i) {
            EXPECT_TRUE(watch.seen[i].cancel);
            if (watch.seen[i].max > 0 && (moved.empty() || moved.back() != watch.seen[i].pos))
                moved.push_back(watch.seen[i].pos);
        }
        ASSERT_GE(moved.size(), 30u);
        EXPECT_TRUE(std::is_sorted(moved.begin(), moved.end()));
        EXPECT_EQ(moved.back(), 100);
        EXPECT_EQ(i < watch.seen.size(), pass == form->ImportBtn) << "only the import saves";
        for (; i < watch.seen.size(); ++i) {
            EXPECT_EQ(watch.seen[i].text, "Wird gespeichert ...");
            EXPECT_FALSE(watch.seen[i].cancel);
        }
    }
    EXPECT_EQ(form->ColsPanel->findChild<TWaitPanel*>(), nullptr);
}

// A long pass can be left: the Cancel of its wait panel, and the window's close button, stop it at the row it works
// on. The check says once at which row it did not pass; the import keeps the rows before and says where it ended.
TEST_F(ImportFormGridTest, TheWaitPanelsCancelAndTheCloseButtonStopThePassAtItsRow)
{
    struct Case {
        const char* name;
        bool checkOnly;
        bool byClose;
    };
    for (const Case& c : {Case{"check, Cancel", true, false}, Case{"check, close button", true, true},
                          Case{"import, Cancel", false, false}}) {
        SCOPED_TRACE(c.name);
        form->show();
        QApplication::processEvents();
        if (!c.checkOnly) {
            form->CheckBtn->click(); // the import follows a check passed
            ASSERT_TRUE(form->ImportBtn->isEnabled());
        }
        std::vector<int> rows;
        bool hadCancel = false;
        auto pump = form->model().seams.pump;
        form->model().seams.pump = [&] {
            const int row = form->model().grid().row();
            rows.push_back(row);
            auto* panel = form->ColsPanel->findChild<TWaitPanel*>();
            hadCancel = hadCancel || (panel && panel->cancelButton() && panel->cancelButton()->isVisible());
            if (row == 20) {
                if (c.byClose && form->windowHandle()) {
                    form->windowHandle()->close(); // as the title bar's button asks
                } else if (panel && panel->cancelButton()) {
                    panel->cancelButton()->click();
                }
            }
            pump();
        };
        const std::size_t errorsBefore = boxes(TMsgDlgType::Error).size();
        (c.checkOnly ? form->CheckBtn : form->ImportBtn)->click();
        form->model().seams.pump = pump;

        EXPECT_TRUE(hadCancel) << "the wait panel offers Cancel";
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.back(), 20) << "no row after it";
        const std::vector<std::string> errors = boxes(TMsgDlgType::Error);
        EXPECT_EQ(std::vector<std::string>(errors.begin() + static_cast<std::ptrdiff_t>(errorsBefore), errors.end()),
                  std::vector<std::string>{c.checkOnly ? CheckFailedAtRowText(20) : importText1(35, "20")});
        if (c.byClose) {
            EXPECT_FALSE(form->isVisible()) << "the window closed";
        }
        if (!c.checkOnly) {
            EXPECT_NE(find(5, "Person 19"), 0);
            EXPECT_EQ(find(5, "Person 20"), 0) << "rows 2 to 19 hold persons 1 to 18, row 20 person 19";
            EXPECT_EQ(find(5, "Person 40"), 0);
        }
        EXPECT_EQ(form->ColsPanel->findChild<TWaitPanel*>(), nullptr);
    }
}

// The import saves its rows once they are done, and a save cannot be left half-way: from its first step the panel
// offers no Cancel (one pressed then would be read by nothing) and says that it saves; every row is imported.
TEST_F(ImportFormGridTest, AtTheFirstSaveStepOfTheImportThePanelOffersNoCancel)
{
    form->CheckBtn->click(); // the import follows a check passed
    ASSERT_TRUE(form->ImportBtn->isEnabled());
    struct AtSave {
        bool reached = false;
        bool cancel = false;
        std::string text;
    } at;
    setSaveStepHook([&](TSaveStep) {
        auto* panel = form->ColsPanel->findChild<TWaitPanel*>();
        if (at.reached || !panel)
            return;
        at.reached = true;
        at.text = panel->messageLabel()->text().toStdString();
        at.cancel = panel->cancelButton() != nullptr;
        if (panel->cancelButton())
            panel->cancelButton()->click();
    });
    const std::size_t errorsBefore = boxes(TMsgDlgType::Error).size();
    form->ImportBtn->click();
    setSaveStepHook({});

    ASSERT_TRUE(at.reached);
    EXPECT_FALSE(at.cancel);
    EXPECT_EQ(at.text, "Wird gespeichert ...");
    EXPECT_EQ(boxes(TMsgDlgType::Error).size(), errorsBefore);
    EXPECT_NE(find(5, "Person 1"), 0);
    EXPECT_NE(find(5, "Person 60"), 0);
    EXPECT_EQ(form->ColsPanel->findChild<TWaitPanel*>(), nullptr);
}

TEST_F(ImportFormGridTest, HeadingRowsStayInViewWhileTheDataScrolls)
{
    QTableView* head = form->HeadGrid;
    ASSERT_EQ(head->model()->rowCount(), 2);
    EXPECT_EQ(head->model()->index(0, 0).data().toString().toStdString(), " Name");
    EXPECT_EQ(head->model()->index(1, 0).data().toString().toStdString(), "Name");
    EXPECT_TRUE(form->DataGrid->isRowHidden(0));
    EXPECT_TRUE(form->DataGrid->isRowHidden(1));
    EXPECT_FALSE(form->DataGrid->isRowHidden(2));

    form->DataGrid->scrollToBottom();
    QApplication::processEvents();
    EXPECT_TRUE(rowInView(61));
    EXPECT_GT(form->DataGrid->rowAt(0), 2);
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(head->rowViewportPosition(r), r * head->rowHeight(0)) << r;
        EXPECT_LE(head->rowViewportPosition(r) + head->rowHeight(r), head->viewport()->height()) << r;
    }
    EXPECT_EQ(head->columnWidth(0), form->DataGrid->columnWidth(0));
    form->DataGrid->horizontalScrollBar()->setValue(form->DataGrid->horizontalScrollBar()->maximum());
    EXPECT_EQ(head->horizontalScrollBar()->value(), form->DataGrid->horizontalScrollBar()->value());

    // Without headings in the file only the mapping row is fixed; the file's first line is data.
    form->HeadlinesCheck->setChecked(false);
    EXPECT_EQ(head->model()->rowCount(), 1);
    EXPECT_TRUE(form->DataGrid->isRowHidden(0));
    EXPECT_FALSE(form->DataGrid->isRowHidden(1));
}

// Counts the paint events of a widget.
class TPaintCount : public QObject
{
public:
    explicit TPaintCount(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// The grid draws the rows a pass has come to now and then, not at each row: while a box of the check stands over the
// window (a row's question), and once a pass has ended, it draws whenever it must.
TEST_F(ImportFormGridTest, TheGridDrawsUnderABoxOfTheCheckAndOnceThePassEnds)
{
    for (QPushButton* pass : {form->CheckBtn, form->ImportBtn}) {
        SCOPED_TRACE(pass->objectName().toStdString());
        const TPaintCount painted(form->DataGrid->viewport());
        int paintedUnderBox = -1;
        auto pump = form->model().seams.pump;
        form->model().seams.pump = [&] {
            // Only the check asks about its rows: the import holds the database until its rows are done.
            if (pass == form->CheckBtn && form->model().grid().row() == 20) {
                QDialog box(form);
                box.setModal(true);
                QTimer::singleShot(0, &box, [&] {
                    const int before = painted.count;
                    form->DataGrid->viewport()->repaint();
                    paintedUnderBox = painted.count - before;
                    box.accept();
                });
                box.exec();
            }
            pump();
        };
        pass->click();
        form->model().seams.pump = pump;

        if (pass == form->CheckBtn) {
            EXPECT_EQ(paintedUnderBox, 1);
        }
        form->show(); // the import closed the window
        QApplication::processEvents();
        const int before = painted.count;
        form->DataGrid->viewport()->repaint();
        EXPECT_EQ(painted.count - before, 1) << "after the pass";
    }
    EXPECT_EQ(form->DataGrid->model()->index(61, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(0xE0, 0xFF, 0xE0))
        << "every row is marked, the last as well";
}

TEST_F(ImportFormTest, MinimisingTheWindowMinimisesTheProgram)
{
    QWidget mainWindow;
    mainWindow.show();
    form->show();
    form->setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(mainWindow.isMinimized());
    form->setWindowState(Qt::WindowNoState);
    form->hide();
}

// Every caption of the window, its menus, its choices and its text table has its English text in the shipped
// language file.
TEST_F(ImportFormTest, TheShippedLanguageFileTranslatesTheWindow)
{
    TLngEnvironment env;
    ASSERT_TRUE(testsupport::loadShippedLanguageFile(env));
    std::vector<QString> captions{form->windowTitle()};
    for (const QLabel* label : form->findChildren<QLabel*>())
        captions.push_back(label->text());
    for (const QAbstractButton* button : form->findChildren<QAbstractButton*>())
        captions.push_back(button->text());
    for (const QWidget* widget : form->findChildren<QWidget*>())
        captions.push_back(widget->toolTip());
    for (const QMenuBar* bar : form->findChildren<QMenuBar*>())
        for (const QAction* menu : bar->actions()) {
            captions.push_back(menu->text());
            if (menu->menu())
                for (const QAction* item : menu->menu()->actions())
                    captions.push_back(item->text());
        }
    // The choices the window names itself (the kind words come from the record kinds' own table).
    for (int kind : {0, 5, 7, 15, 65, 68})
        captions.push_back(form->TableContentCombo->itemText(form->TableContentCombo->findData(kind)));
    captions.push_back(form->KeysystemCombo->itemText(0));
    captions.push_back(form->HouseCombo->itemText(0));
    int checked = 0;
    for (const QString& caption : captions) {
        if (caption.trimmed().isEmpty())
            continue;
        ++checked;
        const TLngStrRec english = env.translateTo(caption.toStdString(), lngGerman, lngEnglish, lngEnglish);
        EXPECT_EQ(english.Lng, lngEnglish) << caption.toStdString();
    }
    EXPECT_GT(checked, 30);
    testsupport::expectTableTranslated(env, "ImportUnit");
}

} // namespace
