/*
 * Builds the page that lists handed-out holdings by return deadline and lets the user move on to
 * the key or the holder of a line. FillGrid turns the two combo boxes into a choice, has
 * ListDeadlines work it out and keeps the answer in m_result. Each grid row carries the address of
 * its holding, and SelectedHolding finds the way back from the current row to that holding for the
 * buttons, the popup and the double click. The rows therefore mean something only together with
 * the m_result of the same fill. Two floating labels lie over the grid as notices, one while
 * searching and one when nothing was found.
 */
#include "handover/ui/FrameLimitsUnit.h"

#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/ui/FormTranslator.h"
#include "foundation/ui/WinColor.h"
#include "handover/TransferTexts.h"
#include "tables/GridHelpers.h"
#include "shell/MainCommands.h"
#include "shell/UserAuthUnit.h"
#include "shell/ui/ContentFormUnit.h"
#include "shell/ui/ControlLayout.h"
#include "shell/ui/FramesSizingUnit.h"
#include "shell/ui/GridExportDialog.h"
#include "shell/ui/TablePrinting.h"
#include "shell/ui/PageFrames.h"
#include "shell/ui/RecordCombos.h"
#include "tables/ui/FigureColumns.h"
#include "tables/ui/StringGrid.h"
#include "store/CoreTexts.h"
#include "handover/ui/FormWidgets.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace
{

// The order is the column order on screen, and colCount sizes the grid. A new column also needs a
// heading in ApplyLanguage, a cell in FillGrid and a width in sizeColumns.
enum TLimitsColumn : int { colKey, colQuantity, colHolder, colIssued, colDeadline, colRemark, colCount };

constexpr std::uint32_t kFrameColour = 0x00E0E0DF;
constexpr int kLimitsRowHeight = 22;
// Text numbers for CoreText: the first three head the quantity, remark and deadline columns, the
// last is the notice shown during a search.
constexpr int kCoreAnzahl = 6;
constexpr int kCoreBemerkung = 10;
constexpr int kCoreFrist = 49;
constexpr int kCoreSearching = 54;

// A drop-down list that refills itself each time it opens.
class TRefillingCombo : public QComboBox
{
public:
    using QComboBox::QComboBox;
    std::function<void()> onDropDown;
    // The callback runs before the base class opens the list, so the list drops down with the new
    // entries. An unset callback has to be skipped, because calling an empty std::function throws.
    void showPopup() override
    {
        if (onDropDown)
            onDropDown();
        QComboBox::showPopup();
    }
};

QPushButton* makeButton(QWidget* parent, const char* name, const char* caption)
{
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

QLabel* limitsLabel(QWidget* parent, const char* name, const char* caption)
{
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// The label starts hidden and is put into no layout; its callers place it over the grid. Without
// the auto-filled background the palette colour would not be painted and the grid would show
// through.
QLabel* makePanel(QWidget* parent, const char* name, const QColor& colour)
{
    auto* panel = new QLabel(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setAlignment(Qt::AlignCenter);
    panel->setFrameShape(QFrame::Panel);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, colour);
    panel->setPalette(palette);
    panel->hide();
    return panel;
}

// The callback may be unset, which counts as the page not being in front.
bool deadlinesPageShown()
{
    const auto& current = pageCallbacks().currentPage;
    return current && current() == pgLimits;
}

} // namespace

TFrameLimits::TFrameLimits(QWidget* owner) : QFrame(owner)
{
    setObjectName(QStringLiteral("FrameLimits"));
    // Qt holds back the resize event of a widget that is not shown yet, so resizeEvent does not
    // run here, where LimitsGrid is still null.
    resize(781, 502);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, winColorToQColor(kFrameColour));
    setPalette(palette);
    QFont verdana(QStringLiteral("Verdana"));
    verdana.setPixelSize(13);
    setFont(verdana);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    SeekLabel = limitsLabel(Panel1, "SeekLabel", "zeige abgelaufene Rückgabefristen");
    LimitsDaysCombo = new QComboBox(Panel1);
    LimitsDaysCombo->setObjectName(QStringLiteral("LimitsDaysCombo"));
    LimitsDaysCombo->setEditable(true);
    LimitsDaysCombo->setInsertPolicy(QComboBox::NoInsert);
    LimitsDaysCombo->setMinimumContentsLength(18);
    DeptLabel = limitsLabel(Panel1, "DeptLabel", "in Abteilung");
    auto* departments = new TRefillingCombo(Panel1);
    departments->onDropDown = [this] { DeptComboDropDown(); };
    DeptCombo = departments;
    DeptCombo->setObjectName(QStringLiteral("DeptCombo"));
    DeptCombo->setMinimumContentsLength(16);
    SeekBtn = makeButton(Panel1, "SeekBtn", "Suchen");
    SeekBtn->setDefault(true);
    auto* top = new QHBoxLayout(Panel1);
    top->setSpacing(8);
    for (QWidget* w : std::initializer_list<QWidget*>{SeekLabel, LimitsDaysCombo, DeptLabel, DeptCombo, SeekBtn})
        top->addWidget(w);
    top->addStretch(1);

    // Row 0 holds the headings, so the smallest grid has two rows and stays at one blank line when
    // nothing is listed.
    LimitsGrid = new TStringGrid(this, colCount, 2);
    LimitsGrid->setObjectName(QStringLiteral("LimitsGrid"));
    LimitsGrid->cells().setFixedCols(0);
    LimitsGrid->verticalHeader()->setDefaultSectionSize(kLimitsRowHeight);
    LimitsGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    keepFiguresWhole(LimitsGrid, {colQuantity});
    // Wheel events and size changes of the cell area arrive at the viewport, not at the grid
    // itself, so the filter has to sit there.
    LimitsGrid->viewport()->installEventFilter(this);
    // A right press picks the row under the pointer, so that the popup acts on the line it was
    // opened over.
    LimitsGrid->onMouseDown = [this](Qt::MouseButton button, int x, int y) {
        if (button == Qt::RightButton)
            GridMouseDownSelect(LimitsGrid, x, y);
    };

    LimitsInfoPanel = makePanel(this, "LimitsInfoPanel", QColor(0xC0, 0xC0, 0xC0));
    LimitsNoResultsPanel = makePanel(this, "LimitsNoResultsPanel", QColor(Qt::white));
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(16);
    arial.setBold(true);
    LimitsNoResultsPanel->setFont(arial);

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    LimitsGotoKeyBtn = makeButton(Panel2, "LimitsGotoKeyBtn", "zum Schlüssel wechseln");
    LimitsGotoMaBtn = makeButton(Panel2, "LimitsGotoMaBtn", "zum Besitzer wechseln");
    ExportBtn = makeButton(Panel2, "ExportBtn", "Exportieren");
    ExportBtn->setToolTip(QString::fromUtf8("Exportieren als Excel- oder CSV-Datei"));
    LimitsPrintBtn = makeButton(Panel2, "LimitsPrintBtn", "PDF/Drucken");
    auto* bottom = new QHBoxLayout(Panel2);
    bottom->addWidget(LimitsGotoKeyBtn);
    bottom->addWidget(LimitsGotoMaBtn);
    bottom->addStretch(1);
    bottom->addWidget(ExportBtn);
    bottom->addWidget(LimitsPrintBtn);

    LimitsPopup = new QMenu(this);
    LimitsPopup->setObjectName(QStringLiteral("LimitsPopup"));
    LimitsGotoKey1 = LimitsPopup->addAction(QString::fromUtf8("zum Schlüssel wechseln"));
    LimitsGotoKey1->setObjectName(QStringLiteral("LimitsGotoKey1"));
    LimitsGotoMa1 = LimitsPopup->addAction(QString::fromUtf8("zum Mitarbeiter wechseln"));
    LimitsGotoMa1->setObjectName(QStringLiteral("LimitsGotoMa1"));

    // The two notice labels are left out of the layout on purpose: they lie on top of the grid and
    // have to be raised and stretched by hand.
    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(0, 0, 0, 0);
    all->setSpacing(0);
    all->addWidget(Panel1);
    all->addWidget(LimitsGrid, 1);
    all->addWidget(Panel2);

    connect(SeekBtn, &QPushButton::clicked, this, [this] { SeekBtnClick(); });
    // activated reports only a choice made by the user, so setting the index from code does not
    // come back through LimitsDaysComboSelect.
    connect(LimitsDaysCombo, &QComboBox::activated, this, [this](int index) { LimitsDaysComboSelect(index); });
    // The line edit exists only because the combo was made editable above; for a plain one
    // lineEdit() is null.
    connect(LimitsDaysCombo->lineEdit(), &QLineEdit::returnPressed, this, [this] { SeekBtnClick(); });
    connect(LimitsGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { UpdateButtons(); });
    // A click on the row that is already current emits no currentRowChanged, so clicks refresh the
    // buttons as well.
    connect(LimitsGrid, &QAbstractItemView::clicked, this, [this] { UpdateButtons(); });
    connect(LimitsGrid, &QAbstractItemView::doubleClicked, this, [this] { LimitsGridDblClick(); });
    // The actions are brought up to date before the menu opens. For a scroll area Qt gives the
    // position in viewport coordinates, hence the mapping through the viewport.
    connect(LimitsGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        UpdateButtons();
        LimitsPopup->popup(LimitsGrid->viewport()->mapToGlobal(at));
    });
    connect(LimitsGotoKeyBtn, &QPushButton::clicked, this, [this] { LimitsGotoKey1Click(); });
    connect(LimitsGotoKey1, &QAction::triggered, this, [this] { LimitsGotoKey1Click(); });
    connect(LimitsGotoMaBtn, &QPushButton::clicked, this, [this] { LimitsGotoMa1Click(); });
    connect(LimitsGotoMa1, &QAction::triggered, this, [this] { LimitsGotoMa1Click(); });
    connect(ExportBtn, &QPushButton::clicked, this, [this] { ExportBtnClick(); });
    connect(LimitsPrintBtn, &QPushButton::clicked, this, [this] { LimitsPrintBtnClick(); });

    (void)lngRegisterForm(this, lngGerman);
    ApplyLanguage();
    // ApplyLanguage has just filled the list; the first entry stands for all departments, as
    // FillGrid takes only an index above 0 as a department.
    DeptCombo->setCurrentIndex(0);
    UpdateButtons();
}

