/*
 * Shows the locking plan as a matrix of doors and cylinders against keys, and returns the record
 * the user wants to go to. The matrix member holds cells, selection and remembered ids; the grid
 * widget gets a copy for its size and scrolling, while the painter reads the matrix itself. A
 * change of system, building, column or sorting ends in BuildPlanGrid, which builds the matrix,
 * copies it, sizes the grid and settles the buttons. Mouse, keys and searches change the selection
 * in the matrix first, and GridClick then brings the view and the buttons into line. ShowPlanForm
 * frames this with prepare() before and finish() after the window runs.
 */
#include "admin/ui/PlanForm.h"

#include "admin/ui/ReadOnlyWindow.h"
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/ui/FormTranslator.h"
#include "shell/FeatureServices.h"
#include "shell/MainSettings.h"
#include "shell/ShellPages.h"
#include "shell/ShellWait.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ClavoraMain.h"
#include "shell/ui/GridExportDialog.h"
#include "shell/ui/RecordCombos.h"
#include "shell/ui/ShellWaitPanels.h"
#include "shell/ui/WindowPlacement.h"
#include "tables/ui/StringGrid.h"
#include "store/CoreGlobals.h"
#include "store/MiniDBUnit.h"
#include "store/StoreSession.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

using namespace plan;

namespace
{

// Pixels: the width of the label and key columns and the height of the rows from 2 on. Info
// columns and the two top rows are measured in autoSize.
constexpr int kDefaultSize = 24;
const QColor kGrey(0x80, 0x80, 0x80);
const QColor kLightGreen(0xBC, 0xDC, 0x7C);
const QColor kYellow(0xFF, 0xFF, 0x00);
const QColor kFixed(0xF0, 0xF0, 0xF0);
const QColor kDarkGreen(0x00, 0x40, 0x00);

// Paints every cell of the matrix by its place: grey and green heads, rotated key names, dark green marks and the
// yellow crosshair of the selection.
class TPlanCellPainter : public QStyledItemDelegate
{
public:
    explicit TPlanCellPainter(TPlanForm* form) : QStyledItemDelegate(form), m_form(form) {}

