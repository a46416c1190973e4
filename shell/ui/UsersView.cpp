/*
 * Lists the program's users and lets one be viewed, created, changed or deleted. The mode and the
 * shown user are kept in shellSession, not in the frame: UsersViewState is 0 for viewing, 1 for
 * editing a stored user and 2 for entering a new one, and UsersViewUserId is 0 when no stored user
 * is shown. BeginEdit locks a record before the fields open; saving or cancelling leads back to
 * view mode. Rights changed in their own editor wait in m_pendingRights and are stored only with
 * the rest of the user.
 */
#include "shell/ui/UsersView.h"

#include "tables/ListSearch.h"
#include "tables/ListSearch.h"
#include "store/ItemKinds.h"

#include "shell/ui/MemoCommaText.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/ProgramModes.h"
#include "foundation/ui/FormTranslator.h"
#include "shell/DataFileActions.h"
#include "shell/ShellPages.h"
#include "shell/UnitCV100Win.h"
#include "shell/UserAuthUnit.h"
#include "shell/UsersLogic.h"
#include "shell/ui/ControlLooks.h"
#include "shell/ui/RightsEditor.h"
#include "store/CoreGlobals.h"
#include "store/MiniDBUnit.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace
{

// A missing and a closed database both give null, so callers need only one test.
TMiniDB* database()
{
    return MainDB && MainDB->isOpen() ? MainDB : nullptr;
}

QString text(const char* german)
{
    return QString::fromUtf8(german);
}

} // namespace

// Hands out a reference to the stored function, so assigning to it replaces the editor that
// AuthorisationsBtnClick opens.
TEditUserRightsFn& usersViewRightsEditor()
{
    static TEditUserRightsFn editor = [](std::int32_t id, std::string& rights) { return EditUserRights(id, rights); };
    return editor;
}

