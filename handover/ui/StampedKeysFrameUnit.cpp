/*
 * Shows the stamped copies of one key in a modal window of a content form and hands a chosen copy,
 * with the action wanted for it, back to the caller. KeyStampBtnClick() creates the frame,
 * ShowStampedKeys() hosts and runs it, and LoadCopies() fills Copies and from it the grid. The
 * cells point straight at the lines Copies owns, so rows and list have to be replaced together.
 * CloseWithAction() ends the window with a copy, whereas the edit panel saves in place and
 * reloads. The action is carried out only after window and frame are gone.
 */
#include "handover/ui/StampedKeysFrameUnit.h"

#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/StringList.h"
#include "foundation/ui/FormTranslator.h"
#include "handover/ui/FormWidgets.h"
#include "shell/UnitCV100Win.h"
#include "shell/ui/ContentFormUnit.h"
#include "shell/ui/FramesSizingUnit.h"
#include "shell/ui/PictureWidgets.h"
#include "tables/ui/StringGrid.h"
#include "shell/ui/WindowFrameUnit.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/MiniDBUnit.h"
#include "store/RecordLookups.h"
#include "tables/ViewState.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{

constexpr int kStampedDesignWidth = 945;
constexpr int kStampedDesignHeight = 577;
constexpr int kCoreTextMarking = 94;
constexpr int kCoreTextHook = 99;
constexpr int kKeyNameLength = 40;
constexpr int kColumnMaxWidth = 300;
// The marking label has 81 pixels, from 19 to the edit field at 100. A caption with more
// characters than this gives way to the short one.
constexpr int kMarkingLabelMaxLength = 8;
constexpr std::uint32_t kStampedLogoTop = 0xE8F9FC;
constexpr std::uint32_t kStampedLogoBottom = 0xBADAE2;

QFrame* stampedPanel(QWidget* parent, const char* name, int height)
{
    auto* p = new QFrame(parent);
    p->setObjectName(QString::fromLatin1(name));
    p->setFixedHeight(height);
    return p;
}

// "Haken" becomes " Haken ", which keeps the header text off the cell edges.
QString heading(const std::string& text)
{
    return QString::fromStdString(" " + text + " ");
}

} // namespace

