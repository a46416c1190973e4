/*
 * Runs the locking-plan import window, from loading a table to importing its data. The loaded
 * table sits in m_sheet, which analyses it; showSheet copies it into the visible grid, while
 * cellColor and the tooltips ask m_sheet about single cells. ShowStep leads the user through three
 * steps: load, look over the analysis, then set options and import. New cell definitions run the
 * analysis again and lead back to the second step. The options last between uses in remembered(),
 * and ExecuteImportPlanForm reads and saves the definition settings around the dialog.
 */
#include "import/ui/ImportPlanForm.h"

#include "shell/ui/ModalHelpers.h"
#include "foundation/ui/WindowActivation.h"
#include "foundation/LngUnit.h"
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/StringList.h"
#include "foundation/ui/FormTranslator.h"
#include "foundation/ui/WaitPanelUnit.h"
#include "foundation/ui/WinColor.h"
#include "import/ui/ImportPlanDefForm.h"
#include "tables/ExcelUnit.h"
#include "tables/FileRefusals.h"
#include "tables/GridHelpers.h"
#include "shell/KeySystemList.h"
#include "shell/ProgramFiles.h"
#include "shell/ui/ComboHelpers.h"
#include "shell/ui/ShellWaitPanels.h"
#include "shell/ui/WindowPlacement.h"
#include "tables/ui/StringGrid.h"
#include "store/CoreTexts.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>

#include <filesystem>
#include <memory>

namespace
{

// The colours are written blue, green, red: 0x17CDFF has red FF, green CD and blue 17, and
// winColorToQColor makes the QColor. The legend and cellColor share these constants, so a colour
// changed here stays explained in the window.
constexpr std::uint32_t kGreenBar = 0xB0D0B0;
constexpr std::uint32_t kAutoTitleColour = 0xAFAFFF;
constexpr std::uint32_t kDataColour = 0xF0FFE8;
constexpr std::uint32_t kMatrixColour = 0xFFE0E0;
constexpr std::uint32_t kManualGroupColour = 0x17CDFF;
constexpr std::uint32_t kSelectedColour = 0xC56A31;
constexpr int kPlanMaxColumnWidth = 200;

// Holds the replacement for the file dialogs. While it is empty the handlers use chooseWithDialog;
// a chooser that is set gets the kind and the proposed file, and an empty answer counts as
// cancelled.
TPlanFormFileChooser& fileChooser()
{
    static TPlanFormFileChooser chooser;
    return chooser;
}

// What the window keeps between its uses: the options as the user left them.
struct TRemembered {
    TPlanImportOptions options;
    // False until an import is first started; until then PrepareImportPlanForm leaves the check
    // boxes as the constructor set them.
    bool known = false;
};
TRemembered& remembered()
{
    static TRemembered r;
    return r;
}

// "caption|mask|caption|mask" as a Qt file-dialog filter: the caption without its own bracketed part, the masks
// as blank-separated patterns.
QString qtFilter(const std::string& filter)
{
    // For example "Tabellen (*.xls)|*.xls;*.csv|Alle|*.*" becomes "Tabellen (*.xls *.csv);;Alle
    // (*.*)". A last caption without a mask is dropped.
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString caption = parts[i];
        if (const qsizetype bracket = caption.indexOf(" ("); bracket > 0)
            caption.truncate(bracket);
        const QStringList masks = parts[i + 1].split(';', Qt::SkipEmptyParts);
        out << caption + " (" + masks.join(' ') + ")";
    }
    return out.join(";;");
}

std::string chooseWithDialog(TPlanFileDialog kind, const std::string& preset, QWidget* parent)
{
    const TActivationReturn giveBack(nullptr, parent);
    QString file;
    const QString dir = QString::fromStdString(preset);
    switch (kind) {
    case TPlanFileDialog::OpenSheet:
        file = QFileDialog::getOpenFileName(parent, QString::fromStdString(CoreText(110)), dir,
                                            qtFilter(SpreadsheetFileFilter(CoreText(98), "", "")));
        break;
    case TPlanFileDialog::OpenDefs:
        file = QFileDialog::getOpenFileName(parent, {}, dir, "Definition (*.pis)");
        break;
    case TPlanFileDialog::SaveDefs:
        file = QFileDialog::getSaveFileName(parent, {}, dir, "Definition (*.pis)");
        // The ending is added only when the name has none: "plan" becomes "plan.PIS", while
        // "plan.v2" stays. The empty name of a cancelled dialog must stay empty, or the caller
        // would take ".PIS" for a chosen file.
        if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty())
            file += ".PIS";
        break;
    case TPlanFileDialog::SaveSheet:
        file = QFileDialog::getSaveFileName(parent, QString::fromStdString(TranslateFromGerman("Speichern unter").Text),
                                            dir, "XLS (*.xls)");
        if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty())
            file += ".xls";
        break;
    }
    return file.toStdString();
}

