/*
 * Shows one month of the change log in a grid and lets the user filter it, export it, print it or
 * jump to a record. The data takes two steps that belong together: LoadMonth replaces the model's
 * entries and empties the grid, then FillGrid builds the rows from the entries and the filters; a
 * changed filter needs only the second. The cells also carry numbers beside their text, which the
 * painter, the menu and the jump read: the record in column 0, the row colour in column 1 and the
 * user in column 2. RunChangeLogForm drives a whole session, from loading to emptying the kept
 * window.
 */
#include "admin/ui/ChangeLogForm.h"

#include "admin/ui/ReadOnlyWindow.h"
#include "store/DataFileUnit.h"
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/WaitPanelUnit.h"
#include "foundation/ui/FormTranslator.h"
#include "foundation/ui/UpDown.h"
#include "tables/FieldCatalogue.h"
#include "tables/TableUnit.h"
#include "shell/ShellPages.h"
#include "shell/UserAuthUnit.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ClavoraMain.h"
#include "shell/ui/ContentFormUnit.h"
#include "shell/ui/FramesSizingUnit.h"
#include "shell/ui/GridExportDialog.h"
#include "shell/ui/TablePrinting.h"
#include "tables/ui/StringGrid.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/MiniDBUnit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using namespace changelog;

namespace
{

constexpr int kTextPleaseWait = 45; // core text "Bitte warten"

// Rows in their stored colour (BGR), a little darker in the first two columns of every group of four.
class TChangeLogPainter : public QStyledItemDelegate
{
public:
    explicit TChangeLogPainter(TStringGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const TGridCells& cells = m_grid->cells();
        const int row = index.row();
        const int col = index.column();
        // The heading and selected rows keep the standard look; the stored colour would hide the
        // selection.
        if (row == 0 || (option.state & QStyle::State_Selected)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        auto colour = static_cast<std::uint32_t>(cells.object(1, row));
        // 0 means that no colour is stored, and the row counts as white.
        if (colour == 0)
            colour = 0xFFFFFF;
        // Takes 0x10 off the blue byte, the highest of the three. White 0xFFFFFF becomes 0xEFFFFF
        // in columns 0, 1, 4 and 5, which is a pale yellow; columns 2 and 3 keep the full colour.
        if (col % 4 == 0 || col % 4 == 1)
            colour -= 0x100000;
        // Only a row without a tint in an undarkened column is still white here, and the standard
        // painting does for it.
        if (colour == 0xFFFFFF) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // QColor wants red first, and red is the lowest byte of the stored value: 0xEFFFFF gives
        // red 255, green 255, blue 239.
        const QColor fill(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                          static_cast<int>((colour >> 16) & 0xFF));
        painter->fillRect(option.rect, fill);
        painter->setPen(option.palette.color(QPalette::Text));
        painter->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          QString::fromStdString(cells.cell(col, row)));
    }

private:
    TStringGrid* m_grid;
};

} // namespace

