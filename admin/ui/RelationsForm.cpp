/*
 * Lists the relations between keys, persons, cylinders and doors in a grid, led by the kind chosen
 * in the combo box. The data lives in the model: takeChoices carries the check states from the
 * widgets into it, showChoices carries them back, and showGrid copies the model's cells into the
 * visible grid and fits the column widths. The start button runs this round, with collecting and
 * layout in the middle. The window is kept between runs, so ShowRelationsForm brackets each one
 * with prepare and finish.
 */
#include "admin/ui/RelationsForm.h"

#include "admin/ui/ReadOnlyWindow.h"
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/ui/FormTranslator.h"
#include "tables/FieldCatalogue.h"
#include "shell/ui/FramesSizingUnit.h"
#include "shell/ui/GridExportDialog.h"
#include "shell/ui/ShellWaitPanels.h"
#include "tables/ui/StringGrid.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/CoreWords.h"
#include "store/MiniDBUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

using namespace relations;

namespace
{

constexpr int kCoreTextNoDatabase = 152;

} // namespace

TRelationsForm::TRelationsForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("RelationsForm");
    setWindowTitle(QString::fromUtf8("Liste der Beziehungen/Verknüpfungen"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("Ansicht/Sortierung nach"), this), 0, 0);
    LeaderCombo = new QComboBox(this);
    LeaderCombo->setObjectName("LeaderCombo");
    // The combo entries and the arrays below share one order, keys, persons, cylinders, doors:
    // StartBtnClick casts the combo index straight to TLead, and the box number indexes
    // model.boxes.
    LeaderCombo->addItem(QString::fromStdString(TextKeys().Text));
    LeaderCombo->addItem(QString::fromStdString(PersonTerm.Text));
    LeaderCombo->addItem(QString::fromStdString(TextCylinders().Text));
    LeaderCombo->addItem(QString::fromStdString(TextDoors().Text));
    LeaderCombo->setCurrentIndex(0);
    top->addWidget(LeaderCombo, 1, 0);
    StartBtn = new QPushButton(QStringLiteral("Auflisten"), this);
    StartBtn->setObjectName("StartBtn");
    top->addWidget(StartBtn, 2, 0);
    const char* const names[kLeadCount] = {"KeysCheck", "PersCheck", "CylsCheck", "DoorsCheck"};
    const char* const boxNames[kLeadCount] = {"KeysCheckBox", "PersCheckBox", "CylsCheckBox", "DoorsCheckBox"};
    const std::string captions[kLeadCount] = {TextKeys().Text, PersonTerm.Text, TextCylinders().Text, "Türen"};
    for (int box = 0; box < kLeadCount; ++box) {
        auto* check = new QCheckBox(QString::fromStdString(captions[box]), this);
        check->setObjectName(names[box]);
        check->setChecked(true);
        auto* list = new QListWidget(this);
        list->setObjectName(boxNames[box]);
        list->setMinimumHeight(120);
        top->addWidget(check, 0, box + 1);
        top->addWidget(list, 1, box + 1, 2, 1);
        FieldChecks[static_cast<std::size_t>(box)] = check;
        FieldBoxes[static_cast<std::size_t>(box)] = list;
        // Reacts to clicked rather than toggled, so setChecked in showChoices does not come back
        // here; showChoices sets the list's visibility itself.
        connect(check, &QCheckBox::clicked, this, [this, box] { FieldCheckClick(box); });
    }
    layout->addLayout(top);

    Grid = new TStringGrid(this, 1, 1);
    Grid->setObjectName("Grid");
    Grid->cells().setFixedCols(0);
    Grid->setWordWrap(false);
    Grid->onMouseDown = [this](Qt::MouseButton button, int x, int y) { GridMouseDown(button, x, y); };
    layout->addWidget(Grid, 1);

    auto* foot = new QHBoxLayout;
    ExportBtn = new QPushButton(QStringLiteral("Exportieren"), this);
    ExportBtn->setObjectName("ExportBtn");
    ExportBtn->setToolTip(QStringLiteral("Exportieren als Excel- oder CSV-Datei"));
    CloseBtn = new QPushButton(QString::fromUtf8("Schließen"), this);
    CloseBtn->setObjectName("CloseBtn");
    foot->addWidget(ExportBtn);
    foot->addStretch();
    foot->addWidget(CloseBtn);
    layout->addLayout(foot);
    connect(StartBtn, &QPushButton::clicked, this, [this] { StartBtnClick(); });
    connect(ExportBtn, &QPushButton::clicked, this, [this] { ExportBtnClick(); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { done(2); });
    resize(1000, 700);
    lngRegisterForm(this, lngGerman);
}

// Model to widgets. The items are rebuilt only when their number differs from the model's, as with
// a list still empty; otherwise the existing items just get their check states again.
void TRelationsForm::showChoices()
{
    for (int box = 0; box < kLeadCount; ++box) {
        const TFieldBox& fields = model.boxes[static_cast<std::size_t>(box)];
        QListWidget* list = FieldBoxes[static_cast<std::size_t>(box)];
        if (list->count() != static_cast<int>(fields.fields.size())) {
            list->clear();
            for (const std::string& caption : fields.captions) {
                auto* item = new QListWidgetItem(QString::fromStdString(caption), list);
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            }
        }
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(fields.checked[static_cast<std::size_t>(i)] ? Qt::Checked : Qt::Unchecked);
        FieldChecks[static_cast<std::size_t>(box)]->setChecked(fields.visible);
        list->setVisible(fields.visible);
    }
}

