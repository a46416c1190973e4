#include "shell/ui/LoginView.h"

#include "foundation/LngUnit.h"
#include "foundation/MandantUnit.h"
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmParams.h"
#include "foundation/ProgramModes.h"
#include "foundation/Registry.h"
#include "foundation/ItemListUnit.h"
#include "foundation/StringCuts.h"
#include "foundation/ui/FormTranslator.h"
#include "foundation/ui/ParentLookup.h"
#include "foundation/ui/WindowActivation.h"
#include "platform/CodePage.h"
#include "tables/GridHelpers.h"
#include "shell/MainSettings.h"
#include "shell/ProgramFiles.h"
#include "shell/ShellPages.h"
#include "shell/SingleInstance.h"
#include "shell/UnitCV100Win.h"
#include "shell/ui/FramesSizingUnit.h"
#include "shell/ui/LoginChain.h"
#include "shell/ui/PageFrames.h"
#include "tables/ui/StringGrid.h"
#include "shell/ui/WordWrapUnit.h"
#include "store/CoreGlobals.h"
#include "store/CoreLogs.h"
#include "store/CoreTexts.h"
#include "store/HistoryJournal.h"
#include "store/HistoryUnit.h"
#include "store/ItemKinds.h"
#include "store/MiniDBUnit.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QStyle>
#include <QStyleOption>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

#include <chrono>
#include <cstdio>

std::function<void()> ClientChosenCallback;

namespace
{

constexpr int kMargin = 16;
constexpr const char* kMakerLine = "Olvar Software";
const QColor kPasswordActive(0xFF, 0xFF, 0xD0); // $D0FFFF
const QColor kPasswordDone(0xC0, 0xC0, 0xC0);

void setBase(QWidget* w, const QColor& colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, colour);
    w->setPalette(p);
}

