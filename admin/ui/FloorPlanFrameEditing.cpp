/*
 * Carries out the editing commands of the floor plan frame: placing and changing door symbols, the
 * display settings, and adding or removing a floor's picture or linked file. The commands that
 * start a change check the door-editing right first. A symbol under edit lives in
 * Visual->SelectedCoord: the editor's buttons change just that copy and redraw, and EdSaveBtnClick
 * writes it or EdCancelBtnClick reads the stored one back. NewSymbol carries the position and look
 * of the next symbol to insert. Changes to symbols or the picture end with tellDoorsPage, so the
 * doors page can follow.
 */
#include "admin/ui/FloorPlanFrame.h"

#include "foundation/ui/WindowActivation.h"
#include "admin/PictureToolsUnit.h"
#include "admin/ui/FloorplanPropsForm.h"
#include "admin/ui/FloorplanWidgets.h"
#include "foundation/FileDialogFilter.h"
#include "foundation/MsgDlgUnit.h"
#include "shell/FeatureServices.h"
#include "shell/ProgramFiles.h"
#include "shell/UserAuthUnit.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ClavoraMain.h"
#include "shell/ui/FloorplanPlace.h"
#include "shell/PictureHelpers.h"
#include "store/CoreTexts.h"
#include "platform/SiteRights.h"
#include "store/DataFileUnit.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSaveFile>
#include <QScrollArea>
#include <QStringList>

namespace
{

using floorplanui::database;
using floorplanui::q;
using floorplanui::waitOver;

// Returned by reference so that setFloorplanFileChooser can replace it. While it is empty,
// chooseFile falls back to the toolkit's own dialog.
TFloorplanFileChooser& fileChooser()
{
    static TFloorplanFileChooser chooser;
    return chooser;
}

// "word|patterns|word|patterns" as the toolkit's filter.
bool chooseFile(const std::string& title, const std::string& filter, std::string& chosen)
{
    if (fileChooser())
        return fileChooser()(title, filter, chosen);
    // In front of the floor plan window when it asks, and its keys back afterwards.
    QWidget* asking = askingWindow(nullptr);
    // Made before the dialog opens and destroyed on return, so it spans the whole time the dialog
    // is up, also when the user cancels.
    const TActivationReturn giveBack(nullptr, asking);
    const QString file = QFileDialog::getOpenFileName(asking, q(title), {}, qtNameFilter(filter));
    // An empty name means the user cancelled; chosen then keeps the value the caller passed in.
    if (file.isEmpty())
        return false;
    chosen = file.toStdString();
    return true;
}

bool doorsRightDenied()
{
    return RightDenied(gUserAuth, UserCanEditDoors);
}

// Whether the client has a folder for its plans' pictures; else the user is told why none is added or deleted.
bool floorplanFolderOrRefusal()
{
    if (FloorplanFolder())
        return true;
    (void)showError(ClientPlaceMissingText());
    return false;
}

// Without a registered doors page there is nobody to tell and the call does nothing, so callers
// need no check of their own.
void tellDoorsPage()
{
    if (IFloorplanPlace* page = service<IFloorplanPlace>())
        page->PlanChanged();
}

} // namespace

void setFloorplanFileChooser(TFloorplanFileChooser chooser)
{
    fileChooser() = std::move(chooser);
}

// Prepares the context menu for the point that was clicked. The point is turned into source
// coordinates first, because symbols are looked up and stored in those, and it is kept in
// NewSymbol so that InsertDoorSymbol1Click places the symbol where the menu was opened.
void TFloorPlanFrame::ImagePopupPopup(QPoint displayed)
{
    hideHint();
    m_popupPoint = displayed;
    const QPoint source = toSource(displayed);
    NewSymbol.X = source.x();
    NewSymbol.Y = source.y();
    const std::int32_t under = DoorSymbolAt(Visual->FloorplanId, source.x(), source.y());
    if (under != 0 && under != Visual->SelectedSymbol)
        selectSymbol(under);
    // The plan's own commands are offered on free ground, the symbol's commands on a symbol. With
    // the editor open neither inserting, editing nor deleting is possible, so the symbol being
    // edited cannot be replaced or removed beneath it.
    const bool free = under == 0;
    Rotate90r1->setEnabled(free);
    Rotate90ccw1->setEnabled(free);
    FloorplanProps1->setEnabled(free);
    InsertDoorSymbol1->setEnabled(free && !EdPanel->isVisible());
    // Compared again after selectSymbol: if the symbol under the pointer did not become the
    // selected one, its commands stay disabled, since they act on SelectedSymbol and not on the
    // clicked one.
    const bool selected = under != 0 && under == Visual->SelectedSymbol && !EdPanel->isVisible();
    EditDoorSymbol1->setEnabled(selected);
    DeleteDoorSymbol1->setEnabled(selected);
}

