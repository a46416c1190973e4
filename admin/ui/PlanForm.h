#pragma once
// The locking-plan window: the matrix of one locking system (admin/PlanUnit.h) with its choice of system,
// building, info columns and sort, the searches, the export, and the buttons that leave the window towards the
// selected door, cylinder or key.
#include "admin/PlanUnit.h"
#include "foundation/WaitPanelUnit.h"

#include <QDialog>

#include <cstdint>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class TStringGrid;

class TPlanForm : public QDialog
{
    Q_OBJECT
public:
    // Modal results of the go-to buttons and of closing.
    static constexpr int kResultDoor = 1;
    static constexpr int kResultClose = 2;
    static constexpr int kResultCylinder = 4;
    static constexpr int kResultKey = 6;

    explicit TPlanForm(QWidget* parent);

    plan::TPlanMatrix matrix;

    QComboBox* KeysystemCombo = nullptr;
    QComboBox* HouseCombo = nullptr;
    QCheckBox* ESKeysCheck = nullptr;
    QCheckBox* UnusedKeysCheck = nullptr;
    TStringGrid* Grid = nullptr;
    QLabel* noResultsPanel = nullptr;
    QPushButton* GotoDoorBtn = nullptr;
    QPushButton* GotoCylBtn = nullptr;
    QPushButton* GotoKeyBtn = nullptr;
    QPushButton* ExportBtn = nullptr;
    QPushButton* EscBtn = nullptr;
    // "Spalten": one checkable item per info column; "Sortierung": the three sorts.
    std::array<QAction*, plan::kPlanColumnCount> ColumnItems{};
    QAction* SortPosCyl1 = nullptr;
    QAction* SortDoor1 = nullptr;
    QAction* SortRoomNr1 = nullptr;
    QAction* Mitschliessung1 = nullptr;
    QAction* Zentralzylinder1 = nullptr;
    QAction* Find1 = nullptr;
    QAction* ExportItem = nullptr;

    // Fills the boxes, loads the view setting and builds the matrix (the steps before showing).
    void prepare();
    // The steps after closing: empties the matrix and stores the view setting.
    void finish();
    // The id the result leads to.
    std::int32_t resultRecord(int result) const;

    void BuildPlanGrid();
    void KeysystemComboChange();
    void UnusedKeysCheckClick();
    void ColumnItemClick(int column);
    void SortClick(plan::TPlanSort sort);
    void GridClick();
    void GridMouseDown(Qt::MouseButton button, int x, int y);
    // The view's current cell moved (by the keys): selects it when it is a data cell of the matrix.
    void GridCurrentChange(int col, int row);
    void ExportBtnClick();
    void Mitschliessung1Click();
    void Zentralzylinder1Click();
    void Find1Click();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fillKeySystemCombo();
    void fillHouseCombo();
    void autoSize(const TWorkProgress& progress = {});
    void placeNoResultsPanel();
    void syncOptionsFromControls();
    void showGridState();

    bool m_followingCurrent = false;
};

// Runs the plan window modally; the record to go to, 0 for none.
std::int32_t ShowPlanForm();

// How ShowPlanForm runs the window; tests script it (an empty function restores exec).
using TPlanFormRunner = std::function<int(TPlanForm& form)>;
void setPlanFormRunner(TPlanFormRunner runner);
// The window kept for the rest of the run (made on first use).
TPlanForm* planForm();