// Paints the grid's cells in the colours the form gives them, asked for anew at each drawing, so a
// changed analysis needs only a repaint here. Cells without a colour go through Qt's own drawing.
class TPlanCellDelegate : public QStyledItemDelegate
{
public:
    TPlanCellDelegate(TImportPlanForm* form) : QStyledItemDelegate(form), m_form(form) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QColor colour = m_form->cellColor(index.column(), index.row());
        if (!colour.isValid()) {
            // Only the current cell shows as selected; the view's row selection does not.
            QStyleOptionViewItem plain(option);
            plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
            QStyledItemDelegate::paint(painter, plain, index);
            return;
        }
        painter->save();
        painter->fillRect(option.rect, colour);
        const bool selected = colour == winColorToQColor(kSelectedColour);
        painter->setPen(selected ? QColor(Qt::white) : option.palette.color(QPalette::Text));
        const QRect text = option.rect.adjusted(2, 2, -1, -1);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }

private:
    TImportPlanForm* m_form;
};

void setPanelColour(QWidget* panel, const QColor& colour)
{
    panel->setAutoFillBackground(true);
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, colour);
    panel->setPalette(p);
}

// A bgr of 0 stands for yellow, which cellColor gives to ManualColumn cells and which has no
// constant of its own.
QLabel* legend(QWidget* parent, std::uint32_t bgr, const char* text)
{
    auto* label = new QLabel(text, parent);
    label->setAutoFillBackground(true);
    QPalette p = label->palette();
    p.setColor(QPalette::Window, bgr == 0 ? QColor(Qt::yellow) : winColorToQColor(bgr));
    label->setPalette(p);
    label->setContentsMargins(4, 1, 4, 1);
    return label;
}

// A combo box whose entries (names from the data) never widen its row beyond the window: it shows their start.
void fitToRow(QComboBox* combo)
{
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(8);
}

} // namespace

void setPlanFileChooser(TPlanFormFileChooser chooser)
{
    fileChooser() = std::move(chooser);
}

