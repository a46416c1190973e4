/*
 * Lays out the pinning dialog and keeps its cells, sums and key cuts in step. The cells are the
 * working state: Grid() reads them into a fresh TPinGrid whenever the sums, the open layers, the
 * cuts or the result text are needed. Open() fills the cells with the change handler switched off
 * and updates once at the end, while typing goes through CellChange(), which filters the
 * character, drops the outdated cuts and recalculates. EditPinning() has to call Open() before it
 * shows the form, because a reused form still holds the previous cylinder's pins.
 */
#include "handover/ui/PinningFormUnit.h"

#include "foundation/StringList.h"
#include "foundation/ui/FormTranslator.h"
#include "handover/ui/FormWidgets.h"
#include "shell/ui/ModalHelpers.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>

namespace
{

constexpr int kCellLeft = 98;
constexpr int kCellTop = 36;
constexpr int kCellPitchX = 16;
constexpr int kCellPitchY = 24;
constexpr int kCellWidth = 14;
constexpr int kCellHeight = 22;
constexpr int kPanelWidth = 329;
// Tall enough for all nine rows (the last one ends at 36 + 8 * 24 + 22).
constexpr int kPinPanelHeight = kCellTop + (kPinRows - 1) * kCellPitchY + kCellHeight + 8;
constexpr int kCutsPanelHeight = 193;
// A cell's "tag" property is row * 256 + chamber, so row 2, chamber 3 gets 515. The factor must
// stay above the highest chamber index, or two cells would share a tag.
constexpr int kCellTagRow = 256;

// Turns null by itself when the form is destroyed; EditPinning() then makes another one.
QPointer<TPinningForm> g_pinningForm;

QPushButton* pinningButton(QWidget* parent, const char* name, const QString& text, QRect bounds)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(bounds);
    return b;
}

} // namespace

TPinCutsModel::TPinCutsModel(QObject* parent) : QAbstractListModel(parent), m_lines(std::make_unique<TStringList>()) {}

TPinCutsModel::~TPinCutsModel() = default;

int TPinCutsModel::rowCount(const QModelIndex& parent) const
{
    // Qt also asks for the children of an item, and a flat list has to answer 0 there.
    return parent.isValid() ? 0 : m_lines->count();
}

QVariant TPinCutsModel::data(const QModelIndex& index, int role) const
{
    // The row is checked against the current count, because an index taken before a Clear() may
    // lie beyond the list.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_lines->count())
        return {};
    return QString::fromStdString(m_lines->strings(index.row()));
}

void TPinCutsModel::Fill(const TPinGrid& grid)
{
    // The lines may change only between the begin and the end of the reset. The view then asks for
    // the count afresh, without a signal for each line.
    beginResetModel();
    PinningKeyCuts(grid, *m_lines);
    endResetModel();
}

void TPinCutsModel::Clear()
{
    // Edits call this again and again; an already empty list spares the view a reset.
    if (m_lines->empty())
        return;
    beginResetModel();
    m_lines->clear();
    endResetModel();
}