QString loginViewText(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

bool askFirstPasswordDialog(std::string& password, std::string& repeated)
{
    QWidget* owner = askingWindow(nullptr);
    QDialog dialog(owner);
    dialog.setWindowTitle(QStringLiteral("Passwort"));
    auto* layout = new QFormLayout(&dialog);
    layout->addRow(new QLabel(loginViewText(LoginText(2))));
    auto* first = new QLineEdit(&dialog);
    auto* second = new QLineEdit(&dialog);
    for (QLineEdit* e : {first, second}) {
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(127);
    }
    layout->addRow(QStringLiteral("Passwort:"), first);
    layout->addRow(QStringLiteral("Wiederholung:"), second);
    // The message boxes' OK and Cancel words: the toolkit's own stay English on a German station.
    constexpr int kTextOk = 7;
    constexpr int kTextCancel = 8;
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(loginViewText(msgDlgText(kTextOk)), QDialogButtonBox::AcceptRole);
    buttons->addButton(loginViewText(msgDlgText(kTextCancel)), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addRow(buttons);
    const TActivationReturn giveBack(&dialog, owner);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    password = first->text().toStdString();
    repeated = second->text().toStdString();
    return true;
}

TFirstPasswordAsk& firstPasswordAsk()
{
    static TFirstPasswordAsk ask = askFirstPasswordDialog;
    return ask;
}

void showMainContent()
{
    if (const auto& show = pageCallbacks().showMainContent)
        show(true);
}

bool hasParam(std::string_view name)
{
    return PgmParams().findParam(name) > 0;
}

} // namespace

void setFirstPasswordAsk(TFirstPasswordAsk ask)
{
    firstPasswordAsk() = ask ? std::move(ask) : TFirstPasswordAsk(askFirstPasswordDialog);
}

TFrameLogin::TFrameLogin(QWidget* owner) : QFrame(owner)
{
    setObjectName(QStringLiteral("FrameLogin"));

    MandantPanel = new QGroupBox(QStringLiteral(" Mandanten-Auswahl "), this);
    MandantPanel->setObjectName(QStringLiteral("MandantPanel"));
    MandantPanel->move(kMargin, kMargin);
    MandantGrid = new TStringGrid(MandantPanel, 5, 2);
    MandantGrid->setObjectName(QStringLiteral("MandantGrid"));
    MandantGrid->cells().setFixedCols(0);
    MandantGrid->cells().setRangeSelect(true);
    MandantGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    MandantGrid->setToolTip(QStringLiteral("Doppelklick zum Auswählen"));
    MandantGrid->installEventFilter(this);
    connect(MandantGrid, &QAbstractItemView::doubleClicked, this, [this] { MandantGridDblClick(); });
    MandantSelectBtn = new QPushButton(QStringLiteral("Auswählen"), MandantPanel);
    MandantSelectBtn->setObjectName(QStringLiteral("MandantSelectBtn"));
    MandantSelectBtn->resize(117, 33);
    connect(MandantSelectBtn, &QPushButton::clicked, this, [this] { MandantGridDblClick(); });

    OpeningRefusedLabel = new QLabel(this);
    OpeningRefusedLabel->setObjectName(QStringLiteral("OpeningRefusedLabel"));
    OpeningRefusedLabel->setWordWrap(true);
    OpeningRefusedLabel->setTextFormat(Qt::PlainText);
    OpeningRefusedLabel->setFrameShape(QFrame::StyledPanel);
    OpeningRefusedLabel->setMargin(8);
    OpeningRefusedLabel->setStyleSheet(QStringLiteral("QLabel { background: #FFF4D0; color: #800000; }"));
    OpeningRefusedLabel->hide();

    LoginGroupBox = new QGroupBox(QStringLiteral(" Benutzer-Anmeldung "), this);
    LoginGroupBox->setObjectName(QStringLiteral("LoginGroupBox"));
    LoginGroupBox->setGeometry(16, 88, 629, 85);
    UsernameLabel = new QLabel(QStringLiteral("Benutzer:"), LoginGroupBox);
    UsernameLabel->move(16, 26);
    LoginNameCombo = new QComboBox(LoginGroupBox);
    LoginNameCombo->setObjectName(QStringLiteral("LoginNameCombo"));
    LoginNameCombo->setEditable(true);
    LoginNameCombo->setInsertPolicy(QComboBox::NoInsert);
    LoginNameCombo->setGeometry(80, 22, 201, 26);
    connect(LoginNameCombo, &QComboBox::activated, this, [this] { LoginNameComboSelect(); });
    // OK is the default button: Enter in the user field logs in as it does in the password field (a page has no
    // dialog to pass Enter on to its default button). With the list open, Enter picks an entry instead.
    connect(LoginNameCombo->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (LoginOkBtn->isEnabled())
            LoginOkBtn->click();
    });
    PwLabel = new QLabel(QStringLiteral("Passwort:"), LoginGroupBox);
    PwLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    PwLabel->setGeometry(290, 26, 80, 18);
    LoginPWEd = new QLineEdit(LoginGroupBox);
    LoginPWEd->setObjectName(QStringLiteral("LoginPWEd"));
    LoginPWEd->setEchoMode(QLineEdit::Password);
    LoginPWEd->setMaxLength(127);
    LoginPWEd->setGeometry(376, 22, 117, 26);
    LoginPWEd->installEventFilter(this);
    connect(LoginPWEd, &QLineEdit::returnPressed, this, [this] {
        if (LoginOkBtn->isEnabled())
            LoginOkBtn->click();
    });
    LoginOkBtn = new QPushButton(QStringLiteral("OK"), LoginGroupBox);
    LoginOkBtn->setObjectName(QStringLiteral("LoginOkBtn"));
    LoginOkBtn->setToolTip(QStringLiteral("Login"));
    LoginOkBtn->setGeometry(510, 18, 75, 33);
    connect(LoginOkBtn, &QPushButton::clicked, this, [this] { LoginOkBtnClick(); });

    FillGroupBox = new QGroupBox(QStringLiteral(" "), this);
    FillGroupBox->setObjectName(QStringLiteral("FillGroupBox"));
    FillGroupBox->setGeometry(16 + 629 + 8, 88, 109, 85);

    LogoScrollBox = new QScrollArea(this);
    LogoScrollBox->setObjectName(QStringLiteral("LogoScrollBox"));
    LogoScrollBox->setStyleSheet(QStringLiteral("QScrollArea { background: white; }"));
    LogoPanel = new QFrame(LogoScrollBox->viewport());
    LogoPanel->setObjectName(QStringLiteral("LogoPanel"));
    LogoPanel->setAutoFillBackground(true);
    QPalette logoPalette = LogoPanel->palette();
    logoPalette.setColor(QPalette::Window, QColor(0xE8, 0xE8, 0xDE));
    LogoPanel->setPalette(logoPalette);
    CVLabel = new QLabel(QStringLiteral("Clavora"), LogoPanel);
    CVLabel->setObjectName(QStringLiteral("CVLabel"));
    QFont logoFont(QStringLiteral("Arial"));
    logoFont.setPixelSize(72);
    logoFont.setBold(true);
    CVLabel->setFont(logoFont);
    CVLabel->setStyleSheet(QStringLiteral("color: navy;"));
    CVLabel->adjustSize();
    LogoPanel->resize(std::max(360, CVLabel->width() + 40), 320);
    CVLabel->move(20, 10);
    LogoPanel->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* copyUrl = new QAction(QStringLiteral("URL kopieren"), LogoPanel);
    copyUrl->setObjectName(QStringLiteral("URLkopieren1"));
    connect(copyUrl, &QAction::triggered, this, [this] { URLkopieren1Click(); });
    LogoPanel->addAction(copyUrl);

    LoginHintArea = std::make_unique<TTextArea>();
    BackupHintArea = std::make_unique<TTextArea>();
    MakerInfoArea = std::make_unique<TTextArea>();
    StartHintArea = std::make_unique<TTextArea>();
    // A frame translates its own controls; without the mark the main window's translator would take them over as
    // its own and the page would keep the first language it was shown in.
    markAsFrame(this);
    lngRegisterForm(this, lngGerman);
}

