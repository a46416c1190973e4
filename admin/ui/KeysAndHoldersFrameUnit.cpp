/*
 * Shows which persons hold which keys as a grid in a modal window, and returns the key or person
 * the user wants to jump to. ShowKeysAndHolders makes the frame, fills it, runs the window and
 * then reads the selected ids from the frame. Each change of order or filter goes through
 * RefreshKeysAndHolders, which keeps the grid but builds a new table. The jump buttons store an id
 * and close the window; both ids are 0 until then. A replaceable chooser and runner can stand in
 * for the save dialog and the modal loop.
 */
#include "admin/ui/KeysAndHoldersFrameUnit.h"

#include "admin/KeysAndHoldersTableUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/StringList.h"
#include "foundation/ui/FormTranslator.h"
#include "shell/DesktopServices.h"
#include "tables/ExcelUnit.h"
#include "shell/ProgramFiles.h"
#include "tables/TableUnit.h"
#include "shell/UserAuthUnit.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ClavoraMain.h"
#include "shell/ui/ContentFormUnit.h"
#include "shell/ui/TablePrinting.h"
#include "shell/ui/ModalHelpers.h"
#include "shell/ui/RecordCombos.h"
#include "shell/ui/ShellWaitPanels.h"
#include "tables/ui/TableGridUnit.h"
#include "shell/ui/WindowFrameUnit.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/KeySystems.h"
#include "store/MiniDBUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>

using namespace keysandholders;