// Builds the window without data; PrepareImportPlanForm must fill the combos before it is shown.
// The layout has to exist before buildMenus, which hangs the menu bar into layout().
TImportPlanForm::TImportPlanForm(QWidget* parent) : QDialog(parent), m_sheet(nullptr)
{
    setObjectName("ImportPlanForm");
    setWindowTitle("Schließplan importieren");
    setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildMenus(this);

    FilePanel = new QFrame(this);
    FilePanel->setObjectName("FilePanel");
    auto* fileLayout = new QHBoxLayout(FilePanel);
    OpenBtn = new QPushButton("Tabelle laden", FilePanel);
    OpenBtn->setObjectName("OpenBtn");
    connect(OpenBtn, &QPushButton::clicked, this, [this] { OpenBtnClick(); });
    fileLayout->addWidget(OpenBtn, 0, Qt::AlignTop);
    fileLayout->addStretch(1);
    // The legend in two rows: in one it would make the window wider than a small screen.
    auto* legends = new QGridLayout();
    legends->addWidget(legend(FilePanel, kAutoTitleColour, "= automatisch erkannter Titel"), 0, 0);
    legends->addWidget(legend(FilePanel, kDataColour, "= Daten"), 0, 1);
    legends->addWidget(legend(FilePanel, kMatrixColour, "= Schließmatrix (GS-Kreuztabelle)"), 0, 2);
    legends->addWidget(legend(FilePanel, 0, "= manuelle Definition Türen/Zyl./ES"), 1, 0);
    legends->addWidget(legend(FilePanel, kManualGroupColour, "= manuelle Definition GS"), 1, 1, 1, 2);
    fileLayout->addLayout(legends);
    layout->addWidget(FilePanel);

    InfoPanel = new QFrame(this);
    InfoPanel->setObjectName("InfoPanel");
    auto* infoLayout = new QHBoxLayout(InfoPanel);
    InfoLabel = new QLabel(InfoPanel);
    InfoLabel->setObjectName("InfoLabel");
    infoLayout->addWidget(InfoLabel, 1);
    ContinueBtn = new QPushButton("Fortsetzen", InfoPanel);
    ContinueBtn->setObjectName("ContinueBtn");
    connect(ContinueBtn, &QPushButton::clicked, this, [this] { ContinueBtnClick(); });
    infoLayout->addWidget(ContinueBtn);
    layout->addWidget(InfoPanel);

    Grid = new TStringGrid(this, 2, 40);
    Grid->setObjectName("Grid");
    Grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    Grid->setItemDelegate(new TPlanCellDelegate(this));
    Grid->setMouseTracking(true);
    Grid->viewport()->installEventFilter(this);
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The right button first makes the cell under the mouse current, since the popup's commands
    // for defining and copying work on the current cell. Row 0 and column 0 are headings and leave
    // the current cell unchanged.
    Grid->onMouseDown = [this](Qt::MouseButton button, int x, int y) {
        if (button != Qt::RightButton)
            return;
        const int row = Grid->rowAtY(y);
        const int col = Grid->colAtX(x);
        if (row >= 1 && col >= 1)
            Grid->setCurrentIndex(Grid->model()->index(row, col));
    };
    connect(Grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { GridPopup->popup(Grid->viewport()->mapToGlobal(p)); });
    // The current cell gets its colour from cellColor, so a move repaints the viewport: the cell
    // just left must get its own colour back.
    connect(Grid->selectionModel(), &QItemSelectionModel::currentChanged, Grid->viewport(),
            qOverload<>(&QWidget::update));
    layout->addWidget(Grid, 1);

    OptionsPanel = new QFrame(this);
    OptionsPanel->setObjectName("OptionsPanel");
    auto* options = new QVBoxLayout(OptionsPanel);
    auto* combos = new QHBoxLayout();
    combos->addWidget(new QLabel("Schließanlage", OptionsPanel));
    KeysystemCombo = new QComboBox(OptionsPanel);
    KeysystemCombo->setObjectName("KeysystemCombo");
    fitToRow(KeysystemCombo);
    combos->addWidget(KeysystemCombo, 1);
    combos->addWidget(new QLabel("Gebäude", OptionsPanel));
    HouseCombo = new QComboBox(OptionsPanel);
    HouseCombo->setObjectName("HouseCombo");
    fitToRow(HouseCombo);
    HouseCombo->setToolTip("nur Türen am gewählten Gebäude zeigen");
    combos->addWidget(HouseCombo, 1);
    combos->addWidget(new QLabel("Zylinder-Benennung", OptionsPanel));
    CylNameCombo = new QComboBox(OptionsPanel);
    CylNameCombo->setObjectName("CylNameCombo");
    fitToRow(CylNameCombo);
    combos->addWidget(CylNameCombo, 1);
    options->addLayout(combos);
    auto check = [this, options](const char* name, const char* text, bool checked) {
        auto* box = new QCheckBox(text, OptionsPanel);
        box->setObjectName(name);
        box->setChecked(checked);
        options->addWidget(box);
        return box;
    };
    AddKeyCountsCheck =
        check("AddKeyCountsCheck", "Schlüsselanzahl gleicher Schlüssel aus allen Zeilen addieren", true);
    IgnoreZeroCountCheck = check("IgnoreZeroCountCheck", "Schlüssel und Zylinder mit Menge 0 ignorieren", false);
    AddImportCountToOldCountCheck =
        check("AddImportCountToOldCountCheck", "Mengenangaben zu vorhandenen Mengen addieren", false);
    InformAboutNewItemsCheck1 = check("InformAboutNewItemsCheck1", "neue Zylinder und Türen melden", false);
    SeekByPosCheck1 = check("SeekByPosCheck1",
                            "vorhandene Zylinder und Türen nicht anhand ihrer Namen, sondern anhand der Positionen "
                            "suchen",
                            false);
    ImportBtn = new QPushButton("Import ausführen", OptionsPanel);
    ImportBtn->setObjectName("ImportBtn");
    connect(ImportBtn, &QPushButton::clicked, this, [this] { ImportBtnClick(); });
    auto* buttonRow = new QHBoxLayout();
    buttonRow->addStretch(1);
    buttonRow->addWidget(ImportBtn);
    options->addLayout(buttonRow);
    layout->addWidget(OptionsPanel);
    // Measured once here, because ShowStep squeezes the panel to one pixel outside step 2 and
    // needs this height to open it again.
    m_optionsHeight = OptionsPanel->sizeHint().height();

    // The activated signal comes only from the user's choice, not from setCurrentIndex, so code
    // that selects a system has to call KeysystemChanged itself.
    connect(KeysystemCombo, qOverload<int>(&QComboBox::activated), this, [this] { KeysystemChanged(); });
    resize(1000, 700);
    FitSizeToScreen(this);
    lngRegisterForm(this, lngGerman);
    SetUpPlanTerms(m_sheet.Terms);
}