    // Reads the text from the matrix by column and row, not from the index, so the grid must have
    // the size of the matrix; showGridState has to follow each change of the matrix's shape.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const TPlanMatrix& m = m_form->matrix;
        const TGridCells& cells = m.cells;
        const int col = index.column();
        const int row = index.row();
        const QRect rect = option.rect;
        const std::string& text = cells.cell(col, row);
        // infoCount divides the columns: with 4 info columns, 0 to 3 are info, 4 is the label
        // column and the keys lie to the right of it.
        const bool info = col < m.infoCount;
        const bool label = col == m.infoCount;
        // A row without a plan entry gets no crosshair, even while the matrix's current row stands
        // on it.
        const bool selRow = row == cells.row() && m.planRow(row) != nullptr;
        const bool selCol = col == cells.col() && m.isKeyColumn(col);
        painter->save();
        auto plainText = [&] {
            painter->setPen(option.palette.color(QPalette::Text));
            painter->drawText(rect.adjusted(2, 3, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                              QString::fromStdString(text));
        };
        // The order of the branches matters: the head rows 0 to 2 are dealt with before the label
        // column and the info cells, so the tests further down can leave out the row.
        if (row < 2 && info) {
            painter->fillRect(rect, kGrey);
        } else if (row == 2 && info) {
            painter->fillRect(rect, kLightGreen);
            plainText();
        } else if (row < 2) {
            painter->fillRect(rect, label ? kLightGreen : (selCol ? kYellow : kFixed));
            // With the origin at the bottom left corner and a turn of -90 degrees, the text runs
            // upwards and the sides of the cell swap: a cell 24 wide and 120 high gives a text box
            // 120 long and 22 across.
            painter->translate(rect.left() + 2, rect.bottom());
            painter->rotate(-90);
            painter->setPen(option.palette.color(QPalette::Text));
            const QFontMetrics metrics(option.font);
            painter->drawText(QRect(0, 0, rect.height(), rect.width() - 2), Qt::AlignLeft | Qt::AlignVCenter,
                              QString::fromStdString(text).trimmed());
        } else if (row == 2 || label) {
            painter->fillRect(rect, kFixed);
        } else if (info) {
            painter->fillRect(rect, selRow ? kYellow : option.palette.color(QPalette::Base));
            plainText();
        } else if (!text.empty()) {
            painter->fillRect(rect, kDarkGreen);
            // A plain X is shown by the green field alone; any other mark is also written on it in
            // white.
            if (text != "X") {
                painter->setPen(Qt::white);
                painter->drawText(rect, Qt::AlignCenter, QString::fromStdString(text));
            }
        } else {
            // Marked cells were painted above, so the crosshair colours only the empty ones and
            // the marks stay visible within it.
            painter->fillRect(rect, selRow || selCol ? kYellow : option.palette.color(QPalette::Base));
        }
        painter->restore();
    }

private:
    TPlanForm* m_form;
};

// The wait panel while a matrix is built and shown: over the plan window once it shows, before that (the first
// build on opening) over the main window. Messages run once so that the panel is drawn before the work starts; the
// user's input waits for the end of the build, which has already read the choices it builds for. Its bar follows
// the build and the sizing of the columns.
class TPlanWait
{
public:
    // With on false no panel appears and progress stays empty; whoever reports must test it first,
    // as autoSize does.
    TPlanWait(QWidget& form, bool on)
    {
        if (!on)
            return;
        if (form.isVisible()) {
            m_panel = ShowPleaseWaitOn(&form);
            ProcessMessagesWithoutInputCounted();
            progress = panelProgress(m_panel.get());
        } else {
            progress = panelProgress(ShowPleaseWait());
            m_global = true;
        }
    }
    ~TPlanWait()
    {
        // Only the main window's panel has to be hidden by a call; the one over the plan window
        // goes with m_panel.
        if (m_global)
            HidePleaseWait();
    }
    TPlanWait(const TPlanWait&) = delete;
    TPlanWait& operator=(const TPlanWait&) = delete;

    TWorkProgress progress;

private:
    std::unique_ptr<IWaitPanel> m_panel;
    bool m_global = false;
};

// Where the bar stands once the matrix is built and once the view holds it, as measured on a large plan: sizing the
// columns (every info text measured) takes the rest.
constexpr int kShareBuilt = 50;
// Copying the cells reports nothing itself, so the bar jumps from 50 to 58 there, and autoSize
// fills the range from 58 to 100.
constexpr int kShareShown = 58;

} // namespace