namespace
{

constexpr int kCoreTextExportFailed = 74;
constexpr int kCoreTextAllDepartments = 144;
constexpr int kResultGoto = 1;
constexpr int kFrameWidth = 1000;
constexpr int kFrameHeight = 600;
// The share of the wait panel's bar the list takes before its rows are made and measured (the rest); the person
// order's sort takes the end of that share.
constexpr int kKeysShare = 35;
constexpr int kSortShare = 15;
// The window's caption, also the name of its printed list.
constexpr const char* kViewName = "Schlüssel und Besitzer";

// Lives in a function so that it is constructed at first use, whichever source file asks first. It
// starts empty, which makes chooseExportFile fall back to the dialog.
TTableExportChooser& exportChooser()
{
    static TTableExportChooser c;
    return c;
}

TKeysAndHoldersRunner& runner()
{
    static TKeysAndHoldersRunner r;
    return r;
}

std::string chooseExportFile(const std::string& proposed)
{
    if (exportChooser())
        return exportChooser()(proposed);
    const std::unique_ptr<QFileDialog> dialog = ExportSaveDialog(proposed);
    if (!dialog || ShowModalTracked(dialog.get()) != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    return dialog->selectedFiles().constFirst().toStdString();
}

} // namespace

TKeysAndHoldersFrame::TKeysAndHoldersFrame(QWidget* owner) : TContentFrame(owner, QSize(kFrameWidth, kFrameHeight))
{
    setObjectName("KeysAndHoldersFrame");
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral(" Sortierung "), this));
    KeysOrder = new QRadioButton(QString::fromStdString(TextKeys().Text), this);
    KeysOrder->setObjectName("KeysOrder");
    HoldersOrder = new QRadioButton(QString::fromStdString(TextHolders().Text), this);
    HoldersOrder->setObjectName("HoldersOrder");
    // Set before the signals are connected, as is the check box below, so building the frame does
    // not start a refresh.
    KeysOrder->setChecked(true);
    top->addWidget(KeysOrder);
    top->addWidget(HoldersOrder);
    top->addWidget(new QLabel(QString::fromUtf8("Schließanlage"), this));
    SysCombo = new QComboBox(this);
    SysCombo->setObjectName("SysCombo");
    SysCombo->setMinimumWidth(180);
    top->addWidget(SysCombo);
    top->addWidget(new QLabel(QStringLiteral("Abteilung"), this));
    DeptCombo = new QComboBox(this);
    DeptCombo->setObjectName("DeptCombo");
    DeptCombo->setMinimumWidth(150);
    top->addWidget(DeptCombo);
    ShowDefectCheck = new QCheckBox(QString::fromUtf8("Defekte und verlorene Schlüssel anzeigen"), this);
    ShowDefectCheck->setObjectName("ShowDefectCheck");
    ShowDefectCheck->setChecked(true);
    top->addStretch();
    // The choice on a line of its own below the filters: beside them its German text ran past the window's edge.
    auto* head = new QVBoxLayout;
    head->addLayout(top);
    head->addWidget(ShowDefectCheck);
    layout->addLayout(head);
    layout->addSpacing(20);
    layout->addStretch(1);
    auto* foot = new QHBoxLayout;
    ExportBtn = new QPushButton(QStringLiteral("Exportieren"), this);
    ExportBtn->setObjectName("ExportBtn");
    ExportBtn->setToolTip(QStringLiteral("Exportieren als Excel- oder CSV-Datei"));
    PrintBtn = new QPushButton(QStringLiteral("PDF/Drucken"), this);
    PrintBtn->setObjectName("PrintBtn");
    GotoKeyBtn = new QPushButton(QString::fromUtf8("Schlüssel aufrufen"), this);
    GotoKeyBtn->setObjectName("GotoKeyBtn");
    GotoPersonBtn = new QPushButton(QStringLiteral("Person aufrufen"), this);
    GotoPersonBtn->setObjectName("GotoPersonBtn");
    EscBtn = new QPushButton(QString::fromUtf8("Schließen"), this);
    EscBtn->setObjectName("EscBtn");
    // Escape thus takes the same way as a click on the button, through EscBtnClick and closeHost.
    EscBtn->setShortcut(QKeySequence(Qt::Key_Escape));
    for (QPushButton* b : {ExportBtn, PrintBtn, GotoKeyBtn, GotoPersonBtn})
        foot->addWidget(b);
    foot->addStretch();
    foot->addWidget(EscBtn);
    layout->addLayout(foot);

    // Switching the order toggles both radio buttons, one off and one on. Testing for "on" gives
    // one refresh per switch instead of two.
    connect(KeysOrder, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RefreshKeysAndHolders();
    });
    connect(HoldersOrder, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RefreshKeysAndHolders();
    });
    connect(ShowDefectCheck, &QCheckBox::toggled, this, [this] { RefreshKeysAndHolders(); });
    // activated fires only for a choice by the user, not when code fills the box or sets its
    // index. EnsureKeysAndHoldersGrid can therefore fill both boxes during a refresh without
    // starting another one.
    connect(SysCombo, &QComboBox::activated, this, [this] { RefreshKeysAndHolders(); });
    connect(DeptCombo, &QComboBox::activated, this, [this] { RefreshKeysAndHolders(); });
    connect(GotoKeyBtn, &QPushButton::clicked, this, [this] { GotoKeyBtnClick(); });
    connect(GotoPersonBtn, &QPushButton::clicked, this, [this] { GotoPersonBtnClick(); });
    connect(EscBtn, &QPushButton::clicked, this, [this] { EscBtnClick(); });
    connect(ExportBtn, &QPushButton::clicked, this, [this] { ExportBtnClick(); });
    connect(PrintBtn, &QPushButton::clicked, this, [this] { PrintBtnClick(); });
    lngRegisterForm(this, lngGerman);
}

// Makes the grid and fills both filter boxes on the first call; later calls return at once, so the
// user's filter choices survive a refresh.
void TKeysAndHoldersFrame::EnsureKeysAndHoldersGrid()
{
    if (Grid)
        return;
    Grid = new TTableGrid(this);
    Grid->setObjectName("Grid");
    Grid->setFont(font());
    if (auto* box = qobject_cast<QVBoxLayout*>(layout())) {
        // In place of the stretch below the top panel.
        box->insertWidget(2, Grid, 1);
        // The layout holds the head at 0, the spacing at 1, the stretch at 2 and the foot at 3.
        // Inserting the grid at 2 moves the stretch to 3, where it is taken out. takeAt hands over
        // ownership, hence the delete. A new item above the grid in the constructor would shift
        // both indexes.
        if (QLayoutItem* stretch = box->takeAt(3))
            delete stretch;
    }
    TStringList systems;
    FillKeySystemChoice(systems, true);
    // An empty box has no current index, so the first fill starts from all key systems. A number
    // that is missing in the new list falls back to the first entry.
    const qint64 previous = SysCombo->currentIndex() >= 0 ? SysCombo->currentData().toLongLong() : kAllKeySystems;
    SysCombo->clear();
    for (int i = 0; i < systems.count(); ++i)
        SysCombo->addItem(QString::fromStdString(systems.strings(i)),
                          QVariant::fromValue<qlonglong>(systems.objectInt(i)));
    const int index = SysCombo->findData(QVariant::fromValue<qlonglong>(previous));
    SysCombo->setCurrentIndex(index >= 0 ? index : 0);
    FillComboWithDistinctValues(DeptCombo, true);
    if (DeptCombo->currentIndex() < 0 && DeptCombo->count() > 0)
        DeptCombo->setCurrentIndex(0);
}