void TImportPlanForm::buildMenus(QWidget* menuParent)
{
    auto* bar = new QMenuBar(menuParent);
    bar->setObjectName("MainMenu");
    layout()->setMenuBar(bar);
    auto add = [this](QMenu* menu, const char* name, const char* text, void (TImportPlanForm::*handler)()) {
        QAction* action = menu->addAction(text);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return action;
    };
    QMenu* file = bar->addMenu("Datei");
    add(file, "Open1", "Tabelle laden ...", &TImportPlanForm::OpenBtnClick);
    add(file, "SaveSheetAs1", "Tabelle speichern unter ...", &TImportPlanForm::SaveSheetAs1Click);
    file->addSeparator();
    add(file, "LoadDefs1", "Bereichsdefinitionen laden ...", &TImportPlanForm::LoadDefs1Click);
    add(file, "SaveDefsAs1", "Bereichsdefinitionen speichern unter ...", &TImportPlanForm::SaveDefsAs1Click);
    add(file, "ClearDefs1", "Alle Bereichsdefinitionen entfernen", &TImportPlanForm::ClearDefs1Click);
    file->addSeparator();
    QAction* close = file->addAction("Fenster schließen");
    close->setObjectName("Close1");
    connect(close, &QAction::triggered, this, [this] { done(mrCancel); });
    QMenu* edit = bar->addMenu("Bearbeiten");
    add(edit, "TiltTable1", "Tabelle kippen/drehen", &TImportPlanForm::TiltTable1Click);
    add(edit, "CellSplit1", "Zell-Aufzählungen zu Zeilen", &TImportPlanForm::CellSplit1Click);
    QMenu* opts = bar->addMenu("Optionen");
    MultiCylsPerDoor1 = opts->addAction("mehrere Zylinder pro Tür zulassen");
    MultiCylsPerDoor1->setObjectName("MultiCylsPerDoor1");
    MultiCylsPerDoor1->setCheckable(true);
    WantDoubleDoors1 = opts->addAction("gleichnamige Türen mit unterschiedlicher Pos. doppelt erzeugen");
    WantDoubleDoors1->setObjectName("WantDoubleDoors1");
    WantDoubleDoors1->setCheckable(true);
    WantDoubleDoors1->setChecked(true);
    QMenu* help = bar->addMenu("Hilfe");
    QAction* helpPage = add(help, "Help1", "Hilfe-Seite (Homepage)", &TImportPlanForm::Help1Click);
    helpPage->setShortcut(Qt::Key_F1);
    addAction(helpPage);

    GridPopup = new QMenu(this);
    GridPopup->setObjectName("GridPopup");
    add(GridPopup, "CellContainsWhat1", "aktive Zelle enthält ... (Bereichsdefinition)",
        &TImportPlanForm::CellContainsWhat1Click);
    add(GridPopup, "ClearDefs2", "Alle Bereichsdefinitionen entfernen", &TImportPlanForm::ClearDefs1Click);
    add(GridPopup, "CopyCell1", "Zelle kopieren", &TImportPlanForm::CopyCell1Click);
}

