#include "frames/ui/KeyHoldersView.h"

#include "foundation/LngUnit.h"
#include "foundation/TextChars.h"
#include "frames/KeyHoldersUnit.h"
#include "store/CoreTexts.h"
#include "store/HolderLists.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace
{

QString tr8(const std::string& text)
{
    return QString::fromStdString(text);
}

constexpr int kSeekLeft = 80;
const QColor kEvenRowColour(0xE8, 0xFF, 0xF0); // $00F0FFE8
const QColor kSeekInUse(0xFF, 0xFF, 0x00);     // $0000FFFF
constexpr const char* kSeekHint = "Name oder Kennung suchen";

QAction* action(QMenu* menu, const char* name, const char* caption)
{
    QAction* a = menu->addAction(QString::fromUtf8(caption));
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

QPushButton* button(QWidget* parent, QHBoxLayout* row, const char* name, const char* caption)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    row->addWidget(b);
    return b;
}

} // namespace

TKeyHoldersView::TKeyHoldersView(QWidget* owner, TKeyHolders& model) : QWidget(owner), m_model(model)
{
    setObjectName(QStringLiteral("KeyHoldersView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    OwnersGrid = new QTableWidget(1, 6, this);
    OwnersGrid->setObjectName(QStringLiteral("OwnersGrid"));
    OwnersGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    OwnersGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    OwnersGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    OwnersGrid->verticalHeader()->setVisible(false);
    OwnersGrid->verticalHeader()->setDefaultSectionSize(22);
    OwnersGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    OwnersGrid->setMouseTracking(true);
    column->addWidget(OwnersGrid);

    OwnerSeekEd = new QLineEdit(OwnersGrid->horizontalHeader());
    OwnerSeekEd->setObjectName(QStringLiteral("OwnerSeekEd"));
    OwnerSeekEd->setPlaceholderText(QString::fromUtf8(kSeekHint));
    OwnerSeekEd->setToolTip(OwnerSeekEd->placeholderText());
    QFont small = OwnerSeekEd->font();
    small.setPointSize(8);
    OwnerSeekEd->setFont(small);

    KeyOwnersPopup = new QMenu(this);
    KeyOwnersPopup->setObjectName(QStringLiteral("KeyOwnersPopup"));
    KeyGotoMa1 = action(KeyOwnersPopup, "KeyGotoMa1", "zum Besitzer wechseln");
    Ansicht1 = KeyOwnersPopup->addMenu(QStringLiteral("Ansicht"));
    Ansicht1->setObjectName(QStringLiteral("Ansicht1"));
    ShowAllEntries = action(Ansicht1, "ShowAllEntries", "alle Einträge anzeigen");
    ShowAllEntries->setCheckable(true);
    ShowDefectAndLostKeys = action(Ansicht1, "ShowDefectAndLostKeys", "Defekte und verlorene Schlüssel anzeigen");
    ShowDefectAndLostKeys->setCheckable(true);
    ShowDefectAndLostKeys->setChecked(true);
    ShowClock1 = action(Ansicht1, "ShowClock1", "Ausgabe-Uhrzeit anzeigen");
    ShowClock1->setCheckable(true);
    KeyPrintOwners1 = action(KeyOwnersPopup, "KeyPrintOwners1", "Besitzerliste drucken");
    KeyOwnersPopup->addSeparator();
    Frist1 = action(KeyOwnersPopup, "Frist1", "Details bearbeiten ...");
    KeyRetraction1 = action(KeyOwnersPopup, "KeyRetraction1", "Rücknahme");
    KeyLost1 = action(KeyOwnersPopup, "KeyLost1", "Verlust");
    KeyFound1 = action(KeyOwnersPopup, "KeyFound1", "Wiedergefunden");
    NotDamaged1 = action(KeyOwnersPopup, "NotDamaged1", "Defekt widerrufen");
    KeyOwnersPopup->addSeparator();
    ShowReceipt1 = action(KeyOwnersPopup, "ShowReceipt1", "Quittung/Beleg anzeigen");
    PrintReceipt1 = action(KeyOwnersPopup, "PrintReceipt1", "Einzelquittung erstellen ...");
    PrintLendControl1 = action(KeyOwnersPopup, "PrintLendControl1", "Ausleihübersicht erstellen ...");

    Foot = new QWidget(this);
    Foot->setObjectName(QStringLiteral("HoldersFoot"));
    auto* row = new QHBoxLayout(Foot);
    row->setContentsMargins(0, 0, 0, 0);
    KeyGotoMaBtn = button(Foot, row, "KeyGotoMaBtn", "Person zeigen");
    KeyReturnBtn = button(Foot, row, "KeyReturnBtn", "Rücknahme");
    KeyLostBtn = button(Foot, row, "KeyLostBtn", "Verlust");
    KeyFoundBtn = button(Foot, row, "KeyFoundBtn", "Wiedergefunden");
    row->addStretch(1);

    m_model.View.changed = [this] { apply(); };
    m_model.View.focusGrid = [this] { OwnersGrid->setFocus(); };

    connect(OwnerSeekEd, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_applying)
            m_model.SetSeekText(text.toStdString());
    });
    connect(OwnersGrid, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        if (!m_applying)
            m_model.SelectRow(row);
    });
    connect(OwnersGrid, &QTableWidget::cellDoubleClicked, this,
            [this](int, int) { (void)m_model.GotoSelectedHolder(); });
    connect(OwnersGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { m_model.SortByColumn(column); });
    connect(OwnersGrid->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { PlaceHolderSeek(); });
    connect(OwnersGrid, &QTableWidget::customContextMenuRequested, this, &TKeyHoldersView::popupShown);

    connect(KeyGotoMa1, &QAction::triggered, this, [this] { (void)m_model.GotoSelectedHolder(); });
    connect(KeyGotoMaBtn, &QPushButton::clicked, this, [this] { (void)m_model.GotoSelectedHolder(); });
    connect(ShowAllEntries, &QAction::triggered, this, [this] { m_model.ShowAllOwners1Click(); });
    connect(ShowDefectAndLostKeys, &QAction::triggered, this,
            [this](bool checked) { m_model.ShowDefectAndLostKeysClick(checked); });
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

    OwnersGrid->viewport()->installEventFilter(this);
    applyLanguage();
    apply();
}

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
        labels << tr8(heading);
    OwnersGrid->setHorizontalHeaderLabels(labels);
    // The seek box covers the right part of the first heading: its caption stands at the left, clear of the box.
    if (QTableWidgetItem* first = OwnersGrid->horizontalHeaderItem(0))
        first->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The form's translation reaches the hint but not the placeholder text, which shows the same words.
    OwnerSeekEd->setPlaceholderText(tr8(lngTranslated(kSeekHint, lngGerman)));
    const QFontMetrics metrics = OwnersGrid->fontMetrics();
    const int dateWidth = metrics.horizontalAdvance(QStringLiteral("2003-99-99X"));
    OwnersGrid->setColumnWidth(0, 170);
    OwnersGrid->setColumnWidth(1, metrics.horizontalAdvance(tr8(CoreText(114) + "X")));
    OwnersGrid->setColumnWidth(2, metrics.horizontalAdvance(tr8(CoreText(115) + "X")));
    OwnersGrid->setColumnWidth(
        3, dateWidth + (TKeyHolders::ShowIssueTimes() ? metrics.horizontalAdvance(QStringLiteral(" 24:00")) : 0));
    OwnersGrid->setColumnWidth(4, dateWidth);
    OwnersGrid->setColumnWidth(5, 200);
    PlaceHolderSeek();
}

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

