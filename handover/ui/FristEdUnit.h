#pragma once
// The holding-properties window: marking, return deadline and remark of one holding of a key, opened from the
// holders grid of the keys page and the held-keys grid of the key-holders page. The key record stays locked for
// editing while the window is open, so no other workstation changes the key's holdings meanwhile.
#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TUpDown;
class TOwnerInfo;

class TFristEdForm : public QDialog
{
    Q_OBJECT
public:
    explicit TFristEdForm(QWidget* parent = nullptr);
    ~TFristEdForm() override;

    // Shows the holding's values; the caller keeps the holding.
    void LoadHolding(const TOwnerInfo& holding);
    const TOwnerInfo* Holding() const { return m_holding.get(); }

    void SaveBtnClick();
    void FristEdChange();
    void FristEdExit();
    // +1 a day later, -1 a day earlier.
    void LimitUpDownClick(int step);

    QLabel* Label1 = nullptr;
    QLabel* KeyLabel = nullptr;
    QLabel* EmbossLabel = nullptr;
    QLineEdit* EmbossEd = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* HolderLabel = nullptr;
    QLabel* FristLabel = nullptr;
    QLineEdit* FristEd = nullptr;
    TUpDown* LimitUpDown = nullptr;
    QToolButton* LimitUpBtn = nullptr; // the arrows of LimitUpDown
    QToolButton* LimitDownBtn = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* RemEd = nullptr;
    QPushButton* SaveBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setButtonsEnabled(bool on);

    // A copy: the page that passed the holding may refill its grid while the window is open.
    std::unique_ptr<TOwnerInfo> m_holding;
};

// Opens the window for the holding: locks its key record (a record edited elsewhere is refused with the message
// that names the workstation), shows the window modally and releases the lock. True when the user saved.
bool ShowFristEdForm(const TOwnerInfo* holding);
// The window once made (null before its first use).
TFristEdForm* fristEdForm();
