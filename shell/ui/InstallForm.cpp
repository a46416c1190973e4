/*
 * Asks for a target folder and options, installs there, and reports the outcome. showCVInstallWin
 * finds an earlier installation's folder and stores it before the form is constructed, since
 * FormCreate reads it; PrepareShow then fills and lays out the window. OkBtnClick checks the path
 * and passes it to install, which runs RunInstall and, where rights are missing and the user
 * agreed, RunElevatedInstall. The window closes with mrOk only after success; a failure leaves it
 * open with its controls usable again.
 */
#include "shell/ui/InstallForm.h"

#include "shell/ui/ModalHelpers.h"
#include "foundation/ui/WindowActivation.h"
#include "foundation/ErrorUnit.h"
#include "foundation/FileCtrl2.h"
#include "foundation/LngUnit.h"
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/SettingsFiles.h"
#include "foundation/TextChars.h"
#include "foundation/ui/FormTranslator.h"
#include "foundation/ui/WinColor.h"
#include "platform/Folders.h"
#include "shell/Install.h"
#include "shell/InstallSetup.h"
#include "shell/ProgramFiles.h"
#include "shell/WinHelpers.h"
#include "shell/ui/PictureWidgets.h"
#include "shell/ui/ShellWaitPanels.h"
#include "shell/ui/WordWrapUnit.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <filesystem>

namespace fs = std::filesystem;

