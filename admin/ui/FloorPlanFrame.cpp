/*
 * Shows the floor plan of a building's floor with its door symbols, and lets the user zoom,
 * rotate, drag, select doors and read hints. LoadFloor is the entry: it fills the combos, loads
 * the picture into Visual and ends in redraw(), which puts the rendered picture into the label in
 * the scroll box. Mouse positions go from displayed pixels through toSource() to picture
 * coordinates, where symbols are looked up. The editor and hint panels are children of the
 * picture, with positions kept at 100% scale in the current rotation, so each zoom or rotation
 * must place them again. The same frame works embedded or inside a full-screen form.
 */
#include "admin/ui/FloorPlanFrame.h"

#include "admin/PictureToolsUnit.h"
#include "admin/ui/FloorplanForm.h"
#include "admin/ui/FloorplanView.h"
#include "admin/ui/FloorplanWidgets.h"
#include "foundation/ItemListUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/ui/FormTranslator.h"
#include "foundation/ui/UpDown.h"
#include "shell/ShellPages.h"
#include "store/ItemKinds.h"
#include "store/KeyTypes.h"
#include "store/KeySystems.h"
#include "store/KindWords.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace
{

using floorplanui::button;
using floorplanui::database;
using floorplanui::german;
using floorplanui::label;
using floorplanui::q;
using floorplanui::waitOver;

// One table for the program, built at the first call; the numbers are what FloorPlanFrameText
// takes.
TLngUnitTexts& texts()
{
    static TLngUnitTexts table("FloorPlanFrame",
                               {{1, "Kein gültiges JPG-Bild."},
                                {2, "Eine externe Datei ist verknüpft."},
                                {3, "Bitte wählen Sie ein Stockwerk."},
                                {4, "Bitte wählen Sie ein Gebäude."},
                                {5, "Möchten Sie diesen Grundriss und alle Türsymbole endgültig löschen?"},
                                {6, "Möchten Sie das aktive Türsymbol löschen?"},
                                {7, "Die verknüpfte Datei wird nicht geöffnet: sie ist kein Dokument."},
                                {8, "Das Bild konnte nicht im Ordner der Grundrisse gespeichert werden."},
                                {9, "Das Bild konnte nicht gelöscht werden; die Türsymbole bleiben erhalten."},
                                {10, "(ohne Stockwerk)"}});
    return table;
}

TUpDown* arrows(QWidget* parent, const char* name, Qt::Orientation orientation)
{
    // A vertical pair stacks two flat arrows, so each gets about half the height of a horizontal
    // one.
    auto* made = new TUpDown(parent, orientation, orientation == Qt::Vertical ? QSize(20, 11) : QSize(20, 20));
    made->setObjectName(QString::fromLatin1(name));
    return made;
}

QAction* action(QMenu* menu, const char* name, const char* text)
{
    QAction* made = menu->addAction(german(text));
    made->setObjectName(QString::fromLatin1(name));
    return made;
}

} // namespace

std::string FloorPlanFrameText(int n)
{
    std::string text = texts().text(n);
    // "#13#" marks a line break in the stored texts: "A#13#B" becomes "A\rB". The search goes on
    // at the replaced place, so several marks are handled.
    for (std::size_t at = text.find("#13#"); at != std::string::npos; at = text.find("#13#", at))
        text.replace(at, 4, "\r");
    return text;
}

