/*
 * Lets the user load a table, map its columns to fields, check it and import it. TImportForm owns
 * a TImportModel that holds the table, mapping and choices; handlers change the model first and
 * then redraw from it through ShowModelState, showMapping or showButtons. Two grid models read the
 * same cells, one for the fixed heading rows and one for the data. During a pass the model calls
 * back through its seams, and the form then holds repaints, disables its controls and pumps events
 * at intervals. A successful check releases the import, and a successful import closes the window.
 */
#include "import/ui/ImportForm.h"

#include "foundation/MsgDlgUnit.h"
#include "foundation/TextChars.h"
#include "foundation/ui/WaitPanelUnit.h"
#include "foundation/ui/FormTranslator.h"
#include "foundation/ui/UpDown.h"
#include "foundation/ui/QtMessagePump.h"
#include "import/ConcatCellsUnit.h"
#include "import/ImportPass.h"
#include "import/ImportTexts.h"
#include "import/ui/ConcatCellsForm.h"
#include "tables/ExcelUnit.h"
#include "tables/FieldCatalogue.h"
#include "shell/MainSettings.h"
#include "shell/ShellPages.h"
#include "shell/ui/ModalHelpers.h"
#include "shell/ui/ShellWaitPanels.h"
#include "store/CoreTexts.h"
#include "store/ItemKinds.h"
#include "store/SaveSteps.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <utility>

namespace
{

// Turns null when the form is destroyed, so it can be tested after a modal run as well as before
// making a new form.
QPointer<TImportForm> g_form;

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

// "caption|mask|caption|mask" as the name filters of a Qt file dialog.
QStringList nameFilters(const std::string& filter)
{
    QStringList parts = qs(filter).split('|');
    QStringList filters;
    // Takes the parts in pairs and drops a last caption without a mask. "Tables|*.xls;*.csv"
    // becomes "Tables (*.xls *.csv)", since Qt wants the masks in brackets with blanks between
    // them.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString masks = parts[i + 1];
        masks.replace(';', ' ');
        filters << parts[i] + " (" + masks.trimmed() + ")";
    }
    return filters;
}

