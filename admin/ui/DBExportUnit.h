#pragma once
// The database export dialog ("Datenbank exportieren").
#include "admin/DBExportUnit.h"

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TDBExportForm : public QDialog
{
    Q_OBJECT
public:
    explicit TDBExportForm(QWidget* parent = nullptr);

    TDBExportChoices choices() const;
    void RadioClick();
    void UserEdExit();
    void SaveBtnClick();

    QGroupBox* HouseGroupBox = nullptr;
    QRadioButton* AllHousesRadio = nullptr;
    QRadioButton* OnlyMarkedHousesRadio = nullptr;
    QGroupBox* PersonsGroupBox = nullptr;
    QRadioButton* WithPersonsRadio = nullptr;
    QRadioButton* WOPersonsRadio = nullptr;
    QRadioButton* OnlyHousePersonsRadio = nullptr;
    QCheckBox* AnoPersonsRadio = nullptr;
    QCheckBox* AnoNamesCheck = nullptr;
    QCheckBox* AnoDeptCheck = nullptr;
    QCheckBox* AnoNrCheck = nullptr;
    QCheckBox* AnoRemCheck = nullptr;
    QGroupBox* UsersGroupBox = nullptr;
    QCheckBox* DelUsersCheck = nullptr;
    QCheckBox* NewUserCheck = nullptr;
    QLineEdit* UserEd = nullptr;
    QLineEdit* PWEd = nullptr;
    QLabel* StaticText = nullptr;
    QPushButton* SaveBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};

// The save dialog of the export (proposed "Data.cvd"); empty when cancelled. The widget layer fills it.
std::function<std::string(const std::string& proposed)>& dbExportFileChooser();
// The dialog, once made (kept for the run).
TDBExportForm* dbExportForm();
void ShowDBExport();

// The export file dialog.
void InstallDBExport();