TFloorPlanFrame::TFloorPlanFrame(QWidget* owner) : QFrame(owner), Visual(std::make_unique<TVisualFloorplan>())
{
    setObjectName(QStringLiteral("FloorPlanFrame1"));
    // The frame itself must be able to take the focus, since a click on the picture calls
    // setFocus() on it.
    setFocusPolicy(Qt::StrongFocus);
    NewSymbol.Size = 40;
    NewSymbol.Rotation = 2;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    TopPanel = new QFrame(this);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    auto* top = new QHBoxLayout(TopPanel);
    top->setContentsMargins(4, 2, 4, 2);
    TitleLabel = label(TopPanel, "TitleLabel", "Grundriss");
    QFont bold = TitleLabel->font();
    bold.setBold(true);
    TitleLabel->setFont(bold);
    FullScreenBtn = button(TopPanel, "FullScreenBtn", "Vollbild");
    FullScreenBtn->setToolTip(QStringLiteral("[F8]"));
    FileBtn = button(TopPanel, "FileBtn", "Datei");
    CloseBtn = button(TopPanel, "CloseBtn", "Schließen");
    CloseBtn->setToolTip(QStringLiteral("[ESC]"));
    FileMenu = new QMenu(this);
    FileMenu->setObjectName(QStringLiteral("FileMenu"));
    AddPlan1 = action(FileMenu, "AddPlan1", "Grundriss hinzufügen/ändern ...");
    DelPlan1 = action(FileMenu, "DelPlan1", "Grundriss entfernen");
    FileMenu->addSeparator();
    AddLink1 = action(FileMenu, "AddLink1", "Verknüpfung zu externer Datei einrichten ...");
    DelLink1 = action(FileMenu, "DelLink1", "Verknüpfung entfernen");
    FileBtn->setMenu(FileMenu);
    top->addWidget(TitleLabel);
    top->addStretch(1);
    top->addWidget(FullScreenBtn);
    top->addWidget(FileBtn);
    top->addWidget(CloseBtn);
    layout->addWidget(TopPanel);

    ScreenPanel = new QFrame(this);
    ScreenPanel->setObjectName(QStringLiteral("ScreenPanel"));
    auto* screen = new QHBoxLayout(ScreenPanel);
    screen->setContentsMargins(4, 2, 4, 2);
    HouseCombo = new QComboBox(ScreenPanel);
    HouseCombo->setObjectName(QStringLiteral("HouseCombo"));
    HouseCombo->setMinimumWidth(180);
    FloorCombo = new QComboBox(ScreenPanel);
    FloorCombo->setObjectName(QStringLiteral("FloorCombo"));
    FloorCombo->setMinimumWidth(100);
    ZoomLabel = label(ScreenPanel, "ZoomLabel", "100%");
    ScreenZoomUpDown = arrows(ScreenPanel, "ScreenZoomUpDown", Qt::Vertical);
    AngleLabel = label(ScreenPanel, "AngleLabel", "0°");
    ScreenRotateUpDown = arrows(ScreenPanel, "ScreenRotateUpDown", Qt::Vertical);
    screen->addWidget(HouseCombo);
    screen->addWidget(FloorCombo);
    screen->addSpacing(12);
    screen->addWidget(label(ScreenPanel, "ZoomCaption", "Zoom:"));
    screen->addWidget(ZoomLabel);
    screen->addWidget(ScreenZoomUpDown);
    screen->addSpacing(12);
    screen->addWidget(label(ScreenPanel, "AngleCaption", "Drehung:"));
    screen->addWidget(AngleLabel);
    screen->addWidget(ScreenRotateUpDown);
    screen->addStretch(1);
    // Hidden at first; the building, floor, zoom and rotation controls sit in this panel.
    ScreenPanel->setVisible(false);
    layout->addWidget(ScreenPanel);

    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setAlignment(Qt::AlignCenter); // a picture smaller than the view is centred
    // The picture keeps the size redraw() gives it, and the scroll range follows from that size.
    ScrollBox->setWidgetResizable(false);
    // Made without a parent, because setWidget below hands it to the scroll box, which owns it
    // from then on.
    Image = new QLabel;
    Image->setObjectName(QStringLiteral("Image"));
    Image->setCursor(Qt::OpenHandCursor);
    // Without tracking, moves arrive only while a button is down, and the door hints would not
    // appear.
    Image->setMouseTracking(true);
    Image->installEventFilter(this);
    Image->setContextMenuPolicy(Qt::CustomContextMenu);
    ScrollBox->setWidget(Image);
    Image->setVisible(false);
    layout->addWidget(ScrollBox, 1);

    ImagePopup = new QMenu(this);
    ImagePopup->setObjectName(QStringLiteral("ImagePopup"));
    ZoomIn1 = action(ImagePopup, "ZoomIn1", "Zoom +");
    ZoomOut1 = action(ImagePopup, "ZoomOut1", "Zoom -");
    Rotate90r1 = action(ImagePopup, "Rotate90r1", "Drehung 90° rechts");
    Rotate90ccw1 = action(ImagePopup, "Rotate90ccw1", "Drehung 90° links");
    ImagePopup->addSeparator();
    InsertDoorSymbol1 = action(ImagePopup, "InsertDoorSymbol1", "Tür-Symbol einfügen ...");
    EditDoorSymbol1 = action(ImagePopup, "EditDoorSymbol1", "Tür-Symbol bearbeiten ...");
    DeleteDoorSymbol1 = action(ImagePopup, "DeleteDoorSymbol1", "Tür-Symbol entfernen");
    ImagePopup->addSeparator();
    FloorplanProps1 = action(ImagePopup, "FloorplanProps1", "Grundriss Eigenschaften ...");

    // A child of the scroll box and not of the picture, so its text can be read while the picture
    // is hidden.
    InfoPanel = new QFrame(ScrollBox);
    InfoPanel->setObjectName(QStringLiteral("InfoPanel"));
    InfoPanel->setFrameShape(QFrame::StyledPanel);
    auto* info = new QVBoxLayout(InfoPanel);
    for (std::size_t i = 0; i < InfoLabels.size(); ++i) {
        InfoLabels[i] = new QLabel(InfoPanel);
        InfoLabels[i]->setObjectName(QStringLiteral("Info%1").arg(i + 1));
        InfoLabels[i]->setAlignment(Qt::AlignCenter);
        info->addWidget(InfoLabels[i]);
    }

    // As a child of the picture the editor scrolls with it and vanishes when the picture is
    // hidden.
    EdPanel = new QFrame(Image);
    EdPanel->setObjectName(QStringLiteral("EdPanel"));
    EdPanel->setFrameShape(QFrame::Panel);
    EdPanel->setFrameShadow(QFrame::Raised);
    // A plain child frame paints no background, and the plan would show through between the
    // controls.
    EdPanel->setAutoFillBackground(true);
    auto* ed = new QVBoxLayout(EdPanel);
    ed->setContentsMargins(6, 6, 6, 6);
    // Adds a line with its caption to the editor and returns it, so that the caller appends the
    // controls after the stretch.
    const auto row = [&](const char* name, const char* caption) {
        auto* line = new QHBoxLayout;
        line->addWidget(label(EdPanel, name, caption));
        line->addStretch(1);
        ed->addLayout(line);
        return line;
    };
    SizeUpDown = arrows(EdPanel, "SizeUpDown", Qt::Vertical);
    row("SizeLabel", "Größe")->addWidget(SizeUpDown);
    PosLeftRight = arrows(EdPanel, "PosLeftRight", Qt::Horizontal);
    PosUpDown = arrows(EdPanel, "PosUpDown", Qt::Vertical);
    QHBoxLayout* posRow = row("PosLabel", "Position");
    posRow->addWidget(PosLeftRight);
    posRow->addWidget(PosUpDown);
    RotateLeftRight = arrows(EdPanel, "RotateLeftRight", Qt::Horizontal);
    row("RotLabel", "Drehung")->addWidget(RotateLeftRight);
    QHBoxLayout* doorRow = row("DoorLabel", "Tür:");
    DoorEd = new QLineEdit(EdPanel);
    DoorEd->setObjectName(QStringLiteral("DoorEd"));
    DoorEd->setReadOnly(true);
    SelectDoorBtn = button(EdPanel, "SelectDoorBtn", "...");
    SelectDoorBtn->setToolTip(german("Tür auswählen"));
    SelectDoorBtn->setFixedWidth(28);
    doorRow->addWidget(DoorEd);
    doorRow->addWidget(SelectDoorBtn);
    QHBoxLayout* hintRow = row("HintLabel", "Hinweis:");
    HintEd = new QLineEdit(EdPanel);
    HintEd->setObjectName(QStringLiteral("HintEd"));
    hintRow->addWidget(HintEd);
    auto* buttons = new QHBoxLayout;
    EdSaveBtn = button(EdPanel, "EdSaveBtn", "Übernehmen");
    EdCancelBtn = button(EdPanel, "EdCancelBtn", "Abbrechen");
    buttons->addWidget(EdSaveBtn);
    buttons->addWidget(EdCancelBtn);
    ed->addLayout(buttons);
    EdPanel->setVisible(false);

    HintPanel = new QFrame(Image);
    HintPanel->setObjectName(QStringLiteral("HintPanel"));
    HintPanel->setFrameShape(QFrame::Box);
    HintPanel->setAutoFillBackground(true);
    QPalette hintLook = HintPanel->palette();
    hintLook.setColor(QPalette::Window, QColor(255, 255, 225));
    HintPanel->setPalette(hintLook);
    for (std::size_t i = 0; i < HintLabels.size(); ++i) {
        HintLabels[i] = new QLabel(HintPanel);
        HintLabels[i]->setObjectName(QStringLiteral("HintLabel%1").arg(i + 1));
        // Fixed rows of 16 pixels starting at y 4, so the fourth begins at 52. ImageMouseMove
        // sizes the panel from the same row height and must change together with it.
        HintLabels[i]->setGeometry(10, 4 + static_cast<int>(i) * 16, 300, 16);
    }
    // A click on the hint closes it through eventFilter.
    HintPanel->installEventFilter(this);
    HintPanel->setVisible(false);

    connect(FullScreenBtn, &QPushButton::clicked, this, [this] { FullScreenBtnClick(); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
    connect(AddPlan1, &QAction::triggered, this, [this] { AddPlan1Click(); });
    connect(DelPlan1, &QAction::triggered, this, [this] { DelPlan1Click(); });
    connect(AddLink1, &QAction::triggered, this, [this] { AddLink1Click(); });
    connect(DelLink1, &QAction::triggered, this, [this] { DelLink1Click(); });
    connect(ZoomIn1, &QAction::triggered, this, [this] { ZoomIn1Click(); });
    connect(ZoomOut1, &QAction::triggered, this, [this] { ZoomOut1Click(); });
    connect(Rotate90r1, &QAction::triggered, this, [this] { Rotate90r1Click(); });
    connect(Rotate90ccw1, &QAction::triggered, this, [this] { Rotate90ccw1Click(); });
    connect(InsertDoorSymbol1, &QAction::triggered, this, [this] { InsertDoorSymbol1Click(); });
    connect(EditDoorSymbol1, &QAction::triggered, this, [this] { EditDoorSymbol1Click(); });
    connect(DeleteDoorSymbol1, &QAction::triggered, this, [this] { DeleteDoorSymbol1Click(); });
    connect(FloorplanProps1, &QAction::triggered, this, [this] { FloorplanProps1Click(); });
    connect(Image, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // Called before the menu opens, with the position in the picture's own pixels; the menu
        // itself needs it in screen coordinates.
        ImagePopupPopup(at);
        ImagePopup->popup(Image->mapToGlobal(at));
    });
    connect(SizeUpDown, &TUpDown::stepped, this, [this](bool up) { SizeUpDownClick(up); });
    connect(PosLeftRight, &TUpDown::stepped, this, [this](bool right) { PosLeftRightClick(right); });
    connect(PosUpDown, &TUpDown::stepped, this, [this](bool up) { PosUpDownClick(up); });
    connect(RotateLeftRight, &TUpDown::stepped, this, [this](bool right) { RotateUpDownClick(right); });
    connect(SelectDoorBtn, &QPushButton::clicked, this, [this] { SelectDoorBtnClick(); });
    connect(EdSaveBtn, &QPushButton::clicked, this, [this] { EdSaveBtnClick(); });
    connect(EdCancelBtn, &QPushButton::clicked, this, [this] { EdCancelBtnClick(); });
    connect(ScreenZoomUpDown, &TUpDown::stepped, this, [this](bool up) { up ? ZoomIn1Click() : ZoomOut1Click(); });
    connect(ScreenRotateUpDown, &TUpDown::stepped, this,
            [this](bool up) { up ? Rotate90r1Click() : Rotate90ccw1Click(); });
    // activated comes from the user's choice alone. Filling the combos sets their index too, and
    // that must not start another load.
    connect(HouseCombo, &QComboBox::activated, this, [this] { HouseComboSelect(); });
    connect(FloorCombo, &QComboBox::activated, this, [this] { FloorComboSelect(); });

    lngRegisterForm(this);
    // The frame starts without a plan and asks for a building.
    showNoPlan(FloorPlanFrameText(4));
}

TFloorPlanFrame::~TFloorPlanFrame()
{
    // Takes back the registration made at the end of the constructor, so that the translator does
    // not keep a destroyed frame.
    lngUnregisterForm(this);
}

bool TFloorPlanFrame::Embedded() const
{
    // Without a form of its own the frame sits in the main window; several actions below behave
    // differently by this.
    return Form.isNull();
}

bool TFloorPlanFrame::PlanShown() const
{
    // isVisible() is false while a parent is hidden. The second test asks only whether the picture
    // itself was hidden, so a loaded plan counts even when the frame is not on the screen.
    return Image->isVisible() || !Image->isHidden();
}

int TFloorPlanFrame::zoom() const
{
    return Visual->Zoom;
}

int TFloorPlanFrame::angle() const
{
    return Visual->Angle;
}

QString TFloorPlanFrame::infoText(int line) const
{
    // The line counts from 0 and is not checked; the caller must stay within the labels.
    return InfoLabels[static_cast<std::size_t>(line)]->text();
}

QPoint TFloorPlanFrame::editorShownAt() const
{
    return EdPanel->pos();
}

void TFloorPlanFrame::ResetPictureCache()
{
    // Drops the picture together with its zoom, angle, selection and plan id. Whoever calls this
    // has to set again what is still needed, as LoadFloor does.
    Visual = std::make_unique<TVisualFloorplan>();
}

void TFloorPlanFrame::showNoPlan(const std::string& text)
{
    // LoadFloor sets the awaited file after calling this method; the other way round it would be
    // lost here.
    AwaitedPicture.clear();
    hideHint();
    EdPanel->setVisible(false);
    Image->setVisible(false);
    // A hidden picture still gives the scroll box its size: without a plan there is nothing to scroll.
    Image->clear();
    Image->resize(0, 0);
    // An empty text stands for the general numbered text, which can carry the same break marks and
    // is therefore converted here as well.
    std::string first = text.empty() ? lngNumberedText(3) : text;
    for (std::size_t at = first.find("#13#"); at != std::string::npos; at = first.find("#13#", at))
        first.replace(at, 4, "\r");
    std::string second;
    // Splits at the first break found: "A\r\nB" is cut at the return, and the newline left in
    // front of "B" is removed below. "A\nB" is cut in the second pass.
    for (const char breakChar : {'\r', '\n'})
        if (const std::size_t at = first.find(breakChar); at != std::string::npos) {
            second = first.substr(at + 1);
            first.resize(at);
            if (!second.empty() && second.front() == '\n')
                second.erase(0, 1);
        }
    InfoLabels[0]->setText(q(first));
    InfoLabels[1]->setText(q(second));
    // Belongs to the linked file; openLinkedFile fills it again after this.
    InfoLabels[2]->clear();
    // The panel needs its new size before it can be centred.
    InfoPanel->adjustSize();
    InfoPanel->setVisible(true);
    InfoPanel->raise();
    // If the panel is larger than the box, its left and upper edges stay in view instead of
    // getting negative positions.
    InfoPanel->move(std::max(0, (ScrollBox->width() - InfoPanel->width()) / 2),
                    std::max(0, (ScrollBox->height() - InfoPanel->height()) / 2));
}

void TFloorPlanFrame::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // The panel is in no layout, so it has to be centred again by hand.
    InfoPanel->move(std::max(0, (ScrollBox->width() - InfoPanel->width()) / 2),
                    std::max(0, (ScrollBox->height() - InfoPanel->height()) / 2));
}