TFrameLimits::~TFrameLimits() = default;

// Runs once from the constructor, where it also gives the combo boxes their first entries, and
// again on a change of language. The listed rows stay as they are; headings, combo entries and the
// notice are made anew.
void TFrameLimits::ApplyLanguage()
{
    TGridCells& cells = LimitsGrid->cells();
    {
        TGridUpdate update(cells);
        cells.setCell(colKey, 0, TextKey().Text);
        cells.setCell(colQuantity, 0, CoreText(kCoreAnzahl));
        cells.setCell(colHolder, 0, TextHolder().Text);
        cells.setCell(colIssued, 0, TextIssuedOn().Text);
        cells.setCell(colDeadline, 0, CoreText(kCoreFrist));
        cells.setCell(colRemark, 0, CoreText(kCoreBemerkung));
    }
    sizeColumns();
    fillDepartments();
    m_result.NoResultText = DeadlinesNoResultText(m_result.DaysIndex);
    // isHidden asks only about the label itself. isVisible would also be false while the whole
    // page is in the background, and the notice would keep its old text.
    if (!LimitsNoResultsPanel->isHidden())
        StretchControlOver(LimitsNoResultsPanel, m_result.NoResultText, LimitsGrid);

    // Index and text have to be read before clear(), which loses both. On the first run the combo
    // is empty, giving -1 and an empty text, and so the entry for today is chosen.
    const int chosen = chosenDaysIndex();
    const QString typed = LimitsDaysCombo->currentText();
    const QSignalBlocker block(LimitsDaysCombo);
    LimitsDaysCombo->clear();
    // The position of an entry is the index passed on as DaysIndex, so the order here has to agree
    // with the kDeadlines constants.
    LimitsDaysCombo->addItem(formText(DeadlinesText(4)));
    LimitsDaysCombo->addItem(formText(DeadlinesText1(5, "7")));
    LimitsDaysCombo->addItem(formText(DeadlinesText1(5, "30")));
    LimitsDaysCombo->addItem(formText(DeadlinesText(6)));
    if (chosen >= kDeadlinesToday && chosen <= kDeadlinesThirtyDays) {
        LimitsDaysCombo->setCurrentIndex(chosen);
        LimitsDaysCombo->setEditText(LimitsDaysCombo->itemText(chosen));
    } else {
        // A typed date stays as typed.
        LimitsDaysCombo->setCurrentIndex(typed.isEmpty() ? kDeadlinesToday : kDeadlinesTypedDate);
        if (!typed.isEmpty())
            LimitsDaysCombo->setEditText(typed);
    }
}

