/*
 * Shows the log lines of a key, person, user or the whole client in a grid, with filters, jumps,
 * receipts, printing and export. Searches and outside requests end in FillHistoryOf, which lists
 * the lines, lets BuildHistoryRows filter them straight into the grid and selects the last one.
 * Each row keeps its line's reference as the object of column 0; selectedLine turns it back into a
 * line for the buttons and the menu. Long fills run messages through THistoryFillWait, which
 * disables the page meanwhile and offers Cancel.
 */
#include "handover/ui/FrameHistoryView.h"

#include "foundation/LoopRun.h"
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/StringCuts.h"
#include "foundation/TextChars.h"
#include "foundation/ui/FormTranslator.h"
#include "handover/ui/ObjectSelWin.h"
#include "shell/MainCommands.h"
#include "shell/ShellWait.h"
#include "shell/UserAuthUnit.h"
#include "shell/ui/GridExportDialog.h"
#include "shell/ui/TablePrinting.h"
#include "shell/ui/PageFrames.h"
#include "tables/ui/StringGrid.h"
#include "store/CoreTexts.h"
#include "store/CoreWords.h"
#include "store/HistoryUnit.h"
#include "store/ItemKinds.h"
#include "handover/ui/FormWidgets.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace
{

QString german(const char* text)
{
    return QString::fromUtf8(text);
}

// The class of each ClassCombo entry.
constexpr std::int64_t kComboClasses[] = {kKindKey, kKindPerson, kKindUser};

// Returns -1 for a class the combo does not offer; FillHistoryOf then leaves the combo's choice
// alone.
int comboIndexOfClass(std::int64_t cls)
{
    for (int i = 0; i < 3; ++i)
        if (kComboClasses[i] == cls)
            return i;
    return -1;
}

// The grid without lines: the heading and one empty row, nothing selected (the caller holds the grid's update).
void emptyGrid(TGridCells& cells)
{
    // The grid keeps two rows, so row 1 may still carry an earlier line. Its texts and its objects
    // are both cleared; a left-over reference in column 0 would still be read as a selected line.
    cells.setSelection({});
    cells.setRowCount(2);
    for (int col = 0; col < cells.colCount(); ++col) {
        cells.setCell(col, 1, {});
        cells.setObject(col, 1, 0);
    }
}

} // namespace

// The hook runs before the base class opens the list, so the popup already shows the names or
// markings the hook has just filled in.
void TDropDownCombo::showPopup()
{
    if (onDropDown)
        onDropDown();
    QComboBox::showPopup();
}

