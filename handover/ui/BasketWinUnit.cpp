/*
 * Runs the one basket window: rows collected from the program's pages land in its grid, and the
 * user picks a mode, fills the issue panel and applies it. SetMode swaps the list panels for the
 * issue panel, ApplyBtnClick packs the panel's values and a set of callbacks for ApplyBasket, and
 * CancelBtnClick swaps the panels back. Mode and the panels' hidden state belong together, as
 * several methods read both. The free functions create the window on first need, add rows through
 * its table and place it by the main window; basketWindowsService offers them through an
 * interface.
 */
#include "handover/ui/BasketWinUnit.h"

#include "foundation/DateUnit.h"
#include "foundation/IntegerListUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/TextChars.h"
#include "foundation/ui/FormTranslator.h"
#include "foundation/ui/UpDown.h"
#include "foundation/ui/WindowActivation.h"
#include "foundation/ui/WinColor.h"
#include "store/ItemKinds.h"
#include "store/KindWords.h"
#include "shell/DoneTransfers.h"
#include "handover/HandoverSession.h"
#include "handover/TransferExecution.h"
#include "handover/ui/FrameTransferUnit.h"
#include "handover/BasketPlacement.h"
#include "handover/BasketTableUnit.h"
#include "handover/ui/DoubleLockFormUnit.h"
#include "shell/FeatureServices.h"
#include "handover/ui/BasketGridUnit.h"
#include "shell/ShellPages.h"
#include "shell/WinHelpers.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ClavoraMain.h"
#include "shell/ui/ComboHelpers.h"
#include "shell/ui/PictureWidgets.h"
#include "shell/ui/RecordCombos.h"
#include "shell/ui/WindowPlacement.h"
#include "store/CoreGlobals.h"
#include "store/HolderLists.h"
#include "store/MiniDBUnit.h"
#include "store/TextHelpers.h"
#include "handover/ui/FormWidgets.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace
{

constexpr std::uint32_t kBasketLogoTop = 0x00E8F9FC;
constexpr std::uint32_t kBasketLogoBottom = 0x00BADAE2;
constexpr std::uint32_t kBasketInvalidColour = 0x00A0A0FF;
constexpr int kTopHeight = 84;
constexpr int kCabinetHeight = 58;
constexpr int kButtonsHeight = 100;
constexpr int kIssueHeight = 270;
constexpr int kBasketRowHeight = 24;
// From this width on resizeEvent hides the "Fenster breiter" button.
constexpr int kNarrowWidth = 1200;
constexpr int kMaxColumnWidth = 300;

// Numbered texts of the modes.
constexpr int kTextIssueAction = 241;
constexpr int kTextRingAction = 242;
constexpr int kTextReturnAction = 248;
constexpr int kTextNotReturnable = 249;
constexpr int kTextPreviousHolders = 250;
constexpr int kTextReturnDate = 251;
constexpr int kTextLoanOverview = 252;
constexpr int kTextReturnOverview = 253;
constexpr int kTextIssueDate = 254;

// Turns null by itself when the window is destroyed, also when its parent does it, so the
// functions below test it instead of following a dangling pointer.
QPointer<TBasketForm> g_basketForm;

QString numbered(int n)
{
    return formText(lngNumberedText(n));
}

QPushButton* basketButton(QWidget* parent, const char* name, const QString& text, const QString& hint = {})
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Buttons in a dialog are auto-default unless told otherwise, and Enter typed in a field would
    // then press one of them.
    b->setAutoDefault(false);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

QLabel* label(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QFrame* basketPanel(QWidget* parent, const char* name, int height)
{
    auto* p = new QFrame(parent);
    p->setObjectName(QString::fromLatin1(name));
    // AdjustHeight adds up the heights of the panels in use, so they have to stay fixed.
    p->setFixedHeight(height);
    CreateLogoImage(p, height, kBasketLogoTop, kBasketLogoBottom);
    return p;
}

// The program's date formatter wins where one is set; without it the date is written as day,
// month, year.
std::string displayDate(TPackedDate date)
{
    return gPackedDateToText ? gPackedDateToText(date) : packedDateToTextDMY(date);
}

// The handover page's pending order refuses the basket (the page shows it).
bool transferPending()
{
    // When the page is absent or of another type the cast gives null, and the answer is that
    // nothing is pending.
    auto* page = dynamic_cast<TFrameTransfer*>(PageFrame(pgTransfer));
    return page && page->IsTransferPending(true);
}

} // namespace

// Builds all panels once; later they are only shown and hidden. The signals are connected after
// the widgets have their first values, so ticking the boxes here runs no handler. The calls at the
// end need the finished grid and buttons.
TBasketForm::TBasketForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("BasketForm"));
    setWindowTitle(QStringLiteral("Gemerkte Datensätze / Warenkorb"));
    // Kept on top, the window stays in sight while the user picks records in the main window.
    // ApplyBtnClick has to hide it for the same reason while printing runs.
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    resize(760, 709);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    TopPanel = basketPanel(this, "TopPanel", kTopHeight);
    auto* top = new QVBoxLayout(TopPanel);
    auto* topRow = new QHBoxLayout;
    AddBtn = basketButton(TopPanel, "AddBtn", QStringLiteral("Hinzufügen"),
                          QStringLiteral("den im Hauptfenster ausgewählten Eintrag zum Warenkorb hinzufügen"));
    GotoBtn = basketButton(TopPanel, "GotoBtn", QStringLiteral("Anzeigen"),
                           QStringLiteral("einen ausgewählten Listeneintrag im Hauptfenster anzeigen"));
    DelBtn = basketButton(TopPanel, "DelBtn", QStringLiteral("Entfernen"),
                          QStringLiteral("markierte Zeilen aus Warenkorb entfernen"));
    BiggerWinBtn = basketButton(TopPanel, "BiggerWinBtn", QStringLiteral("Fenster breiter"));
    topRow->addWidget(AddBtn);
    topRow->addWidget(GotoBtn);
    topRow->addWidget(DelBtn);
    topRow->addStretch(1);
    topRow->addWidget(BiggerWinBtn);
    topRow->addSpacing(20);
    top->addLayout(topRow);
    Label2 = label(TopPanel, "Label2",
                   QStringLiteral("Sie können in jeder Zeile eine Kennung, Menge und Übergabe-Bemerkung eingeben "
                                  "(Doppelklick in Zelle)"));
    top->addWidget(Label2);
    layout->addWidget(TopPanel);

    Grid = new TBasketGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    // The basket's table stays the basket's; the empty table the grid made for itself goes.
    Grid->SetTable(BasketTableOf(true), false, true);
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    Grid->installEventFilter(this);
    Grid->OnClick = [this] { UpdateButtons(); };
    GridPopupMenu = new QMenu(this);
    GridPopupMenu->setObjectName(QStringLiteral("GridPopupMenu"));
    AddMemorizedReturns1 = GridPopupMenu->addAction(QStringLiteral("Vorherige Rücknahmen hinzufügen"));
    AddMemorizedReturns1->setObjectName(QStringLiteral("AddMemorizedReturns1"));
    layout->addWidget(Grid, 1);

    // From top to bottom: cabinet panel, buttons panel, issue panel.
    CabinetPanel = basketPanel(this, "CabinetPanel", kCabinetHeight);
    auto* cab = new QHBoxLayout(CabinetPanel);
    cab->addWidget(label(CabinetPanel, "Label3", QStringLiteral("Schrank auswählen")));
    CabCombo = new QComboBox(CabinetPanel);
    CabCombo->setObjectName(QStringLiteral("CabCombo"));
    CabCombo->setMinimumWidth(220);
    cab->addWidget(CabCombo);
    SetCabinetBtn = basketButton(CabinetPanel, "SetCabinetBtn", QStringLiteral("Entnahme-Schrank zuweisen"),
                                 QStringLiteral("den markierten Zeilen einen Schrank zuordnen"));
    cab->addWidget(SetCabinetBtn);
    cab->addStretch(1);
    layout->addWidget(CabinetPanel);

    ButtonsPanel = basketPanel(this, "ButtonsPanel", kButtonsHeight);
    auto* buttons = new QVBoxLayout(ButtonsPanel);
    buttons->addWidget(label(ButtonsPanel, "Label1",
                             QStringLiteral("Gewünschte Zeilen markieren: [Strg]+A für alle, oder Mehrfachauswahl "
                                            "mit [Strg] + Mausklick")));
    auto* modeRow = new QHBoxLayout;
    ModeToPersonBtn = basketButton(ButtonsPanel, "ModeToPersonBtn", QStringLiteral("an eine Person ausgeben"),
                                   QStringLiteral("die markierten Einträge an eine Person ausgeben"));
    ModeToBunchBtn = basketButton(ButtonsPanel, "ModeToBunchBtn", QStringLiteral("an ein Schlüsselbund hängen"),
                                  QStringLiteral("die markierten Schlüssel einem Schlüsselbund hinzufügen"));
    ReturnBtn = basketButton(ButtonsPanel, "ReturnBtn", QStringLiteral("Rücknahme"));
    modeRow->addWidget(ModeToPersonBtn);
    modeRow->addWidget(ModeToBunchBtn);
    modeRow->addWidget(ReturnBtn);
    modeRow->addStretch(1);
    buttons->addLayout(modeRow);
    layout->addWidget(ButtonsPanel);

    IssuePanel = basketPanel(this, "IssuePanel", kIssueHeight);
    auto* issue = new QGridLayout(IssuePanel);
    ActionLabel = label(IssuePanel, "ActionLabel", QString());
    QFont bold = ActionLabel->font();
    bold.setBold(true);
    ActionLabel->setFont(bold);
    issue->addWidget(ActionLabel, 0, 0, 1, 3);
    issue->addWidget(label(IssuePanel, "Label4", QStringLiteral("neuer Besitzer")), 1, 0);
    NewOwnerCombo = new QComboBox(IssuePanel);
    NewOwnerCombo->setObjectName(QStringLiteral("NewOwnerCombo"));
    NewOwnerCombo->setMinimumWidth(280);
    // Its width comes from the panel: the names of every person are not measured for it at each mode change.
    NewOwnerCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    NewOwnerCombo->setMinimumContentsLength(20);
    issue->addWidget(NewOwnerCombo, 1, 1, 1, 2);
    DateLabel = label(IssuePanel, "DateLabel", QStringLiteral("Ausgabedatum"));
    issue->addWidget(DateLabel, 2, 0);
    auto* dateRow = new QHBoxLayout;
    DateEd = new QLineEdit(IssuePanel);
    DateEd->setObjectName(QStringLiteral("DateEd"));
    DateEd->setMaxLength(17);
    DateEd->setFixedWidth(101);
    DateUpDown = new TUpDown(IssuePanel);
    DateUpDown->setObjectName(QStringLiteral("DateUpDown"));
    DateUpDown->setBuddy(DateEd);
    dateRow->addWidget(DateEd);
    dateRow->addWidget(DateUpDown);
    dateRow->addStretch(1);
    issue->addLayout(dateRow, 2, 1, 1, 2);
    PrintSingleCheck = new QCheckBox(QStringLiteral("Einzelquittung"), IssuePanel);
    PrintSingleCheck->setObjectName(QStringLiteral("PrintSingleCheck"));
    // Stays disabled until SetMode decides whether the mode offers a single receipt.
    PrintSingleCheck->setEnabled(false);
    PrintOverviewCheck = new QCheckBox(QStringLiteral("Ausleihübersicht"), IssuePanel);
    PrintOverviewCheck->setObjectName(QStringLiteral("PrintOverviewCheck"));
    PrintOverviewCheck->setChecked(true);
    OverviewForAllCheck = new QCheckBox(QStringLiteral("listet alle Schlüssel"), IssuePanel);
    OverviewForAllCheck->setObjectName(QStringLiteral("OverviewForAllCheck"));
    OverviewForAllCheck->setChecked(true);
    issue->addWidget(PrintSingleCheck, 3, 1);
    issue->addWidget(PrintOverviewCheck, 4, 1);
    issue->addWidget(OverviewForAllCheck, 4, 2);
    auto* applyRow = new QHBoxLayout;
    ApplyBtn = basketButton(IssuePanel, "ApplyBtn", QStringLiteral("Ausführen"));
    CancelBtn = basketButton(IssuePanel, "CancelBtn", QStringLiteral("Abbrechen"));
    applyRow->addWidget(ApplyBtn);
    applyRow->addWidget(CancelBtn);
    applyRow->addStretch(1);
    issue->addLayout(applyRow, 5, 1, 1, 2);
    issue->setColumnStretch(2, 1);
    layout->addWidget(IssuePanel);
    IssuePanel->hide();

    connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
    connect(GotoBtn, &QPushButton::clicked, this, [this] { GotoBtnClick(); });
    connect(DelBtn, &QPushButton::clicked, this, [this] { DelBtnClick(); });
    connect(BiggerWinBtn, &QPushButton::clicked, this, [this] { BiggerWinBtnClick(); });
    connect(SetCabinetBtn, &QPushButton::clicked, this, [this] { SetCabinetBtnClick(); });
    connect(ModeToPersonBtn, &QPushButton::clicked, this, [this] { SetMode(bmToPerson); });
    connect(ModeToBunchBtn, &QPushButton::clicked, this, [this] { SetMode(bmToKeyRing); });
    connect(ReturnBtn, &QPushButton::clicked, this, [this] { SetMode(bmReturn); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    connect(ApplyBtn, &QPushButton::clicked, this, [this] { (void)ApplyBtnClick(); });
    // The two print boxes exclude each other, but both may be off. Only ticking one clears the
    // other, and the signal sent by that clearing carries false, so the two handlers do not call
    // each other in a loop.
    connect(PrintOverviewCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            PrintSingleCheck->setChecked(false);
    });
    connect(PrintSingleCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            PrintOverviewCheck->setChecked(false);
    });
    // While the user types, only the colour and the width of the field follow; the text is
    // rewritten when the edit is finished, so a half-typed date is not changed under the cursor.
    connect(DateEd, &QLineEdit::textChanged, this, [this] { DateEdChange(); });
    connect(DateEd, &QLineEdit::editingFinished, this, [this] { DateEdExit(); });
    connect(DateUpDown, &TUpDown::stepped, this, [this](bool up) { DateUpDownClick(up); });
    connect(Grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        GridPopupMenuPopup();
        GridPopupMenu->popup(Grid->viewport()->mapToGlobal(pos));
    });
    connect(AddMemorizedReturns1, &QAction::triggered, this, [this] { AddMemorizedReturns1Click(); });
    // The window manager's key to close a window, also on a display without one, where nothing else closed the
    // basket (Escape only hands the keys to the main window); a shortcut, as a combo box would keep the key.
    // Hiding keeps the basket.
    auto* closeKey = new QShortcut(QKeySequence(Qt::AltModifier | Qt::Key_F4), this);
    connect(closeKey, &QShortcut::activated, this, [this] { hide(); });

    (void)lngRegisterForm(this);
    // The heading is written here before the refresh, so the first view of the grid already
    // carries its column words.
    ApplyLanguage();
    RefreshGrid(true);
    UpdateButtons();
}