// The function passed to m_editedRecord gives the id of the record being edited. It gives 0 while
// viewing and also for a new user, who has no record yet.
TFrameUsers::TFrameUsers(QWidget* owner)
    : TContentFrame(owner, QSize(760, 480)),
      m_editedRecord([] { return shellSession().UserEditing ? shellSession().UsersViewUserId : 0; })
{
    setObjectName("FrameUsers");
    QFont f(QStringLiteral("Verdana"));
    f.setPixelSize(13);
    setFont(f);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0xDF, 0xE0, 0xE0));
    setPalette(palette);

    auto* layout = new QHBoxLayout(this);
    auto* listSide = new QVBoxLayout;
    auto* listCaption = new QLabel(text("Software-Benutzer"), this);
    listCaption->setObjectName("ListingFrameCaption");
    ListBox = new QListWidget(this);
    ListBox->setObjectName("ListBox");
    ListBox->setContextMenuPolicy(Qt::CustomContextMenu);
    listSide->addWidget(listCaption);
    listSide->addWidget(ListBox);
    layout->addLayout(listSide, 1);

    auto* editor = new QVBoxLayout;
    UserBtnPanel = new QWidget(this);
    UserBtnPanel->setObjectName("UserBtnPanel");
    UserBtnPanel->setAutoFillBackground(true);
    QPalette grey = UserBtnPanel->palette();
    grey.setColor(QPalette::Window, QColor(0xD0, 0xD0, 0xD0));
    UserBtnPanel->setPalette(grey);
    auto* row = new QHBoxLayout(UserBtnPanel);
    // The button is stored through the reference, so each call fills one member; the call order is
    // the order in the row.
    auto button = [&](QPushButton*& b, const char* name, const char* caption, const char* hint) {
        b = new QPushButton(text(caption), UserBtnPanel);
        b->setObjectName(name);
        if (hint)
            b->setToolTip(text(hint));
        row->addWidget(b);
    };
    button(UserNewBtn, "UserNewBtn", "Neu", nullptr);
    button(UserEdBtn, "UserEdBtn", "Ändern", "Bearbeiten");
    button(UserSaveBtn, "UserSaveBtn", "Speichern", nullptr);
    button(UserCancelBtn, "UserCancelBtn", "Abbruch", nullptr);
    button(UserKillBtn, "UserKillBtn", "Löschen", nullptr);
    button(UserHistoryBtn, "UserHistoryBtn", "Protokoll", "Logdatei ansehen");
    row->addStretch();
    editor->addWidget(UserBtnPanel);

    // Only a caller that needs the label later passes a place for it, as the display name does for
    // its tooltip.
    auto field = [&](const char* caption, QWidget* input, QLabel** label = nullptr) {
        auto* l = new QLabel(text(caption), this);
        if (label)
            *label = l;
        editor->addWidget(l);
        editor->addWidget(input);
    };
    UserNameEd = new QLineEdit(this);
    UserNameEd->setObjectName("UserNameEd");
    field("Login-Name:", UserNameEd);
    RealNameEd = new QLineEdit(this);
    RealNameEd->setObjectName("RealNameEd");
    field("Ausgabename:", RealNameEd, &LabelNice);
    LabelNice->setObjectName("LabelNice");
    UserRemMemo = new QPlainTextEdit(this);
    UserRemMemo->setObjectName("UserRemMemo");
    UserRemMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    field("Bemerkung:", UserRemMemo);
    for (QLineEdit** pw : {&UserPW1Ed, &UserPW2Ed}) {
        *pw = new QLineEdit(this);
        (*pw)->setEchoMode(QLineEdit::Password);
        (*pw)->setMaxLength(127);
        // What the user types replaces the "unchanged" placeholder instead of being appended to it (a click puts
        // the cursor behind the placeholder's characters, which are then part of the typed password).
        connect(*pw, &QLineEdit::textEdited, this, [edit = *pw](const QString& text) {
            const QChar mark = passwordPlaceholder().front();
            if (text.contains(mark)) {
                QString typed = text;
                typed.remove(mark);
                // With five placeholder characters and a typed "a" the field becomes "a". setText
                // does not emit textEdited, so this handler does not call itself.
                edit->setText(typed);
            }
        });
    }
    UserPW1Ed->setObjectName("UserPW1Ed");
    UserPW2Ed->setObjectName("UserPW2Ed");
    field("Passwort:", UserPW1Ed);
    field("Wiederholung:", UserPW2Ed);
    AuthorisationsBtn = new QPushButton(text("Berechtigungen ..."), this);
    AuthorisationsBtn->setObjectName("AuthorisationsBtn");
    editor->addWidget(AuthorisationsBtn);
    FillPanel = new QWidget(this);
    FillPanel->setObjectName("FillPanel");
    FillPanel->setAutoFillBackground(true);
    FillPanel->setPalette(grey);
    editor->addWidget(FillPanel, 1);
    layout->addLayout(editor, 2);

    UserPopup = new QMenu(this);
    UserPopup->setObjectName("UserPopup");
    UserEd1 = UserPopup->addAction(text("Eintrag ändern"));
    UserEd1->setObjectName("UserEd1");

    connect(UserNewBtn, &QPushButton::clicked, this, [this] { UserNewBtnClick(); });
    connect(UserEdBtn, &QPushButton::clicked, this, [this] { UserEdBtnClick(); });
    connect(UserSaveBtn, &QPushButton::clicked, this, [this] { UserSaveBtnClick(); });
    connect(UserCancelBtn, &QPushButton::clicked, this, [this] { UserCancelBtnClick(); });
    connect(UserKillBtn, &QPushButton::clicked, this, [this] { UserKillBtnClick(); });
    connect(UserHistoryBtn, &QPushButton::clicked, this, [this] { UserHistoryBtnClick(); });
    connect(AuthorisationsBtn, &QPushButton::clicked, this, [this] { AuthorisationsBtnClick(); });
    connect(UserEd1, &QAction::triggered, this, [this] { UserEd1Click(); });
    connect(UserPopup, &QMenu::aboutToShow, this, [this] { UserPopupPopup(); });
    // The highlighted user is the one shown, whether the mouse or the keys moved the highlight; the list is disabled
    // while a user is edited, and the program's own selections block the signals.
    connect(ListBox, &QListWidget::itemClicked, this, [this] { ListingFrameListBoxClick(); });
    connect(ListBox, &QListWidget::itemSelectionChanged, this, [this] {
        if (ListBox->isEnabled() && ListBox->currentItem() && ListBox->currentItem()->isSelected())
            ListingFrameListBoxClick();
    });
    connect(ListBox, &QListWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { UserPopup->popup(ListBox->viewport()->mapToGlobal(pos)); });
    // The two name fields are watched so that typing into them in view mode can be answered with a
    // message; see eventFilter.
    UserNameEd->installEventFilter(this);
    RealNameEd->installEventFilter(this);

    lngRegisterForm(this, lngGerman);
}

