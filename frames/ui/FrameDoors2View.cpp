/*
 * Builds the doors page and moves its values between the widgets and the logic object Doors, which
 * decides what is shown. collectPageValues copies the cylinder fields and combos into Doors,
 * applyPageValues writes them back, and bindInput covers the door's plain text fields. Handlers
 * whose logic may show the inputs again therefore collect first, or typed text would be lost.
 * SetupDoorsFrame comes after construction, fills the combos and ends in view mode. The floor-plan
 * view reaches the page through a place object that looks the page up on each call.
 */
#include "frames/ui/FrameDoors2View.h"

#include "foundation/MsgDlgUnit.h"
#include "foundation/ui/FormTranslator.h"
#include "foundation/ui/LngCaptions.h"
#include "frames/FrameKeysUnit.h"
#include "frames/ui/DoorKeysGrid.h"
#include "frames/ui/ListingFrameUnit.h"
#include "shell/KeySystemList.h"
#include "frames/KeysPageActions.h"
#include "shell/FeatureServices.h"
#include "shell/MainCommands.h"
#include "shell/ShellPages.h"
#include "shell/ui/ComboHelpers.h"
#include "shell/ui/ControlLooks.h"
#include "shell/ui/FloorplanPlace.h"
#include "shell/ui/PageCombos.h"
#include "shell/ui/RecordCombos.h"
#include "tables/ui/StringGrid.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/ItemKinds.h"
#include "store/KindWords.h"
#include "store/MiniDBUnit.h"

#include <algorithm>

#include <QAction>
#include <QEvent>
#include <QActionGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{

// The text is read as UTF-8 because captions hold umlauts; object names are plain ASCII, so
// Latin-1 is enough. The Qt parent owns the label.
QLabel* doorsLabel(QWidget* parent, const char* name, const char* text)
{
    auto* made = new QLabel(QString::fromUtf8(text), parent);
    made->setObjectName(QString::fromLatin1(name));
    return made;
}

QLineEdit* doorsEdit(QWidget* parent, const char* name)
{
    auto* made = new QLineEdit(parent);
    made->setObjectName(QString::fromLatin1(name));
    return made;
}

// A checkable entry flips its own mark before triggered is emitted, so handlers that take the
// checked argument receive the new state.
QAction* doorsAction(QMenu* menu, const char* name, const char* text, bool checkable = false)
{
    QAction* made = menu->addAction(QString::fromUtf8(text));
    made->setObjectName(QString::fromLatin1(name));
    made->setCheckable(checkable);
    return made;
}

constexpr int kF8 = Qt::Key_F8;
constexpr int kF11 = Qt::Key_F11;

// Null while the page does not exist or when the frame under pgDoors has another class, so callers
// test the result. The page is looked up each time instead of being stored, which leaves no stale
// pointer behind.
TFrameDoors2View* doorsPage()
{
    return dynamic_cast<TFrameDoors2View*>(PageFrame(pgDoors));
}

// The page's FloorPlanFrame holds the floor-plan view, shown in the list's place.
class TDoorsPagePlace : public IFloorplanPlace
{
public:
    // Creates the page on demand. The second lookup is needed because the callback may be unset or
    // may not have produced a doors page; the result is then null.
    QWidget* Place() override
    {
        if (!doorsPage() && pageCallbacks().createPageFrame)
            pageCallbacks().createPageFrame(pgDoors);
        TFrameDoors2View* view = doorsPage();
        return view ? view->FloorPlanFrame : nullptr;
    }
    void ShowPlace(bool planShown) override
    {
        TFrameDoors2View* view = doorsPage();
        if (!view)
            return;
        // Both calls use the same flag with opposite sense, so the list and the plan never share
        // the slot they occupy in the left column.
        view->FloorPlanFrame->setVisible(planShown);
        view->ListingFrame->setVisible(!planShown);
        // Hiding the plan can leave the keyboard focus on some other control, so the list takes it
        // back explicitly.
        if (!planShown)
            view->ListingFrame->setFocus();
    }
    TBuildingFloor SelectedFloor() override
    {
        TFrameDoors2View* view = doorsPage();
        if (!view)
            return {};
        // The inputs are taken first so that a building or floor changed on screen counts before
        // it is saved. "flr" is the key FloorEd is bound to in the constructor.
        view->collectValues();
        return {view->page().HouseChoice, view->page().Values["flr"]};
    }
    void PlanChanged() override
    {
        if (TFrameDoors2View* view = doorsPage())
            view->page().FloorPlanChanged();
    }
};

} // namespace