// An editable combo keeps its index while the user types. With entry 1 chosen and a date typed
// over it, currentIndex() is still 1 but the text differs from entry 1, so the result is -1 and
// the text itself counts.
int TFrameLimits::chosenDaysIndex() const
{
    const int index = LimitsDaysCombo->currentIndex();
    if (index < 0)
        return -1;
    // Text typed over an entry stands for no entry.
    return LimitsDaysCombo->currentText() == LimitsDaysCombo->itemText(index) ? index : -1;
}

// Puts what the listing made of the choice back into the combo. A negative index stands for a
// typed date: only the text is replaced, and chosenDaysIndex goes on giving -1 as long as that
// text matches no current entry.
void TFrameLimits::showChosenDays(const TDeadlinesResult& result)
{
    const QSignalBlocker block(LimitsDaysCombo);
    if (result.DaysIndex < 0) {
        LimitsDaysCombo->setEditText(formText(result.TypedDateText));
        return;
    }
    LimitsDaysCombo->setCurrentIndex(result.DaysIndex);
    LimitsDaysCombo->setEditText(LimitsDaysCombo->itemText(result.DaysIndex));
}

// Returns the number of lines listed. When the database cannot be opened it returns 0 before
// touching anything, so the former lines and their result stay in place.
int TFrameLimits::FillGrid()
{
    if (!transfer::openDatabase())
        return 0;
    TGridCells& cells = LimitsGrid->cells();
    // The cells carry addresses of holdings that belong to m_result, so the grid is cleared before
    // the result is replaced.
    ClearGrid(cells);
    m_result = {};
    LimitsNoResultsPanel->hide();
    if (deadlinesPageShown()) {
        FitAndCenterControl(LimitsInfoPanel, CoreText(kCoreSearching), LimitsGrid);
        LimitsInfoPanel->raise();
        // Lets the notice be painted before ListDeadlines keeps the thread busy. Other handlers
        // may run here too; they meet the emptied result, in which SelectedHolding finds nothing.
        ProcessMessagesCounted();
    }

    TDeadlineChoice choice;
    choice.DaysIndex = chosenDaysIndex();
    choice.DaysText = LimitsDaysCombo->currentText().toStdString();
    // Index 0 is the entry for all departments and -1 is no entry; both leave the department
    // unset.
    if (DeptCombo->currentIndex() > 0)
        choice.Department = DeptCombo->currentText().toStdString();
    m_result = ListDeadlines(choice);
    showChosenDays(m_result);

    const int n = static_cast<int>(m_result.Rows.size());
    if (n > 0) {
        TGridUpdate update(cells);
        // The heading takes a row of its own, so 3 lines need 4 rows. A single line fits the two
        // rows the grid was made with.
        if (n > 1)
            cells.setRowCount(n + 1);
        for (int i = 0; i < n; ++i) {
            const TDeadlineRow& row = m_result.Rows[static_cast<std::size_t>(i)];
            // Rows and Holdings run in parallel: line i of both goes into grid row i + 1. Sorting
            // or filtering only one of them would tie lines to the wrong holding.
            cells.setObject(0, i + 1, reinterpret_cast<TGridObject>(m_result.Holdings->at(i)));
            cells.setCell(colKey, i + 1, row.Key);
            cells.setCell(colQuantity, i + 1, row.Quantity);
            cells.setCell(colHolder, i + 1, row.Holder);
            cells.setCell(colIssued, i + 1, row.Issued);
            cells.setCell(colDeadline, i + 1, row.Deadline);
            cells.setCell(colRemark, i + 1, row.Remark);
        }
    }

    LimitsInfoPanel->hide();
    LimitsPrintBtn->setEnabled(n > 0);
    if (n == 0) {
        StretchControlOver(LimitsNoResultsPanel, m_result.NoResultText, LimitsGrid);
        LimitsNoResultsPanel->raise();
    }
    // A fresh list starts without a selected line. The buttons are refreshed explicitly, since
    // clearing need not emit a row change.
    GridClearSelection(cells);
    UpdateButtons();
    return n;
}