TFrameLogin::~TFrameLogin()
{
    lngUnregisterForm(this);
}

bool TFrameLogin::autoLoginUsable() const
{
    return m_autoLogin.given && m_autoLogin.usable && !m_autoLoginSpent;
}

TBeginLoginResult TFrameLogin::BeginLogin()
{
    shellSession().LoginFinished = false;
    storeSession().LoggedInUserId = 0;
    OpeningRefusedLabel->hide();
    // The one-time login file is taken at the first start of a login, before the client opens, so that it is gone
    // also when the opening fails.
    if (!m_autoLoginRead) {
        m_autoLoginRead = true;
        m_autoLogin = ReadAutoLoginSwitch(nowUtc());
    }
    const bool autoLoginGiven = hasParam("autoLogin") || hasParam("autoLoginFile");
    ShowLogoArea(!autoLoginGiven, !autoLoginGiven);
    if (!hasParam("datafile") && !hasParam("datapath"))
        reloadClientRegister();
    const TBeginLoginResult result =
        BeginLoginDecision(gClientRegister.size(), autoLoginGiven, !PgmParams().getParamValue("autoImport").empty());
    if (result != BeginLoginWait) {
        // No client to choose: the list never stands over the login box.
        MandantPanel->hide();
        return result;
    }
    FillClientGrid();
    LoginGroupBox->hide();
    FillGroupBox->hide();
    MandantPanel->show();
    showMainContent();
    FrameResize();
    return result;
}

void TFrameLogin::FillClientGrid()
{
    TGridCells& cells = MandantGrid->cells();
    TGridUpdate update(cells);
    cells.setColCount(5);
    ClearGrid(cells);
    m_grid = BuildClientGrid(gClientRegister, regReadString(false, kRegLastSubscriber));
    if (!gClientRegister.empty()) {
        if (m_grid.cells.size() > 2)
            cells.setRowCount(static_cast<int>(m_grid.cells.size()));
        for (std::size_t row = 0; row < m_grid.cells.size(); ++row) {
            cells.setObject(0, static_cast<int>(row), static_cast<TGridObject>(m_grid.rowEntry[row]));
            for (int col = 0; col < 5; ++col)
                cells.setCell(col, static_cast<int>(row), m_grid.cells[row][static_cast<std::size_t>(col)]);
        }
        cells.setColCount(m_grid.colCount);
        if (m_grid.currentRow > 0)
            cells.setRow(m_grid.currentRow);
    }
}