// The object is created on the first call and lives until the program ends. It keeps no page
// pointer, so it can be handed out before the page exists.
IFloorplanPlace& doorsPagePlaceService()
{
    static TDoorsPagePlace place;
    return place;
}

void InstallDoorsPage()
{
    registerMotherPage(pgDoors, &TFrameDoors2View::SetupDoorsFrame);
}

// The plan view is asked first and sees both presses and releases. The page itself reacts to
// presses only, otherwise one keystroke would click the floor-plan button twice. False means that
// nobody took the key.
bool DoorsPageKey(int key, bool keyDown)
{
    TFrameDoors2View* page = doorsPage();
    IFloorplanView* plan = service<IFloorplanView>();
    if (page && plan && plan->FloorplanPageKey(key, keyDown))
        return true;
    return page && keyDown && page->HandlePageKey(key);
}

// Delegating gives the new logic object a name, so that the second constructor can pass ownership
// to the base and still bind Doors to the same object. Doors is valid only as long as the base
// keeps that object.
TFrameDoors2View::TFrameDoors2View(QWidget* owner) : TFrameDoors2View(owner, new TFrameDoors2) {}

TFrameDoors2View::TFrameDoors2View(QWidget* owner, TFrameDoors2* logic)
    : TFrameMotherView(owner, std::unique_ptr<TFrameMother>(logic)), Doors(*logic)
{
    setObjectName(QStringLiteral("FrameDoors2"));
    ListingFrame->Configure(kKindDoor, 0, 0, 0);

    auto* grid = new QGridLayout(EdPanel);
    NameLabel = doorsLabel(EdPanel, "NameLabel", "Tür:");
    NameLabel->setToolTip(QStringLiteral("Bezeichnung"));
    DoorNameEd = doorsEdit(EdPanel, "DoorNameEd");
    HouseLabel = doorsLabel(EdPanel, "HouseLabel", "Gebäude:");
    HouseCombo = new QComboBox(EdPanel);
    HouseCombo->setObjectName(QStringLiteral("HouseCombo"));
    auto* floorRow = new QHBoxLayout;
    FloorEd = doorsEdit(EdPanel, "FloorEd");
    FloorEd->setFixedWidth(57);
    FloorPlanBtn = new QPushButton(QString::fromStdString(CoreText(96)), EdPanel);
    FloorPlanBtn->setObjectName(QStringLiteral("FloorPlanBtn"));
    FloorPlanBtn->setToolTip(QString::fromUtf8("Grundriss dieses Stockwerks"));
    DoorPosEd = doorsEdit(EdPanel, "DoorPosEd");
    floorRow->addWidget(FloorEd);
    floorRow->addWidget(FloorPlanBtn);
    floorRow->addWidget(doorsLabel(EdPanel, "Label4", "Pos.:"));
    floorRow->addWidget(DoorPosEd);
    RoomNrEd = doorsEdit(EdPanel, "RoomNrEd");
    RoomEd = doorsEdit(EdPanel, "RoomEd");
    auto* roomRow = new QHBoxLayout;
    roomRow->addWidget(RoomNrEd);
    roomRow->addWidget(doorsLabel(EdPanel, "Label6", "Raum:"));
    roomRow->addWidget(RoomEd, 1);
    DoorRemMemo = new QPlainTextEdit(EdPanel);
    DoorRemMemo->setObjectName(QStringLiteral("DoorRemMemo"));
    DoorRemMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DoorRemMemo->setFixedHeight(60);
    KeysystemCombo = new QComboBox(EdPanel);
    KeysystemCombo->setObjectName(QStringLiteral("KeysystemCombo"));
    // Starts locked; applyPageLook unlocks it while editing, unless KeySystemReadOnly is set.
    KeysystemCombo->setEnabled(false);
    CylPosEd = doorsEdit(EdPanel, "CylPosEd");
    CylLabel = doorsLabel(EdPanel, "CylLabel", "Zylinder:");
    // The hand cursor marks this label and LockLabel as clickable. QLabel has no clicked signal,
    // so eventFilter catches the mouse release for both.
    CylLabel->setCursor(Qt::PointingHandCursor);
    CylCombo = new QComboBox(EdPanel);
    CylCombo->setObjectName(QStringLiteral("CylCombo"));
    CylCombo->setEditable(true);
    CylCombo->setMaxVisibleItems(30);
    LockLabel = doorsLabel(EdPanel, "LockLabel", "Schließung:");
    LockLabel->setCursor(Qt::PointingHandCursor);
    CylLockEd = doorsEdit(EdPanel, "CylLockEd");
    // Display only: the text comes from Doors.CylLockText and collectPageValues does not read it
    // back.
    CylLockEd->setReadOnly(true);
    CylLenEd = doorsEdit(EdPanel, "CylLenEd");
    MultiCylsGrid = new TStringGrid(EdPanel, 2, 2);
    MultiCylsGrid->setObjectName(QStringLiteral("MultiCylsGrid"));
    MultiCylsGrid->cells().setFixedCols(0);
    MultiCylsGrid->setVisible(false);

    // The label of a line uses row as it stands and the field beside it advances it: NameLabel and
    // DoorNameEd both land in row 0, then HouseLabel starts row 1. A new line can be put in
    // between without renumbering, provided its last widget does the row++.
    int row = 0;
    grid->addWidget(NameLabel, row, 0);
    grid->addWidget(DoorNameEd, row++, 1);
    grid->addWidget(HouseLabel, row, 0);
    grid->addWidget(HouseCombo, row++, 1);
    grid->addWidget(doorsLabel(EdPanel, "Label3", "Stockwerk:"), row, 0);
    grid->addLayout(floorRow, row++, 1);
    grid->addWidget(doorsLabel(EdPanel, "Label5", "Raum-Nr.:"), row, 0);
    grid->addLayout(roomRow, row++, 1);
    grid->addWidget(doorsLabel(EdPanel, "Label7", "Bemerkung:"), row, 0, Qt::AlignTop);
    grid->addWidget(DoorRemMemo, row++, 1);
    auto* systemRow = new QHBoxLayout;
    systemRow->addWidget(KeysystemCombo, 1);
    systemRow->addWidget(doorsLabel(EdPanel, "Label9", "Zyl-Pos.:"));
    systemRow->addWidget(CylPosEd);
    grid->addWidget(doorsLabel(EdPanel, "Label8", "Schließanlage:"), row, 0);
    grid->addLayout(systemRow, row++, 1);
    grid->addWidget(CylLabel, row, 0);
    grid->addWidget(CylCombo, row++, 1);
    auto* lockRow = new QHBoxLayout;
    lockRow->addWidget(CylLockEd, 1);
    lockRow->addWidget(doorsLabel(EdPanel, "Label10", "Länge:"));
    lockRow->addWidget(CylLenEd);
    grid->addWidget(LockLabel, row, 0);
    grid->addLayout(lockRow, row++, 1);
    grid->addWidget(MultiCylsGrid, row++, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    // The keys name the entries in the logic's Values. An input that is not bound here must be
    // handled in both collectPageValues and applyPageValues, or its text will not travel.
    bindInput("n", DoorNameEd);
    bindInput("flr", FloorEd);
    bindInput("romn", RoomNrEd);
    bindInput("rom", RoomEd);
    bindInput("pos", DoorPosEd);
    bindInput("r", DoorRemMemo);

    KeysGrid = new TStringGrid(this, 3, 2);
    KeysGrid->setObjectName(QStringLiteral("KeysGrid"));
    KeysGrid->cells().setFixedCols(0);
    KeysGrid->setToolTip(QString::fromUtf8("Doppelklick zeigt den markierten Schlüssel"));
    KeysGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    KeysGrid->verticalHeader()->setDefaultSectionSize(22);
    // setItemDelegate does not take ownership; the delegate is freed because the grid is its
    // parent.
    KeysGrid->setItemDelegate(new TDoorKeysDelegate(KeysGrid));
    KeysGrid->installEventFilter(this);
    leftColumn()->addWidget(KeysGrid, 1);
    // The floor-plan view takes the list's place once it exists.
    FloorPlanFrame = new QFrame(this);
    FloorPlanFrame->setObjectName(QStringLiteral("FloorPlanFrame"));
    FloorPlanFrame->setVisible(false);
    // In the list's own row, so that the view takes the list's bounds while the list is hidden.
    leftColumn()->insertWidget(leftColumn()->indexOf(ListingFrame) + 1, FloorPlanFrame, 1);

    DoorMatchingKeysPopup = new QMenu(this);
    DoorMatchingKeysPopup->setObjectName(QStringLiteral("DoorMatchingKeysPopup"));
    DoorGotoKey1 = doorsAction(DoorMatchingKeysPopup, "DoorGotoKey1", "zum Schlüssel wechseln");
    IssueKey1 = doorsAction(DoorMatchingKeysPopup, "IssueKey1", "Schlüssel ausgeben ...");
    connect(DoorMatchingKeysPopup, &QMenu::aboutToShow, this, [this] {
        // A list that is empty or starts with id 0 has no key to act on, so both entries are
        // disabled. Only the first row is tested.
        const bool key = !Doors.KeyRowIds.empty() && Doors.KeyRowIds.front() != 0;
        DoorGotoKey1->setEnabled(key);
        IssueKey1->setEnabled(key);
    });
    connect(KeysGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // Moves the current row to the one under the pointer, so that the menu acts on the key
        // that was clicked. A click outside the data rows leaves the current row as it was.
        if (const int clicked = KeysGrid->rowAtY(pos.y()); KeysGrid->cells().isDataRow(clicked))
            KeysGrid->cells().setRow(clicked);
        // For a scroll area this signal gives the position in viewport coordinates, hence the
        // mapping through the viewport and not through the grid.
        DoorMatchingKeysPopup->popup(KeysGrid->viewport()->mapToGlobal(pos));
    });
    connect(DoorGotoKey1, &QAction::triggered, this, [this] { (void)Doors.KeysGridGotoKey(keysGridRow()); });
    connect(KeysGrid, &QTableView::doubleClicked, this, [this] { (void)Doors.KeysGridGotoKey(keysGridRow()); });
    connect(IssueKey1, &QAction::triggered, this, [this] { (void)Doors.KeysGridIssueKey(keysGridRow()); });
    connect(MultiCylsGrid, &QTableView::doubleClicked, this, [this] {
        // Turns the grid row into an index of MultiCylIds. With one header row, grid row 3 becomes
        // index 2 and the header becomes -1, which the range test below rejects.
        const int index = MultiCylsGrid->cells().row() - MultiCylsGrid->cells().fixedRows();
        if (index >= 0 && index < static_cast<int>(Doors.MultiCylIds.size()))
            (void)ShowItemInItsPage(Doors.MultiCylIds[static_cast<std::size_t>(index)], true);
    });

    PrintList1->setVisible(true);
    createAsKey1 = doorsAction(ListPopup, "createAsKey1", "gleichnamigen Schlüssel anlegen ...");
    OnlyDoorsWithoutCyls1 =
        doorsAction(ListPopup, "OnlyDoorsWithoutCyls1", "nur Türen anzeigen, die keinen Zylinder haben", true);
    OnlyDoorsWithMultiCyls1 =
        doorsAction(ListPopup, "OnlyDoorsWithMultiCyls1", "nur Türen mit mehreren Zylindern anzeigen", true);
    ListnamePure1 = doorsAction(ListPopup, "ListnamePure1", "Ansicht: nur Türen-Name anzeigen", true);
    ListnameWithBuilding1 = doorsAction(ListPopup, "ListnameWithBuilding1", "Ansicht: mit Gebäude anzeigen", true);
    ListnameWithKS1 = doorsAction(ListPopup, "ListnameWithKS1", "Ansicht: mit Zylinder/Schließanlage anzeigen", true);
    // Sets only the initial mark; setChecked does not emit triggered, so SetListView is not called
    // by this.
    ListnameWithBuilding1->setChecked(true);
    ShowInFloorplan1 = doorsAction(ListPopup, "ShowInFloorplan1", "zeige Tür im Grundriss ...");
    Count1 = doorsAction(ListPopup, "Count1", "Zählung");
    // Entry states and the count are worked out each time the menu opens, so changes of door, list
    // or plan need not update them. The count is the number of rows in the list box at that
    // moment.
    connect(ListPopup, &QMenu::aboutToShow, this, [this] {
        // Only a door with a symbol on a plan can be shown there.
        const IFloorplanView* plan = service<IFloorplanView>();
        ShowInFloorplan1->setEnabled(Doors.CurrentId != 0 && plan && plan->FloorplanOfDoor(Doors.CurrentId) != 0);
        createAsKey1->setEnabled(Doors.CurrentId != 0 && ListingFrame->SelectedId() != 0);
        Count1->setText(QString::fromStdString(CoreTextParam(102, std::to_string(ListingFrame->ListBox->count()))));
    });
    connect(OnlyDoorsWithoutCyls1, &QAction::triggered, this,
            [this](bool checked) { Doors.OnlyDoorsWithoutCyls1Click(checked); });
    connect(OnlyDoorsWithMultiCyls1, &QAction::triggered, this,
            [this](bool checked) { Doors.OnlyDoorsWithMultiCyls1Click(checked); });
    // The three view entries are not in an action group, so this keeps exactly the matching one
    // marked. Clicking the entry that is already marked would make Qt unmark it; setting all three
    // from Doors.ListView puts the mark back.
    const auto listView = [this](int view) {
        Doors.SetListView(view);
        ListnamePure1->setChecked(Doors.ListView == TFrameDoors2::ListnamePure);
        ListnameWithBuilding1->setChecked(Doors.ListView == TFrameDoors2::ListnameWithBuilding);
        ListnameWithKS1->setChecked(Doors.ListView == TFrameDoors2::ListnameWithKS);
    };
    connect(ListnamePure1, &QAction::triggered, this, [listView] { listView(TFrameDoors2::ListnamePure); });
    connect(ListnameWithBuilding1, &QAction::triggered, this,
            [listView] { listView(TFrameDoors2::ListnameWithBuilding); });
    connect(ListnameWithKS1, &QAction::triggered, this, [listView] { listView(TFrameDoors2::ListnameWithKS); });
    // The floor-plan view and the keys page's new key are not there yet.
    connect(ShowInFloorplan1, &QAction::triggered, this, [this] { Doors.ShowInFloorplan1Click(); });
    connect(createAsKey1, &QAction::triggered, this, [this] {
        if (Doors.CurrentId == 0)
            return;
        // ReadCylinderInputs works on the logic's values, so the key system selected on screen has
        // to be taken over before it is asked.
        collectValues();
        const std::int32_t system = Doors.ReadCylinderInputs().keySystem;
        if (IKeysPageActions* keys = serviceOrNotice<IKeysPageActions>())
            (void)keys->NewKeyForDoor(Doors.CurrentId, system);
    });
    connect(FloorPlanBtn, &QPushButton::clicked, this, [this] { Doors.FloorPlanBtnClick(); });
    CylLabel->installEventFilter(this);
    LockLabel->installEventFilter(this);

    // The cylinder's change shows the inputs again: everything typed so far is taken first.
    connect(CylCombo->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        collectValues();
        Doors.CylText = text.toStdString();
        Doors.CylComboChange();
    });
    // activated is likewise emitted for a choice by the user only, so refilling the combo in
    // applyPageValues does not come back here.
    connect(CylCombo, &QComboBox::activated, this, [this](int) {
        collectValues();
        Doors.CylComboChange();
    });
    CylCombo->installEventFilter(this);
    // A new building or key system is only noted in the logic. Nothing is shown again, so no other
    // inputs need to be collected first.
    connect(HouseCombo, &QComboBox::activated, this,
            [this](int) { Doors.HouseChoice = static_cast<std::int32_t>(ComboSelectedObject(HouseCombo, 0)); });
    connect(KeysystemCombo, &QComboBox::activated, this,
            [this](int) { Doors.KeySystemChoice = static_cast<std::int32_t>(ComboSelectedId(KeysystemCombo, 0)); });
}