std::optional<std::string> qtOpen(const std::string& title, const std::string& filter, const std::string& folder)
{
    QFileDialog dialog(QApplication::activeWindow(), qs(title), qs(folder));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(nameFilters(filter));
    if (ShowModalTracked(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

std::optional<std::string> qtSave(const std::string& title, const std::string& filter, const std::string& proposed)
{
    QFileDialog dialog(QApplication::activeWindow(), qs(title));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(nameFilters(filter));
    // A name typed without an extension gets this one, by which OpenBtnClick later tells a profile
    // from a table.
    dialog.setDefaultSuffix("ipo");
    if (!proposed.empty())
        PresetFileDialog(&dialog, proposed);
    if (ShowModalTracked(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

std::string profileFilter()
{
    return importText(9) + " (.ipo)|*.ipo";
}

// The default mapping of the kinds the main menu opens the window for.
const char* defaultFields(int kind)
{
    // The ids are in the form setMappingFromIdList takes. A kind without a list gives null, on
    // which ApplyKind changes nothing.
    switch (kind) {
    case kKindKey:
        return "147;151;149;152;155";
    case kKindPerson:
        return "166;169;170;171;172";
    case kKindDoor:
        return "135;136;137;139;144;145;141";
    case kKindHandover:
        return "191;195;1002;184;188;187;181;182;196";
    default:
        return nullptr;
    }
}

QPushButton* button(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(name);
    return b;
}

QLabel* label(QWidget* parent, const char* name, const char* caption)
{
    auto* l = new QLabel(QString::fromUtf8(caption), parent);
    l->setObjectName(name);
    return l;
}

// A combo box whose entries (names from the data) never widen the window beyond a small screen: it shows their
// start.
void narrowCombo(QComboBox* combo)
{
    // With this policy the width follows the minimum length of 12 characters set below, not the
    // longest entry.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(12);
}

} // namespace

// The file dialogs are called through this replaceable pair of functions. It is returned by
// reference, so a caller can put in its own and go back to the Qt dialogs with
// resetImportFileDialogs.
TImportFileDialogs& importFileDialogs()
{
    static TImportFileDialogs dialogs{qtOpen, qtSave};
    return dialogs;
}

void resetImportFileDialogs()
{
    importFileDialogs() = {qtOpen, qtSave};
}

// ---- grid model ------------------------------------------------------------------------------------------------

TImportGridModel::TImportGridModel(TImportModel& model, bool headOnly, QObject* parent)
    : QAbstractTableModel(parent), m_model(model), m_headOnly(headOnly)
{
}

// Counts the live table, not the size last told to the view. With 100 rows and the first data row
// at 2, the heading model has 2 rows and the data model all 100; showFixedRows hides the first two
// in the data grid. A table shorter than its heading part gives just the rows it has.
int TImportGridModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    const int rows = m_model.grid().rowCount();
    return m_headOnly ? std::min(rows, m_model.firstDataRow()) : rows;
}

int TImportGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_model.grid().colCount();
}

// Reads the cell at the moment of drawing and keeps no copy. Note the order: the table's cells are
// addressed by column first, Qt's indexes by row first.
QVariant TImportGridModel::data(const QModelIndex& index, int role) const
{
    const TGridCells& grid = m_model.grid();
    const int row = index.row(), col = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return qs(CellTextOnOneLine(grid.cell(col, row))); // drawn in one line
    case Qt::BackgroundRole:
        // Tested before the processed mark, so a heading row stays grey whatever mark its cells
        // carry.
        if (row < m_model.firstDataRow())
            return QColor(0xF0, 0xF0, 0xF0);
        if (grid.object(col, row) == kProcessedMark)
            return QColor(0xE0, 0xFF, 0xE0);
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

// Tells the view that the table changed. With the same size only the cells are redrawn, which
// keeps selection and scroll position; another size needs a full model reset, which in turn makes
// the form run showFixedRows. m_rows and m_cols hold the size last announced.
void TImportGridModel::reset()
{
    const int rows = rowCount();
    const int cols = columnCount();
    if (rows == m_rows && cols == m_cols) {
        // While repaints are held, a change of the same size is only noted here and made up for by
        // holdRepaint. A change of size is passed on even then, as the view must not work with an
        // old row count.
        m_repaintDue = m_holding;
        if (rows > 0 && cols > 0 && !m_holding)
            emit dataChanged(index(0, 0), index(rows - 1, cols - 1));
        return;
    }
    beginResetModel();
    m_rows = rows;
    m_cols = cols;
    endResetModel();
}

// Starts or ends the holding of repaints. However many changes came in meanwhile, the release
// leads to one redraw; m_holding is cleared first, or reset would only note the change again.
void TImportGridModel::holdRepaint(bool hold)
{
    m_holding = hold;
    if (!hold && std::exchange(m_repaintDue, false))
        reset();
}

// ---- the form ---------------------------------------------------------------------------------------------------

TImportForm::TImportForm(QWidget* parent) : QDialog(parent), m_model(std::make_unique<TImportModel>(FieldCatalogue))
{
    setObjectName("ImportForm");
    setWindowTitle(QString::fromUtf8(" Tabelle importieren"));
    buildControls();
    // The seams are the calls by which the model reaches the window during a pass. They capture
    // this form, so the destructor has to take them back.
    m_model->seams.pump = [this] { pumpWhenDue(); };
    m_model->seams.scrollToRow = [this](int row) { scrollToRow(row); };
    m_model->seams.passRunning = [this](bool running) { setPassRunning(running); };
    // m_progress is set only while a pass runs; a report at another time is dropped.
    m_model->seams.progress = [this](int percent) {
        if (m_progress)
            m_progress(percent, 100);
    };
    m_model->seams.refreshViews = [] { RefreshAllViews(false); };
    // The grid models are tested because the cells can change before buildControls has made both
    // or without them.
    m_model->grid().onChanged = [this] {
        if (m_gridModel)
            m_gridModel->reset();
        if (m_headModel)
            m_headModel->reset();
    };
    (void)lngRegisterForm(this);
}

// The callbacks capture this form, while the model is destroyed only after this body. Clearing
// them keeps the model's own teardown from calling into a form that is half gone.
TImportForm::~TImportForm()
{
    m_model->grid().onChanged = nullptr;
    m_model->seams = {};
}

// Builds the controls and connects them. The model must exist already, because both grid models
// take a reference to it.
void TImportForm::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QMenuBar(this);
    layout->setMenuBar(bar);
    QMenu* file = bar->addMenu(QString::fromUtf8("Datei"));
    LoadTable1 = file->addAction(QString::fromUtf8("Tabelle laden ..."), this, [this] { OpenBtnClick(); });
    LoadProfile1 =
        file->addAction(QString::fromUtf8("Felder-Zuordnung laden ..."), this, [this] { LoadProfile1Click(); });
    SaveProfile1 = file->addAction(QString::fromUtf8("Felder-Zuordnung speichern unter ..."), this,
                                   [this] { SaveProfile1Click(); });
    file->addAction(QString::fromUtf8("Fenster schließen"), this, [this] { Close1Click(); });
    QMenu* options = bar->addMenu(QString::fromUtf8("Optionen"));
    const auto check = [&](const char* caption, bool on) {
        QAction* a = options->addAction(QString::fromUtf8(caption));
        a->setCheckable(true);
        // Set before the signal is connected: takeOptions reads all the option entries, and those
        // further down the menu are not made yet.
        a->setChecked(on);
        connect(a, &QAction::toggled, this, [this] {
            takeOptions();
            m_model->changed();
            showButtons();
        });
        return a;
    };
    CreateKeys1 = check("Schlüssel erzeugen", true);
    CreatePersons1 = check("Personen erzeugen", true);
    CreateDoors1 = check("Türen erzeugen", true);
    CreateCylinders1 = check("Zylinder erzeugen", true);
    CreateBuildings1 = check("Gebäude erzeugen", true);
    CreateKeySystems1 = check("Schließanlagen erzeugen", false);
    RemoveUnlistedPersons1 = check("gespeicherte Personen löschen, falls nicht in Import-Liste enthalten", false);
    FictitiousDate2000 = check("bei Bedarf als Übergabe-Datum den 01.01.2020 nehmen", false);
    overwriteDoors1 = check("vorhandene Türen überschreiben, die keinem Gebäude zugeordnet sind", false);
    QMenu* extras = bar->addMenu(QString::fromUtf8("Extras"));
    ConcatCells1 =
        extras->addAction(QString::fromUtf8("Tabellenzellen verbinden ..."), this, [this] { ConcatCells1Click(); });
    QMenu* help = bar->addMenu(QString::fromUtf8("Hilfe"));
    help->addAction(QString::fromUtf8("Hilfe"))->setEnabled(false);

    // The file row.
    auto* fileRow = new QHBoxLayout;
    OpenBtn = button(this, "OpenBtn", "Datei öffnen");
    FnEd = new QLineEdit(this);
    FnEd->setObjectName("FnEd");
    FnEd->setReadOnly(true);
    fileRow->addWidget(OpenBtn);
    fileRow->addWidget(FnEd, 1);
    layout->addLayout(fileRow);

    // The choices and the mapping.
    ColsPanel = new QWidget(this);
    ColsPanel->setObjectName("ColsPanel");
    auto* cols = new QHBoxLayout(ColsPanel);
    cols->setContentsMargins(0, 0, 0, 0);
    auto* choices = new QVBoxLayout;
    choices->addWidget(label(ColsPanel, "TableContentLabel", "Inhalt der Tabelle:"));
    TableContentCombo = new QComboBox(ColsPanel);
    TableContentCombo->setObjectName("TableContentCombo");
    narrowCombo(TableContentCombo);
    choices->addWidget(TableContentCombo);
    choices->addWidget(label(ColsPanel, "KeysystemLabel", "Schließanlage"));
    KeysystemCombo = new QComboBox(ColsPanel);
    KeysystemCombo->setObjectName("KeysystemCombo");
    narrowCombo(KeysystemCombo);
    choices->addWidget(KeysystemCombo);
    choices->addWidget(label(ColsPanel, "HouseLabel", "Gebäude"));
    HouseCombo = new QComboBox(ColsPanel);
    HouseCombo->setObjectName("HouseCombo");
    narrowCombo(HouseCombo);
    HouseCombo->setToolTip(QString::fromUtf8("nur Türen am gewählten Gebäude zeigen"));
    choices->addWidget(HouseCombo);
    choices->addWidget(label(ColsPanel, "DateFormatLabel", "Datumsformat"));
    DateFormatCombo = new QComboBox(ColsPanel);
    DateFormatCombo->setObjectName("DateFormatCombo");
    narrowCombo(DateFormatCombo);
    choices->addWidget(DateFormatCombo);
    RecordTypeLabel = label(ColsPanel, "RecordTypeLabel", "Datensatzart");
    choices->addWidget(RecordTypeLabel);
    RecordTypeCombo = new QComboBox(ColsPanel);
    RecordTypeCombo->setObjectName("RecordTypeCombo");
    narrowCombo(RecordTypeCombo);
    choices->addWidget(RecordTypeCombo);
    choices->addStretch(1);
    cols->addLayout(choices);

    auto* stock = new QVBoxLayout;
    stock->addWidget(label(ColsPanel, "StockLabel", "Auswahl möglicher Spalten"));
    StockBox = new QListWidget(ColsPanel);
    StockBox->setObjectName("StockBox");
    stock->addWidget(StockBox);
    cols->addLayout(stock, 1);

    auto* moves = new QVBoxLayout;
    moves->addStretch(1);
    AddBtn = button(ColsPanel, "AddBtn", "hinzufügen >");
    AddBtn->setToolTip(QString::fromUtf8("Spalte hinzufügen"));
    DelBtn = button(ColsPanel, "DelBtn", "< entfernen");
    DelBtn->setToolTip(QString::fromUtf8("Spalte entfernen"));
    moves->addWidget(AddBtn);
    moves->addWidget(DelBtn);
    moves->addStretch(1);
    cols->addLayout(moves);

    auto* good = new QVBoxLayout;
    good->addWidget(label(ColsPanel, "GoodLabel", "Spalten:"));
    GoodBox = new QListWidget(ColsPanel);
    GoodBox->setObjectName("GoodBox");
    good->addWidget(GoodBox);
    cols->addLayout(good, 1);

    auto* order = new QVBoxLayout;
    order->addStretch(1);
    UpDown = new TUpDown(ColsPanel, Qt::Vertical, QSize(24, 22));
    UpDown->setObjectName("UpDown");
    // The arrows belong to the UpDown control; these are short ways to them for tooltips and
    // enabling.
    UpBtn = UpDown->UpBtn;
    DownBtn = UpDown->DownBtn;
    for (QToolButton* arrow : {UpBtn, DownBtn})
        arrow->setToolTip(QString::fromUtf8("Reihenfolge ändern"));
    order->addWidget(UpDown);
    order->addStretch(1);
    cols->addLayout(order);

    auto* run = new QVBoxLayout;
    CheckBtn = button(ColsPanel, "CheckBtn", "Prüfen");
    ImportBtn = button(ColsPanel, "ImportBtn", "Import ausführen");
    EscBtn = button(ColsPanel, "EscBtn", "Abbrechen");
    run->addWidget(CheckBtn);
    run->addWidget(ImportBtn);
    run->addStretch(1);
    run->addWidget(EscBtn);
    cols->addLayout(run);
    layout->addWidget(ColsPanel);
    // Below the columns, not in the choices' column: its long caption would widen the window beyond a small screen.
    HeadlinesCheck = new QCheckBox(QString::fromUtf8("die 1. Zeile in der Datei enthält Überschriften"), this);
    HeadlinesCheck->setObjectName("HeadlinesCheck");
    HeadlinesCheck->setChecked(true);
    layout->addWidget(HeadlinesCheck);

    // The heading rows stay in view: they sit in a grid of their own above the data rows, which scroll alone.
    auto* gridPanel = new QVBoxLayout;
    gridPanel->setSpacing(0);
    HeadGrid = new QTableView(this);
    HeadGrid->setObjectName("HeadGrid");
    HeadGrid->setSelectionMode(QAbstractItemView::NoSelection);
    HeadGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    HeadGrid->setFocusPolicy(Qt::NoFocus);
    HeadGrid->horizontalHeader()->hide();
    HeadGrid->verticalHeader()->hide();
    // HeadGrid cannot be scrolled by the user. Its hidden bar still holds a position, which
    // follows the data grid's bar through the connection below.
    HeadGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    HeadGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    HeadGrid->setWordWrap(false);
    m_headModel = new TImportGridModel(*m_model, true, this);
    HeadGrid->setModel(m_headModel);
    gridPanel->addWidget(HeadGrid);

    DataGrid = new QTableView(this);
    DataGrid->setObjectName("DataGrid");
    DataGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DataGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DataGrid->horizontalHeader()->hide();
    DataGrid->verticalHeader()->hide();
    DataGrid->setWordWrap(false);
    m_gridModel = new TImportGridModel(*m_model, false, this);
    DataGrid->setModel(m_gridModel);
    gridPanel->addWidget(DataGrid, 1);
    layout->addLayout(gridPanel, 1);
    // Connected after setModel, so the view has dealt with the reset before the rows are hidden
    // and the widths set again.
    connect(m_gridModel, &QAbstractItemModel::modelReset, this, [this] { showFixedRows(); });
    // The heading model needs this too: when only the number of heading rows changes, the data
    // model keeps its size and sends no reset.
    connect(m_headModel, &QAbstractItemModel::modelReset, this, [this] { showFixedRows(); });
    // Widths pass one way, from the data grid to the heading grid, whether the user or sizeColumns
    // changes them.
    connect(DataGrid->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int col, int, int width) { HeadGrid->setColumnWidth(col, width); });
    connect(DataGrid->horizontalScrollBar(), &QScrollBar::valueChanged, HeadGrid->horizontalScrollBar(),
            &QScrollBar::setValue);

    connect(OpenBtn, &QPushButton::clicked, this, [this] { OpenBtnClick(); });
    connect(CheckBtn, &QPushButton::clicked, this, [this] { CheckBtnClick(); });
    connect(ImportBtn, &QPushButton::clicked, this, [this] { ImportBtnClick(); });
    connect(EscBtn, &QPushButton::clicked, this, [this] { Close1Click(); });
    connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
    connect(DelBtn, &QPushButton::clicked, this, [this] { DelBtnClick(); });
    connect(UpDown, &TUpDown::stepped, this, [this](bool up) { UpDownClick(up ? -1 : 1); });
    connect(StockBox, &QListWidget::itemDoubleClicked, this, [this] { AddBtnClick(); });
    connect(GoodBox, &QListWidget::itemDoubleClicked, this, [this] { DelBtnClick(); });
    connect(StockBox, &QListWidget::currentRowChanged, this, [this] { showButtons(); });
    connect(GoodBox, &QListWidget::currentRowChanged, this, [this] { showButtons(); });
    // Unlike the combo boxes' activated, toggled also fires when the program sets the box, hence
    // the test of m_filling in the handler.
    connect(HeadlinesCheck, &QCheckBox::toggled, this, [this] { HeadlinesCheckClick(); });
    // The combo boxes use activated, which comes only from a choice by the user. Filling them or
    // setting their index from the model therefore does not write back into the model.
    connect(TableContentCombo, qOverload<int>(&QComboBox::activated), this, [this] { TableContentComboSelect(); });
    connect(KeysystemCombo, qOverload<int>(&QComboBox::activated), this, [this] { KeysystemComboChange(); });
    connect(HouseCombo, qOverload<int>(&QComboBox::activated), this, [this] {
        m_model->building = HouseCombo->currentData().toInt();
        m_model->changed();
        showButtons();
    });
    connect(DateFormatCombo, qOverload<int>(&QComboBox::activated), this, [this] {
        m_model->dateFormat = DateFormatCombo->currentText().toStdString();
        m_model->changed();
        showButtons();
    });
    connect(RecordTypeCombo, qOverload<int>(&QComboBox::activated), this, [this] {
        m_model->recordKind = RecordTypeCombo->currentData().toInt();
        m_model->changed();
        showButtons();
    });
}

// Readies the form for a new use. The order matters: the combo boxes are filled from the lists the
// model has after prepare, and ShowModelState can select only entries that are there. Returns
// whether the field catalogue was loaded; the form is set up either way.
bool TImportForm::PrepareImportForm(bool quiet)
{
    const bool loaded = LoadFieldCatalogue(FieldCatalogue, quiet);
    m_model->prepare();
    fillCombos();
    ShowModelState();
    OpenBtn->setFocus();
    return loaded;
}

// Rebuilds the lists of the combo boxes, with the model's value as the data of each entry except
// for the date formats, which are found by their text. Clearing loses the selection, so
// ShowModelState has to follow.
void TImportForm::fillCombos()
{
    m_filling = true;
    TableContentCombo->clear();
    for (const TImportChoice& c : TImportModel::kindChoices())
        TableContentCombo->addItem(qs(c.caption), c.value);
    RecordTypeCombo->clear();
    for (const TImportChoice& c : TImportModel::recordKindChoices())
        RecordTypeCombo->addItem(qs(c.caption), c.value);
    KeysystemCombo->clear();
    for (const TImportChoice& c : m_model->keySystems)
        KeysystemCombo->addItem(qs(c.caption), c.value);
    HouseCombo->clear();
    for (const TImportChoice& c : m_model->buildings)
        HouseCombo->addItem(qs(c.caption), c.value);
    DateFormatCombo->clear();
    for (const std::string& s : m_model->dateFormats)
        DateFormatCombo->addItem(qs(s));
    m_filling = false;
}

// Brings the controls in line with the model. It can be called after a failed load as well, since
// it shows whatever the model holds now.
void TImportForm::ShowModelState()
{
    m_filling = true;
    // findData gives -1 for a value that is not listed; the first entry is then shown. The date
    // format and the record type below have no such fallback and show no selection.
    TableContentCombo->setCurrentIndex(std::max(0, TableContentCombo->findData(m_model->kind())));
    KeysystemCombo->setCurrentIndex(std::max(0, KeysystemCombo->findData(m_model->keySystem)));
    HouseCombo->setCurrentIndex(std::max(0, HouseCombo->findData(m_model->building)));
    DateFormatCombo->setCurrentIndex(DateFormatCombo->findText(qs(m_model->dateFormat)));
    RecordTypeCombo->setCurrentIndex(RecordTypeCombo->findData(m_model->recordKind));
    const bool renaming = m_model->kind() == kImportRenaming;
    RecordTypeLabel->setVisible(renaming);
    RecordTypeCombo->setVisible(renaming);
    HeadlinesCheck->setChecked(m_model->headlines());
    RemoveUnlistedPersons1->setChecked(m_model->options.removeUnlistedPersons);
    FnEd->setText(qs(m_model->fileName()));
    // Cleared before the lists are rebuilt: m_filling is there for the handlers of the combo boxes
    // and the headings box, not for the lists.
    m_filling = false;
    StockBox->clear();
    for (const TImportMapEntry& e : m_model->stock())
        StockBox->addItem(qs(e.caption));
    showMapping();
    m_gridModel->reset();
    m_headModel->reset();
    // Comes after the resets, as the widths are measured from the rows and columns the views know
    // by then.
    sizeColumns();
}

void TImportForm::sizeColumns()
{
    // The headings count as well, though they are in the other grid; at most 300 pixels a column.
    const QAbstractItemView* data = DataGrid;
    // Both views are taken by their base class because QTableView makes sizeHintForColumn
    // protected. A column that needs 120 pixels for data and 180 for its heading gets 180; one
    // that needs 340 gets 300.
    const QAbstractItemView* head = HeadGrid;
    for (int c = 0; c < m_gridModel->columnCount(); ++c)
        DataGrid->setColumnWidth(c, std::min(300, std::max(data->sizeHintForColumn(c), head->sizeHintForColumn(c))));
}

// Fits the two grids together so that they look like one table. Runs after each model reset, when
// the number of heading rows or columns may be different.
void TImportForm::showFixedRows()
{
    // The heading rows show only in HeadGrid, the data rows only in DataGrid.
    const int fixed = m_headModel->rowCount();
    // Rows that were headings before have to be shown again, so the first rows are set both ways:
    // with two heading rows, 0 and 1 are hidden and 2 is shown. Only three rows are looked at,
    // which limits the heading part to three.
    for (int r = 0; r < std::min(m_gridModel->rowCount(), 3); ++r)
        DataGrid->setRowHidden(r, r < fixed);
    for (int c = 0; c < m_gridModel->columnCount(); ++c)
        HeadGrid->setColumnWidth(c, DataGrid->columnWidth(c));
    // The grid gets just the height of its rows and the frame above and below: two rows of 30 with
    // a frame of 1 make 62. Without heading rows only the frame is left.
    int height = 2 * HeadGrid->frameWidth();
    for (int r = 0; r < fixed; ++r)
        height += HeadGrid->rowHeight(r);
    HeadGrid->setFixedHeight(height);
    HeadGrid->horizontalScrollBar()->setValue(DataGrid->horizontalScrollBar()->value());
}

// Called by the model during a pass to show the row it works on. Heading rows and rows past the
// end are ignored, since the data grid has nothing to show for them.
void TImportForm::scrollToRow(int row)
{
    if (row < m_model->firstDataRow() || row >= m_gridModel->rowCount())
        return;
    // A row below the view brings it to the top: the view moves a page at a time, not a row at every row shown (each
    // move draws the whole view again).
    const QModelIndex index = m_gridModel->index(row, 0);
    if (!DataGrid->viewport()->rect().contains(DataGrid->visualRect(index))) {
        // As scrollTo(index, PositionAtTop), which counts the hidden rows above the row one by one at each page: the
        // hidden rows are the heading rows.
        QScrollBar* vertical = DataGrid->verticalScrollBar();
        // The bar counts visible rows when scrolling by item, so with two heading rows row 10 is
        // at 8. When scrolling by pixel the section position serves as it is, as hidden rows have
        // no height.
        vertical->setValue(DataGrid->verticalScrollMode() == QAbstractItemView::ScrollPerItem
                               ? row - m_headModel->rowCount()
                               : DataGrid->verticalHeader()->sectionPosition(row));
        DataGrid->horizontalScrollBar()->setValue(DataGrid->horizontalScrollBar()->minimum());
    }
    DataGrid->selectRow(row);
}

void TImportForm::pumpWhenDue()
{
    // A pass offers to pump every few rows, and its wait panel's bar at each hundredth: painting the grid each time
    // cost several times the rows' own work. Events run at most every kPassPumpMs (Cancel is read), and only then
    // does the grid draw, with the rows it has come to.
    constexpr qint64 kPassPumpMs = 50;
    // The timer is invalid at the start of a pass, so the first offer is taken at once and the
    // wait panel appears without delay.
    if (m_pumped.isValid() && m_pumped.elapsed() < kPassPumpMs)
        return;
    // Remembers whether drawing was off. Outside a pass, or while a question is open, it is on
    // already and must stay on after the pump.
    const bool held = !DataGrid->updatesEnabled();
    if (held)
        DataGrid->setUpdatesEnabled(true);
    processEventsWhileTheDisplayLives();
    if (held)
        DataGrid->setUpdatesEnabled(false);
    // Started after the events have run, so that slow drawing does not use up the interval and the
    // rows get their time before the next pump.
    m_pumped.start();
}

// Switches the window between normal use and a running pass. The call with false must follow the
// call with true, as it undoes what that one set up: held repaints, disabled drawing, disabled
// controls and the wait panel.
void TImportForm::setPassRunning(bool running)
{
    // The controls are off while the rows are worked through, and "Bitte warten" shows over the column panel.
    for (TImportGridModel* grid : {m_gridModel, m_headModel})
        if (grid)
            grid->holdRepaint(running);
    // Makes the first pump of the pass due at once, whatever the last pass left in the timer.
    m_pumped.invalidate();
    m_passRunning = running;
    // The grid draws at the pass's pumps only, not at every pump of its wait panel's bar.
    DataGrid->setUpdatesEnabled(!running);
    if (running) {
        // What is switched off here is recorded in m_disabledControls, from which the end of the
        // pass switches it on again. The wait panel is made afterwards, so the recursive call does
        // not reach its Cancel button.
        disableControlsRecursive(this, m_disabledControls);
        m_waitPanel = ShowPleaseWaitOn(ColsPanel);
        // Its Cancel stops the pass at the row it works on, as Cancel on a row's question does.
        if (m_waitPanel)
            m_waitPanel->addCancelButton(CoreText(148));
        m_progress = panelProgress(m_waitPanel.get());
        // The pass saves once, deep inside, after its rows: from then on nothing leaves it half-way.
        m_saveFollowed = std::make_unique<TPanelFollowsSave>(m_waitPanel.get(), TPanelFollowsSave::AtSaveBegin);
    } else {
        // The save follower and the progress function were both made from the panel's plain
        // pointer, so they go before the panel itself.
        m_saveFollowed.reset();
        m_progress = {};
        m_waitPanel.reset();
        reEnableControls(this, m_disabledControls, true);
    }
}

bool TImportForm::event(QEvent* event)
{
    // A box of the pass (a row's question) stands over the window: meanwhile the grid draws as it is, not only at the
    // pass's pumps.
    const QEvent::Type type = event->type();
    // A modal box blocks the window and turns drawing on; closing it turns drawing off again.
    // Outside a pass drawing is on anyway and is left alone.
    if (m_passRunning && (type == QEvent::WindowBlocked || type == QEvent::WindowUnblocked))
        DataGrid->setUpdatesEnabled(type == QEvent::WindowBlocked);
    return QDialog::event(event);
}

void TImportForm::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The window that sends this event is minimised already, so MinimizeApplication passes over it
    // and does not start a circle of events.
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        MinimizeApplication();
}

// Minimises the visible top-level windows, leaving out popups and tooltips, which are short-lived
// helpers of other windows.
void MinimizeApplication()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isWindow() && window->isVisible() && !window->isMinimized() &&
            !(window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip))
            window->showMinimized();
}