void TFrameLogin::MandantGridDblClick()
{
    const int row = MandantGrid->cells().row();
    const TMandantInfoRec* entry = ClientOfGridRow(m_grid, gClientRegister, row);
    if (!entry)
        return;
    gCurrentClientEntry = entry;
    if (ClientChosenCallback)
        ClientChosenCallback();
}

void TFrameLogin::ShowOpeningRefused(const std::string& reason)
{
    LoginGroupBox->hide();
    FillGroupBox->hide();
    LoginOkBtn->setEnabled(false);
    QString text = loginViewText(withLongLinesCut(reason));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    OpeningRefusedLabel->setText(text);
    OpeningRefusedLabel->show();
    // The tab strip with the help page stays reachable.
    showMainContent();
    FrameResize();
}

void TFrameLogin::PrepareLoginScreen()
{
    MandantPanel->hide();
    OpeningRefusedLabel->hide();
    LoginGroupBox->show();
    FillGroupBox->show();
    FrameResize();
    // The byte-to-Unicode conversion every stored text passes through must work before anybody logs in.
    if (windows1252ToUnicode('a') != u'a')
        showError("Err AsciiToUnicode()");
    LoginOkBtn->setEnabled(false);
    LoginNameCombo->setEnabled(true);
    LoginPWEd->setEnabled(true);
    LoginPWEd->clear();
    setBase(LoginPWEd, Qt::white);
    showMainContent();
    ProcessMessagesCounted();

    TMiniDB* db = MainDB;
    if (!m_autoLoginRead) {
        m_autoLoginRead = true;
        m_autoLogin = ReadAutoLoginSwitch(nowUtc());
    }
    if (db && m_autoLogin.given && !m_autoLoginSpent) {
        ResolveAutoLogin(*db, m_autoLogin);
        if (m_autoLogin.recordLineBad) {
            EndApplication(1);
            return;
        }
        (void)ApplyAutoLoginRecord(*db, m_autoLogin);
    }
    // Nobody would log in on this page.
    if (!autoLoginUsable() &&
        UnattendedLoginEnds(m_autoLogin.refusal.empty() ? "the unattended login names no user" : m_autoLogin.refusal)) {
        EndApplication(1);
        return;
    }

    LoginNameCombo->clear();
    if (db) {
        for (const TLoginUser& user : LoginUserList(*db))
            LoginNameCombo->addItem(loginViewText(user.name), QVariant::fromValue<qint32>(user.id));
        LoginNameCombo->model()->sort(0);
    }
    int current = -1;
    if (autoLoginUsable())
        current = LoginNameCombo->findData(QVariant::fromValue<qint32>(m_autoLogin.userId));
    else
        current = LoginNameCombo->findText(loginViewText(regReadString(false, kRegLastUser)));
    if (current < 0 && LoginNameCombo->count() > 0)
        current = 0;
    LoginNameCombo->setCurrentIndex(current);
    if (current < 0)
        LoginNameCombo->setEditText({});

    ShowLoginHint();
    ShowBackupHint();
    // Whether the client has users is known only now.
    if (m_startHintWanted)
        ShowLogoArea(true, true);
    LoginOkBtn->setEnabled(true);
    LoginOkBtn->setDefault(true);

    if (autoLoginUsable()) {
        ProcessMessagesCounted();
        QTimer::singleShot(0, LoginOkBtn, [button = LoginOkBtn] {
            if (button->isEnabled())
                button->click();
        });
    }

    const QByteArray encoded = QByteArray::fromStdString(PgmParams().getParamValue("ShowMsg")).trimmed();
    const QByteArray message = QByteArray::fromBase64(encoded);
    if (!message.isEmpty()) {
        CloseLoaderWindow();
        showInfo(message.toStdString());
    }
}