TPlanForm::TPlanForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("PlanForm");
    setWindowTitle(QString::fromUtf8(" Schließplan"));
    auto* layout = new QVBoxLayout(this);
    auto* menuBar = new QMenuBar(this);
    layout->setMenuBar(menuBar);

    QMenu* file = menuBar->addMenu(QStringLiteral("Datei"));
    ExportItem = file->addAction(QString::fromUtf8("Schließplan exportieren ..."), this, [this] { ExportBtnClick(); });
    file->addAction(QStringLiteral("Fenster schließen"), this, [this] { done(kResultClose); });
    // The menu entry takes its state from the button each time the menu opens, so only the button
    // has to be kept up to date.
    connect(file, &QMenu::aboutToShow, this, [this] { ExportItem->setEnabled(ExportBtn->isEnabled()); });

    QMenu* view = menuBar->addMenu(QStringLiteral("Spalten"));
    // The order of the captions is the order of the plan's column numbers: the index goes to
    // ColumnItemClick and selects the entry of planOptions().shown. Moving a caption alone would
    // make its menu item switch another column.
    const char* const columnCaptions[kPlanColumnCount] = {"Position",
                                                          "Tür",
                                                          "Raum-Nr.",
                                                          "Raum",
                                                          "Zylinder",
                                                          "Schließung",
                                                          "Zylinderanzahl (ZYA)",
                                                          "Typ",
                                                          "Färbung",
                                                          "Zylinderlänge",
                                                          "Einzelschlüssel",
                                                          "Schlüsselanzahl (SLA)"};
    for (int col = 0; col < kPlanColumnCount; ++col) {
        QAction* item =
            view->addAction(QString::fromUtf8(columnCaptions[col]), this, [this, col] { ColumnItemClick(col); });
        item->setCheckable(true);
        ColumnItems[static_cast<std::size_t>(col)] = item;
    }
    ColumnItems[pcType]->setToolTip(QStringLiteral("Zylindergruppe"));
    ColumnItems[pcColour]->setToolTip(QString::fromUtf8("Oberfläche"));
    connect(view, &QMenu::aboutToShow, this, [this] {
        // The ticks are read anew from the options at each opening, because SortClick can also
        // switch a column on without touching the menu.
        for (int col = 0; col < kPlanColumnCount; ++col)
            ColumnItems[static_cast<std::size_t>(col)]->setChecked(planOptions().shown[static_cast<std::size_t>(col)]);
    });

    QMenu* sort = menuBar->addMenu(QStringLiteral("Sortierung"));
    // An action group is exclusive by default, so ticking one sorting unticks the other two.
    auto* sorts = new QActionGroup(this);
    SortPosCyl1 = sort->addAction(QStringLiteral("nach Position (Zylinder, Tür)"), this,
                                  [this] { SortClick(TPlanSort::Position); });
    SortDoor1 = sort->addAction(QString::fromUtf8("Tür-Bezeichnung"), this, [this] { SortClick(TPlanSort::DoorName); });
    SortRoomNr1 = sort->addAction(QStringLiteral("Raum-Nr."), this, [this] { SortClick(TPlanSort::RoomNr); });
    for (QAction* item : {SortPosCyl1, SortDoor1, SortRoomNr1}) {
        item->setCheckable(true);
        sorts->addAction(item);
    }
    SortPosCyl1->setChecked(true);

    QMenu* go = menuBar->addMenu(QStringLiteral("Gehe zu"));
    Mitschliessung1 = go->addAction(QString::fromUtf8("Mitschließung"), this, [this] { Mitschliessung1Click(); });
    Zentralzylinder1 = go->addAction(QStringLiteral("Zentralzylinder"), this, [this] { Zentralzylinder1Click(); });
    Find1 = go->addAction(QStringLiteral("Suche ..."), this, [this] { Find1Click(); });
    Find1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QString::fromUtf8("Schließanlage"), this));
    KeysystemCombo = new QComboBox(this);
    KeysystemCombo->setObjectName("KeysystemCombo");
    // Narrow enough for the row to fit a small screen; a long name from the data shows its start.
    KeysystemCombo->setMinimumWidth(140);
    KeysystemCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    top->addWidget(KeysystemCombo);
    top->addWidget(new QLabel(QString::fromUtf8("Gebäude"), this));
    HouseCombo = new QComboBox(this);
    HouseCombo->setObjectName("HouseCombo");
    // Narrow enough for the row to fit a small screen; a long name from the data shows its start.
    HouseCombo->setMinimumWidth(140);
    HouseCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    HouseCombo->setToolTip(QString::fromUtf8("nur Türen am gewählten Gebäude zeigen"));
    top->addWidget(HouseCombo);
    ESKeysCheck = new QCheckBox(QString::fromUtf8("Einzelschlüssel"), this);
    ESKeysCheck->setObjectName("ESKeysCheck");
    ESKeysCheck->setToolTip(QString::fromUtf8("Schlüssel mit Einzelschließungen zeigen"));
    top->addWidget(ESKeysCheck);
    UnusedKeysCheck = new QCheckBox(QString::fromUtf8("unbenutzte Schlüssel"), this);
    UnusedKeysCheck->setObjectName("UnusedKeysCheck");
    UnusedKeysCheck->setToolTip(QString::fromUtf8("Schlüssel ohne Schließ-Zuordnung zeigen"));
    UnusedKeysCheck->setChecked(true);
    top->addWidget(UnusedKeysCheck);
    top->addStretch();
    layout->addLayout(top);

    Grid = new TStringGrid(this, 5, 4);
    Grid->setObjectName("Grid");
    Grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    Grid->setItemDelegate(new TPlanCellPainter(this));
    Grid->horizontalHeader()->setDefaultSectionSize(kDefaultSize);
    Grid->verticalHeader()->setDefaultSectionSize(kDefaultSize);
    Grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(Grid, 1);
    noResultsPanel = NewNoResultsPanel(Grid);

    auto* foot = new QHBoxLayout;
    GotoDoorBtn = new QPushButton(QString::fromUtf8("Tür aufrufen"), this);
    GotoDoorBtn->setObjectName("GotoDoorBtn");
    GotoCylBtn = new QPushButton(QStringLiteral("Zylinder aufrufen"), this);
    GotoCylBtn->setObjectName("GotoCylBtn");
    GotoKeyBtn = new QPushButton(QString::fromUtf8("Schlüssel aufrufen"), this);
    GotoKeyBtn->setObjectName("GotoKeyBtn");
    ExportBtn = new QPushButton(QStringLiteral("Exportieren"), this);
    ExportBtn->setObjectName("ExportBtn");
    ExportBtn->setToolTip(QString::fromUtf8("Schließplan exportieren ..."));
    EscBtn = new QPushButton(QString::fromUtf8("Schließen"), this);
    EscBtn->setObjectName("EscBtn");
    EscBtn->setToolTip(QString::fromUtf8("Fenster schließen"));
    for (QPushButton* b : {GotoDoorBtn, GotoCylBtn, GotoKeyBtn, ExportBtn})
        foot->addWidget(b);
    foot->addStretch();
    foot->addWidget(EscBtn);
    layout->addLayout(foot);

    connect(GotoDoorBtn, &QPushButton::clicked, this, [this] { done(kResultDoor); });
    connect(GotoCylBtn, &QPushButton::clicked, this, [this] { done(kResultCylinder); });
    connect(GotoKeyBtn, &QPushButton::clicked, this, [this] { done(kResultKey); });
    connect(ExportBtn, &QPushButton::clicked, this, [this] { ExportBtnClick(); });
    connect(EscBtn, &QPushButton::clicked, this, [this] { done(kResultClose); });
    // activated and clicked are sent for the user's actions only. Filling the boxes or setting
    // ticks in code therefore starts no build, and prepare() can set everything up and build once.
    connect(KeysystemCombo, &QComboBox::activated, this, [this] { KeysystemComboChange(); });
    connect(HouseCombo, &QComboBox::activated, this, [this] { BuildPlanGrid(); });
    connect(ESKeysCheck, &QCheckBox::clicked, this, [this] { BuildPlanGrid(); });
    connect(UnusedKeysCheck, &QCheckBox::clicked, this, [this] { UnusedKeysCheckClick(); });
    // A click among the marks moves the selection there. Anywhere else the matrix keeps its
    // selection, perhaps just set by GridMouseDown, and GridClick takes the view's current cell
    // back to it.
    connect(Grid, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        TGridCells& cells = matrix.cells;
        if (index.row() >= kFirstDataRow && matrix.isKeyColumn(index.column())) {
            cells.setCol(index.column());
            cells.setRow(index.row());
        }
        GridClick();
    });
    // The keys move the selected cell as in every grid: the arrows, Page Up/Down, Home/End and Ctrl+Home/End move
    // the view's current cell, and the crosshair, the remembered ids and the go-to buttons follow it.
    connect(Grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { GridCurrentChange(current.column(), current.row()); });
    Grid->onMouseDown = [this](Qt::MouseButton button, int x, int y) { GridMouseDown(button, x, y); };
    // On a large plan the headings are far from most marks: the hint names the door and the key of the cell.
    Grid->cellHint = [this](int col, int row) { return matrix.hintOf(col, row); };
    connect(Grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // With the mouse, the right press has already gone through GridMouseDown, which selects
        // the row and key column under the pointer; the entries then act on that cell.
        QMenu popup(this);
        popup
            .addAction(QString::fromUtf8("Tür aufrufen"), this,
                       [this] {
                           if (GotoDoorBtn->isEnabled())
                               done(kResultDoor);
                       })
            ->setEnabled(GotoDoorBtn->isEnabled());
        popup
            .addAction(QStringLiteral("Zylinder aufrufen"), this,
                       [this] {
                           if (GotoCylBtn->isEnabled())
                               done(kResultCylinder);
                       })
            ->setEnabled(GotoCylBtn->isEnabled());
        popup
            .addAction(QString::fromUtf8("Schlüssel aufrufen"), this,
                       [this] {
                           if (GotoKeyBtn->isEnabled())
                               done(kResultKey);
                       })
            ->setEnabled(GotoKeyBtn->isEnabled());
        popup.exec(Grid->viewport()->mapToGlobal(at));
    });
    resize(1000, 700);
    FitSizeToScreen(this);
    lngRegisterForm(this, lngGerman);
}

