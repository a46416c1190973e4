#pragma once
// The one-building view: the question which list pages to restrict to the building shown on the buildings page,
// and the restriction itself, made by setting the pages' building and locking-system filters. Nothing is written.
#include <QDialog>

#include <cstdint>

class QCheckBox;
class QPushButton;

class TOnlyThisHouseForm : public QDialog
{
    Q_OBJECT
public:
    explicit TOnlyThisHouseForm(QWidget* parent = nullptr);

    // The choices of a new session.
    void Defaults();
    // A building without locking system: the system box is unticked and disabled, and gets its state back for the
    // next building that has one.
    void EnableKeysystemCheck(bool enable);

    QCheckBox* DoorsCheck = nullptr;
    QCheckBox* Keys2Check = nullptr;
    QCheckBox* KeysystemCheck = nullptr;
    QCheckBox* PersonsCheck = nullptr;
    QCheckBox* DontAskAgainCheck = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* EscBtn = nullptr;

private:
    bool m_keysystemRemembered = false;
};

// The form once made (kept for the run); null before the first use.
TOnlyThisHouseForm* onlyThisHouseForm();
// The number the lists filter the building's locking system by: its "ks", the building id + 1001 for its own
// system, 0 for none.
std::int32_t KeySystemOfBuilding(std::int32_t building);
void ShowOnlyThisHouse(std::int32_t building, bool alwaysAsk);
void OnlyThisHouseDefaults();
