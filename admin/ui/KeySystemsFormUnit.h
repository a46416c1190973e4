#pragma once
// The locking-system names editor: 500 numbered fields in a scroll box, pasting lines from the clipboard, and
// saving through the checks of admin/KeySystemsFormUnit.h.
#include "admin/KeySystemsFormUnit.h"

#include <QDialog>

#include <vector>

class QAction;
class QLineEdit;
class QPushButton;
class QScrollArea;

class TKeySystemsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TKeySystemsForm(QWidget* parent = nullptr);

    // Every field shows its slot's stored name; "OK" is disabled until a change.
    void LoadNames();
    TKeySystemNames names() const;
    void SaveBtnClick();
    void ImportClipboard1Click();

    std::vector<QLineEdit*> Edits; // field k - 1 for slot k
    QScrollArea* ScrollBox = nullptr;
    QAction* ImportClipboard1 = nullptr;
    QPushButton* SaveBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setNames(const TKeySystemNames& names);
    bool m_labelsMade = false;
    bool m_filling = false;
};

TKeySystemsForm* keySystemsForm();
// True when the user saved.
bool ShowKeySystemsForm();