// Compares the address stored in the row with each holding of the current result and never follows
// it before a match, so an address left from an earlier fill is not dereferenced. Gives null for a
// row without an object or before the first fill. The pointer holds only until the next FillGrid.
const TOwnerInfo* TFrameLimits::SelectedHolding() const
{
    const TGridObject object = GridSelectedObject(LimitsGrid->cells());
    if (object == 0 || !m_result.Holdings)
        return nullptr;
    // Only a holding of the last fill counts.
    for (int i = 0; i < m_result.Holdings->count(); ++i)
        if (reinterpret_cast<TGridObject>(m_result.Holdings->at(i)) == object)
            return m_result.Holdings->at(i);
    return nullptr;
}

// Each button and its popup action share one condition, so both ways to a command are open or
// closed together. The holding may be null here, when no line is selected.
void TFrameLimits::UpdateButtons()
{
    const TOwnerInfo* holding = SelectedHolding();
    const bool toKey = CanGoToKeyOf(holding);
    const bool toHolder = CanGoToHolderOf(holding);
    LimitsGotoKey1->setEnabled(toKey);
    LimitsGotoKeyBtn->setEnabled(toKey);
    LimitsGotoMa1->setEnabled(toHolder);
    LimitsGotoMaBtn->setEnabled(toHolder);
}

