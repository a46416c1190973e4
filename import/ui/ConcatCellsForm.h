#pragma once
// The dialog of "Tabellenzellen verbinden ...": a column letter and a joining mode; OK joins that column of the
// import table with the column after it.
#include <QDialog>

class QComboBox;
class QPushButton;
class QRadioButton;
class TImportModel;

class TConcatCellsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TConcatCellsForm(QWidget* parent = nullptr);

    QComboBox* CellCombo = nullptr;
    QRadioButton* Radio1 = nullptr;
    QRadioButton* Radio2 = nullptr;
    QRadioButton* Radio3 = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};

TConcatCellsForm* concatCellsForm();
// Shows the dialog modally and joins the columns of the model's table when it closes with OK.
bool RunConcatCellsDialog(TImportModel& model);