// Sets the caption of the overview box and whether it can be used. The tick is restored only when
// the box was disabled before: a user who unticks it for an issue finds it still unticked when
// changing to a return, while coming from the key-ring mode, which disables it, it starts ticked
// again.
void TBasketForm::setOverviewCaption(int textNumber, bool enable)
{
    PrintOverviewCheck->setText(numbered(textNumber));
    if (enable) {
        if (!PrintOverviewCheck->isEnabled())
            PrintOverviewCheck->setChecked(true);
        PrintOverviewCheck->setEnabled(true);
    } else {
        PrintOverviewCheck->setEnabled(false);
        PrintOverviewCheck->setChecked(false);
    }
}

// Prepares the issue panel for the mode and shows it in place of the list panels. A refused return
// and an unknown mode leave early, before Mode is set and the panels change, so the list then
// stays as it was.
void TBasketForm::SetMode(int mode)
{
    // The rows a batch takes: the marked ones, else all.
    TBasketStatisticsRec marked, others;
    const bool counted = Grid->makeStatistics(marked, others);
    // With 3 of 8 rows marked the checks below look at those 3; with none marked they look at all
    // 8, as others then holds the whole basket.
    const TBasketStatisticsRec& rows = marked.RowCount > 0 ? marked : others;
    if (mode == bmReturn && counted && rows.OtherRows > 0) {
        // Said before "Ausführen", which would refuse these rows only after the user filled the panel.
        taskInfoNumbered(this, kTextNotReturnable);
        return;
    }
    switch (mode) {
    case bmToPerson:
        ActionLabel->setText(numbered(kTextIssueAction));
        NewOwnerCombo->setEnabled(true);
        FillComboWithClass(NewOwnerCombo, kKindPerson, CurrentItemIdOfClass(kKindPerson));
        DateLabel->setText(numbered(kTextIssueDate));
        setOverviewCaption(kTextLoanOverview, true);
        OverviewForAllCheck->setEnabled(true);
        OverviewForAllCheck->show();
        PrintSingleCheck->setEnabled(true);
        break;
    case bmToKeyRing: {
        ActionLabel->setText(numbered(kTextRingAction));
        NewOwnerCombo->setEnabled(true);
        std::int32_t ring = CurrentItemIdOfClass(kKindKeyRing);
        // An id that the database does not know as a key ring becomes 0, so the combo is not asked
        // to preselect a record of another kind.
        if (ring != 0 && (!MainDB || MainDB->kindOfId(ring) != kKindKeyRing))
            ring = 0;
        FillComboWithClass(NewOwnerCombo, kKindKeyRing, ring);
        DateLabel->setText(numbered(kTextIssueDate));
        // Hanging on a ring offers no printout: both boxes are disabled and cleared here, and
        // ApplyBtnClick then passes false for both.
        setOverviewCaption(kTextLoanOverview, false);
        OverviewForAllCheck->hide();
        PrintSingleCheck->setEnabled(false);
        PrintSingleCheck->setChecked(false);
        break;
    }
    case bmReturn:
        ActionLabel->setText(numbered(kTextReturnAction));
        // Nobody is chosen for a return. The disabled combo gets one entry with the value 0, which
        // ApplyBtnClick passes on as the receiver, and ApplyLanguage relies on there being just
        // this one entry when it renames it.
        NewOwnerCombo->setEnabled(false);
        NewOwnerCombo->clear();
        addComboEntry(NewOwnerCombo, numbered(kTextPreviousHolders), 0);
        NewOwnerCombo->setCurrentIndex(0);
        DateLabel->setText(numbered(kTextReturnDate));
        setOverviewCaption(kTextReturnOverview, true);
        OverviewForAllCheck->hide();
        PrintSingleCheck->setEnabled(true);
        break;
    default:
        return;
    }
    // A single receipt ticked at an earlier use is not kept for rows that ask for more than one: the overview is
    // offered again.
    if (PrintSingleCheck->isChecked() && counted && rows.RowCount > 1) {
        PrintSingleCheck->setChecked(false);
        // Clearing the single receipt does not tick the overview by itself, as the handlers act
        // only on a tick being set, so it is done here. A disabled overview box stays unticked.
        PrintOverviewCheck->setChecked(PrintOverviewCheck->isEnabled());
    }
    // Set only now, when the mode is known to be valid and its rows are accepted.
    Mode = mode;
    // Each entry into a mode starts with today's date; one typed before "Abbrechen" is not kept. A
    // changed text also runs DateEdChange, which brings width and colour in line with the new
    // date.
    DateEd->setText(formText(displayDate(todayPacked())));
    // The hidden state counts beyond the looks: FillCombos reads it to choose the combos to fill,
    // AdjustHeight to choose the heights to add.
    TopPanel->hide();
    CabinetPanel->hide();
    ButtonsPanel->hide();
    IssuePanel->show();
    // The mode button went with its panel, and the grid took the keys: a name typed next went into a cell.
    (void)FocusFirstControl(IssuePanel);
}