void TFloorPlanFrame::fillHouseCombo()
{
    HouseCombo->clear();
    TMiniDB* db = database();
    if (!db)
        return;
    TItemList ids;
    (void)db->listActiveIdsOfClass(kKindBuilding, ids);
    std::vector<std::pair<std::string, std::int32_t>> buildings;
    for (const TItemValue id : ids)
        buildings.emplace_back(db->getDisplayName(static_cast<std::int32_t>(id)), static_cast<std::int32_t>(id));
    // Orders by name and, for equal names, by id, so the list is the same at each filling. The
    // comparison is by bytes.
    std::sort(buildings.begin(), buildings.end());
    for (const auto& [name, id] : buildings)
        HouseCombo->addItem(q(name), id);
    // Needs CurrentBuilding to be set before. A building that is not in the list gives -1, which
    // leaves the box without a selection.
    HouseCombo->setCurrentIndex(HouseCombo->findData(CurrentBuilding));
}

void TFloorPlanFrame::fillFloorCombo(std::int32_t building, const std::string& keep)
{
    FloorCombo->clear();
    TMiniDB* db = database();
    if (!db || building == 0)
        return;
    TItemList doors;
    db->getLinks(building, kKindDoor, doors);
    // The set drops repeated floor names and sorts them: doors on "1", "EG" and "1" give the two
    // entries "1" and "EG".
    std::set<std::string> floors;
    bool doorWithoutFloor = false;
    for (const TItemValue door : doors)
        if (db->isActive(static_cast<std::int32_t>(door))) {
            std::string floor = db->getField(static_cast<std::int32_t>(door), "flr");
            // Remembered apart, because an empty name must not become a blank line among the
            // floors.
            doorWithoutFloor = doorWithoutFloor || floor.empty();
            if (!floor.empty())
                floors.insert(std::move(floor));
        }
    // Doors without a floor have their plan too (a door's "Grundriss" button opens it): it is offered under a name
    // of its own, and so is a plan that was added for it.
    if (doorWithoutFloor || QFileInfo(q(FloorplanPictureFileName(building, {}))).isFile())
        FloorCombo->addItem(q(FloorPlanFrameText(10)), QString());
    for (const std::string& floor : floors)
        FloorCombo->addItem(q(floor), q(floor));
    // An empty name finds the entry for doors without a floor; a floor not in the list leaves
    // nothing selected.
    FloorCombo->setCurrentIndex(FloorCombo->findData(q(keep)));
}