void TPlanForm::fillKeySystemCombo()
{
    FillKeySystemCombo(KeysystemCombo, false);
    // Falls back to the first system when the fill leaves none selected; an empty box stays at
    // index -1.
    if (KeysystemCombo->currentIndex() < 0 && KeysystemCombo->count() > 0)
        KeysystemCombo->setCurrentIndex(0);
}

void TPlanForm::fillHouseCombo()
{
    // The id of the chosen building is read before the box is refilled and handed to the fill, so
    // that the choice is not lost with the old entries.
    FillComboWithBuildings(HouseCombo, static_cast<std::int32_t>(ComboSelectedId(HouseCombo, 0)), 0);
}

// The two check boxes win over what the options held before. BuildPlanGrid calls this first, so
// the matrix is built for what the window shows.
void TPlanForm::syncOptionsFromControls()
{
    planOptions().singleKeys = ESKeysCheck->isChecked();
    planOptions().unusedKeys = UnusedKeysCheck->isChecked();
}

// The order counts: the boxes are filled and the saved view is put into the options before
// BuildPlanGrid reads both. Ticking a sorting by setChecked does not trigger its action, so the
// plan is built once.
void TPlanForm::prepare()
{
    ReloadDatabase();
    fillKeySystemCombo();
    fillHouseCombo();
    ApplyPlanView(PlanViewSettings, planOptions());
    SortPosCyl1->setChecked(planOptions().sort == TPlanSort::Position);
    SortDoor1->setChecked(planOptions().sort == TPlanSort::DoorName);
    SortRoomNr1->setChecked(planOptions().sort == TPlanSort::RoomNr);
    BuildPlanGrid();
    // The keys start in the grid: in the locking-system box Down or Ctrl+End would switch to another system's plan.
    Grid->setFocus();
}