bool TKeyHoldersView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == OwnersGrid->viewport() && event->type() == QEvent::Leave)
        m_model.HoverRow = INT_MAX;
    return QWidget::eventFilter(watched, event);
}

void TKeyHoldersView::apply()
{
    m_applying = true;
    const bool withHoldings = m_model.Holders && !m_model.Holders->empty();
    OwnersGrid->clearContents();
    OwnersGrid->setRowCount(static_cast<int>(m_model.Rows.size()));
    for (int row = 0; row < static_cast<int>(m_model.Rows.size()); ++row) {
        const TKeyHolderRow& data = m_model.Rows[static_cast<std::size_t>(row)];
        const QString hint = tr8(m_model.HintForRow(row));
        for (int column = 0; column < 6; ++column) {
            auto* item = new QTableWidgetItem(tr8(data.cells[static_cast<std::size_t>(column)]));
            item->setToolTip(hint);
            // Data rows count from 1 in the grid: the even ones are tinted.
            if (withHoldings && (row + 1) % 2 == 0)
                item->setBackground(kEvenRowColour);
            OwnersGrid->setItem(row, column, item);
        }
    }
    if (m_model.SelectedRow >= 0)
        OwnersGrid->setCurrentCell(m_model.SelectedRow, 0);
    else
        OwnersGrid->clearSelection();
    if (OwnerSeekEd->text().toStdString() != m_model.SeekText)
        OwnerSeekEd->setText(tr8(m_model.SeekText));
    QPalette palette = OwnerSeekEd->palette();
    palette.setColor(QPalette::Base,
                     m_model.SeekHighlighted() ? kSeekInUse : OwnersGrid->palette().color(QPalette::Base));
    OwnerSeekEd->setPalette(palette);
    ShowDefectAndLostKeys->setChecked(m_model.ShowDefectAndLost);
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