// Rebuilds the list of mapped columns and keeps the row number, not the entry. After deleting row
// 2 of five, row 2 is current again and holds the next entry, so several can be removed in turn;
// after deleting the last one the old number is out of range and is not set.
void TImportForm::showMapping()
{
    const int current = GoodBox->currentRow();
    GoodBox->clear();
    for (const TImportMapEntry& e : m_model->mapping())
        GoodBox->addItem(qs(e.caption));
    if (current >= 0 && current < GoodBox->count())
        GoodBox->setCurrentRow(current);
    showButtons();
}

// The one place that decides which buttons can be used, from the list selections and from what the
// model permits. Handlers that change either of them end here, directly or through showMapping.
void TImportForm::showButtons()
{
    AddBtn->setEnabled(StockBox->currentRow() >= 0);
    DelBtn->setEnabled(GoodBox->currentRow() >= 0 && GoodBox->count() > 0);
    UpBtn->setEnabled(GoodBox->currentRow() >= 0);
    DownBtn->setEnabled(GoodBox->currentRow() >= 0);
    CheckBtn->setEnabled(m_model->checkEnabled());
    ImportBtn->setEnabled(m_model->importEnabled());
    QFont bold = CheckBtn->font();
    // Bold type leads the user to the next step: first to opening a table, then to the check as
    // long as the import is not released.
    bold.setBold(m_model->checkEnabled() && !m_model->importEnabled());
    CheckBtn->setFont(bold);
    QFont normal = OpenBtn->font();
    normal.setBold(!m_model->tableLoaded());
    OpenBtn->setFont(normal);
}