// Empties matrix and grid, then keeps the view choices. The record to go to has to be fetched
// before this call.
void TPlanForm::finish()
{
    matrix.clear(planOptions());
    Grid->cells().setRowCount(0);
    const std::string text = PlanViewText(planOptions());
    // An unchanged view costs no write to the database.
    if (text != PlanViewSettings) {
        // Kept in memory in any case, so the next prepare() finds the view even when nobody is
        // logged in; the database gets it only under a user's id.
        PlanViewSettings = text;
        if (MainDB && MainDB->isOpen() && storeSession().LoggedInUserId != 0)
            (void)MainDB->setIniValueLocked(storeSession().LoggedInUserId, "PlanView", text);
    }
}

// The ids are those remembered by the matrix at the last selection. Every result other than the
// three go-to results, closing included, gives 0.
std::int32_t TPlanForm::resultRecord(int result) const
{
    switch (result) {
    case kResultDoor:
        return matrix.rememberedDoor;
    case kResultCylinder:
        return matrix.rememberedCylinder;
    case kResultKey:
        return matrix.rememberedKey;
    default:
        return 0;
    }
}

void TPlanForm::showGridState()
{
    // The widget shows a copy of the matrix's cells: the painter reads the matrix, the view needs the size.
    TGridCells& shown = Grid->cells();
    const TGridCells& cells = matrix.cells;
    const TGridUpdate update(shown);
    // Emptied first, because only filled cells are copied below: without this, a text of the
    // previous plan could remain where the new plan has an empty cell.
    shown.setRowCount(0);
    shown.setColCount(cells.colCount());
    shown.setRowCount(cells.rowCount());
    // A matrix without results may have fewer rows than the head; the fixed rows must not exceed
    // what is there. The same holds for the columns below.
    shown.setFixedRows(std::min(kFirstDataRow, cells.rowCount()));
    shown.setFixedCols(std::min(cells.fixedCols(), cells.colCount()));
    // Only the cells that hold something: a plan of single keys is mostly empty cells.
    for (int row = 0; row < cells.rowCount(); ++row)
        for (const TGridCells::TStoredCell& c : cells.storedCells(row)) {
            shown.setCell(c.col, row, c.text);
            shown.setObject(c.col, row, c.object);
        }
    // The selection comes last, when the rows and columns it points to exist.
    shown.setRow(cells.row());
    shown.setCol(cells.col());
}