// Brings the form to step 0 and fills the combos. What the user set for the last import comes back
// from remembered(), except the building, which KeysystemChanged chooses.
void TImportPlanForm::PrepareImportPlanForm()
{
    m_sheet.Prepare();
    showSheet();
    setPanelColour(FilePanel, palette().color(QPalette::Button));
    setPanelColour(InfoPanel, winColorToQColor(kGreenBar));
    setPanelColour(OptionsPanel, palette().color(QPalette::Button));
    ShowStep(0);

    // -1 means there is no system to look for. The remembered one may no longer be in the list;
    // then, as on first use, the first entry is taken, or none if the list is empty.
    const qint64 previousSystem = remembered().known ? remembered().options.KeySystemID : -1;
    KeysystemCombo->clear();
    const std::unique_ptr<TStringList> systems = KeySystemChoiceList(false);
    for (int i = 0; i < systems->count(); ++i)
        addComboEntry(KeysystemCombo, QString::fromStdString((*systems)[i]), systems->objectInt(i));
    if (previousSystem < 0 || !ComboSelectObjectOrIndex(KeysystemCombo, previousSystem, false))
        KeysystemCombo->setCurrentIndex(KeysystemCombo->count() > 0 ? 0 : -1);
    KeysystemChanged();

    CylNameCombo->clear();
    // The order matters: options() stores the entry's position as CylinderNaming and the position
    // is set back below, so text 8 is naming 0 and text 26 is naming 5.
    for (int n : {8, 14, 15, 16, 25, 26})
        CylNameCombo->addItem(QString::fromStdString(PlanUnitText(n)));
    const TPlanImportOptions& o = remembered().options;
    CylNameCombo->setCurrentIndex(remembered().known ? o.CylinderNaming : 0);
    if (remembered().known) {
        AddKeyCountsCheck->setChecked(o.AddCounts);
        IgnoreZeroCountCheck->setChecked(o.IgnoreZeroCount);
        AddImportCountToOldCountCheck->setChecked(o.AddToOldCount);
        InformAboutNewItemsCheck1->setChecked(o.InformAboutNewItems);
        SeekByPosCheck1->setChecked(o.SeekByPos);
        MultiCylsPerDoor1->setChecked(o.MultiCylsPerDoor);
        WantDoubleDoors1->setChecked(o.WantDoubleDoors);
    }
    // showAnalysis enables the button once a plan has been recognised in a table.
    ImportBtn->setEnabled(false);
    OpenBtn->setFocus();
}

// Step 0 waits for a table, step 1 shows the analysis with ContinueBtn, and step 2 opens the
// options. The green bar marks where the user is to look: InfoPanel in steps 0 and 1, OptionsPanel
// in step 2. The method tests no conditions, so its callers must keep the order.
void TImportPlanForm::ShowStep(int step)
{
    m_step = step;
    setPanelColour(FilePanel, palette().color(QPalette::Button));
    setPanelColour(InfoPanel, step == 2 ? palette().color(QPalette::Button) : winColorToQColor(kGreenBar));
    setPanelColour(OptionsPanel, step == 2 ? winColorToQColor(kGreenBar) : palette().color(QPalette::Button));
    OptionsPanel->setFixedHeight(step == 2 ? m_optionsHeight : 1);
    InfoLabel->setText(QString::fromStdString(PlanUnitText(step == 0 ? 4 : step == 1 ? 24 : 6)));
    ContinueBtn->setVisible(step == 1);
}

// Rebuilds the building choice after a change of system and after each analysis, because the
// entries depend on whether the table has a building column. The earlier choice is kept by its
// position in the list, not by the building. Without a chosen system the list stays empty.
void TImportPlanForm::KeysystemChanged()
{
    if (KeysystemCombo->currentIndex() < 0) {
        HouseCombo->clear();
        return;
    }
    const int previous = HouseCombo->currentIndex();
    HouseCombo->clear();
    addComboEntry(HouseCombo, "-", 0);
    const std::unique_ptr<TStringList> buildings = NewBuildingList(false, true);
    for (int i = 0; i < buildings->count(); ++i)
        addComboEntry(HouseCombo, QString::fromStdString((*buildings)[i]), buildings->objectInt(i));
    // With a building column an extra entry goes on top and is chosen unless a later one was
    // chosen before. It carries 0 just like "-", so options() yields the same DefaultBuilding for
    // both.
    if (m_sheet.Terms.ColIndex[pcBuilding] > 0) {
        HouseCombo->insertItem(0, QString::fromStdString(CoreText(89)), QVariant::fromValue<qint64>(0));
        HouseCombo->setCurrentIndex(previous > 0 && previous < HouseCombo->count() ? previous : 0);
    } else if ((previous <= 0) && HouseCombo->count() >= 2) {
        // With no earlier choice the first building is preferred to "-": on the first call with
        // three buildings, previous is -1 and the count is 4, so index 1 is taken.
        HouseCombo->setCurrentIndex(1);
    } else {
        // The earlier position is kept while the list still reaches that far; position 5 in a list
        // of 4 falls back to "-".
        HouseCombo->setCurrentIndex(previous >= 0 && previous < HouseCombo->count() ? previous : 0);
    }
}

