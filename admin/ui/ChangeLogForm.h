#pragma once
// The detailed change-log window: the month's changes (admin/ChangeLogUnit.h) with month steps, the filters by user
// and record, two-line mode with previous values, export, print, and "Datensatz aufrufen".
#include "admin/ChangeLogUnit.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class TStringGrid;
class TUpDown;

class TChangeLogForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kResultGoto = 1;
    static constexpr int kResultClose = 2;

    explicit TChangeLogForm(QWidget* parent);

    changelog::TChangeLogModel model;
    // The client's time-travel folder; empty: the folder of the client open now.
    std::string timeTravelFolder;

    QLabel* MonthLabel = nullptr;
    TUpDown* MonthUpDown = nullptr;
    QToolButton* MonthUpBtn = nullptr; // the arrows of MonthUpDown
    QToolButton* MonthDownBtn = nullptr;
    QPushButton* SeekBtn = nullptr;
    QCheckBox* TwoLinesCheck = nullptr;
    TStringGrid* Grid = nullptr;
    QLabel* noResultsPanel = nullptr;
    QPushButton* GotoBtn = nullptr;
    QPushButton* ExportBtn = nullptr;
    QPushButton* PrintBtn = nullptr;
    QPushButton* CloseBtn = nullptr;
    QMenu* GridPopup = nullptr;
    QAction* OnlyThisUser1 = nullptr;
    QAction* AllUsers1 = nullptr;
    QAction* OnlyThisDataset1 = nullptr;
    QAction* AllDatasets1 = nullptr;

    void MonthUpDownClick(int delta);
    void SeekBtnClick();
    void LoadMonth();
    void FillGrid();
    void GridClick();
    void GridPopupPopup();
    void OnlyThisUser1Click();
    void AllUsers1Click();
    void OnlyThisDataset1Click();
    void AllDatasets1Click();
    void ExportBtnClick();
    void PrintBtnClick();
    // Lets go of the month's entries and rows: the window is kept for the next opening, which loads them anew.
    void EmptyList();
    // The record of the current data row, 0 for none.
    std::int32_t currentRecord() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeNoResultsPanel();
    // Down to the heading row (with its texts, or without) and one empty row.
    void emptyGrid(bool keepHeading);
    // The record of the current row when a month was loaded, for the fill that follows.
    std::optional<std::int32_t> m_recordBeforeLoad;
};

TChangeLogForm* changeLogForm();
// Creates the window when it does not exist yet.
void ShowChangeLogAll();
// Shows the window modally; the record chosen with "Datensatz aufrufen" (already shown in its page), 0 for none.
std::int32_t RunChangeLogForm();

using TChangeLogRunner = std::function<int(TChangeLogForm& form)>;
void setChangeLogRunner(TChangeLogRunner runner);