// Goes back to the list. ApplyBtnClick also calls this after a batch, so it must not undo anything
// that was done to the rows.
void TBasketForm::CancelBtnClick()
{
    Mode = bmList;
    // Asked before the panel is hidden, since hiding it moves the focus away. Having no focus
    // widget at all counts as well, as isAncestorOf answers false for null.
    const bool hadKeys = IssuePanel->isAncestorOf(focusWidget()) || !focusWidget();
    IssuePanel->hide();
    TopPanel->show();
    CabinetPanel->show();
    ButtonsPanel->show();
    // Comes after the panels are shown, because FillCombos passes over a hidden cabinet panel.
    FillCombos();
    // Back in the list, the rows take the keys again.
    if (hadKeys)
        Grid->setFocus(Qt::OtherFocusReason);
}

void TBasketForm::UpdateButtons()
{
    TBasketStatisticsRec marked, others;
    if (!Grid->makeStatistics(marked, others))
        return;
    // Removing and showing need a marked row, so UpdateButtons has to run after each change of the
    // marks or the rows.
    DelBtn->setEnabled(marked.RowCount > 0);
    GotoBtn->setEnabled(marked.RowCount > 0);
    // The mode stays open with nothing marked, since the whole basket then counts as the batch.
    ModeToPersonBtn->setEnabled(true);
    ReturnBtn->setEnabled(true);
}