// This exact string in a password field means that the stored password is kept. Saving compares
// against it, and the edit handler strips its character, so both depend on it being one character
// repeated.
QString TFrameUsers::passwordPlaceholder()
{
    return QString(5, QChar(15));
}

// Takes the present size as the reference for later percentage sizing, so it belongs after the
// widgets are built.
void TFrameUsers::InitLayout()
{
    dropPendingRights();
    m_sizing.RefWidth = m_sizing.CurWidth = width();
    m_sizing.RefHeight = m_sizing.CurHeight = height();
    if (ComponentSizingRec* fill = FindOrAddComponentSizing(m_sizing, FillPanel)) {
        fill->WidthPercent = 100;
        fill->HeightPercent = 100;
    }
    ApplyLanguage();
}

void TFrameUsers::ApplyLanguage()
{
    const QString hint = QString::fromStdString(UsersText(11));
    LabelNice->setToolTip(hint);
    RealNameEd->setToolTip(hint);
}

void TFrameUsers::resizeEvent(QResizeEvent* event)
{
    TContentFrame::resizeEvent(event);
    // Without a reference width there is nothing to scale from.
    if (m_sizing.RefWidth > 0)
        ResizeByPercent(m_sizing, width(), height());
}

// UserEditing is derived from the state here, so states 1 and 2 both count as editing. Changing
// the state elsewhere would let the two drift apart.
void TFrameUsers::setState(std::int32_t state)
{
    shellSession().UsersViewState = state;
    shellSession().UserEditing = state != 0;
}

void TFrameUsers::setUserId(std::int32_t id)
{
    shellSession().UsersViewUserId = id;
    shellSession().CurrentUserId = id;
}

// The flag, not the text, says whether there are pending rights, so both are reset together.
void TFrameUsers::dropPendingRights()
{
    m_pendingRights.clear();
    m_rightsChanged = false;
}

// The buttons for an existing user depend on UsersViewUserId, so callers set the id first. This
// method changes only the controls and the state; it neither releases a lock nor reloads the
// fields.
void TFrameUsers::EnterViewMode()
{
    ListBox->setEnabled(true);
    UserNewBtn->setVisible(true);
    const bool shown = shellSession().UsersViewUserId != 0;
    UserEdBtn->setVisible(shown);
    UserKillBtn->setVisible(shown);
    UserHistoryBtn->setVisible(shown);
    UserSaveBtn->setVisible(false);
    UserCancelBtn->setVisible(false);
    SetEditReadOnly(UserNameEd);
    SetEditReadOnly(RealNameEd);
    SetInputReadOnly(UserRemMemo);
    SetEditGreyed(UserPW1Ed);
    SetEditGreyed(UserPW2Ed);
    setState(0);
}

// Opens the fields without taking a lock: BeginEdit has taken it before, and a new user has no
// record to lock.
void TFrameUsers::EnterEditMode()
{
    ListBox->setEnabled(false);
    UserNewBtn->setVisible(false);
    UserEdBtn->setVisible(false);
    UserKillBtn->setVisible(false);
    UserHistoryBtn->setVisible(false);
    UserSaveBtn->setVisible(true);
    UserCancelBtn->setVisible(true);
    SetEditEditable(UserNameEd);
    SetEditEditable(RealNameEd);
    SetInputEditable(UserRemMemo);
    SetEditEditable(UserPW1Ed);
    SetEditEditable(UserPW2Ed);
    // Setting the text from code does not emit textEdited, so the placeholder is not stripped at
    // once.
    UserPW1Ed->setText(passwordPlaceholder());
    UserPW2Ed->setText(passwordPlaceholder());
    setState(1);
}

// The id goes to 0 before EnterViewMode, which then hides the buttons for an existing user.
void TFrameUsers::ClearItem()
{
    setUserId(0);
    dropPendingRights();
    UserNameEd->clear();
    RealNameEd->clear();
    UserRemMemo->clear();
    UserPW1Ed->clear();
    UserPW2Ed->clear();
    EnterViewMode();
}