TStampedKeysFrame::TStampedKeysFrame(QWidget* owner)
    : TContentFrame(owner, QSize(kStampedDesignWidth, kStampedDesignHeight))
{
    setObjectName(QStringLiteral("StampedKeysFrame"));
    QFont f(QStringLiteral("Verdana"));
    f.setPointSize(10);
    setFont(f);

    TopPanel = stampedPanel(this, "TopPanel", 78);
    KeyNameLabel = placedLabel(TopPanel, "KeyNameLabel", QStringLiteral("-"), 19, 16);
    QFont bold = f;
    bold.setBold(true);
    KeyNameLabel->setFont(bold);
    Label1 = placedLabel(
        TopPanel, "Label1",
        QStringLiteral("Mittels der rechten Maustaste werden Ihnen Funktionen angeboten (Popup-Menü)."), 19, 48);
    TopLogo = CreateLogoImage(TopPanel, 100, kStampedLogoTop, kStampedLogoBottom);

    CopiesGrid = new TStringGrid(this, 6, 2);
    CopiesGrid->setObjectName(QStringLiteral("CopiesGrid"));
    CopiesGrid->cells().setFixedCols(0);
    CopiesGrid->setAlternatingRowColors(true);
    QPalette gridPalette = CopiesGrid->palette();
    gridPalette.setColor(QPalette::AlternateBase, QColor(0xE8, 0xFF, 0xF0));
    CopiesGrid->setPalette(gridPalette);
    CopiesGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right press passes its position on for selection, because the menu is set up for the
    // selected row and not for the pointer.
    CopiesGrid->onMouseDown = [this](Qt::MouseButton button, int x, int y) {
        if (button == Qt::RightButton)
            GridMouseDownSelect(CopiesGrid, x, y);
    };

    EdPanel = stampedPanel(this, "EdPanel", 54);
    KennungLabel = placedLabel(EdPanel, "KennungLabel", QStringLiteral("Kennung"), 19, 18);
    StampEd = new QLineEdit(EdPanel);
    StampEd->setObjectName(QStringLiteral("StampEd"));
    StampEd->setGeometry(100, 14, 88, 26);
    Label3 = placedLabel(EdPanel, "Label3", QStringLiteral("Schrank"), 206, 18);
    CabinetCombo = new QComboBox(EdPanel);
    CabinetCombo->setObjectName(QStringLiteral("CabinetCombo"));
    CabinetCombo->setGeometry(280, 14, 228, 26);
    Label4 = placedLabel(EdPanel, "Label4", QStringLiteral("Haken"), 524, 18);
    HookEd = new QLineEdit(EdPanel);
    HookEd->setObjectName(QStringLiteral("HookEd"));
    HookEd->setGeometry(584, 14, 96, 26);
    EdSaveBtn = new QPushButton(QStringLiteral("Speichern"), EdPanel);
    EdSaveBtn->setObjectName(QStringLiteral("EdSaveBtn"));
    EdSaveBtn->setGeometry(700, 12, 105, 30);
    EdCancelBtn = new QPushButton(QStringLiteral("Abbrechen"), EdPanel);
    EdCancelBtn->setObjectName(QStringLiteral("EdCancelBtn"));
    EdCancelBtn->setGeometry(815, 12, 105, 30);
    EdPanel->hide();

    SumPanel = stampedPanel(this, "SumPanel", 50);
    SumLabel = placedLabel(SumPanel, "SumLabel", QStringLiteral("-"), 20, 16);
    SumLogo = CreateLogoImage(SumPanel, 100, kStampedLogoTop, kStampedLogoBottom);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(TopPanel);
    layout->addSpacing(10);
    // The grid alone stretches: it fills the room of the edit panel while that is hidden and gives
    // it up when the panel opens.
    layout->addWidget(CopiesGrid, 1);
    layout->addWidget(EdPanel);
    layout->addWidget(SumPanel);

    GridPopupMenu = new QMenu(this);
    GridPopupMenu->setObjectName(QStringLiteral("GridPopupMenu"));
    const auto item = [this](const char* name, const QString& caption, void (TStampedKeysFrame::*handler)()) {
        QAction* a = GridPopupMenu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        // The member pointer is captured by value, since the parameter is gone by the time the
        // action fires.
        connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return a;
    };
    IssueMenu = item("IssueMenu", QStringLiteral("Schlüssel ausgeben ..."), &TStampedKeysFrame::IssueMenuClick);
    ReturnMenu = item("ReturnMenu", QStringLiteral("Rücknahme ..."), &TStampedKeysFrame::ReturnMenuClick);
    LostMenu = item("LostMenu", QStringLiteral("Verlust ..."), &TStampedKeysFrame::LostMenuClick);
    FoundMenu = item("FoundMenu", QStringLiteral("Wiedergefunden ..."), &TStampedKeysFrame::FoundMenuClick);
    DefectMenu = item("DefectMenu", QStringLiteral("Defekt ..."), &TStampedKeysFrame::DefectMenuClick);
    NotDefectMenu =
        item("NotDefectMenu", QStringLiteral("Defekt widerrufen ..."), &TStampedKeysFrame::NotDefectMenuClick);
    GridPopupMenu->addSeparator();
    NewMenu = item("NewMenu", QStringLiteral("Neue Kennung ..."), &TStampedKeysFrame::NewMenuClick);
    EditDepotMenu =
        item("EditDepotMenu", QStringLiteral("Schrank/Haken bearbeiten ..."), &TStampedKeysFrame::EditDepotMenuClick);
    GridPopupMenu->addSeparator();
    ShowPersonMenu = item("ShowPersonMenu", QStringLiteral("Person anzeigen"), &TStampedKeysFrame::ShowPersonMenuClick);
    // The entries are worked out anew at each opening, as the selected line may have changed since
    // the last one.
    connect(GridPopupMenu, &QMenu::aboutToShow, this, [this] { GridPopupMenuPopup(); });
    // A scroll area reports this position relative to its viewport, so the viewport has to map it
    // to the screen.
    connect(CopiesGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { GridPopupMenu->popup(CopiesGrid->viewport()->mapToGlobal(at)); });

    connect(EdSaveBtn, &QPushButton::clicked, this, [this] { EdSaveBtnClick(); });
    connect(EdCancelBtn, &QPushButton::clicked, this, [this] { EdCancelBtnClick(); });

    resize(kStampedDesignWidth, kStampedDesignHeight);
    lngRegisterForm(this, lngGerman);
}