// Only lets the window grow, so a height chosen by the user is not taken back. In list use the
// panels need 84 + 58 + 100 = 242; 20 grid rows add 20 * 24 + 40 = 520, and the window of 709
// grows to 762. Fewer than 6 rows count as 6, more than 20 as 20, and the grid scrolls from there.
void TBasketForm::AdjustHeight()
{
    int h = 0;
    // isHidden tells what was hidden on purpose. isVisible would be false for every panel as long
    // as the window itself is not shown, and rows are often added before that.
    for (const QFrame* p : {TopPanel, CabinetPanel, ButtonsPanel, IssuePanel})
        if (!p->isHidden())
            h += p->height();
    h += std::min(std::max(Grid->RowCount(), 6), 20) * kBasketRowHeight + 40;
    if (h > height())
        resize(width(), h);
}

void TBasketForm::ApplyLanguage()
{
    if (TBasketTable* table = Grid->getBasketTable()) {
        // The heading is written anew first; the loop below starts at row 1, behind it, and leaves
        // rows without a record alone.
        table->MakeHeading();
        // The rows name their kind in the language of the time they were added.
        for (int i = 1; i < table->count(); ++i)
            if (TBasketRow* row = table->basketRow(i); row && row->Record != 0)
                row->SetCellText(bcKind, " " + ItemKindWord(row->ItemKind, false).Text);
    }
    // The columns were sized to the words of the language before: "Menge" leaves "Quantity" cut.
    Grid->AutoSizeColumns(true, kMaxColumnWidth);
    Grid->viewport()->update();
    // The issue panel's texts are the mode's.
    switch (Mode) {
    // Only the words are replaced. Running SetMode again would set the date back to today and lose
    // the chosen receiver.
    case bmToPerson:
    case bmToKeyRing:
        ActionLabel->setText(numbered(Mode == bmToPerson ? kTextIssueAction : kTextRingAction));
        DateLabel->setText(numbered(kTextIssueDate));
        PrintOverviewCheck->setText(numbered(kTextLoanOverview));
        break;
    case bmReturn:
        ActionLabel->setText(numbered(kTextReturnAction));
        DateLabel->setText(numbered(kTextReturnDate));
        PrintOverviewCheck->setText(numbered(kTextReturnOverview));
        if (NewOwnerCombo->count() == 1)
            NewOwnerCombo->setItemText(0, numbered(kTextPreviousHolders));
        break;
    default:
        break;
    }
}