// The visible grid holds a copy, so a change to m_sheet.Grid shows only after this call. The
// repaint also brings up the cell colours, which come from m_sheet and not from the copied cells.
void TImportPlanForm::showSheet()
{
    CopyGrid(m_sheet.Grid, Grid->cells());
    Grid->clearSelection();
    Grid->viewport()->update();
}

// Fits the columns to their contents but cuts them at the maximum, so one long text cannot fill
// the view: 350 pixels become 200, while 120 stay.
void TImportPlanForm::sizeColumns()
{
    Grid->resizeColumnsToContents();
    for (int c = 0; c < Grid->model()->columnCount(); ++c)
        if (Grid->columnWidth(c) > kPlanMaxColumnWidth)
            Grid->setColumnWidth(c, kPlanMaxColumnWidth);
}

// Loads a table and shows its analysis. A failed load returns before showSheet, so the visible
// grid, the step and the import button stay as they were.
bool TImportPlanForm::LoadSheetFile(const std::string& fileName)
{
    bool loaded = false;
    std::string refusal;
    {
        // The panel lives only in this block. Messages are pumped once before the load so that the
        // panel can be painted before the thread is busy.
        const std::unique_ptr<IWaitPanel> wait = ShowPleaseWaitOn(this);
        ProcessMessagesCounted();
        loaded = m_sheet.LoadSheetFile(fileName, &refusal);
    }
    // The refusal's box once the wait panel is gone, not over it.
    if (!refusal.empty())
        ShowFileRefused(fileName, refusal);
    if (!loaded)
        return false;
    showSheet();
    sizeColumns();
    showAnalysis();
    return true;
}

void TImportPlanForm::AnalyseLoadedSheet()
{
    m_sheet.AnalyseLoadedSheet();
    showAnalysis();
}

// Shows the outcome of an analysis and goes to step 1, even from step 2: after new definitions the
// user sees the result and has to press ContinueBtn again. The buildings are listed anew because
// the analysis may have found or lost their column.
void TImportPlanForm::showAnalysis()
{
    showSheet();
    ImportBtn->setEnabled(m_sheet.Recognised);
    KeysystemChanged();
    ProcessMessagesCounted();
    ShowStep(1);
}

void TImportPlanForm::currentCell(int& col, int& row) const
{
    const QModelIndex index = Grid->currentIndex();
    col = index.isValid() ? index.column() : -1;
    row = index.isValid() ? index.row() : -1;
}

// The order decides: the current cell is shown as selected whatever its role, and its role colour
// returns when the user moves on. The invalid colour for headings and cells without a role tells
// TPlanCellDelegate to draw them the usual way.
QColor TImportPlanForm::cellColor(int col, int row) const
{
    if (col < 1 || row < 1)
        return {};
    int currentCol = -1;
    int currentRow = -1;
    currentCell(currentCol, currentRow);
    if (col == currentCol && row == currentRow)
        return winColorToQColor(kSelectedColour);
    switch (m_sheet.CellRole(col, row)) {
    case TPlanCellRole::AutoTitle:
        return winColorToQColor(kAutoTitleColour);
    case TPlanCellRole::Data:
        return winColorToQColor(kDataColour);
    case TPlanCellRole::Matrix:
        return winColorToQColor(kMatrixColour);
    case TPlanCellRole::ManualColumn:
        return QColor(Qt::yellow);
    case TPlanCellRole::ManualGroup:
        return winColorToQColor(kManualGroupColour);
    case TPlanCellRole::None:
        break;
    }
    return {};
}