TStampedKeysFrame::~TStampedKeysFrame()
{
    // The grid's line pointers are stale once Copies is gone and must not be read from here on.
    ChosenLine.reset();
    Copies.reset();
    beginDestruction();
}

void TStampedKeysFrame::ShowStampedKeys(QWidget* form, std::int32_t key)
{
    // Without a content form or a window nothing is shown, and Action and ChosenLine stay as they
    // were.
    TContentForm* contentForm = TContentForm::formOf(form);
    if (!contentForm)
        return;
    TWindowFrame* window = contentForm->NewWindowFrame(true);
    if (!window)
        return;
    // Turns null if the window is destroyed during ShowModal(), which makes the delete at the end
    // do nothing.
    QPointer<TWindowFrame> guard(window);
    window->footPanel()->hide();
    EdPanel->hide();
    window->SetContent(this, false);
    // The copies are loaded before FitToContent(), so that the window is fitted with the grid
    // already filled.
    LoadCopies(key);
    window->FitToContent();
    contentForm->CentreFrame(window);
    window->SetCaption(lngNumberedTextRec(kCopyTextCaption).Text, lngFinal);
    std::string markingCaption = lngNumberedTextRec(kCopyTextMarkingLabel).Text;
    // Counted as a QString, so that an umlaut is one character and not two UTF-8 bytes. "Kennung"
    // has 7 and would stay; a caption of 9 is replaced.
    if (QString::fromStdString(markingCaption).size() > kMarkingLabelMaxLength)
        markingCaption = lngNumberedTextRec(kCopyTextMarkingLabelShort).Text;
    KennungLabel->setText(QString::fromStdString(markingCaption));
    KennungLabel->adjustSize();
    (void)window->ShowModal(CopiesGrid);
    // The window frees its content: this frame leaves it first, the caller reads the result and frees it.
    hide();
    setParent(nullptr);
    delete guard.data();
}

void TStampedKeysFrame::LoadCopies(std::int32_t key)
{
    {
        // The data rows go before the list does, because their cells hold raw pointers to its
        // lines.
        TGridUpdate update(CopiesGrid->cells());
        CopiesGrid->cells().setRowCount(CopiesGrid->cells().fixedRows());
    }
    Copies.reset();
    // 0 stands for the key already shown; EdSaveBtnClick() reloads that way after saving.
    if (key != 0)
        KeyId = key;
    // Without a main database the name stays empty. It is cut after the conversion to QString, so
    // the cut cannot fall inside a UTF-8 sequence.
    const std::string name = MainDB ? MainDB->formatItem(KeyId, false, 0) : std::string();
    KeyNameLabel->setText(QString::fromStdString(name).left(kKeyNameLength));
    KeyNameLabel->adjustSize();
    Copies = std::make_unique<TUniquePiecesList>();
    (void)Copies->Load(KeyId);
    // Sorting comes before filling, because the rows follow the order of the list.
    Copies->SortByMarking();
    FillCopiesGrid();
}

