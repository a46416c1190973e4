#pragma once
// The table import window: loads a table into its grid, edits the column mapping, loads and saves ".ipo"
// profiles and runs the check and import passes. The window shows and edits a TImportModel; the passes run in
// import/ over that model.
#include "foundation/WaitPanelUnit.h"
#include "import/ImportUnit.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TPanelFollowsSave;
class QTableView;
class QToolButton;
class TUpDown;

// The file dialogs of the window; tests replace them. A filter is "caption|mask|caption|mask".
struct TImportFileDialogs {
    std::function<std::optional<std::string>(const std::string& title, const std::string& filter,
                                             const std::string& folder)>
        open;
    std::function<std::optional<std::string>(const std::string& title, const std::string& filter,
                                             const std::string& proposed)>
        save;
};
TImportFileDialogs& importFileDialogs();
void resetImportFileDialogs();

// The grid's cells as the table view shows them: heading rows grey, processed cells light green.
class TImportGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // headOnly: only the heading rows (the mapping and, with headings in the file, the file's first line).
    explicit TImportGridModel(TImportModel& model, bool headOnly = false, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // After a change of the table: a table of another size is laid out anew; one of the same size (a row chosen,
    // cells marked by a pass) only repaints, so that a pass over many rows does not rebuild the view at each row.
    void reset();
    // While a pass runs the view follows its rows by their selection: the repaint of the whole table waits for the
    // pass's end (drawing it at every row shown took longer than the import itself).
    void holdRepaint(bool hold);

private:
    TImportModel& m_model;
    bool m_headOnly;
    int m_rows = -1;
    int m_cols = -1;
    bool m_holding = false;
    bool m_repaintDue = false;
};

class TImportForm : public QDialog
{
    Q_OBJECT
public:
    explicit TImportForm(QWidget* parent = nullptr);
    ~TImportForm() override;

    TImportModel& model() { return *m_model; }

    // PrepareImportForm: the catalogue loaded and the choices filled; false without catalogue.
    bool PrepareImportForm(bool quiet);
    // Sets the kind with its default mapping (kinds 3, 4, 5, 15); 0 keeps what the last use left.
    void ApplyKind(int kind);
    // Shows the model's state in the controls.
    void ShowModelState();

    void OpenBtnClick();
    void CheckBtnClick();
    void ImportBtnClick();
    void AddBtnClick();
    void DelBtnClick();
    void UpDownClick(int delta);
    void TableContentComboSelect();
    void KeysystemComboChange();
    void HeadlinesCheckClick();
    void SaveProfile1Click();
    void LoadProfile1Click();
    void ConcatCells1Click();
    void Close1Click();

    QPushButton* OpenBtn = nullptr;
    QLineEdit* FnEd = nullptr;
    QComboBox* TableContentCombo = nullptr;
    QListWidget* StockBox = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* DelBtn = nullptr;
    QListWidget* GoodBox = nullptr;
    TUpDown* UpDown = nullptr;
    QToolButton* UpBtn = nullptr; // the arrows of UpDown
    QToolButton* DownBtn = nullptr;
    QCheckBox* HeadlinesCheck = nullptr;
    QComboBox* KeysystemCombo = nullptr;
    QComboBox* HouseCombo = nullptr;
    QComboBox* DateFormatCombo = nullptr;
    QLabel* RecordTypeLabel = nullptr;
    QComboBox* RecordTypeCombo = nullptr;
    QPushButton* CheckBtn = nullptr;
    QPushButton* ImportBtn = nullptr;
    QPushButton* EscBtn = nullptr;
    QWidget* ColsPanel = nullptr; // the choices, the mapping and the buttons; the wait panel shows over it
    QTableView* DataGrid = nullptr;
    // The heading rows, kept in view above DataGrid, which scrolls the data rows below them.
    QTableView* HeadGrid = nullptr;
    QAction* CreateKeys1 = nullptr;
    QAction* CreatePersons1 = nullptr;
    QAction* CreateDoors1 = nullptr;
    QAction* CreateCylinders1 = nullptr;
    QAction* CreateBuildings1 = nullptr;
    QAction* CreateKeySystems1 = nullptr;
    QAction* RemoveUnlistedPersons1 = nullptr;
    QAction* FictitiousDate2000 = nullptr;
    QAction* overwriteDoors1 = nullptr;
    QAction* LoadTable1 = nullptr;
    QAction* LoadProfile1 = nullptr;
    QAction* SaveProfile1 = nullptr;
    QAction* ConcatCells1 = nullptr;

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildControls();
    void showFixedRows();
    void sizeColumns();
    void setPassRunning(bool running);
    void pumpWhenDue();
    void scrollToRow(int row);
    void fillCombos();
    void showMapping();
    void showButtons();
    void takeOptions();
    void runPass(bool checkOnly);

    std::unique_ptr<TImportModel> m_model;
    TImportGridModel* m_gridModel = nullptr;
    TImportGridModel* m_headModel = nullptr;
    std::unique_ptr<IWaitPanel> m_waitPanel;
    TWorkProgress m_progress; // the rows worked through, on m_waitPanel's bar
    // The pass's save, followed on m_waitPanel's bar once it begins, without the panel's Cancel.
    std::unique_ptr<TPanelFollowsSave> m_saveFollowed;
    std::unique_ptr<std::vector<QPointer<QWidget>>> m_disabledControls;
    bool m_filling = false;
    QElapsedTimer m_pumped; // the pass's last pump
    bool m_passRunning = false;
};

// Minimises every visible top-level window of the program: minimising the import window minimises the program.
void MinimizeApplication();

// The window, made on first use.
TImportForm* importForm();
// Opens the window for a kind (0: the user chooses; 3, 4, 5 or 15); true when it closed after a successful import
// pass.
bool ExecuteImportForm(int kind);
