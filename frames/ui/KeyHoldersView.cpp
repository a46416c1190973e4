/*
 * Puts the holders list that TKeyHolders prepares on the screen and hands the user's input back to
 * it. Clicks, seek text and menu commands go to the model; the model answers through View.changed,
 * which runs apply() to bring rows, selection, seek text and enabled actions up to date.
 * TKeyHoldersModel stands between the grid and the holders unit and makes a row's texts on demand.
 * The flag m_applying keeps the changes that apply() makes to the widgets from going back to the
 * model as user input. The model has to outlive the view, whose destructor takes its callbacks out
 * again.
 */
#include "frames/ui/KeyHoldersView.h"

#include "foundation/LngUnit.h"
#include "foundation/TextChars.h"
#include "frames/KeyHoldersUnit.h"
#include "store/CoreTexts.h"
#include "store/HolderLists.h"
#include "tables/ui/FigureColumns.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QAbstractTableModel>
#include <QBrush>
#include <QItemSelectionModel>
#include <QStringList>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace
{

// Pixels at the left of the first heading that stay free for its caption; the seek box begins
// after them.
constexpr int kSeekLeft = 80;
const QColor kHoldersEvenRowColour(0xE8, 0xFF, 0xF0); // $00F0FFE8
const QColor kSeekInUse(0xFF, 0xFF, 0x00);            // $0000FFFF
// Also the phrase that applyLanguage() hands to lngTranslated, so a new wording here changes what
// is looked up there.
constexpr const char* kSeekHint = "Name oder Kennung suchen";
// A marking of up to four letters and digits, as wide as they come: the marking column shows such a one whole.
constexpr const char* kShortMarking = "W-99";

// The caption is read as UTF-8 because captions such as "alle Einträge anzeigen" hold umlauts; the
// object names are plain ASCII, for which Latin-1 is enough.
QAction* holdersAction(QMenu* menu, const char* name, const char* caption)
{
    QAction* a = menu->addAction(QString::fromUtf8(caption));
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

// Buttons stand in the row in the order of the calls, so the stretch that pushes them to the left
// has to be added after the last one.
QPushButton* holdersButton(QWidget* parent, QHBoxLayout* row, const char* name, const char* caption)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    row->addWidget(b);
    return b;
}

} // namespace

// The grid's column of the pieces held.
constexpr int kHoldersQuantityColumn = 1;

// The grid's rows as the holders unit has them: a row's texts are asked for only when the row is shown.
class TKeyHoldersModel : public QAbstractTableModel
{
public:
    TKeyHoldersModel(QObject* parent, TKeyHolders& holders) : QAbstractTableModel(parent), m_holders(holders) {}