void TFrameLogin::LoginOkBtnClick()
{
    // Without the client's data nobody logs in.
    TMiniDB* db = MainDB;
    if (!db || !db->isOpen())
        return;
    storeSession().LoggedInUserId = 0;
    const std::string typedName = trimStr(LoginNameCombo->currentText().toStdString());
    const TAutoLogin* autoLogin = autoLoginUsable() ? &m_autoLogin : nullptr;
    const bool mayUpgrade = !DataReadOnly && db->loadState() == TMiniDB::kLoadOk;
    TLoginCheck check = CheckLogin(*db, typedName, LoginPWEd->text().toStdString(), autoLogin, mayUpgrade);
    m_autoLoginSpent = m_autoLoginSpent || autoLogin != nullptr;

    // Nobody is there to set the first password of an unattended login: it fails.
    if (check.outcome == TLoginOutcome::NeedsPassword && !UnattendedLoginRun()) {
        std::string password, repeated;
        if (!firstPasswordAsk()(password, repeated)) {
            LoginPWEd->setFocus();
            return;
        }
        if (const std::string reason = SetFirstPassword(*db, check.userId, password, repeated); !reason.empty()) {
            showError(reason);
            LoginPWEd->setFocus();
            return;
        }
        check.outcome = TLoginOutcome::Accepted;
    }
    if (check.outcome != TLoginOutcome::Accepted) {
        const TPgmParams& params = PgmParams();
        if (hasParam("autoLogin") || hasParam("autoLoginFile")) {
            LogError(check.outcome == TLoginOutcome::NeedsPassword ? "Login failed: the user has no password yet"
                                                                   : "Login failed",
                     "");
            if (!params.getParamValue("autoImport").empty()) {
                std::fprintf(stderr, "Login failed: the unattended import does not run\n");
                EndApplication(1);
                return;
            }
        }
        // The names of the user administrators are not shown to somebody who is not logged in.
        showError(LoginText(1));
        LoginPWEd->setFocus();
        return;
    }

    shellSession().LoginFinished = true;
    RegistryWriteExec();
    (void)regWriteString(false, kRegLastUser, typedName);
    // Lines a failed append left beside the data file go before the login's own: the client may have been opened
    // long before (a suspend's forced logout opens it again at once), while their log still took no line.
    if (!DataReadOnly && !TimeTravelActive)
        (void)completeHistoryJournal(*db);
    if (check.userId != 0) {
        storeSession().LoggedInUserId = check.userId;
        storeSession().LoggedInUserName = check.userName;
        SetHistoryUser(check.userId, typedName);
        HistoryLogLogin(kKindUser, check.userId, typedName);
    } else {
        HistoryLogLogin(kKindUser, 0, "NoName");
    }
    shellSession().LoggedIn = true;

    LoginOkBtn->setDefault(false);
    LoginOkBtn->setEnabled(false);
    LoginNameCombo->setEnabled(false);
    LoginPWEd->setEnabled(false);
    LoginPWEd->clear();
    setBase(LoginPWEd, kPasswordDone);
    ProcessMessagesCounted();
    if (OnAfterLogin)
        OnAfterLogin();
}

void TFrameLogin::LoginPWEdEnter()
{
    if (!trimStr(LoginNameCombo->currentText().toStdString()).empty())
        setBase(LoginPWEd, kPasswordActive);
}

void TFrameLogin::LoginPWEdExit()
{
    setBase(LoginPWEd, Qt::white);
}

void TFrameLogin::LoginNameComboSelect()
{
    if (LoginPWEd->isEnabled() && LoginPWEd->isVisible())
        LoginPWEd->setFocus();
}