// Creates the symbol in the store at once and then opens the editor on it. Cancelling the editor
// therefore drops later edits but leaves the new symbol in place.
void TFloorPlanFrame::InsertDoorSymbol1Click()
{
    if (!PlanShown() || RightDenied(gUserAuth, UserCanEditDoors))
        return;
    // A floor can show a picture without having a plan record yet. The record is made with the
    // first symbol, because the symbol needs a plan to belong to; 0 means it could not be made.
    if (Visual->FloorplanId == 0) {
        Visual->FloorplanId = NewFloorplanRecord(CurrentBuilding, CurrentFloor, Visual->Views.FileName());
        if (Visual->FloorplanId == 0)
            return;
    }
    // Door and hint belong to one symbol and start empty. Size and rotation stay as in the last
    // saved symbol, so a row of similar doors needs setting up once.
    NewSymbol.DoorId = 0;
    NewSymbol.Hint.clear();
    const std::int32_t symbol = NewDoorSymbol(Visual->FloorplanId, NewSymbol, kDoorSymbolTyp);
    if (symbol == 0)
        return;
    Visual->SelectedSymbol = symbol;
    Visual->SelectedCoord = NewSymbol;
    redraw();
    tellDoorsPage();
    showEditor();
}

void TFloorPlanFrame::EditDoorSymbol1Click()
{
    if (Visual->SelectedSymbol == 0 || RightDenied(gUserAuth, UserCanEditDoors))
        return;
    showEditor();
}

// Fills the editor from SelectedCoord, so the selection must be set before the call. The panel's
// anchor lies 14 units right of and below the symbol's position: a symbol at 100, 50 gives 114,
// 64. A symbol without a door, or a closed database, shows dashes as the door's name.
void TFloorPlanFrame::showEditor()
{
    hideHint();
    const TDoorCoord& c = Visual->SelectedCoord;
    EditorPos = QPoint(c.X + 14, c.Y + 14);
    HintEd->setText(q(c.Hint));
    TMiniDB* db = database();
    DoorEd->setText(c.DoorId != 0 && db ? q(db->getDisplayName(c.DoorId)) : QStringLiteral("---"));
    EdPanel->setVisible(true);
    EdPanel->raise();
    placeEditor();
    // Its first field takes the keys, not the panel itself, where typing went nowhere.
    if (!FocusFirstControl(EdPanel))
        EdPanel->setFocus();
}

// Changes the size in steps of 10, in memory until the editor is saved. The limits are tested
// before the step: 190 grows to 200 and stops there, 40 shrinks to 30 and stops there.
void TFloorPlanFrame::SizeUpDownClick(bool up)
{
    TDoorCoord& c = Visual->SelectedCoord;
    if (up && c.Size < 200)
        c.Size += 10;
    else if (!up && c.Size > 30)
        c.Size -= 10;
    redraw();
}

// Moves the symbol 5 units per click, so X 100 becomes 105 or 95. At 0 it goes no further left,
// and once X has reached the shown width no further right.
void TFloorPlanFrame::PosLeftRightClick(bool right)
{
    TDoorCoord& c = Visual->SelectedCoord;
    if (right && c.X < shownSize().width())
        c.X += 5;
    else if (!right && c.X > 0)
        c.X -= 5;
    redraw();
}

// Y grows downwards, so moving up subtracts: Y 100 becomes 95.
void TFloorPlanFrame::PosUpDownClick(bool up)
{
    TDoorCoord& c = Visual->SelectedCoord;
    if (up && c.Y > 0)
        c.Y -= 5;
    else if (!up && c.Y < shownSize().height())
        c.Y += 5;
    redraw();
}

void TFloorPlanFrame::RotateUpDownClick(bool right)
{
    TDoorCoord& c = Visual->SelectedCoord;
    // There are eight directions, 0 to 7, and the mask wraps at both ends: 7 + 1 = 8 becomes 0,
    // and 0 - 1 = -1 becomes 7.
    c.Rotation = static_cast<std::uint8_t>((right ? c.Rotation + 1 : c.Rotation - 1) & 7);
    redraw();
}

