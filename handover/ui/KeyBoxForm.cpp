/*
 * Shows the stock overview of keys and cylinders as a filtered grid and can jump from a row to its
 * record or holder. PrepareKeyBoxForm optionally presets the one reusable dialog; ShowKeyBoxModal
 * refills its lists, runs it and carries out the jump. A filter change goes through SeekChange or
 * a similar handler into FillGrid, which builds a filter from the widgets, gets the rows from
 * BuildKeyBoxList and rebuilds the grid. The grid's cell objects carry the record id, the holder
 * id and the cell colours, and the buttons and the jump read the ids back from there.
 */
#include "handover/ui/KeyBoxForm.h"

#include "foundation/StringList.h"
#include "foundation/ui/FormTranslator.h"
#include "foundation/ui/WinColor.h"
#include "handover/ui/FormWidgets.h"
#include "shell/KeySystemList.h"
#include "shell/ShellPages.h"
#include "shell/ShellSession.h"
#include "shell/UserAuthUnit.h"
#include "shell/ui/FramesSizingUnit.h"
#include "shell/ui/GridExportDialog.h"
#include "shell/ui/ModalHelpers.h"
#include "shell/ui/PictureWidgets.h"
#include "shell/ui/RecordCombos.h"
#include "tables/ui/FigureColumns.h"
#include "tables/ui/StringGrid.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/ItemKinds.h"
#include "store/MiniDBUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace
{

constexpr std::uint32_t kSeekColour = 0x0000FFFF; // yellow: a filter in use
constexpr std::uint32_t kGradientTop = 0x00E8F9FC;
constexpr std::uint32_t kGradientBottom = 0x00BADAE2;
// The grid gains rows in blocks of this size while it is filled, which saves a resize per row.
constexpr int kGrowRows = 20;

QPointer<TKeyBoxForm> g_keyBoxForm;

// The painted columns: the colour kept as the cell's object fills the cell unless it is selected; the text stands
// right-aligned.
class TColouredCellDelegate : public QStyledItemDelegate
{
public:
    // The grid is the delegate's parent and deletes it, so m_grid stays valid for the delegate's
    // whole life.
    TColouredCellDelegate(TStringGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Heading cells keep the standard painting.
        if (index.row() < m_grid->cells().fixedRows()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // Selection wins over the cell's own colour. An object of 0 means no colour, so black,
        // whose value is 0, cannot be used as a fill here.
        const bool selected = option.state & QStyle::State_Selected;
        const TGridObject colour = m_grid->cells().object(index.column(), index.row());
        QColor fill = option.palette.color(QPalette::Base);
        if (selected)
            fill = option.palette.color(QPalette::Highlight);
        else if (colour != 0)
            fill = winColorToQColor(static_cast<std::uint32_t>(colour));
        painter->fillRect(option.rect, fill);
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(option.rect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                          QString::fromStdString(m_grid->cells().cell(index.column(), index.row())));
    }

private:
    TStringGrid* m_grid;
};

// Text made of blanks alone counts as no filter, so the field keeps its normal colour.
void markInUse(QLineEdit* edit)
{
    const bool used = !edit->text().trimmed().isEmpty();
    setBaseColour(edit, used ? winColorToQColor(kSeekColour) : QApplication::palette().color(QPalette::Base));
}

} // namespace

TKeyBoxForm::TKeyBoxForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("KeyBoxForm");
    setWindowTitle(QStringLiteral(" Schlüssel- und Zylinderbestände"));
    QFont f(QStringLiteral("Verdana"));
    f.setPixelSize(13);
    setFont(f);
    int width = 792;
    int height = 496;
    // Example: a 1920 x 1080 screen gives h = 900 and w = 1400 after the caps. At 1024 x 700, h is
    // 520, below the 530 needed, so the height stays 496 while the width becomes 884.
    if (const QScreen* screen = QApplication::primaryScreen()) {
        const int h = std::min(screen->size().height() - 180, 1000);
        const int w = std::min(screen->size().width() - 140, 1400);
        if (h > 530)
            height = h;
        if (w > 703)
            width = w;
    }
    resize(width, height);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    TopPanel = new QFrame(this);
    TopPanel->setObjectName("TopPanel");
    auto* top = new QVBoxLayout(TopPanel);
    auto* topRow = new QHBoxLayout;
    ShowLabel = namedLabel(TopPanel, "ShowLabel", QStringLiteral("Zeige ..."));
    WhatBox = new QListWidget(TopPanel);
    WhatBox->setObjectName("WhatBox");
    WhatBox->setFixedHeight(96);
    topRow->addWidget(ShowLabel, 0, Qt::AlignTop);
    topRow->addSpacing(8);
    topRow->addWidget(WhatBox, 1);
    auto* combos = new QVBoxLayout;
    // Adds one labelled row to the column of combos and returns the combo. It captures local
    // variables by reference, so it is usable in this constructor and must not be stored.
    auto addCombo = [&](const char* labelName, const QString& text, const char* comboName) {
        auto* row = new QHBoxLayout;
        row->addWidget(namedLabel(TopPanel, labelName, text));
        auto* combo = new QComboBox(TopPanel);
        combo->setObjectName(QString::fromLatin1(comboName));
        combo->setMinimumWidth(180);
        row->addWidget(combo);
        combos->addLayout(row);
        return combo;
    };
    KSCombo = addCombo("Label2", formText(CoreText(1)), "KSCombo");
    GroupCombo = addCombo("Label6", QStringLiteral("Schließgruppe"), "GroupCombo");
    HouseCombo = addCombo("Label3", QStringLiteral("Gebäude"), "HouseCombo");
    topRow->addLayout(combos);
    auto* checks = new QVBoxLayout;
    CabsMultiLineCheck = new QCheckBox(QStringLiteral("mehrzeilig bei mehreren Schränken"), TopPanel);
    CabsMultiLineCheck->setObjectName("CabsMultiLineCheck");
    HoldersMultiLineCheck = new QCheckBox(QStringLiteral("mehrzeilig bei mehreren Besitzern"), TopPanel);
    HoldersMultiLineCheck->setObjectName("HoldersMultiLineCheck");
    withBunchesCheck = new QCheckBox(QStringLiteral("Schlüsselbunde anzeigen"), TopPanel);
    withBunchesCheck->setObjectName("withBunchesCheck");
    withBunchesCheck->setChecked(true);
    checks->addWidget(CabsMultiLineCheck);
    checks->addWidget(HoldersMultiLineCheck);
    checks->addWidget(withBunchesCheck);
    topRow->addLayout(checks);
    top->addLayout(topRow);
    layout->addWidget(TopPanel);

    SeekPanel = new QFrame(this);
    SeekPanel->setObjectName("SeekPanel");
    auto* seek = new QHBoxLayout(SeekPanel);
    seek->addWidget(namedLabel(SeekPanel, "Label1", QStringLiteral("Suche:")));
    seek->addWidget(namedLabel(SeekPanel, "Label4", QStringLiteral("Name")));
    SeekEd = new QLineEdit(SeekPanel);
    SeekEd->setObjectName("SeekEd");
    seek->addWidget(SeekEd, 2);
    QLabel* lockLabel = namedLabel(SeekPanel, "Label5", QStringLiteral("Schließung"));
    lockLabel->setToolTip(QStringLiteral("Schließnummer"));
    seek->addWidget(lockLabel);
    SeekLockEd = new QLineEdit(SeekPanel);
    SeekLockEd->setObjectName("SeekLockEd");
    seek->addWidget(SeekLockEd, 1);
    seek->addWidget(namedLabel(SeekPanel, "Label7", QStringLiteral("Länge")));
    SeekLenEd = new QLineEdit(SeekPanel);
    SeekLenEd->setObjectName("SeekLenEd");
    seek->addWidget(SeekLenEd, 1);
    layout->addWidget(SeekPanel);

    Grid = new TStringGrid(this, 9, 2);
    Grid->setObjectName("Grid");
    Grid->cells().setFixedCols(0);
    Grid->verticalHeader()->setDefaultSectionSize(22);
    // One delegate serves both painted columns. Setting it for a column does not transfer
    // ownership in Qt; its parent, the grid, deletes it.
    m_colourDelegate = new TColouredCellDelegate(Grid);
    Grid->setItemDelegateForColumn(kKeyBoxStockColumn, m_colourDelegate);
    layout->addWidget(Grid, 1);
    // A child of the grid outside any layout, so it can lie over the cells; placeNoResultsPanel
    // has to position it by hand.
    noResultsPanel = new QLabel(Grid);
    noResultsPanel->setObjectName("noResultsPanel");
    noResultsPanel->setAlignment(Qt::AlignCenter);
    noResultsPanel->setAutoFillBackground(true);
    setBaseColour(noResultsPanel, Qt::white);
    {
        QPalette p = noResultsPanel->palette();
        p.setColor(QPalette::Window, Qt::white);
        noResultsPanel->setPalette(p);
        QFont bold = noResultsPanel->font();
        bold.setBold(true);
        bold.setPixelSize(16);
        noResultsPanel->setFont(bold);
    }
    noResultsPanel->hide();

    auto* sumPanel = new QFrame(this);
    sumPanel->setObjectName("Panel1");
    auto* sums = new QHBoxLayout(sumPanel);
    SumLabel = namedLabel(sumPanel, "SumLabel", QString());
    sums->addWidget(SumLabel);
    layout->addWidget(sumPanel);

    FootPanel = new QFrame(this);
    FootPanel->setObjectName("FootPanel");
    auto* foot = new QHBoxLayout(FootPanel);
    ExportBtn = plainButton(FootPanel, "ExportBtn", QStringLiteral("Exportieren"));
    ExportBtn->setToolTip(QStringLiteral("Exportieren als CSV"));
    GotoKeyBtn = plainButton(FootPanel, "GotoKeyBtn", formText(KeyBoxText(12)));
    GotoPersonBtn = plainButton(FootPanel, "GotoPersonBtn", QStringLiteral("Person aufrufen"));
    EscBtn = plainButton(FootPanel, "EscBtn", QStringLiteral("Schließen"));
    foot->addWidget(ExportBtn);
    foot->addStretch(1);
    foot->addWidget(GotoKeyBtn);
    foot->addWidget(GotoPersonBtn);
    foot->addWidget(EscBtn);
    layout->addWidget(FootPanel);

    connect(SeekEd, &QLineEdit::textChanged, this, [this] { SeekChange(); });
    connect(SeekLockEd, &QLineEdit::textChanged, this, [this] { SeekChange(); });
    connect(SeekLenEd, &QLineEdit::textChanged, this, [this] { SeekChange(); });
    // The combos use activated, which reports the user's choice but not changes made by code, so
    // refilling them does not rebuild the grid. The search fields above use textChanged, which
    // fires for code too; PrepareKeyBoxForm therefore blocks their signals.
    connect(GroupCombo, &QComboBox::activated, this, [this] { SeekChange(); });
    connect(HouseCombo, &QComboBox::activated, this, [this] { SeekChange(); });
    connect(KSCombo, &QComboBox::activated, this, [this] { KSComboChange(); });
    connect(WhatBox, &QListWidget::itemClicked, this, [this] { SeekChange(); });
    // Clearing and refilling the list moves the current row. Without the m_filling test those
    // moves would overwrite the category that FillCategories wants to restore.
    connect(WhatBox, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && !m_filling)
            m_chosenCategory = WhatBox->item(row)->data(Qt::UserRole).toInt();
    });
    connect(withBunchesCheck, &QCheckBox::clicked, this, [this] { SeekChange(); });
    connect(CabsMultiLineCheck, &QCheckBox::clicked, this, [this] { CabsMultiLineCheckClick(); });
    connect(HoldersMultiLineCheck, &QCheckBox::clicked, this, [this] { HoldersMultiLineCheckClick(); });
    connect(Grid, &QTableView::clicked, this, [this] { GridClick(); });
    // A double click on the heading row must not trigger a jump.
    connect(Grid, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.row() > 0)
            GridDblClick();
    });
    // Sorting or selecting can put another record on the current row, so the jump buttons are
    // updated straight afterwards.
    Grid->onMouseDown = [this](Qt::MouseButton mouseButton, int x, int y) {
        GridMouseDownSortOrSelect(Grid, mouseButton, x, y);
        GridClick();
    };
    connect(ExportBtn, &QPushButton::clicked, this, [this] { ExportBtnClick(); });
    connect(GotoKeyBtn, &QPushButton::clicked, this, [this] { done(kKeyBoxGotoRecord); });
    connect(GotoPersonBtn, &QPushButton::clicked, this, [this] { done(kKeyBoxGotoHolder); });
    connect(EscBtn, &QPushButton::clicked, this, [this] { done(2); });

    (void)lngRegisterForm(this);
}

void TKeyBoxForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    placeNoResultsPanel();
}

// The viewport's geometry is in the grid's coordinates, which are also those of the panel as its
// child. Example: with a viewport 400 high and a hint of 24, h is 40 and the panel starts 180
// below the viewport's top.
void TKeyBoxForm::placeNoResultsPanel()
{
    const QRect area = Grid->viewport()->geometry();
    const int h = noResultsPanel->sizeHint().height() + 16;
    noResultsPanel->setGeometry(area.left() + 2, area.top() + (area.height() - h) / 2, area.width() - 4, h);
}

// Answers from the stored choice rather than from the list's current row, which is missing while
// the list is being rebuilt.
int TKeyBoxForm::category() const
{
    return m_chosenCategory;
}

// The category is stored even if the list does not offer it; the list then keeps its current row.
// FillCategories relies on this and checks the row afterwards.
void TKeyBoxForm::selectCategory(int category)
{
    m_chosenCategory = category;
    for (int i = 0; i < WhatBox->count(); ++i)
        if (WhatBox->item(i)->data(Qt::UserRole).toInt() == category)
            WhatBox->setCurrentRow(i);
}

void TKeyBoxForm::FillCategories()
{
    ShowLabel->setText(formText(TranslateFromGerman("Zeige ...").Text));
    // An empty list marks the first fill, which starts with the available keys; later fills return
    // to the category chosen last.
    const int previous = WhatBox->count() == 0 ? static_cast<int>(kbAvailableKeys) : m_chosenCategory;
    m_filling = true;
    WhatBox->clear();
    for (int c : KeyBoxCategories(shellSession().MinStockWarning)) {
        auto* item = new QListWidgetItem(formText(KeyBoxCategoryText(c)), WhatBox);
        item->setData(Qt::UserRole, c);
    }
    m_filling = false;
    selectCategory(previous);
    // The categories on offer depend on MinStockWarning, so the earlier one may be gone. Category
    // 0 then stands for no choice, and FillGrid shows no "nothing found" panel for it.
    if (WhatBox->currentRow() < 0)
        m_chosenCategory = 0;
}