void TStampedKeysFrame::FillCopiesGrid()
{
    TGridCells& cells = CopiesGrid->cells();
    if (!Copies) {
        cells.setRowCount(cells.fixedRows());
        return;
    }
    {
        TGridUpdate update(cells);
        // Shrinking to the header first drops the old rows before the grid grows to the new count.
        // With one fixed row and three copies it ends at 4 rows, copy 0 in row 1.
        cells.setRowCount(cells.fixedRows());
        cells.setColCount(6);
        cells.setRowCount(Copies->count() + cells.fixedRows());
        // The order has to match CopyRowTexts(), since headings and texts meet by column index
        // alone.
        const std::string headings[] = {CoreText(kCoreTextMarking),
                                        TextCabinet().Text,
                                        CoreText(kCoreTextHook),
                                        TranslateFromGerman("Ausgabedatum").Text,
                                        TranslateFromGerman("Beleg-Nr.").Text,
                                        TextHolder().Text};
        for (int col = 0; col < 6; ++col)
            cells.setCell(col, 0, heading(headings[col]).toStdString());
        for (int i = 0; i < Copies->count(); ++i) {
            TUniquePieces_LineInfo* line = Copies->Line(i);
            const int row = i + cells.fixedRows();
            const auto texts = CopyRowTexts(*line);
            for (int col = 0; col < 6; ++col)
                cells.setCell(col, row, texts[static_cast<std::size_t>(col)]);
            // Only column 0 carries the line, borrowed from Copies. SelectedLine() reads it there
            // and casts it back to the same type.
            cells.setObject(0, row, reinterpret_cast<TGridObject>(line));
        }
    }
    AutoSizeGridColumns(CopiesGrid, false, kColumnMaxWidth);
    SumLabel->setText(QString::fromStdString(CopiesSummaryText(*Copies)));
    SumLabel->adjustSize();
}

// Null when the current row is not a data row. The line still belongs to Copies, so the pointer is
// good only until the next LoadCopies() or until CloseWithAction() takes the line over.
TUniquePieces_LineInfo* TStampedKeysFrame::SelectedLine() const
{
    const TGridCells& cells = CopiesGrid->cells();
    const int row = cells.row();
    if (!cells.isDataRow(row))
        return nullptr;
    return reinterpret_cast<TUniquePieces_LineInfo*>(cells.object(0, row));
}

// Moves the line out of the list into ChosenLine, because it has to outlive Copies:
// KeyStampBtnClick() destroys the frame before it uses the line. Without a host window, a line or
// a list nothing changes.
void TStampedKeysFrame::CloseWithAction(int action, TUniquePieces_LineInfo* line)
{
    TWindowFrame* window = hostFrame();
    if (!window || !line || !Copies)
        return;
    Action = action;
    (void)Copies->remove(line);
    line->OwnHolding();
    // The line has left Copies by now, which makes ChosenLine its single owner; with both owning
    // it, it would be freed twice.
    ChosenLine.reset(line);
    // This comes last, because the caller reads Action and ChosenLine once ShowModal() has
    // returned.
    window->CloseWithResult(kModalOk);
}

void TStampedKeysFrame::menuAction(int itemAction)
{
    // The line may be null. CopyActionFor() decides what the entry means for it, and with
    // kCopyNone the window stays open.
    TUniquePieces_LineInfo* line = SelectedLine();
    const int action = CopyActionFor(itemAction, line);
    if (action != kCopyNone)
        CloseWithAction(action, line);
}

void TStampedKeysFrame::GridPopupMenuPopup()
{
    // Without a data row the state is asked for a null line, so CopyMenuState() also settles which
    // entries an empty grid offers.
    const TCopyMenuState state = CopyMenuState(SelectedLine());
    IssueMenu->setEnabled(state.issue);
    ReturnMenu->setEnabled(state.ret);
    LostMenu->setEnabled(state.lost);
    FoundMenu->setEnabled(state.found);
    DefectMenu->setEnabled(state.defect);
    NotDefectMenu->setEnabled(state.notDefect);
    NewMenu->setEnabled(state.newMarking);
    EditDepotMenu->setEnabled(state.editDepot);
    ShowPersonMenu->setEnabled(state.showPerson);
}

void TStampedKeysFrame::EditDepotMenuClick()
{
    // A copy without a marking does not open the panel.
    if (TUniquePieces_LineInfo* line = SelectedLine(); line && !line->Marking.empty())
        OpenEditPanel(line);
}