// Refills the combos of the panels in use and hands the present choice back in, so that it is kept
// over the refill. A panel must therefore be shown before the call. The test is for the panel's
// own hidden state, so showBasket can fill the combos before the window appears.
void TBasketForm::FillCombos()
{
    if (!CabinetPanel->isHidden())
        FillComboWithClass(CabCombo, kKindCabinet, static_cast<std::int32_t>(ComboSelectedObject(CabCombo, 0)));
    if (!IssuePanel->isHidden() && (Mode == bmToPerson || Mode == bmToKeyRing))
        FillComboWithClass(NewOwnerCombo, Mode == bmToPerson ? kKindPerson : kKindKeyRing,
                           static_cast<std::int32_t>(ComboSelectedObject(NewOwnerCombo, 0)));
}

void TBasketForm::RefreshGrid(bool autoSize)
{
    Grid->RefreshFromTable(autoSize);
}

// An empty basket goes away as soon as the user turns to another window; one with rows stays open.
void TBasketForm::FormDeactivate()
{
    if (!Grid->hasAnyItems())
        hide();
}

void TBasketForm::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Activation changes come for gaining and losing it; only the loss counts here, and a window
    // already hidden is left alone.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
        FormDeactivate();
}

// Showing, hiding and closing the window all pass through here, so the activation goes back to the
// main window whichever way the basket is hidden.
void TBasketForm::setVisible(bool visible)
{
    // Asked before hiding: the hiding itself forgets the activation. Without a window manager the keys would fall
    // to the desktop, and the main window's shortcuts stay dead until a click.
    const bool hadKeys = !visible && isVisible() && QApplication::activeWindow() == this;
    QDialog::setVisible(visible);
    if (hadKeys)
        ReturnActivation(ClavoraMainWindow());
}

