#pragma once
// The floor-plan frame: the plan of one floor of one building with its door symbols, embedded in the doors page in
// place of the list or moved into its own full-screen window and back. It imports and removes the floor's picture,
// links an external file to the floor, zooms, turns and pans the plan, and places, edits and deletes door symbols
// (the changes in FloorPlanFrameEditing.cpp).
#include "admin/VisualFloorplan.h"

#include <QFrame>
#include <QPoint>
#include <QPointer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class TFloorplanForm;
class TUpDown;

// Text n of the view's table ("FloorPlanFrame"), translated, with CR line breaks.
std::string FloorPlanFrameText(int n);

// Asks for a file to open: title, filter ("word|patterns|..."), the chosen file; false when cancelled. Tests put
// their own in (null: the toolkit's dialog).
using TFloorplanFileChooser =
    std::function<bool(const std::string& title, const std::string& filter, std::string& chosen)>;
void setFloorplanFileChooser(TFloorplanFileChooser chooser);

class TFloorPlanFrame : public QFrame
{
    Q_OBJECT
public:
    explicit TFloorPlanFrame(QWidget* owner);
    ~TFloorPlanFrame() override;

    std::unique_ptr<TVisualFloorplan> Visual;
    std::int32_t CurrentBuilding = 0;
    std::string CurrentFloor;
    TDoorCoord NewSymbol;
    std::int32_t HintSymbol = 0;
    QPoint HintCoord;
    QPoint EditorPos;
    QPoint DragStart{-1, 0};
    QPointer<TFloorplanForm> Form; // the full-screen window while the frame is in it
    // The picture file of the shown floor while it had none: the no-plan state waits for it. Empty otherwise.
    std::string AwaitedPicture;

    // Top bar.
    QFrame* TopPanel = nullptr;
    QLabel* TitleLabel = nullptr;
    QPushButton* FullScreenBtn = nullptr;
    QPushButton* FileBtn = nullptr;
    QPushButton* CloseBtn = nullptr;
    QMenu* FileMenu = nullptr;
    QAction* AddPlan1 = nullptr;
    QAction* DelPlan1 = nullptr;
    QAction* AddLink1 = nullptr;
    QAction* DelLink1 = nullptr;
    // Second top bar (full-screen window only).
    QFrame* ScreenPanel = nullptr;
    QComboBox* HouseCombo = nullptr;
    QComboBox* FloorCombo = nullptr;
    QLabel* ZoomLabel = nullptr;
    TUpDown* ScreenZoomUpDown = nullptr;
    QLabel* AngleLabel = nullptr;
    TUpDown* ScreenRotateUpDown = nullptr;
    // The plan.
    QScrollArea* ScrollBox = nullptr;
    QLabel* Image = nullptr;
    QMenu* ImagePopup = nullptr;
    QAction* ZoomIn1 = nullptr;
    QAction* ZoomOut1 = nullptr;
    QAction* Rotate90r1 = nullptr;
    QAction* Rotate90ccw1 = nullptr;
    QAction* InsertDoorSymbol1 = nullptr;
    QAction* EditDoorSymbol1 = nullptr;
    QAction* DeleteDoorSymbol1 = nullptr;
    QAction* FloorplanProps1 = nullptr;
    // The no-plan panel.
    QFrame* InfoPanel = nullptr;
    std::array<QLabel*, 3> InfoLabels{};
    // The editing panel.
    QFrame* EdPanel = nullptr;
    TUpDown* SizeUpDown = nullptr;
    TUpDown* PosLeftRight = nullptr;
    TUpDown* PosUpDown = nullptr;
    TUpDown* RotateLeftRight = nullptr;
    QLineEdit* DoorEd = nullptr;
    QPushButton* SelectDoorBtn = nullptr;
    QLineEdit* HintEd = nullptr;
    QPushButton* EdSaveBtn = nullptr;
    QPushButton* EdCancelBtn = nullptr;
    // The hint panel.
    QFrame* HintPanel = nullptr;
    std::array<QLabel*, 4> HintLabels{};

    // Shows a floor; true when it got to the end without a picture error.
    bool LoadFloor(std::int32_t building, const std::string& floor, std::int32_t door, QWidget* waitParent);
    void ResetPictureCache();
    // "+" and "-"; true when used.
    bool HandleKeyPress(int character);
    // Page Up, Page Down, F8, F11 and Esc; true when used.
    bool HandleKeyDown(int key);
    void CloseBtnClick();
    // The frame sits in the doors page (not in the full-screen window).
    bool Embedded() const;
    bool PlanShown() const;

    // Handlers, by their component names.
    void FullScreenBtnClick();
    void AddPlan1Click();
    void DelPlan1Click();
    void AddLink1Click();
    void DelLink1Click();
    void ZoomIn1Click();
    void ZoomOut1Click();
    void Rotate90r1Click();
    void Rotate90ccw1Click();
    // The context menu opened at a point of the displayed picture.
    void ImagePopupPopup(QPoint displayed);
    void InsertDoorSymbol1Click();
    void EditDoorSymbol1Click();
    void DeleteDoorSymbol1Click();
    void FloorplanProps1Click();
    void SizeUpDownClick(bool up);
    void PosLeftRightClick(bool right);
    void PosUpDownClick(bool up);
    void RotateUpDownClick(bool right);
    void SelectDoorBtnClick();
    void EdSaveBtnClick();
    void EdCancelBtnClick();
    // A click on the displayed picture; the hover over it.
    void ImageClick(QPoint displayed);
    void ImageMouseMove(QPoint displayed);
    void HouseComboSelect();
    void FloorComboSelect();
    // Selects the door's symbol on this plan and scrolls to it; false when the door has none here.
    bool SelectDoor(std::int32_t door);
    // The building box with every building, the current one selected.
    void fillHouseCombo();

    // What the view shows, for the tests.
    int zoom() const;
    int angle() const;
    QString infoText(int line) const;
    // The editing panel's position in the displayed picture.
    QPoint editorShownAt() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showNoPlan(const std::string& text);
    void redraw(bool withWait = false);
    void applyZoom(int zoom, bool grew);
    void applyProps(bool withRedraw);
    void fillFloorCombo(std::int32_t building, const std::string& keep);
    void showEditor();
    void placeEditor();
    void placeHint();
    void hideHint();
    QPoint centreInSource() const;
    void centreOn(QPoint source);
    void scrollToDisplayed(QPoint displayed);
    QSize shownSize() const;
    QPoint toSource(QPoint displayed) const;
    void openLinkedFile();
    void selectSymbol(std::int32_t symbol);

    QPoint m_popupPoint;
    // A picture for a floor is being converted: a second one is refused meanwhile.
    bool m_addingPlan = false;
};
