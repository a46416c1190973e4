#pragma once
// The buildings page as the main window shows it: on the shared page base (list, button row, edit panel), the
// inputs of a building (name, second name, mother building, address, locking system, remark), the doors and key
// holders of the building in two read-only linking frames, and the list menu's one-building view and export mark.
// What it shows is decided by TFrameBuildings2 (frames/FrameBuildings2Unit.h).
#include "frames/FrameBuildings2Unit.h"
#include "frames/ui/FrameMotherView.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QWidget;
class TLinkingFrameView;

class TFrameBuildings2View : public TFrameMotherView
{
    Q_OBJECT
public:
    explicit TFrameBuildings2View(QWidget* owner);
    ~TFrameBuildings2View() override;

    TFrameBuildings2& page() { return m_page; }
    // Once after creation: seek box, tabs, linking frames, texts and view mode.
    void PrepareFrame();

    void applyLanguage() override;

    QLabel* NameLabel = nullptr;
    QLineEdit* BuildingNameEd = nullptr;
    QLineEdit* BuildingName2Ed = nullptr;
    QLabel* StaticText1 = nullptr;
    QComboBox* ParentHouseCombo = nullptr;
    QLabel* StaticText30 = nullptr;
    QLineEdit* BuildingAdrEd = nullptr;
    QLabel* KeySystemLabel = nullptr;
    QComboBox* KeysystemCombo = nullptr;
    QLabel* StaticText32 = nullptr;
    QPlainTextEdit* BuildingRemMemo = nullptr;
    QTabWidget* DoorsPageControl = nullptr;
    QWidget* DoorsSheet = nullptr;
    TLinkingFrameView* DoorsLinkingFrame = nullptr;
    QTabWidget* PersPageControl = nullptr;
    QWidget* PersonsSheet = nullptr;
    TLinkingFrameView* PersLinkingFrame = nullptr;
    QAction* ViewOnlyThisHouse1 = nullptr;
    QAction* MarkHouseForExportMenu = nullptr;

protected:
    void applyPageLook() override;
    void collectPageValues() override;
    void applyPageValues() override;

private:
    TFrameBuildings2View(QWidget* owner, TFrameBuildings2* logic);

    TFrameBuildings2& m_page; // owned by the base
};

// Makes the page's frame for the main window (its page maker).
QWidget* MakeBuildingsPage(QWidget* owner);