// Copies the option menu into the model as a whole. The initial ticks send no signal, so runPass
// calls this as well before it starts.
void TImportForm::takeOptions()
{
    TImportOptions& o = m_model->options;
    o.createKeys = CreateKeys1->isChecked();
    o.createPersons = CreatePersons1->isChecked();
    o.createDoors = CreateDoors1->isChecked();
    o.createCylinders = CreateCylinders1->isChecked();
    o.createBuildings = CreateBuildings1->isChecked();
    o.createKeySystems = CreateKeySystems1->isChecked();
    o.removeUnlistedPersons = RemoveUnlistedPersons1->isChecked();
    o.fictitiousDate = FictitiousDate2000->isChecked();
    o.overwriteDoors = overwriteDoors1->isChecked();
}

// Sets up the window for a kind that has a default mapping. For another kind it returns before
// touching the model, and the window stays as PrepareImportForm left it.
void TImportForm::ApplyKind(int kind)
{
    const char* fields = defaultFields(kind);
    if (!fields)
        return;
    m_model->selectKind(kind);
    m_model->setMappingFromIdList(fields);
    m_model->showColumnHeadings();
    ShowModelState();
}

void TImportForm::OpenBtnClick()
{
    // Only a table that is already loaded is worth a question; any answer but Yes keeps it and
    // opens no file dialog.
    if (m_model->tableLoaded() && askYesCancel(importText(5)) != mrYes)
        return;
    const std::string filter = SpreadsheetFileFilter(CoreText(98), importText(9) + " (.ipo)", "*.ipo");
    const auto chosen = importFileDialogs().open(CoreText(110), filter, ImportPathSetting);
    if (!chosen)
        return;
    // The extension alone decides, whatever its case: "PLAN.IPO" is loaded as a profile, other
    // names as a table.
    if (endsWithIgnoringAsciiCase(*chosen, ".ipo"))
        (void)m_model->loadProfile(*chosen, false, false);
    else
        (void)m_model->loadTable(*chosen, false);
    // Runs whether or not the load succeeded, as the result is not looked at here and the model
    // may have changed either way.
    ShowModelState();
}