void TKeyBoxForm::FillKeySystems()
{
    // The two entries at the top are not records but special ids for all systems and for items
    // without one; FillGroups tests for both.
    TComboEntries entries;
    entries.append({formText(KeyBoxText(5)), kKeyBoxAllSystems});
    entries.append({formText(KeyBoxText(4)), kKeyBoxWithoutSystem});
    const auto systems = KeySystemChoiceList(false);
    entries.append(comboEntriesOf(*systems));
    // The first fill lists every locking system; later fills keep the user's choice.
    const bool first = KSCombo->count() == 0;
    RefillComboKeepObject(KSCombo, &entries);
    if (first)
        KSCombo->setCurrentIndex(0);
}

// Offers the groups of the chosen locking system, so KSCombo must be filled and set first. With
// one of the two special entries chosen, or without an open database, just the blank entry
// remains, whose id 0 means no group filter.
void TKeyBoxForm::FillGroups()
{
    TComboEntries entries;
    entries.append({QString(), 0});
    const qint64 system = ComboSelectedObject(KSCombo, kKeyBoxAllSystems);
    if (MainDB && MainDB->isOpen() && system != kKeyBoxAllSystems && system != kKeyBoxWithoutSystem) {
        TItemList groups;
        (void)MainDB->listActiveIdsOfClass(kKindGroup, groups);
        std::vector<std::pair<QString, std::int32_t>> named;
        for (TItemValue v : groups) {
            const auto id = static_cast<std::int32_t>(v);
            if (MainDB->getKeySystem(id) == system)
                named.emplace_back(formText(MainDB->getDisplayName(id)), id);
        }
        // Compared by the user's locale, so that names with umlauts stand where the language
        // expects them and not by character code.
        std::sort(named.begin(), named.end(),
                  [](const auto& a, const auto& b) { return a.first.localeAwareCompare(b.first) < 0; });
        for (const auto& [text, id] : named)
            entries.append({text, id});
    }
    RefillComboKeepObject(GroupCombo, &entries);
}