// Each cabinet's id travels as item data, where EdSaveBtnClick() reads it. For the ids 4, 7 and 9
// and a selected 7 the index becomes 1. With 0 or an unknown id it stays -1: nothing is selected,
// currentData() is invalid and 0 is saved as the cabinet.
void TStampedKeysFrame::fillCabinetCombo(std::int32_t selected)
{
    CabinetCombo->clear();
    const auto cabinets = CabinetList(0);
    int index = -1;
    for (int i = 0; i < cabinets->count(); ++i) {
        const auto id = static_cast<std::int32_t>(cabinets->objectInt(i));
        CabinetCombo->addItem(QString::fromStdString(cabinets->strings(i)), id);
        if (id == selected && selected != 0)
            index = i;
    }
    CabinetCombo->setCurrentIndex(index);
}

// A line opens the panel for its cabinet and hook with the marking locked; null opens it empty for
// new markings. The enabled state of StampEd is the only record of this mode, and EdSaveBtnClick()
// passes it on, so it must not be changed for other reasons while the panel is open.
void TStampedKeysFrame::OpenEditPanel(TUniquePieces_LineInfo* line)
{
    // Locks the selection while the panel is open; setListMode() releases it.
    CopiesGrid->setEnabled(false);
    if (line) {
        std::int32_t cabinet = 0;
        std::string hook;
        GetPiecePlaceOrKey(line->Piece, cabinet, hook);
        StampEd->setText(QString::fromStdString(line->Marking));
        StampEd->setEnabled(false);
        fillCabinetCombo(cabinet);
        HookEd->setText(QString::fromStdString(hook));
    } else {
        StampEd->clear();
        StampEd->setEnabled(true);
        fillCabinetCombo(0);
        HookEd->clear();
    }
    EdPanel->show();
    // The focus goes to the first field that accepts input, as a disabled one cannot take it.
    if (StampEd->isEnabled())
        StampEd->setFocus();
    else
        CabinetCombo->setFocus();
}

void TStampedKeysFrame::setListMode()
{
    // Enabled before setFocus(), since a disabled grid would not take the focus.
    CopiesGrid->setEnabled(true);
    EdPanel->hide();
    CopiesGrid->setFocus();
}

void TStampedKeysFrame::EdCancelBtnClick()
{
    setListMode();
}

void TStampedKeysFrame::EdSaveBtnClick()
{
    if (!Copies)
        return;
    const QVariant cabinet = CabinetCombo->currentData();
    // The cabinet falls back to 0 when none is selected. The last argument tells new markings
    // (true) from a change of place (false).
    const TCopySaveResult result =
        SaveCopyMarkings(*Copies, StampEd->text().toStdString(), cabinet.isValid() ? cabinet.toInt() : 0,
                         HookEd->text().toStdString(), StampEd->isEnabled());
    // With nothing written the panel stays open and keeps the input.
    if (!result.written)
        return;
    CopiesGrid->setEnabled(true);
    // Replaces Copies and so invalidates the line pointers taken before. It also runs when an
    // error came with the write, so that the grid shows the stored state behind the message.
    LoadCopies(0);
    if (!result.error.empty())
        (void)showError(result.error);
    setListMode();
}

void KeyStampBtnClick(QWidget* form)
{
    // Stops before anything is opened when the check for unsaved changes answers true.
    if (CheckUnsavedChanges())
        return;
    const std::int32_t key = viewState().CurrentKeyId();
    if (key == 0)
        return;
    // The frame starts as a child of the form, but ShowStampedKeys() detaches it after the modal
    // run, which leaves this pointer as its only owner.
    auto frame = std::make_unique<TStampedKeysFrame>(form);
    frame->ShowStampedKeys(form, key);
    // Action and line are taken out before the frame goes, as both are its members.
    const int action = frame->Action;
    std::unique_ptr<TUniquePieces_LineInfo> line = std::move(frame->ChosenLine);
    frame.reset();
    // The line is lent for the call and freed on return; it is null when the window was closed
    // without choosing a copy.
    CarryOutCopyAction(action, line.get(), key);
}