TPinningForm::TPinningForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PinningForm"));
    setWindowTitle(QStringLiteral("Zylinderfüllung"));
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(13);
    setFont(font);
    // 12 + 258 + 11 puts the cuts panel at 281, and the dialog becomes 281 + 193 + 10 = 484 pixels
    // high. Both values follow kPinRows through kPinPanelHeight.
    const int cutsTop = 12 + kPinPanelHeight + 11;
    setFixedSize(353, cutsTop + kCutsPanelHeight + 10);

    PinPanel = new QFrame(this);
    PinPanel->setObjectName(QStringLiteral("PinPanel"));
    PinPanel->setFrameShape(QFrame::StyledPanel);
    PinPanel->setGeometry(12, 12, kPanelWidth, kPinPanelHeight);
    Label1 = placedLabel(PinPanel, "Label1", QStringLiteral("Summe"), 10, 10);
    RotorstifteLabel = placedLabel(PinPanel, "RotorstifteLabel", QStringLiteral("Rotorstifte"), 10, 38);
    Label3 = placedLabel(PinPanel, "Label3", QStringLiteral("Aufbaustifte"), 10, 62);
    SaveBtn = pinningButton(PinPanel, "SaveBtn", QStringLiteral("OK"), {242, 10, 75, 29});
    SaveBtn->setDefault(true);
    EscBtn = pinningButton(PinPanel, "EscBtn", QStringLiteral("Abbrechen"), {242, 46, 75, 29});

    for (int chamber = 0; chamber < kPinChambers; ++chamber) {
        QLabel* sum = placedLabel(PinPanel, "", QString(), 101 + kCellPitchX * chamber, 12);
        sum->setObjectName(QStringLiteral("SumLabel%1").arg(chamber));
        sum->resize(kCellWidth, 16);
        m_sums[static_cast<std::size_t>(chamber)] = sum;
    }
    for (int row = 0; row < kPinRows; ++row)
        for (int chamber = 0; chamber < kPinChambers; ++chamber) {
            auto* cell = new QLineEdit(PinPanel);
            cell->setObjectName(QStringLiteral("Cell%1_%2").arg(row).arg(chamber));
            cell->setProperty("tag", row * kCellTagRow + chamber);
            cell->setMaxLength(1);
            cell->setAlignment(Qt::AlignCenter);
            cell->setTextMargins(0, 0, 0, 0);
            cell->setGeometry(kCellLeft + kCellPitchX * chamber, kCellTop + kCellPitchY * row, kCellWidth, kCellHeight);
            // Only the rotor pins start open. This explicit hidden state is also what CellChange()
            // tests before it moves the focus.
            cell->setHidden(row > 0);
            // The handler reads the whole grid through Grid(), so no cell may be given text before
            // m_cells is completely filled.
            connect(cell, &QLineEdit::textChanged, this, [this, row, chamber] { CellChange(row, chamber); });
            m_cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(chamber)] = cell;
        }

    CutsPanel = new QFrame(this);
    CutsPanel->setObjectName(QStringLiteral("CutsPanel"));
    CutsPanel->setFrameShape(QFrame::StyledPanel);
    CutsPanel->setGeometry(12, cutsTop, kPanelWidth, kCutsPanelHeight);
    Label2 = placedLabel(CutsPanel, "Label2", QStringLiteral("Schlüsseleinschnitte"), 4, 6);
    RefreshBtn = pinningButton(CutsPanel, "RefreshBtn", QStringLiteral("Aktualisieren"), {226, 2, 97, 21});
    CutsMemo = new QListView(CutsPanel);
    CutsMemo->setObjectName(QStringLiteral("CutsMemo"));
    CutsMemo->setGeometry(2, 26, 321, 161);
    CutsMemo->setUniformItemSizes(true);
    CutsMemo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CutsMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::Monospace);
    CutsMemo->setFont(mono);
    m_cuts = new TPinCutsModel(this);
    CutsMemo->setModel(m_cuts);

    setTabOrderAsShown();

    connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
    connect(EscBtn, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(RefreshBtn, &QPushButton::clicked, this, [this] { RefreshBtnClick(); });

    lngRegisterForm(this, lngGerman);
}

// The buttons are made before the cells, so the creation order would tab from OK and Cancel into the grid and
// from the rotor pins straight on: the grid first, row by row as shown (the rotor pins on top), then the buttons and
// the key cuts. Hidden layers are passed over until they open.
void TPinningForm::setTabOrderAsShown()
{
    QWidget* previous = nullptr;
    // setTabOrder() links just two widgets, so the last one is remembered as the start of the next
    // pair.
    const auto chain = [&previous](QWidget* next) {
        if (previous)
            QWidget::setTabOrder(previous, next);
        previous = next;
    };
    for (int row = 0; row < kPinRows; ++row)
        for (int chamber = 0; chamber < kPinChambers; ++chamber)
            chain(Cell(row, chamber));
    chain(SaveBtn);
    chain(EscBtn);
    chain(RefreshBtn);
    chain(CutsMemo);
}

QLineEdit* TPinningForm::Cell(int row, int chamber) const
{
    if (row < 0 || row >= kPinRows || chamber < 0 || chamber >= kPinChambers)
        return nullptr;
    return m_cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(chamber)];
}

QLabel* TPinningForm::SumLabel(int chamber) const
{
    return chamber >= 0 && chamber < kPinChambers ? m_sums[static_cast<std::size_t>(chamber)] : nullptr;
}