TFrameDoors2View::~TFrameDoors2View() = default;

// The three combos are registered before the key system list and the building filters are built.
// EnterViewMode comes last, when the combos are filled and the captions are set.
void TFrameDoors2View::SetupDoorsFrame()
{
    lngRegisterForm(this, lngGerman);
    ListingFrame->SeekCombo->setVisible(true);
    ListingFrame->HouseCombo->setVisible(true);
    ListingFrame->InHouseLabel->setVisible(true);
    ListingFrame->SysCombo->setVisible(true);
    ListingFrame->InSysLabel->setVisible(true);
    RegisterPageCombo(pgDoors, TPageCombo::KeySystem, KeysystemCombo);
    RegisterPageCombo(pgDoors, TPageCombo::KeySystemFilter, ListingFrame->SysCombo);
    RegisterPageCombo(pgDoors, TPageCombo::BuildingFilter, ListingFrame->HouseCombo);
    BuildKeySystemList();
    RefreshBuildingFilters();
    fillHouseCombo();
    applyLanguage();
    ListingFrame->FrameResize();
    Doors.EnterViewMode();
}

// May run repeatedly: each text is set afresh, and only the marks behind the floor-plan caption
// are carried over from the old one. The grid heads go into row 0, which the fill code leaves
// alone.
void TFrameDoors2View::applyLanguage()
{
    lngSetCaption(ListingFrame->CaptionLabel, "Türen-Liste", lngGerman);
    NameLabel->setText(QString::fromStdString(ItemKindWord(kKindDoor, false).Text + ":"));
    HouseLabel->setText(QString::fromStdString(ItemKindWord(kKindBuilding, false).Text + ":"));
    CylLabel->setText(QString::fromStdString(ItemKindWord(kKindCylinder, false).Text + ":"));
    KeysGrid->cells().setCell(0, 0, FrameDoorsText(1));
    KeysGrid->cells().setCell(1, 0, CoreText(101));
    KeysGrid->cells().setCell(2, 0, FrameDoorsText(2));
    SizeDoorKeysColumns(KeysGrid);
    MultiCylsGrid->cells().setCell(0, 0, ItemKindWord(kKindCylinder, false).Text);
    MultiCylsGrid->cells().setCell(1, 0, CoreText(1));
    ListingFrame->SetSeekHintText();
    // The floor plan's caption keeps its marks of a plan and a door symbol.
    const std::size_t marks = Doors.FloorPlanCaption.find(" \u2022");
    // Keeps everything from the first " •" on and replaces the words before it. If the old caption
    // were "Grundriss •" and the new text "Floor plan", find would give 9 and the result would be
    // "Floor plan •". Without a mark, only the new text remains.
    Doors.FloorPlanCaption = CoreText(96) + (marks == std::string::npos ? "" : Doors.FloorPlanCaption.substr(marks));
    FloorPlanBtn->setText(QString::fromStdString(Doors.FloorPlanCaption));
}

