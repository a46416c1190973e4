#pragma once
// The restrictions window: which locking systems and which buildings one user does not see. The lists are kept in
// the user record's "cnvks" and "cnvb" as ids joined by ";", written at once when the user takes them over.
#include <QDialog>

#include <cstdint>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

class TDisallowForm : public QDialog
{
    Q_OBJECT
public:
    explicit TDisallowForm(QWidget* parent = nullptr);

    void FillKeySystems();
    void FillBuildings();
    // After opening and after undo: nothing to take over.
    void SetUnchanged();

    void DisallowBtn1Click() { move(AllBox1, DisBox1, DisallowBtn1); }
    void AllowBtn1Click() { move(DisBox1, AllBox1, AllowBtn1); }
    void DisallowBtn2Click() { move(AllBox2, DisBox2, DisallowBtn2); }
    void AllowBtn2Click() { move(DisBox2, AllBox2, AllowBtn2); }
    void SaveBtnClick();
    void UndoBtnClick();

    std::int32_t userId() const { return m_userId; }
    void setUserId(std::int32_t id) { m_userId = id; }

    QLabel* AllLabel1 = nullptr;
    QLabel* AllLabel2 = nullptr;
    QListWidget* AllBox1 = nullptr;
    QListWidget* AllBox2 = nullptr;
    QListWidget* DisBox1 = nullptr;
    QListWidget* DisBox2 = nullptr;
    QPushButton* DisallowBtn1 = nullptr;
    QPushButton* DisallowBtn2 = nullptr;
    QPushButton* AllowBtn1 = nullptr;
    QPushButton* AllowBtn2 = nullptr;
    QPushButton* SaveBtn = nullptr;
    QPushButton* UndoBtn = nullptr;
    QPushButton* CloseBtn = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void move(QListWidget* source, QListWidget* target, QPushButton* button);
    void enterList(QListWidget* list);
    static void updateButton(QListWidget* source, QPushButton* button);

    std::int32_t m_userId = 0;
};

// Fills both halves from the user record and shows the window modally.
void EditUserRestrictions(std::int32_t userId);
TDisallowForm* disallowForm();

// What the window changes beyond the record when the user is the logged-in one: the locking-system list and the
// building choices of the open pages are rebuilt. The shell installs them.
struct TRestrictionHooks {
    std::function<void()> buildKeySystemList;
    std::function<void()> refreshBuildingCombos;
};
TRestrictionHooks& restrictionHooks();
