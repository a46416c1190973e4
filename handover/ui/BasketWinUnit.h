#pragma once
// The basket window ("Gemerkte Datensätze / Warenkorb"): a tool window kept on top of the main window that shows
// the program's one basket table, adds, shows and removes rows, gives key cabinets to marked rows and switches into
// the batch modes (issue to a person, attach to a key ring, return) whose "Ausführen" is ApplyBasket. Made on first
// use and kept; hiding it keeps the basket.
#include "handover/BasketApply.h"

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QAction;
class TBasketGrid;
class TBasketRow;
class TBasketTable;
class TDoneTransfersList;
class TOwnerInfo;
class TUpDown;

class TBasketForm : public QDialog
{
    Q_OBJECT
public:
    explicit TBasketForm(QWidget* parent = nullptr);
    // Hidden while it held the keys (F9, an apply that emptied it, the logout), it gives them to the main window.
    void setVisible(bool visible) override;

    int Mode = bmList;
    TBasketGrid* Grid = nullptr;

    QFrame* TopPanel = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* GotoBtn = nullptr;
    QPushButton* DelBtn = nullptr;
    QPushButton* BiggerWinBtn = nullptr;
    QLabel* Label2 = nullptr;
    QMenu* GridPopupMenu = nullptr;
    QAction* AddMemorizedReturns1 = nullptr;
    QFrame* CabinetPanel = nullptr;
    QComboBox* CabCombo = nullptr;
    QPushButton* SetCabinetBtn = nullptr;
    QFrame* ButtonsPanel = nullptr;
    QPushButton* ModeToPersonBtn = nullptr;
    QPushButton* ModeToBunchBtn = nullptr;
    QPushButton* ReturnBtn = nullptr;
    QFrame* IssuePanel = nullptr;
    QLabel* ActionLabel = nullptr;
    QComboBox* NewOwnerCombo = nullptr;
    QLabel* DateLabel = nullptr;
    QLineEdit* DateEd = nullptr;
    TUpDown* DateUpDown = nullptr;
    QCheckBox* PrintSingleCheck = nullptr;
    QCheckBox* PrintOverviewCheck = nullptr;
    QCheckBox* OverviewForAllCheck = nullptr;
    QPushButton* ApplyBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    void SetMode(int mode);
    void UpdateButtons();
    void AdjustHeight();
    void ApplyLanguage();
    // The combos of the visible panels, keeping their selection.
    void FillCombos();
    // The grid shows the table again; with auto size the columns are sized.
    void RefreshGrid(bool autoSize);

    void FormDeactivate();
    void BiggerWinBtnClick();
    void AddBtnClick();
    void GotoBtnClick();
    void DelBtnClick();
    void SetCabinetBtnClick();
    void GridPopupMenuPopup();
    void AddMemorizedReturns1Click();
    void CancelBtnClick();
    void DateEdChange();
    void DateEdExit();
    void DateUpDownClick(bool up);
    TBasketApplyResult ApplyBtnClick();

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setOverviewCaption(int textNumber, bool enable);
};

// The one basket window; null until first used.
TBasketForm* BasketForm();
// Creates the window (and the basket table with it) when missing.
TBasketForm* BasketFormCreated();
// Nothing while visible; else fills the combos, places the window beside the main window and shows it, handing
// the focus back to the main window when the basket has items.
void ShowBasketForm();
void HideBasketForm();
// The user's command: hides a visible window, else shows it as ShowBasketForm does but with the keys in its grid.
void ToggleBasketForm();
bool BasketFormVisible();
// Empties the basket (the table's extra text stays).
void ClearBasket();
// The basket table shown in the window, creating the window first when asked; nil without a window.
TBasketTable* BasketTableOfWindow(bool create);

// Entry points of the other pages: each creates the window when needed, adds, refreshes the grid with column
// sizing, grows the window and shows it when asked.
TBasketRow* AddRecordToBasket(std::int64_t record, const std::string& marking, std::int64_t cabinet, bool show);
TBasketRow* AddHoldingToBasket(const TOwnerInfo& holding, bool show);
// The holdings the done transfers refer to (filtered by the list's holder); false when none was added.
bool AddTransfersToBasket(const TDoneTransfersList& done, bool show);

// The basket and double-lock windows for the main window's commands, the pages and the logout; app/ installs it.
class IBasketWindows;
IBasketWindows& basketWindowsService();
// Frees the window and the basket table (the program's end and tests).
void FreeBasketForm();