bool TFloorPlanFrame::LoadFloor(std::int32_t building, const std::string& floor, std::int32_t door, QWidget* waitParent)
{
    hideHint();
    EdPanel->setVisible(false);
    AwaitedPicture.clear();
    const std::string file = FloorplanPictureFileName(building, floor);
    bool result = true;
    // The picture is loaded anew only for another file or when none is loaded. The same plan keeps
    // its zoom, angle and selection.
    if (file != Visual->Views.FileName() || Visual->Views.Count() == 0) {
        // Comes first, as it would also wipe the plan id set a few lines below.
        ResetPictureCache();
        // Both are set before the combos are filled, as fillHouseCombo selects by CurrentBuilding.
        CurrentBuilding = building;
        CurrentFloor = floor;
        fillHouseCombo();
        fillFloorCombo(building, floor);
        Visual->FloorplanId = FindFloorplanRecord(building, floor);
        // Without a building the user is asked for one; a building whose plan does not exist is a
        // normal case and still returns true.
        if (building == 0) {
            showNoPlan(FloorPlanFrameText(4));
        } else if (!QFileInfo(q(file)).isFile()) {
            showNoPlan({});
            AwaitedPicture = file;
        } else {
            Image->setVisible(false);
            auto wait = waitOver(waitParent);
            // Must precede the choice of the start zoom, which is read from Visual->Props.
            applyProps(false);
            if (!Visual->Views.LoadSource(file)) {
                // The wait panel goes before the message is shown; on success it lasts until the
                // end of this block.
                wait.reset();
                showNoPlan(FloorPlanFrameText(1));
                // The one failing case: the file exists but cannot be read as a picture.
                result = false;
            } else {
                InfoPanel->setVisible(false);
                Image->setVisible(true);
                Visual->Angle = 0;
                // StartZoom 1 gives 50%, 2 gives 25%, and other values give 100%.
                Visual->Zoom = Visual->Props.StartZoom == 1 ? 50 : Visual->Props.StartZoom == 2 ? 25 : 100;
                // A new picture starts at its top; the door's symbol is then scrolled into view.
                redraw();
                ScrollBox->horizontalScrollBar()->setValue(0);
                ScrollBox->verticalScrollBar()->setValue(0);
                if (door != 0)
                    (void)SelectDoor(door);
            }
        }
    } else {
        CurrentBuilding = building;
        CurrentFloor = floor;
        // SelectDoor redraws by itself when it finds the symbol, so redraw() runs here only if
        // there is no door to select or it has no symbol on this plan.
        if (door == 0 || !SelectDoor(door))
            redraw();
    }
    // Done for a missing plan as well, and after showNoPlan, which clears the label used for the
    // outcome.
    openLinkedFile();
    return result;
}