TPlanImportOptions TImportPlanForm::options() const
{
    TPlanImportOptions o;
    o.CylinderNaming = std::max(0, CylNameCombo->currentIndex());
    o.AddCounts = AddKeyCountsCheck->isChecked();
    o.SeekByPos = SeekByPosCheck1->isChecked();
    o.WantDoubleDoors = WantDoubleDoors1->isChecked();
    o.MultiCylsPerDoor = MultiCylsPerDoor1->isChecked();
    o.IgnoreZeroCount = IgnoreZeroCountCheck->isChecked();
    o.InformAboutNewItems = InformAboutNewItemsCheck1->isChecked();
    o.AddToOldCount = AddImportCountToOldCountCheck->isChecked();
    o.KeySystemID = static_cast<std::int32_t>(ComboSelectedObject(KeysystemCombo, 0));
    // Without a usable choice the import goes to key system 1, not to an ID of 0 or less.
    if (o.KeySystemID <= 0)
        o.KeySystemID = 1;
    o.DefaultBuilding = static_cast<std::int32_t>(ComboSelectedObject(HouseCombo, 0));
    return o;
}

// Answers the viewport's tooltip event with the hint for the cell under the mouse. Returning true
// keeps the grid from handling the event as well; an empty hint, which headings also give, removes
// a tooltip still showing from another cell.
bool TImportPlanForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Grid->viewport() && event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int row = Grid->rowAtY(help->pos().y());
        const int col = Grid->colAtX(help->pos().x());
        const std::string hint = row >= 1 && col >= 1 ? m_sheet.CellHint(col, row) : std::string();
        if (hint.empty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), QString::fromStdString(hint), Grid->viewport());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TImportPlanForm::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Minimising one window minimises the whole application.
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != this && top->isVisible())
                top->showMinimized();
}

// ---- handlers ----

void TImportPlanForm::OpenBtnClick()
{
    // Off while the dialog and the load process messages, so that a second click cannot start
    // another load inside this one.
    OpenBtn->setEnabled(false);
    const std::string file = fileChooser() ? fileChooser()(TPlanFileDialog::OpenSheet, OpenDialogFile)
                                           : chooseWithDialog(TPlanFileDialog::OpenSheet, OpenDialogFile, this);
    if (!file.empty()) {
        // Kept even if the load fails, so the next dialog starts at the same file. The proposal
        // for saving changes only after a successful load: "plan.xls" then proposes "plan.csv" in
        // the same folder.
        OpenDialogFile = file;
        if (LoadSheetFile(file))
            SaveDialogFile = std::filesystem::path(file).replace_extension(".csv").string();
    }
    OpenBtn->setEnabled(true);
}

void TImportPlanForm::ContinueBtnClick()
{
    // Entry 0 is then the one KeysystemChanged put on top for the building column, so step 2
    // starts with it whatever was chosen before.
    if (m_sheet.Terms.ColIndex[pcBuilding] > 0 && HouseCombo->count() > 0)
        HouseCombo->setCurrentIndex(0);
    ShowStep(2);
}

void TImportPlanForm::ImportBtnClick()
{
    const TPlanImportOptions o = options();
    // Remembered before the run, so the choices come back even if nothing was imported.
    remembered() = {o, true};
    // The controls are off while the run writes, but not the window: the wait panel's Cancel, laid over it, must
    // take its click.
    std::unique_ptr<TControlList> disabled;
    disableControlsRecursive(this, disabled);
    const TPlanImportOutcome outcome = RunPlanImport(m_sheet, o);
    // Needed whatever the outcome: unless the data was imported the window stays open, and the
    // user must be able to change the options and try again.
    reEnableControls(this, disabled, true);
    if (outcome == TPlanImportOutcome::Imported)
        done(mrOk);
}

void TImportPlanForm::CellContainsWhat1Click()
{
    int col = -1;
    int row = -1;
    currentCell(col, row);
    if (col < 1 || row < 1)
        return;
    // The dialog writes into m_sheet.manual() itself, after which the recognised areas no longer
    // match the definitions and the sheet is analysed anew. A cancelled dialog has changed nothing
    // and needs no analysis.
    if (ShowPlanDefForm(m_sheet.manual(), m_sheet.Terms, m_sheet.Grid, col, row, this)) {
        AnalyseLoadedSheet();
    }
}

void TImportPlanForm::ClearDefs1Click()
{
    if (askYesCancel(PlanUnitText(23)) != mrYes)
        return;
    m_sheet.manual().Clear();
    AnalyseLoadedSheet();
}

void TImportPlanForm::LoadDefs1Click()
{
    const std::string file = fileChooser() ? fileChooser()(TPlanFileDialog::OpenDefs, PISOpenDialogFile)
                                           : chooseWithDialog(TPlanFileDialog::OpenDefs, PISOpenDialogFile, this);
    if (file.empty())
        return;
    TIndiDefList& defs = m_sheet.manual();
    // A refused file is reported with its reason; the remembered file names and the analysis stay
    // as they were.
    if (std::string reason; !defs.LoadFromFile(file, &reason)) {
        ShowFileRefused(file, reason);
        return;
    }
    defs.LastDefFile = file;
    PISSaveDialogFile = file;
    AnalyseLoadedSheet();
}