void TKeyBoxForm::FillBuildings()
{
    const auto buildings = NewBuildingList(true, true);
    const TComboEntries entries = comboEntriesOf(*buildings);
    RefillComboKeepObject(HouseCombo, &entries);
}

// Marks the filters in use and then rebuilds the grid if refillAllowed agrees. The length field is
// marked here for cylinder categories alone; for keys FillGrid gives it the panel's colour.
void TKeyBoxForm::SeekChange()
{
    for (QLineEdit* edit : {SeekEd, SeekLockEd})
        markInUse(edit);
    if (category() >= kKeyBoxFirstCylinderCategory)
        markInUse(SeekLenEd);
    setBaseColour(GroupCombo, GroupCombo->currentIndex() > 0 ? winColorToQColor(kSeekColour)
                                                             : QApplication::palette().color(QPalette::Base));
    if (refillAllowed())
        FillGrid();
}

void TKeyBoxForm::KSComboChange()
{
    // Comes before FillGrid, which reads the group from the combo: the grid must not be filtered
    // by a list belonging to the previous system.
    FillGroups();
    if (refillAllowed())
        FillGrid();
}

// The two multi-line options exclude each other. setChecked does not emit clicked, so clearing the
// other box does not run its handler and the grid is filled once.
void TKeyBoxForm::CabsMultiLineCheckClick()
{
    if (CabsMultiLineCheck->isChecked())
        HoldersMultiLineCheck->setChecked(false);
    if (refillAllowed())
        FillGrid();
}

