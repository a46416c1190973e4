/*
 * Edits the marking, deadline and remark of one key holding in a modal dialog that is built once
 * and reused. ShowFristEdForm takes write access and a record lock on the key, fills the form
 * through LoadHolding and runs it. SaveBtnClick hands the typed texts to SaveHoldingProperties and
 * closes the dialog when that reports Saved. Typing recolours the deadline field, leaving it
 * normalises the text, and the arrows step it by a day. Saving does nothing until LoadHolding has
 * given the form its holding.
 */
#include "handover/ui/FristEdUnit.h"

#include "foundation/DateUnit.h"
#include "foundation/HeldLocks.h"
#include "foundation/MessagePump.h"
#include "foundation/TextChars.h"
#include "foundation/ui/FormTranslator.h"
#include "foundation/ui/UpDown.h"
#include "foundation/ui/WinColor.h"
#include "handover/HoldingProperties.h"
#include "handover/TransferOrders.h"
#include "handover/TransferTexts.h"
#include "shell/MainCommands.h"
#include "shell/ShellPages.h"
#include "shell/UnitCV100Win.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ClavoraMain.h"
#include "shell/ui/ModalHelpers.h"
#include "store/HolderLists.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"
#include "store/TextHelpers.h"
#include "handover/ui/FormWidgets.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace
{

constexpr std::uint32_t kFristInvalidColour = 0xA0A0FF;
constexpr int kKeyTextLength = 40;

// A QPointer turns null by itself when the main window, the dialog's parent, deletes it; the next
// ShowFristEdForm then builds a new dialog instead of using a dangling pointer.
QPointer<TFristEdForm> g_fristEdForm;

// The caption is decoded as UTF-8 because texts such as "Schlüssel:" hold umlauts. KeyLabel and
// HolderLabel pass no caption and get their text from LoadHolding.
QLabel* fristLabel(QWidget* parent, const char* name, const char* caption = "")
{
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QLineEdit* namedEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

// The key's list text as the label shows it: the detail column joined by a blank, at most 40 characters.
QString keyText(std::int64_t key)
{
    TMiniDB* db = transfer::openDatabase();
    if (!db)
        return {};
    QString text = formText(db->getListText(static_cast<std::int32_t>(key), false));
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return text.left(kKeyTextLength);
}

} // namespace

TFristEdForm::TFristEdForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FristEdForm"));
    setWindowTitle(QString::fromUtf8("Eigenschaften Schlüsselbesitz"));
    resize(397, 242);

    Label1 = fristLabel(this, "Label1", "Schlüssel:");
    KeyLabel = fristLabel(this, "KeyLabel");
    EmbossLabel = fristLabel(this, "EmbossLabel", "Kennung:");
    EmbossLabel->setToolTip(QString::fromUtf8("individuelle Kennung des einzelnen Schlüssels, z.B. Gravur"));
    EmbossEd = namedEdit(this, "EmbossEd");
    Label2 = fristLabel(this, "Label2", "Besitzer:");
    HolderLabel = fristLabel(this, "HolderLabel");
    FristLabel = fristLabel(this, "FristLabel", "Frist:");
    FristLabel->setToolTip(QString::fromUtf8("Rückgabefrist / Erinnerungstermin"));
    FristEd = namedEdit(this, "FristEd");
    LimitUpDown = new TUpDown(this);
    LimitUpDown->setObjectName(QStringLiteral("LimitUpDown"));
    LimitUpDown->setBuddy(FristEd);
    LimitUpBtn = LimitUpDown->UpBtn;
    LimitDownBtn = LimitUpDown->DownBtn;
    Label4 = fristLabel(this, "Label4", "Bemerkung:");
    RemEd = namedEdit(this, "RemEd");
    SaveBtn = new QPushButton(QString::fromUtf8("Übernehmen"), this);
    SaveBtn->setObjectName(QStringLiteral("SaveBtn"));
    SaveBtn->setDefault(true);
    CancelBtn = new QPushButton(QString::fromUtf8("Abbrechen"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    // Without this the button would become the default one as soon as it has the focus, and Enter
    // would cancel instead of save.
    CancelBtn->setAutoDefault(false);

    auto* deadline = new QHBoxLayout;
    deadline->setSpacing(1);
    deadline->addWidget(FristEd);
    deadline->addWidget(LimitUpDown);
    deadline->addStretch(1);
    FristEd->setFixedWidth(110);

    auto* grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(KeyLabel, 0, 1);
    grid->addWidget(EmbossLabel, 1, 0);
    grid->addWidget(EmbossEd, 1, 1);
    grid->addWidget(Label2, 2, 0);
    grid->addWidget(HolderLabel, 2, 1);
    grid->addWidget(FristLabel, 3, 0);
    grid->addLayout(deadline, 3, 1);
    grid->addWidget(Label4, 4, 0);
    grid->addWidget(RemEd, 4, 1);
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(SaveBtn);
    buttons->addWidget(CancelBtn);
    auto* all = new QVBoxLayout(this);
    all->addLayout(grid);
    all->addStretch(1);
    all->addLayout(buttons);

    connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // textChanged also fires for setText, so the colour follows the arrows and the normalising in
    // FristEdExit as well as typing.
    connect(FristEd, &QLineEdit::textChanged, this, [this] { FristEdChange(); });
    connect(LimitUpDown, &TUpDown::stepped, this, [this](bool up) { LimitUpDownClick(up ? 1 : -1); });
    FristEd->installEventFilter(this);
    (void)lngRegisterForm(this, lngGerman);
}

TFristEdForm::~TFristEdForm() = default;

// Fills the form from the holding and keeps a clone for SaveBtnClick. The argument must not be the
// object Holding() returns: the first assignment frees that one while the lines below still read
// it.
void TFristEdForm::LoadHolding(const TOwnerInfo& holding)
{
    m_holding = holding.Clone();
    KeyLabel->setText(keyText(holding.item));
    EmbossEd->setText(formText(holding.copyId));
    HolderLabel->setText(formText(HolderDisplayText({holding.holderType, holding.holderId})));
    FristEd->setText(holding.deadline.empty() ? QString() : formText(isoDateToDisplayText(holding.deadline)));
    RemEd->setText(formText(holding.remark));
    // A successful save closes the dialog with both buttons disabled, so the reused form has to
    // enable them again here.
    setButtonsEnabled(true);
    // Called directly because setText emits nothing when the text stays the same, for example
    // blank after blank.
    FristEdChange();
    EmbossEd->setFocus();
}

// The hints are copied at show time, so the edits take over whatever text the labels carry by
// then, not the German one from the constructor.
void TFristEdForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The edits explain themselves with their labels' hints.
    EmbossEd->setToolTip(EmbossLabel->toolTip());
    FristEd->setToolTip(FristLabel->toolTip());
    EmbossEd->setFocus();
}

bool TFristEdForm::eventFilter(QObject* watched, QEvent* event)
{
    // The event is observed, not swallowed, so the line edit still handles its own loss of focus.
    // FocusOut also comes when the window is deactivated, so FristEdExit can run several times for
    // one edit.
    if (watched == FristEd && event->type() == QEvent::FocusOut)
        FristEdExit();
    return QDialog::eventFilter(watched, event);
}

void TFristEdForm::setButtonsEnabled(bool on)
{
    SaveBtn->setEnabled(on);
    CancelBtn->setEnabled(on);
}

void TFristEdForm::SaveBtnClick()
{
    if (!m_holding)
        return;
    // Disabled before the message pump runs, so that a second click already waiting in the queue
    // can neither start another save nor cancel this one.
    setButtonsEnabled(false);
    ProcessMessagesCounted();
    // The deadline is passed as typed. Enter triggers the default button without moving the focus,
    // so the text may not have gone through FristEdExit.
    const THoldingEditResult result = SaveHoldingProperties(
        *m_holding, FristEd->text().toStdString(), RemEd->text().toStdString(), EmbossEd->text().toStdString());
    if (result == THoldingEditResult::Saved) {
        accept();
        return;
    }
    // The message is shown; what the user typed stays for a correction or a second try.
    setButtonsEnabled(true);
}

// Blank text counts as valid, since a holding may have no deadline. A half-typed date has the
// invalid colour until it names an existing day; the colour is a hint and does not disable saving.
void TFristEdForm::FristEdChange()
{
    const std::string typed = FristEd->text().toStdString();
    const std::string_view text = trimBlanks(typed);
    const bool valid = text.empty() || ExistingDateOfText(text) != 0;
    QPalette palette = FristEd->palette();
    palette.setColor(QPalette::Base, valid ? QColor(Qt::white) : winColorToQColor(kFristInvalidColour));
    FristEd->setPalette(palette);
}

// Example: "17.05.2024 14:30" has 16 characters, and cutting to 10 leaves "17.05.2024". The text
// is set again only if it differs, which spares the field a needless change signal.
void TFristEdForm::FristEdExit()
{
    std::string text = NormalizeDateTimeText(trimBlanks(FristEd->text().toStdString()));
    // A deadline is a day: a time typed with it goes.
    if (text.size() == 16)
        text.resize(10);
    if (formText(text) != FristEd->text())
        FristEd->setText(formText(text));
}

// Blank text or text without a readable date gives 0 and starts from today, so the up arrow on an
// empty field yields tomorrow and the down arrow yesterday.
void TFristEdForm::LimitUpDownClick(int step)
{
    TPackedDate date = textToPackedDate(trimBlanks(FristEd->text().toStdString()), true);
    if (date == 0)
        date = todayPacked();
    date = step > 0 ? nextDayPacked(date) : previousDayPacked(date);
    // The display format comes from a hook that may be unset; the ISO form is the fallback.
    FristEd->setText(formText(gPackedDateToText ? gPackedDateToText(date) : packedDateToIsoText(date)));
}

TFristEdForm* fristEdForm()
{
    return g_fristEdForm.data();
}

bool ShowFristEdForm(const TOwnerInfo* holding)
{
    if (!holding)
        return false;
    ShowAutoImportNotice();
    TMiniDB* db = transfer::openDatabase();
    if (!db)
        return false;
    // The record lock below is taken under this write access, so access has to come first. Failing
    // either step ends the call before a window appears.
    TWriteAccess access(*db);
    if (!access.held())
        return false;
    // Held while the window is open: no other workstation changes the key's holdings meanwhile.
    TRecordLock lock(*db, static_cast<std::int32_t>(holding->item), true, access);
    if (!lock.locked())
        return false;
    (void)db->reloadDB();
    // Write access ends before the modal loop, which can last as long as the user likes; the
    // record lock stays until the function returns.
    access.end();

    if (!g_fristEdForm)
        g_fristEdForm = new TFristEdForm(ClavoraMainWindow());
    TFristEdForm* form = g_fristEdForm.data();
    form->LoadHolding(*holding);
    const TBoxAboutRecord ownLock(static_cast<std::int32_t>(holding->item));
    const bool saved = ShowModalTracked(form) == QDialog::Accepted;
    ProcessMessagesCounted();
    return saved;
}