namespace
{

constexpr std::uint32_t kInstallFormColour = 0xDAD8CF;
constexpr std::uint32_t kInstallLogoTop = 0xE8F9FC;
constexpr std::uint32_t kInstallLogoBottom = 0xBADAE2;
constexpr int kLogoHeight = 100;
constexpr int kGap = 20;
constexpr int kFormWidth = 760;

// The explanation, the done and failure texts and the existing-installation question of the language file.
constexpr int kTextHeading = 70;
constexpr int kTextChooseFolder = 71;
constexpr int kTextUpdateKeepsData = 72;
constexpr int kTextRights = 73;
constexpr int kTextFailed = 75;
constexpr int kTextFailedHint = 76;
constexpr int kTextIntro = 77;
constexpr int kTextAddress = 78;
// The question is made of the texts 130 to 135, both included, one line each.
constexpr int kTextExistingFirst = 130;
constexpr int kTextExistingLast = 135;

constexpr const char* kVendorFolder = "Olvar";
// A target folder that already holds this file directly is refused by OkBtnClick.
constexpr const char* kDataFile = "Data.cvd";

// The window's own texts, looked up by number; those from 3 on are pieces that OkBtnClick and
// install put into their messages.
TLngUnitTexts& installTexts()
{
    static TLngUnitTexts table("InstallFormUnit",
                               {{1, "Programm installieren"},
                                {2, "Ordner auswählen"},
                                {3, "Der Pfad ist ungültig"},
                                {4, "Der Ordner enthält bereits Dateien, die keine Programmdateien sind."},
                                {5, "Der Ordner kann nicht beschrieben werden:"},
                                {6, "Administrator-Rechte können auf diesem Computer nicht angefordert werden "
                                    "(pkexec ist nicht installiert)."},
                                {7, "Die Anfrage nach Administrator-Rechten wurde abgelehnt oder abgebrochen."},
                                {8, "Die Installation mit Administrator-Rechten ist fehlgeschlagen:"},
                                {9, "Ohne Administrator-Rechte können Sie in Ihr Benutzerprofil installieren:"}});
    return table;
}

// Outlives the form, so that the folder can be handed over before a form exists.
std::string& earlierFolder()
{
    static std::string folder;
    return folder;
}

// An empty chooser means the Qt folder dialog; an installed one replaces it in
// ChooseFolderBtnClick.
TInstallFolderChooser& folderChooser()
{
    static TInstallFolderChooser chooser;
    return chooser;
}

// Ends a folder with exactly one added slash if it has none. An empty string stays empty, so a
// missing folder does not turn into the root "/".
std::string withSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// The error_code overload reports instead of throwing: a missing or unreadable path simply counts
// as no file.
bool isFile(const std::string& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

bool isFolder(const std::string& path)
{
    std::error_code error;
    return !path.empty() && fs::is_directory(path, error);
}

// The statuses of a target folder that cannot be made or written (Prepare's last two steps).
bool folderRefused(int status)
{
    for (const Status refused : {Status::CannotCreateFolder, Status::FolderNotFound, Status::CannotCreateFile,
                                 Status::FileWriteError, Status::CannotDeleteFile})
        if (status == static_cast<int>(refused))
            return true;
    return false;
}

// Returns an empty string when the user cancels, which the caller takes as "keep the path".
std::string chooseInstallFolder(QWidget* owner, const std::string& title, const std::string& initialFolder)
{
    const TActivationReturn giveBack(nullptr, owner);
    return QFileDialog::getExistingDirectory(owner, QString::fromStdString(title),
                                             QString::fromStdString(initialFolder))
        .toStdString();
}

} // namespace

void setEarlierInstallFolder(std::string folder)
{
    earlierFolder() = std::move(folder);
}

void setInstallFolderChooser(TInstallFolderChooser chooser)
{
    folderChooser() = std::move(chooser);
}

std::string programFilesFolder()
{
    return systemProgramsFolder();
}

// Without a home folder the result is empty, and the callers then offer no profile path. "/home/u"
// gives "/home/u/.local/opt".
std::string userProfileInstallRoot()
{
    const std::string home = homeFolder();
    return home.empty() ? std::string() : withSlash(home) + ".local/opt";
}

// Recognises an installation by either of two marks below "System/": a language file in one of two
// places, or the program's id line in "FolderId.ini". An unreadable ini counts as no installation.
bool holdsInstallation(const std::string& folder)
{
    const std::string system = withSlash(folder) + "System/";
    if (isFile(system + "Clavora.lng") || isFile(system + "Languages/Clavora.lng"))
        return true;
    std::string identity;
    if (loadFileToString(identity, system + "FolderId.ini") != Status::Ok)
        return false;
    std::size_t begin = 0;
    // Walks the text line by line. The last line may lack a newline: its end is then the text's
    // size, and begin moves past that and ends the loop.
    while (begin < identity.size()) {
        std::size_t end = identity.find('\n', begin);
        if (end == std::string::npos)
            end = identity.size();
        // The whole trimmed line must match, case included; a longer value that merely starts this
        // way does not count.
        if (trimBlanks(std::string_view(identity).substr(begin, end - begin)) == "App.Id=Olvar.Clavora")
            return true;
        begin = end + 1;
    }
    return false;
}

// Returns a Status as int. The target is checked here too, so a caller other than the window
// cannot skip it, and Run is reached only after Prepare succeeded.
int RunInstall(const TInstallDescription* description, TInstallOptions* options, TInstallOrderRec* order)
{
    if (!description || !options || !order)
        return static_cast<int>(Status::ParameterError);
    if (!CheckInstallTarget(order->DestPath8).empty())
        return static_cast<int>(Status::InvalidFilename);
    TInstall install(options, order);
    const int prepared = install.Prepare(true);
    if (prepared != static_cast<int>(Status::Ok))
        return prepared;
    return install.Run(true);
}

// Builds all controls at fixed positions. The vertical ones are provisional: PrepareShow moves the
// panels and buttons once the height of the explanation is known.
TInstallForm::TInstallForm(const TInstallDescription& description, QWidget* parent)
    : QDialog(parent), m_description(description), m_textArea(std::make_unique<TTextArea>())
{
    setObjectName(QStringLiteral("InstallForm"));
    setWindowTitle(QStringLiteral("Programm installieren"));
    QFont f(QStringLiteral("Verdana"));
    f.setPixelSize(13);
    setFont(f);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, winColorToQColor(kInstallFormColour));
    setPalette(colours);
    setAutoFillBackground(true);
    // Narrower than the design's 809 pixels: with a window manager's frame it fits an 800 x 600 screen.
    resize(kFormWidth, 452);

