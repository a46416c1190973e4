#pragma once
// The copies window of the keys page ("Kennungen"): every marked copy of the key with its cabinet, hook, handover
// date, document number and holder. The popup starts a handover for a copy, enters new markings (one or a numbered
// range) or sets a copy's cabinet and hook in the edit panel. The window closes with the chosen action and copy;
// the keys page carries the action out (KeyStampBtnClick).
#include "handover/StampedKeys.h"
#include "shell/ui/ContentFrameUnit.h"

#include <cstdint>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class TStringGrid;
class TStretchImage;

class TStampedKeysFrame : public TContentFrame
{
    Q_OBJECT
public:
    explicit TStampedKeysFrame(QWidget* owner);
    ~TStampedKeysFrame() override;

    // Shows the copies of the key in a window frame over the form until the window closes. Nothing without a form.
    void ShowStampedKeys(QWidget* form, std::int32_t key);
    // Reloads the copies of the key (0: the same key again) and refills the grid.
    void LoadCopies(std::int32_t key);
    void FillCopiesGrid();
    // The copy of the grid's current data row, or null.
    TUniquePieces_LineInfo* SelectedLine() const;
    // Ends the window with the action for the line (taken out of the list, with its own copy of the holding).
    void CloseWithAction(int action, TUniquePieces_LineInfo* line);
    // The edit panel for the line's cabinet and hook, or for a new marking (null).
    void OpenEditPanel(TUniquePieces_LineInfo* line);

    void GridPopupMenuPopup();
    void IssueMenuClick() { menuAction(kCopyIssue); }
    void ReturnMenuClick() { menuAction(kCopyReturn); }
    void LostMenuClick() { menuAction(kCopyLost); }
    void FoundMenuClick() { menuAction(kCopyFound); }
    void DefectMenuClick() { menuAction(kCopyDamaged); }
    void NotDefectMenuClick() { menuAction(kCopyNotDamaged); }
    void ShowPersonMenuClick() { menuAction(kCopyShowHolder); }
    void NewMenuClick() { OpenEditPanel(nullptr); }
    void EditDepotMenuClick();
    void EdSaveBtnClick();
    void EdCancelBtnClick();

    std::int32_t KeyId = 0;
    std::unique_ptr<TUniquePiecesList> Copies;
    int Action = kCopyNone;
    std::unique_ptr<TUniquePieces_LineInfo> ChosenLine;

    QFrame* TopPanel = nullptr;
    QLabel* KeyNameLabel = nullptr;
    QLabel* Label1 = nullptr;
    QFrame* SumPanel = nullptr;
    QLabel* SumLabel = nullptr;
    QFrame* EdPanel = nullptr;
    QLabel* KennungLabel = nullptr;
    QLineEdit* StampEd = nullptr;
    QLabel* Label3 = nullptr;
    QComboBox* CabinetCombo = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* HookEd = nullptr;
    QPushButton* EdSaveBtn = nullptr;
    QPushButton* EdCancelBtn = nullptr;
    TStringGrid* CopiesGrid = nullptr;
    QMenu* GridPopupMenu = nullptr;
    QAction* IssueMenu = nullptr;
    QAction* ReturnMenu = nullptr;
    QAction* LostMenu = nullptr;
    QAction* FoundMenu = nullptr;
    QAction* DefectMenu = nullptr;
    QAction* NotDefectMenu = nullptr;
    QAction* NewMenu = nullptr;
    QAction* EditDepotMenu = nullptr;
    QAction* ShowPersonMenu = nullptr;
    TStretchImage* TopLogo = nullptr;
    TStretchImage* SumLogo = nullptr;

private:
    void menuAction(int itemAction);
    void fillCabinetCombo(std::int32_t selected);
    void setListMode();
};

// The keys page's "Kennungen" button: after the unsaved-changes test, shows the copies of the current key and
// carries out the action the window closed with.
void KeyStampBtnClick(QWidget* form);