// Widgets to model, the reverse of showChoices. The loop stops at the shorter side, so a list
// without items leaves the model's check states alone.
void TRelationsForm::takeChoices()
{
    for (int box = 0; box < kLeadCount; ++box) {
        TFieldBox& fields = model.boxes[static_cast<std::size_t>(box)];
        QListWidget* list = FieldBoxes[static_cast<std::size_t>(box)];
        for (int i = 0; i < list->count() && i < static_cast<int>(fields.checked.size()); ++i)
            fields.checked[static_cast<std::size_t>(i)] = list->item(i)->checkState() == Qt::Checked;
        fields.visible = FieldChecks[static_cast<std::size_t>(box)]->isChecked();
    }
}

void TRelationsForm::prepare()
{
    model.fillFieldBoxes();
    showChoices();
    model.clearRelations();
    showGrid();
}

// The choices are read back before the relations are cleared, so the model holds the last check
// states while the kept window is closed.
void TRelationsForm::finish()
{
    takeChoices();
    model.clearRelations();
    showGrid();
}

void TRelationsForm::showGrid()
{
    copyCells();
    // Only after the copy is announced: the view takes the new size then and forgets earlier column widths.
    AutoSizeGridColumns(Grid, false, 300);
}

void TRelationsForm::copyCells()
{
    TGridCells& shown = Grid->cells();
    const TGridCells& cells = model.cells;
    // Holds back the change notice until this method returns, which is why the copying is separate
    // from the column sizing in showGrid.
    const TGridUpdate update(shown);
    shown.setRowCount(0);
    shown.setColCount(cells.colCount());
    // At least one row remains as the fixed header row, even when the model has no cells.
    shown.setRowCount(std::max(cells.rowCount(), 1));
    shown.setFixedCols(0);
    shown.setFixedRows(1);
    for (int row = 0; row < cells.rowCount(); ++row)
        for (int col = 0; col < cells.colCount(); ++col) {
            shown.setCell(col, row, cells.cell(col, row));
            shown.setObject(col, row, cells.object(col, row));
        }
    // More than the header row means there is data: the first data row is selected over its full
    // width, with 5 columns from 0,1 to 4,1.
    if (cells.rowCount() > 1) {
        shown.setRow(1);
        shown.setSelection({0, 1, cells.colCount() - 1, 1});
    }
}

void TRelationsForm::StartBtnClick()
{
    // Disabled during the work because the pumped messages could deliver a second click and start
    // the build inside itself.
    StartBtn->setEnabled(false);
    takeChoices();
    {
        // Over the whole build, the grid's fill and column widths included; messages run once so that the panel is
        // drawn before the work starts.
        const std::unique_ptr<IWaitPanel> wait = ShowPleaseWaitOn(this);
        ProcessMessagesCounted();
        // While collected stays set, a further click with another lead or other fields only lays
        // the list out anew.
        if (!model.collected)
            model.collect();
        // No selection gives index -1, which max turns into 0, the first lead.
        model.layout(static_cast<TLead>(std::max(0, LeaderCombo->currentIndex())));
        showChoices();
        showGrid();
    }
    StartBtn->setEnabled(true);
}

void TRelationsForm::ExportBtnClick()
{
    ExportGridToFile(Grid, 0, 0, Grid);
}

void TRelationsForm::FieldCheckClick(int box)
{
    // Shows or hides the list only; the model's visible flag follows later in takeChoices.
    FieldBoxes[static_cast<std::size_t>(box)]->setVisible(FieldChecks[static_cast<std::size_t>(box)]->isChecked());
}

void TRelationsForm::GridMouseDown(Qt::MouseButton button, int x, int y)
{
    const int row = Grid->rowAtY(y);
    const int col = Grid->colAtX(x);
    // Row 0 is the header: a left click there sorts the model by that column, and the grid is
    // copied afresh from it. A negative column is ignored.
    if (button == Qt::LeftButton && row == 0 && col >= 0) {
        model.sortLeadGroupsByColumn(col);
        showGrid();
    } else if (button == Qt::RightButton && Grid->cells().isDataRow(row)) {
        // A right click makes the row under the mouse the selected one.
        Grid->cells().setRow(row);
        Grid->cells().setSelection({0, row, Grid->cells().colCount() - 1, row});
    }
}

TRelationsForm* relationsForm()
{
    return keptReadOnlyWindow<TRelationsForm>();
}

void setRelationsFormRunner(TRelationsFormRunner r)
{
    readOnlyWindowRunner<TRelationsForm>() = std::move(r);
}

void ShowRelationsForm()
{
    // Checked before the window is made or filled, so without an open database nothing but the
    // message appears.
    if (!MainDB || !MainDB->isOpen()) {
        showError(CoreText(kCoreTextNoDatabase));
        return;
    }
    (void)LoadFieldCatalogue(FieldCatalogue, false);
    TRelationsForm* form = relationsForm();
    form->prepare();
    (void)runReadOnlyWindow(*form, true);
    form->finish();
}