void TFrameDoors2View::fillHouseCombo()
{
    FillComboWithBuildings(HouseCombo, Doors.HouseChoice, 0);
}

// Index into the logic's key rows: the first data row gives 0, and a negative result means that no
// data row is current.
int TFrameDoors2View::keysGridRow() const
{
    return KeysGrid->cells().row() - KeysGrid->cells().fixedRows();
}

// Grid row 0 is the header, so entry i goes to row i + 1: four keys make five rows, and no keys
// leave the header alone. Each entry must have at least three columns. Column widths are set last,
// once the new texts are in place.
void TFrameDoors2View::fillKeysGrid()
{
    TGridCells& cells = KeysGrid->cells();
    cells.beginUpdate();
    cells.setRowCount(static_cast<int>(Doors.KeyRows.size()) + 1);
    for (std::size_t i = 0; i < Doors.KeyRows.size(); ++i)
        for (int col = 0; col < 3; ++col)
            cells.setCell(col, static_cast<int>(i) + 1, Doors.KeyRows[i][static_cast<std::size_t>(col)]);
    cells.endUpdate();
    SizeDoorKeysColumns(KeysGrid);
}

// Reads only the inputs that bindInput does not cover. The event filter calls it directly before
// handing a click or the focus to the cylinder logic.
void TFrameDoors2View::collectPageValues()
{
    Doors.HouseChoice = static_cast<std::int32_t>(ComboSelectedObject(HouseCombo, 0));
    Doors.KeySystemChoice = static_cast<std::int32_t>(ComboSelectedId(KeysystemCombo, 0));
    Doors.CylText = CylCombo->currentText().toStdString();
    Doors.CylLenText = CylLenEd->text().toStdString();
    Doors.CylPosText = CylPosEd->text().toStdString();
}