void TKeysAndHoldersFrame::RefreshKeysAndHolders()
{
    // Has to come first: the filter boxes read below are filled in there, and the wait panel needs
    // the grid.
    EnsureKeysAndHoldersGrid();
    const std::int32_t keySystem = SysCombo->currentIndex() >= 0
                                       ? static_cast<std::int32_t>(SysCombo->currentData().toLongLong())
                                       : kAllKeySystems;
    Grid->ClearTable(true);
    const std::unique_ptr<IWaitPanel> wait = ShowPleaseWaitOn(Grid);
    auto table = std::make_unique<TTable>();
    // Index 0, or no selection, means no department filter; the builder then gets false and an
    // empty name, not the entry's text.
    const bool deptFilter = DeptCombo->currentIndex() > 0;
    // The keys are read first, the person order sorts them, then every row is made and measured for the columns'
    // widths, which takes longest.
    const TWorkProgress progress = panelProgress(wait.get());
    const bool byKeys = KeysOrder->isChecked();
    // By keys, building the table fills the bar from 0 to 35. By persons it fills 0 to 35 - 15 =
    // 20 and the sort takes 20 to 35. Measuring the columns takes 35 to 100 in both cases.
    const int listed = byKeys ? kKeysShare : kKeysShare - kSortShare;
    BuildKeysAndHoldersTable(*table, keySystem, ShowDefectCheck->isChecked(), deptFilter,
                             deptFilter ? DeptCombo->currentText().toStdString() : std::string(),
                             partOfProgress(progress, 0, listed));
    // Key groups are marked only in key order; the person order sorts the same rows instead.
    if (byKeys)
        MarkKeyGroups(*table);
    else
        SortTableByHolders(*table, partOfProgress(progress, listed, kKeysShare));
    // release() leaves table null, so from here on the rows may be reached only through the grid.
    Grid->SetTable(table.release(), true, true);
    Grid->AutoSizeColumns(true, 300, partOfProgress(progress, kKeysShare, 100));
}

int TKeysAndHoldersFrame::currentDataRow() const
{
    if (!Grid || !Grid->table())
        return -1;
    const int row = Grid->Row();
    // Row 0 is the heading. With a table count of 5, rows 1 to 4 are accepted, while 0 and 5 give
    // -1.
    return row >= 1 && row < Grid->table()->count() ? row : -1;
}

void TKeysAndHoldersFrame::closeHost(int result)
{
    // Climbs from the parent to the nearest window frame and ends that one only. If the frame sits
    // in no window frame, nothing happens.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* frame = qobject_cast<TWindowFrame*>(w)) {
            frame->CloseWithResult(result);
            return;
        }
}

void TKeysAndHoldersFrame::GotoKeyBtnClick()
{
    const int row = currentDataRow();
    if (row < 0)
        return;
    // Stored before the window closes, because ShowKeysAndHolders reads it after the modal run.
    // Each row carries its key's id in Tag1 and its person's id in Tag2.
    SelectedKeyId = static_cast<std::int32_t>(Grid->table()->row(row)->Tag1);
    closeHost(kResultGoto);
}

void TKeysAndHoldersFrame::GotoPersonBtnClick()
{
    const int row = currentDataRow();
    if (row < 0)
        return;
    SelectedPersonId = static_cast<std::int32_t>(Grid->table()->row(row)->Tag2);
    closeHost(kResultGoto);
}