void TPlanForm::autoSize(const TWorkProgress& progress)
{
    const QFontMetrics metrics(Grid->font());
    const TGridCells& cells = matrix.cells;
    // The widest text up to the cap: a column already at the cap needs no more measuring.
    auto widest = [&](int cap, auto&& eachText) {
        int most = 0;
        eachText([&](const std::string& text) {
            // With a cap of 300 and texts 120, 340 and 500 wide, the second raises most to 340,
            // the third is not measured, and 300 is returned; the column becomes 318 wide with the
            // margin.
            if (most < cap && !text.empty())
                most = std::max(most, metrics.horizontalAdvance(QString::fromStdString(text)));
        });
        return std::min(most, cap);
    };
    const std::int64_t rows = cells.rowCount();
    // At least 1, so that a plan without info columns or rows does not report against a total of
    // 0. The product is taken in 64 bits because columns times rows can grow large.
    const std::int64_t work = std::max<std::int64_t>(1, static_cast<std::int64_t>(matrix.infoCount) * rows);
    for (int col = 0; col < cells.colCount(); ++col) {
        int width = kDefaultSize;
        if (col < matrix.infoCount) {
            width = widest(300,
                           [&](const auto& measure) {
                               // Rows 0 and 1 are painted grey without text in the info columns,
                               // so measuring starts with the captions in row 2.
                               for (int row = 2; row < cells.rowCount(); ++row) {
                                   // Reports once in 1024 rows to keep the bar cheap: with 10000
                                   // rows, column 2 at row 2048 reports 2 * 10000 + 2048 = 22048.
                                   if (progress && row % 1024 == 0)
                                       progress(col * rows + row, work);
                                   measure(cells.cell(col, row));
                               }
                           }) +
                    18;
        }
        Grid->setColumnWidth(col, width);
    }
    for (int row = 0; row < cells.rowCount(); ++row) {
        int height = kDefaultSize;
        // The names in the two top rows are painted upright, so their text width, at most 200 plus
        // the margin, becomes the height of the row.
        if (row < 2) {
            height = widest(200,
                            [&](const auto& measure) {
                                for (int col = matrix.infoCount; col < cells.colCount(); ++col)
                                    measure(cells.cell(col, row));
                            }) +
                     18;
        }
        Grid->setRowHeight(row, height);
    }
    // Brings the bar to its end also for a plan with fewer than 1024 rows, where the loop above
    // reports nothing.
    if (progress)
        progress(work, work);
}

void TPlanForm::BuildPlanGrid()
{
    syncOptionsFromControls();
    noResultsPanel->hide();
    // The buttons stay off until GridClick finds remembered ids, so a plan without results or
    // without a system offers nothing to go to.
    GotoDoorBtn->setEnabled(false);
    GotoCylBtn->setEnabled(false);
    GotoKeyBtn->setEnabled(false);
    const auto keySystem = static_cast<std::int32_t>(ComboSelectedId(KeysystemCombo, 0));
    // Read after the options and before the wait panel, which lets messages run: the build works
    // with the choices as they stood here.
    const auto building = static_cast<std::int32_t>(ComboSelectedId(HouseCombo, 0));
    {
        // The block ends the wait panel before the no-results panel is raised or the selection is
        // shown. Without a locking system the matrix is still built, but without a wait panel.
        const TPlanWait wait(*this, keySystem > 0);
        matrix.build(planOptions(), keySystem, building, partOfProgress(wait.progress, 0, kShareBuilt));
        showGridState();
        autoSize(partOfProgress(wait.progress, kShareShown, 100));
    }
    if (!matrix.noResultsText.empty()) {
        noResultsPanel->setText(QString::fromStdString(matrix.noResultsText));
        placeNoResultsPanel();
        noResultsPanel->show();
        noResultsPanel->raise();
        return;
    }
    if (keySystem > 0)
        GridClick();
}

