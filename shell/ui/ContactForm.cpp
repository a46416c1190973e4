/*
 * Builds the contact dialog in code, fills it from the program's texts and settings, and turns
 * clicks into opened links, folder views and clipboard copies. The constructor makes the widgets
 * with their German captions and registers them for translation; Fill then adds the version,
 * addresses and paths, so it has to run before the dialog is shown. ShowContactWindow keeps that
 * order and frees everything afterwards. The button handlers read the paths back from the fields
 * that Fill has set.
 */
#include "shell/ui/ContactForm.h"

#include "foundation/LngUnit.h"
#include "foundation/PgmSet.h"
#include "foundation/StringCuts.h"
#include "foundation/ui/FormTranslator.h"
#include "foundation/ui/LngCaptions.h"
#include "foundation/ui/WinColor.h"
#include "shell/DesktopServices.h"
#include "shell/ProgramFiles.h"
#include "shell/ui/ClavoraMain.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ModalHelpers.h"
#include "shell/ui/PictureWidgets.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"

#include <QAction>
#include <QClipboard>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace
{

constexpr std::uint32_t kContactFormColour = 0xD0D0D0;
constexpr std::uint32_t kPanelColour = 0xE8E8E8;
constexpr std::uint32_t kContactLogoTop = 0xE8F9FC;
constexpr std::uint32_t kContactLogoBottom = 0xBADAE2;
constexpr int kEditWidth = 400;
constexpr int kPostalAddressText = 1;

enum TContactText : int {
    kVersionCaption = 5, // "Programm Stand"
};

// The table is made on the first call, so it does not depend on the order in which static objects
// of other source files are set up.
TLngUnitTexts& contactTexts()
{
    static TLngUnitTexts table("ContactUnit", {{kVersionCaption, "Programm Stand"}});
    return table;
}

// A child widget normally lets its parent show through; without autoFillBackground the panel
// colour in the palette would not be painted.
QFrame* panel(QWidget* parent, const char* name)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setAutoFillBackground(true);
    QPalette colours = frame->palette();
    colours.setColor(QPalette::Window, winColorToQColor(kPanelColour));
    frame->setPalette(colours);
    return frame;
}

QLabel* label(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// The text stays empty until Fill. The label holds no rich-text link, so Qt reports no link click
// for it; the form's event filter does that work.
QLabel* linkLabel(QWidget* parent, const char* name, const QString& hint)
{
    QLabel* l = label(parent, name, QString());
    QFont underlined = l->font();
    underlined.setUnderline(true);
    l->setFont(underlined);
    l->setCursor(Qt::PointingHandCursor);
    l->setToolTip(hint);
    return l;
}

// Read-only still lets the user select and copy the path, while the folder buttons can rely on the
// field holding what Fill put there.
QLineEdit* pathEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    edit->setFixedWidth(kEditWidth);
    return edit;
}

QPushButton* folderButton(QWidget* parent, const char* name)
{
    auto* button = new QPushButton(QStringLiteral("..."), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(QStringLiteral("Ordner öffnen"));
    // Push buttons in a QDialog are auto-default: with the focus on this one, Enter would press it
    // instead of the default button.
    button->setAutoDefault(false);
    button->setFixedWidth(30);
    return button;
}

} // namespace

std::string ContactWebAddress()
{
    return CoreText(67);
}

std::string ContactMailAddress()
{
    return CoreText(68);
}

// Each carriage return is replaced in place by a line feed, so "A\rB" becomes "A\nB" and shows as
// two lines in the memo.
std::string ContactPostalAddress()
{
    std::string text = lngNumberedTextRec(kPostalAddressText).Text;
    for (char& c : text)
        if (c == '\r')
            c = '\n';
    return text;
}