void TFloorPlanFrame::openLinkedFile()
{
    const std::string linked = FloorplanLinkedFile(CurrentBuilding, CurrentFloor);
    if (linked.empty() || !QFileInfo(q(linked)).isFile())
        return;
    // The path comes from the shared database: it is opened only as a document, never run.
    if (OpenFloorplanDocument(linked))
        InfoLabels[2]->setText(q(FloorPlanFrameText(2)));
    else
        InfoLabels[2]->setText(q(FloorPlanFrameText(7)));
}

bool TFloorPlanFrame::SelectDoor(std::int32_t door)
{
    TMiniDB* db = database();
    // A plan without a record, id 0, has no symbols to search.
    if (!db || door == 0 || Visual->FloorplanId == 0)
        return false;
    // Takes the first symbol linked to the door whose coordinates can be read; false tells the
    // caller that nothing was selected or redrawn.
    for (const std::int32_t symbol : DoorSymbolsOf(Visual->FloorplanId)) {
        if (db->firstLink(symbol, kKindDoor) != door)
            continue;
        TDoorCoord coord;
        if (!ReadDoorCoord(symbol, coord))
            continue;
        // The selection is set before redraw(), so that the rendering is made with it.
        Visual->SelectedSymbol = symbol;
        Visual->SelectedCoord = coord;
        redraw();
        QPoint shown(coord.X, coord.Y);
        // With 0 the result is in displayed pixels and can be used for scrolling. ImageMouseMove
        // passes 100 instead, to get a position that is scaled later.
        Visual->PictureToScreen(0, shown);
        scrollToDisplayed(shown);
        return true;
    }
    return false;
}