void TKeyBoxForm::HoldersMultiLineCheckClick()
{
    // Mirrors CabsMultiLineCheckClick: ticking this box clears the other one without a second
    // refill.
    if (HoldersMultiLineCheck->isChecked())
        CabsMultiLineCheck->setChecked(false);
    if (refillAllowed())
        FillGrid();
}

// Reads the id that FillGrid stored in column 0 of the current row. The result is 0 when the
// cursor is not on a data row, which callers take as no record.
std::int32_t TKeyBoxForm::currentRecord() const
{
    const TGridCells& cells = Grid->cells();
    return cells.isDataRow(cells.row()) ? static_cast<std::int32_t>(cells.object(0, cells.row())) : 0;
}

// The holder's id lies in column 1 of the same row, with 0 for none.
std::int32_t TKeyBoxForm::currentHolder() const
{
    const TGridCells& cells = Grid->cells();
    return cells.isDataRow(cells.row()) ? static_cast<std::int32_t>(cells.object(1, cells.row())) : 0;
}

// Gives the first data row with this id, or -1. Id 0 never matches, so having had no record before
// does not select a row without one.
int TKeyBoxForm::rowOfRecord(std::int32_t record) const
{
    const TGridCells& cells = Grid->cells();
    for (int r = cells.fixedRows(); r < cells.rowCount(); ++r)
        if (record != 0 && cells.object(0, r) == record)
            return r;
    return -1;
}