// Replaces the caption of the typed-date entry by a date the user can edit. The text then differs
// from the entry, which makes chosenDaysIndex answer -1 and FillGrid pass the text on as the date.
void TFrameLimits::LimitsDaysComboSelect(int index)
{
    if (index == kDeadlinesTypedDate)
        LimitsDaysCombo->setEditText(formText(TodayDeadlineText()));
}

void TFrameLimits::DeptComboDropDown()
{
    fillDepartments();
}

void TFrameLimits::fillDepartments()
{
    // A chosen department stays chosen; the entry for all of them is made in the language shown.
    FillComboWithDistinctValues(DeptCombo, true);
}

// The state of the action decides, so it is refreshed first; a double click on a line without a
// reachable key does nothing.
void TFrameLimits::LimitsGridDblClick()
{
    UpdateButtons();
    if (LimitsGotoKey1->isEnabled())
        LimitsGotoKey1Click();
}

// Reached from the button, the popup and the double click, so the condition is tested again on the
// holding selected now.
void TFrameLimits::LimitsGotoKey1Click()
{
    const TOwnerInfo* holding = SelectedHolding();
    if (CanGoToKeyOf(holding))
        (void)ShowKeyHoldingOfLine(holding, 0);
}

void TFrameLimits::LimitsGotoMa1Click()
{
    const TOwnerInfo* holding = SelectedHolding();
    if (CanGoToHolderOf(holding))
        (void)ShowItemInItsPage(static_cast<std::int32_t>(holding->holderId), true);
}

