#pragma once
// The handover page (page 8): the six kind buttons, the panel on which one handover is prepared, and the guidance
// page of the kind beside it. What the panel shows and every rule behind it is TTransferPanel
// (handover/TransferPanel.h); the widgets mirror it after each step.
#include "handover/TransferPanel.h"
#include "shell/ShellPages.h"

#include <QFrame>

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TAWebBrowser;
class TTransferHelpBuffer;
class TUpDown;

class TFrameTransfer : public QFrame, public IPageView
{
    Q_OBJECT
public:
    explicit TFrameTransfer(QWidget* owner);
    ~TFrameTransfer() override;

    TTransferPanel& panel() { return Panel; }

    QFrame* TransferSelectPanel = nullptr;
    // Kind panels and buttons by kind 1..6 (index 0 unused).
    std::array<QFrame*, 7> KindPanels{};
    std::array<QLabel*, 7> KindCaptions{};
    std::array<QPushButton*, 7> KindButtons{};
    QPushButton* IssueBtn = nullptr;
    QPushButton* ReturnBtn = nullptr;
    QPushButton* DamagedBtn = nullptr;
    QPushButton* OrderBtn = nullptr;
    QPushButton* LostBtn = nullptr;
    QPushButton* FoundBtn = nullptr;

    QGroupBox* TransferGroupBox = nullptr;
    QLabel* KeyLabel = nullptr;
    QLineEdit* TransferKeyNameEd = nullptr;
    QLineEdit* TransferKeyEmbossCombo = nullptr;
    QComboBox* TransferOldOwnerEd = nullptr;
    QComboBox* TransferNewOwnerEd = nullptr;
    QPushButton* TransferGoOldOwnerBtn = nullptr;
    QPushButton* TransferGoNewOwnerBtn = nullptr;
    QPushButton* TransferGoUserBtn = nullptr;
    QLineEdit* TransferDateEd = nullptr;
    TUpDown* TransferDateUpDown = nullptr;
    QLineEdit* TransferLimitEd = nullptr;
    TUpDown* TransferLimitUpDown = nullptr;
    QLineEdit* TransferUserEd = nullptr;
    QLineEdit* TransferRemEd = nullptr;
    QLineEdit* TransferOldQuantityEd = nullptr;
    QLabel* TransferQuantitySignLabel = nullptr;
    QLineEdit* TransferAdjustQuantityEd = nullptr;
    TUpDown* TransferQuantityUpDown = nullptr;
    QLineEdit* TransferNewQuantityEd = nullptr;
    QCheckBox* PrintCheck = nullptr;
    QCheckBox* BestandCheck = nullptr;
    QCheckBox* getSignatureCheck = nullptr;
    QPushButton* TransferApplyBtn = nullptr;
    QPushButton* TransferCancelBtn = nullptr;
    TAWebBrowser* HelpBrowser = nullptr;

    // The page's operations; each leaves the widgets showing the panel.
    bool StartTransfer(int kind, std::int64_t holder, std::int64_t counterpart, const std::string& prevDateText,
                       const std::string& prevDocNo, const std::string& marking, std::int32_t quantity,
                       const std::vector<std::int64_t>* keys, const std::string& remark,
                       const std::string& prevHoldingGuid);
    bool IsTransferPending(bool show);
    void ResetPanel();
    void AdoptCurrentPersonAndUser();
    void RefreshNewOwnerCombo();
    // Creates the guidance viewer when missing and shows "transfer/index.html".
    void ShowHelpBrowser();
    THandoverApplyResult TransferApplyBtnClick();
    void TransferCancelBtnClick();

    // Writes what the panel holds into the widgets.
    void showPanel();
    void showKinds();

    // IPageView
    bool startTransfer(int kind, std::int32_t holderId, std::int32_t cabinetId, const std::string& date,
                       const std::string& documentNumber, const std::string& copyId, std::int32_t quantity,
                       const TItemList* keys, const std::string& remark, const std::string& guid) override;
    void applyLanguage() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    // The label of the key field: the client's word for one key.
    void showKeyWord();
    void connectInputs();

    TTransferPanel Panel;
    std::unique_ptr<TTransferHelpBuffer> m_helpBuffer;
    bool m_syncing = false;
};

// The main window's maker of page 8.
QWidget* MakeTransferPage(QWidget* owner);
