#pragma once
// The stock-taking dialog: the available quantity of one key found at a count, with a remark for the history.
#include <QDialog>

#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;

class TIventurForm : public QDialog
{
    Q_OBJECT
public:
    explicit TIventurForm(QWidget* parent = nullptr);

    // Fills the dialog for the key; "Übernehmen" stays disabled until the count is edited.
    void ShowKey(std::int32_t key);
    void CntEdChange();
    // Saves and closes with result 1; a negative count does nothing, a count that is no whole number gets the
    // invalid colour and a message, and the dialog stays.
    void SaveBtnClick();

    std::int32_t keyId() const { return m_key; }

    QLabel* KeyLabel = nullptr;
    QLineEdit* CntEd = nullptr;
    QLabel* TotalLabel = nullptr;
    QLineEdit* RemEd = nullptr;
    QPushButton* SaveBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

private:
    std::int32_t m_key = 0;
};

TIventurForm* inventoryForm();
// True when the count was saved.
bool ShowInventoryForm(std::int32_t key);
