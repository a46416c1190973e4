#pragma once
// The dialog in which one user's rights are set: one drop-down list per rights area. It hands the new rights string
// back to the users page, which stores it with its next save; the cabinet restriction and, through the
// restrictions window, the hidden locking systems and buildings are written at once.
#include "shell/UsersLogic.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

class TAuthorisationsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TAuthorisationsForm(QWidget* parent = nullptr);

    // Combo and label of tag 1..12; null for other tags.
    QComboBox* combo(int tag) const;
    QLabel* areaLabel(int tag) const;

    // Fills a combo with two or three choices and selects the level (0: nothing); then colours it.
    static void FillCombo(QComboBox* combo, int kind, int level);
    static void ColourCombo(QComboBox* combo);
    // A dot leader up to 200 pixels in the label's font; applied again it does not grow.
    static void PadLabel(QLabel* label);

    void LoadLevels(const std::string& rights);
    std::string BuildRights() const;
    void SetAllLevels(int level);

    std::int32_t userId() const { return m_userId; }
    void setUserId(std::int32_t id) { m_userId = id; }

    QLabel* KeysLabel = nullptr;
    QPushButton* AllYesBtn = nullptr;
    QPushButton* AllNoBtn = nullptr;
    QCheckBox* ShowOnlyAssignedCabsCheck = nullptr;
    QPushButton* ViewBtn = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* EscBtn = nullptr;

private:
    void ViewBtnClick();

    std::array<QComboBox*, kRightsComboCount> m_combos{};
    std::array<QLabel*, kRightsComboCount> m_labels{};
    std::int32_t m_userId = 0;
};

// Runs the dialog for the user with the rights string as stored in "rg" (protected or empty). On OK the string
// becomes the new protected one and the cabinet restriction "saco" is written; true then.
bool EditUserRights(std::int32_t userId, std::string& rights);
// The dialog once made (null before its first use).
TAuthorisationsForm* authorisationsForm();
// Text n of the dialog's table, translated.
std::string AuthorisationsText(int n);