// An id that is not positive or has no name leaves the view as it was, including its mode.
// Otherwise the list, the session and the fields all move to this user.
void TFrameUsers::ShowItem(std::int32_t id)
{
    TMiniDB* db = database();
    const std::string name = db && id > 0 ? db->getField(id, "n") : std::string();
    if (name.empty())
        return;
    selectListEntry(id);
    // Compared before setUserId overwrites the old id: showing the same user again keeps the
    // pending rights, another user drops them.
    if (id != shellSession().UsersViewUserId)
        dropPendingRights();
    setUserId(id);
    EnterViewMode();
    UserNameEd->setText(QString::fromStdString(name));
    RealNameEd->setText(QString::fromStdString(db->getField(id, "nice")));
    UserRemMemo->setPlainText(commaTextToMemo(db->getField(id, "r")));
    UserPW1Ed->clear();
    UserPW2Ed->clear();
    UserEdBtn->setEnabled(true);
    UserKillBtn->setEnabled(true);
}

// Does not leave a running edit. While user 7 is edited, asking for 9 returns false and asking for
// 7 returns true.
bool TFrameUsers::showItem(std::int32_t id)
{
    if (shellSession().UsersViewState == 0)
        ShowItem(id);
    return shellSession().UsersViewUserId == id;
}

void TFrameUsers::fillList()
{
    // Clearing and filling would otherwise raise selection signals, and their handler would show
    // some user in the middle of the rebuild.
    const QSignalBlocker quiet(ListBox);
    ListBox->clear();
    TMiniDB* db = database();
    if (!db)
        return;
    TItemList ids;
    (void)db->listActiveIdsOfClass(kKindUser, ids);
    // The names are read once before sorting, so comparing does not go back to the database.
    std::vector<std::pair<QString, std::int32_t>> entries;
    for (TItemValue v : ids) {
        const auto id = static_cast<std::int32_t>(v);
        entries.emplace_back(QString::fromStdString(db->getField(id, "n")), id);
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return CompareNames(a.first.toStdString(), b.first.toStdString()) < 0;
    });
    for (const auto& [name, id] : entries) {
        auto* item = new QListWidgetItem(name, ListBox);
        // The list is ordered by name, so a row number says nothing about the user; the id travels
        // with the entry.
        item->setData(Qt::UserRole, id);
    }
}

void TFrameUsers::selectListEntry(std::int32_t id)
{
    // ShowItem calls this, and the selection handler calls ShowItem; blocking the signals breaks
    // that circle. An id missing from the list leaves the highlight unchanged.
    const QSignalBlocker quiet(ListBox);
    for (int i = 0; i < ListBox->count(); ++i)
        if (ListBox->item(i)->data(Qt::UserRole).toInt() == id) {
            ListBox->setCurrentRow(i);
            return;
        }
}

void TFrameUsers::Refresh()
{
    fillList();
    TMiniDB* db = database();
    // When viewing, the shown user is read again, or the logged-in user if none is shown: with id
    // 0 and user 4 logged in, user 4 appears. A shown user who is no longer active is cleared.
    // While editing, only the list and its highlight are renewed and the typed input stays.
    if (shellSession().UsersViewState == 0) {
        const std::int32_t shown = shellSession().UsersViewUserId;
        const std::int32_t id = shown != 0 ? shown : storeSession().LoggedInUserId;
        if (db && id != 0 && db->isActive(id))
            ShowItem(id);
        else if (shellSession().UsersViewUserId != 0)
            ClearItem();
    } else {
        selectListEntry(shellSession().UsersViewUserId);
    }
    m_seenChangeCount = db ? db->changeCounter() : 0;
}

// Returns true only once the record is locked and the fields are open. On any false return the
// view has not entered edit mode.
bool TFrameUsers::BeginEdit()
{
    const std::int32_t id = shellSession().UsersViewUserId;
    TMiniDB* db = database();
    if (id == 0 || !db)
        return false;
    // A user may always edit his own record.
    if (!reloadAndLockForEditing(*db, id, this, [id] {
            return id == storeSession().LoggedInUserId || !RightDenied(gUserAuth, UserCanEditUsers);
        }))
        return false;
    // The record may have become inactive by the time it is reloaded and locked. The lock is then
    // given back, or the record would stay locked with no editor open.
    if (!db->isActive(id)) {
        db->unlockItem(id);
        (void)showError(UsersText(1));
        return false;
    }
    EnterEditMode();
    UserNameEd->setFocus();
    return true;
}

bool TFrameUsers::HandleKeyDown(char letter)
{
    QPushButton* button = nullptr;
    switch (letter) {
    case 'E':
        button = UserEdBtn;
        break;
    case 'N':
        button = UserNewBtn;
        break;
    case 'S':
        button = UserSaveBtn;
        break;
    default:
        return false;
    }
    // The buttons' visibility follows the mode, so it also decides which keys work: S does nothing
    // in view mode, E and N nothing while editing. Returning false leaves the key unhandled.
    if (!button->isVisibleTo(this) || !button->isEnabled())
        return false;
    button->click();
    return true;
}

