#pragma once
// The window "Schließplan importieren": loads a locking-plan sheet into a grid, shows the areas found in it in
// colours, lets the user correct them cell by cell and runs the import into the chosen locking system.
#include "import/ImportPlanRun.h"

#include <QColor>
#include <QDialog>

#include <functional>
#include <string>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class TStringGrid;

// The file dialogs of the window; tests and the real-wiring test script them.
enum class TPlanFileDialog { OpenSheet, OpenDefs, SaveDefs, SaveSheet };
// Answers the chosen file, empty when cancelled; preset is the file the dialog proposes.
using TPlanFormFileChooser = std::function<std::string(TPlanFileDialog kind, const std::string& preset)>;
void setPlanFileChooser(TPlanFormFileChooser chooser);

class TImportPlanForm : public QDialog
{
    Q_OBJECT
public:
    explicit TImportPlanForm(QWidget* parent = nullptr);

    void PrepareImportPlanForm();
    bool LoadSheetFile(const std::string& fileName);
    // Analyses the sheet again and shows the outcome.
    void AnalyseLoadedSheet();
    void ShowStep(int step);
    void KeysystemChanged();

    // Handlers.
    void OpenBtnClick();
    void ContinueBtnClick();
    void ImportBtnClick();
    void CellContainsWhat1Click();
    void ClearDefs1Click();
    void LoadDefs1Click();
    void SaveDefsAs1Click();
    void CopyCell1Click();
    void TiltTable1Click();
    void CellSplit1Click();
    void SaveSheetAs1Click();
    void Help1Click();

    // The colour a cell is painted in; invalid for a cell painted as usual.
    QColor cellColor(int col, int row) const;
    TPlanSheet& sheet() { return m_sheet; }
    TPlanImportOptions options() const;
    int step() const { return m_step; }
    // Shows the sheet's cells in the grid again.
    void showSheet();

    TStringGrid* Grid = nullptr;
    QFrame* FilePanel = nullptr;
    QFrame* InfoPanel = nullptr;
    QFrame* OptionsPanel = nullptr;
    QLabel* InfoLabel = nullptr;
    QPushButton* OpenBtn = nullptr;
    QPushButton* ContinueBtn = nullptr;
    QPushButton* ImportBtn = nullptr;
    QComboBox* KeysystemCombo = nullptr;
    QComboBox* HouseCombo = nullptr;
    QComboBox* CylNameCombo = nullptr;
    QCheckBox* AddKeyCountsCheck = nullptr;
    QCheckBox* IgnoreZeroCountCheck = nullptr;
    QCheckBox* AddImportCountToOldCountCheck = nullptr;
    QCheckBox* InformAboutNewItemsCheck1 = nullptr;
    QCheckBox* SeekByPosCheck1 = nullptr;
    QAction* MultiCylsPerDoor1 = nullptr;
    QAction* WantDoubleDoors1 = nullptr;
    QMenu* GridPopup = nullptr;

    std::string OpenDialogFile; // what each file dialog proposes
    std::string PISOpenDialogFile;
    std::string PISSaveDialogFile;
    std::string SaveDialogFile;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildMenus(QWidget* menuParent);
    void showAnalysis();
    void currentCell(int& col, int& row) const;
    void sizeColumns();

    TPlanSheet m_sheet;
    int m_step = 0;
    int m_optionsHeight = 0;
};

// Shows the window modally; true when it was closed after an import. False at once, after the file-not-found
// message, when the keyword file cannot be read.
bool ExecuteImportPlanForm();
// The window's choices (locking system, naming, counts) are kept for the next window within the run; forgotten, the
// next one opens with the defaults.
void ForgetPlanImportChoices();
