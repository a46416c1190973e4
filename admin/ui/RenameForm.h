#pragma once
// The mass renaming dialog ("Massenumbenennung"): persons, cylinders and keys renamed by rule, and the name part
// cut from the records the current page lists.
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TRenameForm : public QDialog
{
    Q_OBJECT
public:
    explicit TRenameForm(QWidget* parent = nullptr);

    void RenamePersonsBtnClick();
    void RenameCylsBtnClick();
    void RenameKeysBtnClick();
    void DeletePartBtnClick();

    QPushButton* RenamePersonsBtn = nullptr;
    QLabel* CylsLabel = nullptr;
    QPushButton* RenameCylsBtn = nullptr;
    QLabel* KeysLabel = nullptr;
    QPushButton* RenameKeysBtn = nullptr;
    QComboBox* KeysHowCombo = nullptr;
    QLineEdit* SeekEd = nullptr;
    QPushButton* DeletePartBtn = nullptr;
    QPushButton* EscBtn = nullptr;

private:
    // Asks core text 126 with the word; false on Cancel.
    bool confirm(const std::string& word);
    void finish(int count);
};

TRenameForm* renameForm();
// True when a renaming changed records.
bool ShowRenameForm();
