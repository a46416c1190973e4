#pragma once
// The double-lock window of a key: its partner keys with the pairs' remarks; partners come from the basket, pairs
// are removed and their remarks edited here. Every change goes through the double-lock logic, which asks for the
// key-edit right. Made once and kept.
#include <QDialog>

#include <cstdint>

class QLabel;
class QPushButton;
class QTableWidget;

class TDoubleLockForm : public QDialog
{
    Q_OBJECT
public:
    explicit TDoubleLockForm(QWidget* parent = nullptr);

    // Shows the pairs of the key.
    void Fill(std::int32_t key);
    // The partner of the selected row; 0 when none.
    std::int32_t selectedPartner() const;

    void AddKeyBtnClick();
    void DelKeyBtnClick();
    void RemBtnClick();
    void GridClick();

    std::int32_t CurrentKey = 0;
    QLabel* KeyLabel = nullptr;
    QLabel* StaticText = nullptr;
    QTableWidget* Grid = nullptr;
    QPushButton* AddKeyBtn = nullptr;
    QPushButton* RemBtn = nullptr;
    QPushButton* DelKeyBtn = nullptr;
};

// The window made when needed and filled for the key, not shown.
TDoubleLockForm* DoubleLockFormFor(std::int32_t key);
// The same, shown modally over the main window.
void ShowDoubleLockForm(std::int32_t key);
TDoubleLockForm* DoubleLockForm();
void FreeDoubleLockForm();