TChangeLogForm::TChangeLogForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("ChangeLogForm");
    setWindowTitle(QStringLiteral(" Detailliertes Bearbeitungsprotokoll"));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    MonthLabel = new QLabel(this);
    MonthLabel->setObjectName("MonthLabel");
    MonthUpDown = new TUpDown(this, Qt::Horizontal, QSize(22, 22));
    MonthUpDown->setObjectName("MonthUpDown");
    MonthUpBtn = MonthUpDown->UpBtn;
    MonthDownBtn = MonthUpDown->DownBtn;
    SeekBtn = new QPushButton(QStringLiteral("Suchen"), this);
    SeekBtn->setObjectName("SeekBtn");
    SeekBtn->setToolTip(QStringLiteral("Logdatei durchsuchen"));
    // Not connected to anything: a change of the tick shows at the next FillGrid, after a search
    // or a filter change.
    TwoLinesCheck = new QCheckBox(QStringLiteral("vorherige Werte anzeigen (zweizeilig)"), this);
    TwoLinesCheck->setObjectName("TwoLinesCheck");
    bar->addWidget(MonthLabel);
    bar->addWidget(MonthUpDown);
    bar->addWidget(SeekBtn);
    bar->addWidget(TwoLinesCheck);
    bar->addStretch();
    layout->addLayout(bar);

    Grid = new TStringGrid(this, 6, 2);
    Grid->setObjectName("Grid");
    Grid->cells().setFixedCols(0);
    Grid->setItemDelegate(new TChangeLogPainter(Grid));
    // Without this policy Qt does not emit customContextMenuRequested, and the popup would not
    // open.
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(Grid, 1);
    noResultsPanel = NewNoResultsPanel(Grid);

    GridPopup = new QMenu(this);
    OnlyThisUser1 = GridPopup->addAction(QStringLiteral("nur dieser Benutzer"), this, [this] { OnlyThisUser1Click(); });
    AllUsers1 = GridPopup->addAction(QStringLiteral("alle Benutzer"), this, [this] { AllUsers1Click(); });
    OnlyThisDataset1 =
        GridPopup->addAction(QStringLiteral("nur dieser Datensatz"), this, [this] { OnlyThisDataset1Click(); });
    AllDatasets1 = GridPopup->addAction(QString::fromUtf8("alle Datensätze"), this, [this] { AllDatasets1Click(); });

    auto* foot = new QHBoxLayout;
    GotoBtn = new QPushButton(QStringLiteral("Datensatz aufrufen"), this);
    GotoBtn->setObjectName("GotoBtn");
    ExportBtn = new QPushButton(QStringLiteral("Exportieren"), this);
    ExportBtn->setObjectName("ExportBtn");
    ExportBtn->setToolTip(QStringLiteral("Exportieren als CSV"));
    PrintBtn = new QPushButton(QStringLiteral("Drucken"), this);
    PrintBtn->setObjectName("PrintBtn");
    CloseBtn = new QPushButton(QString::fromUtf8("Schließen"), this);
    CloseBtn->setObjectName("CloseBtn");
    foot->addWidget(GotoBtn);
    foot->addWidget(ExportBtn);
    foot->addWidget(PrintBtn);
    foot->addStretch();
    foot->addWidget(CloseBtn);
    layout->addLayout(foot);

    connect(MonthUpDown, &TUpDown::stepped, this, [this](bool up) { MonthUpDownClick(up ? 1 : -1); });
    connect(SeekBtn, &QPushButton::clicked, this, [this] { SeekBtnClick(); });
    connect(GotoBtn, &QPushButton::clicked, this, [this] { done(kResultGoto); });
    connect(ExportBtn, &QPushButton::clicked, this, [this] { ExportBtnClick(); });
    connect(PrintBtn, &QPushButton::clicked, this, [this] { PrintBtnClick(); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { done(kResultClose); });
    connect(Grid, &QAbstractItemView::clicked, this, [this] { GridClick(); });
    // The click handler runs first so that the state of GotoBtn belongs to the row under the
    // mouse. The row test keeps a double click on the heading from closing the window with the
    // record of some other row.
    connect(Grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        GridClick();
        if (index.row() > 0 && GotoBtn->isEnabled())
            done(kResultGoto);
    });
    // The menu commands work on the current row, so a right click first makes the row under the
    // mouse current and selects its full width. On the heading or below the last row the current
    // row stays.
    Grid->onMouseDown = [this](Qt::MouseButton button, int, int y) {
        const int row = Grid->rowAtY(y);
        if (button == Qt::RightButton && Grid->cells().isDataRow(row)) {
            Grid->cells().setRow(row);
            Grid->cells().setSelection({0, row, Grid->cells().colCount() - 1, row});
            GridClick();
        }
    };
    connect(Grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        GridPopupPopup();
        // The position arrives in coordinates of the viewport, not of the grid's outer frame,
        // hence the mapping through the viewport.
        GridPopup->exec(Grid->viewport()->mapToGlobal(at));
    });
    MonthLabel->setText(QString::fromStdString(changelog::MonthLabel(model.monthDate)));
    resize(1000, 650);
    lngRegisterForm(this, lngGerman);
}

// Changes the date and its label only. The grid keeps the entries of the month loaded before until
// SeekBtnClick loads the new one.
void TChangeLogForm::MonthUpDownClick(int delta)
{
    model.monthDate = MonthStep(model.monthDate, delta);
    MonthLabel->setText(QString::fromStdString(changelog::MonthLabel(model.monthDate)));
}

void TChangeLogForm::SeekBtnClick()
{
    SeekBtn->setEnabled(false);
    // Handles the waiting events while the button is disabled, so it is drawn that way and a
    // second click already queued starts no second load.
    ProcessMessagesCounted();
    LoadMonth();
    FillGrid();
    SeekBtn->setEnabled(true);
}