void TFrameUsers::UserEdBtnClick()
{
    // A true result means the user's action must stop here.
    if (CheckUnsavedChanges())
        return;
    (void)BeginEdit();
}

void TFrameUsers::UserEd1Click()
{
    (void)BeginEdit();
}

void TFrameUsers::UserPopupPopup()
{
    UserEd1->setEnabled(ListBox->currentRow() >= 0);
}

void TFrameUsers::UserNewBtnClick()
{
    if (CheckUnsavedChanges())
        return;
    if (RightDenied(gUserAuth, UserCanEditUsers))
        return;
    // Reloaded before the editor is cleared: a refresh caused by the reload shows the logged-in user when no user
    // is shown, and the new entry would then be saved over that user's record.
    ReloadDatabase();
    ClearItem();
    ListBox->setCurrentRow(-1);
    // EnterEditMode fills in the placeholder and sets state 1, so clearing the password fields and
    // setting state 2 must follow it.
    EnterEditMode();
    // A new user has no password to keep: the fields start empty instead of showing the "unchanged" placeholder.
    UserPW1Ed->clear();
    UserPW2Ed->clear();
    setState(2);
    UserNameEd->setFocus();
}

void TFrameUsers::UserSaveBtnClick()
{
    TMiniDB* db = MainDB;
    if (!db) {
        ShowCannotCreateDatabaseMsg("");
        return;
    }
    TUserInput input;
    input.userId = shellSession().UsersViewUserId;
    input.name = UserNameEd->text().toStdString();
    input.nice = RealNameEd->text().toStdString();
    input.remarkLines = memoToCommaText(UserRemMemo);
    // An untouched placeholder means no new password. For a new user the fields start empty, which
    // differs from the placeholder, so even an empty password is handed to SaveUser to be judged.
    input.newPassword = !UserPW1Ed->isReadOnly() && UserPW1Ed->text() != passwordPlaceholder();
    input.password = UserPW1Ed->text().toStdString();
    input.repetition = UserPW2Ed->text().toStdString();
    input.rightsChanged = m_rightsChanged;
    input.pendingRights = m_pendingRights;
    input.loggedInUserId = storeSession().LoggedInUserId;
    input.waitParent = this;
    TUserAuth fallback;
    const TUserSaveOutcome out = SaveUser(*db, input, gUserAuth ? *gUserAuth : fallback);
    // Every result but Saved returns with the fields still open and the input kept; where one
    // field is to blame, it gets the focus.
    switch (out.result) {
    case TUserSaveResult::EmptyName:
    case TUserSaveResult::Duplicate:
        UserNameEd->setFocus();
        return;
    case TUserSaveResult::PasswordRules:
    case TUserSaveResult::PasswordRequired:
    case TUserSaveResult::PasswordMismatch:
        UserPW1Ed->setFocus();
        return;
    case TUserSaveResult::Saved:
        break;
    default:
        return;
    }
    // A new user was entered with id 0, so the id comes from the outcome. View mode must be back
    // before the views refresh, because Refresh reloads the fields only in state 0.
    setUserId(out.userId);
    dropPendingRights();
    EnterViewMode();
    RefreshAllViews(false);
    // A frame that is not the registered users page refreshes itself.
    if (PageFrame(pgUsers) != this)
        Refresh();
    ListBox->setFocus();
    if (!out.notice.empty())
        (void)showInfo(out.notice + UsersText(7));
    if (!out.keptRights.empty())
        (void)showInfo(KeptRightsNotice(out.keptRights));
    const auto& others = dataFileServices().otherClients;
    // Copying to other clients is offered only outside sandbox mode and when the service reports
    // at least one other client.
    if (!SandboxMode && others && !others().empty()) {
        std::string question = lngNumberedText(9);
        replaceLngLineBreaks(question, "\r");
        if (askYesNo(question) == mrYes)
            CopyUserToOtherClients(*db, out.userId, storeSession().LoggedInUserId);
    }
}