void TImportForm::LoadProfile1Click()
{
    const auto chosen = importFileDialogs().open(importText(9), profileFilter(), ImportPathSetting);
    if (!chosen)
        return;
    (void)m_model->loadProfile(*chosen, false, false);
    ShowModelState();
}

void TImportForm::SaveProfile1Click()
{
    // A profile is only written with at least one mapped column; otherwise the user gets an error
    // before any file dialog.
    if (m_model->mapping().empty()) {
        showError(importText(24));
        return;
    }
    const auto chosen = importFileDialogs().save(importText(9), profileFilter(), m_model->profileName());
    if (chosen)
        (void)m_model->saveProfile(*chosen);
}

// Runs the check or the import over the table. Both take the same way through RunImportPass and
// differ in checkOnly and in what follows.
void TImportForm::runPass(bool checkOnly)
{
    takeOptions();
    const bool ok = RunImportPass(*m_model, checkOnly, false);
    // Only a successful check releases the import. After a failed check, and after an import of
    // either result, it is locked again, so a failed import needs a new check.
    m_model->setImportEnabled(checkOnly && ok);
    m_gridModel->reset();
    m_headModel->reset();
    showButtons();
    // The window closes with Accepted only after a successful import, which is how
    // ExecuteImportForm learns of it; otherwise it stays open with the table.
    if (!checkOnly && ok)
        accept();
}