TFrameHistory::TFrameHistory(QWidget* owner) : TContentFrame(owner, QSize(782, 502))
{
    setObjectName("FrameHistory");
    QFont f(QStringLiteral("Verdana"));
    f.setPixelSize(13);
    setFont(f);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0xDF, 0xE0, 0xE0));
    setPalette(palette);

    auto* layout = new QVBoxLayout(this);

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    auto* bar = new QHBoxLayout(Panel1);
    SeekLabel1 = new QLabel(german("zeige Protokoll für"), Panel1);
    SeekLabel1->setObjectName("SeekLabel1");
    ClassCombo = new QComboBox(Panel1);
    ClassCombo->setObjectName("ClassCombo");
    ClassCombo->setToolTip(german("Typ auswählen"));
    SeekLabel2 = new QLabel(german("namens"), Panel1);
    SeekLabel2->setObjectName("SeekLabel2");
    HistNameCombo = new TDropDownCombo(Panel1);
    HistNameCombo->setObjectName("HistNameCombo");
    HistNameCombo->setEditable(true);
    HistNameCombo->setInsertPolicy(QComboBox::NoInsert);
    HistNameCombo->setToolTip(german("Name eingeben oder auswählen"));
    HistNameCombo->setMinimumWidth(200);
    HistNameCombo->onDropDown = [this] { HistNameComboDropDown(); };
    SeekBtn = new QPushButton(german("Suchen"), Panel1);
    SeekBtn->setObjectName("SeekBtn");
    SeekBtn->setDefault(true);
    SeekBtn->setToolTip(german("Logdatei durchsuchen"));
    for (QWidget* w : std::initializer_list<QWidget*>{SeekLabel1, ClassCombo, SeekLabel2, HistNameCombo, SeekBtn})
        bar->addWidget(w);
    bar->addStretch();
    layout->addWidget(Panel1);

    Panel3 = new QWidget(this);
    Panel3->setObjectName("Panel3");
    auto* filters = new QHBoxLayout(Panel3);
    // Each filter starts checked, so a new page hides no kind of entry until the user clears a
    // box.
    auto check = [&](QCheckBox*& box, const char* name, const char* caption) {
        box = new QCheckBox(german(caption), Panel3);
        box->setObjectName(name);
        box->setChecked(true);
        filters->addWidget(box);
    };
    check(ShowHandoverCheck, "ShowHandoverCheck", "Ausgabe/Rücknahme");
    check(ShowNewCheck, "ShowNewCheck", "Neu");
    check(ShowRenamedCheck, "ShowRenamedCheck", "Umbenannt");
    check(ShowDeletedCheck, "ShowDeletedCheck", "Löschung");
    check(ShowQtyCheck, "ShowQtyCheck", "Anzahl");
    Label1 = new QLabel(german("Kennung"), Panel3);
    Label1->setObjectName("Label1");
    Label1->setToolTip(german("Schlüsselkennung"));
    KennCombo = new TDropDownCombo(Panel3);
    KennCombo->setObjectName("KennCombo");
    KennCombo->setEditable(true);
    KennCombo->setInsertPolicy(QComboBox::InsertAlphabetically);
    KennCombo->onDropDown = [this] { KennComboDropDown(); };
    filters->addWidget(Label1);
    filters->addWidget(KennCombo);
    filters->addStretch();
    layout->addWidget(Panel3);

    HistoryGrid = new TStringGrid(this, history::kHistoryColumnCount, 2);
    HistoryGrid->setObjectName("HistoryGrid");
    HistoryGrid->cells().setFixedCols(0);
    HistoryGrid->cells().setRangeSelect(true);
    HistoryGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // Both objects are watched: mouse events and the resize arrive at the viewport, key presses
    // normally at the grid that holds the focus.
    HistoryGrid->installEventFilter(this);
    HistoryGrid->viewport()->installEventFilter(this);
    layout->addWidget(HistoryGrid, 1);

    // The panels from here to TipPanel are children of the grid and in no layout. They lie over
    // the rows, so placeOverGrid and placeTipPanel have to position them.
    HistoryInfoPanel = new QLabel(HistoryGrid);
    HistoryInfoPanel->setObjectName("HistoryInfoPanel");
    HistoryInfoPanel->setAlignment(Qt::AlignCenter);
    HistoryInfoPanel->setAutoFillBackground(true);
    HistoryInfoPanel->hide();
    HistoryNoResultsPanel = new QLabel(HistoryGrid);
    HistoryNoResultsPanel->setObjectName("HistoryNoResultsPanel");
    HistoryNoResultsPanel->setAlignment(Qt::AlignCenter);
    HistoryNoResultsPanel->setAutoFillBackground(true);
    QPalette white = HistoryNoResultsPanel->palette();
    white.setColor(QPalette::Window, Qt::white);
    HistoryNoResultsPanel->setPalette(white);
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(16);
    arial.setBold(true);
    HistoryNoResultsPanel->setFont(arial);
    HistoryNoResultsPanel->hide();
    TipPanel = new QWidget(HistoryGrid);
    TipPanel->setObjectName("TipPanel");
    TipPanel->setAutoFillBackground(true);
    auto* tipLayout = new QVBoxLayout(TipPanel);
    TipStaticText = new QLabel(TipPanel);
    TipStaticText->setObjectName("TipStaticText");
    TipStaticText->setWordWrap(true);
    tipLayout->addWidget(TipStaticText);
    TipPanel->installEventFilter(this);
    TipStaticText->installEventFilter(this);

    Panel2 = new QWidget(this);
    Panel2->setObjectName("Panel2");
    auto* buttons = new QHBoxLayout(Panel2);
    auto button = [&](QPushButton*& b, const char* name, const char* caption, const char* hint) {
        b = new QPushButton(german(caption), Panel2);
        b->setObjectName(name);
        if (hint)
            b->setToolTip(german(hint));
        buttons->addWidget(b);
    };
    button(GotoKeyBtn, "GotoKeyBtn", "Schlüssel aufrufen", nullptr);
    button(GotoPersonBtn, "GotoPersonBtn", "Person aufrufen", nullptr);
    button(ReturnBtn, "ReturnBtn", "Rückgabe", nullptr);
    buttons->addStretch();
    button(ExportBtn, "ExportBtn", "Exportieren", "Exportieren als Excel- oder CSV-Datei");
    button(HistoryPrintBtn, "HistoryPrintBtn", "PDF/Drucken", nullptr);
    // These three need a line to act on; updateButtons enables them once one is selected.
    GotoKeyBtn->setEnabled(false);
    GotoPersonBtn->setEnabled(false);
    ReturnBtn->setEnabled(false);
    layout->addWidget(Panel2);

    GridPopup = new QMenu(this);
    GridPopup->setObjectName("GridPopup");
    ShowBeleg1 = GridPopup->addAction(german("Beleg anzeigen ..."));
    ShowBeleg1->setObjectName("ShowBeleg1");
    ShowDetails1 = GridPopup->addAction(german("Details anzeigen ..."));
    ShowDetails1->setObjectName("ShowDetails1");
    TimeTravel1 = GridPopup->addAction(german("Zeitreise"));
    TimeTravel1->setObjectName("TimeTravel1");
    Delete1 = GridPopup->addAction(german("Eintrag löschen"));
    Delete1->setObjectName("Delete1");
    // The key press itself is caught in eventFilter, which calls the same handler.
    Delete1->setShortcut(QKeySequence(Qt::Key_Delete));

    connect(SeekBtn, &QPushButton::clicked, this, [this] { SeekBtnClick(); });
    connect(HistNameCombo->lineEdit(), &QLineEdit::returnPressed, this, [this] { SeekBtnClick(); });
    connect(GotoKeyBtn, &QPushButton::clicked, this, [this] { GotoKeyBtnClick(); });
    connect(GotoPersonBtn, &QPushButton::clicked, this, [this] { GotoPersonBtnClick(); });
    connect(ReturnBtn, &QPushButton::clicked, this, [this] { ReturnBtnClick(); });
    connect(ExportBtn, &QPushButton::clicked, this, [this] { ExportBtnClick(); });
    connect(HistoryPrintBtn, &QPushButton::clicked, this, [this] { HistoryPrintBtnClick(); });
    connect(ShowBeleg1, &QAction::triggered, this, [this] { ShowBeleg1Click(); });
    connect(ShowDetails1, &QAction::triggered, this, [this] { ShowDetails1Click(); });
    connect(TimeTravel1, &QAction::triggered, this, [this] { TimeTravel1Click(); });
    connect(Delete1, &QAction::triggered, this, [this] { Delete1Click(); });
    // The entries are brought up to date before the menu opens. A scroll area reports the position
    // in viewport coordinates, hence the mapping through the viewport.
    connect(HistoryGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        GridPopupPopup();
        GridPopup->popup(HistoryGrid->viewport()->mapToGlobal(at));
    });
    connect(HistoryGrid, &QAbstractItemView::clicked, this, [this] { HistoryGridClick(); });
    // A right press goes to GridMouseDownSelect with its position, as the menu's entries act on
    // the selected line.
    HistoryGrid->onMouseDown = [this](Qt::MouseButton button, int x, int y) {
        if (button == Qt::RightButton)
            GridMouseDownSelect(HistoryGrid, x, y);
    };

    lngRegisterForm(this, lngGerman);
    ApplyLanguage();
}

