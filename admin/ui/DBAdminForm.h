#pragma once
// The administrator's field operations ("Database Admin"): copy, move, remove or assign a field over every record
// of one kind, optionally only where a field has or lacks a value.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TDBAdminForm : public QDialog
{
    Q_OBJECT
public:
    explicit TDBAdminForm(QWidget* parent = nullptr);

    // The controls the chosen operation does not use get the greyed look; all stay enabled.
    void RadioClick();
    void IfCheckClick();
    void IfNotCheckClick();
    void OkBtnClick();

    QComboBox* ClassCombo = nullptr;
    QComboBox* SrcCombo = nullptr;
    QComboBox* DstCombo = nullptr;
    QRadioButton* CopyRadio = nullptr;
    QRadioButton* MoveRadio = nullptr;
    QRadioButton* DelRadio = nullptr;
    QRadioButton* SetRadio = nullptr;
    QLineEdit* SetValueEd = nullptr;
    QCheckBox* IfCheck = nullptr;
    QCheckBox* IfNotCheck = nullptr;
    QComboBox* IfCombo = nullptr;
    QLineEdit* IfValueEd = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* EscBtn = nullptr;
};

TDBAdminForm* dbAdminForm();
// The hidden menu entry's window, modal; it keeps its entries between openings.
void ShowDBAdminForm();