void TFloorPlanFrame::scrollToDisplayed(QPoint displayed)
{
    // A margin of a third on each side brings the point into the middle third where the scroll
    // range allows: in a viewport 900 wide it ends at least 300 from the edges.
    ScrollBox->ensureVisible(displayed.x(), displayed.y(), ScrollBox->viewport()->width() / 3,
                             ScrollBox->viewport()->height() / 3);
}

void TFloorPlanFrame::redraw(bool withWait)
{
    std::unique_ptr<IWaitPanel> wait;
    // The panel disappears when the method returns, after the picture has been exchanged.
    if (withWait)
        wait = waitOver(this);
    TPictureView* view = Visual->Render();
    // Nothing to render clears the label but leaves its size and the zoom and angle texts alone.
    if (!view) {
        Image->clear();
        return;
    }
    Image->setPixmap(QPixmap::fromImage(view->Bitmap));
    // The scroll box does not resize its widget, so without this the picture would be cut off or
    // keep the old scroll range.
    Image->resize(view->Bitmap.size());
    ZoomLabel->setText(QString::number(Visual->Zoom) + "%");
    AngleLabel->setText(QString::number(Visual->Angle) + QString::fromUtf8("°"));
}

QSize TFloorPlanFrame::shownSize() const
{
    return Image->size();
}

QPoint TFloorPlanFrame::toSource(QPoint displayed) const
{
    // Converts the copied point in place. It relies on the size of the label, so it has to be
    // called while the picture still shows the zoom and angle the point belongs to.
    Visual->ScreenToPicture(shownSize().width(), shownSize().height(), -1, displayed);
    return displayed;
}

QPoint TFloorPlanFrame::centreInSource() const
{
    // The picture moves inside the viewport as it scrolls; its point under the viewport's centre.
    const QPoint centre(ScrollBox->viewport()->width() / 2, ScrollBox->viewport()->height() / 2);
    // The position is negative once scrolled: a viewport 800 wide scrolled by 200 has its centre
    // at 400 - (-200) = 600 in the picture.
    return toSource(centre - Image->pos());
}

void TFloorPlanFrame::centreOn(QPoint source)
{
    // The counterpart of centreInSource. A point displayed at 600 in a viewport 800 wide sets the
    // bar to 200; the scroll bars limit values outside their range, so near an edge the point is
    // not centred.
    Visual->PictureToScreen(0, source);
    ScrollBox->horizontalScrollBar()->setValue(source.x() - ScrollBox->viewport()->width() / 2);
    ScrollBox->verticalScrollBar()->setValue(source.y() - ScrollBox->viewport()->height() / 2);
}

void TFloorPlanFrame::applyZoom(int zoom, bool grew)
{
    Visual->Zoom = static_cast<std::uint16_t>(zoom);
    // Drawn before the panels are placed, since the scrolling to the editor needs the picture's
    // new size.
    redraw(true);
    if (EdPanel->isVisible()) {
        placeEditor();
        // When the picture shrinks the view is not moved to the editor.
        if (grew)
            ScrollBox->ensureWidgetVisible(EdPanel);
    }
    placeHint();
}

void TFloorPlanFrame::ZoomIn1Click()
{
    // The largest zoom is 200%.
    if (Visual->Zoom >= 200 || !PlanShown())
        return;
    // Climbs 12, 25, 50, 100, 150, 200: the two small steps first, then 50 at a time.
    const int zoom = Visual->Zoom < 25 ? 25 : Visual->Zoom < 50 ? 50 : Visual->Zoom + 50;
    // A large scanned plan stops zooming in before its scaled picture takes more memory than the budget.
    if (const TPictureView* source = Visual->Views.Source(); source && !ZoomWithinBudget(source->Bitmap.size(), zoom))
        return;
    // Measured before the zoom changes and given to centreOn afterwards, so the same part of the
    // plan stays in the middle.
    const QPoint centre = centreInSource();
    applyZoom(zoom, true);
    centreOn(centre);
}

void TFloorPlanFrame::ZoomOut1Click()
{
    if (Visual->Zoom <= 12 || !PlanShown())
        return;
    const QPoint centre = centreInSource();
    // The same steps downwards: 200, 150, 100, 50, 25, 12. The last ones are set by hand because
    // 50 - 50 would give 0.
    const int zoom = Visual->Zoom <= 25 ? 12 : Visual->Zoom <= 50 ? 25 : Visual->Zoom - 50;
    applyZoom(zoom, false);
    centreOn(centre);
}

void TFloorPlanFrame::Rotate90r1Click()
{
    if (!PlanShown())
        return;
    // An angle other than a quarter turn counts as 0, so the result is again one of the four.
    const int angle = Visual->Angle == 90 || Visual->Angle == 180 || Visual->Angle == 270 ? Visual->Angle : 0;
    // Keeps the division below from dividing by 0.
    const int zoom = std::max<int>(1, Visual->Zoom);
    // The displayed height brought back to 100%: 300 pixels at 50% are 600. It must be read before
    // redraw(), which swaps width and height.
    const int h = shownSize().height() * 100 / zoom;
    // A quarter turn to the right takes (x, y) to (h - y, x). On a plan of 800 by 600, (100, 50)
    // moves to (550, 100).
    EditorPos = QPoint(h - EditorPos.y(), EditorPos.x());
    HintCoord = QPoint(h - HintCoord.y(), HintCoord.x());
    // 270 + 90 gives 360, which becomes 0.
    Visual->Angle = static_cast<std::uint16_t>((angle + 90) % 360);
    redraw(true);
    placeEditor();
    placeHint();
    // An open editor has priority over the hint when the view is moved.
    if (EdPanel->isVisible())
        ScrollBox->ensureWidgetVisible(EdPanel);
    else if (HintPanel->isVisible())
        ScrollBox->ensureWidgetVisible(HintPanel);
}

