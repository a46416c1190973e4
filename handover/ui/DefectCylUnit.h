#pragma once
// The window that retires pieces of a cylinder record ("Zylinder ausmustern"): count, action (defect or
// destruction, loss), date with a day stepper and remark. Applying adds one holding to the cylinder's holder list;
// a refusal keeps the window open with every input.
#include <QDialog>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TUpDown;

class TDefectCylForm : public QDialog
{
    Q_OBJECT
public:
    explicit TDefectCylForm(QWidget* parent = nullptr);

    // Fills the inputs for the cylinder: its name, count 1, no action, today's date, no remark.
    void Prepare(std::int32_t cylinder);
    std::int32_t CylinderId() const { return m_cylinder; }

    QLabel* Label4 = nullptr;
    QLabel* CylNameLabel = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* CntEd = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* ActionCombo = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* DateEd = nullptr;
    TUpDown* DateUpDown = nullptr;
    QToolButton* DateUp = nullptr;   // the up arrow of the date's up-down control
    QToolButton* DateDown = nullptr; // its down arrow
    QLabel* Label3 = nullptr;
    QLineEdit* RemEd = nullptr;
    QCheckBox* PrintCheck = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    void DateUpDownClick(bool up);
    void OkBtnClick();

private:
    std::int32_t m_cylinder = 0;
};

// The window's entry: true when the user applied a retirement to the cylinder.
bool RetireCylinders(std::int32_t cylinder);
// The cylinders page's "Zylinder ausmustern ...": needs a shown cylinder and rights area 3, refuses while the page
// is editing (core text 32), opens the window and shows the cylinder again. The main menu's item runs it too.
void RetireCurrentCylinder();
TDefectCylForm* defectCylForm();
