#pragma once
// The key-groups page: the group list with seek box and locking-system filter,
// the button row, the edit panel with name, locking system and remark, the
// group keys under the list and the subgroups and cylinders under the edit
// panel. What it shows is decided by TFrameGroups (frames/FrameGroupsUnit.h).
#include "frames/FrameGroupsUnit.h"
#include "frames/ui/FrameMotherView.h"

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QWidget;
class TLinkingFrameView;

class TFrameGroupsView : public TFrameMotherView
{
    Q_OBJECT
public:
    explicit TFrameGroupsView(QWidget* owner);
    ~TFrameGroupsView() override;

    TFrameGroups& groups() { return Groups; }
    // Once after the frame got its parent.
    void SetupGroupsFrame();

    QLabel* NameLabel = nullptr;
    QLineEdit* NameEd = nullptr;
    QLabel* KeySystemLabel = nullptr;
    QComboBox* KeysystemCombo = nullptr;
    QLabel* RemLabel = nullptr;
    QPlainTextEdit* RemMemo = nullptr;
    QTabWidget* LinkPageControl = nullptr;
    QWidget* LinkSubgroupsSheet = nullptr;
    QWidget* LinkCylsSheet = nullptr;
    TLinkingFrameView* LinkSubgroupsFrame = nullptr;
    TLinkingFrameView* LinkCylsFrame = nullptr;
    QTabWidget* KeysPageControl = nullptr;
    QWidget* LinkKeysSheet = nullptr;
    TLinkingFrameView* LinkKeysFrame = nullptr;

    void applyLanguage() override;

protected:
    void applyPageLook() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void linkEdit(TLinkingFrame& frame);

    TFrameGroups& Groups; // owned by the base
};

// Registers the key-groups page with the main window and the system clipboard as the linking frames' clipboard.
void InstallGroupsPage();