void TFloorPlanFrame::Rotate90ccw1Click()
{
    if (!PlanShown())
        return;
    const int angle = Visual->Angle == 90 || Visual->Angle == 180 || Visual->Angle == 270 ? Visual->Angle : 0;
    const int zoom = std::max<int>(1, Visual->Zoom);
    const int w = shownSize().width() * 100 / zoom;
    // The reverse turn takes (x, y) to (y, w - x). On the turned plan, 600 wide, (550, 100) goes
    // back to (100, 50).
    EditorPos = QPoint(EditorPos.y(), w - EditorPos.x());
    HintCoord = QPoint(HintCoord.y(), w - HintCoord.x());
    // 0 is handled apart, since 0 - 90 would be negative and the angle is stored unsigned.
    Visual->Angle = static_cast<std::uint16_t>(angle == 0 ? 270 : angle - 90);
    redraw(true);
    placeEditor();
    placeHint();
    if (EdPanel->isVisible())
        ScrollBox->ensureWidgetVisible(EdPanel);
    else if (HintPanel->isVisible())
        ScrollBox->ensureWidgetVisible(HintPanel);
}

void TFloorPlanFrame::placeEditor()
{
    // The panel is a child of the picture, so the scroll positions need no subtracting.
    EdPanel->adjustSize();
    // EditorPos is held at 100%: (200, 100) is placed at (100, 50) when the zoom is 50.
    EdPanel->move(EditorPos.x() * Visual->Zoom / 100, EditorPos.y() * Visual->Zoom / 100);
}

void TFloorPlanFrame::placeHint()
{
    // Scales like placeEditor. It moves the panel even while it is hidden, so the hint is in the
    // right place when shown.
    HintPanel->move(HintCoord.x() * Visual->Zoom / 100, HintCoord.y() * Visual->Zoom / 100);
}

void TFloorPlanFrame::hideHint()
{
    // HintSymbol keeps its value, so the next mouse move over the same symbol does not bring back
    // the hint just closed.
    HintPanel->setVisible(false);
}

void TFloorPlanFrame::ImageMouseMove(QPoint displayed)
{
    const QPoint source = toSource(displayed);
    const std::int32_t symbol = DoorSymbolAt(Visual->FloorplanId, source.x(), source.y());
    // Leaving a symbol does not hide its hint, and staying on it does not build the text again at
    // each move.
    if (symbol == 0 || symbol == HintSymbol)
        return;
    TMiniDB* db = database();
    TDoorCoord coord;
    if (!db || !ReadDoorCoord(symbol, coord))
        return;
    QPoint at(coord.X, coord.Y);
    // Rotated but at 100%, which is the scale placeHint and the two rotations expect.
    Visual->PictureToScreen(100, at);
    HintCoord = at;
    HintSymbol = symbol;
    // At most four lines come together: the symbol's own hint, the door, its cylinder and the keys
    // that open it. What is missing takes no line, so the others move up.
    std::vector<std::string> lines;
    if (!coord.Hint.empty())
        lines.push_back(coord.Hint);
    if (coord.DoorId != 0) {
        lines.push_back(db->getDisplayName(coord.DoorId));
        if (const std::int32_t cylinder = db->firstLink(coord.DoorId, kKindCylinder); cylinder != 0)
            lines.push_back(ItemKindWord(kKindCylinder, false).Text + ":  " + db->getDisplayName(cylinder) + " (" +
                            KeySystemNameIn(*db, db->getKeySystemInt(cylinder)) + ")");
        if (const auto keys = KeysOpeningItem(coord.DoorId, true, false); keys && keys->count() > 0) {
            // The names are joined as "A, B, C", with no comma before the first.
            std::string names;
            for (const TItemValue key : *keys) {
                if (!names.empty())
                    names += ", ";
                names += db->getDisplayName(static_cast<std::int32_t>(key));
            }
            lines.push_back(ItemKindWord(kKindKey, true).Text + ": " + names);
        }
    }
    // A symbol without hint and door has nothing to say; the hint of the symbol before it must not
    // stay in its place.
    if (lines.empty()) {
        hideHint();
        return;
    }
    const QFontMetrics metrics(font());
    int widest = 0;
    for (std::size_t i = 0; i < HintLabels.size(); ++i) {
        // Labels beyond the last line get an empty text, or they would keep the one of an earlier
        // symbol.
        const QString text = i < lines.size() ? q(lines[i]) : QString();
        HintLabels[i]->setText(text);
        widest = std::max(widest, metrics.horizontalAdvance(text));
    }
    const int shown = static_cast<int>(std::min<std::size_t>(lines.size(), 4));
    // One line gives a height of 25 and four give 73. The width stops at 320, the 300 pixels of a
    // label with 10 on each side.
    HintPanel->resize(std::min(widest, 300) + 20, 25 + (shown - 1) * 16);
    // Keeps the panel's corner off the symbol. The offset is added before scaling, so at 50% it is
    // 5 pixels.
    HintCoord += QPoint(10, 10);
    placeHint();
    HintPanel->setVisible(true);
    HintPanel->raise();
}