TPinGrid TPinningForm::Grid() const
{
    TPinGrid grid;
    for (int row = 0; row < kPinRows; ++row)
        for (int chamber = 0; chamber < kPinChambers; ++chamber) {
            // An empty cell becomes 0. Hidden cells are read as well, since hiding a cell does not
            // clear its text.
            const QString text = Cell(row, chamber)->text();
            grid.set(row, chamber, text.isEmpty() ? 0 : static_cast<char>(text.at(0).toLatin1()));
        }
    return grid;
}

void TPinningForm::Open(std::int32_t cylinder, const std::string& pinText)
{
    m_cylinder = cylinder;
    m_pinText = pinText;
    const TPinTextFields fields = SplitPinText(pinText);
    m_lead = fields.lead;
    TPinGrid grid;
    grid.load(fields.rows);
    // While the flag is off CellChange() returns at once. Otherwise each setText() would
    // recalculate a half-loaded grid and could move the focus.
    m_editable = false;
    for (int row = 0; row < kPinRows; ++row)
        for (int chamber = 0; chamber < kPinChambers; ++chamber) {
            const char c = grid.at(row, chamber);
            // Empty positions are written too, which removes the pins left from the cylinder shown
            // before.
            Cell(row, chamber)->setText(c ? QString(QChar::fromLatin1(c)) : QString());
        }
    m_editable = true;
    updateGrid();
    RefreshBtnClick();
}

std::string TPinningForm::ResultText() const
{
    return PinTextOfGrid(m_lead, Grid());
}

void TPinningForm::RefreshBtnClick()
{
    m_cuts->Fill(Grid());
}

void TPinningForm::CellChange(int row, int chamber)
{
    if (!m_editable)
        return;
    QLineEdit* cell = Cell(row, chamber);
    const QString text = cell->text();
    if (!text.isEmpty()) {
        const QChar typed = text.at(0);
        // Characters from 128 up, such as "ä", become '\0' here, and the check below then replaces
        // the text.
        const char latin = typed.unicode() < 128 ? typed.toLatin1() : '\0';
        const char kept = PinCellChar(latin);
        // setText() emits textChanged before it returns, so the nested call does the clearing, the
        // sums and the focus step, and this one must stop. PinCellChar() has to give back a kept
        // character unchanged, or the nesting would not end. A rejected character leaves the cell
        // empty and the focus where it is.
        if (kept != latin || latin == '\0') {
            // Runs this handler again with the kept character.
            cell->setText(kept ? QString(QChar::fromLatin1(kept)) : QString());
            return;
        }
    }
    // The cuts listed belong to the pins before this edit, so they go until the next refresh.
    m_cuts->Clear();
    updateGrid();
    // Chamber 6 is the last and has no right neighbour. updateGrid() must have run first, so that
    // isHidden() tells whether the neighbour's layer is open in the new grid.
    if (!text.isEmpty() && chamber + 1 < kPinChambers) {
        QLineEdit* right = Cell(row, chamber + 1);
        if (!right->isHidden())
            right->setFocus();
    }
}

void TPinningForm::updateGrid()
{
    const TPinGrid grid = Grid();
    // Row 0 is left out because the rotor pins stay open. The cells are judged by the one snapshot
    // taken above, so hiding one does not influence the next.
    for (int row = kPinRows - 1; row >= 1; --row)
        for (int chamber = 0; chamber < kPinChambers; ++chamber)
            Cell(row, chamber)->setHidden(!grid.visible(row, chamber));
    for (int chamber = 0; chamber < kPinChambers; ++chamber)
        SumLabel(chamber)->setText(QString::fromStdString(grid.sumText(chamber)));
}

std::string EditPinning(std::int32_t cylinder, const std::string& pinText)
{
    if (!g_pinningForm)
        g_pinningForm = new TPinningForm(nullptr);
    TPinningForm* form = g_pinningForm.data();
    form->Open(cylinder, pinText);
    // Cancelling leaves the edited cells in the form; the next Open() overwrites them.
    if (ShowModalTracked(form) != QDialog::Accepted)
        return {};
    return form->ResultText();
}

TPinningForm* pinningForm()
{
    return g_pinningForm.data();
}