void TKeyBoxForm::GridClick()
{
    GotoKeyBtn->setEnabled(currentRecord() != 0);
    GotoPersonBtn->setEnabled(currentHolder() != 0);
}

// Follows the state that GridClick gave the buttons: the record is preferred, the holder is used
// when the row has no record, and a row with neither does nothing.
void TKeyBoxForm::GridDblClick()
{
    if (GotoKeyBtn->isEnabled())
        done(kKeyBoxGotoRecord);
    else if (GotoPersonBtn->isEnabled())
        done(kKeyBoxGotoHolder);
}

void TKeyBoxForm::ExportBtnClick()
{
    ExportGridToFile(Grid, 0, 0, this);
}

// Rebuilds the whole grid from the current filters and tries to keep the user on the same record.
// The order matters: the old record is read first, then columns, rows and cell objects are set,
// and the selection and the buttons come last.
void TKeyBoxForm::FillGrid()
{
    // This runs on each change of the search text, so the reload waits until m_throttle says it is
    // due.
    if (m_throttle.due() && MainDB && MainDB->isOpen())
        (void)MainDB->reloadDB();
    TGridCells& cells = Grid->cells();
    TGridUpdate update(cells);
    // Has to be read before the rows are cut below, because the id is stored in the grid itself.
    const std::int32_t previous = currentRecord();
    const int c = category();

    TKeyBoxFilter filter;
    filter.category = c;
    filter.name = SeekEd->text().toStdString();
    filter.lockCode = SeekLockEd->text().toStdString();
    filter.length = SeekLenEd->text().toStdString();
    filter.keySystem = static_cast<std::int32_t>(ComboSelectedObject(KSCombo, kKeyBoxAllSystems));
    filter.keyGroup = static_cast<std::int32_t>(ComboSelectedObject(GroupCombo, 0));
    filter.building = static_cast<std::int32_t>(ComboSelectedObject(HouseCombo, 0));
    filter.withKeyRings = withBunchesCheck->isChecked();
    filter.cabinetsMultiLine = CabsMultiLineCheck->isChecked();
    filter.holdersMultiLine = HoldersMultiLineCheck->isChecked();
    filter.minimumColumn = shellSession().MinStockWarning;
    m_list = BuildKeyBoxList(filter);

    const bool cylinders = m_list.cylinders;
    GotoKeyBtn->setText(formText(KeyBoxText(cylinders ? 13 : 12)));
    withBunchesCheck->setEnabled(!cylinders);
    if (cylinders)
        markInUse(SeekLenEd);
    else
        setBaseColour(SeekLenEd, SeekPanel->palette().color(QPalette::Window));
    // Both jump buttons start disabled. GridClick at the end enables the fitting ones; an empty
    // list returns before that and leaves them off.
    GotoKeyBtn->setEnabled(false);
    GotoPersonBtn->setEnabled(false);
    noResultsPanel->hide();

    // Columns and their widths.
    const int colCount = static_cast<int>(m_list.headings.size());
    // Cutting back to the heading row drops the old rows before the columns change their number
    // and meaning.
    cells.setRowCount(1);
    cells.setColCount(colCount);
    for (int col = 0; col < colCount; ++col) {
        cells.setCell(col, 0, m_list.headings[static_cast<std::size_t>(col)]);
        const bool painted = col == kKeyBoxStockColumn || col == m_list.minimumColumn;
        // The minimum column may be absent (an index below 0) or come and go between fills, so
        // unpainted columns are set back to the standard delegate explicitly.
        Grid->setItemDelegateForColumn(col, painted ? m_colourDelegate : nullptr);
    }
    // The painted columns hold the figures, which grow with the client.
    if (m_list.minimumColumn >= 0)
        keepFiguresWhole(Grid, {kKeyBoxStockColumn, m_list.minimumColumn});
    else
        keepFiguresWhole(Grid, {kKeyBoxStockColumn});
    // The widths are listed in column order, with the two optional columns inserted where they
    // occur, so this must stay in step with the headings from BuildKeyBoxList. With both optional
    // columns the fixed widths add up to 960.
    std::vector<int> widths{180, 90, 66, 130, 94};
    if (m_list.minimumColumn >= 0)
        widths.push_back(50);
    if (m_list.holdersColumn >= 0)
        widths.push_back(150);
    widths.push_back(140);
    widths.push_back(60);
    int used = 0;
    for (int w : widths)
        used += w;
    const int rest = width() - 32 - used;
    // The last column takes the remaining space. Example with 960 used: a dialog 1400 wide leaves
    // 1400 - 32 - 960 = 408; at 792 the rest is negative, so the column gets 150 and the columns
    // together are wider than the window.
    widths.push_back(rest < 50 ? 150 : rest);
    for (int col = 0; col < colCount && col < static_cast<int>(widths.size()); ++col)
        Grid->setColumnWidth(col, widths[static_cast<std::size_t>(col)]);

    // Rows.
    int rowCount = 1 + kGrowRows;
    cells.setRowCount(rowCount);
    int r = 1;
    for (const TKeyBoxRow& row : m_list.rows) {
        // Example with 45 rows: the grid starts with 21 rows including the heading, grows to 41
        // when r reaches 21 and to 61 when r reaches 41. At the end r is 46, and the final
        // setRowCount cuts the surplus.
        if (r >= rowCount) {
            rowCount += kGrowRows;
            cells.setRowCount(rowCount);
        }
        // Needs as many cells in the row as there are headings; the index is not checked.
        for (int col = 0; col < colCount; ++col)
            cells.setCell(col, r, row.cells[static_cast<std::size_t>(col)]);
        // These objects are what the other methods rely on: the record in column 0, the holder in
        // column 1, and colours in the painted columns for the delegate.
        cells.setObject(0, r, row.record);
        cells.setObject(1, r, row.holder);
        cells.setObject(kKeyBoxStockColumn, r, static_cast<TGridObject>(row.stockColour));
        if (m_list.minimumColumn >= 0)
            cells.setObject(m_list.minimumColumn, r, static_cast<TGridObject>(row.minimumColour));
        ++r;
    }
    // At least one blank data row stays below the heading, even when nothing was found and r is
    // still 1.
    cells.setRowCount(std::max(r, 2));
    SumLabel->setText(formText(m_list.sumText));

    if (m_list.rows.empty()) {
        // Row 0 is the heading, so currentRecord and currentHolder give 0 from here on.
        cells.setRow(0);
        if (c > 0) {
            noResultsPanel->setText(formText(KeyBoxText(cylinders ? 8 : 3)));
            placeNoResultsPanel();
            noResultsPanel->show();
            noResultsPanel->raise();
        }
        return;
    }
    // The earlier record is looked up again, as its row may have moved. If it is gone and there is
    // exactly one hit, that hit, in row 1, is selected so the user can jump at once; otherwise
    // nothing is selected.
    int select = rowOfRecord(previous);
    if (select < 0 && m_list.rows.size() == 1)
        select = 1;
    if (select > 0) {
        cells.setRow(select);
        cells.setSelection({0, select, colCount - 1, select});
    } else {
        cells.setRow(0);
        cells.setSelection({});
    }
    GridClick();
}