    auto panel = [this](const char* name) {
        auto* frame = new QFrame(this);
        frame->setObjectName(QLatin1String(name));
        frame->setFrameShape(QFrame::Panel);
        frame->setFrameShadow(QFrame::Raised);
        return frame;
    };
    TextPanel = panel("TextPanel");
    TextPanel->setGeometry(kGap, kGap, kFormWidth - 2 * kGap, 120);
    FolderPanel = panel("FolderPanel");
    FolderPanel->setGeometry(kGap, 160, kFormWidth - 2 * kGap, 90);
    OptionsPanel = panel("OptionsPanel");
    OptionsPanel->setGeometry(kGap, 270, 540, 128);

    auto button = [](QWidget* parentWidget, const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), parentWidget);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    ChooseFolderBtn = button(FolderPanel, "ChooseFolderBtn", "Ordner auswählen ...");
    ChooseFolderBtn->setGeometry(12, 12, 220, 28);
    ProgramFilesBtn = button(FolderPanel, "ProgramFilesBtn", "in Ordner \"Programme\"");
    ProgramFilesBtn->setGeometry(244, 12, 220, 28);
    UserProfileBtn = button(FolderPanel, "UserProfileBtn", "ins Benutzerprofil");
    UserProfileBtn->setGeometry(476, 12, 220, 28);
    PathEd = new QLineEdit(FolderPanel);
    PathEd->setObjectName(QStringLiteral("PathEd"));
    PathEd->setGeometry(12, 52, FolderPanel->width() - 24, 26);

    auto option = [this](QAbstractButton* check, const char* name, QLabel*& label, const char* labelName,
                         const char* caption, int left, int line) {
        check->setObjectName(QLatin1String(name));
        check->setGeometry(left, 12 + line * 26, 20, 22);
        label = new QLabel(QString::fromUtf8(caption), OptionsPanel);
        label->setObjectName(QLatin1String(labelName));
        label->setGeometry(left + 22, 12 + line * 26, 230, 22);
        label->installEventFilter(this);
        m_labelButtons.emplace_back(label, check);
    };
    AdminCheck = new QCheckBox(OptionsPanel);
    option(AdminCheck, "AdminCheck", Label1, "Label1", "Admin-Rechte bei Bedarf anfordern", 12, 0);
    IconCheck = new QCheckBox(OptionsPanel);
    option(IconCheck, "IconCheck", Label2, "Label2", "Desktop-Icon erstellen", 12, 1);
    StartmenuCheck = new QCheckBox(OptionsPanel);
    option(StartmenuCheck, "StartmenuCheck", Label3, "Label3", "Startmenü-Eintrag erstellen", 12, 2);
    UninstallEntryCheck = new QCheckBox(OptionsPanel);
    option(UninstallEntryCheck, "UninstallEntryCheck", Label4, "Label4", "Deinstallations-Eintrag", 12, 3);
    ThisUserRadio = new QRadioButton(OptionsPanel);
    option(ThisUserRadio, "ThisUserRadio", Label5, "Label5", "Icon für diesen Benutzer", 280, 1);
    AllUsersRadio = new QRadioButton(OptionsPanel);
    option(AllUsersRadio, "AllUsersRadio", Label6, "Label6", "Icon für alle Benutzer", 280, 2);
    StartPgmCheck = new QCheckBox(OptionsPanel);
    option(StartPgmCheck, "StartPgmCheck", Label7, "Label7", "Programm starten", 280, 3);
    // The first row has no neighbour: its label may take the panel's width.
    Label1->resize(OptionsPanel->width() - Label1->x() - 12, Label1->height());
    for (QCheckBox* check : {AdminCheck, IconCheck, StartmenuCheck, UninstallEntryCheck, StartPgmCheck})
        check->setChecked(true);
    // The two radio buttons share a parent, so Qt keeps them exclusive: checking one clears the
    // other.
    AllUsersRadio->setChecked(true);

    OkBtn = button(this, "OkBtn", "OK");
    OkBtn->setDefault(true);
    // Computed from the right edge: 760 - 20 - 89 - 9 - 72 = 570. OK thus ends at 642, 9 pixels
    // before "Abbrechen" at 651.
    OkBtn->setGeometry(kFormWidth - kGap - 89 - 9 - 72, 366, 72, 32);
    CancelBtn = button(this, "CancelBtn", "Abbrechen");
    CancelBtn->setGeometry(kFormWidth - kGap - 89, 366, 89, 32);

    connect(ChooseFolderBtn, &QPushButton::clicked, this, [this] { ChooseFolderBtnClick(); });
    connect(ProgramFilesBtn, &QPushButton::clicked, this, [this] { ProgramFilesBtnClick(); });
    connect(UserProfileBtn, &QPushButton::clicked, this, [this] { UserProfileBtnClick(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // Needs PathEd and the finished widget tree, so it runs at the end.
    FormCreate();
}

TInstallForm::~TInstallForm() = default;

// Chooses the starting path. A usable earlier folder goes into both the path field and the folder
// dialog; otherwise the field stays empty, which makes PrepareShow fill in the default.
void TInstallForm::FormCreate()
{
    lngRegisterForm(this, lngGerman);
    const std::string earlier = earlierFolder();
    // The compared prefix is 7 characters long and its case is ignored, so "s:\apps\x" is passed
    // over as well. substr copes with a shorter path.
    if (!earlier.empty() && asciiUpperCopy(earlier.substr(0, 7)) != "S:\\APPS") {
        m_initialFolder = withSlash(earlier);
        PathEd->setText(QString::fromStdString(m_initialFolder));
        return;
    }
    // The folder dialog opens where an earlier vendor folder lies, else in the home folder.
    m_initialFolder = homeFolder();
    const std::string vendor = withSlash(programFilesFolder()) + kVendorFolder;
    if (isFolder(vendor)) {
        m_initialFolder = vendor;
        // The most specific existing folder wins: the product's own, then the vendor's, then the
        // home folder.
        if (const std::string own = vendor + "/" + m_description.FolderName; isFolder(own))
            m_initialFolder = own;
    }
}

// To be called once between construction and showing: each call adds another set of background
// images. The steps depend on each other, as the explanation sets the height from which the panels
// are arranged.
void TInstallForm::PrepareShow()
{
    for (QWidget* surface : {static_cast<QWidget*>(this), TextPanel, FolderPanel, OptionsPanel})
        m_backgrounds.push_back(CreateLogoImage(surface, kLogoHeight, kInstallLogoTop, kInstallLogoBottom));
    m_folderDialogTitle = installTexts().text(2);
    std::string caption = installTexts().text(1);
    // The version is shown only along with a product name, as in "Programm installieren: X (1.0)".
    if (!m_description.ProductName.empty()) {
        caption += ": " + m_description.ProductName;
        if (!m_description.Version.empty())
            caption += " (" + m_description.Version + ")";
    }
    while (!caption.empty() && caption.back() == ' ')
        caption.pop_back();
    // Translated already, with the product's name: a language switch must not look it up again.
    if (TFormTranslator* translator = lngFindFormTranslator(this))
        translator->setCaption(this, " " + caption, lngFinal, false);
    else
        setWindowTitle(QString::fromStdString(" " + caption));
    FillExplanation();
    ArrangePanels();
    // Leaves a path taken from an earlier installation alone.
    if (trimBlanks(PathEd->text().toStdString()).empty())
        ProgramFilesBtnClick();
    OkBtn->setEnabled(true);
    ChooseFolderBtn->setFocus();
}

// Rebuilds the text from the top and keeps the link label in m_link, which eventFilter compares
// clicks with. Finally the panel is fitted to the text's end plus a 16 pixel margin.
void TInstallForm::FillExplanation()
{
    TTextArea& area = *m_textArea;
    area.Clear();
    area.Init(TextPanel, font(), 20, 16, TextPanel->width() - 40);
    area.AddLabel(lngNumberedText(kTextHeading) + "      ", false);
    // The introduction's last word is the link: a label of its own.
    const std::string intro = lngNumberedText(kTextIntro);
    const std::size_t lastBlank = intro.find_last_of(' ');
    // With "more at website" the text "more at" is wrapped normally and "website" becomes the
    // link. An introduction without a blank is the link as a whole.
    if (lastBlank != std::string::npos) {
        area.AddWrapped(intro.substr(0, lastBlank));
        area.AddSpace();
    }
    area.AddLabel(intro.substr(lastBlank == std::string::npos ? 0 : lastBlank + 1), true);
    m_link = area.lastLabel();
    m_linkAddress = lngNumberedText(kTextAddress);
    // Without an address the word stays plain text: no colour, no hand cursor and no filter that
    // would react to a click.
    if (m_link && !m_linkAddress.empty()) {
        QPalette colours = m_link->palette();
        colours.setColor(QPalette::WindowText, winColorToQColor(kLinkColour));
        m_link->setPalette(colours);
        m_link->setCursor(Qt::PointingHandCursor);
        m_link->setToolTip(QString::fromStdString(m_linkAddress));
        m_link->installEventFilter(this);
    }
    area.NewHalfLine();
    area.AddParagraph(lngNumberedText(kTextChooseFolder) + " " + lngNumberedText(kTextUpdateKeepsData));
    area.NewHalfLine();
    area.AddParagraph(lngNumberedText(kTextRights));
    area.NewLine();
    TextPanel->resize(TextPanel->width(), area.cursorY() + 16);
}

// Stacks the panels with gaps of 20 and aligns the buttons with the bottom of the options. QRect's
// bottom() is the last row inside, hence the + 1: a text panel at 20 with height 120 ends at 139,
// so the folder panel goes to 139 + 1 + 20 = 160.
void TInstallForm::ArrangePanels()
{
    FolderPanel->move(FolderPanel->x(), TextPanel->geometry().bottom() + 1 + kGap);
    OptionsPanel->move(OptionsPanel->x(), FolderPanel->geometry().bottom() + 1 + kGap);
    const int optionsBottom = OptionsPanel->geometry().bottom() + 1;
    OkBtn->move(OkBtn->x(), optionsBottom - OkBtn->height());
    CancelBtn->move(CancelBtn->x(), optionsBottom - CancelBtn->height());
    // The fixed size follows from the panels, so the centring must come after it.
    setFixedSize(width(), optionsBottom + kGap);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Handles releases on the link and on the captions of the option buttons. Returning true ends the
// event there; whatever matches neither goes to the base class.
bool TInstallForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == m_link && m_link) {
            (void)OpenWebLink(m_linkAddress);
            return true;
        }
        for (const auto& [label, check] : m_labelButtons) {
            // A disabled button ignores its caption too, so the options cannot be changed while an
            // installation runs.
            if (watched != label || !check->isEnabled())
                continue;
            // A radio button is only ever switched on by its caption; switching off happens
            // through its partner.
            if (qobject_cast<QRadioButton*>(check))
                check->setChecked(true);
            else
                check->toggle();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Appends the vendor and product folders: "/opt" becomes "/opt/Olvar/", then the folder name and a
// closing slash.
std::string TInstallForm::installFolderIn(const std::string& root) const
{
    return withSlash(root) + kVendorFolder + "/" + m_description.FolderName + "/";
}

// Replaces whatever stands in the path field, except when no root folder is known; then the field
// is kept.
void TInstallForm::ProgramFilesBtnClick()
{
    const std::string root = programFilesFolder();
    if (!root.empty())
        PathEd->setText(QString::fromStdString(installFolderIn(root)));
}

void TInstallForm::UserProfileBtnClick()
{
    const std::string root = userProfileInstallRoot();
    if (!root.empty())
        PathEd->setText(QString::fromStdString(installFolderIn(root)));
}

// Offers m_initialFolder, not the path typed in the field. A cancelled dialog changes nothing.
void TInstallForm::ChooseFolderBtnClick()
{
    const std::string title = m_folderDialogTitle.empty() ? installTexts().text(2) : m_folderDialogTitle;
    const std::string chosen =
        folderChooser() ? folderChooser()(title, m_initialFolder) : chooseInstallFolder(this, title, m_initialFolder);
    if (chosen.empty())
        return;
    std::string path = withSlash(chosen);
    // The product's folder is appended unless its name already occurs somewhere in the chosen
    // path, so picking an existing installation does not nest a second folder in it.
    if (path.find(m_description.FolderName) == std::string::npos)
        path += m_description.FolderName + "/";
    PathEd->setText(QString::fromStdString(path));
}

// Puts the focus back after the message so the path can be corrected at once.
void TInstallForm::refuse(const std::string& text)
{
    showError(text);
    PathEd->setFocus();
}

// Checks from cheap to specific: an absolute path, a permitted target, no data file, then the
// question about an existing installation. Each refusal returns with the window open and nothing
// written.
void TInstallForm::OkBtnClick()
{
    std::string path(trimBlanks(PathEd->text().toStdString()));
    if (path.empty() || path.front() != '/') {
        refuse(installTexts().text(3));
        return;
    }
    // The checks below append file names directly to the path, so it must end with a slash from
    // here on.
    path = withSlash(path);
    // Only a folder the installer may write is taken: normalised, no system or home folder, no link on the way.
    if (const std::string refused = CheckInstallTarget(path); !refused.empty()) {
        refuse(installTexts().text(3) + "\r" + refused);
        return;
    }
    if (isFile(path + kDataFile)) {
        refuse(installTexts().text(4));
        return;
    }
    // An existing installation is no error: the user may go on, but anything other than "yes"
    // returns to the window.
    if (holdsInstallation(path)) {
        std::string question;
        for (int n = kTextExistingFirst; n < kTextExistingLast; ++n)
            question += lngNumberedText(n) + "\r";
        question += lngNumberedText(kTextExistingLast);
        if (askYesCancel(question) != mrYes)
            return;
    }
    if (install(path))
        done(mrOk);
}

// Expects a checked target ending in a slash. True means installed, even if the program did not
// start afterwards; on false the error has been shown and the controls are enabled again.
bool TInstallForm::install(const std::string& target)
{
    TInstallOptions options;
    InstallDefaults(options);
    TInstallOrderRec order;
    order.DestPath8 = target;
    order.DesktopLink = IconCheck->isChecked();
    order.StartMenuLink = StartmenuCheck->isChecked();
    order.AllUsers = AllUsersRadio->isChecked();
    order.UninstallEntry = UninstallEntryCheck->isChecked();
    order.StartAfterInstall = StartPgmCheck->isChecked();

    // Remembers just the buttons and edit fields that were enabled, so that enableAgain does not
    // switch on one that was disabled before. The success paths skip it, since the window closes
    // then.
    std::vector<QWidget*> disabled;
    for (QWidget* control : findChildren<QWidget*>())
        if (control->isEnabled() && (qobject_cast<QAbstractButton*>(control) || qobject_cast<QLineEdit*>(control))) {
            control->setEnabled(false);
            disabled.push_back(control);
        }
    auto enableAgain = [&disabled] {
        for (QWidget* control : disabled)
            control->setEnabled(true);
    };

    int status = static_cast<int>(Status::Error);
    {
        // The block ends the panel's life before any message box opens. Messages are processed
        // once first, because RunInstall is called directly here and would otherwise hold up the
        // painting of the panel.
        const std::unique_ptr<IWaitPanel> wait = ShowPleaseWaitOn(this);
        ProcessMessagesCounted();
        status = RunInstall(&m_description, &options, &order);
    }
    const std::string program = target + options.ExeName;
    if (status == static_cast<int>(Status::Ok)) {
        // A message appears when no start was wanted or when the wanted start failed; if the
        // program is running, it speaks for itself.
        if (!order.StartAfterInstall)
            showInfo(InstallDoneMessage(false));
        else if (!options.ProgramStarted)
            showWarning(InstallDoneNotStartedMessage(program));
        return true;
    }
    // The box names the cause that stopped it, with the copy's own error: the folder cannot be written (and no
    // elevated run was asked for), this computer cannot give administrator rights, they were refused, or the run
    // with them failed. Administrator rights are asked for only where rights were missing: another cause (a file in
    // the folder's way, a full disk) stays what it is with them.
    std::string text = lngNumberedText(kTextFailed) + "\r";
    if (folderRefused(status))
        text += installTexts().text(5) + "\r";
    if (!options.ErrorText.empty())
        text += options.ErrorText + "\r";
    // Without missing rights there is nothing to gain from an elevated run, so the error is final.
    // The line ends collected while building the text are removed first.
    if (!options.RightsMissing) {
        while (!text.empty() && text.back() == '\r')
            text.pop_back();
        showError(text);
        enableAgain();
        return false;
    }
    text += "\r";
    if (AdminCheck->isChecked()) {
        // The elevated run has no display of its own under pkexec: this instance shows the outcome and starts the
        // installed program as the user.
        TInstallOrderRec elevated = order;
        // The copy keeps the user's wish in order, which is read again below when this instance
        // starts the program.
        elevated.StartAfterInstall = false;
        TElevatedInstallResult run;
        {
            const std::unique_ptr<IWaitPanel> wait = ShowPleaseWaitOn(this);
            ProcessMessagesCounted();
            run = RunElevatedInstall(elevated);
        }
        // Success returns here, and the error text gathered from the first attempt is dropped
        // unseen.
        if (run.outcome == TElevatedInstall::Installed) {
            if (!order.StartAfterInstall)
                showInfo(InstallDoneMessage(false));
            else if (!StartInstalledProgram(program))
                showWarning(InstallDoneNotStartedMessage(program));
            return true;
        }
        // Each outcome adds its own cause below the first error. For a refusal the run's error
        // text is optional and gets a line only when present.
        if (run.outcome == TElevatedInstall::Unavailable)
            text += installTexts().text(6);
        else if (run.outcome == TElevatedInstall::Refused)
            text += installTexts().text(7) + (run.errorText.empty() ? "" : "\r" + run.errorText);
        else
            text += installTexts().text(8) + "\r" + run.errorText;
    } else {
        text += lngNumberedText(kTextFailedHint);
    }
    // The way that needs no rights: the user's own profile, unless that was the folder that failed.
    const std::string profile = userProfileInstallRoot();
    // rfind with position 0 tests for a prefix. The added slash keeps "/home/u/.local/opt2/" from
    // counting as inside "/home/u/.local/opt".
    if (!profile.empty() && target.rfind(withSlash(profile), 0) != 0)
        text += "\r\r" + installTexts().text(9) + "\r" + installFolderIn(profile);
    showError(text);
    enableAgain();
    return false;
}

// The form lives on the stack, so it is taken out of the translator's register before it is
// destroyed. True only when the window closed after a successful installation.
bool ShowInstallWindow(const TInstallDescription& description)
{
    TInstallForm form(description);
    form.PrepareShow();
    const bool ok = ShowModalTracked(&form) == mrOk;
    lngUnregisterForm(&form);
    return ok;
}

// Takes the folder of the registered settings file as the earlier installation, provided it still
// exists. The value is set even when empty, so that a folder from a previous call does not linger.
bool showCVInstallWin()
{
    TInstallOptions options;
    InstallDefaults(options);
    std::string earlier;
    if (const std::string settings = settingsFileFromRegistry(); !settings.empty()) {
        std::string folder = fs::path(settings).parent_path().string();
        if (isFolder(folder))
            earlier = withSlash(folder);
    }
    setEarlierInstallFolder(earlier);
    return ShowInstallWindow({options.DisplayName, options.Version, options.ProductId});
}