void TKeysAndHoldersFrame::EscBtnClick()
{
    // Leaves both selected ids as they are, so closing without a jump returns zeros.
    closeHost(kModalClose);
}

void TKeysAndHoldersFrame::ExportBtnClick()
{
    // Export and printing ask for the same right, and both need a table that a refresh has put
    // into the grid.
    if (RightDenied(gUserAuth, UserCanPrint) || !Grid || !Grid->table())
        return;
    const std::string fileName = chooseExportFile(DefaultExcelFileName(TranslateFromGerman(kViewName).Text));
    if (fileName.empty())
        return;
    // Declared outside the block so that the result outlives the wait panel. The panel is gone
    // before the file is shown or the error message appears.
    bool written = false;
    {
        const std::unique_ptr<IWaitPanel> wait = ShowPleaseWaitOn(Grid);
        written = ExportTableToSpreadsheet(Grid->table(), 0, 0, fileName, 10, panelProgress(wait.get()));
    }
    if (written)
        (void)ExploreSelectFile(fileName);
    else
        showError(CoreText(kCoreTextExportFailed));
}

void TKeysAndHoldersFrame::PrintBtnClick()
{
    if (RightDenied(gUserAuth, UserCanPrint) || !Grid || !Grid->table())
        return;
    // The view is shown in a window frame: it prints through the form that frame sits on.
    const TWindowFrame* host = hostFrame();
    // A frame without a host window looks for the content form from its own parent upwards; if
    // neither way finds a form, the message below is shown.
    if (TContentForm* form = host ? host->ParentContentForm() : TContentForm::formOf(parentWidget()))
        PrintOrExportGrid(*Grid->table(), form, TranslateFromGerman(kViewName).Text);
    else
        showError("Error: wrong type of parent window");
}

void setKeysAndHoldersExportChooser(TTableExportChooser chooser)
{
    exportChooser() = std::move(chooser);
}

void setKeysAndHoldersRunner(TKeysAndHoldersRunner r)
{
    runner() = std::move(r);
}

// Runs the whole view from creation to clean-up and returns the picked ids, both 0 when nothing
// was picked.
TRecordJump ShowKeysAndHolders(QWidget* ownerForm)
{
    auto* frame = new TKeysAndHoldersFrame(ownerForm);
    // The grid scrolls inside the frame's size; the window does not grow with the list.
    frame->SetDesiredSize(kFrameWidth, kFrameHeight);
    frame->resize(kFrameWidth, kFrameHeight);
    TWindowFrame* window = ShowInWindowFrame(frame, ownerForm, 2, false);
    // Without a window nothing else here would release the frame, so it is deleted before the
    // empty answer.
    if (!window) {
        delete frame;
        return {};
    }
    // Window and frame may be destroyed while the modal run handles events. The guards turn null
    // in that case, and the code after the run tests them instead of the raw pointers.
    const QPointer<TWindowFrame> guard(window);
    const QPointer<TKeysAndHoldersFrame> frameGuard(frame);
    window->footPanel()->hide();
    window->SetCaption(kViewName);
    window->FitToContent();
    window->setVisible(true);
    if (TContentForm* form = TContentForm::formOf(ownerForm))
        form->AddModalFrame(window);
    // Must precede the modal run: the first refresh creates frame->Grid, which is null until then
    // and is passed to ShowModal below.
    frame->RefreshKeysAndHolders();
    if (runner())
        (void)runner()(*window, *frame);
    else
        (void)window->ShowModal(frame->Grid);
    TRecordJump picked;
    // The run's result is ignored; the ids alone tell what was picked. They are copied out before
    // the frame is deleted.
    if (frameGuard) {
        picked.record = frameGuard->SelectedKeyId;
        picked.holder = frameGuard->SelectedPersonId;
    }
    // If the frame is a child of the window, this delete destroys it too and clears frameGuard, so
    // the delete below runs only for a frame that is still alive.
    if (guard)
        delete guard.data();
    if (frameGuard)
        delete frameGuard.data();
    return picked;
}