void TFloorPlanFrame::selectSymbol(std::int32_t symbol)
{
    TDoorCoord coord;
    if (!ReadDoorCoord(symbol, coord))
        return;
    // A symbol without a door empties the doors page, so that the page does not go on showing
    // another door.
    if (coord.DoorId == 0) {
        IPageView* doors = PageFrame(pgDoors);
        // While a door is being edited on the page the embedded frame refuses the selection; in
        // its own form it selects the symbol and leaves the page alone.
        if (Embedded() && doors && doors->editing())
            return;
        if (doors && !doors->editing())
            doors->clear();
    } else if (!ShowItemInItsPage(coord.DoorId, false) && Embedded()) {
        // If the page does not take the door, the selection stays where it was, so that the
        // embedded plan and the page agree.
        return;
    }
    Visual->SelectedSymbol = symbol;
    Visual->SelectedCoord = coord;
    redraw();
}

void TFloorPlanFrame::ImageClick(QPoint displayed)
{
    // While the editor is open, a click must not change the symbol it is working on.
    if (EdPanel->isVisible())
        return;
    // Brings the keys back to the frame, also when the click hits no symbol.
    setFocus();
    const QPoint source = toSource(displayed);
    const std::int32_t symbol = DoorSymbolAt(Visual->FloorplanId, source.x(), source.y());
    if (symbol != 0)
        selectSymbol(symbol);
}

void TFloorPlanFrame::HouseComboSelect()
{
    const std::int32_t building = HouseCombo->currentData().toInt();
    // Without this a return to the floor shown before would count as already loaded in LoadFloor,
    // though its picture has just been hidden.
    ResetPictureCache();
    CurrentBuilding = building;
    showNoPlan(FloorPlanFrameText(3));
    // CurrentFloor still holds the earlier name, so the same floor is preselected if the new
    // building has it.
    fillFloorCombo(building, CurrentFloor);
    // No plan is loaded until a floor is chosen, so the list opens at once.
    FloorCombo->showPopup();
}

void TFloorPlanFrame::FloorComboSelect()
{
    InfoPanel->setVisible(false);
    (void)LoadFloor(
        HouseCombo->currentData().toInt(), FloorCombo->currentData().toString().toStdString(),
        Visual->SelectedSymbol != 0 && database() ? database()->firstLink(Visual->SelectedSymbol, kKindDoor) : 0, this);
}

void TFloorPlanFrame::FullScreenBtnClick()
{
    // In its own form the same button leads back to the embedded view.
    if (!Embedded()) {
        Form->close();
        return;
    }
    ShowFloorplanForm(this);
}

void TFloorPlanFrame::CloseBtnClick()
{
    if (!Embedded()) {
        Form->close();
        return;
    }
    // Embedded, the frame is the program's one view: closing it gives the doors page its list back.
    CloseFloorplanView();
}

bool TFloorPlanFrame::HandleKeyPress(int character)
{
    if (character != '+' && character != '-')
        return false;
    // Plus and minus must reach the text while the hint is being typed.
    if (HintEd->hasFocus())
        return false;
    if (character == '+')
        ZoomIn1Click();
    else
        ZoomOut1Click();
    // True means that the key has been used, also when the zoom was already at its end.
    return true;
}

bool TFloorPlanFrame::HandleKeyDown(int key)
{
    switch (key) {
    case Qt::Key_PageUp:
        ZoomIn1Click();
        return true;
    case Qt::Key_PageDown:
        ZoomOut1Click();
        return true;
    case Qt::Key_F8:
    case Qt::Key_F11:
        // After the key handling has returned: the switch moves this frame to another parent.
        QTimer::singleShot(0, FullScreenBtn, [button = QPointer<QPushButton>(FullScreenBtn)] {
            if (button && button->isEnabled())
                button->click();
        });
        return true;
    case Qt::Key_Escape:
        // Goes through the button, so a disabled button also blocks the key; the key still counts
        // as handled.
        CloseBtn->click();
        return true;
    default:
        return false;
    }
}

bool TFloorPlanFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Image) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton)
                DragStart = mouse->globalPosition().toPoint();
            break;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->buttons() & Qt::LeftButton) {
                const QPoint now = mouse->globalPosition().toPoint();
                // An x below 0 means that there is no starting point yet; then this move just sets
                // one.
                if (DragStart.x() >= 0) {
                    const QPoint moved = now - DragStart;
                    // The content follows the pointer: moving 10 pixels to the right lowers the
                    // scroll value by 10.
                    ScrollBox->horizontalScrollBar()->setValue(ScrollBox->horizontalScrollBar()->value() - moved.x());
                    ScrollBox->verticalScrollBar()->setValue(ScrollBox->verticalScrollBar()->value() - moved.y());
                }
                // The next move is measured from here, so the steps add up without being counted
                // twice.
                DragStart = now;
            } else {
                ImageMouseMove(mouse->position().toPoint());
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                const bool dragged =
                    DragStart.x() >= 0 && (mouse->globalPosition().toPoint() - DragStart).manhattanLength() > 3;
                DragStart = QPoint(-1, 0);
                if (!dragged)
                    ImageClick(mouse->position().toPoint());
                setFocus();
            }
            break;
        }
        default:
            break;
        }
    } else if (watched == HintPanel && event->type() == QEvent::MouseButtonRelease) {
        // Ends the event here; the other events go on to their widgets through the base class.
        hideHint();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