TKeyBoxForm* keyBoxForm()
{
    if (!g_keyBoxForm)
        g_keyBoxForm = new TKeyBoxForm(nullptr);
    return g_keyBoxForm.data();
}

// The QPointer becomes null with the deletion, so a later keyBoxForm() builds a new dialog.
// Calling this with no dialog made does nothing.
void FreeKeyBoxForm()
{
    delete g_keyBoxForm.data();
}

// Sets category and filters without showing the dialog or filling the grid. The locking system
// must be selected before FillGroups, which lists that system's groups, and the group after it. A
// kind that is neither of the two tested leaves the category as it was.
void PrepareKeyBoxForm(int kind, std::int32_t keySystem, std::int32_t keyGroup, const std::string& lockCode,
                       const std::string& length)
{
    TKeyBoxForm* form = keyBoxForm();
    form->FillCategories();
    if (kind == kKindKey)
        form->selectCategory(kbAllKeys);
    else if (kind == 6)
        form->selectCategory(kbAllCylinders);
    form->FillBuildings();
    form->FillKeySystems();
    ComboSelectObject(form->KSCombo, keySystem, 0);
    form->FillGroups();
    ComboSelectObject(form->GroupCombo, keyGroup, 0);
    // Without the blockers each changed text would run SeekChange and could fill the grid with a
    // half-set preset. They end with the function.
    const QSignalBlocker blockName(form->SeekEd);
    const QSignalBlocker blockLock(form->SeekLockEd);
    const QSignalBlocker blockLength(form->SeekLenEd);
    form->SeekEd->clear();
    form->SeekLockEd->setText(QString::fromStdString(lockCode));
    form->SeekLenEd->setText(QString::fromStdString(length));
}