void TPlanForm::KeysystemComboChange()
{
    fillHouseCombo();
    BuildPlanGrid();
}

void TPlanForm::UnusedKeysCheckClick()
{
    syncOptionsFromControls();
    // Ticking needs a full build, as the columns taken out earlier are no longer in the matrix.
    // Unticking only removes columns from the matrix at hand, which saves the build.
    if (UnusedKeysCheck->isChecked()) {
        BuildPlanGrid();
        return;
    }
    // isHidden tells the panel's own state and does not depend on the window being on screen.
    // While the panel stands, there is no plan to take columns from.
    if (noResultsPanel->isHidden()) {
        matrix.removeUnusedKeyColumns();
        showGridState();
        autoSize();
    }
}

void TPlanForm::ColumnItemClick(int column)
{
    // A reference into the options: flipping it is the whole change, and the build reads it from
    // there. The menu tick follows when the menu opens next.
    auto& shown = planOptions().shown[static_cast<std::size_t>(column)];
    shown = !shown;
    BuildPlanGrid();
}

void TPlanForm::SortClick(TPlanSort sort)
{
    planOptions().sort = sort;
    (sort == TPlanSort::Position   ? SortPosCyl1
     : sort == TPlanSort::DoorName ? SortDoor1
                                   : SortRoomNr1)
        ->setChecked(true);
    // A plan sorted by a column also shows that column, or the order could not be understood. It
    // stays shown when the sorting changes again.
    if (sort == TPlanSort::DoorName)
        planOptions().shown[pcDoor] = true;
    if (sort == TPlanSort::RoomNr)
        planOptions().shown[pcRoomNr] = true;
    BuildPlanGrid();
}

// The one way from a changed selection to the screen: callers set row or column in the matrix
// first, then call this. click() renews the remembered ids, and the go-to buttons are enabled by
// them.
void TPlanForm::GridClick()
{
    matrix.click();
    {
        // Row and column move as one: the new row in the old column would first scroll that column into view.
        const TGridUpdate update(Grid->cells());
        Grid->cells().setRow(matrix.cells.row());
        Grid->cells().setCol(matrix.cells.col());
    }
    GotoKeyBtn->setEnabled(matrix.rememberedKey != 0);
    GotoDoorBtn->setEnabled(matrix.rememberedDoor != 0);
    GotoCylBtn->setEnabled(matrix.rememberedCylinder != 0);
    // The crosshair runs through the whole row and column, while the view by itself would repaint
    // little more than the old and the new current cell.
    Grid->viewport()->update();
}

void TPlanForm::GridCurrentChange(int col, int row)
{
    // A negative index means that the view has no current cell, as can happen while showGridState
    // empties the grid.
    if (m_followingCurrent || col < 0 || row < 0)
        return;
    TGridCells& cells = matrix.cells;
    bool moved = false;
    // Row and column are checked separately, so a step to a place outside the marks still counts
    // in the direction that is valid. From row 5, column 8 to row 6 in an info column, the row
    // becomes 6, the column stays 8, and GridClick sets the view back to column 8.
    if (row != cells.row() && row >= kFirstDataRow && matrix.planRow(row)) {
        cells.setRow(row);
        moved = true;
    }
    if (col != cells.col() && matrix.isKeyColumn(col)) {
        cells.setCol(col);
        moved = true;
    }
    // Also ends the call when the view merely follows the matrix after a mouse click or a search,
    // since both then hold the same cell.
    if (!moved)
        return;
    // GridClick moves the view's current cell and so can bring the same signal again; the flag
    // stops that inner call.
    m_followingCurrent = true;
    GridClick();
    m_followingCurrent = false;
}

