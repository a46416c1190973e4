#pragma once
// The two small tool dialogs of the special functions: moving every record of one locking system to another
// ("Schließanlagen-Zuordnungen ändern") and putting every key of a system into one key cabinet.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;

class TKsToolForm : public QDialog
{
    Q_OBJECT
public:
    explicit TKsToolForm(QWidget* parent = nullptr);
    void FillKsToolCombos();
    void ChangeBtnClick();

    QComboBox* KsOldCombo = nullptr;
    QComboBox* KsNewCombo = nullptr;
    QPushButton* ChangeBtn = nullptr;
    QPushButton* EscBtn = nullptr;
};

class TCabinetToolForm : public QDialog
{
    Q_OBJECT
public:
    explicit TCabinetToolForm(QWidget* parent = nullptr);
    void FillCabinetToolCombos();
    void ChangeBtnClick();

    QComboBox* KsCombo = nullptr;
    QComboBox* CabCombo = nullptr;
    QCheckBox* OnlyOrphansCheck = nullptr;
    QPushButton* ChangeBtn = nullptr;
    QPushButton* EscBtn = nullptr;
};

TKsToolForm* ksToolForm();
TCabinetToolForm* cabinetToolForm();
// Each needs right 3; true when records were changed.
bool ShowKsTool();
bool ShowCabinetTool();