TKeyBoxJump ShowKeyBoxForm()
{
    // Reloads first and then checks the right to print; without a user or that right the result is
    // an empty jump.
    ReloadDatabase();
    if (!gUserAuth || gUserAuth->RightDenied(UserCanPrint))
        return {};
    return ShowKeyBoxModal();
}

// Refills the lists so they match the current data, shows the dialog and then opens the page of
// the chosen record or holder. The returned jump tells the caller where it went.
TKeyBoxJump ShowKeyBoxModal()
{
    TKeyBoxForm* form = keyBoxForm();
    std::vector<TStretchImage*> images;
    for (QWidget* panel : {static_cast<QWidget*>(form->TopPanel), static_cast<QWidget*>(form->SeekPanel),
                           static_cast<QWidget*>(form->FootPanel)})
        images.push_back(CreateLogoImage(panel, 100, kGradientTop, kGradientBottom));
    form->FillCategories();
    form->FillKeySystems();
    form->FillGroups();
    // The fills come before SeekChange, because the grid's filter is read from these combos.
    form->FillBuildings();
    form->setFilling(true);
    form->SeekChange();
    form->SeekEd->setFocus();
    const int result = ShowModalTracked(form);
    form->setFilling(false);
    // The logo images are made for one showing; left in place they would pile up on the panels of
    // the reused dialog.
    for (TStretchImage* image : images)
        delete image;

    TKeyBoxJump jump;
    // Both ids are read before the grid is emptied below, since they are stored in its cells.
    const std::int32_t record = form->currentRecord();
    const std::int32_t holder = form->currentHolder();
    if ((result != kKeyBoxGotoRecord && result != kKeyBoxGotoHolder) || record == 0)
        return jump;
    form->Grid->cells().setRowCount(1);
    // The data is read afresh before the kind is looked up and the target page opens.
    ReloadDatabase();
    jump.holder = holder;
    if (result == kKeyBoxGotoRecord) {
        const std::uint8_t kind = MainDB && MainDB->isOpen() ? MainDB->getClass(record) : 0;
        jump.record = record;
        // A key or key ring in someone's hands opens as that holding; other records, or a key
        // without a holder, open on their own page. Without an open database the kind is 0 and the
        // second way is taken.
        if ((kind == kKindKey || kind == kKindKeyRing) && holder != 0) {
            jump.keyHolding = true;
            (void)ShowKeyHolding(record, holder, {}, {}, 0);
        } else {
            (void)ShowItemInItsPage(record, true);
        }
    } else if (holder != 0) {
        // For a jump to the person the holder's id is returned as the record too, so record names
        // the item whose page was opened.
        jump.record = holder;
        (void)ShowItemInItsPage(holder, true);
    }
    return jump;
}