void TImportForm::CheckBtnClick()
{
    runPass(true);
}

void TImportForm::ImportBtnClick()
{
    runPass(false);
}

void TImportForm::AddBtnClick()
{
    m_model->addEntry(StockBox->currentRow());
    showMapping();
    m_gridModel->reset();
    m_headModel->reset();
}

void TImportForm::DelBtnClick()
{
    m_model->deleteEntry(GoodBox->currentRow());
    showMapping();
    m_gridModel->reset();
    m_headModel->reset();
}

void TImportForm::UpDownClick(int delta)
{
    // moveEntry returns the row where the entry now stands. showMapping would select the old
    // number again, so the new one is set after it and repeated clicks move the same entry on.
    const int row = m_model->moveEntry(GoodBox->currentRow(), delta);
    showMapping();
    GoodBox->setCurrentRow(row);
    m_gridModel->reset();
    m_headModel->reset();
}

// The new kind can bring other lists and other visible controls, so the whole form is shown anew,
// not just the buttons.
void TImportForm::TableContentComboSelect()
{
    if (m_filling)
        return;
    const int kind = TableContentCombo->currentData().toInt();
    m_model->selectKind(kind);
    ShowModelState();
}

void TImportForm::KeysystemComboChange()
{
    if (m_filling)
        return;
    m_model->keySystem = KeysystemCombo->currentData().toInt();
    // Called after the key system is set, so that the buildings can be listed for the new choice.
    // fillCombos then takes over the new list, and ShowModelState restores the selections that
    // filling has cleared.
    m_model->fillBuildings();
    m_model->changed();
    fillCombos();
    ShowModelState();
}