    // The rows anew after a fill or sort; a selection leaves the rows, and the place scrolled to, as they are.
    void reset()
    {
        // Both version and row count must match before the reset is skipped. apply() also runs for
        // a mere change of selection, and a model reset would then drop the grid's current row for
        // nothing.
        if (m_version == m_holders.RowsVersion && m_rows == static_cast<int>(m_holders.Rows.size()))
            return;
        // The cached figures change only between begin and end, as Qt demands: the view must not
        // see a new row count without the notice of the reset.
        beginResetModel();
        m_version = m_holders.RowsVersion;
        m_rows = static_cast<int>(m_holders.Rows.size());
        m_withHoldings = m_holders.Holders && !m_holders.Holders->empty();
        endResetModel();
    }
    void setHeadings(const QStringList& headings)
    {
        // The header repaints its captions only on the signal that follows; storing the list alone
        // would leave the old language on the screen.
        m_headings = headings;
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    }
    // The count is the one taken at the last reset(), not the present size of Rows, so the view's
    // picture stays consistent until it has been told of new rows. A valid parent means a cell,
    // and cells of a table have no children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    // Six columns, 0 to 5: applyLanguage() sets a width for each, and Cells() must deliver a text
    // for each.
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 6; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows)
            return {};
        switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdString(m_holders.Cells(index.row())[static_cast<std::size_t>(index.column())]);
        case Qt::ToolTipRole:
            return QString::fromStdString(m_holders.HintForRow(index.row()));
        case Qt::BackgroundRole:
            // Data rows count from 1 in the grid: the even ones are tinted.
            if (m_withHoldings && (index.row() + 1) % 2 == 0)
                return QBrush(kHoldersEvenRowColour);
            return {};
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // The quantities from the holdings themselves: a row's texts are made only when it is shown.
        if (role == kFigureTextsRole && orientation == Qt::Horizontal && section == kHoldersQuantityColumn) {
            // Collects up to eight of the longest quantities. With "5", "12", "7" and "30" the
            // list first holds "5", is emptied for "12", passes over "7" and takes "30", so the
            // answer is "12" and "30".
            QStringList longest;
            // Starting at 1 leaves out empty quantities, whose size 0 is below it.
            std::size_t length = 1;
            // The second limit guards against a list that has become shorter since the last
            // reset(), when m_rows still holds the old count.
            for (int row = 0; row < m_rows && row < static_cast<int>(m_holders.Rows.size()); ++row) {
                const TOwnerInfo* holding = m_holders.Rows[static_cast<std::size_t>(row)].holding;
                if (!holding || holding->quantity.size() < length)
                    continue;
                if (holding->quantity.size() > length)
                    longest.clear();
                length = holding->quantity.size();
                if (longest.size() < 8)
                    longest << QString::fromStdString(holding->quantity);
            }
            return longest;
        }
        // Sections without a heading of their own, as before the first setHeadings(), fall back to
        // Qt's default, which shows the section's number counted from 1.
        if (orientation != Qt::Horizontal || section < 0 || section >= m_headings.size())
            return QAbstractTableModel::headerData(section, orientation, role);
        if (role == Qt::DisplayRole)
            return m_headings.at(section);
        // The seek box covers the right part of the first heading: its caption stands at the left, clear of the box.
        if (role == Qt::TextAlignmentRole && section == 0)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    // Held by reference: the holders unit must live longer than this model, which goes with the
    // view as its child.
    TKeyHolders& m_holders;
    QStringList m_headings;
    int m_rows = 0;
    // Starts at -1 and takes over RowsVersion at each reset, so reset() can tell whether the rows
    // have been made anew since.
    int m_version = -1;
    bool m_withHoldings = false;
};