void TFrameDoors2View::applyPageValues()
{
    // Filling the widgets may lead back into this method; the nested call then returns at once
    // instead of clearing a combo that is half filled. The flag is reset only at the end, so a
    // return added further down would block all later updates.
    if (m_applying)
        return;
    m_applying = true;
    // In view mode the buildings are loaded again only if the chosen one is not in the combo,
    // which spares a refill on each door change. While editing they are loaded on each call, so
    // that the choice is up to date.
    if (HouseCombo->findData(QVariant::fromValue<qint64>(Doors.HouseChoice)) < 0 || Doors.EditState != esView)
        fillHouseCombo();
    ComboSelectObject(HouseCombo, Doors.HouseChoice, 0);
    ComboSelectId(KeysystemCombo, Doors.KeySystemChoice);
    CylCombo->clear();
    for (const auto& [name, id] : Doors.CylEntries)
        addComboEntry(CylCombo, QString::fromStdString(name), id);
    // Must follow the loop: adding the first entry to an empty editable combo selects it and puts
    // its name into the edit field, which would replace the cylinder text.
    CylCombo->setEditText(QString::fromStdString(Doors.CylText));
    CylLockEd->setText(QString::fromStdString(Doors.CylLockText));
    CylLenEd->setText(QString::fromStdString(Doors.CylLenText));
    CylPosEd->setText(QString::fromStdString(Doors.CylPosText));
    MultiCylsGrid->setVisible(Doors.MultiCylsVisible);
    TGridCells& cells = MultiCylsGrid->cells();
    cells.setRowCount(static_cast<int>(Doors.MultiCylRows.size()) + 1);
    for (std::size_t i = 0; i < Doors.MultiCylRows.size(); ++i)
        for (int col = 0; col < 2; ++col)
            cells.setCell(col, static_cast<int>(i) + 1, Doors.MultiCylRows[i][static_cast<std::size_t>(col)]);
    fillKeysGrid();
    FloorPlanBtn->setText(QString::fromStdString(Doors.FloorPlanCaption));
    m_applying = false;
}