// Every widget is a child of the dialog or of one of its panels, so Qt frees them with it. The
// registration for translation comes last, when all captions exist.
TContactForm::TContactForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ContactForm"));
    setWindowTitle(QStringLiteral(" Info und Kontakt"));
    QFont f(QStringLiteral("Verdana"));
    f.setPixelSize(13);
    setFont(f);
    // Lower than the design's 572 pixels: with a window manager's title bar it fits an 800 x 600 screen.
    setFixedSize(482, 540);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, winColorToQColor(kContactFormColour));
    setPalette(colours);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    Panel1 = panel(this, "Panel1");
    auto* nameBox = new QVBoxLayout(Panel1);
    // The length is passed along, so the conversion does not depend on a terminating zero.
    Label1 = label(Panel1, "Label1", QString::fromUtf8(kProgramTitle.data(), static_cast<int>(kProgramTitle.size())));
    QFont big = Label1->font();
    big.setPixelSize(24);
    big.setBold(true);
    Label1->setFont(big);
    VersionLabel = label(Panel1, "VersionLabel", QString());
    nameBox->addWidget(Label1);
    nameBox->addWidget(VersionLabel);
    layout->addWidget(Panel1);

    Panel2 = panel(this, "Panel2");
    auto* makerBox = new QVBoxLayout(Panel2);
    Label4 = label(Panel2, "Label4", QStringLiteral("Programmierung und Vertrieb"));
    QFont bold = Label4->font();
    bold.setBold(true);
    Label4->setFont(bold);
    Memo = new QPlainTextEdit(Panel2);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    // Address lines keep their own breaks; one that is too long scrolls instead of wrapping.
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setFixedHeight(110);
    wwwLabel = linkLabel(Panel2, "wwwLabel", QStringLiteral("Webseite"));
    MailLabel = linkLabel(Panel2, "MailLabel", QStringLiteral("E-Mail"));
    makerBox->addWidget(Label4);
    makerBox->addWidget(Memo);
    makerBox->addWidget(wwwLabel);
    makerBox->addWidget(MailLabel);
    layout->addWidget(Panel2);

    // Both panels share this one menu, so all three copy commands are offered wherever it opens.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    copyURL1 = PopupMenu1->addAction(QStringLiteral("URL kopieren"));
    copyURL1->setObjectName(QStringLiteral("copyURL1"));
    copyMail1 = PopupMenu1->addAction(QStringLiteral("E-Mail kopieren"));
    copyMail1->setObjectName(QStringLiteral("copyMail1"));
    copyAddress = PopupMenu1->addAction(QStringLiteral("Anschrift kopieren"));
    copyAddress->setObjectName(QStringLiteral("copyAddress"));

    Panel4 = panel(this, "Panel4");
    auto* pathGrid = new QGridLayout(Panel4);
    Label6 = label(Panel4, "Label6", QStringLiteral("Pfad zum Datenordner:"));
    DataDirEd = pathEdit(Panel4, "DataDirEd");
    OpenDataFolderBtn = folderButton(Panel4, "OpenDataFolderBtn");
    Label7 = label(Panel4, "Label7", QStringLiteral("Pfad zum Programm:"));
    PgmDirEd = pathEdit(Panel4, "PgmDirEd");
    OpenPgmFolderBtn = folderButton(Panel4, "OpenPgmFolderBtn");
    // Each caption spans both columns; below it the path takes column 0 and its button column 1.
    pathGrid->addWidget(Label6, 0, 0, 1, 2);
    pathGrid->addWidget(DataDirEd, 1, 0);
    pathGrid->addWidget(OpenDataFolderBtn, 1, 1);
    pathGrid->addWidget(Label7, 2, 0, 1, 2);
    pathGrid->addWidget(PgmDirEd, 3, 0);
    pathGrid->addWidget(OpenPgmFolderBtn, 3, 1);
    layout->addWidget(Panel4);
    layout->addStretch(1);

    Button1 = new QPushButton(QStringLiteral("Schließen"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    layout->addLayout(buttons);

    // The signal gives the position inside the panel, but popup wants screen coordinates, hence
    // mapToGlobal. A right click on a plain label passes on to the panel and opens this menu too,
    // while the text fields show their own edit menu.
    for (QFrame* withMenu : {Panel2, Panel4}) {
        withMenu->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(withMenu, &QWidget::customContextMenuRequested, this,
                [this, withMenu](const QPoint& at) { PopupMenu1->popup(withMenu->mapToGlobal(at)); });
    }
    // QLabel has no clicked signal, so the form watches the mouse events of both labels itself.
    wwwLabel->installEventFilter(this);
    MailLabel->installEventFilter(this);
    connect(copyURL1, &QAction::triggered, this, [this] { copyURL1Click(); });
    connect(copyMail1, &QAction::triggered, this, [this] { copyMail1Click(); });
    connect(copyAddress, &QAction::triggered, this, [this] { copyAddressClick(); });
    connect(OpenDataFolderBtn, &QPushButton::clicked, this, [this] { OpenDataFolderBtnClick(); });
    connect(OpenPgmFolderBtn, &QPushButton::clicked, this, [this] { OpenPgmFolderBtnClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { done(1); });

    // The captions above are German source texts; the addresses and paths set later are the user's to read.
    (void)lngRegisterForm(this, lngGerman);
}

void TContactForm::Fill()
{
    // A second Fill keeps the image that is already there instead of laying another one over it.
    if (!LogoImage)
        LogoImage = CreateLogoImage(this, 100, kContactLogoTop, kContactLogoBottom);
    // The version is a fixed text: a later language switch leaves it as it is.
    lngSetCaption(VersionLabel, contactTexts().text(kVersionCaption) + ": " + std::string(kProgramVersion), lngFinal);
    Memo->setPlainText(QString::fromStdString(ContactPostalAddress()));
    lngSetCaption(wwwLabel, ContactWebAddress(), lngFinal);
    lngSetCaption(MailLabel, ContactMailAddress(), lngFinal);
    // The paths are copied here; a later change in gPgmSet shows only after another Fill.
    DataDirEd->setText(QString::fromStdString(gPgmSet.dataPath));
    PgmDirEd->setText(QString::fromStdString(gPgmSet.programFile));
}

// The link feedback on the label is given only when web links are allowed.
void TContactForm::wwwLabelClick()
{
    const std::string address = ContactWebAddress();
    // The administrator's "WebLinks=0" holds here as for every other web link; OpenWebLink says so.
    if (!WebLinksAllowed) {
        (void)OpenWebLink(address);
        return;
    }
    OpenLinkWithFeedback(wwwLabel, address);
}

// The mailto prefix makes the bare address a link for the mail program; WebLinksAllowed is not
// consulted here.
void TContactForm::MailLabelClick()
{
    OpenLinkWithFeedback(MailLabel, "mailto:" + ContactMailAddress());
}

void TContactForm::OpenDataFolderBtnClick()
{
    (void)ExploreFolder(trimStr(DataDirEd->text().toStdString()));
}

void TContactForm::OpenPgmFolderBtnClick()
{
    (void)ExploreSelectFile(trimStr(PgmDirEd->text().toStdString()));
}

void TContactForm::copyURL1Click()
{
    QGuiApplication::clipboard()->setText(QString::fromStdString(ContactWebAddress()));
}

void TContactForm::copyMail1Click()
{
    QGuiApplication::clipboard()->setText(QString::fromStdString(ContactMailAddress()));
}

// Takes the address as the memo shows it, so the clipboard gets nothing useful before Fill; the
// other two copy commands fetch their texts afresh.
void TContactForm::copyAddressClick()
{
    QGuiApplication::clipboard()->setText(Memo->toPlainText());
}

// QDialog sends both Escape and the title bar's close button through here; its own version would
// end with result 0.
void TContactForm::reject()
{
    done(1);
}

// The event type is tested before the cast, because only mouse events may be read as QMouseEvent.
// Returning true ends the handling of a click on a link label; everything else goes on to QDialog.
bool TContactForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == wwwLabel) {
            wwwLabelClick();
            return true;
        }
        if (watched == MailLabel) {
            MailLabelClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Without a main window the parent is null and the dialog stands alone.
void ShowContactWindow()
{
    auto form = std::make_unique<TContactForm>(ClavoraMainWindow());
    form->Fill();
    (void)ShowModalTracked(form.get());
    // The background image goes first and its pointer is cleared, so the form is destroyed at the
    // end of the scope without a stale pointer.
    delete form->LogoImage;
    form->LogoImage = nullptr;
}