TFrameHistory::~TFrameHistory()
{
    beginDestruction();
}

// Rewrites the tip, the heading row and the class names; log lines already shown keep their texts.
// The inner block ends the grid update before fitColumns looks at the grid.
void TFrameHistory::ApplyLanguage()
{
    TipStaticText->setText(formText(history::HistoryText(history::kTextTip)));
    const auto headings = history::HistoryHeadings();
    TGridCells& cells = HistoryGrid->cells();
    {
        TGridUpdate update(cells);
        for (int col = 0; col < history::kHistoryColumnCount; ++col)
            cells.setCell(col, 0, headings[static_cast<std::size_t>(col)]);
    }
    fitColumns();
    FillClassCombo();
}

void TFrameHistory::fitColumns()
{
    // Lines shown keep the columns fitted to them whenever the page is laid out afresh (a resize, also while a window
    // hides the pages, or a change of language); only an empty grid has its columns spread over it.
    const TGridCells& cells = HistoryGrid->cells();
    bool holdsLines = false;
    // Row 1 decides: a single non-empty cell there means that lines are shown, and the loop stops
    // at the first one. An empty grid also has a row 1, but a blank one.
    for (int col = 0; col < cells.colCount() && cells.rowCount() > 1 && !holdsLines; ++col)
        holdsLines = !cells.cell(col, 1).empty();
    if (holdsLines) {
        AutoSizeGridColumns(HistoryGrid, true, 300);
        return;
    }
    const QFontMetrics metrics(font());
    // The sample is one character longer than a date with its time, which leaves some air in the
    // column.
    const int w0 = metrics.horizontalAdvance(QStringLiteral("2003-99-99 00:00X"));
    const int w6 = w0 + metrics.horizontalAdvance(QStringLiteral("Ausg. "));
    // The date and issue columns take their texts' widths; the other seven share what is left.
    const int other = std::max(20, (HistoryGrid->width() - (24 + w0 + w6)) / (history::kHistoryColumnCount - 2));
    // Column 6 is the issue column. With a grid 900 wide, w0 = 130 and w6 = 175, 571 pixels remain
    // and each of the seven others gets 81; on a narrow grid they stop shrinking at 20.
    for (int col = 0; col < history::kHistoryColumnCount; ++col)
        HistoryGrid->setColumnWidth(col, col == 0 ? w0 : col == 6 ? w6 : other);
}