void TFrameDoors2View::applyPageLook()
{
    // The combo is null until the constructor has made it; a call before that has no controls to
    // style.
    if (!KeysystemCombo)
        return;
    // The floor-plan mark also changes when the plan view adds or removes a picture, without new values.
    FloorPlanBtn->setText(QString::fromStdString(Doors.FloorPlanCaption));
    const bool editing = Doors.EditState != esView;
    for (QWidget* input : {static_cast<QWidget*>(HouseCombo), static_cast<QWidget*>(CylCombo),
                           static_cast<QWidget*>(CylLenEd), static_cast<QWidget*>(CylPosEd)})
        SetControlEditMode(input, editing);
    // The key system needs a second condition: it stays locked during editing too when the logic
    // reports it as read-only.
    SetControlEditMode(KeysystemCombo, editing && !Doors.KeySystemReadOnly);
    KeysystemCombo->setEnabled(editing && !Doors.KeySystemReadOnly);
    HouseCombo->setEnabled(editing);
    CylCombo->setEnabled(editing);
    CylLockEd->setReadOnly(true);
}

void TFrameDoors2View::fillList()
{
    // Set before the base fills the list, so that the logic's current filter applies to this fill.
    ListingFrame->FilterA = Doors.ListFilterA();
    TFrameMotherView::fillList();
}