void TFrameLimits::ExportBtnClick()
{
    ExportGridToFile(LimitsGrid, 0, 0, this);
}

// The right to print is tested before anything else. Printing also needs the content form around
// this page, which is looked up from the parent widget; without one an error is shown and nothing
// is printed.
void TFrameLimits::LimitsPrintBtnClick()
{
    if (RightDenied(gUserAuth, UserCanPrint))
        return;
    TContentForm* form = TContentForm::formOf(parentWidget());
    if (!form) {
        (void)showError("Error: wrong type of parent window");
        return;
    }
    PrintOrExportGridList(LimitsGrid, form, TranslateFromGerman("Fristen").Text);
}

void TFrameLimits::HideInfoPanel()
{
    LimitsInfoPanel->hide();
}

// The dates and the quantity get the width their text needs, and key, holder and remark share the
// rest equally. The widths depend on the font and the heading, so ApplyLanguage calls this as well
// as the resize handlers.
void TFrameLimits::sizeColumns()
{
    const QFontMetrics metrics(LimitsGrid->font());
    // A sample wider than a real date by one letter, which leaves some air beside the text.
    const int date = metrics.horizontalAdvance(QStringLiteral("2003-99-99X"));
    // The view pads a cell's text on both sides where the design's grid drew it 2 pixels in.
    const int padding = 2 * (LimitsGrid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, LimitsGrid) + 1);
    const int quantity =
        std::max(metrics.horizontalAdvance(formText(LimitsGrid->cells().cell(colQuantity, 0))) + 6 + padding,
                 figureColumnWidth(LimitsGrid, colQuantity));
    // With a grid 781 wide, dates of 80 and a quantity of 60, (781 - 26 - 160 - 60) / 3 gives 178
    // for each. A grid too narrow for the fixed columns would give a negative share, hence the 0.
    // The outer width is used, so a scroll bar that appears does not change the result.
    const int share = std::max(0, (LimitsGrid->width() - 26 - 2 * date - quantity) / 3);
    LimitsGrid->setColumnWidth(colIssued, date);
    LimitsGrid->setColumnWidth(colDeadline, date);
    LimitsGrid->setColumnWidth(colQuantity, quantity);
    for (int col : {colKey, colHolder, colRemark})
        LimitsGrid->setColumnWidth(col, share);
}

void TFrameLimits::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    sizeColumns();
}

bool TFrameLimits::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true keeps the wheel event from the grid, which would otherwise scroll a second
    // time; an unhandled one takes the normal way.
    if (watched == LimitsGrid->viewport() && event->type() == QEvent::Wheel) {
        bool handled = false;
        GridWheelHandled(LimitsGrid, handled);
        if (handled)
            return true;
    }
    if (watched == LimitsGrid->viewport() && event->type() == QEvent::Resize) {
        sizeColumns();
        // The grid gets its size only once the page is laid out, often after the notice was placed over it.
        if (!LimitsNoResultsPanel->isHidden())
            StretchControlOver(LimitsNoResultsPanel, m_result.NoResultText, LimitsGrid);
    }
    return QFrame::eventFilter(watched, event);
}

// Only hands over a maker; the page itself is built when the maker is called, with the given owner
// as its Qt parent.
void InstallDeadlinesPage()
{
    registerPageFrameMaker(pgLimits, [](QWidget* owner) -> QWidget* { return new TFrameLimits(owner); });
}

void HideDeadlinesInfoPanel()
{
    // The cast gives null for a null frame or one of another type, and then there is no notice to
    // hide.
    if (auto* page = dynamic_cast<TFrameLimits*>(PageFrame(pgLimits)))
        page->HideInfoPanel();
}