// Offers the doors of the current floor. A result of 0 keeps the door the symbol had; a chosen one
// goes into SelectedCoord and reaches the store with EdSaveBtnClick.
void TFloorPlanFrame::SelectDoorBtnClick()
{
    IObjectSelection* selection = serviceOrNotice<IObjectSelection>();
    if (!selection)
        return;
    const std::int32_t door = selection->ChooseDoorOnFloor(CurrentBuilding, CurrentFloor);
    if (door == 0)
        return;
    Visual->SelectedCoord.DoorId = door;
    if (TMiniDB* db = database())
        DoorEd->setText(q(db->getDisplayName(door)));
}

void TFloorPlanFrame::EdSaveBtnClick()
{
    EdPanel->setVisible(false);
    hideHint();
    // The hint text may just have changed, so the note of which symbol's hint was shown is
    // cleared.
    HintSymbol = 0;
    Visual->SelectedCoord.Hint = HintEd->text().trimmed().toStdString();
    // The saved symbol becomes the pattern for the next insertion, without its selection mark.
    NewSymbol = Visual->SelectedCoord;
    NewSymbol.Selected = false;
    // A refused write keeps the stored symbol: the plan must show that one, not the edits that were dropped.
    if (!WriteDoorCoord(Visual->SelectedSymbol, Visual->SelectedCoord)) {
        TDoorCoord stored;
        if (ReadDoorCoord(Visual->SelectedSymbol, stored))
            Visual->SelectedCoord = stored;
    }
    redraw();
    tellDoorsPage();
}

void TFloorPlanFrame::EdCancelBtnClick()
{
    // The buttons have already changed SelectedCoord and the drawn plan, so closing the panel is
    // not enough: the stored symbol is read back and drawn again.
    EdPanel->setVisible(false);
    TDoorCoord stored;
    if (ReadDoorCoord(Visual->SelectedSymbol, stored))
        Visual->SelectedCoord = stored;
    redraw();
}

void TFloorPlanFrame::DeleteDoorSymbol1Click()
{
    if (Visual->SelectedSymbol == 0 || doorsRightDenied())
        return;
    if (msgDlg(FloorPlanFrameText(6), TMsgDlgType::Confirmation, mbYes | mbNo) != mrYes)
        return;
    if (!DeleteDoorSymbol(Visual->SelectedSymbol))
        return;
    // Both the number and the coordinates are cleared, and the hint too, so that nothing keeps
    // referring to the deleted symbol. This happens after the store has deleted it; a refused
    // deletion leaves the selection as it was.
    Visual->SelectedSymbol = 0;
    Visual->SelectedCoord = TDoorCoord{};
    HintSymbol = 0;
    redraw();
    tellDoorsPage();
}

// Reads the plan's settings from the store and hands the door colours to the shared doorColours().
// Without a plan record the settings in Visual stay and are applied as they are.
void TFloorPlanFrame::applyProps(bool withRedraw)
{
    const bool wasGray = Visual->Props.Gray;
    const TFloorplanPropsRec before = Visual->Props;
    if (Visual->FloorplanId != 0)
        (void)ReadFloorplanProps(Visual->FloorplanId, Visual->Props);
    doorColours().door = Visual->Props.DoorColor;
    doorColours().selected = Visual->Props.SelectedColor;
    // The start zoom is left out of the comparison: a change of it alone does not redraw the plan.
    const bool changed = before.DoorColor != Visual->Props.DoorColor ||
                         before.SelectedColor != Visual->Props.SelectedColor || wasGray != Visual->Props.Gray;
    if (withRedraw && changed)
        redraw(true);
}

void TFloorPlanFrame::FloorplanProps1Click()
{
    if (Visual->FloorplanId == 0 || doorsRightDenied())
        return;
    TFloorplanPropsRec props;
    if (!ReadFloorplanProps(Visual->FloorplanId, props))
        return;
    // The order matters: a cancelled dialog ends the condition before anything is written. The new
    // settings are not copied into Visual here; applyProps reads them back from the store.
    if (!EditFloorplanProps(window(), props) || !WriteFloorplanProps(Visual->FloorplanId, props))
        return;
    applyProps(true);
}