void TBasketForm::keyPressEvent(QKeyEvent* event)
{
    // The base class would close the dialog on Escape. Here the key leads to the main window and
    // the basket stays; it is accepted even when the main window cannot take the activation, so
    // the base class does not see it.
    if (event->key() == Qt::Key_Escape) {
        if (QWidget* main = ClavoraMainWindow(); main && main->isVisible() && main->isEnabled())
            main->activateWindow();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_A && event->modifiers() == Qt::ControlModifier) {
        Grid->MarkAllRows();
        // These marks do not come from a click in the grid, which would have updated the buttons
        // through OnClick.
        UpdateButtons();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TBasketForm::eventFilter(QObject* watched, QEvent* event)
{
    // The window sees the keys before the grid: Ctrl+A marks every row instead of the view's own selection.
    if (watched == Grid && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape || (key->key() == Qt::Key_A && key->modifiers() == Qt::ControlModifier)) {
            keyPressEvent(key);
            // True ends the delivery, so the grid does not handle the same key a second time. The
            // other keys go on to it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TBasketForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    BiggerWinBtn->setVisible(width() < kNarrowWidth);
}

// Widens the window in steps: the first 760 become 1000, the next click makes 1200, and there the
// button disappears. The work area limits the width.
void TBasketForm::BiggerWinBtnClick()
{
    const QRect work = workAreaOf(this);
    int newWidth = width() < 800 ? 1000 : width() + 200;
    newWidth = std::min(newWidth, work.width());
    int left = frameGeometry().left();
    // A basket to the left of the main window grows away from it. With the main window at 1100 and
    // a new width of 1000 the left edge becomes 1100 - 1001 = 99; with the main window at 400 the
    // result would be negative, so the edge of the work area is taken and the windows overlap.
    if (const QWidget* main = ClavoraMainWindow(); main && left < main->frameGeometry().left())
        left = std::max(main->frameGeometry().left() - (newWidth + 1), work.left());
    // QRect's right is the last column inside, hence the + 1. On a work area from 0 to 1919 a left
    // edge of 1100 and a width of 1000 would end at 2100, so the window moves to 1920 - 1000 - 10
    // = 910.
    if (left + newWidth > work.right() + 1)
        left = std::max(work.right() + 1 - newWidth - 10, work.left());
    // move takes the corner of the frame while resize takes the size without it, so the position
    // is read from frameGeometry and the height from height().
    move(left, frameGeometry().top());
    resize(newWidth, height());
    Grid->AutoSizeColumns(true, kMaxColumnWidth);
}

void TBasketForm::AddBtnClick()
{
    const std::int32_t id = CurrentPageItemId();
    // 0 means that the page has no current record, and the basket stays as it is.
    if (id == 0)
        return;
    (void)AddRecordToBasket(id, "", 0, false);
    RefreshGrid(false);
    UpdateButtons();
}

void TBasketForm::GotoBtnClick()
{
    // Goes by the grid's current row and not by the marks, so with several rows marked a single
    // record is shown. Rows without a record lead nowhere.
    if (const TBasketRow* r = Grid->getBasketTableRow(Grid->Row()); r && r->Record != 0)
        (void)ShowItemInItsPage(static_cast<std::int32_t>(r->Record), true);
}

void TBasketForm::DelBtnClick()
{
    const std::unique_ptr<TIntegerList> rows = Grid->GetMarkedRows();
    Grid->DeleteRows(rows.get());
    UpdateButtons();
}

void TBasketForm::SetCabinetBtnClick()
{
    (void)Grid->assignCabinets_markedRows(ComboSelectedObject(CabCombo, 0));
}

// Called right before the menu opens, so its entry follows what the session remembers at that
// moment.
void TBasketForm::GridPopupMenuPopup()
{
    AddMemorizedReturns1->setEnabled(handoverSession().memorisedReturns().count() > 0);
}

// Moves the returns remembered in the session into the basket. Without a table it leaves before
// the list is cleared, so nothing is lost then.
void TBasketForm::AddMemorizedReturns1Click()
{
    TBasketTable* table = Grid->getBasketTable();
    TDoneTransfersList& memorised = handoverSession().memorisedReturns();
    if (!table)
        return;
    int added = 0;
    // A remembered quantity of 0 is handed over as -1, any other as it stands. An entry that gives
    // no row is passed over and not counted.
    for (int i = 0; i < memorised.count(); ++i)
        if (const TDoneTransfer* e = memorised.entry(i);
            e && table->AddRecord(e->Key, e->Marking, e->Cabinet, e->Quantity != 0 ? e->Quantity : -1))
            ++added;
    // Cleared whether or not each entry gave a row, so that the same returns cannot be added
    // twice; the menu entry is then disabled at the next opening.
    memorised.clear();
    if (added > 0) {
        RefreshGrid(true);
        AdjustHeight();
    }
    UpdateButtons();
}

void TBasketForm::DateEdChange()
{
    const std::string text = DateEd->text().toStdString();
    // A plain date such as 01.02.2024 has 10 characters and keeps the narrow field. With a time,
    // as in 01.02.2024 10:30, there are 16: the field widens and the arrows go, since
    // DateUpDownClick writes back a date alone and would drop the time.
    const bool wide = DateEd->text().size() > 11;
    DateUpDown->setVisible(!wide);
    DateEd->setFixedWidth(wide ? 124 : 101);
    if (!DateEd->isEnabled() || DateEd->isReadOnly())
        return;
    // The view points into text, so text has to stay unchanged for as long as trimmed is used.
    const std::string_view trimmed = trimBlanks(text);
    TPackedDate date = 0;
    std::string dateTime;
    // An empty field counts as valid and keeps the normal colour.
    const bool ok = trimmed.empty() || ParseDateTimeText(trimmed, date, dateTime);
    QPalette palette = DateEd->palette();
    palette.setColor(QPalette::Base, winColorToQColor(ok ? kInputColour : kBasketInvalidColour));
    DateEd->setPalette(palette);
}

void TBasketForm::DateEdExit()
{
    // The trimmed view points into a temporary string that lives until the end of this statement.
    // Kept in a variable of its own, the view would be left dangling.
    const std::string normal = NormalizeDateTimeText(trimBlanks(DateEd->text().toStdString()));
    // A text already in its normal form is not set again, as setText would move the cursor and
    // drop the undo history.
    if (formText(normal) != DateEd->text())
        DateEd->setText(formText(normal));
}

// When the field yields no date, a click in either direction fills in today; from then on each
// click moves by one day.
void TBasketForm::DateUpDownClick(bool up)
{
    TPackedDate date = DateOfDateText(DateEd->text().toStdString());
    if (date == 0)
        date = todayPacked();
    else
        date = up ? nextDayPacked(date) : previousDayPacked(date);
    DateEd->setText(formText(displayDate(date)));
}

// Hands the batch to ApplyBasket, which works on the table and reaches the window only through the
// inputs copied here and the hooks. The hooks hold this and a reference to the local steppedAside,
// so they must not be kept beyond the call.
TBasketApplyResult TBasketForm::ApplyBtnClick()
{
    TBasketTable* table = Grid->getBasketTable();
    if (!table)
        return TBasketApplyResult::Nothing;
    TBasketApplyInputs in;
    in.Mode = Mode;
    in.Receiver = ComboSelectedObject(NewOwnerCombo, 0);
    in.DateText = DateEd->text().toStdString();
    // A disabled box counts as off, whatever tick it still shows.
    in.PrintSingle = PrintSingleCheck->isEnabled() && PrintSingleCheck->isChecked();
    in.PrintOverview = PrintOverviewCheck->isEnabled() && PrintOverviewCheck->isChecked();
    in.OverviewForAll = OverviewForAllCheck->isChecked();
    TBasketApplyHooks hooks;
    hooks.MarkedRows = [this] { return Grid->GetMarkedRows(); };
    hooks.MarkAll = [this] { Grid->MarkAllRows(); };
    hooks.DeleteRows = [this](const TIntegerList& rows) { Grid->DeleteRows(&rows); };
    hooks.TransferPending = &transferPending;
    hooks.EnableApply = [this](bool on) { ApplyBtn->setEnabled(on); };
    hooks.ShowCabinetPanel = [this] {
        CabinetPanel->show();
        // The panel has to be shown first, as FillCombos would pass over it while hidden.
        FillCombos();
    };
    // The print dialog and the window after it open in the main window, which this window, kept on top, would
    // cover: it steps aside while they run and comes back for the rows left.
    bool steppedAside = false;
    hooks.OutputStarts = [this, &steppedAside] {
        // Remembers whether the window was in sight before it hides, so that it comes back
        // afterwards only if it was.
        steppedAside = isVisible();
        hide();
        if (QWidget* main = ClavoraMainWindow())
            main->activateWindow();
    };
    hooks.Owner = this;
    const TBasketApplyResult result = ApplyBasket(*table, in, hooks);
    // With the other results the issue panel keeps its entries, so the user can change them and
    // press "Ausführen" again.
    if (result == TBasketApplyResult::Applied || result == TBasketApplyResult::Stopped) {
        if (!Grid->hasAnyItems())
            hide();
        else if (steppedAside)
            show();
        // Runs for a hidden window as well, so the basket opens in list use the next time.
        CancelBtnClick();
        ProcessMessagesCounted();
    }
    UpdateButtons();
    return result;
}

// ---- the one window and its entry points ----

TBasketForm* BasketForm()
{
    return g_basketForm.data();
}

TBasketForm* BasketFormCreated()
{
    // With the main window as parent the basket is destroyed together with it; the pointer is then
    // null, and the next call would build a new window.
    if (!g_basketForm)
        g_basketForm = new TBasketForm(ClavoraMainWindow());
    return g_basketForm.data();
}

namespace
{

// Shows the window; with takeKeys it takes the activation and its grid the keys (opened by the user's command),
// else the main window keeps them while the basket has items (rows added from the main window).
void showBasket(bool takeKeys)
{
    TBasketForm* form = BasketFormCreated();
    // A window already open keeps its place, so one the user has moved does not jump when rows are
    // added.
    if (form->isVisible()) {
        if (takeKeys) {
            form->raise();
            form->Grid->setFocus(Qt::OtherFocusReason);
            ReactivateWindow(form);
        }
        return;
    }
    // Done at each opening, before the window shows, so that the combos carry the records of the
    // present database.
    form->FillCombos();
    TClavoraForm* main = ClavoraMainWindow();
    if (main && main->isVisible()) {
        // PlaceBasketWindow works out both rectangles from the main window's frame, the work area
        // and the basket's size. If the main window has to give way, it is moved first and pending
        // messages are handled before the basket takes its place.
        const QRect before = FrameRectOf(main);
        const TBasketPlacement p = PlaceBasketWindow(before, workAreaOf(main), form->width(), form->height());
        if (p.MainMoved) {
            // A changed size goes through CenterOnWorkArea with the new width and height;
            // otherwise only the corner changes and the size from before is passed on.
            if (p.Main.size() != before.size())
                CenterOnWorkArea(main, p.Main.width(), p.Main.height(), 830);
            else
                PlaceFrameOnWorkArea(main, QRect(p.Main.topLeft(), before.size()));
            ProcessMessagesCounted();
        }
        PlaceFrameOnWorkArea(form, p.Basket);
    }
    form->show();
    if (takeKeys) {
        // Without a window manager a window shown without waiting gets no activation of its own: the keys stayed
        // in the main window and nothing reached the basket.
        form->raise();
        form->Grid->setFocus(Qt::OtherFocusReason);
        ReactivateWindow(form);
    } else if (main && main->isVisible() && form->Grid->hasAnyItems()) {
        // Done only with rows in the basket: activating the main window takes the activation from
        // the basket, and an empty one would hide itself at once in FormDeactivate.
        main->activateWindow();
    }
}

} // namespace

void ShowBasketForm()
{
    showBasket(false);
}

void HideBasketForm()
{
    if (g_basketForm && g_basketForm->isVisible())
        g_basketForm->hide();
}

void ToggleBasketForm()
{
    if (g_basketForm && g_basketForm->isVisible())
        HideBasketForm();
    else
        showBasket(true);
}

bool BasketFormVisible()
{
    return g_basketForm && g_basketForm->isVisible();
}

void ClearBasket()
{
    // A window that does not exist yet is not built just to be emptied.
    if (!g_basketForm)
        return;
    g_basketForm->Grid->ClearTable(false);
    // The heading row stays shown over the empty basket.
    if (TBasketTable* table = g_basketForm->Grid->getBasketTable()) {
        table->MakeHeading();
        g_basketForm->RefreshGrid(false);
    }
    g_basketForm->UpdateButtons();
}

// With create the window is built on first need; without it the answer is null as long as there is
// no window, so a mere look at the basket does not create one.
TBasketTable* BasketTableOfWindow(bool create)
{
    TBasketForm* form = create ? BasketFormCreated() : BasketForm();
    return form ? form->Grid->getBasketTable() : nullptr;
}

namespace
{

// After rows were added: the grid shows them with sized columns, the window grows and, when asked, shows.
// With show the window shows; with takeKeys too it takes the activation and the keys, as a command whose next step
// is in the basket asks (all of a holder's keys put in for their return).
void afterAdding(TBasketForm* form, bool show, bool takeKeys = false)
{
    // The order counts: AdjustHeight reads the grid's row count, which the refresh brings up to
    // date, and showBasket places the window by the size reached here.
    form->RefreshGrid(true);
    form->AdjustHeight();
    form->UpdateButtons();
    if (show)
        showBasket(takeKeys);
}

} // namespace

// Answers the new row, or null when the table took none; the window is then neither refreshed nor
// shown, even if show is set.
TBasketRow* AddRecordToBasket(std::int64_t record, const std::string& marking, std::int64_t cabinet, bool show)
{
    TBasketTable* table = BasketTableOfWindow(true);
    TBasketRow* row = table ? table->AddRecord(record, marking, cabinet) : nullptr;
    // BasketForm cannot be null here, since a row exists only if the call above found or built the
    // window.
    if (row)
        afterAdding(BasketForm(), show);
    return row;
}

// Takes the same way as AddRecordToBasket, but the table makes its row from a holding.
TBasketRow* AddHoldingToBasket(const TOwnerInfo& holding, bool show)
{
    TBasketTable* table = BasketTableOfWindow(true);
    TBasketRow* row = table ? table->AddHolding(holding) : nullptr;
    if (row)
        afterAdding(BasketForm(), show);
    return row;
}

// Entries that give no holding, or whose holding the table does not take, are passed over and the
// rest still go in: of 5 entries with 2 such cases 3 rows are added and the answer is true. The
// window is brought up to date once, after the loop.
bool AddTransfersToBasket(const TDoneTransfersList& done, bool show)
{
    TBasketTable* table = BasketTableOfWindow(true);
    if (!table)
        return false;
    int added = 0;
    for (int i = 0; i < done.count(); ++i)
        if (const TDoneTransfer* e = done.entry(i))
            if (const std::unique_ptr<TOwnerInfo> holding = HoldingOfDoneTransfer(*e, done.Holder);
                holding && table->AddHolding(*holding))
                ++added;
    // The holder's keys are put in to be taken back there: the basket takes the keys.
    if (added > 0)
        afterAdding(BasketForm(), show, show);
    return added > 0;
}

// The window goes before the table, because its grid shows the table without owning it and would
// otherwise be left with a pointer to freed memory. Without a window the delete does nothing.
void FreeBasketForm()
{
    delete g_basketForm.data();
    g_basketForm = nullptr;
    FreeBasketTable();
}

namespace
{

// Passes the calls of the interface on to the functions above. The leading :: is needed where the
// names are the same: without it the name finds the member itself, which would call itself without
// end or not compile. Where a function answers a row, the interface answers only whether there is
// one.
class TBasketWindows : public IBasketWindows
{
public:
    void ToggleBasketForm() override { ::ToggleBasketForm(); }
    bool BasketVisible() const override { return BasketFormVisible(); }
    void HideBasketForm() override { ::HideBasketForm(); }
    void RememberCurrentItem() override { ::RememberCurrentItem(); }
    void ShowDoubleLockForm(std::int32_t key) override { ::ShowDoubleLockForm(key); }
    void ApplyBasketLanguage() override
    {
        // No window is built for a change of language; one created later applies the language in
        // its constructor.
        if (TBasketForm* form = BasketForm())
            form->ApplyLanguage();
    }
    bool AddHoldingToBasket(const TOwnerInfo& holding, bool show) override
    {
        return ::AddHoldingToBasket(holding, show) != nullptr;
    }
    bool AddRecordToBasket(std::int32_t id, bool show) override
    {
        return ::AddRecordToBasket(id, "", 0, show) != nullptr;
    }
    void ShowBasketForm() override { ::ShowBasketForm(); }
    bool TakeBackAllOfHolder(std::int32_t person) override
    {
        // Puts all that is collected for the holder into the basket and opens it with the keys,
        // ready for the return. The answer is false when nothing was collected or no row went in.
        const std::unique_ptr<TDoneTransfersList> transfers = CollectTransfersOfHolder(person, false);
        return transfers && AddTransfersToBasket(*transfers, true);
    }
};

} // namespace

IBasketWindows& basketWindowsService()
{
    // Built at the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static TBasketWindows windows;
    return windows;
}
