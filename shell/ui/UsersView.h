#pragma once
// The page of the program's own users: the list of the client's users, an editor for login name, print name,
// remark and password, and the buttons New, Edit, Save, Cancel, Delete and History. It is the only place where user
// records are created, renamed, given a password, given rights and deleted.
#include "foundation/HeldLocks.h"
#include "shell/ShellPages.h"
#include "shell/ui/ContentFrameUnit.h"
#include "shell/ui/FramesSizingUnit.h"

#include <cstdint>
#include <functional>
#include <string>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;

// The rights editor as the page runs it; tests replace it.
using TEditUserRightsFn = std::function<bool(std::int32_t userId, std::string& rights)>;
TEditUserRightsFn& usersViewRightsEditor();

class TFrameUsers : public TContentFrame, public IPageView
{
    Q_OBJECT
public:
    explicit TFrameUsers(QWidget* owner);

    void InitLayout();
    void ApplyLanguage();
    void EnterViewMode();
    void EnterEditMode();
    void ClearItem();
    void ShowItem(std::int32_t id);
    void Refresh();
    bool BeginEdit();
    bool HandleKeyDown(char letter);

    void UserNewBtnClick();
    void UserEdBtnClick();
    void UserEd1Click();
    void UserSaveBtnClick();
    void UserCancelBtnClick();
    void UserKillBtnClick();
    void UserHistoryBtnClick();
    void AuthorisationsBtnClick();
    void ListingFrameListBoxClick();

    // IPageView
    bool editing() const override { return shellSession().UsersViewState != 0; }
    std::int32_t currentId() const override { return shellSession().UsersViewUserId; }
    void refresh() override { Refresh(); }
    void cancelInput() override { UserCancelBtnClick(); }
    void clear() override { ClearItem(); }
    bool showItem(std::int32_t id) override;
    void applyLanguage() override { ApplyLanguage(); }

    const std::string& pendingRights() const { return m_pendingRights; }
    bool rightsChanged() const { return m_rightsChanged; }
    std::int32_t seenChangeCount() const { return m_seenChangeCount; }
    static QString passwordPlaceholder();

    QListWidget* ListBox = nullptr;
    QWidget* UserBtnPanel = nullptr;
    QPushButton* UserNewBtn = nullptr;
    QPushButton* UserEdBtn = nullptr;
    QPushButton* UserSaveBtn = nullptr;
    QPushButton* UserCancelBtn = nullptr;
    QPushButton* UserKillBtn = nullptr;
    QPushButton* UserHistoryBtn = nullptr;
    QLabel* LabelNice = nullptr;
    QLineEdit* UserNameEd = nullptr;
    QLineEdit* RealNameEd = nullptr;
    QPlainTextEdit* UserRemMemo = nullptr;
    QLineEdit* UserPW1Ed = nullptr;
    QLineEdit* UserPW2Ed = nullptr;
    QPushButton* AuthorisationsBtn = nullptr;
    QWidget* FillPanel = nullptr;
    QMenu* UserPopup = nullptr;
    QAction* UserEd1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setState(std::int32_t state);
    void setUserId(std::int32_t id);
    void dropPendingRights();
    void fillList();
    void selectListEntry(std::int32_t id);
    void UserPopupPopup();

    std::string m_pendingRights;
    bool m_rightsChanged = false;
    FrameSizingRec m_sizing;
    std::int32_t m_seenChangeCount = 0;
    // In edit mode the user's record stays locked on purpose: the boxes the page shows meanwhile are about it.
    TEditedRecordSource m_editedRecord;
};

// The page's frame, made and set up for the main window's page table.
QWidget* createUsersView(QWidget* owner);