// The entries must stand in the order of kComboClasses, because the handlers look the class up by
// the combo's index. Clearing loses the choice, so the index is put back; -1 remains "nothing
// chosen".
void TFrameHistory::FillClassCombo()
{
    const int index = ClassCombo->currentIndex();
    ClassCombo->clear();
    ClassCombo->addItem(formText(TextKey().Text), QVariant::fromValue<qlonglong>(kKindKey));
    ClassCombo->addItem(formText(PersonTerm.Text), QVariant::fromValue<qlonglong>(kKindPerson));
    ClassCombo->addItem(formText(TextUser().Text), QVariant::fromValue<qlonglong>(kKindUser));
    ClassCombo->setCurrentIndex(index);
}

// Without a search text the marking filter is emptied, not left as it was.
void TFrameHistory::filterRecord(std::uint8_t mode, std::int32_t id, const std::string& text, const std::string* search)
{
    ShowRecordHistory(mode, id, text, search ? *search : std::string());
}

void TFrameHistory::ShowRecordHistory(std::int64_t cls, std::int32_t id, const std::string& name,
                                      const std::string& marking)
{
    // Must come before the fill, which reads the marking from this combo through currentFilter.
    KennCombo->setEditText(formText(marking));
    FillHistory(cls, id, name);
}

history::THistoryFilter TFrameHistory::currentFilter() const
{
    history::THistoryFilter filter;
    filter.handovers = ShowHandoverCheck->isChecked();
    filter.created = ShowNewCheck->isChecked();
    filter.renamed = ShowRenamedCheck->isChecked();
    filter.deleted = ShowDeletedCheck->isChecked();
    filter.quantities = ShowQtyCheck->isChecked();
    // Blanks around the marking are dropped and the rest is put in upper case, so " ab1 " filters
    // as "AB1" and a field of blanks as an empty marking.
    filter.marking = upperCaseQuick(std::string(trimBlanks(KennCombo->currentText().toStdString())));
    return filter;
}

// Works in the grid's coordinates, the panels being its children. Stretched, the panel covers the
// viewport except for its top 22 pixels. Otherwise it is centred and a third down: in a viewport
// of 800 x 400 at (0, 0), a label of 180 x 20 becomes 260 x 40 at (270, 133).
void TFrameHistory::placeOverGrid(QWidget* panel, bool stretch)
{
    const QRect area = HistoryGrid->viewport()->geometry();
    if (stretch) {
        panel->setGeometry(area.left(), area.top() + 22, area.width(), std::max(40, area.height() - 22));
    } else {
        panel->adjustSize();
        const int w = std::max(panel->width(), 260);
        panel->setGeometry(area.left() + (area.width() - w) / 2, area.top() + area.height() / 3, w,
                           std::max(panel->height(), 40));
    }
    // The grid's viewport is a sibling, so the panel has to be raised above it to be seen.
    panel->raise();
    panel->show();
}

// Empties the page before the slow reading begins, so that lines of the previous record never
// stand under the new name. The buttons go off with them.
void TFrameHistory::startSearchDisplay(const std::string& text)
{
    TGridCells& cells = HistoryGrid->cells();
    {
        TGridUpdate update(cells);
        emptyGrid(cells);
    }
    TipPanel->hide();
    HistoryNoResultsPanel->hide();
    updateButtons(nullptr);
    HistoryInfoPanel->setText(formText(text));
    placeOverGrid(HistoryInfoPanel, false);
}

// The panel may be missing, so each use tests it; the page is disabled and the messages are run
// either way.
THistoryFillWait::THistoryFillWait(QWidget* page) : m_page(page), m_panel(ShowWaitText(CoreText(54)))
{
    // The page takes no clicks while the messages run for the panel: a second search would fill under the first.
    if (m_page)
        m_page->setEnabled(false);
    if (m_panel) {
        m_panel->addCancelButton(CoreText(148));
        m_panel->setProgressMax(100);
        m_panel->setProgressPos(0);
    }
    ProcessMessagesCounted();
}

// Being a destructor, this re-enables the page on every way out of a fill, early returns and
// exceptions included. The page must outlive this object.
THistoryFillWait::~THistoryFillWait()
{
    HidePleaseWait();
    if (m_page)
        m_page->setEnabled(true);
}

