/*
 * Edits the link from a key holder to another database and starts that database. ShowExtraDbLink
 * fills the kept window through prepare, shows it modally and stores the path only when the window
 * was accepted. OkBtnClick starts the database and decides whether the window may close;
 * RemoveBtnClick clears the link itself and rejects. Start, length test and storage use the same
 * trimmed path.
 */
#include "frames/ui/ExtraDbLinkForm.h"

#include "foundation/LngUnit.h"
#include "foundation/StringCuts.h"
#include "foundation/TextChars.h"
#include "foundation/ui/FormTranslator.h"
#include "frames/OtherDBUnit.h"
#include "shell/ui/DataFileDialog.h"
#include "shell/ui/ModalHelpers.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ClavoraMain.h"
#include "store/CoreGlobals.h"
#include "store/MiniDBUnit.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace
{

constexpr int kTextHolderLabel = 8;

// Kept for the run; a child of the main window (centred on it), which frees it when it goes first.
QPointer<TExtraDbLinkForm>& keptLinkForm()
{
    // QPointer turns null when the window is destroyed, so the next extraDbLinkForm() makes a new
    // one instead of returning a dangling pointer.
    static QPointer<TExtraDbLinkForm> form;
    return form;
}

std::string trimmedPath(const QLineEdit* edit)
{
    return std::string(trimBlanks(edit->text().toStdString()));
}

} // namespace

TExtraDbLinkForm::TExtraDbLinkForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ExtraDbLinkForm"));
    setWindowTitle(QStringLiteral("Zu einer weiteren Datenbank springen"));
    QFont f(QStringLiteral("Verdana"));
    f.setPointSize(10);
    setFont(f);
    setFixedSize(647, 201);

    DSLabel = new QLabel(QStringLiteral("-"), this);
    DSLabel->setObjectName(QStringLiteral("DSLabel"));
    DSLabel->setGeometry(24, 20, 440, 20);
    RemoveBtn = new QPushButton(QStringLiteral("Verknüpfung entfernen"), this);
    RemoveBtn->setObjectName(QStringLiteral("RemoveBtn"));
    RemoveBtn->setGeometry(472, 16, 160, 28);
    auto* bevel1 = new QFrame(this);
    bevel1->setObjectName(QStringLiteral("Bevel1"));
    bevel1->setFrameShape(QFrame::HLine);
    bevel1->setGeometry(16, 52, 615, 4);
    Label2 = new QLabel(QStringLiteral("Datenverzeichnis:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->move(24, 70);
    PathEd = new QLineEdit(this);
    PathEd->setObjectName(QStringLiteral("PathEd"));
    PathEd->setGeometry(24, 92, 493, 26);
    ChooseBtn = new QPushButton(QStringLiteral("durchsuchen"), this);
    ChooseBtn->setObjectName(QStringLiteral("ChooseBtn"));
    ChooseBtn->setToolTip(QStringLiteral("durchsuchen"));
    ChooseBtn->setGeometry(524, 91, 108, 28);
    auto* bevel2 = new QFrame(this);
    bevel2->setObjectName(QStringLiteral("Bevel2"));
    bevel2->setFrameShape(QFrame::HLine);
    bevel2->setGeometry(16, 134, 615, 4);
    OkBtn = new QPushButton(QStringLiteral("Datenbank aufrufen"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setGeometry(24, 152, 180, 32);
    EscBtn = new QPushButton(QStringLiteral("Abbrechen"), this);
    EscBtn->setObjectName(QStringLiteral("EscBtn"));
    EscBtn->setToolTip(QStringLiteral("Fenster schließen"));
    EscBtn->setGeometry(524, 152, 108, 32);

    connect(PathEd, &QLineEdit::textChanged, this, [this] { PathEdChange(); });
    connect(ChooseBtn, &QPushButton::clicked, this, [this] { ChooseBtnClick(); });
    connect(RemoveBtn, &QPushButton::clicked, this, [this] { RemoveBtnClick(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(EscBtn, &QPushButton::clicked, this, &QDialog::reject);
    lngRegisterForm(this, lngGerman);
}

TExtraDbLinkForm::~TExtraDbLinkForm() = default;

// Must run before each showing, because the window is reused and still holds the previous holder's
// path and button states.
void TExtraDbLinkForm::prepare(std::int32_t holder)
{
    Holder = holder;
    // Without a database the label shows just the caption and a colon.
    const std::string name = MainDB ? MainDB->getDisplayName(holder) : std::string();
    DSLabel->setText(QString::fromStdString(lngNumberedText(kTextHolderLabel) + ": " + name));
    const std::string link = GetOtherDB(holder);
    PathEd->setText(QString::fromStdString(link));
    // Set here as well as in PathEdChange: QLineEdit sends no textChanged when the new text equals
    // the old one, as when two holders have no link. Coming after setText, these lines have the
    // last word on the button.
    OkBtn->setEnabled(!link.empty());
    RemoveBtn->setEnabled(!link.empty());
    if (!link.empty())
        OkBtn->setFocus();
    else
        PathEd->setFocus();
}

void TExtraDbLinkForm::PathEdChange()
{
    // At least three characters are needed after trimming: "C:" leaves the button off, "C:\" turns
    // it on. The text is turned back into a QString so that an umlaut counts as one character, not
    // as two UTF-8 bytes.
    OkBtn->setEnabled(QString::fromStdString(trimmedPath(PathEd)).size() > 2);
}

void TExtraDbLinkForm::ChooseBtnClick()
{
    // The trimmed path is handed to the dialog as its starting value. The field is written only
    // when a file was chosen, and setText then updates the OK button through PathEdChange.
    std::string fileName = trimmedPath(PathEd);
    if (SelectDataFileDialog(fileName))
        PathEd->setText(QString::fromStdString(fileName));
}

void TExtraDbLinkForm::RemoveBtnClick()
{
    (void)SetOtherDB(Holder, {});
    // The path field still holds the old link. Accepting here would make ShowExtraDbLink store it
    // again right after its removal.
    reject();
}

// The start is tried first, and OtherDbCanStart is asked only when it fails. A path it approves
// closes the window with OK even though nothing was started, so the link is still stored.
void TExtraDbLinkForm::OkBtnClick()
{
    const std::string path = trimmedPath(PathEd);
    // A path that is neither a folder nor a file the program can open keeps the window open; nothing is stored or
    // started.
    if (!StartOtherDatabase(path) && !OtherDbCanStart(path))
        return;
    accept();
}

TExtraDbLinkForm* extraDbLinkForm()
{
    if (!keptLinkForm())
        keptLinkForm() = new TExtraDbLinkForm(ClavoraMainWindow());
    return keptLinkForm().data();
}

void releaseExtraDbLinkForm()
{
    // Deleting null does nothing, so this may be called when the window was never made or has
    // already gone with the main window.
    delete keptLinkForm().data();
}

void ShowExtraDbLink(std::int32_t holder)
{
    TExtraDbLinkForm* form = extraDbLinkForm();
    form->prepare(holder);
    // The path is read after the window has closed, which works because closing only hides the
    // kept window and leaves its fields filled.
    if (ShowModalTracked(form) == QDialog::Accepted)
        (void)SetOtherDB(holder, trimmedPath(form->PathEd));
}
