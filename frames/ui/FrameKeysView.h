#pragma once
// The keys page: the key list with seek box and locking-system filter, the button row, the key editor with its
// cabinet rows, the holders place below the editor with its footer, and the doors, groups, cylinders and ring-keys
// sheets under the list. What it shows is decided by TFrameKeys (frames/FrameKeysUnit.h); the holders grid, the
// link editing, the ring's key list and the prints are added by frames/ui/KeyPageParts.h into the places below.
#include "frames/FrameKeysUnit.h"
#include "frames/KeysPageActions.h"
#include "frames/ui/FrameMotherView.h"

#include <functional>
#include <memory>
#include <string>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;
class QVBoxLayout;
class TLinkingFrameView;

class TFrameKeysView : public TFrameMotherView
{
    Q_OBJECT
public:
    explicit TFrameKeysView(QWidget* owner);
    ~TFrameKeysView() override;

    TFrameKeys& keys() { return Keys; }
    // Once after the frame got its parent.
    void SetupFrame();

    // ---- state for the page's parts ----
    std::int32_t currentKey() const { return Keys.CurrentId; }
    int editMode() const { return Keys.EditState; }
    // Read-only (rights, time travel, a database not in its normal state): the page may show but not change.
    bool readOnly() const;
    bool timeTravel() const;

    // ---- the editor ----
    QLabel* NameLabel = nullptr;
    QLineEdit* KeyNameEd = nullptr;
    QLineEdit* KeyName2Ed = nullptr;
    QLabel* AreaLabel = nullptr;
    QComboBox* AreaCombo = nullptr;
    QLabel* KeySystemLabel = nullptr;
    QComboBox* KeyKeysystemCombo = nullptr;
    QLineEdit* KeyCutEd = nullptr;
    QLabel* LockLabel = nullptr;
    QLineEdit* LockNrEd = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* KeyTypeCombo = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* KeyInventoryEd = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* MinStockLabel = nullptr;
    QLineEdit* MinStockEd = nullptr;
    QLabel* OfTotalLabel = nullptr;
    QLineEdit* KeyTotalEd = nullptr;
    QLabel* PcsLabel = nullptr;
    QLabel* CabLabel = nullptr;
    QWidget* CabInFrame = nullptr; // the cabinet rows, a placeholder without the handover folder
    QLabel* Label5 = nullptr;
    QPlainTextEdit* KeyRemMemo = nullptr;
    QToolButton* KeyStampBtn = nullptr;
    QMenu* InventurPopupMenu = nullptr;
    QAction* Inventur1 = nullptr;

    // ---- places for the page's parts ----
    // Below the editor: the holders grid with its seek box goes into HoldersPanel (an empty QVBoxLayout), its
    // buttons into FootPanel (an empty QHBoxLayout).
    QWidget* HoldersPanel = nullptr;
    QWidget* FootPanel = nullptr;
    // Under the list: the sheets; the three linking frames are in place, LinkKeysSheet (an empty QVBoxLayout, shown
    // for key rings only) takes the ring's key list. DoorsTopPanel is the doors frame's top row (GHS check box).
    QTabWidget* LinkPageControl = nullptr;
    QWidget* LinkDoorsSheet = nullptr;
    QWidget* LinkGroupsSheet = nullptr;
    QWidget* LinkCylsSheet = nullptr;
    QWidget* LinkKeysSheet = nullptr;
    TLinkingFrameView* LinkDoorsFrame = nullptr;
    TLinkingFrameView* LinkGroupsFrame = nullptr;
    TLinkingFrameView* LinkCylsFrame = nullptr;

    // ---- the list popup (KeysPopup) ----
    QAction* createAsDoor1 = nullptr;
    QAction* DoubleLock1 = nullptr;
    QAction* NNewBunch1 = nullptr;
    QAction* ShowOnlyBunches1 = nullptr;
    QAction* KeysPrint1 = nullptr;
    QAction* ViewKeyKS1 = nullptr;
    QAction* ViewKeyLock1 = nullptr;
    QAction* ViewKeyArea1 = nullptr;
    QAction* EditBarcode1 = nullptr;
    QAction* CopyLinksMenu = nullptr;  // connected by the links part
    QAction* PasteLinksMenu = nullptr; // connected by the links part; enabled while LinkSource is set
    QAction* Count1 = nullptr;

    void applyLanguage() override;
    void cancelInput() override { Keys.KeyCancelBtnClick(); }

    // ---- IPageView: the holders grid's answers through keys().Parts ----
    std::uint8_t selectKeyHolding(std::int32_t key, std::int32_t holder, const std::string& date,
                                  const std::string& documentNumber, int mode) override;
    bool selectHoldingByGuid(std::int32_t key, const std::string& guid, int mode) override;
    bool holdingsGridFocused() const override;
    TOwnerInfo* selectedHolding() const override;

protected:
    void applyPageLook() override;
    void collectPageValues() override;
    void applyPageValues() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TFrameKeysView(QWidget* owner, TFrameKeys* logic);
    void listPopupShown();
    void layoutStockRow();

    TFrameKeys& Keys; // owned by the base
    std::unique_ptr<IKeyCabinetRows> m_cabRows;
    bool m_areasFilled = false;
};

// Registers the keys page with the main window.
void InstallKeysPage();
// What the settings change on the keys page (app/ installs it as the settings' ISettingsViews).
class ISettingsViews;
ISettingsViews& keysPageSettingsViews();

// What the keys page offers the main window's commands (frames/ui/FramesSetup.cpp wraps them into its services).
bool KeysPageNewKeyRing();
bool KeysPageCanDuplicate();
// The sort by locking code: the keys page's list shows names with the locking code.
void KeysPageNameDisplay(int page);

// The keys page's "gleichnamige Tür anlegen": the doors page shows a new door with the name and locking system that
// is linked to the key when saved.
bool DoorsPageStartNewDoor(const std::string& name, std::int32_t keySystem, std::int32_t key);

// The keys page's work for the doors and key-holders pages.
class TKeysPageActions : public IKeysPageActions
{
public:
    // The doors page's and the held-keys grid's "Ausgeben": the key is shown here already.
    bool IssueCurrentKey() override;
    // The doors page's "gleichnamigen Schlüssel anlegen".
    bool NewKeyForDoor(std::int32_t door, std::int32_t keySystem) override;
};