// FillGrid has to follow, also after a damaged file: this method leaves the grid empty and shows
// no rows itself.
void TChangeLogForm::LoadMonth()
{
    // The rows are made from the entries the load replaces: the list empties, and the fill that follows selects the
    // record selected now.
    m_recordBeforeLoad = currentRecord();
    emptyGrid(true);
    MonthLabel->setText(QString::fromStdString(changelog::MonthLabel(model.monthDate)));
    // A folder set on the form wins over that of the open client. With neither, the model gets an
    // empty path.
    const std::string folder =
        timeTravelFolder.empty() ? ClientTimeTravelFolder().value_or(std::string()) : timeTravelFolder;
    if (model.loadMonth(folder) == TLoadResult::Damaged) {
        int y = 0;
        int m = 0;
        YearAndMonth(model.monthDate, y, m);
        std::string text = ChangeLogText(kTextDamaged);
        const std::string month = std::to_string(m) + "/" + std::to_string(y);
        // Puts month and year in place of the two characters %1, the month first and without a
        // leading zero. A text without the mark is shown as it is.
        if (const std::size_t at = text.find("%1"); at != std::string::npos)
            text.replace(at, 2, month);
        showError(text);
    }
}

// Reads the number stored with column 0 of the current row, so the answer holds only as long as
// the rows do: ask before EmptyList or LoadMonth.
std::int32_t TChangeLogForm::currentRecord() const
{
    const TGridCells& cells = Grid->cells();
    const int row = cells.row();
    return cells.isDataRow(row) ? static_cast<std::int32_t>(cells.object(0, row)) : 0;
}

void TChangeLogForm::FillGrid()
{
    // After LoadMonth the grid is empty and the current row says nothing, so the record remembered
    // there counts. After a filter change nothing is remembered and the current row is asked. The
    // reset keeps an old record from being used again by later fills.
    const std::int32_t keep = m_recordBeforeLoad.value_or(currentRecord());
    m_recordBeforeLoad.reset();
    GotoBtn->setEnabled(false);
    PrintBtn->setEnabled(false);
    noResultsPanel->hide();
    TGridCells& cells = Grid->cells();
    // A long month takes seconds to lay out and to measure: a wait panel shows how far both got.
    std::unique_ptr<IWaitPanel> wait;
    // Below the model's limit no panel is opened and wait stays null; panelProgress gets that null
    // pointer.
    if (model.entries.count() >= model.waitPanelEntries)
        wait = openWaitPanel(CoreText(kTextPleaseWait));
    const TWorkProgress progress = panelProgress(wait.get());
    {
        // The block ends the grid update before the columns are measured below. Filling takes the
        // first 60 percent of the progress, measuring the other 40.
        const TGridUpdate update(cells);
        (void)model.fillGrid(cells, TwoLinesCheck->isChecked(), keep, partOfProgress(progress, 0, 60));
        // Row 0 is the heading, so no data row is current until one is chosen below or clicked.
        cells.setRow(0);
        cells.setSelection({});
    }
    AutoSizeGridColumns(Grid, false, 300, partOfProgress(progress, 60, 100));
    wait.reset();
    // A first data row without a record number means that nothing matched the month and the
    // filters. GotoBtn and PrintBtn then stay disabled as set above.
    if (cells.object(0, 1) == 0) {
        noResultsPanel->setText(QString::fromStdString(ChangeLogText(kTextNoResults)));
        placeNoResultsPanel();
        noResultsPanel->show();
        noResultsPanel->raise();
        return;
    }
    PrintBtn->setEnabled(true);
    int select = 0;
    // The record selected before is looked up in the new rows; if the filters dropped it, the
    // result is 0 and nothing is selected. With no earlier record, a single hit (heading plus one
    // row, so a count of 2) is selected at once.
    if (keep > 0)
        select = std::max(0, model.rowOfRecord(keep));
    else if (cells.rowCount() == 2)
        select = 1;
    if (select > 0) {
        cells.setRow(select);
        cells.setSelection({0, select, cells.colCount() - 1, select});
        // The row was set by code and not by a mouse click, so GotoBtn has to be updated by hand.
        GridClick();
    }
}

void TChangeLogForm::GridClick()
{
    const TGridCells& cells = Grid->cells();
    GotoBtn->setEnabled(cells.isDataRow(cells.row()) && cells.object(0, cells.row()) > 0);
}