// Builds the widgets first, then connects them, and only at the end calls applyLanguage() and
// apply(), since both reach into nearly every widget made here.
TKeyHoldersView::TKeyHoldersView(QWidget* owner, TKeyHolders& model) : QWidget(owner), m_model(model)
{
    setObjectName(QStringLiteral("KeyHoldersView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    OwnersGrid = new QTableView(this);
    OwnersGrid->setObjectName(QStringLiteral("OwnersGrid"));
    m_rows = new TKeyHoldersModel(this, m_model);
    OwnersGrid->setModel(m_rows);
    OwnersGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    OwnersGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    OwnersGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    OwnersGrid->verticalHeader()->setVisible(false);
    OwnersGrid->verticalHeader()->setDefaultSectionSize(22);
    // With fixed heights the grid need not measure any row, which would ask for the texts of rows
    // that are not on the screen.
    OwnersGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One line in the 22-pixel row, cut with an ellipsis as the other rows: wrapped, a double name showed only its
    // part before the hyphen.
    OwnersGrid->setWordWrap(false);
    OwnersGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    OwnersGrid->setMouseTracking(true);
    // The pieces a holder holds grow with the client (a cabinet's stock).
    keepFiguresWhole(OwnersGrid, {kHoldersQuantityColumn});
    column->addWidget(OwnersGrid);

    // A child of the header, not of the grid, so its position is given in the header's coordinates
    // and it covers the heading. Clicks on it do not reach the header and therefore do not sort.
    OwnerSeekEd = new QLineEdit(OwnersGrid->horizontalHeader());
    OwnerSeekEd->setObjectName(QStringLiteral("OwnerSeekEd"));
    OwnerSeekEd->setPlaceholderText(QString::fromUtf8(kSeekHint));
    OwnerSeekEd->setToolTip(OwnerSeekEd->placeholderText());
    QFont small = OwnerSeekEd->font();
    small.setPointSize(8);
    OwnerSeekEd->setFont(small);

    KeyOwnersPopup = new QMenu(this);
    KeyOwnersPopup->setObjectName(QStringLiteral("KeyOwnersPopup"));
    KeyGotoMa1 = holdersAction(KeyOwnersPopup, "KeyGotoMa1", "zum Besitzer wechseln");
    Ansicht1 = KeyOwnersPopup->addMenu(QStringLiteral("Ansicht"));
    Ansicht1->setObjectName(QStringLiteral("Ansicht1"));
    ShowAllEntries = holdersAction(Ansicht1, "ShowAllEntries", "alle Einträge anzeigen");
    ShowAllEntries->setCheckable(true);
    ShowDefectAndLostKeys =
        holdersAction(Ansicht1, "ShowDefectAndLostKeys", "Defekte und verlorene Schlüssel anzeigen");
    ShowDefectAndLostKeys->setCheckable(true);
    // Only a starting value: apply(), at the end of this constructor, sets the tick from the
    // model's ShowDefectAndLost.
    ShowDefectAndLostKeys->setChecked(true);
    ShowClock1 = holdersAction(Ansicht1, "ShowClock1", "Ausgabe-Uhrzeit anzeigen");
    ShowClock1->setCheckable(true);
    KeyPrintOwners1 = holdersAction(KeyOwnersPopup, "KeyPrintOwners1", "Besitzerliste drucken");
    KeyOwnersPopup->addSeparator();
    Frist1 = holdersAction(KeyOwnersPopup, "Frist1", "Details bearbeiten ...");
    KeyRetraction1 = holdersAction(KeyOwnersPopup, "KeyRetraction1", "Rücknahme");
    KeyLost1 = holdersAction(KeyOwnersPopup, "KeyLost1", "Verlust");
    KeyFound1 = holdersAction(KeyOwnersPopup, "KeyFound1", "Wiedergefunden");
    NotDamaged1 = holdersAction(KeyOwnersPopup, "NotDamaged1", "Defekt widerrufen");
    KeyOwnersPopup->addSeparator();
    ShowReceipt1 = holdersAction(KeyOwnersPopup, "ShowReceipt1", "Quittung/Beleg anzeigen");
    PrintReceipt1 = holdersAction(KeyOwnersPopup, "PrintReceipt1", "Einzelquittung erstellen ...");
    PrintLendControl1 = holdersAction(KeyOwnersPopup, "PrintLendControl1", "Ausleihübersicht erstellen ...");

    // Belongs to the view only until the page adds it to its foot panel, as the layout there gives
    // it a new parent. The buttons' connections name the view as their context, so they end with
    // the view even if the buttons live on.
    Foot = new QWidget(this);
    Foot->setObjectName(QStringLiteral("HoldersFoot"));
    auto* row = new QHBoxLayout(Foot);
    row->setContentsMargins(0, 0, 0, 0);
    KeyGotoMaBtn = holdersButton(Foot, row, "KeyGotoMaBtn", "Person zeigen");
    KeyReturnBtn = holdersButton(Foot, row, "KeyReturnBtn", "Rücknahme");
    KeyLostBtn = holdersButton(Foot, row, "KeyLostBtn", "Verlust");
    KeyFoundBtn = holdersButton(Foot, row, "KeyFoundBtn", "Wiedergefunden");
    row->addStretch(1);

    // The model has one place for each callback, so a second view on the same model would take the
    // notices away from the first.
    m_model.View.changed = [this] { apply(); };
    m_model.View.focusGrid = [this] { OwnersGrid->setFocus(); };

    // textChanged is sent for setText() as well as for typing, hence the check of m_applying: the
    // text that apply() writes came from the model.
    connect(OwnerSeekEd, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_applying)
            m_model.SetSeekText(text.toStdString());
    });
    // Connected after setModel(), which gives the grid a new selection model; with another
    // setModel() later this connection would be lost. Without a current row the model gets -1.
    connect(OwnersGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                if (!m_applying)
                    m_model.SelectRow(current.isValid() ? current.row() : -1);
            });
    // The clicked index is not needed: the first click of the two has already made the row current
    // and so passed it to SelectRow().
    connect(OwnersGrid, &QTableView::doubleClicked, this,
            [this](const QModelIndex&) { (void)m_model.GotoSelectedHolder(); });
    // The model sorts its own Rows, and the grid's sorting stays off; the new order comes back
    // through View.changed and reset().
    connect(OwnersGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { m_model.SortByColumn(column); });
    connect(OwnersGrid->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { PlaceHolderSeek(); });
    connect(OwnersGrid, &QTableView::customContextMenuRequested, this, &TKeyHoldersView::popupShown);

    connect(KeyGotoMa1, &QAction::triggered, this, [this] { (void)m_model.GotoSelectedHolder(); });
    connect(KeyGotoMaBtn, &QPushButton::clicked, this, [this] { (void)m_model.GotoSelectedHolder(); });
    // Passes no tick, unlike the entry below; popupShown() sets the tick from the model each time
    // the menu opens.
    connect(ShowAllEntries, &QAction::triggered, this, [this] { m_model.ShowAllOwners1Click(); });
    connect(ShowDefectAndLostKeys, &QAction::triggered, this,
            [this](bool checked) { m_model.ShowDefectAndLostKeysClick(checked); });
    // The widths are set after the model's step because the issue date's column takes its width
    // from ShowIssueTimes().
    connect(ShowClock1, &QAction::triggered, this, [this] {
        m_model.ShowClock1Click();
        applyLanguage();
    });
    connect(KeyPrintOwners1, &QAction::triggered, this, [this] { emit printOwnersRequested(); });
    connect(Frist1, &QAction::triggered, this, [this] { (void)m_model.Frist1Click(); });
    connect(KeyRetraction1, &QAction::triggered, this, [this] { (void)m_model.TakeBackSelectedHolding(); });
    connect(KeyReturnBtn, &QPushButton::clicked, this, [this] { (void)m_model.TakeBackSelectedHolding(); });
    connect(KeyLost1, &QAction::triggered, this, [this] { (void)m_model.LoseSelectedHolding(); });
    connect(KeyLostBtn, &QPushButton::clicked, this, [this] { (void)m_model.LoseSelectedHolding(); });
    connect(KeyFound1, &QAction::triggered, this, [this] { (void)m_model.FindSelectedHolding(); });
    connect(KeyFoundBtn, &QPushButton::clicked, this, [this] { (void)m_model.FindSelectedHolding(); });
    connect(NotDamaged1, &QAction::triggered, this, [this] { (void)m_model.NotDamaged1Click(); });
    connect(ShowReceipt1, &QAction::triggered, this, [this] { (void)m_model.ShowReceipt1Click(); });
    connect(PrintReceipt1, &QAction::triggered, this, [this] { (void)m_model.PrintReceipt1Click(); });
    connect(PrintLendControl1, &QAction::triggered, this, [this] { (void)m_model.PrintLendControl1Click(); });

    // The mouse moves over the grid's viewport, a widget of its own, so its Leave event does not
    // come to this view without a filter.
    OwnersGrid->viewport()->installEventFilter(this);
    applyLanguage();
    apply();
}

