#pragma once
// The doors page: the door list with seek box, building and locking-system filters, the button row, the edit panel
// with the door's inputs and the cylinder block, the grid of a door's several cylinders, the keys that open the
// door under the list, and an empty place for the floor-plan view. What it shows is decided by TFrameDoors2
// (frames/FrameDoors2Unit.h).
#include "frames/FrameDoors2Unit.h"
#include "frames/ui/FrameMotherView.h"

class IFloorplanPlace;
class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TStringGrid;

class TFrameDoors2View : public TFrameMotherView
{
    Q_OBJECT
public:
    explicit TFrameDoors2View(QWidget* owner);
    ~TFrameDoors2View() override;

    TFrameDoors2& page() { return Doors; }
    // Once after the frame got its parent.
    void SetupDoorsFrame();
    // F8 and F11 click the floor-plan button when the floor-plan view did not take the key; true when used.
    bool HandlePageKey(int key);

    QLabel* NameLabel = nullptr;
    QLineEdit* DoorNameEd = nullptr;
    QLabel* HouseLabel = nullptr;
    QComboBox* HouseCombo = nullptr;
    QLineEdit* FloorEd = nullptr;
    QPushButton* FloorPlanBtn = nullptr;
    QLineEdit* DoorPosEd = nullptr;
    QLineEdit* RoomNrEd = nullptr;
    QLineEdit* RoomEd = nullptr;
    QPlainTextEdit* DoorRemMemo = nullptr;
    QComboBox* KeysystemCombo = nullptr;
    QLineEdit* CylPosEd = nullptr;
    QLabel* CylLabel = nullptr;
    QComboBox* CylCombo = nullptr;
    QLabel* LockLabel = nullptr;
    QLineEdit* CylLockEd = nullptr;
    QLineEdit* CylLenEd = nullptr;
    TStringGrid* MultiCylsGrid = nullptr;
    TStringGrid* KeysGrid = nullptr;
    QFrame* FloorPlanFrame = nullptr; // the floor-plan view's place
    QMenu* DoorMatchingKeysPopup = nullptr;
    QAction* DoorGotoKey1 = nullptr;
    QAction* IssueKey1 = nullptr;
    QAction* createAsKey1 = nullptr;
    QAction* OnlyDoorsWithoutCyls1 = nullptr;
    QAction* OnlyDoorsWithMultiCyls1 = nullptr;
    QAction* ListnamePure1 = nullptr;
    QAction* ListnameWithBuilding1 = nullptr;
    QAction* ListnameWithKS1 = nullptr;
    QAction* ShowInFloorplan1 = nullptr;
    QAction* Count1 = nullptr;

    void applyLanguage() override;
    // A door hidden by the seek text is shown after the seek box was emptied.
    bool showItem(std::int32_t id) override;
    void fillList() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void applyPageLook() override;
    void collectPageValues() override;
    void applyPageValues() override;

private:
    TFrameDoors2View(QWidget* owner, TFrameDoors2* logic);
    void fillKeysGrid();
    void fillHouseCombo();
    int keysGridRow() const;

    TFrameDoors2& Doors; // owned by the base
    bool m_applying = false;
};

// Registers the doors page with the main window, and its key handling.
void InstallDoorsPage();
// A key typed into the main window while the doors page is shown (only key-down events are used); true when used.
bool DoorsPageKey(int key, bool keyDown);
// The page's place for the floor-plan view (shell/ui/FloorplanPlace.h); app/ installs it.
IFloorplanPlace& doorsPagePlaceService();