// Converts the chosen picture to JPEG, copies it to the floor's picture file and loads the floor
// again. m_addingPlan blocks a second start while the conversion lets messages through.
void TFloorPlanFrame::AddPlan1Click()
{
    if (m_addingPlan || CurrentBuilding == 0 || doorsRightDenied() || !floorplanFolderOrRefusal())
        return;
    // In the full-screen window the floor is chosen in its box: while none is, the picture would go to a floor the
    // window does not show (and could not show again).
    if (!ScreenPanel->isHidden() && FloorCombo->currentIndex() < 0) {
        (void)showInfo(FloorPlanFrameText(3));
        return;
    }
    // The floor the picture is chosen for: messages run while it is converted.
    const std::int32_t building = CurrentBuilding;
    const std::string floor = CurrentFloor;
    std::string chosen;
    const std::string filter = PictureFileFilter(CoreText(95), ";*.?mf", "|WMF/EMF|*.?mf");
    if (!chooseFile(CoreText(135), filter, chosen))
        return;
    // Remembered before anything changes: if the conversion or the copy fails, the info panel
    // comes back just where no plan was shown before.
    const bool planWasShown = PlanShown();
    InfoPanel->setVisible(false);
    std::string jpeg;
    std::string reason;
    {
        m_addingPlan = true;
        // The block ends the wait panel's life before an error message is shown, so the panel does
        // not stand over the message.
        auto wait = waitOver(ScrollBox);
        jpeg = MakeJpegFile(chosen, &reason);
        m_addingPlan = false;
    }
    if (jpeg.empty()) {
        if (!planWasShown)
            InfoPanel->setVisible(true);
        (void)showError(PictureNotOpenedText(chosen, reason));
        return;
    }
    if (!CopyFileReplacing(jpeg, FloorplanPictureFileName(building, floor))) {
        if (!planWasShown)
            InfoPanel->setVisible(true);
        // A full disk or a folder without write access: the user must know that the picture was not taken.
        (void)showError(FloorPlanFrameText(8));
        return;
    }
    // The new picture has the same file name as the one it replaces, because the name comes from
    // building and floor. The cache is therefore emptied before the floor is loaded.
    ResetPictureCache();
    (void)LoadFloor(building, floor, 0, ScrollBox);
    tellDoorsPage();
}

void TFloorPlanFrame::DelPlan1Click()
{
    if (CurrentBuilding == 0 || doorsRightDenied() || !floorplanFolderOrRefusal())
        return;
    if (msgDlg(FloorPlanFrameText(5), TMsgDlgType::Confirmation, mbYes | mbNo) != mrYes)
        return;
    const std::string file = FloorplanPictureFileName(CurrentBuilding, CurrentFloor);
    // The frame may have no plan record at hand although the store has one for this floor, so it
    // is looked up there.
    const std::int32_t plan =
        Visual->FloorplanId != 0 ? Visual->FloorplanId : FindFloorplanRecord(CurrentBuilding, CurrentFloor);
    // The picture goes first: a picture that cannot be deleted keeps its symbols. It is held in memory so that a
    // refused deletion of the symbols puts it back.
    QByteArray picture;
    // A missing picture file is no obstacle: the symbols are then deleted alone.
    if (QFile pictureFile(q(file)); pictureFile.exists()) {
        if (pictureFile.open(QIODevice::ReadOnly))
            picture = pictureFile.readAll();
        pictureFile.close();
        if (!pictureFile.remove()) {
            (void)showError(FloorPlanFrameText(9));
            return;
        }
    }
    if (!DeleteFloorplanSymbols(plan)) {
        if (!picture.isEmpty()) {
            // QSaveFile puts the file under its name only at commit, so an interrupted write
            // leaves no half picture. The access rights are given afterwards, when the file exists
            // under that name.
            QSaveFile restored(q(file));
            if (restored.open(QIODevice::WriteOnly) && restored.write(picture) == picture.size() && restored.commit())
                giveMadeRightsByName(file);
        }
        return;
    }
    ResetPictureCache();
    (void)LoadFloor(CurrentBuilding, CurrentFloor, 0, ScrollBox);
    tellDoorsPage();
}

// Links the floor to a file of any type and opens it at once. The file stays where it is and just
// its path is stored, so the picture folder is not asked for here.
void TFloorPlanFrame::AddLink1Click()
{
    if (CurrentBuilding == 0 || doorsRightDenied())
        return;
    std::string chosen;
    if (!chooseFile(CoreText(135), CoreText(53) + "|*.*", chosen))
        return;
    if (!SetFloorplanLink(CurrentBuilding, CurrentFloor, chosen))
        return;
    InfoLabels[2]->setText(q(FloorPlanFrameText(2)));
    openLinkedFile();
}

void TFloorPlanFrame::DelLink1Click()
{
    if (CurrentBuilding == 0 || doorsRightDenied())
        return;
    (void)SetFloorplanLink(CurrentBuilding, CurrentFloor, "");
}