// Both callbacks hold the address of this view; left in place, the model's next change would call
// into a destroyed object.
TKeyHoldersView::~TKeyHoldersView()
{
    m_model.View.changed = nullptr;
    m_model.View.focusGrid = nullptr;
}

void TKeyHoldersView::applyLanguage()
{
    const auto headings = TKeyHolders::Headings();
    QStringList labels;
    for (const std::string& heading : headings)
        labels << QString::fromStdString(heading);
    m_rows->setHeadings(labels);
    // The form's translation reaches the hint but not the placeholder text, which shows the same words.
    OwnerSeekEd->setPlaceholderText(QString::fromStdString(lngTranslated(kSeekHint, lngGerman)));
    // Measured in the grid's own font, so the widths follow the font size. The sample date is as
    // long as a real one plus an X as margin, and the issue date gets room for " 24:00" on top
    // while times are shown.
    const QFontMetrics metrics = OwnersGrid->fontMetrics();
    const int dateWidth = metrics.horizontalAdvance(QStringLiteral("2003-99-99X"));
    OwnersGrid->setColumnWidth(0, 170);
    OwnersGrid->setColumnWidth(1, metrics.horizontalAdvance(QString::fromStdString(CoreText(114) + "X")));
    // The marking column as wide as its heading, and no narrower than a short marking ("H-1", "Z7A", "A-12") needs
    // inside the cells' margins: the English heading "Id" alone left it showing "...".
    OwnersGrid->setColumnWidth(2, std::max(metrics.horizontalAdvance(QString::fromStdString(CoreText(115) + "X")),
                                           cellTextWidth(OwnersGrid, QString::fromLatin1(kShortMarking))));
    OwnersGrid->setColumnWidth(
        3, dateWidth + (TKeyHolders::ShowIssueTimes() ? metrics.horizontalAdvance(QStringLiteral(" 24:00")) : 0));
    OwnersGrid->setColumnWidth(4, dateWidth);
    OwnersGrid->setColumnWidth(5, 200);
    // Called directly as well, because sectionResized is not sent when the first column already
    // has its width.
    PlaceHolderSeek();
}