// Refuses while a door is being edited, so that the inputs are not replaced by another door. If
// the door is missing from the list and a search text is set, the search is cleared and the list
// filled again; the building and key system filters stay as they are. The result is that of
// SelectItem.
bool TFrameDoors2View::showItem(std::int32_t id)
{
    if (Doors.EditState != esView)
        return false;
    const std::vector<std::int32_t> listed = listedIds();
    if (std::find(listed.begin(), listed.end(), id) == listed.end() &&
        !ListingFrame->SeekCombo->currentText().isEmpty()) {
        ListingFrame->SeekCombo->setEditText(QString());
        ListingFrame->FillList();
    }
    return Doors.SelectItem(id);
}

bool TFrameDoors2View::eventFilter(QObject* watched, QEvent* event)
{
    // The resize is not consumed: the columns are fitted and the event goes on to the base filter.
    if (watched == KeysGrid && event->type() == QEvent::Resize)
        SizeDoorKeysColumns(KeysGrid);
    // The release of any mouse button counts as a click. Inputs are collected before the logic
    // acts, and true ends the handling of the event here.
    if ((watched == CylLabel || watched == LockLabel) && event->type() == QEvent::MouseButtonRelease) {
        collectPageValues();
        if (watched == CylLabel)
            Doors.CylLabelClick();
        else
            Doors.LockLabelClick();
        return true;
    }
    if (watched == CylCombo && event->type() == QEvent::FocusIn && CylCombo->isEnabled()) {
        collectPageValues();
        // CylComboEnter may change the cylinder text or show the inputs again, so the typed text
        // is kept aside and then restored in both the logic and the combo. The event itself still
        // goes on to the combo.
        const std::string typed = Doors.CylText;
        Doors.CylComboEnter();
        Doors.CylText = typed;
        CylCombo->setEditText(QString::fromStdString(typed));
    }
    return TFrameMotherView::eventFilter(watched, event);
}

bool TFrameDoors2View::HandlePageKey(int key)
{
    if (key != kF8 && key != kF11)
        return false;
    // Going through the button keeps key and mouse on one path. click() does nothing on a disabled
    // button, yet the key still counts as handled.
    FloorPlanBtn->click();
    return true;
}
