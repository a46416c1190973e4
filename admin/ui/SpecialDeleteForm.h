#pragma once
// The special functions window ("Spezialfunktionen") with its three pages of maintenance tools, and the small
// choice dialog of a locking system or building the tools ask with.
#include "admin/SpecialDeleteUnit.h"

#include <QDialog>

#include <cstdint>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;

class TKsSelForm : public QDialog
{
    Q_OBJECT
public:
    explicit TKsSelForm(QWidget* parent = nullptr);
    // Closes with result 1 only when the selected entry's object is not 0.
    void OkBtnClick();

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* Combo = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* EscBtn = nullptr;
};
TKsSelForm* ksSelForm();
// The locking system chosen (0 when cancelled); the building chosen (0 when cancelled).
std::int32_t SelectKeySystem(const std::string& caption);
std::int32_t SelectBuilding(const std::string& caption);

class TSpecialDeleteForm : public QDialog, public IToolChoices
{
    Q_OBJECT
public:
    explicit TSpecialDeleteForm(QWidget* parent = nullptr);

    std::int32_t SelectKeySystem(const std::string& caption) override { return ::SelectKeySystem(caption); }
    std::int32_t SelectBuilding(const std::string& caption) override { return ::SelectBuilding(caption); }

    QLabel* StaticText1 = nullptr;
    QTabWidget* PageControl = nullptr;
    QWidget* DelSheet = nullptr;
    QWidget* AutoSheet = nullptr;
    QWidget* OldSheet = nullptr;
    QPushButton* DeletePersonsWithoutKeysBtn = nullptr;
    QPushButton* DeleteAllPersonsBtn = nullptr;
    QPushButton* DeleteAllKeysBtn = nullptr;
    QPushButton* DeleteAllKeyIssuancesBtn = nullptr;
    QPushButton* DeleteAllDoorsBtn = nullptr;
    QPushButton* DeleteAllCylsBtn = nullptr;
    QPushButton* ChangeKsBtn = nullptr;
    QPushButton* ChangeCabBtn = nullptr;
    QPushButton* AssignDoorsBtn = nullptr;
    QPushButton* NewKeysBtn = nullptr;
    QPushButton* NewCylsBtn = nullptr;
    QPushButton* ESCylBtn = nullptr;
    QPushButton* GSBtn = nullptr;
    QPushButton* MeldKeysBtn = nullptr;
    QPushButton* MeldCylsBtn = nullptr;
    QPushButton* MeldKeysBtn2 = nullptr;
    QPushButton* DoorsToCylsBtn = nullptr;
    QPushButton* ConvertCylsBtn = nullptr;
    QPushButton* ConvertKeysBtn = nullptr;
    QPushButton* DelRedundantLinksBtn = nullptr;
    QPushButton* CloseBtn = nullptr;

private:
    QPushButton* button(QWidget* page, const char* name, const char* caption, void (TSpecialDeleteForm::*handler)());
    std::string captionOf(const QPushButton* btn) const;
    void DeletePersonsWithoutKeysBtnClick();
    void DeleteAllPersonsBtnClick();
    void DeleteAllKeysBtnClick();
    void DeleteAllKeyIssuancesBtnClick();
    void DeleteAllDoorsBtnClick();
    void DeleteAllCylsBtnClick();
    void ChangeKsBtnClick();
    void ChangeCabBtnClick();
    void AssignDoorsBtnClick();
    void NewKeysBtnClick();
    void NewCylsBtnClick();
    void ESCylBtnClick();
    void GSBtnClick();
    void MeldKeysBtnClick();
    void MeldCylsBtnClick();
    void MeldKeysBtn2Click();
    void DoorsToCylsBtnClick();
    void ConvertCylsBtnClick();
    void ConvertKeysBtnClick();
    void DelRedundantLinksBtnClick();
    // A merge: the locking system first (empty caption), then the tool.
    void runMerge(int (*merge)(std::int32_t), std::initializer_list<TUserAuthIndex> rights);
};

// Made on first use and kept.
TSpecialDeleteForm* specialDeleteForm();
// The menu's entry: needs right 3; reloads, shows "Automatisierung" instead of "Massenlöschung", modally.
void ShowSpecialFunctions();