// Maps done/total onto the stretch from..to of the bar: 50 of 200 within 20..80 gives 20 + 50 * 60
// / 200 = 35. A total of 0 gives the start of the stretch, and a done outside 0..total is clamped.
void THistoryFillWait::moveTo(std::int64_t done, std::int64_t total, int from, int to)
{
    const std::int64_t share = from + (total > 0 ? std::clamp<std::int64_t>(done, 0, total) * (to - from) / total : 0);
    // The bar only moves forward. Reports that do not reach a new whole step return here, which
    // keeps the message runs rare.
    if (share <= m_shown)
        return;
    m_shown = static_cast<int>(share);
    if (m_panel)
        m_panel->setProgressPos(m_shown);
    // Cancel, the close button and the bar's repaint all need the messages to run: once a step of the bar, which
    // a long fill makes a hundred times whatever its length.
    ProcessMessagesCounted();
}

// The returned function holds a plain pointer to this object, so it may be called only while the
// wait exists.
TWorkProgress THistoryFillWait::part(int from, int to)
{
    return [this, from, to](std::int64_t done, std::int64_t total) { moveTo(done, total, from, to); };
}

// A click on Cancel is noticed only after messages have run, so a long step has to keep reporting
// progress for this to become true.
bool THistoryFillWait::stopped() const
{
    return m_loop.stopped() || (m_panel && m_panel->cancelled());
}

// An id of 0 is passed on as a list with one 0, so it takes the single-record way and not the
// merging one.
void TFrameHistory::FillHistory(std::int64_t cls, std::int32_t id, const std::string& name)
{
    FillHistoryOf(cls, {id}, name);
}