void TImportForm::HeadlinesCheckClick()
{
    // ShowModelState sets this box from the model, and without the test that would come back here
    // as if the user had clicked it.
    if (m_filling)
        return;
    m_model->setHeadlines(HeadlinesCheck->isChecked());
    m_gridModel->reset();
    m_headModel->reset();
    showButtons();
}

void TImportForm::ConcatCells1Click()
{
    // After Cancel the table is unchanged and nothing is redrawn; after a join the column widths
    // have to be measured again too.
    if (RunConcatCellsDialog(*m_model))
        ShowModelState();
}

void TImportForm::Close1Click()
{
    reject();
}

// The one import window of the run, without a parent. It is made on first use and again if it has
// been destroyed.
TImportForm* importForm()
{
    if (!g_form)
        g_form = new TImportForm(nullptr);
    return g_form.data();
}

// Opens the import window modally for a kind and returns true only if an import was completed. The
// form is prepared before ApplyKind, whose mapping would otherwise be set on a model that prepare
// still has to work on.
bool ExecuteImportForm(int kind)
{
    TImportForm* form = importForm();
    (void)form->PrepareImportForm(false);
    form->ApplyKind(kind);
    form->EscBtn->setEnabled(true);
    form->setWindowState(form->windowState() | Qt::WindowMaximized);
    const bool ok = ShowModalTracked(form) == QDialog::Accepted;
    // The global pointer is tested, not the local one: the form could have been destroyed while
    // the modal loop ran, and only the QPointer would show it.
    if (g_form) {
        // The form is kept for the next use, so the table is dropped and the import locked;
        // otherwise the next opening would start with the old state.
        g_form->model().clearTable();
        g_form->model().setImportEnabled(false);
        g_form->ShowModelState();
    }
    return ok;
}