void TPlanForm::GridMouseDown(Qt::MouseButton button, int x, int y)
{
    const int col = Grid->colAtX(x);
    const int row = Grid->rowAtY(y);
    if (col < 0 || row < 0)
        return;
    TGridCells& cells = matrix.cells;
    bool selected = false;
    // A left press in the fixed columns picks the row, one in the head picks the key column, and a
    // right press picks both at once. A left press among the marks changes nothing here; the
    // grid's clicked signal handles it.
    if ((col < cells.fixedCols() || button == Qt::RightButton) && row >= kFirstDataRow && matrix.planRow(row)) {
        cells.setRow(row);
        selected = true;
    }
    if ((row < kFirstDataRow || button == Qt::RightButton) && matrix.isKeyColumn(col)) {
        cells.setCol(col);
        selected = true;
    }
    if (selected)
        GridClick();
}

void TPlanForm::ExportBtnClick()
{
    // The export is given the grid widget, so the current matrix is copied into it first.
    showGridState();
    const int keys = matrix.keyColumnCount();
    // Named by the plan as the window shows it: its caption and the locking system.
    const QString name = windowTitle().trimmed() + QLatin1Char(' ') + KeysystemCombo->currentText().trimmed();
    ExportGridToFile(
        Grid, 0, 0, Grid, [keys](int maxColumns) { return TooWideForWorkbookText(keys, maxColumns); },
        name.trimmed().toStdString());
}

void TPlanForm::Mitschliessung1Click()
{
    // The focus goes to the grid before the search, so the arrow keys move on from the cell found,
    // or from the old one after the message.
    Grid->setFocus();
    if (matrix.findCoLocking())
        GridClick();
    else
        showInfo(PlanText(kTextNoCoLocking));
}

void TPlanForm::Zentralzylinder1Click()
{
    Grid->setFocus();
    if (matrix.findCentralCylinder())
        GridClick();
    else
        showInfo(PlanText(kTextNoCentralCylinder));
}

void TPlanForm::Find1Click()
{
    Grid->setFocus();
    IMasterDataPages* pages = service<IMasterDataPages>();
    if (!pages || !MainDB)
        return;
    const TRecordJump found = pages->ShowFindForm();
    // Record 0 means that nothing was chosen, and the selection stays.
    if (found.record == 0)
        return;
    // Kind 4 is looked for among the key columns and kind 6 among the cylinder rows of the plan as
    // built. A record that is not in it, for instance because of the building filter, brings a
    // message; other kinds are passed over silently.
    switch (MainDB->kindOfId(found.record)) {
    case 4:
        if (matrix.selectKeyColumn(found.record))
            GridClick();
        else
            showInfo(PlanText(kTextKeyNotInView));
        break;
    case 6:
        if (matrix.selectCylinderRow(found.record))
            GridClick();
        else
            showInfo(PlanText(kTextCylinderNotInView));
        break;
    default:
        break;
    }
}

void TPlanForm::placeNoResultsPanel()
{
    PlaceNoResultsPanel(noResultsPanel, Grid);
}

void TPlanForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The panel lies over the grid and is not in a layout, so it has to be placed again after each
    // change of size.
    placeNoResultsPanel();
}

void TPlanForm::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        // Minimizing this window minimizes the main window instead. Taking back the flag changes
        // the window state once more, but isMinimized() is then false, so that second event does
        // nothing here.
        setWindowState(windowState() & ~Qt::WindowMinimized);
        if (QWidget* main = ClavoraMainWindow())
            main->showMinimized();
    }
}

TPlanForm* planForm()
{
    return keptReadOnlyWindow<TPlanForm>();
}

void setPlanFormRunner(TPlanFormRunner r)
{
    // readOnlyWindowRunner gives a reference, so the assignment replaces the stored runner that is
    // meant for this window type.
    readOnlyWindowRunner<TPlanForm>() = std::move(r);
}

std::int32_t ShowPlanForm()
{
    TPlanForm* form = planForm();
    form->prepare();
    const int result = runReadOnlyWindow(*form, true);
    // Has to come before finish(), which clears the matrix holding the remembered ids.
    const std::int32_t record = form->resultRecord(result);
    form->finish();
    return record;
}