// Runs in stages that share one progress bar: list the lines (up to kListedShare), make the rows
// (up to kFilledShare), fit the columns (up to 100). A stop during the first two leaves the page
// cleared. One id is remembered in m_id, several in m_ids with m_id at 0, and ClearIfShowing
// checks both.
void TFrameHistory::FillHistoryOf(std::int64_t cls, const std::vector<std::int32_t>& ids, const std::string& name)
{
    const std::int32_t id = ids.size() == 1 ? ids.front() : 0;
    // Read before any messages run, so a filter box clicked during the fill does not change the
    // rules halfway.
    const history::THistoryFilter filter = currentFilter();
    startSearchDisplay(CoreText(54));
    m_class = cls;
    m_id = id;
    m_ids = ids.size() > 1 ? ids : std::vector<std::int32_t>{};
    m_name = name;
    if (const int index = comboIndexOfClass(cls); index >= 0)
        ClassCombo->setCurrentIndex(index);
    HistNameCombo->setEditText(formText(name));
    if (const auto& show = pageCallbacks().showPage)
        show(pgHistory, true);
    ProcessMessagesCounted();

    // The lines of a key held by thousands, or of the whole client, take long to list: a wait panel shows how far
    // the fill got, and its Cancel leaves the page empty. Logs to be read from disk first take long whatever they
    // hold of the record: the panel stands from the start then, its bar moving through the reading.
    std::optional<THistoryFillWait> wait;
    if (HistoryBytesToRead() >= WaitPanelBytes) {
        HistoryInfoPanel->hide();
        wait.emplace(this);
    }
    // Looks at wait when it is called, not when it is defined. A wait made only after the listing
    // is therefore still used for the column fitting; without one the progress function is empty.
    const auto listed = [&wait](int from, int to) { return wait ? wait->part(from, to) : TWorkProgress{}; };
    TStringList lines;
    if (ids.size() > 1) {
        // Each record's lines, merged back into the logs' order by their references.
        std::vector<std::pair<std::int32_t, std::string>> merged;
        // Whole-number division: were kListedShare 50, three records would get 16 steps each, as
        // 0..16, 16..32 and 32..48, and the next stage would start at 50.
        const int share = kListedShare / static_cast<int>(ids.size());
        for (std::size_t n = 0; n < ids.size(); ++n) {
            TStringList own;
            ListHistory(cls, ids[n], own, listed(static_cast<int>(n) * share, static_cast<int>(n + 1) * share));
            for (int i = 0; i < own.count(); ++i)
                merged.emplace_back(static_cast<std::int32_t>(own.objectInt(i)), own.strings(i));
        }
        // Sorting brings equal references together, which std::unique needs. A line listed for two
        // of the records is then kept once: references 10, 30 and 20, 30 become 10, 20, 30.
        std::sort(merged.begin(), merged.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        merged.erase(
            std::unique(merged.begin(), merged.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
            merged.end());
        for (auto& [reference, line] : merged)
            lines.addObjectInt(std::move(line), reference);
    } else {
        ListHistory(cls, id, lines, listed(0, kListedShare));
    }
    if (wait && wait->stopped()) {
        // The wait goes first, so that the page is enabled again when it is cleared.
        wait.reset();
        ClearView();
        return;
    }
    // The grid is already empty from startSearchDisplay, so only the notice has to go.
    if (lines.count() == 0) {
        wait.reset();
        HistoryInfoPanel->hide();
        return;
    }
    // The logs were quick to read but hold many lines: the panel appears now, for the rows and the
    // column widths.
    if (!wait && lines.count() >= WaitPanelLines) {
        HistoryInfoPanel->hide();
        wait.emplace(this);
    }
    history::THistorySteps steps;
    // Without a wait, both functions stay unset and the rows are made without progress or a way to
    // stop.
    if (wait) {
        steps.progress = wait->part(kListedShare, kFilledShare);
        steps.stop = [&wait] { return wait->stopped(); };
    }
    // The rows go straight into the grid as they are made: a key held by everyone has hundreds of thousands.
    TGridCells& cells = HistoryGrid->cells();
    // Held in an optional so that it can be ended by hand below, before the grid is scrolled.
    // ClearView on the stopped path opens its own update inside this one.
    std::optional<TGridUpdate> update(std::in_place, cells);
    struct TGridRows : history::IHistoryRows {
        explicit TGridRows(TGridCells& grid) : cells(grid) { emptyGrid(cells); }
        void add(history::THistoryRow&& row) override
        {
            // The empty row of the empty grid takes the first.
            const int at = made + 1;
            if (at >= cells.rowCount())
                cells.setRowCount(std::max(at + 1, 2 * cells.rowCount()));
            for (int col = 0; col < history::kHistoryColumnCount; ++col)
                cells.setCell(col, at, std::move(row.cells[static_cast<std::size_t>(col)]));
            // This reference is what selectedLine reads back; without it the row could not be tied
            // to its log line.
            cells.setObject(0, at, row.reference);
            ++made;
        }
        // The row counts from 0 in the order of add, so it lies one further down in the grid,
        // below the heading.
        void setPartner(int row, std::string text) override { cells.setCell(6, row + 1, std::move(text)); }
        TGridCells& cells;
        int made = 0;
    } rows(cells);
    // A false result is treated as a stopped fill: the rows made so far are discarded with the
    // rest of the view.
    if (!history::BuildHistoryRows(cls, lines, filter, steps, rows)) {
        wait.reset();
        ClearView();
        return;
    }
    {
        // The texts are in the grid by now, so the list's memory is released before the columns
        // are measured.
        lines.clear();
        // Cuts the spare rows: five lines have grown the grid to 8 rows and leave 6 with the
        // heading. With no line, 2 remain, the form of the empty grid.
        const int rowCount = std::max(2, rows.made + 1);
        cells.setRowCount(rowCount);
        HistoryInfoPanel->hide();
        // Lines were listed, but the filter let none through: the notice covers the grid and there
        // is nothing to print.
        if (rows.made == 0) {
            HistoryPrintBtn->setEnabled(false);
            HistoryNoResultsPanel->setText(formText(history::HistoryText(history::kTextNoEntries)));
            placeOverGrid(HistoryNoResultsPanel, true);
        } else {
            HistoryPrintBtn->setEnabled(true);
        }
        // Measuring the texts of every row is the fill's last long step: the bar goes on through it.
        AutoSizeGridColumns(HistoryGrid, true, 300, listed(kFilledShare, 100));
        // The last line in the logs' order becomes the current row and is selected across all
        // columns.
        cells.setRow(rowCount - 1);
        cells.setSelection({0, rowCount - 1, history::kHistoryColumnCount - 1, rowCount - 1});
    }
    // The update ends before scrolling, so that the scroll bars work with the final rows; the page
    // is enabled again by the next step.
    update.reset();
    wait.reset();
    HistoryGrid->scrollToBottom();
    HistoryGrid->horizontalScrollBar()->setValue(0);
    // The selection was set by code, not by a click, so the buttons have to be refreshed here.
    HistoryGridClick();
}

// Empties the grid, its notices and the line buttons. The name, class and filter inputs stay as
// the user left them.
void TFrameHistory::ClearView()
{
    TGridCells& cells = HistoryGrid->cells();
    TGridUpdate update(cells);
    emptyGrid(cells);
    HistoryNoResultsPanel->hide();
    HistoryInfoPanel->hide();
    updateButtons(nullptr);
}

// An argument of 0 stands for no record and must not match, since m_id is itself 0 while several
// records or the whole client are shown.
void TFrameHistory::ClearIfShowing(std::int32_t a, std::int32_t b)
{
    const auto shown = [this](std::int32_t record) {
        return record != 0 && (record == m_id || std::find(m_ids.begin(), m_ids.end(), record) != m_ids.end());
    };
    if (shown(a) || shown(b))
        ClearView();
}

// Resolves the typed name to records and starts the fill. The whole-client name is tested first
// because it needs no class; anything else requires a choice in ClassCombo, and the list is opened
// for the user when there is none.
void TFrameHistory::SeekBtnClick()
{
    const std::string typed(trimBlanks(HistNameCombo->currentText().toStdString()));
    if (history::IsWholeClientName(typed)) {
        FillHistory(0, 0, {});
        return;
    }
    const int index = ClassCombo->currentIndex();
    if (index < 0) {
        showInfo(history::HistoryText(history::kTextChooseType));
        ClassCombo->setFocus();
        ClassCombo->showPopup();
        return;
    }
    const std::int64_t cls = kComboClasses[index];
    // Emptied before the lookup and painted by the message run, so the notice stands while the
    // name is searched. If no target comes back, the grid stays empty.
    startSearchDisplay(CoreText(54));
    ProcessMessagesCounted();
    const auto target = history::FindHistoryTarget(cls, typed);
    HistoryInfoPanel->hide();
    // A target with a list of records is shown merged; otherwise its single id is used.
    if (target && !target->all.empty())
        FillHistoryOf(target->cls, target->all, target->name);
    else if (target)
        FillHistory(target->cls, target->id, target->name);
}

// Fills the name list only when it is opened, for the class chosen at that moment; without a class
// it stays empty.
void TFrameHistory::HistNameComboDropDown()
{
    const QString typed = HistNameCombo->currentText();
    HistNameCombo->clear();
    const int index = ClassCombo->currentIndex();
    if (index >= 0)
        for (const std::string& name : history::NamesOfClass(kComboClasses[index]))
            HistNameCombo->addItem(formText(name));
    // Rebuilding the list and moving the index can overwrite the edit field, so the typed text is
    // put back last, with its blanks. A name not in the list gives -1 and marks no entry.
    HistNameCombo->setCurrentIndex(HistNameCombo->findText(typed.trimmed(), Qt::MatchExactly));
    HistNameCombo->setEditText(typed);
}

// Markings exist here only for keys: with another class, or none, the list is empty. What was
// typed survives the rebuild.
void TFrameHistory::KennComboDropDown()
{
    const QString typed = KennCombo->currentText();
    KennCombo->clear();
    const int index = ClassCombo->currentIndex();
    if (index >= 0 && kComboClasses[index] == kKindKey)
        for (const std::string& marking : history::MarkingsOfKeyNamed(HistNameCombo->currentText().toStdString()))
            KennCombo->addItem(formText(marking));
    KennCombo->setEditText(typed);
}

// Uses the top row of the selection, so of several selected rows the first one counts, and the
// current row when nothing is selected. False for a row that is no data row or a reference that
// cannot be read; the line is then not to be used.
bool TFrameHistory::selectedLine(history::THistoryLine& line) const
{
    const TGridCells& cells = HistoryGrid->cells();
    const TGridRect selection = cells.selection();
    const int row = selection.top >= 0 ? selection.top : cells.row();
    if (!cells.isDataRow(row))
        return false;
    return history::ReadHistoryLine(static_cast<std::int32_t>(cells.object(0, row)), line);
}

// Null means that no line is selected.
void TFrameHistory::updateButtons(const history::THistoryLine* line)
{
    const history::THistoryButtons b = history::HistoryButtonsFor(line);
    GotoKeyBtn->setEnabled(b.gotoKey);
    ReturnBtn->setEnabled(b.returnKey);
    GotoPersonBtn->setEnabled(b.gotoPerson);
}

void TFrameHistory::HistoryGridClick()
{
    history::THistoryLine line;
    updateButtons(selectedLine(line) ? &line : nullptr);
}

// The selection is read at the moment of the click, so the line is the one marked now and not the
// one the buttons were last set for. The mode goes through unchanged: 0 from GotoKeyBtnClick, 3
// from ReturnBtnClick.
void TFrameHistory::jumpToKey(int mode)
{
    history::THistoryLine line;
    if (!selectedLine(line)) {
        showError(history::HistoryText(history::kTextNoRowsMarked));
        return;
    }
    history::HistoryJumpToKey(line, mode);
}

void TFrameHistory::GotoKeyBtnClick()
{
    jumpToKey(0);
}

void TFrameHistory::ReturnBtnClick()
{
    jumpToKey(3);
}

void TFrameHistory::GotoPersonBtnClick()
{
    history::THistoryLine line;
    if (!selectedLine(line)) {
        showError(history::HistoryText(history::kTextNoRowsMarked));
        return;
    }
    history::HistoryJumpToPerson(line);
}

// Must run before each opening, since the entries depend on the selected line: the receipt needs a
// line with a holding GUID, the time travel just a line. The delete caption is fetched anew and so
// follows the language.
void TFrameHistory::GridPopupPopup()
{
    history::THistoryLine line;
    const bool selected = selectedLine(line);
    ShowBeleg1->setEnabled(selected && !line.holdingGuid().empty());
    TimeTravel1->setEnabled(selected);
    Delete1->setText(formText(history::HistoryText(history::kTextDeleteEntry)));
}

void TFrameHistory::ShowBeleg1Click()
{
    history::THistoryLine line;
    if (!selectedLine(line)) {
        showError(history::HistoryText(history::kTextNoRowsMarked));
        return;
    }
    (void)history::OpenHistoryReceipt(line);
}

void TFrameHistory::ShowDetails1Click()
{
    history::THistoryLine line;
    if (!selectedLine(line)) {
        showError(history::HistoryText(history::kTextNoRowsMarked));
        return;
    }
    history::ShowHistoryDetails(line);
}

void TFrameHistory::TimeTravel1Click()
{
    history::THistoryLine line;
    if (!selectedLine(line)) {
        showError(history::HistoryText(history::kTextNoRowsMarked));
        return;
    }
    (void)history::HistoryTimeTravel(line);
}

// Hands over the grid's cells, not one line, so a selected range can be deleted together.
// Afterwards another line, or none, may be selected, hence the button refresh.
void TFrameHistory::Delete1Click()
{
    (void)history::DeleteSelectedHistoryRows(HistoryGrid->cells());
    HistoryGridClick();
}

void TFrameHistory::HistoryPrintBtnClick()
{
    // The right is checked at the click; the button's enabled state says only whether there are
    // rows.
    if (RightDenied(gUserAuth, UserCanPrint))
        return;
    if (!ParentContentForm()) {
        showError("Error: wrong type of parent window");
        return;
    }
    PrintOrExportGridList(HistoryGrid, ParentContentForm(), TranslateFromGerman("Protokoll").Text);
}

void TFrameHistory::ExportBtnClick()
{
    ExportGridToFile(HistoryGrid, 0, 0, this);
}

void TFrameHistory::TipPanelClick()
{
    TipPanel->hide();
}

void TFrameHistory::resizeEvent(QResizeEvent* event)
{
    // The base class goes first: the tip and the columns are measured against the new size.
    TContentFrame::resizeEvent(event);
    placeTipPanel();
    fitColumns();
}

// In a viewport of 800 x 300 at (0, 0) the tip is 420 wide and stands at (190, 100). In a narrow
// one it keeps 10 pixels on each side, and its width never falls below 0.
void TFrameHistory::placeTipPanel()
{
    if (TipPanel->isHidden())
        return;
    const QRect area = HistoryGrid->viewport()->geometry();
    const int w = std::max(std::min(area.width() - 20, 420), 0);
    TipPanel->setGeometry(area.left() + (area.width() - w) / 2, area.top() + area.height() / 3, w, 90);
}

bool TFrameHistory::eventFilter(QObject* watched, QEvent* event)
{
    // The grid is sized only when the page is first shown, after the frame's own resize.
    if (watched == HistoryGrid->viewport() && event->type() == QEvent::Resize)
        placeTipPanel();
    // The press is consumed, so it closes the tip without reaching the grid beneath.
    if ((watched == TipPanel || watched == TipStaticText) && event->type() == QEvent::MouseButtonPress) {
        TipPanelClick();
        return true;
    }
    if ((watched == HistoryGrid || watched == HistoryGrid->viewport()) && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        Delete1Click();
        return true;
    }
    // A drag over several rows ends without the clicked signal, which needs press and release on
    // the same cell, so the buttons are refreshed on each release. The event still goes on to the
    // grid.
    if (watched == HistoryGrid->viewport() && event->type() == QEvent::MouseButtonRelease)
        HistoryGridClick();
    return TContentFrame::eventFilter(watched, event);
}

// Has to run before the history page is first requested: it registers the maker of the page and
// the chooser that picks among several matching names.
void InstallHistoryPage()
{
    history::setHistoryChooser(
        [](const std::vector<history::THistoryName>& names) { return ChooseObjectOf(names, nullptr); });
    registerPageFrameMaker(pgHistory, [](QWidget* owner) -> QWidget* {
        auto* page = new TFrameHistory(owner);
        // The hook may outlive the page, so it holds a QPointer and does nothing once the page is
        // gone. A newly made page sets the hook for itself.
        history::setHistoryClearHook([guard = QPointer<TFrameHistory>(page)](std::int32_t a, std::int32_t b) {
            if (guard)
                guard->ClearIfShowing(a, b);
        });
        return page;
    });
}
