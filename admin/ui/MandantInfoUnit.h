#pragma once
// The client information dialog ("Angaben zum Mandanten") and the tab-wording dialog of the main window's tabs.
#include <QDialog>

#include <cstdint>

class QLineEdit;
class QPushButton;

class TMandantForm : public QDialog
{
    Q_OBJECT
public:
    explicit TMandantForm(QWidget* parent = nullptr);
    // Stores and closes with result 1; a bad running number or a refused write access keeps the dialog open.
    void SaveBtnClick();

    QLineEdit* NameEd = nullptr;
    QLineEdit* BranchEd = nullptr;
    QLineEdit* SeqNoEd = nullptr;
    QPushButton* SaveBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};

TMandantForm* mandantForm();
// Not shown when write access is refused; true when saved.
bool ShowMandantForm();

// The wording dialog of the item kind (buildings, doors, key holders); true when the words were stored.
bool EditTabWording(std::uint8_t kind);