bool TFrameLogin::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == LoginPWEd) {
        if (event->type() == QEvent::FocusIn)
            LoginPWEdEnter();
        else if (event->type() == QEvent::FocusOut)
            LoginPWEdExit();
    } else if (watched == MandantGrid && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            MandantGridDblClick();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

bool TFrameLogin::LoadTraderLogo()
{
    if (TraderLogo)
        return true;
    const std::string path = SystemFilePath("TraderLogo.bmp", true, true);
    if (path.empty())
        return false;
    QPixmap picture(loginViewText(path));
    if (picture.isNull())
        return false;
    TraderLogo = new QLabel(LogoPanel);
    TraderLogo->setPixmap(picture);
    TraderLogo->resize(picture.size());
    TraderLogo->show();
    return true;
}

void TFrameLogin::ShowLogoArea(bool withLogo, bool withHint)
{
    const bool trader = withLogo && LoadTraderLogo();
    CVLabel->setVisible(!trader);
    const QWidget* shown = trader ? static_cast<QWidget*>(TraderLogo) : CVLabel;
    LogoPanel->resize(std::max(LogoPanel->width(), shown->width() + 40), LogoPanel->height());
    ShowMakerInfo(shown->y() + shown->height() + 6);
    StartHintArea->Clear();
    if (withHint && gLngEnv) {
        StartHintArea->Init(LogoPanel, font(), 20, MakerInfoArea->cursorY() + MakerInfoArea->lineStep() + 10,
                            LogoPanel->width() - 40);
        StartHintArea->AddParagraph(lngNumberedTextRec(120).Text);
        std::string second = lngNumberedTextRec(121).Text + " ";
        bool noUsers = true;
        if (MainDB && MainDB->isOpen()) {
            TItemList users;
            (void)MainDB->listActiveIdsOfClass(kKindUser, users);
            noUsers = users.count() == 0;
        }
        if (noUsers)
            second += lngNumberedTextRec(122).Text;
        StartHintArea->AddParagraph(second);
        StartHintArea->AddParagraph(lngNumberedTextRec(123).Text);
        StartHintArea->AddParagraph(lngNumberedTextRec(124).Text);
        StartHintArea->AddParagraph(lngNumberedTextRec(125).Text + " " + lngNumberedTextRec(126).Text + " " +
                                    lngNumberedTextRec(127).Text);
        // The panel holds the whole hint.
        LogoPanel->resize(LogoPanel->width(), std::max(LogoPanel->height(), StartHintArea->cursorY() + 20));
    }
    m_startHintWanted = withHint;
    FrameResize();
}

namespace
{

// The first line inside a group box, below its caption and the frame line the style draws beside or under it: the
// 16 pixels the hints were placed at put them on the line.
int groupBoxInnerTop(const QGroupBox* box)
{
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QStyle* style = box->style();
    const QRect frame = style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, box);
    const QRect caption = style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    return std::max({16, frame.top() + 4, caption.bottom() + 4});
}

} // namespace

void TFrameLogin::ShowLoginHint()
{
    LoginHintArea->Clear();
    int h = 0;
    if (LoginNameCombo->count() == 0 && gLngEnv) {
        LoginHintArea->Init(LoginGroupBox, font(), 18, groupBoxInnerTop(LoginGroupBox), LoginGroupBox->width() - 36);
        LoginHintArea->AddText(lngNumberedTextRec(66).Text);
        h = LoginHintArea->cursorY();
    }
    LoginOkBtn->move(LoginOkBtn->x(), h + 18);
    LoginNameCombo->move(LoginNameCombo->x(), h + 22);
    LoginPWEd->move(LoginPWEd->x(), h + 22);
    UsernameLabel->move(UsernameLabel->x(), h + 26);
    PwLabel->move(PwLabel->x(), h + 26);
    LoginGroupBox->resize(LoginGroupBox->width(), h + 85);
    FillGroupBox->resize(FillGroupBox->width(), h + 85);
    FrameResize();
}

void TFrameLogin::ShowBackupHint()
{
    BackupHintArea->Clear();
    if (!BackupNoticeOn || !gLngEnv)
        return;
    BackupHintArea->Init(FillGroupBox, font(), 8, groupBoxInnerTop(FillGroupBox),
                         std::max(60, FillGroupBox->width() - 16));
    BackupHintArea->AddParagraph(lngNumberedTextRec(81).Text);
    BackupHintArea->AddParagraph(lngNumberedTextRec(82).Text);
    BackupHintArea->AddParagraph(lngGermanOrEnglish("Datensicherung", "Data backup").Text);
    if (QLabel* link = BackupHintArea->lastLabel()) {
        link->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
        link->setToolTip(loginViewText(lngNumberedTextRec(79).Text));
    }
}