void TImportPlanForm::SaveDefsAs1Click()
{
    const std::string file = fileChooser() ? fileChooser()(TPlanFileDialog::SaveDefs, PISSaveDialogFile)
                                           : chooseWithDialog(TPlanFileDialog::SaveDefs, PISSaveDialogFile, this);
    if (file.empty())
        return;
    if (SaveDefsAs(m_sheet.manual(), file))
        PISOpenDialogFile = file;
    else
        showError(CoreText(134));
}

void TImportPlanForm::CopyCell1Click()
{
    int col = -1;
    int row = -1;
    currentCell(col, row);
    const std::string text = m_sheet.Grid.cell(col, row);
    if (!text.empty())
        QApplication::clipboard()->setText(QString::fromStdString(text));
}

void TImportPlanForm::TiltTable1Click()
{
    int col = -1;
    int row = -1;
    currentCell(col, row);
    // Without a current cell, or with one in a heading, the position handed over is raised to 1:
    // -1 and 0 both become 1.
    TiltGrid(m_sheet.Grid, std::max(col, 1), std::max(row, 1));
    showSheet();
    sizeColumns();
    // What was recognised so far belongs to the old layout, so it is reset and the matrix codes
    // are built again. The last repaint is needed because showSheet ran before this and the
    // colours have changed since.
    m_sheet.ResetDetection();
    m_sheet.BuildMatrixCodes();
    Grid->viewport()->update();
}

void TImportPlanForm::CellSplit1Click()
{
    int col = -1;
    int row = -1;
    currentCell(col, row);
    if (col < 1)
        return;
    SplitGridColumnCells(m_sheet.Grid, col);
    showSheet();
}

void TImportPlanForm::SaveSheetAs1Click()
{
    const std::string file = fileChooser() ? fileChooser()(TPlanFileDialog::SaveSheet, SaveDialogFile)
                                           : chooseWithDialog(TPlanFileDialog::SaveSheet, SaveDialogFile, this);
    if (file.empty())
        return;
    // Writes the table as it now stands, with tilting and splitting, not the file it was loaded
    // from.
    if (ExportGridCellsToSpreadsheet(&m_sheet.Grid, 1, 1, file, kSheetFormatByName) != TGridExportResult::Written)
        showError(CoreText(134));
}

void TImportPlanForm::Help1Click()
{
    (void)OpenWebLink(CoreText(67) + PlanUnitText(3));
}

// ---- entry ----

void ForgetPlanImportChoices()
{
    // Clears the options and known together, so the next window starts from its defaults again.
    remembered() = {};
}

// Opens the window and returns true only when it closed after an import. The plan language must be
// loaded first; if its file cannot be loaded, the call ends before the definitions are touched.
bool ExecuteImportPlanForm()
{
    if (!PlanLanguageLoaded()) {
        const std::string path = DefaultPlanLanguageFile();
        if (!LoadPlanLanguage(path)) {
            (void)showFileNotFound(path);
            return false;
        }
    }
    // Asked before IndiDefs() is called: the settings are read only when there was no list yet, so
    // definitions kept from an earlier use are not overwritten.
    const bool fresh = !IndiDefsExist();
    TIndiDefList& defs = IndiDefs();
    if (fresh)
        LoadPlanSettings(defs);
    bool imported = false;
    {
        // The form is gone before the settings are saved below, and they are saved even when
        // nothing was imported, so definitions made in a cancelled window are not tied to an
        // import.
        TImportPlanForm form;
        form.PISOpenDialogFile = defs.LastDefFile;
        // From "plans/house.pis" the save dialog gets just "house.pis", while the open dialog
        // starts at the full path.
        form.PISSaveDialogFile = std::filesystem::path(defs.LastDefFile).filename().string();
        form.OpenDialogFile = defs.LastTableFile;
        form.PrepareImportPlanForm();
        SetUpPlanTerms(form.sheet().Terms);
        imported = ShowModalTracked(&form) == mrOk;
    }
    (void)SavePlanSettings(defs);
    return imported;
}
