#pragma once
// The buildings page as the main window shows it: the record list, the button row, the edit panel with name,
// second name, mother building, address, locking system and remark, and the doors and key holders of the building
// in two read-only linking frames. The widgets only show the state of TFrameBuildings2 (frames/FrameBuildings2Unit.h)
// and pass the user's input and clicks to it; they keep the design's component names as object names.
#include "frames/FrameBuildings2Unit.h"
#include "shell/ShellPages.h"

#include <QFrame>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;
class TLinkingFrameView;
class TListingFrame;

class TFrameBuildings2View : public QFrame, public IMotherView, public IPageView
{
    Q_OBJECT
public:
    explicit TFrameBuildings2View(QWidget* owner);
    ~TFrameBuildings2View() override;

    TFrameBuildings2& page() { return m_page; }
    // Once after creation: seek box, tabs, linking frames, texts and view mode.
    void PrepareFrame();
    void ApplyLanguage();

    // ---- IMotherView ----
    void lookChanged() override;
    void valuesChanged() override;
    void focusFirstInput() override;
    void focusList() override;
    void fillList() override;
    void selectListId(std::int32_t id) override;
    std::int32_t selectedListId() const override;
    std::vector<std::int32_t> listedIds() const override;
    void setShowDeleted(bool on) override;
    void pumpMessages() override;
    QWidget* waitParent() const override;

    // ---- IPageView ----
    bool editing() const override { return m_page.editing(); }
    std::int32_t currentId() const override { return m_page.currentId(); }
    void refresh() override { m_page.Refresh(); }
    void cancelInput() override { m_page.CancelBtnClick(); }
    void clear() override { m_page.ClearItem(); }
    bool showItem(std::int32_t id) override { return m_page.SelectItem(id); }
    void applyLanguage() override { ApplyLanguage(); }
    bool handleShortcutKey(char key) override { return m_page.HandleShortcutKey(key); }

    QFrame* BtnPanel = nullptr;
    QPushButton* NewBtn = nullptr;
    QPushButton* EdBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* KillBtn = nullptr;
    QPushButton* SaveBtn = nullptr;
    QPushButton* JournalBtn = nullptr;
    QPushButton* TransferBtn = nullptr;
    QPushButton* PrintBtn = nullptr;
    TListingFrame* ListingFrame = nullptr;
    QScrollArea* EdPanel = nullptr;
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
    QMenu* ListPopup = nullptr;
    QAction* Ed1 = nullptr;
    QAction* PrintList1 = nullptr;
    QAction* ShowDeletedEntries1 = nullptr;
    QAction* ReactivateEntry1 = nullptr;
    QAction* ViewOnlyThisHouse1 = nullptr;
    QAction* MarkHouseForExportMenu = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildEditPanel();
    void buildButtons();
    void buildMenu();
    void layoutButtonRow();
    void layoutPage();
    void EdPanelResize();
    // The inputs into the page's values, before the page saves.
    void readInputs();
    void ListPopupPopup();
    void inputChanged();

    TFrameBuildings2 m_page;
    bool m_applying = false;
};

// Makes the page's frame for the main window (its page maker).
QWidget* MakeBuildingsPage(QWidget* owner);