// With the first column at 170 pixels the box starts 80 pixels in and is 90 wide. At a column
// width of 90 only 10 would be left, so the minimum of 20 applies and the box reaches 10 pixels
// over the next heading.
void TKeyHoldersView::PlaceHolderSeek()
{
    const QHeaderView* header = OwnersGrid->horizontalHeader();
    const int width = header->sectionSize(0) - kSeekLeft;
    OwnerSeekEd->setGeometry(header->sectionViewportPosition(0) + kSeekLeft, 2, std::max(width, 20),
                             std::max(header->height() - 4, 16));
}

void TKeyHoldersView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceHolderSeek();
}

// INT_MAX lies beyond any row, so no row counts as hovered once the mouse has left. The event is
// only observed: the base class's answer is returned and the grid still gets it.
bool TKeyHoldersView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == OwnersGrid->viewport() && event->type() == QEvent::Leave)
        m_model.HoverRow = INT_MAX;
    return QWidget::eventFilter(watched, event);
}

// The order matters: the rows come before the selection, because an index can only be made for a
// row the grid's model already counts. There is no early return, so m_applying is always taken
// back at the end.
void TKeyHoldersView::apply()
{
    m_applying = true;
    m_rows->reset();
    if (m_model.SelectedRow >= 0) {
        OwnersGrid->setCurrentIndex(m_rows->index(m_model.SelectedRow, 0));
    } else {
        // Current row and selection are two things in Qt; both are dropped so that no row stays
        // marked when the model has none.
        OwnersGrid->setCurrentIndex({});
        OwnersGrid->clearSelection();
    }
    // Written only when different: setText() moves the cursor to the end, which would disturb
    // someone typing in the middle of the word.
    if (OwnerSeekEd->text().toStdString() != m_model.SeekText)
        OwnerSeekEd->setText(QString::fromStdString(m_model.SeekText));
    QPalette palette = OwnerSeekEd->palette();
    palette.setColor(QPalette::Base,
                     m_model.SeekHighlighted() ? kSeekInUse : OwnersGrid->palette().color(QPalette::Base));
    OwnerSeekEd->setPalette(palette);
    // The action listens to triggered, which setChecked() does not send, so this needs no guard.
    ShowDefectAndLostKeys->setChecked(m_model.ShowDefectAndLost);
    // Button and menu entry of the same step have separate flags, for example returnBtn and
    // returnMenu, so one can be on while the other is off.
    const THoldingActionsLook& look = m_model.Actions;
    KeyGotoMaBtn->setEnabled(look.gotoBtn);
    KeyGotoMa1->setEnabled(look.gotoMenu);
    Frist1->setEnabled(look.details);
    KeyReturnBtn->setEnabled(look.returnBtn);
    KeyRetraction1->setEnabled(look.returnMenu);
    KeyLostBtn->setEnabled(look.lostBtn);
    KeyLost1->setEnabled(look.lostMenu);
    KeyFoundBtn->setEnabled(look.foundBtn);
    KeyFound1->setEnabled(look.foundMenu);
    PrintReceipt1->setEnabled(look.printReceipt);
    PrintLendControl1->setEnabled(look.lendControl);
    KeyPrintOwners1->setEnabled(look.printOwners);
    m_applying = false;
}

// The row under the mouse is selected before the model is asked for the menu's look, so ticks and
// enabled entries fit the row the command will act on. A click below the last row leaves the
// selection as it was.
void TKeyHoldersView::popupShown(const QPoint& pos)
{
    if (const QModelIndex index = OwnersGrid->indexAt(pos); index.isValid())
        m_model.SelectRow(index.row());
    const TKeyOwnersPopupLook look = m_model.KeyOwnersPopupPopup();
    ShowAllEntries->setChecked(look.showAllChecked);
    ShowAllEntries->setEnabled(look.showAllEnabled);
    ShowClock1->setChecked(look.showClockChecked);
    NotDamaged1->setEnabled(look.notDamagedEnabled);
    ShowReceipt1->setEnabled(look.showReceiptEnabled);
    KeyOwnersPopup->popup(OwnersGrid->viewport()->mapToGlobal(pos));
}
