#pragma once
// The settings window ("Einstellungen"): the page list on the left, the pages "Angaben", "Dateien", "Sonstiges" and
// "Druckvorlagen", each control filled from and stored into its place through admin/SettingsUnit.h.
#include "admin/SettingsUnit.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;

class TSettingsFrame : public QDialog
{
    Q_OBJECT
public:
    explicit TSettingsFrame(QWidget* parent = nullptr);

    enum Page : int { pgInfo = 0, pgFiles = 1, pgOther = 2, pgTemplates = 3 };

    // Fills every control; with templates the "Druckvorlagen" page is chosen.
    void LoadSettings(bool templates);
    // The closing step; false when it was refused.
    bool SaveSettings();

    void PersonsTermTakeBtnClick();
    void ListBoxClick();
    void DataDirEditBtnClick();
    void PdfDirOpenBtnClick();
    bool loading() const { return m_loading; }

    QListWidget* ListBox = nullptr;
    QStackedWidget* PageControl = nullptr;
    QComboBox* PersonsTermCombo = nullptr;
    QComboBox* PersonsDeptTermCombo = nullptr;
    QPushButton* PersonsTermTakeBtn = nullptr;
    QPushButton* KeySystemsBtn = nullptr;
    QPushButton* MandantBtn = nullptr;
    QCheckBox* MinStockCheck = nullptr;
    QComboBox* StartPageCombo = nullptr;
    std::array<QLineEdit*, 5> PasswordEds{}; // length, lower, capitals, digits, special
    QLineEdit* DataDirEd = nullptr;
    QPushButton* DataDirOpenBtn = nullptr;
    QPushButton* DataDirEditBtn = nullptr;
    QLineEdit* PdfDirEd = nullptr;
    QPushButton* PdfDirOpenBtn = nullptr;
    QLineEdit* TempDirEd = nullptr;
    QPushButton* TempDirOpenBtn = nullptr;
    QCheckBox* WebLinksCheck = nullptr;
    QCheckBox* AltBlockingCheck = nullptr;
    QCheckBox* SigPadCheck = nullptr;
    QCheckBox* LocksmithCheck = nullptr;
    QCheckBox* SaveWithoutBakCheck = nullptr;
    QLineEdit* AutoLoginEd = nullptr;
    QWidget* TemplatesPage = nullptr;
    QPushButton* CloseBtn = nullptr;

private:
    QWidget* makeInfoPage();
    QWidget* makeFilesPage();
    QWidget* makeOtherPage();
    QWidget* makeTemplatesPage();
    bool m_loading = false;
    TSettingsValues m_values;
};

// The settings window while it is open; null otherwise.
TSettingsFrame* settingsFrame();
// Only while a user is logged in: reads, shows modally, then stores the settings however the window was closed.
void ShowSettingsFrame(int settingsPage);

// The data-file dialog of the settings window.
void InstallSettingsFrame();