// Runs before each opening of the menu, as both captions name the user and the record of the
// current row.
void TChangeLogForm::GridPopupPopup()
{
    const TGridCells& cells = Grid->cells();
    const int row = cells.row();
    const bool onData = cells.isDataRow(row) && cells.object(0, row) > 0;
    OnlyThisUser1->setEnabled(onData);
    OnlyThisDataset1->setEnabled(onData);
    // The action keeps its text between openings, so the name added last time is cut off first,
    // from the bracket on and with the spaces before it; otherwise the names would pile up. An id
    // of 0 leaves the bare caption.
    auto caption = [](QAction* item, std::int32_t id) {
        QString text = item->text();
        if (const qsizetype bracket = text.indexOf('('); bracket >= 0)
            text = text.left(bracket);
        while (text.endsWith(' '))
            text.chop(1);
        if (id > 0 && MainDB)
            text += QStringLiteral("  (") + QString::fromStdString(MainDB->getDisplayName(id)) + QStringLiteral(")");
        item->setText(text);
    };
    caption(OnlyThisUser1, onData ? static_cast<std::int32_t>(cells.object(2, row)) : 0);
    caption(OnlyThisDataset1, onData ? static_cast<std::int32_t>(cells.object(0, row)) : 0);
}

void TChangeLogForm::OnlyThisUser1Click()
{
    const TGridCells& cells = Grid->cells();
    if (!cells.isDataRow(cells.row()) || cells.object(0, cells.row()) == 0)
        return;
    // FillGrid reads the filter from the model. The record filter stays as it is, so both can
    // apply together.
    model.userFilter = static_cast<std::int32_t>(cells.object(2, cells.row()));
    FillGrid();
}

void TChangeLogForm::AllUsers1Click()
{
    model.userFilter = 0;
    FillGrid();
}

void TChangeLogForm::OnlyThisDataset1Click()
{
    const std::int32_t record = currentRecord();
    if (record == 0)
        return;
    model.recordFilter = record;
    FillGrid();
}

void TChangeLogForm::AllDatasets1Click()
{
    model.recordFilter = 0;
    FillGrid();
}

void TChangeLogForm::ExportBtnClick()
{
    ExportGridToFile(Grid, 1, 1, Grid, {}, windowTitle().trimmed().toStdString());
}

void TChangeLogForm::PrintBtnClick()
{
    if (RightDenied(gUserAuth, UserCanPrint))
        return;
    // Lives until the end of the method, so the window stays aside while the print dialog is open.
    const TStepAside aside(this);
    TTable table;
    model.printTable(Grid->cells(), table);
    PrintOrExportGrid(table, TContentForm::formOf(ClavoraMainWindow()),
                      TranslateFromGerman("Detailliertes Bearbeitungsprotokoll").Text);
}

void TChangeLogForm::EmptyList()
{
    model.clearEntries();
    emptyGrid(false);
}

void TChangeLogForm::emptyGrid(bool keepHeading)
{
    TGridCells& cells = Grid->cells();
    const TGridUpdate update(cells);
    // Down to no data rows first: the grid gives back the room of its rows only when it shrinks far.
    cells.setRowCount(keepHeading ? 1 : 0);
    cells.setColCount(6);
    cells.setRowCount(2);
    cells.setFixedRows(1);
    cells.setSelection({});
}

void TChangeLogForm::placeNoResultsPanel()
{
    PlaceNoResultsPanel(noResultsPanel, Grid);
}

// The panel lies over the grid and is not part of the layout, so it has to be placed anew whenever
// the size changes.
void TChangeLogForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    placeNoResultsPanel();
}

TChangeLogForm* changeLogForm()
{
    return keptReadOnlyWindow<TChangeLogForm>();
}

void setChangeLogRunner(TChangeLogRunner r)
{
    readOnlyWindowRunner<TChangeLogForm>() = std::move(r);
}

void ShowChangeLogAll()
{
    (void)changeLogForm();
}

// The order matters: load and fill, run the window, read the chosen record, empty the window,
// reread the database, and only then open the record's page.
std::int32_t RunChangeLogForm()
{
    TChangeLogForm* form = changeLogForm();
    {
        // The wait covers the reading and the rereading only: left over the main window while the window runs, it
        // would stand on the print dialog for which the window steps aside.
        const auto wait = openWaitPanel({});
        (void)LoadFieldCatalogue(FieldCatalogue, false);
        if (MainDB && MainDB->isOpen())
            MainDB->flushCache();
        form->LoadMonth();
        form->FillGrid();
    }
    const int result = runReadOnlyWindow(*form, false);
    // Read before EmptyList removes the rows. Any result other than kResultGoto counts as no
    // choice, even with a row selected.
    const std::int32_t record = result == TChangeLogForm::kResultGoto ? form->currentRecord() : 0;
    form->EmptyList();
    {
        const auto wait = openWaitPanel({});
        ReloadDatabase();
    }
    // Comes after the reread, so the page is opened on the fresh data.
    if (record > 0)
        (void)ShowItemInItsPage(record, true);
    return record;
}