void TFrameUsers::UserCancelBtnClick()
{
    const std::int32_t id = shellSession().UsersViewUserId;
    if (id != 0) {
        // ShowItem returns early for a record without a name, so the edit mode is left here first.
        // ShowItem then reads the stored values again, which discards what was typed.
        EnterViewMode();
        if (TMiniDB* db = database())
            db->unlockItem(id);
        dropPendingRights();
        ShowItem(id);
    } else {
        ClearItem();
    }
    ListBox->setFocus();
}

void TFrameUsers::UserKillBtnClick()
{
    if (CheckUnsavedChanges())
        return;
    // The id is taken before the reload, because a refresh during it can change which user the
    // session shows. The checks, the question and the deletion all use this one.
    const std::int32_t id = shellSession().UsersViewUserId;
    TMiniDB* db = database();
    if (id == 0 || !db) {
        ClearItem();
        return;
    }
    ReloadDatabase();
    if (!db->isActive(id)) {
        (void)showInfo(UsersText(8));
        ClearItem();
        return;
    }
    if (RightDenied(gUserAuth, UserCanEditUsers))
        return;
    // Somebody must stay able to administer users and settings.
    if (const TAdminCheck check = CheckDeleteAllowed(*db, id, storeSession().LoggedInUserId);
        check != TAdminCheck::Ok) {
        (void)showError(AdminCheckText(*db, check));
        return;
    }
    if (askYesNo(UsersText1(9, db->getField(id, "n"))) != mrYes)
        return;
    const TUserDeleteResult result = DeleteUser(*db, id, storeSession().LoggedInUserId, this);
    // In both cases the record no longer exists, so the fields are emptied. After any other result
    // the user stays on show.
    if (result == TUserDeleteResult::Deleted || result == TUserDeleteResult::Gone)
        ClearItem();
    fillList();
}

void TFrameUsers::UserHistoryBtnClick()
{
    // Does nothing while no history function is installed.
    if (const auto& show = userServices().showHistoryOf)
        show(kKindUser, shellSession().UsersViewUserId, UserNameEd->text().toStdString());
}

void TFrameUsers::AuthorisationsBtnClick()
{
    // A new user has no stored record whose rights could be edited, so he must be saved first.
    if (shellSession().UsersViewState == 2) {
        (void)showInfo(UsersText(10));
        return;
    }
    ReloadDatabase();
    if (RightDenied(gUserAuth, UserCanEditUsers))
        return;
    // Remembers whether this click opened the edit. If the rights editor is then cancelled, that
    // edit is cancelled too and its lock released; an edit that was already open goes on with its
    // input.
    bool began = false;
    if (shellSession().UsersViewState == 0) {
        if (!BeginEdit())
            return;
        began = true;
    }
    TMiniDB* db = database();
    const std::int32_t userId = shellSession().UsersViewUserId;
    // Rights changed earlier in this edit are offered again instead of the stored ones, so opening
    // the editor twice does not lose the first change.
    std::string rights = m_rightsChanged ? m_pendingRights : (db ? db->getField(userId, "rg") : "");
    if (usersViewRightsEditor()(userId, rights)) {
        m_pendingRights = rights;
        m_rightsChanged = true;
    } else if (began) {
        UserCancelBtn->click();
    }
}

// Serves mouse and keyboard selection alike; a mouse click can arrive through both signals and
// then shows the same user twice, without harm to pending rights.
void TFrameUsers::ListingFrameListBoxClick()
{
    QListWidgetItem* item = ListBox->currentItem();
    if (item)
        ShowItem(item->data(Qt::UserRole).toInt());
    UserEd1->setEnabled(item && shellSession().UsersViewUserId != 0);
}

bool TFrameUsers::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && shellSession().UsersViewState == 0 &&
        (watched == UserNameEd || watched == RealNameEd)) {
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        if (typed.size() == 1) {
            const QChar c = typed[0];
            const bool letter =
                (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
            // Only a plain letter from A to Z, a digit or a space brings up the message and is
            // swallowed. Ctrl+C yields a control character and cursor keys yield no text, so
            // copying and moving in the read-only fields still work.
            if (c == QLatin1Char(' ') || c.isDigit() || letter) {
                ShowNotInEditModeMsg();
                return true;
            }
        }
    }
    return TContentFrame::eventFilter(watched, event);
}

// View mode is set before the first Refresh, which shows a user only in state 0. The owner is the
// Qt parent and deletes the view.
QWidget* createUsersView(QWidget* owner)
{
    auto* view = new TFrameUsers(owner);
    view->InitLayout();
    view->EnterViewMode();
    view->Refresh();
    return view;
}