void TFrameLogin::ShowMakerInfo(int top)
{
    MakerInfoArea->Clear();
    MakerInfoArea->Init(LogoPanel, font(), 20, top, std::max(100, LogoPanel->width() - 40));
    MakerInfoArea->AddParagraph(kMakerLine);
    const std::string address = CoreText(67);
    MakerInfoArea->AddParagraph(address);
    for (QLabel* link : MakerInfoArea->labels())
        link->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    if (QLabel* last = MakerInfoArea->lastLabel())
        last->setToolTip(loginViewText(address));
}

void TFrameLogin::URLkopieren1Click()
{
    QGuiApplication::clipboard()->setText(loginViewText(CoreText(67)));
}

void TFrameLogin::ClearHints()
{
    delete TraderLogo;
    TraderLogo = nullptr;
    StartHintArea->Clear();
}

void TFrameLogin::ApplyLanguage()
{
    if (!StartHintArea->labels().empty())
        ShowLogoArea(true, true);
    if (FillGroupBox->isVisible())
        ShowBackupHint();
    // The name label grows with a longer word ("User:" to "Benutzer:"); the layout then moves the list beside it.
    const int labelWidth = UsernameLabel->sizeHint().width();
    if (UsernameLabel->width() < labelWidth)
        UsernameLabel->resize(labelWidth, UsernameLabel->height());
    ApplyLayout();
}

void TFrameLogin::ApplyLayout()
{
    const int right = LoginNameCombo->geometry().right();
    const int left = UsernameLabel->x() + UsernameLabel->sizeHint().width() + 8;
    LoginNameCombo->setGeometry(left, LoginNameCombo->y(), std::max(40, right - left + 1), LoginNameCombo->height());
    ProcessMessagesCounted();
    if (LoginGroupBox->isVisible())
        ShowLoginHint();
}

void TFrameLogin::FrameResize()
{
    const int m = kMargin;
    const int w = width();
    const int h = height();
    FillGroupBox->setGeometry(FillGroupBox->x(), LoginGroupBox->y(), std::max(0, w - m - FillGroupBox->x()),
                              FillGroupBox->height());
    int logoTop = LoginGroupBox->geometry().bottom() + 1 + 15;
    // The reason a client could not be opened stands where the login box would, or under the client list.
    const bool refused = !OpeningRefusedLabel->isHidden();
    const int refusedHeight = refused ? OpeningRefusedLabel->heightForWidth(std::max(0, w - 2 * m)) : 0;
    if (refused && MandantPanel->isHidden()) {
        OpeningRefusedLabel->setGeometry(m, LoginGroupBox->y(), std::max(0, w - 2 * m), refusedHeight);
        logoTop = OpeningRefusedLabel->geometry().bottom() + 1 + 15;
    }
    if (!MandantPanel->isHidden()) {
        logoTop = h / 2 - 30;
        const int listBottom = refused ? logoTop - 15 - refusedHeight - 8 : logoTop - 15;
        MandantPanel->setGeometry(m, m, std::max(0, w - 2 * m), std::max(0, listBottom - m));
        if (refused)
            OpeningRefusedLabel->setGeometry(m, listBottom + 8, std::max(0, w - 2 * m), refusedHeight);
        const QRect inner = MandantPanel->contentsRect();
        MandantSelectBtn->move(inner.right() - MandantSelectBtn->width() - 8, inner.top() + 8);
        MandantGrid->setGeometry(8, inner.top() + 8, std::max(0, MandantSelectBtn->x() - 16),
                                 std::max(0, inner.height() - 16));
    }
    LogoScrollBox->setGeometry(m, logoTop, std::max(0, w - 2 * m), std::max(0, h - m - logoTop));
    const QSize view = LogoScrollBox->viewport()->size();
    LogoPanel->move(std::max(0, (view.width() - LogoPanel->width()) / 2),
                    std::max(30, (view.height() - LogoPanel->height()) / 2));
    if (isVisible() && MandantPanel->isVisible())
        AutoSizeGridColumns(MandantGrid, true, 300);
}

void TFrameLogin::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    FrameResize();
}

void RegisterLoginView()
{
    registerPageFrameMaker(pgLogin, [](QWidget* owner) -> QWidget* { return new TFrameLogin(owner); });
}
