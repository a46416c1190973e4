#pragma once
// The cylinders page: the cylinder list with seek box and building filter, the button row, the edit panel with the
// stock and the pinning display, the doors, groups and keys sheets under the list, and the holdings grid under the
// edit panel. What it shows is decided by TFrameCyls (frames/FrameCylsUnit.h).
#include "frames/FrameCylsUnit.h"
#include "frames/ui/FrameMotherView.h"
#include "shell/HandoverPageServices.h"

#include <memory>
#include <string>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QTableWidget;
class TLinkingFrameView;

class TFrameCylsView : public TFrameMotherView
{
    Q_OBJECT
public:
    explicit TFrameCylsView(QWidget* owner);
    ~TFrameCylsView() override;

    TFrameCyls& cyls() { return Cyls; }
    // Once after the frame got its parent.
    void SetupFrame();

    QLabel* Label1 = nullptr;
    QLineEdit* NameEd = nullptr;
    QLineEdit* Name2Ed = nullptr;
    QLabel* KeySystemLabel = nullptr;
    QComboBox* KeysystemCombo = nullptr;
    QLineEdit* PosEd = nullptr;
    QLabel* LenLabel = nullptr;
    QLineEdit* CylLenEd = nullptr;
    QLineEdit* CylTypeEd = nullptr;
    QLineEdit* OFlEd = nullptr;
    QLabel* LockLabel = nullptr;
    QLineEdit* LockNrEd = nullptr;
    QComboBox* LockTypCombo = nullptr;
    QLabel* PinsLabel = nullptr;
    QWidget* PinsFrame = nullptr; // the pinning display, null until the handover folder provides it
    QLineEdit* CountEd = nullptr;
    QLineEdit* TotalEd = nullptr;
    QPlainTextEdit* RemMemo = nullptr;
    QTabWidget* LinkPageControl = nullptr;
    QWidget* LinkDoorsSheet = nullptr;
    QWidget* LinkGroupsSheet = nullptr;
    QWidget* LinkKeysSheet = nullptr;
    TLinkingFrameView* LinkDoorsFrame = nullptr;
    TLinkingFrameView* LinkGroupsFrame = nullptr;
    TLinkingFrameView* LinkKeysFrame = nullptr;
    QTableWidget* OwnersGrid = nullptr;
    QMenu* OwnersPopup = nullptr;
    QAction* defectCyls1 = nullptr;
    QAction* PrintReceipt1 = nullptr;
    QAction* NotDamaged1 = nullptr;
    QAction* ViewOnlyCylsWithoutKeys1 = nullptr;
    QAction* ViewCylKS1 = nullptr;
    QAction* ViewCylLock1 = nullptr;
    QAction* CylCannotKeys1 = nullptr;
    QAction* Count1 = nullptr;

    void applyLanguage() override;

protected:
    void applyPageLook() override;
    void collectPageValues() override;
    void applyPageValues() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void linkEdit(TLinkingFrame& frame);
    void fillOwnersGrid();
    void listPopupShown();

    TFrameCyls& Cyls;                        // owned by the base
    std::unique_ptr<IPinningDisplay> m_pins; // null without the handover folder's display
};

// Registers the cylinders page with the main window.
void InstallCylindersPage();
